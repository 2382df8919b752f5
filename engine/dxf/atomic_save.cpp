// The part of atomic_save.h that is the same on every system: the stages in their order, the
// test hook, the messages and the temporary file's name. The system calls are in
// atomic_save_posix.cpp (and the Windows build's own file), through save_steps.h.
#include "engine/dxf/atomic_save.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/dxf/mapping_guard.h"
#include "engine/dxf/save_steps.h"

namespace korvelin::engine::dxf {
namespace {

constexpr std::string_view kSavingMark = ".saving-";

std::function<void(SaveStage)>& SaveHook() {
  static std::function<void(SaveStage)> hook;
  return hook;
}

const char* StageName(SaveStage stage) {
  switch (stage) {
    case SaveStage::kCreate:
      return "creating the temporary file";
    case SaveStage::kWrite:
      return "writing";
    case SaveStage::kSync:
      return "flushing to disk";
    case SaveStage::kRename:
      return "replacing the drawing";
  }
  return "saving";
}

}  // namespace

void SetSaveHookForTesting(std::function<void(SaveStage)> hook) { SaveHook() = std::move(hook); }

std::string TemporaryPrefix(const std::string& name, std::size_t nameMax) {
  std::string prefix = "." + name + std::string(kSavingMark);
  if (prefix.size() + kUniqueChars <= nameMax) return prefix;
  // A long name is cut and told apart from others cut the same way by a hash of the whole.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char hashText[16];
  std::snprintf(hashText, sizeof hashText, "~%08x", static_cast<unsigned>(hash));
  nameMax = std::max<std::size_t>(nameMax, 64);
  const std::size_t room = nameMax - kUniqueChars - kSavingMark.size() - 1 - 9;
  std::size_t keep = std::min(room, name.size());
  // Cut at the start of a UTF-8 sequence, so the name stays readable.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + hashText + std::string(kSavingMark);
}

void SaveAtomically(const std::filesystem::path& target, std::string_view bytes,
                    const SourceCheck& check) {
  SaveAtomically(target, std::span<const std::string_view>(&bytes, 1), check);
}

SaveSteps::SaveSteps(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                     const SourceCheck& check)
    : shown_(target.string()), pieces_(pieces), check_(check) {}

DxfError SaveSteps::Failure(const std::string& why) const {
  return DxfError("cannot save drawing " + shown_ + ": " + StageName(stage_) + " failed: " + why);
}

DxfError SaveSteps::Refusal(const std::string& why) const {
  return DxfError("cannot save drawing " + shown_ + ": " + why + "; it is left as it was");
}

std::string SaveSteps::SourceChanged() const {
  const bool cut = std::any_of(pieces_.begin(), pieces_.end(), [](std::string_view piece) {
    return IsCutShort(piece.data(), piece.size());
  });
  std::string why = check_ ? check_() : std::string();
  if (why.empty() && cut) why = "the drawing it is made from was cut short by another program";
  return why;
}

void SaveSteps::StartFlush(std::size_t, std::size_t) {}

void SaveSteps::Settle() noexcept {}

void SaveSteps::Enter(SaveStage stage) {
  stage_ = stage;
  if (SaveHook()) SaveHook()(stage);
}

void SaveSteps::WritePieces() {
  // Written in slices, each handed to the disk at once, so that the sync waits only for the last
  // ones instead of the whole file.
  constexpr std::size_t kSlice = std::size_t{2} << 20;
  std::size_t done = 0;
  std::size_t flushed = 0;
  for (std::string_view piece : pieces_) {
    std::size_t at = 0;
    while (at < piece.size()) {
      const std::size_t n = Write(piece.data() + at, std::min(kSlice, piece.size() - at));
      at += n;
      done += n;
      if (done - flushed >= kSlice) {
        StartFlush(flushed, done - flushed);
        flushed = done;
      }
    }
  }
}

void SaveSteps::Run() {
  Prepare();
  try {
    Enter(SaveStage::kCreate);
    Create();
    Enter(SaveStage::kWrite);
    WritePieces();
    Enter(SaveStage::kSync);
    Sync();
    // Bytes taken from a drawing that another program cut short or rewrote are not the
    // drawing's: the new file does not replace anything.
    if (const std::string why = SourceChanged(); !why.empty()) throw Refusal(why);
    Enter(SaveStage::kRename);
    Rename();
  } catch (const DxfError&) {
    Discard();
    throw;
  } catch (const std::exception& e) {
    Discard();
    throw Failure(e.what());
  }
  Settle();
}

}  // namespace korvelin::engine::dxf
