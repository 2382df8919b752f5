// The system calls of drawing_lock.h on Linux: an exclusive advisory lock (flock) on the drawing
// file itself, held by an open descriptor.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/dxf/drawing_lock_system.h"

namespace korvelin::engine::dxf {

LockAttempt LockDrawingFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO or device given as a drawing does not wait here; the reader
  // refuses it afterwards with what it is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {};
  }
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return {DrawingLock::State::kHeld, fd};
  const DrawingLock::State state =
      errno == EWOULDBLOCK ? DrawingLock::State::kInUse : DrawingLock::State::kNotLocked;
  ::close(fd);
  return {state, -1};
}

bool LockedFileStillNamed(int handle, const std::filesystem::path& path) {
  struct stat held {
  }, named{};
  return ::fstat(handle, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void UnlockDrawingFile(int handle) { ::close(handle); }

}  // namespace korvelin::engine::dxf
