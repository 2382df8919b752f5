// The outcome of loading an XML document: whether it loaded and, when not, why and where.
//
// A plain value: any thread.
#pragma once

#include <cstddef>
#include <string>

namespace korvelin::xml {

struct LoadResult {
  bool ok = false;
  std::string description;  // empty when ok; names the line and column of a fault in the text
  std::size_t offset = 0;   // byte offset of the fault in the input, when known
  std::size_t line = 0;     // 1-based line of the fault, 0 when it has none (a missing file)
  std::size_t column = 0;   // 1-based column of the fault, 0 when unknown
};

}  // namespace korvelin::xml
