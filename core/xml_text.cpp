#include "core/xml_text.h"

#include "core/utf8.h"

namespace korvelin {

namespace {

// The bytes that can be copied without decoding: printable ASCII, tab, line feed, carriage return.
bool IsPlainByte(unsigned char byte) {
  return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
}

}  // namespace

bool IsXmlChar(char32_t cp) {
  return cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string ToXmlText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsPlainByte(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos == text.size()) return std::string(text);

  std::string out(text.substr(0, pos));
  out.reserve(text.size() + 8);
  while (pos < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (IsPlainByte(byte)) {
      out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    // Next gives U+FFFD for a byte that starts no well-formed sequence, surrogates included.
    const char32_t cp = utf8::Next(text, pos);
    utf8::Append(out, IsXmlChar(cp) ? cp : utf8::kReplacement);
  }
  return out;
}

void AppendXmlEscaped(std::string& out, std::string_view raw, XmlEscaping where) {
  const bool inAttribute = where == XmlEscaping::kAttribute;
  // Written as they are: the plain bytes that need no reference where the text stands.
  const auto verbatim = [inAttribute](unsigned char byte) {
    switch (byte) {
      case '&':
      case '<':
      case '\r':
        return false;
      case '>':
        return inAttribute;  // text escapes it, so that it can never hold "]]>"
      case '"':
      case '\n':
      case '\t':
        return !inAttribute;
      default:
        return IsPlainByte(byte);
    }
  };
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t end = pos;
    while (end < raw.size() && verbatim(static_cast<unsigned char>(raw[end]))) ++end;
    out.append(raw.data() + pos, end - pos);
    if (end == raw.size()) break;
    pos = end;
    switch (raw[pos]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default: {
        // Repaired as ToXmlText repairs it; what it writes needs no reference.
        const char32_t cp = utf8::Next(raw, pos);
        utf8::Append(out, IsXmlChar(cp) ? cp : utf8::kReplacement);
        continue;
      }
    }
    ++pos;
  }
}

}  // namespace korvelin
