// The system calls of drawing_lock.h on Windows. Windows does not let a save replace a file that
// is held open, so the lock is not a handle on the drawing: it is a named kernel object whose
// name is the drawing's file identity (volume serial number and file index). Whoever created
// that object holds the drawing; another open, in this process or another, finds the name taken.
// The object goes when its holder releases it or ends. A lock's number is its key in this
// process's table of held locks.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/dxf/drawing_lock_system.h"

namespace korvelin::engine::dxf {
namespace {

struct Identity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const Identity&) const = default;
};

// The identity of the regular file at `path`; nothing for a missing file or anything else.
std::optional<Identity> IdentityOf(const std::filesystem::path& path) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileType(file) == FILE_TYPE_DISK &&
                  ::GetFileInformationByHandle(file, &info) != 0 &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The kernel objects and identities of the locks this process holds, by their numbers.
std::mutex& HeldLocksLock() {
  static std::mutex lock;
  return lock;
}
std::map<int, std::pair<HANDLE, Identity>>& HeldLocks() {
  static std::map<int, std::pair<HANDLE, Identity>> held;
  return held;
}
int& NextNumber() {
  static int next = 1;
  return next;
}

}  // namespace

LockAttempt LockDrawingFile(const std::filesystem::path& path) {
  const std::optional<Identity> identity = IdentityOf(path);
  if (!identity) return {};
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\Korvelin.Drawing.%08lX.%08lX.%08lX",
                identity->volume, identity->high, identity->low);
  const HANDLE object = ::CreateMutexW(nullptr, FALSE, name);
  if (object == nullptr) return {};
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(object);
    return {DrawingLock::State::kInUse, -1};
  }
  const std::lock_guard<std::mutex> hold(HeldLocksLock());
  const int number = NextNumber()++;
  HeldLocks().emplace(number, std::make_pair(object, *identity));
  return {DrawingLock::State::kHeld, number};
}

bool LockedFileStillNamed(int handle, const std::filesystem::path& path) {
  Identity held;
  {
    const std::lock_guard<std::mutex> hold(HeldLocksLock());
    const auto it = HeldLocks().find(handle);
    if (it == HeldLocks().end()) return false;
    held = it->second.second;
  }
  const std::optional<Identity> named = IdentityOf(path);
  return named && *named == held;
}

void UnlockDrawingFile(int handle) {
  const std::lock_guard<std::mutex> hold(HeldLocksLock());
  const auto it = HeldLocks().find(handle);
  if (it != HeldLocks().end()) {
    ::CloseHandle(it->second.first);
    HeldLocks().erase(it);
  }
}

}  // namespace korvelin::engine::dxf
