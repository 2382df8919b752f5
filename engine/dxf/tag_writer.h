// Formatting of new tags in a file's own flavour and encoding.
//
// ASCII tags use the file's line ending and code alignment; binary tags its code width (with the
// FF escape for 1-byte codes). Strings are encoded into the file's code page with \U+XXXX for
// characters outside it. AC1009 files take at most 255 bytes per string value, the limit of
// that version. Stateless apart from the file it formats for; not shareable between threads
// because the file's TextCodec is not.
#pragma once

#include <span>
#include <string>

#include "engine/dxf/dxf_file.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::dxf {

class TagWriter {
 public:
  explicit TagWriter(const DxfFile& file) : file_(file) {}

  // Appends `tag` to `out` in the file's flavour. Throws DxfError for a code no version defines,
  // a value that is not of the code's kind, or a string beyond the version's limit.
  void Append(std::string& out, const NewTag& tag) const;
  void Append(std::string& out, std::span<const NewTag> tags) const;
  // Only the value bytes, as they stand in place of an existing value of the same code (ASCII:
  // the value line without its ending; binary: the value without NUL or length byte).
  std::string ValueBytes(const NewTag& tag) const;

 private:
  const DxfFile& file_;
};

}  // namespace korvelin::engine::dxf
