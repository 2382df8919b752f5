// Saving a drawing file the way a drawing program does: the new bytes go to a temporary file
// beside the drawing, which replaces it in one rename once it is complete on disk.
//
// The save respects what the file is. A symbolic link is followed and its target replaced, so
// the link stays a link. The new file takes the drawing's permissions and, where the system
// allows, its owner and group. A drawing that is write-protected (no write permission for anyone,
// or none for this user) is refused as read-only and left alone. A drawing with more than one
// hard link is refused too: a rename would leave the other names with the old drawing, and
// writing in place could not be undone halfway, so the drawing stays as it was and the message
// says why. The temporary file is an unnamed file where the file system supports one, linked
// under a unique name only for the final rename; elsewhere it has a unique name and is locked
// while written. Either way a save interrupted by a crash or a kill may leave a named temporary
// file (".NAME.saving-XXXXXXXX"), and the next save of that drawing removes every such file that
// no running save holds. On any failure the drawing is left as it was, the temporary file is
// removed, and DxfError names the drawing, the failed step and the operating system's reason.
// This is not the lossless writer (lossless_writer.h makes the bytes) nor the lock that marks a
// drawing as in use (drawing_lock.h). One thread per call; calls for different drawings may run
// at once.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvelin::engine::dxf {

// Where SaveAtomically is; a test hook may fail at any of these.
enum class SaveStage { kCreate, kWrite, kSync, kRename };

// Words saying why the bytes a save wrote are not what they were meant to be (the drawing they
// were taken from was cut short or changed by another program, FileBytes::Changed), or empty.
using SourceCheck = std::function<std::string()>;

// Writes `bytes`, or `pieces` one after another, to `target` atomically (see the file comment).
// Once the new file is on disk and before it replaces the drawing, the save refuses it when any
// piece lies in a mapping that was cut short (mapping_guard.h) or `check` gives a reason. Throws
// DxfError naming the target and the failed step.
void SaveAtomically(const std::filesystem::path& target, std::string_view bytes,
                    const SourceCheck& check = {});
void SaveAtomically(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                    const SourceCheck& check = {});

// The file a save of `target` replaces: `target` with its symbolic links followed (up to 40);
// the last link's target when that does not exist yet.
std::filesystem::path SaveTargetOf(const std::filesystem::path& target);

// The name a temporary file of a save of the drawing called `name` starts with, in the
// drawing's folder; it fits a folder whose names may be `nameMax` bytes long together with the
// eight characters that make it unique.
std::string TemporaryPrefix(const std::string& name, std::size_t nameMax);

// A hook called before each stage of every save; a hook that throws makes that stage fail as a
// real failure would. Pass an empty function to remove it. For tests only; not thread-safe.
void SetSaveHookForTesting(std::function<void(SaveStage)> hook);
// With true, saves use named temporary files even where unnamed ones are possible, as on file
// systems without them. For tests only; not thread-safe.
void UseNamedTemporaryFilesForTesting(bool named);

}  // namespace korvelin::engine::dxf
