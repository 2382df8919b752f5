// The Windows implementation of atomic_save.h: the new bytes go to a uniquely named temporary
// file beside the drawing, opened without sharing, flushed to disk, then moved over the drawing
// in one MoveFileEx with replace and write-through. A read-only drawing (the file attribute) is
// refused and left as it was, and so is a save whose source check gives a reason; on any failure
// the temporary file is removed. Symbolic links and hard links are not looked at.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/dxf/atomic_save.h"
#include "engine/dxf/dxf_error.h"

namespace korvelin::engine::dxf {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kUniqueChars = 8;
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

std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring wide = length > 0 ? std::wstring(text, length) : L"";
  ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) {
    wide.pop_back();
  }
  if (wide.empty()) return "system error " + std::to_string(error);
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::string UniqueChars() {
  static std::uint32_t state = ::GetCurrentProcessId() * 2654435761u ^ ::GetTickCount();
  state = state * 1664525u + 1013904223u;
  char text[kUniqueChars + 1];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(state));
  return text;
}

}  // namespace

void SetSaveHookForTesting(std::function<void(SaveStage)> hook) { SaveHook() = std::move(hook); }

void UseNamedTemporaryFilesForTesting(bool) {}

std::filesystem::path SaveTargetOf(const std::filesystem::path& target) { return target; }

std::string TemporaryPrefix(const std::string& name, std::size_t nameMax) {
  std::string prefix = "." + name + std::string(kSavingMark);
  if (prefix.size() + kUniqueChars <= nameMax) return prefix;
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char hashText[16];
  std::snprintf(hashText, sizeof hashText, "~%08x", static_cast<unsigned>(hash));
  nameMax = std::max<std::size_t>(nameMax, 64);
  const std::size_t room = nameMax - kUniqueChars - kSavingMark.size() - 1 - 9;
  std::size_t keep = std::min(room, name.size());
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + hashText + std::string(kSavingMark);
}

void SaveAtomically(const std::filesystem::path& target, std::string_view bytes,
                    const SourceCheck& check) {
  SaveAtomically(target, std::span<const std::string_view>(&bytes, 1), check);
}

void SaveAtomically(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                    const SourceCheck& check) {
  const std::string shown = target.string();
  SaveStage stage = SaveStage::kCreate;
  auto failure = [&](const std::string& why) {
    return DxfError("cannot save drawing " + shown + ": " + StageName(stage) + " failed: " + why);
  };
  auto step = [&](SaveStage next) {
    stage = next;
    if (SaveHook()) SaveHook()(next);
  };

  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      throw DxfError("cannot save drawing " + shown +
                     ": it is a directory, not a regular file; it is left as it was");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      throw DxfError("cannot save drawing " + shown + ": it is read-only; it is left as it was");
    }
  }

  const std::filesystem::path folder = target.parent_path();
  const std::string prefix = TemporaryPrefix(target.filename().string(), 255);
  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  auto cleanUp = [&] {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
  };
  try {
    step(SaveStage::kCreate);
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kNameAttempts; ++attempt) {
      temporary = folder / std::filesystem::u8path(prefix + UniqueChars());
      file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        temporary.clear();
        if (error != ERROR_FILE_EXISTS) throw failure(SystemText(error));
      }
    }
    if (file == INVALID_HANDLE_VALUE) throw failure("no unused temporary file name");

    step(SaveStage::kWrite);
    constexpr std::size_t kSlice = std::size_t{2} << 20;
    for (std::string_view piece : pieces) {
      std::size_t at = 0;
      while (at < piece.size()) {
        const DWORD size = static_cast<DWORD>(std::min(kSlice, piece.size() - at));
        DWORD written = 0;
        if (!::WriteFile(file, piece.data() + at, size, &written, nullptr)) {
          throw failure(SystemText(::GetLastError()));
        }
        at += written;
      }
    }
    step(SaveStage::kSync);
    if (!::FlushFileBuffers(file)) throw failure(SystemText(::GetLastError()));
    ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    // Drawings are read whole in this build, never mapped, so only the caller can tell that the
    // bytes are no longer the drawing's.
    if (const std::string why = check ? check() : std::string(); !why.empty()) {
      throw DxfError("cannot save drawing " + shown + ": " + why + "; it is left as it was");
    }

    step(SaveStage::kRename);
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw failure(SystemText(::GetLastError()));
    }
    temporary.clear();
  } catch (const DxfError&) {
    cleanUp();
    throw;
  } catch (const std::exception& e) {
    cleanUp();
    throw failure(e.what());
  }
}

}  // namespace korvelin::engine::dxf
