// The system calls behind DrawingLock (drawing_lock.h): drawing_lock_posix.cpp here, its own file
// in the Windows build. drawing_lock.cpp holds what is the same on every system. A held lock is
// known by a number its system gives out: a descriptor here, a key of the table of held locks on
// Windows.
#pragma once

#include <filesystem>

#include "engine/dxf/drawing_lock.h"

namespace korvelin::engine::dxf {

// What one try to lock a drawing got: kHeld with the lock's number, or why not and -1.
struct LockAttempt {
  DrawingLock::State state = DrawingLock::State::kNotLocked;
  int handle = -1;
};

// Tries once to lock the drawing at `path` (symbolic links followed).
LockAttempt LockDrawingFile(const std::filesystem::path& path);
// True when `path` still names the file held by the lock numbered `handle`.
bool LockedFileStillNamed(int handle, const std::filesystem::path& path);
// Gives up the lock numbered `handle`.
void UnlockDrawingFile(int handle);

}  // namespace korvelin::engine::dxf
