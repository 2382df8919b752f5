/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, keeping no state between calls.
 */
#include "engine/plot/utf8.h"

#include "core/utf8.h"

namespace korvelin::engine::plot {

namespace {

constexpr char32_t kReplacement = utf8::kReplacement;

void AppendUtf16(std::u16string& out, char32_t cp) {
  // Above U+FFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and
  // 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  // The loop has no step of its own because Next moves i past what it decodes.
  for (std::size_t i = 0; i < utf8.size();) AppendUtf16(out, utf8::Next(utf8, i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      // Skips the low half, already used in cp.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    utf8::Append(out, cp);
  }
  return out;
}

}  // namespace korvelin::engine::plot
