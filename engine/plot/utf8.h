// Conversions between UTF-8 and UTF-16 for the text strings of plot files. They never fail:
// malformed input becomes U+FFFD; no normalisation or other encodings. Pure functions: any
// thread.
#pragma once

#include <string>
#include <string_view>

namespace korvelin::engine::plot {

// UTF-16 units of `utf8`; a malformed or overlong sequence, a surrogate code point or a byte
// sequence cut short gives U+FFFD for each offending byte.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-8 of `utf16`; an unpaired surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace korvelin::engine::plot
