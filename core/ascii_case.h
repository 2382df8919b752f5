// Letter case in names the component compares without regard to it: ProgIDs, automation member
// names, layer names, DXF type names, file extensions, font names.
//
// Only the ASCII letters A-Z and a-z are folded, whatever the locale, so that no locale can make
// two names equal or different; every other byte (UTF-8 included) compares as it is. Pure
// functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvelin {

// The byte with A-Z made a-z.
constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Sets `out` to the text with A-Z made a-z, in the room `out` has, so that a caller lowering many
// names makes no allocation for each.
inline void AssignLowerAscii(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out) c = ToLowerAscii(c);
}

// The text with A-Z made a-z.
inline std::string ToLowerAscii(std::string_view text) {
  std::string out;
  AssignLowerAscii(out, text);
  return out;
}

// Whether the two texts are the same but for the case of ASCII letters.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace korvelin
