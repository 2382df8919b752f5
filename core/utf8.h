// UTF-8 reading and writing shared by every tier that walks text by character.
//
// Decoding is strict: an overlong form, a surrogate, a value beyond U+10FFFF or a sequence cut
// short is not a character, so no byte sequence can pass for a control character or for bytes of
// another character. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvelin::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point at `pos`, advancing `pos` past it. A byte that does not start a well-formed
// sequence gives kReplacement and advances by one byte. `pos` must be below text.size().
char32_t Next(std::string_view text, std::size_t& pos);

// Appends `cp` in UTF-8; a surrogate or a value beyond U+10FFFF appends kReplacement.
void Append(std::string& out, char32_t cp);

}  // namespace korvelin::utf8
