#include "core/xml_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"

namespace korvelin {

namespace {

// For each way of escaping, the bytes that are not written as they stand: what needs a reference
// there, every other control character, and every byte of a multi-byte sequence (which must be
// checked). DEL is a character XML allows, so it is written as it stands.
using ByteTable = std::array<bool, 256>;

constexpr ByteTable NeedsWork(XmlEscaping where) {
  ByteTable table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = byte < 0x20 || byte >= 0x80;
  table['\t'] = table['\n'] = where == XmlEscaping::kAttribute;
  table['\r'] = where != XmlEscaping::kNone;
  if (where != XmlEscaping::kNone) table['&'] = table['<'] = true;
  table['>'] = where == XmlEscaping::kText;  // so that text can never hold "]]>"
  table['"'] = where == XmlEscaping::kAttribute;
  return table;
}

const ByteTable& TableFor(XmlEscaping where) { return kXmlNeedsWork[static_cast<int>(where)]; }

// Eight bytes are tested at once: each test below sets the high bit of a byte that matches, and
// may set it in a byte above (later in the text than) one that matches, never below, so the
// lowest set bit of their union is the first byte that matches any of them.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

constexpr std::uint64_t Equal(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighs;
}

constexpr std::uint64_t BelowSpace(std::uint64_t word) {
  return (word - kOnes * 0x20) & ~word & kHighs;
}

// The bytes that may need work: a superset of the table's (tab and line feed are flagged
// wherever they are kept, and checked one by one).
template <XmlEscaping where>
std::uint64_t Candidates(std::uint64_t word) {
  std::uint64_t found = (word & kHighs) | BelowSpace(word);
  if constexpr (where == XmlEscaping::kText) {
    // '<' and '>' differ only in the bit that 2 sets.
    found |= Equal(word, '&') | Equal(word | (kOnes * 2), '>');
  } else if constexpr (where == XmlEscaping::kAttribute) {
    found |= Equal(word, '&') | Equal(word, '<') | Equal(word, '"');
  }
  return found;
}

std::size_t FirstFlagged(std::uint64_t found) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(found)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(found)) / 8;
  }
}

template <XmlEscaping where>
std::size_t VerbatimLength(std::string_view raw) {
  const ByteTable& work = TableFor(where);
  const char* const data = raw.data();
  const std::size_t size = raw.size();
  std::size_t at = 0;
  for (;;) {
    while (at + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + at, sizeof word);
      const std::uint64_t found = Candidates<where>(word);
      if (found != 0) {
        at += FirstFlagged(found);
        break;
      }
      at += 8;
    }
    if (at + 8 > size) {
      while (at < size && !work[static_cast<unsigned char>(data[at])]) ++at;
      return at;
    }
    if (work[static_cast<unsigned char>(data[at])]) return at;
    ++at;  // a tab or line feed that stays as it is
  }
}

std::size_t Put(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return text.size();
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

constexpr std::array<bool, 256> kXmlNeedsWork[3] = {NeedsWork(XmlEscaping::kText),
                                                    NeedsWork(XmlEscaping::kAttribute),
                                                    NeedsWork(XmlEscaping::kNone)};

bool IsXmlChar(char32_t cp) {
  return cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::size_t XmlVerbatimLength(std::string_view raw, XmlEscaping where) {
  switch (where) {
    case XmlEscaping::kText:
      return VerbatimLength<XmlEscaping::kText>(raw);
    case XmlEscaping::kAttribute:
      return VerbatimLength<XmlEscaping::kAttribute>(raw);
    case XmlEscaping::kNone:
      break;
  }
  return VerbatimLength<XmlEscaping::kNone>(raw);
}

std::size_t XmlEscapeAt(std::string_view raw, std::size_t& pos, XmlEscaping where, char* to) {
  const unsigned char byte = static_cast<unsigned char>(raw[pos]);
  if (!TableFor(where)[byte]) {
    ++pos;
    to[0] = static_cast<char>(byte);
    return 1;
  }
  if (byte < 0x80) {
    ++pos;
    switch (byte) {
      case '&':
        return Put(to, "&amp;");
      case '<':
        return Put(to, "&lt;");
      case '>':
        return Put(to, "&gt;");
      case '"':
        return Put(to, "&quot;");
      case '\r':
        return Put(to, "&#13;");
      case '\n':
        return Put(to, "&#10;");
      case '\t':
        return Put(to, "&#9;");
      default:
        return Put(to, kReplacementUtf8);  // a control character XML cannot hold
    }
  }
  // A well-formed sequence is the shortest form of its character (Next refuses any other), so
  // a character XML allows is written as the bytes it came in; a byte that starts no sequence
  // is consumed alone.
  const std::size_t start = pos;
  const char32_t cp = utf8::Next(raw, pos);
  if (pos - start > 1 && IsXmlChar(cp)) return Put(to, raw.substr(start, pos - start));
  return Put(to, kReplacementUtf8);
}

std::string ToXmlText(std::string_view text) {
  if (XmlVerbatimLength(text, XmlEscaping::kNone) == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  AppendXmlEscaped(out, text, XmlEscaping::kNone);
  return out;
}

void AppendXmlEscaped(std::string& out, std::string_view raw, XmlEscaping where) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t run = XmlVerbatimLength(raw.substr(pos), where);
    out.append(raw.data() + pos, run);
    pos += run;
    if (pos == raw.size()) return;
    char escaped[kMaxXmlEscape];
    out.append(escaped, XmlEscapeAt(raw, pos, where, escaped));
  }
}

}  // namespace korvelin
