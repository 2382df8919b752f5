#include "engine/dxf/drawing_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace korvelin::engine::dxf {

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
  // Non-blocking, so that a FIFO or device given as a drawing does not wait here; the reader
  // refuses it afterwards with what it is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return lock;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return lock;
  }
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    lock.fd_ = fd;
    lock.state_ = State::kHeld;
    return lock;
  }
  lock.state_ = errno == EWOULDBLOCK ? State::kInUse : State::kNotLocked;
  ::close(fd);
  return lock;
}

bool DrawingLock::StillNames(const std::filesystem::path& path) const {
  struct stat held {
  }, named{};
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void DrawingLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kNotLocked;
}

}  // namespace korvelin::engine::dxf
