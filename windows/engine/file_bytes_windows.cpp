// The Windows implementation of file_bytes.h: the drawing is read whole through the platform's
// input file (no mapping), with the same bound and failures as the other builds.
#include <utility>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/file_bytes.h"
#include "platform/input_file.h"

namespace korvelin::engine::dxf {

FileBytes::~FileBytes() { Release(); }

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  owned_ = std::move(other.owned_);
  view_ = owned_;
  other.owned_.clear();
  other.view_ = {};
  return *this;
}

// A copy read whole stays the drawing as it was read, whatever another program does to the file.
bool FileBytes::CutShort() const { return false; }

std::string FileBytes::Changed() const { return {}; }

// Nothing is mapped in this build.
void FileBytes::DropMappedPages(std::size_t, std::size_t) const {}

void FileBytes::Release() noexcept {
  owned_.clear();
  view_ = {};
}

FileBytes FileBytes::Open(const std::filesystem::path& path, const std::string& name,
                          std::size_t maxSize) {
  try {
    platform::InputFile input = platform::InputFile::Open(path, "drawing", name);
    if (input.Size() > maxSize) {
      throw DxfError("drawing " + name + " has " + std::to_string(input.Size()) +
                     " bytes, more than the engine reads (" + std::to_string(maxSize) + ")");
    }
    return FileBytes(input.ReadAll(maxSize, std::to_string(maxSize) + " bytes"));
  } catch (const platform::InputFileError& error) {
    throw DxfError(error.what());
  }
}

}  // namespace korvelin::engine::dxf
