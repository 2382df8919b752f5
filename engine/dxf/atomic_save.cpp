#include "engine/dxf/atomic_save.h"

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

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/mapping_guard.h"
#include "platform/input_file.h"

namespace korvelin::engine::dxf {
namespace {

constexpr int kMaxLinks = 40;       // symbolic links followed, as the kernel does
constexpr int kNameAttempts = 100;  // unique names tried before giving up
constexpr std::size_t kUniqueChars = 8;
constexpr std::string_view kSavingMark = ".saving-";

std::function<void(SaveStage)>& SaveHook() {
  static std::function<void(SaveStage)> hook;
  return hook;
}

bool& NamedTemporaryFiles() {
  static bool named = false;
  return named;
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

}  // namespace

void SetSaveHookForTesting(std::function<void(SaveStage)> hook) { SaveHook() = std::move(hook); }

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

std::string TemporaryPrefix(const std::string& name, std::size_t nameMax) {
  std::string prefix = "." + name + std::string(kSavingMark);
  if (prefix.size() + kUniqueChars <= nameMax) return prefix;
  // A long name is cut and told apart from others cut the same way by a hash of the whole.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char hashText[16];
  std::snprintf(hashText, sizeof hashText, "~%08x", hash);
  nameMax = std::max<std::size_t>(nameMax, 64);
  const std::size_t room = nameMax - kUniqueChars - kSavingMark.size() - 1 - 9;
  std::size_t keep = std::min(room, name.size());
  // Cut at the start of a UTF-8 sequence, so the name stays readable.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + hashText + std::string(kSavingMark);
}

void SaveAtomically(const std::filesystem::path& target, std::string_view bytes,
                    const SourceCheck& check) {
  SaveAtomically(target, std::span<const std::string_view>(&bytes, 1), check);
}

void SaveAtomically(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                    const SourceCheck& check) {
  const std::filesystem::path real = SaveTargetOf(target);
  const std::filesystem::path folder = real.parent_path();
  const std::string name = real.filename().string();
  const std::string shown = target.string();
  SaveStage stage = SaveStage::kCreate;
  auto failure = [&](const std::string& why) {
    return DxfError("cannot save drawing " + shown + ": " + StageName(stage) + " failed: " + why);
  };
  auto refusal = [&](const std::string& why) {
    return DxfError("cannot save drawing " + shown + ": " + why + "; it is left as it was");
  };
  // Why the bytes written are not the drawing's, or empty.
  auto sourceChanged = [&]() -> std::string {
    const bool cut = std::any_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
      return IsCutShort(piece.data(), piece.size());
    });
    std::string why = check ? check() : std::string();
    if (why.empty() && cut) why = "the drawing it is made from was cut short by another program";
    return why;
  };

  struct stat old {};
  const bool exists = ::stat(real.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) throw failure(platform::ErrorText(errno));
  if (exists) {
    if (!S_ISREG(old.st_mode)) {
      throw refusal("it is " + platform::FileTypeWords(old.st_mode) + ", not a regular file");
    }
    // Write protection is honoured even by a user whom the system would let write.
    if ((old.st_mode & 0222) == 0 || ::access(real.c_str(), W_OK) != 0) {
      throw refusal("it is read-only");
    }
    if (old.st_nlink > 1) {
      throw refusal("it has " + std::to_string(old.st_nlink) +
                    " hard links, and replacing it would leave the others with the old drawing");
    }
  }

  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Descriptor file;
  std::string tempName;  // the temporary file's name once it has one
  const auto cleanUp = [&] {
    file.Close();
    if (!tempName.empty() && dir.fd >= 0) ::unlinkat(dir.fd, tempName.c_str(), 0);
  };
  auto step = [&](SaveStage next) {
    stage = next;
    if (SaveHook()) SaveHook()(next);
  };
  try {
    step(SaveStage::kCreate);
    if (dir.fd < 0) throw failure(platform::ErrorText(errno));
    const long nameMax = ::fpathconf(dir.fd, _PC_NAME_MAX);
    const std::string prefix =
        TemporaryPrefix(name, nameMax > 0 ? static_cast<std::size_t>(nameMax) : 255);
    RemoveStaleTemporaries(dir.fd, prefix);
    if (!NamedTemporaryFiles()) {
      file.fd = ::openat(dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (file.fd < 0) {
      for (int attempt = 0; file.fd < 0 && attempt < kNameAttempts; ++attempt) {
        tempName = prefix + UniqueChars();
        file.fd = ::openat(dir.fd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file.fd < 0) {
          const int error = errno;
          tempName.clear();
          if (error != EEXIST) throw failure(platform::ErrorText(error));
        }
      }
      if (file.fd < 0) throw failure("no unused temporary file name");
      // Held until the file is renamed or removed: a save that finds it locked leaves it.
      ::flock(file.fd, LOCK_EX);
    }
    if (exists) {
      // Owner and group first: changing them may clear the set-id bits that fchmod then sets.
      if (::fchown(file.fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int kept = ::fchown(file.fd, static_cast<uid_t>(-1), old.st_gid);
      }
      ::fchmod(file.fd, old.st_mode & 07777);
    } else {
      ::fchmod(file.fd, CreationMode());
    }

    step(SaveStage::kWrite);
    // Written in slices, each handed to the disk at once, so the final fsync waits only for the
    // last ones instead of the whole file.
    constexpr std::size_t kSlice = std::size_t{2} << 20;
    std::size_t done = 0;
    std::size_t flushed = 0;
    for (std::string_view piece : pieces) {
      std::size_t at = 0;
      while (at < piece.size()) {
        const ssize_t n = ::write(file.fd, piece.data() + at, std::min(kSlice, piece.size() - at));
        if (n < 0) {
          if (errno == EINTR) continue;
          const int error = errno;
          if (error == EFAULT && IsGuarded(piece.data() + at, 1)) {
            // The kernel found a page of the mapped drawing gone and raised no signal: one read
            // here lets the guard see it, and the save is refused for what happened.
            [[maybe_unused]] const char lost =
                *static_cast<const volatile char*>(piece.data() + at);
            const std::string why = sourceChanged();
            if (!why.empty()) throw refusal(why);
          }
          throw failure(platform::ErrorText(error));
        }
        at += static_cast<std::size_t>(n);
        done += static_cast<std::size_t>(n);
        if (done - flushed >= kSlice) {
          ::sync_file_range(file.fd, static_cast<off_t>(flushed),
                            static_cast<off_t>(done - flushed), SYNC_FILE_RANGE_WRITE);
          flushed = done;
        }
      }
    }
    step(SaveStage::kSync);
    if (::fsync(file.fd) != 0) throw failure(platform::ErrorText(errno));
    // Bytes taken from a drawing that another program cut short or rewrote are not the
    // drawing's: the new file does not replace anything.
    if (const std::string why = sourceChanged(); !why.empty()) throw refusal(why);

    step(SaveStage::kRename);
    if (tempName.empty()) {
      // The unnamed file gets a unique name only for the rename.
      const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
      for (int attempt = 0; tempName.empty() && attempt < kNameAttempts; ++attempt) {
        std::string candidate = prefix + UniqueChars();
        if (::linkat(AT_FDCWD, self.c_str(), dir.fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          tempName = std::move(candidate);
        } else if (errno != EEXIST) {
          throw failure(platform::ErrorText(errno));
        }
      }
      if (tempName.empty()) throw failure("no unused temporary file name");
    }
    if (::renameat(dir.fd, tempName.c_str(), dir.fd, name.c_str()) != 0) {
      throw failure(platform::ErrorText(errno));
    }
    tempName.clear();
    file.Close();  // the data is on disk already
  } catch (const DxfError&) {
    cleanUp();
    throw;
  } catch (const std::exception& e) {
    cleanUp();
    throw failure(e.what());
  }
  // Make the rename itself durable; a failure here leaves a complete file, so it is not fatal.
  ::fsync(dir.fd);
}

}  // namespace korvelin::engine::dxf
