// The system calls of atomic_save.h on Windows: the new bytes go to a uniquely named temporary
// file beside the drawing, opened without sharing, flushed to disk, then moved over the drawing
// in one MoveFileEx with replace and write-through. A read-only drawing (the file attribute) is
// refused and left as it was. Symbolic links and hard links are not looked at. The stages, the
// source check and the messages are the shared ones (save_steps.h).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/dxf/atomic_save.h"
#include "engine/dxf/save_steps.h"
#include "windows/common/hresult.h"

namespace korvelin::engine::dxf {
namespace {

// The system's message without its line end and closing period, as a save's messages end it.
std::string SystemText(DWORD error) {
  std::string text = windows::SystemMessage(error);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(error) : text;
}

std::string UniqueChars() {
  static std::uint32_t state = ::GetCurrentProcessId() * 2654435761u ^ ::GetTickCount();
  state = state * 1664525u + 1013904223u;
  char text[kUniqueChars + 1];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(state));
  return text;
}

class WindowsSave final : public SaveSteps {
 public:
  WindowsSave(const std::filesystem::path& target, std::span<const std::string_view> pieces,
              const SourceCheck& check)
      : SaveSteps(target, pieces, check), target_(target) {}

 private:
  void Prepare() override {
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw Refusal("it is a directory, not a regular file");
      }
      if (attributes & FILE_ATTRIBUTE_READONLY) throw Refusal("it is read-only");
    }
    prefix_ = TemporaryPrefix(target_.filename().string(), 255);
  }

  void Create() override {
    const std::filesystem::path folder = target_.parent_path();
    for (int attempt = 0; file_ == INVALID_HANDLE_VALUE && attempt < kNameAttempts; ++attempt) {
      temporary_ = folder / std::filesystem::u8path(prefix_ + UniqueChars());
      file_ = ::CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file_ == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        temporary_.clear();
        if (error != ERROR_FILE_EXISTS) throw Failure(SystemText(error));
      }
    }
    if (file_ == INVALID_HANDLE_VALUE) throw Failure("no unused temporary file name");
  }

  std::size_t Write(const char* data, std::size_t size) override {
    DWORD written = 0;
    if (!::WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr)) {
      throw Failure(SystemText(::GetLastError()));
    }
    return written;
  }

  void Sync() override {
    if (!::FlushFileBuffers(file_)) throw Failure(SystemText(::GetLastError()));
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  void Rename() override {
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw Failure(SystemText(::GetLastError()));
    }
    temporary_.clear();
  }

  void Discard() noexcept override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!temporary_.empty()) ::DeleteFileW(temporary_.c_str());
  }

  const std::filesystem::path target_;
  std::string prefix_;
  std::filesystem::path temporary_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

void UseNamedTemporaryFilesForTesting(bool) {}

std::filesystem::path SaveTargetOf(const std::filesystem::path& target) { return target; }

void SaveAtomically(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                    const SourceCheck& check) {
  WindowsSave(target, pieces, check).Run();
}

}  // namespace korvelin::engine::dxf
