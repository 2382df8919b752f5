// The bytes of a drawing file, read-only: mapped from the file, or held in memory.
//
// Opening a large drawing maps it instead of reading it, so its pages come straight from the
// file cache: nothing is zeroed and nothing copied, which for a file of hundreds of megabytes is
// a good part of the whole open. The mapping is private and read-only, and stays valid when the
// file is replaced (a save renames a new file over it; the old one lives on until unmapped).
// Another program truncating the file while it is mapped does not end the process: the pages
// that are gone read as zeros (mapping_guard.h) and CutShort tells that it happened, so that the
// reader and the save can fail clearly instead of using those bytes. A mapped file keeps its
// descriptor, so that Changed can also tell a file rewritten in place, whose new bytes would show
// through the mapping. Where a file cannot be mapped (some file systems, small files) it is read
// into memory instead, and nothing another program does to the file changes it. Move-only;
// reading from several threads is safe.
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
  // True when the file was mapped and another program has since cut it short, so that some of
  // these bytes read as zeros instead of the file's. Cheap: no system call.
  bool CutShort() const;
  // Empty while these bytes are still the file's; otherwise how they stopped being so, as words
  // that follow the file's name ("was cut short by another program (from 2097152 to 0 bytes)
  // while it was open"). Asks the system for the file's size and time of change.
  std::string Changed() const;
  // For bytes no longer read whose mapping lives on (a closed drawing left to the end of the
  // process): has the system drop the pages it mapped in the `part`-th of `parts` equal pieces of
  // the mapping, so that unmapping them at the end has fewer to take down; the pieces, dropped on
  // threads of their own, go several times faster than the whole on one. Bytes read afterwards
  // read as before, from the file again. Nothing for bytes held in memory. Safe while other
  // threads read them or drop other pieces.
  void DropMappedPages(std::size_t part = 0, std::size_t parts = 1) const;

 private:
  void Release() noexcept;

  std::string owned_;
  std::string_view view_;
  void* mapping_ = nullptr;        // of view_.size() bytes when the file is mapped
  int fd_ = -1;                    // the mapped file
  long long modifiedSeconds_ = 0;  // its time of last change when mapped
  long modifiedNanoseconds_ = 0;
};

}  // namespace korvelin::engine::dxf
