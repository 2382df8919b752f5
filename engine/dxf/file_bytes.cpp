#include "engine/dxf/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/huge_pages.h"
#include "engine/dxf/dxf_error.h"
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

void FileBytes::Release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, view_.size());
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
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
    if (p != MAP_FAILED) {
      bytes.mapping_ = p;
      bytes.view_ = std::string_view(static_cast<const char*>(p), size);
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
