// What SaveAtomically (atomic_save.h) does the same way on every system, and the calls each
// system's implementation makes in its place (atomic_save_posix.cpp here, its own file in the
// Windows build).
//
// SaveSteps runs a save's stages in their order: the drawing looked at first, then the temporary
// file created, the bytes written in slices, flushed to disk, the source checked, and the drawing
// replaced. It calls the test hook before each stage and turns a failure into DxfError naming the
// drawing and the stage that failed; after any failure the temporary file is discarded. A
// subclass makes the system calls of each step. One save per object; one thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "engine/dxf/atomic_save.h"
#include "engine/dxf/dxf_error.h"

namespace korvelin::engine::dxf {

// The characters that make a temporary file's name unique, after TemporaryPrefix.
constexpr std::size_t kUniqueChars = 8;
// Unique names tried before a save gives up.
constexpr int kNameAttempts = 100;

class SaveSteps {
 public:
  // `target` is the drawing as the caller named it, which the messages show.
  SaveSteps(const std::filesystem::path& target, std::span<const std::string_view> pieces,
            const SourceCheck& check);
  virtual ~SaveSteps() = default;
  SaveSteps(const SaveSteps&) = delete;
  SaveSteps& operator=(const SaveSteps&) = delete;

  // Runs the save. Throws DxfError: a refusal leaves the drawing as it was, a failure names the
  // stage.
  void Run();

 protected:
  // The failure of the current stage for `why`, the system's reason.
  DxfError Failure(const std::string& why) const;
  // The refusal of the save for `why`; the drawing is left as it was.
  DxfError Refusal(const std::string& why) const;
  // Why the bytes written are not the drawing's (a piece lies in a mapping that was cut short,
  // or the caller's check gives a reason), or empty.
  std::string SourceChanged() const;

 private:
  // Before the first stage: looks at the drawing and throws a refusal when it must not be
  // replaced.
  virtual void Prepare() = 0;
  // SaveStage::kCreate: the temporary file beside the drawing, with the drawing's permissions.
  virtual void Create() = 0;
  // SaveStage::kWrite: writes up to `size` bytes from `data` at the end of the temporary file and
  // returns how many it wrote (none when interrupted before writing any).
  virtual std::size_t Write(const char* data, std::size_t size) = 0;
  // SaveStage::kWrite: hands the `size` bytes written from `offset` to the disk without waiting,
  // where the system can.
  virtual void StartFlush(std::size_t offset, std::size_t size);
  // SaveStage::kSync: the temporary file complete on disk.
  virtual void Sync() = 0;
  // SaveStage::kRename: the temporary file replaces the drawing in one step.
  virtual void Rename() = 0;
  // After a failure: the temporary file closed and removed.
  virtual void Discard() noexcept = 0;
  // After the rename: the rename made durable where the system can; a failure here leaves a
  // complete drawing, so it is not reported.
  virtual void Settle() noexcept;

  void Enter(SaveStage stage);
  void WritePieces();

  std::string shown_;
  std::span<const std::string_view> pieces_;
  const SourceCheck& check_;
  SaveStage stage_ = SaveStage::kCreate;
};

}  // namespace korvelin::engine::dxf
