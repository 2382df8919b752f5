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
  const std::string text = ToXmlText(raw);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        if (inAttribute) {
          out += c;
        } else {
          out += "&gt;";  // so that text can never hold "]]>"
        }
        break;
      case '"':
        if (inAttribute) {
          out += "&quot;";
        } else {
          out += c;
        }
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        if (inAttribute) {
          out += "&#10;";
        } else {
          out += c;
        }
        break;
      case '\t':
        if (inAttribute) {
          out += "&#9;";
        } else {
          out += c;
        }
        break;
      default:
        out += c;
    }
  }
}

}  // namespace korvelin
