// The POSIX implementation of input_file.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/input_file.h"

namespace korvelin::platform {

std::string ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in `buffer`.
  return ::strerror_r(error, buffer, sizeof buffer);
}

std::string FileTypeWords(unsigned mode) {
  // The mask drops the permission bits, so 0100644 and 0100600 both give "a regular file".
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a directory";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "not a regular file";
  }
}

InputFile::~InputFile() {
  // A default-constructed, moved-from or released object holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

// The member initializers have already set fd_ to -1, so the assignment finds no old descriptor to
// close.
InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its number.
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  size_ = other.size_;
  what_ = std::move(other.what_);
  name_ = std::move(other.name_);
  return *this;
}

int InputFile::Release() { return std::exchange(fd_, -1); }

InputFile InputFile::Open(const std::filesystem::path& path, std::string_view what,
                          std::string_view name) {
  // This local object owns the descriptor as soon as it is open, so a throw further down closes
  // it.
  InputFile file;
  file.what_ = std::string(what);
  file.name_ = std::string(name);
  const std::string prefix = "cannot open " + file.what_ + " " + file.name_ + ": ";
  // O_NONBLOCK so that opening a FIFO without a writer, or a device, does not wait; it is
  // cleared again before anything is read.
  do {
    file.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (file.fd_ < 0 && errno == EINTR);
  if (file.fd_ < 0) {
    throw InputFileError(InputFileError::Reason::kOpen, prefix + ErrorText(errno));
  }
  // Checks the open descriptor and not the path, so the file examined is the one that will be read
  // even if the path is replaced meanwhile.
  struct stat info {};
  if (::fstat(file.fd_, &info) != 0) {
    throw InputFileError(InputFileError::Reason::kOpen, prefix + ErrorText(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    throw InputFileError(InputFileError::Reason::kNotRegular,
                         prefix + "is " + FileTypeWords(info.st_mode) + ", not a regular file");
  }
  // The current flags are fetched first so that only O_NONBLOCK is dropped from them.
  const int flags = ::fcntl(file.fd_, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw InputFileError(InputFileError::Reason::kOpen, prefix + ErrorText(errno));
  }
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

std::string InputFile::ReadAll(std::size_t maxSize, std::string_view limitWords) {
  const std::string words = what_ + " " + name_;
  auto tooLarge = [&] {
    return InputFileError(InputFileError::Reason::kTooLarge,
                          words + " is larger than " + std::string(limitWords));
  };
  // Refuses by the size seen at opening, before any memory is taken for the contents.
  if (size_ > maxSize) throw tooLarge();
  std::string bytes;
  // The extra byte leaves room for the read that finds the end: a 10-byte file gets 11 bytes, the
  // first read can fill 10, and the next returns 0 without the buffer growing.
  bytes.resize(static_cast<std::size_t>(size_) + 1);
  std::size_t done = 0;
  for (;;) {
    // The buffer fills up only if the file has grown since it was opened. It must grow before the
    // next read, because a read into no room returns 0 and would look like the end. With size_ 4
    // and maxSize 12 it goes 5, 10, 13.
    if (done == bytes.size()) {
      if (bytes.size() > maxSize) throw tooLarge();
      bytes.resize(std::min(maxSize + 1, bytes.size() * 2));
    }
    const ::ssize_t got = ::read(fd_, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw InputFileError(InputFileError::Reason::kRead,
                           "cannot read " + words + ": " + ErrorText(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    // A file of exactly maxSize bytes passes; the one byte of room beyond the limit is what lets
    // an excess show.
    if (done > maxSize) throw tooLarge();
  }
  bytes.resize(done);
  return bytes;
}

std::string ReadInputFile(const std::filesystem::path& path, std::string_view what,
                          std::size_t maxSize, std::string_view limitWords) {
  // The temporary InputFile closes its descriptor at the end of this statement, also when ReadAll
  // throws.
  return InputFile::Open(path, what, path.string()).ReadAll(maxSize, limitWords);
}

}  // namespace korvelin::platform
