// Reads bytes into a libxml2 tree as strictly as XML 1.0 defines a well-formed document.
//
// - Every well-formedness fault refuses the whole input: no recovery, no partial tree.
// - The encoding comes from the byte order mark or the XML declaration (through iconv); without
//   either the input must be UTF-8.
// - Entities declared in the document's internal subset are expanded, within libxml2's bound on
//   expansion, so an exponential entity ("billion laughs") is refused after a few megabytes; the
//   subset's attribute defaults are applied. The document is not validated.
// - Nothing outside the input is ever read: an external DTD is not loaded, a reference to an
//   external entity (general or parameter) refuses the input, and no network is used.
// - The bounds: input beyond kMaxInputBytes is refused before parsing starts, and elements nested
//   deeper than kMaxDepth stop the parse where they are met.
// - Whitespace-only text is dropped unless an xml:space="preserve" scope keeps it.
//
// Not the document model (xml/document.h wraps the tree). Any thread; each call reads on its own.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "xml/load_result.h"

namespace korvelin::xml {

struct FreeDocument {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocumentPointer = std::unique_ptr<xmlDoc, FreeDocument>;

// Inputs larger than this are refused, so that no outside file can exhaust memory.
inline constexpr std::size_t kMaxInputBytes = 64u * 1024u * 1024u;
// Elements nested deeper than this (the root element is level 1) are refused while parsing.
inline constexpr std::size_t kMaxDepth = 256;

// Reads the whole input `text`. Returns the document, or nullptr with `result` saying why the
// input was refused (the fault's line and column where it has them).
DocumentPointer ReadStrictly(std::string_view text, LoadResult& result);

}  // namespace korvelin::xml
