// Inline DXF snippets for tests: lines joined with a line ending, loaded as a DxfFile.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/dxf/dxf_file.h"

namespace korvelin::engine::dxf::testing {

inline std::string JoinLines(std::initializer_list<std::string_view> lines,
                             std::string_view eol = "\n") {
  std::string out;
  for (std::string_view l : lines) {
    out += l;
    out += eol;
  }
  return out;
}

// A minimal R2000 file around `entities` (alternating code and value lines).
inline std::string WithEntities(std::initializer_list<std::string_view> entities) {
  std::string out = JoinLines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1",
                               "AC1015", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"});
  out += JoinLines(entities);
  out += JoinLines({"  0", "ENDSEC", "  0", "EOF"});
  return out;
}

}  // namespace korvelin::engine::dxf::testing

#define DXF_SNIPPET(name, text)                 \
  const ::korvelin::engine::dxf::DxfFile name = \
      ::korvelin::engine::dxf::DxfFile::FromBytes(text, #name ".dxf")
