// The bytes of a drawing file, read-only: mapped from the file, or held in memory.
//
// Opening a large drawing maps it instead of reading it, so its pages come straight from the
// file cache: nothing is zeroed and nothing copied, which for a file of hundreds of megabytes is
// a good part of the whole open. The mapping is private and read-only, and stays valid when the
// file is replaced (a save renames a new file over it; the old one lives on until unmapped).
// Writing into the same file in place while it is open is not supported: truncating it makes
// reading the cut-off pages fail as a bus error, as for any mapped file. Where a file cannot be
// mapped (some file systems, small files) it is read into memory instead. Move-only; reading
// from several threads is safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvelin::engine::dxf {

class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::string bytes) : owned_(std::move(bytes)) { view_ = owned_; }
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // Maps or reads `path`. Throws DxfError naming `name` and the operating system's reason when
  // the file is missing or unreadable, naming what it is when it is not a regular file (a
  // directory, a FIFO, a device), and when it is larger than `maxSize` bytes.
  static FileBytes Open(const std::filesystem::path& path, const std::string& name,
                        std::size_t maxSize);

  std::string_view View() const { return view_; }
  const char* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }

 private:
  void Release() noexcept;

  std::string owned_;
  std::string_view view_;
  void* mapping_ = nullptr;  // of view_.size() bytes when the file is mapped
};

}  // namespace korvelin::engine::dxf
