/*
 * Checks the decoding and encoding of UTF-8 and the XML escaping that must agree with it. Decode
 * turns text into code points through Next, and the first tests use it for malformed input and for
 * what Append wrote. The escaping tests compare AppendXmlEscaped first with texts written by hand,
 * then with EscapedByCharacter, a slow reference built on Next and Append. That reference is only
 * as good as those two functions, so a failure in the Utf8 tests should be looked at first.
 */
#include "core/utf8.h"

#include "core/xml_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::utf8 {
namespace {

std::vector<char32_t> Decode(const std::string& text) {
  std::vector<char32_t> out;
  // Next moves `pos` forward itself, so the loop has no step of its own. It ends only because Next
  // consumes at least one byte even of malformed text.
  for (std::size_t pos = 0; pos < text.size();) out.push_back(Next(text, pos));
  return out;
}

TEST(Utf8, DecodesWellFormedTextAndReplacesEachBadByte) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<char32_t> expected;
  };
  // The rule is one replacement for each bad byte, not for each bad sequence. C0 8A would be a
  // line feed in two bytes and gives two; ED A0 80 would be the surrogate U+D800 and gives three.
  // A good byte after a bad one, as the z in the last case, is still read.
  const Case cases[] = {
      {"ascii and multi-byte",
       "a\xc3\xa9\xe5\x9b\xbe\xf0\x9f\x98\x80",
       {'a', 0xE9, 0x56FE, 0x1F600}},
      {"overlong line feed", "\xc0\x8a", {kReplacement, kReplacement}},
      {"overlong in three bytes", "\xe0\x80\x8a", {kReplacement, kReplacement, kReplacement}},
      {"surrogate", "\xed\xa0\x80", {kReplacement, kReplacement, kReplacement}},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80",
       {kReplacement, kReplacement, kReplacement, kReplacement}},
      {"cut short at the end", "a\xe5\x9b", {'a', kReplacement, kReplacement}},
      {"lone continuation", "\x80z", {kReplacement, 'z'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.text), c.expected) << c.label;
  }
}

TEST(Utf8, AppendWritesWhatNextReadsBack) {
  std::string out;
  for (char32_t cp : {char32_t{'x'}, char32_t{0xE9}, char32_t{0x56FE}, char32_t{0x1F600}}) {
    Append(out, cp);
  }
  EXPECT_EQ(Decode(out), (std::vector<char32_t>{'x', 0xE9, 0x56FE, 0x1F600}));
  std::string bad;
  // Neither a surrogate nor a value above U+10FFFF has a UTF-8 form, so Append writes the
  // replacement character for each.
  Append(bad, 0xD800);
  Append(bad, 0x110000);
  EXPECT_EQ(Decode(bad), (std::vector<char32_t>{kReplacement, kReplacement}));
}

}  // namespace
}  // namespace korvelin::utf8

namespace {

// Escaping writes runs of plain bytes at once and repairs the rest in place: each reference,
// each repaired byte and the runs between them must come out as the repair and then the escape.
TEST(XmlText, EscapesAndRepairsTextAndAttributeValues) {
  struct Case {
    const char* label;
    std::string raw;
    std::string text;
    std::string attribute;
  };
  // The two modes differ on purpose. ">" is escaped only in text; the quote, tab and line feed
  // only in attributes, where a parser would end the value or turn the white space into spaces. A
  // carriage return is escaped in both, since a parser would read it as a line feed.
  const Case cases[] = {
      {"plain", "Title 12", "Title 12", "Title 12"},
      {"markup", "a&b<c>d\"e", "a&amp;b&lt;c&gt;d\"e", "a&amp;b&lt;c>d&quot;e"},
      {"white space", "a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d"},
      {"control character and DEL", std::string("x\x01y\x7fz"), "x\xef\xbf\xbdy\x7fz",
       "x\xef\xbf\xbdy\x7fz"},
      {"multi-byte beside a reference", "\xc3\xa9&\xe5\x9b\xbe", "\xc3\xa9&amp;\xe5\x9b\xbe",
       "\xc3\xa9&amp;\xe5\x9b\xbe"},
      {"cut sequence before markup", "\xe5\x9b<", "\xef\xbf\xbd\xef\xbf\xbd&lt;",
       "\xef\xbf\xbd\xef\xbf\xbd&lt;"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The bracket stands for output already in the string: the function must append and leave what
    // is there untouched, even when it repairs bytes.
    std::string text = "[";
    korvelin::AppendXmlEscaped(text, c.raw, korvelin::XmlEscaping::kText);
    EXPECT_EQ(text, "[" + c.text);
    std::string attribute;
    korvelin::AppendXmlEscaped(attribute, c.raw, korvelin::XmlEscaping::kAttribute);
    EXPECT_EQ(attribute, c.attribute);
  }
}

// The same escaping, one character at a time: what the block-wise scan must give wherever a byte
// that needs work falls.
std::string EscapedByCharacter(std::string_view raw, korvelin::XmlEscaping where) {
  using korvelin::XmlEscaping;
  std::string out;
  for (std::size_t pos = 0; pos < raw.size();) {
    // A malformed byte arrives here as the replacement character, which is a valid XML character
    // and so is written by the last branch.
    const char32_t cp = korvelin::utf8::Next(raw, pos);
    const bool attribute = where == XmlEscaping::kAttribute;
    // With kNone nothing becomes a reference; only bytes and characters that XML does not allow
    // are repaired.
    const bool references = where != XmlEscaping::kNone;
    if (references && cp == '&') {
      out += "&amp;";
    } else if (references && cp == '<') {
      out += "&lt;";
    } else if (where == XmlEscaping::kText && cp == '>') {
      out += "&gt;";
    } else if (attribute && cp == '"') {
      out += "&quot;";
    } else if (references && cp == '\r') {
      out += "&#13;";
    } else if (attribute && cp == '\n') {
      out += "&#10;";
    } else if (attribute && cp == '\t') {
      out += "&#9;";
    } else {
      // Well-formed UTF-8 is not enough: U+0001 or U+FFFE decodes properly but is not allowed in
      // XML, so it is replaced as well.
      korvelin::utf8::Append(out, korvelin::IsXmlChar(cp) ? cp : korvelin::utf8::kReplacement);
    }
  }
  return out;
}

// Runs are scanned eight bytes at a time: each byte that needs work, and each multi-byte sequence
// whole, cut or malformed, at every place around the ends of the first blocks.
TEST(XmlText, EscapingIsTheSameWhereverABlockEnds) {
  using korvelin::XmlEscaping;
  // Beside markup and controls the list has whole sequences of two, three and four bytes, the
  // disallowed U+FFFE, a surrogate, cut sequences, lone bytes and an overlong slash. The NUL needs
  // the counted constructor, because as a plain literal it would give an empty string.
  const std::string specials[] = {"&",
                                  "<",
                                  ">",
                                  "\"",
                                  "\t",
                                  "\n",
                                  "\r",
                                  std::string(1, '\0'),
                                  "\x1F",
                                  "\x7F",
                                  "\xC3\xA9",
                                  "\xE5\x9B\xBE",
                                  "\xF0\x9F\x98\x80",
                                  "\xEF\xBF\xBE",
                                  "\xED\xA0\x80",
                                  "\xE5\x9B",
                                  "\xC3",
                                  "\x80",
                                  "\xFF",
                                  "\xC0\xAF"};
  for (const XmlEscaping where :
       {XmlEscaping::kText, XmlEscaping::kAttribute, XmlEscaping::kNone}) {
    for (const std::string& special : specials) {
      // Positions 0 to 18 pass the block ends at 8 and 16. A four-byte sequence at 6, for
      // instance, covers bytes 6 to 9 and so lies across the first end.
      for (std::size_t at = 0; at <= 18; ++at) {
        // The first length ends the text right after the special bytes, so a cut sequence meets
        // the end of the input. The second, three blocks and one byte, leaves plain bytes behind
        // it.
        for (const std::size_t length : {at + special.size(), std::size_t{25}}) {
          std::string raw(std::max(length, at + special.size()), 'a');
          raw.replace(at, special.size(), special);
          std::string escaped;
          korvelin::AppendXmlEscaped(escaped, raw, where);
          EXPECT_EQ(escaped, EscapedByCharacter(raw, where))
              << "mode " << static_cast<int>(where) << ", byte " << int(special[0] & 0xFF) << " at "
              << at << " of " << raw.size();
        }
      }
    }
  }
  // Nine plain bytes put the control character in the second block. The tab stays as it is, so
  // ToXmlText does not escape as for an attribute.
  EXPECT_EQ(korvelin::ToXmlText(std::string(9, 'x') + "\x01\t"),
            std::string(9, 'x') + "\xEF\xBF\xBD\t");
}

}  // namespace
