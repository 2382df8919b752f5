/*
 * Writes an output under a temporary name and renames it into place, and separately finds outputs
 * that collide with inputs or with each other. Create opens the temporary, the caller fills the
 * stream, and Commit syncs and renames. A non-empty temporary_ means that the object owns a file
 * on disk, which Discard removes on destruction, on being assigned over or on a failed commit.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/dxf/atomic_save.h"

namespace korvelin::cli {
namespace {

constexpr int kNameAttempts = 100;

// Relies on the GNU strerror_r, which returns the text and may leave the buffer unused.
std::string Reason(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

// mkostemp creates its file with mode 0600, so a new output needs the mode of an ordinary
// creation: a mask of 022 gives 0644. The mask can be read only by setting it, hence the second
// call that restores it.
mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this test, a self-assignment would delete its own temporary file.
  if (this == &other) return *this;
  Discard();
  path_ = std::move(other.path_);
  what_ = std::move(other.what_);
  target_ = std::move(other.target_);
  // Emptied explicitly, since a moved-from path has no guaranteed value and the other object's
  // destructor would unlink whatever it still names.
  temporary_ = std::exchange(other.temporary_, {});
  stream_ = std::move(other.stream_);
  return *this;
}

void OutputFile::Discard() noexcept {
  if (stream_.is_open()) stream_.close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

OutputFile OutputFile::Create(const std::string& path, const std::string& what) {
  OutputFile file;
  file.path_ = path;
  file.what_ = what;
  file.target_ = engine::dxf::SaveTargetOf(path);
  // The temporary goes into the target's own folder because rename cannot cross file systems.
  const std::filesystem::path folder = file.target_.parent_path();
  auto fail = [&](const std::string& why) {
    return std::runtime_error("cannot write the " + what + " " + path + ": " + why);
  };
  struct stat info {};
  const bool exists = ::stat(file.target_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    throw fail("it is a directory, not a regular file");
  }
  // A short unique name, so that even an output named up to the file system's limit has one.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Built anew for each attempt, as mkostemp overwrites the X characters.
    std::string pattern =
        (folder.empty() ? std::filesystem::path(".") : folder) / ".korvelin-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw fail(Reason(errno));
    }
    ::fchmod(fd, exists ? (info.st_mode & 0777) : CreationMode());
    ::close(fd);
    file.temporary_ = pattern;
    break;
  }
  if (file.temporary_.empty()) throw fail("no unused temporary file name");
  file.stream_.open(file.temporary_, std::ios::binary | std::ios::trunc);
  // From here on a throw also removes the temporary, through the destructor of the local object.
  if (!file.stream_) throw fail(Reason(errno));
  return file;
}

void OutputFile::Commit() {
  auto fail = [&](const std::string& why) {
    const std::runtime_error error("cannot write the " + what_ + " " + path_ + ": " + why);
    Discard();
    return error;
  };
  stream_.flush();
  if (!stream_) throw fail("writing failed");
  stream_.close();
  // The stream does not expose its descriptor, so the file is opened again for fsync.
  const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw fail(Reason(errno));
  const int synced = ::fsync(fd);
  // Saved at once, because close may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw fail(Reason(error));
  // Renaming comes after the sync, so the final name is not given to data that has yet to reach
  // the disk.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw fail(Reason(errno));
  // The temporary name is gone now; clearing it keeps Discard from unlinking it later.
  temporary_.clear();
}

std::optional<std::string> OutputOverInput(const std::vector<NamedFile>& inputs,
                                           const std::vector<NamedFile>& outputs) {
  struct Identity {
    const NamedFile* file;
    dev_t device;
    ino_t inode;
  };
  std::vector<Identity> seen;
  for (const NamedFile& input : inputs) {
    struct stat info {};
    // An input that cannot be examined is skipped here and left out of the comparison.
    if (::stat(input.path.c_str(), &info) == 0) seen.push_back({&input, info.st_dev, info.st_ino});
  }
  for (const NamedFile& output : outputs) {
    struct stat info {};
    if (::stat(output.path.c_str(), &info) != 0) {
      // Not there yet: another output may still name the same new file.
      const std::filesystem::path where = std::filesystem::weakly_canonical(output.path);
      for (const NamedFile& other : outputs) {
        // Stops at the output itself, so it is compared only with earlier ones.
        if (&other == &output) break;
        if (std::filesystem::weakly_canonical(other.path) == where) {
          return other.role + " and " + output.role + " name the same file, " + output.path;
        }
      }
      continue;
    }
    for (const Identity& other : seen) {
      if (other.device == info.st_dev && other.inode == info.st_ino) {
        return output.role + " " + output.path + " is the same file as " + other.file->role + " " +
               other.file->path + "; the command line never writes over its own files";
      }
    }
    // Recorded for the outputs that follow, which may name the same existing file.
    seen.push_back({&output, info.st_dev, info.st_ino});
  }
  return std::nullopt;
}

}  // namespace korvelin::cli
