/*
 * Decides whether a string can serve as an XML name, tracking whether the next character opens a
 * part. ASCII names are settled byte by byte; a non-ASCII byte abandons that pass and the name is
 * decoded from its start. Both passes encode the same rule, so change them together.
 */
#include "xml/characters.h"

#include <optional>

#include "core/utf8.h"

namespace korvelin::xml {

namespace {

bool IsNameStart(char32_t cp) {
  return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_' ||
         (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
         (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) ||
         (cp >= 0x200C && cp <= 0x200D) || (cp >= 0x2070 && cp <= 0x218F) ||
         (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
         (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0xEFFFF);
}

bool IsNameChar(char32_t cp) {
  return IsNameStart(cp) || cp == '-' || cp == '.' || (cp >= '0' && cp <= '9') || cp == 0xB7 ||
         (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040);
}

// The rule below for a name of ASCII bytes only, decided without decoding; nullopt when a byte
// is not ASCII.
std::optional<bool> IsAsciiXmlName(std::string_view name) {
  bool partStart = true;
  bool colon = false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return std::nullopt;
    // Setting bit 0x20 folds case: 'A' (0x41) becomes 0x61, while '@' becomes 0x60 and stays out.
    const bool letter = ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') || byte == '_';
    if (byte == ':') {
      if (partStart || colon) return false;
      colon = true;
      partStart = true;
    } else if (letter ||
               (!partStart && ((byte >= '0' && byte <= '9') || byte == '-' || byte == '.'))) {
      partStart = false;
    } else {
      return false;
    }
  }
  // Still set after "a:", whose local part is empty.
  return !partStart;
}

}  // namespace

bool IsXmlName(std::string_view name) {
  if (name.empty()) return false;
  if (const std::optional<bool> plain = IsAsciiXmlName(name)) return *plain;
  std::size_t pos = 0;
  bool partStart = true;
  std::size_t colons = 0;
  while (pos < name.size()) {
    const std::size_t at = pos;
    const char32_t cp = utf8::Next(name, pos);
    // U+FFFD is itself a legal name character, so its own three bytes distinguish it from a
    // replacement for malformed input.
    if (cp == utf8::kReplacement && name.substr(at, 3) != "\xEF\xBF\xBD") return false;
    // Neither character table holds the colon, so it must be handled before them.
    if (cp == ':') {
      if (partStart || ++colons > 1) return false;
      partStart = true;
      continue;
    }
    if (partStart ? !IsNameStart(cp) : !IsNameChar(cp)) return false;
    partStart = false;
  }
  return !partStart;
}

}  // namespace korvelin::xml
