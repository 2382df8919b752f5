// Text as an XML 1.0 document can hold it, and its escaping for element content and attribute
// values. Whatever writes XML (the result document, the plots' SVG and DWF parts) writes text
// through these, so its output is well-formed whatever a drawing's text or a client's name holds.
//
// XML 1.0 allows tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000
// to U+10FFFF. Text that comes from outside a parser may hold anything: other control characters,
// U+0000, U+FFFE, U+FFFF, an encoded surrogate or bytes that are no UTF-8 at all. Each such
// character or byte becomes U+FFFD, so a document never holds what a strict reader would refuse,
// and nothing after a U+0000 is cut. Pure functions: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvelin {

// True when `cp` is a character XML 1.0 allows in a document.
bool IsXmlChar(char32_t cp);

// `text` as UTF-8 with every character XML 1.0 cannot hold, and every byte that does not start a
// well-formed UTF-8 sequence, replaced by U+FFFD.
std::string ToXmlText(std::string_view text);

enum class XmlEscaping {
  kText,       // element content: &, < and > escaped, and a carriage return
  kAttribute,  // a value between double quotes: &, < and " escaped, tab, line feed and carriage
               // return as character references, so that a re-parse gives the value back
  kNone,       // repaired only, no references: a comment, a processing instruction, a CDATA section
};

// Appends `raw`, repaired as ToXmlText does, escaped for where it stands.
void AppendXmlEscaped(std::string& out, std::string_view raw, XmlEscaping where);

// The two steps AppendXmlEscaped repeats, for a writer with its own buffer. The first gives how
// many bytes at the start of `raw` are written as they stand; the second writes what the byte at
// `pos` (the first that is not) becomes into `to` (room for kMaxXmlEscape bytes), advances `pos`
// past what it consumed (one byte, or a whole UTF-8 sequence) and gives the number of bytes
// written.
inline constexpr std::size_t kMaxXmlEscape = 6;
std::size_t XmlVerbatimLength(std::string_view raw, XmlEscaping where);
std::size_t XmlEscapeAt(std::string_view raw, std::size_t& pos, XmlEscaping where, char* to);

// Whether `byte` is one that XmlEscapeAt must write (every byte a verbatim run stops at, U+0000
// among them), for a writer that scans NUL-terminated text one byte at a time.
extern const std::array<bool, 256> kXmlNeedsWork[3];
inline bool XmlNeedsWork(unsigned char byte, XmlEscaping where) {
  return kXmlNeedsWork[static_cast<int>(where)][byte];
}

}  // namespace korvelin
