#include <gtest/gtest.h>

#include <string>

#include "engine/dxf/dxf_file.h"
#include "engine/dxf/text_codec.h"

namespace korvelin::engine::dxf {
namespace {

TEST(TextCodec, ResolvesUnicodeAndDoubleByteEscapes) {
  struct Case {
    const char* raw;
    const char* utf8;
  };
  const Case cases[] = {
      {"caf\\U+00e9", "caf\u00e9"},
      {"caf\\u+00E9!", "caf\u00e9!"},
      {"\\U+D83D\\U+DE00", "\U0001F600"},  // surrogate pair
      {"\\U+0001f600x", "\U0001F600x"},    // 8-digit form
      {"\\U+56FE12", "\u56fe12"},          // 4 digits above 0010: the rest is text
      {"\\M+5CDBC", "\u56fe"},             // GBK double byte
      {"\\\\U+0041", "\\\\U+0041"},        // escaped backslash is no escape
      {"\\U+zz", "\\U+zz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveUnicodeEscapes(c.raw), c.utf8) << c.raw;
  }
}

TEST(TextCodec, EncodesIntoTheCodePageWithEscapesForTheRest) {
  TextCodec cp1252("ANSI_1252", false);
  EXPECT_EQ(cp1252.Encode("caf\u00e9 \u56fe \U0001F600"), "caf\xe9 \\U+56FE \\U+D83D\\U+DE00");
  EXPECT_EQ(cp1252.Decode(cp1252.Encode("caf\u00e9 \u56fe \U0001F600")),
            "caf\u00e9 \u56fe \U0001F600");
  TextCodec gbk("ANSI_936", false);
  EXPECT_EQ(gbk.Encode("\u56fe"), "\xcd\xbc");
  EXPECT_EQ(gbk.Decode("\xcd\xbc"), "\u56fe");
  // Code page 1258 holds a character back for a combining mark; the last one still arrives.
  TextCodec cp1258("ANSI_1258", false);
  EXPECT_EQ(cp1258.Decode("line}"), "line}");
  EXPECT_EQ(cp1258.Decode(cp1258.Encode("Vi\u1EC7t")), "Vi\u1EC7t");
  TextCodec utf8("ANSI_1252", true);
  EXPECT_EQ(utf8.Encode("\u56fe"), "\u56fe");
  // JOHAB's table reads the byte 0x5C as the won sign; an ASCII text with format codes and
  // escapes reads back as it was written.
  TextCodec johab("ANSI_1361", false);
  const std::string formatted = "round trip {\\fArial;\\Pline} \u00e9";
  EXPECT_EQ(johab.Decode(johab.Encode(formatted)), formatted);
  // So do format codes between Korean characters, and a character whose second byte is 0x5C.
  const std::string korean = "{\\f\uAD74\uB9BC;\uD55C\uAE00\\P\uC904} \uACA6\\P";
  const std::string encoded = johab.Encode(korean);
  EXPECT_TRUE(encoded.ends_with("\x89\x5c\\P")) << encoded;
  EXPECT_EQ(johab.Decode(encoded), korean);
}

// Invalid UTF-8 never turns into a control character or into bytes of another character: an
// overlong line feed (C0 8A) once split a value line of a saved drawing in two.
TEST(TextCodec, InvalidUtf8BecomesQuestionMarks) {
  struct Case {
    std::string input;
    std::string encoded;
  };
  const Case cases[] = {
      {"a\xc0\x8a"
       "b",
       "a??b"},                      // overlong U+000A
      {"\xe0\x80\x8a", "???"},       // overlong in three bytes
      {"\xed\xa0\x80", "???"},       // a lone surrogate
      {"\xf4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\xe4\xe4\x8a", "???"},       // lead bytes without their continuation
  };
  for (const bool utf8File : {false, true}) {
    const TextCodec codec("ANSI_1252", utf8File);
    for (const Case& c : cases) {
      EXPECT_EQ(codec.Encode(c.input), c.encoded) << (utf8File ? "UTF-8 file" : "code page");
    }
  }
}

TEST(TextCodec, FixtureTextsArriveAsUtf8) {
  struct Case {
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {"ansi936.dxf", "\u56fe\u53f7 A1"},
      {"utf8.dxf", "Gr\u00fc\u00dfe \u56fe \U0001F600"},
      {"escapes_1252.dxf", "caf\u00e9 \u56fe \U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DxfFile file = DxfFile::Load(std::string(KORVELIN_DXF_FIXTURES) + "/" + c.file);
    bool found = false;
    for (std::size_t i = 0; i + 1 < file.TagCount() && !found; ++i) {
      found = file.Code(i) == 1 && file.Text(i) == c.text;
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace korvelin::engine::dxf
