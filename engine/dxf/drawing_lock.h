// The mark that a drawing is open for writing, so that a second program opening it gets it
// read-only, as drawing programs do with a drawing in use.
//
// The lock is an exclusive advisory lock (flock) on the drawing file itself, taken without
// waiting when the drawing is opened and held by an open descriptor, so it ends with the
// DrawingLock, and with the process however that ends: nothing is left on disk that a crash
// could leave stale. A save replaces the file by a new one, so the lock covers the drawing as
// it was opened: StillNames tells whether the path still leads to that file. This is not the
// save itself (atomic_save.h), and it does not keep programs that ignore such locks out.
// Move-only; one thread.
#pragma once

#include <filesystem>

namespace korvelin::engine::dxf {

class DrawingLock {
 public:
  enum class State {
    kHeld,       // this lock holds the drawing open for writing
    kInUse,      // another open of the drawing holds it
    kNotLocked,  // the file could not be opened or locked (missing, unreadable, no locks)
  };

  DrawingLock() = default;
  ~DrawingLock();
  DrawingLock(DrawingLock&& other) noexcept;
  DrawingLock& operator=(DrawingLock&& other) noexcept;
  DrawingLock(const DrawingLock&) = delete;
  DrawingLock& operator=(const DrawingLock&) = delete;

  // Tries once to lock the drawing at `path` (symbolic links followed).
  static DrawingLock TryAcquire(const std::filesystem::path& path);

  State GetState() const { return state_; }
  bool Held() const { return state_ == State::kHeld; }
  // True when `path` still names the file that was locked.
  bool StillNames(const std::filesystem::path& path) const;
  // Gives up the lock.
  void Release();

 private:
  int handle_ = -1;  // the held lock's number from its system (drawing_lock_system.h)
  State state_ = State::kNotLocked;
};

}  // namespace korvelin::engine::dxf
