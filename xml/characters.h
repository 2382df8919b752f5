// The characters an XML 1.0 document can hold, and the repair of text that holds others.
//
// XML 1.0 allows tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000
// to U+10FFFF. Text that enters a document from outside the parser (a drawing's text, a name the
// client hands over) may hold anything: other control characters, U+0000, U+FFFE, U+FFFF, an
// encoded surrogate or bytes that are no UTF-8 at all. Each such character or byte becomes U+FFFD,
// so a document never holds what a strict reader would refuse, and nothing after a U+0000 is cut.
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

namespace korvelin::xml {

// True when `cp` is a character XML 1.0 allows in a document.
bool IsXmlChar(char32_t cp);

// `text` as UTF-8 with every character XML 1.0 cannot hold, and every byte that does not start a
// well-formed UTF-8 sequence, replaced by U+FFFD.
std::string ToXmlText(std::string_view text);

// True when `name` is an XML 1.0 name (element or attribute), with at most one colon between a
// prefix and a local part.
bool IsXmlName(std::string_view name);

}  // namespace korvelin::xml
