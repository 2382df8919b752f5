// The system calls of atomic_save.h on Linux: an unnamed temporary file (O_TMPFILE) where the
// file system has one, linked under a unique name only for the rename, else a named one locked
// while written; stale temporary files of ended saves removed; the drawing's owner, group and
// permissions carried over; the rename made durable by a sync of the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dxf/atomic_save.h"
#include "engine/dxf/mapping_guard.h"
#include "engine/dxf/save_steps.h"
#include "platform/input_file.h"

namespace korvelin::engine::dxf {
namespace {

constexpr int kMaxLinks = 40;  // symbolic links followed, as the kernel does

bool& NamedTemporaryFiles() {
  static bool named = false;
  return named;
}

// A descriptor closed however the save ends.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Close() {
    const int rc = fd >= 0 ? ::close(fd) : 0;
    fd = -1;
    return rc;
  }
};

std::string UniqueChars() {
  std::uint32_t value = 0;
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    static std::uint32_t fallback = static_cast<std::uint32_t>(::getpid()) * 2654435761u;
    value = fallback += 0x9E3779B9u;
  }
  char text[kUniqueChars + 1];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

bool IsUniquePart(std::string_view s) {
  return s.size() == kUniqueChars && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Removes the temporary files that earlier saves of the drawing left behind. A save that is
// still running holds a lock on its file, so only the files of saves that ended are taken.
void RemoveStaleTemporaries(int dirFd, const std::string& prefix) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() == prefix.size() + kUniqueChars && name.substr(0, prefix.size()) == prefix &&
        IsUniquePart(name.substr(prefix.size()))) {
      stale.emplace_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    Descriptor file(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) continue;
    // Removed only when the name still is the file that was locked.
    struct stat held {
    }, named{};
    if (::fstat(file.fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
}

mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

class PosixSave final : public SaveSteps {
 public:
  PosixSave(const std::filesystem::path& target, std::span<const std::string_view> pieces,
            const SourceCheck& check)
      : SaveSteps(target, pieces, check), real_(SaveTargetOf(target)) {}

 private:
  void Prepare() override {
    exists_ = ::stat(real_.c_str(), &old_) == 0;
    if (!exists_ && errno != ENOENT) throw Failure(platform::ErrorText(errno));
    if (exists_) {
      if (!S_ISREG(old_.st_mode)) {
        throw Refusal("it is " + platform::FileTypeWords(old_.st_mode) + ", not a regular file");
      }
      // Write protection is honoured even by a user whom the system would let write.
      if ((old_.st_mode & 0222) == 0 || ::access(real_.c_str(), W_OK) != 0) {
        throw Refusal("it is read-only");
      }
      if (old_.st_nlink > 1) {
        throw Refusal("it has " + std::to_string(old_.st_nlink) +
                      " hard links, and replacing it would leave the others with the old drawing");
      }
    }
    const std::filesystem::path folder = real_.parent_path();
    dir_.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    dirError_ = errno;
  }

  void Create() override {
    if (dir_.fd < 0) throw Failure(platform::ErrorText(dirError_));
    const long nameMax = ::fpathconf(dir_.fd, _PC_NAME_MAX);
    prefix_ = TemporaryPrefix(real_.filename().string(),
                              nameMax > 0 ? static_cast<std::size_t>(nameMax) : 255);
    RemoveStaleTemporaries(dir_.fd, prefix_);
    if (!NamedTemporaryFiles()) {
      file_.fd = ::openat(dir_.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (file_.fd < 0) {
      for (int attempt = 0; file_.fd < 0 && attempt < kNameAttempts; ++attempt) {
        tempName_ = prefix_ + UniqueChars();
        file_.fd =
            ::openat(dir_.fd, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file_.fd < 0) {
          const int error = errno;
          tempName_.clear();
          if (error != EEXIST) throw Failure(platform::ErrorText(error));
        }
      }
      if (file_.fd < 0) throw Failure("no unused temporary file name");
      // Held until the file is renamed or removed: a save that finds it locked leaves it.
      ::flock(file_.fd, LOCK_EX);
    }
    if (exists_) {
      // Owner and group first: changing them may clear the set-id bits that fchmod then sets.
      if (::fchown(file_.fd, old_.st_uid, old_.st_gid) != 0) {
        [[maybe_unused]] const int kept = ::fchown(file_.fd, static_cast<uid_t>(-1), old_.st_gid);
      }
      ::fchmod(file_.fd, old_.st_mode & 07777);
    } else {
      ::fchmod(file_.fd, CreationMode());
    }
  }

  std::size_t Write(const char* data, std::size_t size) override {
    const ssize_t n = ::write(file_.fd, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) return 0;
    const int error = errno;
    if (error == EFAULT && IsGuarded(data, 1)) {
      // The kernel found a page of the mapped drawing gone and raised no signal: one read here
      // lets the guard see it, and the save is refused for what happened.
      [[maybe_unused]] const char lost = *static_cast<const volatile char*>(data);
      const std::string why = SourceChanged();
      if (!why.empty()) throw Refusal(why);
    }
    throw Failure(platform::ErrorText(error));
  }

  void StartFlush(std::size_t offset, std::size_t size) override {
    ::sync_file_range(file_.fd, static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
  }

  void Sync() override {
    if (::fsync(file_.fd) != 0) throw Failure(platform::ErrorText(errno));
  }

  void Rename() override {
    if (tempName_.empty()) {
      // The unnamed file gets a unique name only for the rename.
      const std::string self = "/proc/self/fd/" + std::to_string(file_.fd);
      for (int attempt = 0; tempName_.empty() && attempt < kNameAttempts; ++attempt) {
        std::string candidate = prefix_ + UniqueChars();
        if (::linkat(AT_FDCWD, self.c_str(), dir_.fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          tempName_ = std::move(candidate);
        } else if (errno != EEXIST) {
          throw Failure(platform::ErrorText(errno));
        }
      }
      if (tempName_.empty()) throw Failure("no unused temporary file name");
    }
    if (::renameat(dir_.fd, tempName_.c_str(), dir_.fd, real_.filename().c_str()) != 0) {
      throw Failure(platform::ErrorText(errno));
    }
    tempName_.clear();
    file_.Close();  // the data is on disk already
  }

  void Discard() noexcept override {
    file_.Close();
    if (!tempName_.empty() && dir_.fd >= 0) ::unlinkat(dir_.fd, tempName_.c_str(), 0);
  }

  void Settle() noexcept override { ::fsync(dir_.fd); }

  const std::filesystem::path real_;  // the file replaced: the target with its links followed
  struct stat old_ {};
  bool exists_ = false;
  Descriptor dir_;
  int dirError_ = 0;
  Descriptor file_;
  std::string prefix_;
  std::string tempName_;  // the temporary file's name once it has one
};

}  // namespace

void UseNamedTemporaryFilesForTesting(bool named) { NamedTemporaryFiles() = named; }

std::filesystem::path SaveTargetOf(const std::filesystem::path& target) {
  std::filesystem::path path = target;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return path;
    const std::filesystem::path next(std::string(buffer.data(), static_cast<std::size_t>(n)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

void SaveAtomically(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                    const SourceCheck& check) {
  PosixSave(target, pieces, check).Run();
}

}  // namespace korvelin::engine::dxf
