// The Windows implementation of drawing_lock.h. Windows does not let a save replace a file that
// is held open, so the lock is not a handle on the drawing: it is a named kernel object whose
// name is the drawing's file identity (volume serial number and file index). Whoever created
// that object holds the drawing; another open, in this process or another, finds the name taken.
// The object goes when its holder releases it or ends.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/dxf/drawing_lock.h"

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

// The identities of the locks this process holds, by the number DrawingLock keeps.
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

DrawingLock::~DrawingLock() { Release(); }

DrawingLock::DrawingLock(DrawingLock&& other) noexcept { *this = std::move(other); }

DrawingLock& DrawingLock::operator=(DrawingLock&& other) noexcept {
  if (this == &other) return *this;
  Release();
  fd_ = std::exchange(other.fd_, -1);
  state_ = std::exchange(other.state_, State::kNotLocked);
  return *this;
}

DrawingLock DrawingLock::TryAcquire(const std::filesystem::path& path) {
  DrawingLock lock;
  const std::optional<Identity> identity = IdentityOf(path);
  if (!identity) return lock;
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\Korvelin.Drawing.%08lX.%08lX.%08lX",
                identity->volume, identity->high, identity->low);
  const HANDLE object = ::CreateMutexW(nullptr, FALSE, name);
  if (object == nullptr) return lock;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(object);
    lock.state_ = State::kInUse;
    return lock;
  }
  const std::lock_guard<std::mutex> hold(HeldLocksLock());
  lock.fd_ = NextNumber()++;
  HeldLocks().emplace(lock.fd_, std::make_pair(object, *identity));
  lock.state_ = State::kHeld;
  return lock;
}

bool DrawingLock::StillNames(const std::filesystem::path& path) const {
  if (fd_ < 0) return false;
  Identity held;
  {
    const std::lock_guard<std::mutex> hold(HeldLocksLock());
    const auto it = HeldLocks().find(fd_);
    if (it == HeldLocks().end()) return false;
    held = it->second.second;
  }
  const std::optional<Identity> named = IdentityOf(path);
  return named && *named == held;
}

void DrawingLock::Release() {
  if (fd_ >= 0) {
    const std::lock_guard<std::mutex> hold(HeldLocksLock());
    const auto it = HeldLocks().find(fd_);
    if (it != HeldLocks().end()) {
      ::CloseHandle(it->second.first);
      HeldLocks().erase(it);
    }
  }
  fd_ = -1;
  state_ = State::kNotLocked;
}

}  // namespace korvelin::engine::dxf
