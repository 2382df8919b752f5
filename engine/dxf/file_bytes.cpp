#include "engine/dxf/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "core/huge_pages.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/mapping_guard.h"
#include "platform/address_space.h"
#include "platform/input_file.h"

namespace korvelin::engine::dxf {
namespace {

// Below this size reading costs no more than mapping, and leaves nothing mapped.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;

// Closes the descriptor however Open leaves.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileBytes::~FileBytes() { Release(); }

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  Release();
  mapping_ = std::exchange(other.mapping_, nullptr);
  fd_ = std::exchange(other.fd_, -1);
  modifiedSeconds_ = other.modifiedSeconds_;
  modifiedNanoseconds_ = other.modifiedNanoseconds_;
  if (mapping_ != nullptr) {
    view_ = std::exchange(other.view_, {});
  } else {
    // A moved std::string may keep short text in place: point the view at our own copy.
    owned_ = std::move(other.owned_);
    view_ = owned_;
    other.owned_.clear();
    other.view_ = {};
  }
  return *this;
}

bool FileBytes::CutShort() const {
  return mapping_ != nullptr && IsCutShort(view_.data(), view_.size());
}

std::string FileBytes::Changed() const {
  if (mapping_ == nullptr) return {};
  struct stat now {};
  const bool known = ::fstat(fd_, &now) == 0;
  const auto size = known ? static_cast<std::size_t>(now.st_size) : view_.size();
  if (size < view_.size()) {
    return "was cut short by another program (from " + std::to_string(view_.size()) + " to " +
           std::to_string(size) + " bytes) while it was open";
  }
  if (CutShort()) {
    return "could no longer be read while it was open (another program rewrote it, or the disk "
           "failed)";
  }
  if (known && (size != view_.size() || now.st_mtim.tv_sec != modifiedSeconds_ ||
                now.st_mtim.tv_nsec != modifiedNanoseconds_)) {
    return "was changed by another program while it was open";
  }
  return {};
}

void FileBytes::DropMappedPages(std::size_t part, std::size_t parts) const {
  if (mapping_ == nullptr || parts == 0 || part >= parts) return;
  // Each piece starts on a page, as the system asks; the last one ends with the mapping.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = view_.size();
  const std::size_t piece = (size / parts + page - 1) / page * page;
  const std::size_t begin = std::min(size, part * piece);
  const std::size_t end = part + 1 == parts ? size : std::min(size, begin + piece);
  if (begin >= end) return;
  // The mapping is private and never written, so its pages hold nothing but the file's bytes.
  platform::DiscardPages(static_cast<char*>(mapping_) + begin, end - begin);
}

void FileBytes::Release() noexcept {
  if (mapping_ != nullptr) {
    UnguardMapping(mapping_);
    ::munmap(mapping_, view_.size());
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  mapping_ = nullptr;
  owned_.clear();
  view_ = {};
}

FileBytes FileBytes::Open(const std::filesystem::path& path, const std::string& name,
                          std::size_t maxSize) {
  Descriptor file;
  std::size_t size = 0;
  try {
    platform::InputFile input = platform::InputFile::Open(path, "drawing", name);
    size = static_cast<std::size_t>(input.Size());
    file.fd = input.Release();
  } catch (const platform::InputFileError& error) {
    throw DxfError(error.what());
  }
  if (size > maxSize) {
    throw DxfError("drawing " + name + " has " + std::to_string(size) +
                   " bytes, more than the engine reads (" + std::to_string(maxSize) + ")");
  }

  FileBytes bytes;
  if (size >= kMapFrom) {
    // What the file was when mapped, to tell later whether another program changed it.
    struct stat info {};
    void* p = ::fstat(file.fd, &info) == 0 && static_cast<std::size_t>(info.st_size) == size
                  ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0)
                  : MAP_FAILED;
    // Without a guard a truncation would end the process, so the file is read instead.
    if (p != MAP_FAILED && !GuardMapping(p, size)) {
      ::munmap(p, size);
      p = MAP_FAILED;
    }
    if (p != MAP_FAILED) {
      bytes.mapping_ = p;
      bytes.view_ = std::string_view(static_cast<const char*>(p), size);
      bytes.fd_ = std::exchange(file.fd, -1);
      bytes.modifiedSeconds_ = info.st_mtim.tv_sec;
      bytes.modifiedNanoseconds_ = info.st_mtim.tv_nsec;
      return bytes;
    }
  }
  std::string buffer;
  buffer.reserve(size);
  AdviseHugePages(buffer.data(), buffer.capacity());
  buffer.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ::ssize_t got = ::read(file.fd, buffer.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw DxfError("cannot read drawing " + name + ": " + platform::ErrorText(errno));
    if (got == 0) throw DxfError("cannot read drawing " + name + ": it became shorter while read");
    done += static_cast<std::size_t>(got);
  }
  return FileBytes(std::move(buffer));
}

}  // namespace korvelin::engine::dxf
