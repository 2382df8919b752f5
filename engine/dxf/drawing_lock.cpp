// The part of drawing_lock.h that is the same on every system: the lock's state, moves and
// release. The system calls are in drawing_lock_posix.cpp (and the Windows build's own file),
// through drawing_lock_system.h.
#include "engine/dxf/drawing_lock.h"

#include <utility>

#include "engine/dxf/drawing_lock_system.h"

namespace korvelin::engine::dxf {

DrawingLock::~DrawingLock() { Release(); }

DrawingLock::DrawingLock(DrawingLock&& other) noexcept { *this = std::move(other); }

DrawingLock& DrawingLock::operator=(DrawingLock&& other) noexcept {
  if (this == &other) return *this;
  Release();
  handle_ = std::exchange(other.handle_, -1);
  state_ = std::exchange(other.state_, State::kNotLocked);
  return *this;
}

DrawingLock DrawingLock::TryAcquire(const std::filesystem::path& path) {
  const LockAttempt attempt = LockDrawingFile(path);
  DrawingLock lock;
  lock.handle_ = attempt.handle;
  lock.state_ = attempt.state;
  return lock;
}

bool DrawingLock::StillNames(const std::filesystem::path& path) const {
  return handle_ >= 0 && LockedFileStillNamed(handle_, path);
}

void DrawingLock::Release() {
  if (handle_ >= 0) UnlockDrawingFile(handle_);
  handle_ = -1;
  state_ = State::kNotLocked;
}

}  // namespace korvelin::engine::dxf
