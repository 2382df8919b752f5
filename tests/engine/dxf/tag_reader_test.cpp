/*
 * Checks how DXF input becomes numbered tags, typed values and grouped records. Small drawings are
 * built in memory and their tags addressed by index; behind WithEntities the first entity's 0 tag
 * has index 7, and the tests rely on that. Numbers are converted by the accessor that asks for
 * them, so a malformed one must leave loading untouched and fail in Double or Integer. Broken
 * framing is refused earlier, by DxfFile::FromBytes or Structure::Build.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/group_code.h"
#include "engine/dxf/structure.h"
#include "tests/engine/dxf/dxf_snippet.h"

namespace korvelin::engine::dxf {
namespace {

using testing::JoinLines;
using testing::WithEntities;

// The inputs differ in line ends, padding of the group codes and extra bytes, yet must give the
// same six tags: SECTION 0, ENTITIES 1, TEXT 2, its value 3, ENDSEC 4, EOF 5. One set of
// assertions therefore serves them all.
TEST(TagReader, AcceptsLineEndingsBomAlignmentCommentsAndTrailingBytes) {
  struct Case {
    const char* label;
    std::string text;
  };
  const Case cases[] = {
      {"LF, right-aligned",
       JoinLines({"  0", "SECTION", "  2", "ENTITIES", "999", "a comment", "  0", "TEXT", "  1",
                  "  padded  ", "  0", "ENDSEC", "  0", "EOF"})},
      {"CRLF, left-aligned", JoinLines({"0", "SECTION", "2", "ENTITIES", "0", "TEXT", "1",
                                        "  padded  ", "0", "ENDSEC", "0", "EOF"},
                                       "\r\n")},
      {"BOM and junk after EOF",
       "\xEF\xBB\xBF" +
           JoinLines({"  0", "SECTION", "  2", "ENTITIES", "  0", "TEXT", "  1", "  padded  ",
                      "  0", "ENDSEC", "  0", "EOF", "garbage", "more"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DXF_SNIPPET(file, c.text);
    ASSERT_EQ(file.TagCount(), 6u);  // comments are not tags
    EXPECT_EQ(file.Code(3), 1);
    EXPECT_EQ(file.Text(3), "  padded  ");  // spaces around a value are data
    EXPECT_EQ(file.Raw(5), "EOF");
  }
}

TEST(TagReader, TypedValuesParseWhenAsked) {
  DXF_SNIPPET(file, WithEntities({"  0", "LINE", "  5", "2F", " 10", "1e+20", " 20", "270", " 62",
                                  "  -3", "290", "1"}));
  const std::size_t line = 7;  // the LINE's 0 tag, after the header's and ENTITIES' tags
  // Pins the index first, so a change in what WithEntities puts in front shows up here and not as
  // five puzzling value errors.
  ASSERT_EQ(file.Raw(line), "LINE");
  EXPECT_EQ(file.Handle(line + 1), 0x2Fu);
  EXPECT_DOUBLE_EQ(file.Double(line + 2), 1e20);
  EXPECT_DOUBLE_EQ(file.Double(line + 3), 270.0);
  EXPECT_EQ(file.Integer(line + 4), -3);
  EXPECT_TRUE(file.Bool(line + 5));
}

TEST(TagReader, TextsResolveCaretsEscapesAndTheCodePageAnywhereInTheValue) {
  // Plain ASCII is copied as it is; a caret, a backslash escape or a byte of the code page is
  // found whether it lies in the first eight bytes, a later eight or the tail.
  struct Case {
    std::string raw;
    std::string text;
  };
  // Some rows sit on the boundaries: in 12345678^Inext the caret is the ninth byte, the first of
  // the second eight, and in 1234567890123456^M it begins the tail after two full eights. A caret
  // and a blank stand for one caret, so the four characters of "^ ^ " become two; a caret before x
  // or at the very end stays as it is.
  const Case cases[] = {
      {"", ""},
      {"A3", "A3"},
      {"ab^J", "ab\n"},
      {"0123\xE9", "0123\xC3\xA9"},
      {"plain text of some length, ASCII only", "plain text of some length, ASCII only"},
      {"^Jfirst", "\nfirst"},
      {"12345678^Inext", "12345678\tnext"},
      {"1234567890123456^M", "1234567890123456\r"},
      {"a caret ^x kept, ^", "a caret ^x kept, ^"},
      {"^ ^ ", "^^"},
      {"diameter \\U+2205 20", "diameter \xE2\x88\x85 20"},
      {"caf\xE9 au lait", "caf\xC3\xA9 au lait"},
      {"12345678caf\xE9", "12345678caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    DXF_SNIPPET(file, WithEntities({"  0", "TEXT", "  1", c.raw}));
    const std::size_t text = 8;  // the TEXT's 1 tag, after the header's and ENTITIES' tags
    ASSERT_EQ(file.Code(text), 1);
    EXPECT_EQ(file.Text(text), c.text);
    std::string buffer;
    // TextView must agree with Text; the buffer belongs to the caller and has to outlive the use
    // of the view.
    EXPECT_EQ(file.TextView(text, buffer), c.text);
  }
}

TEST(TagReader, DecimalsReadAsTheGeneralParserReadsThem) {
  // Short decimals take a quicker road than longer or unusual ones; both give the same double.
  const char* texts[] = {"0",
                         "-0",
                         "1.5",
                         ".5",
                         "-.25",
                         "0.1",
                         "1.",
                         "270.000",
                         "-3.14159265358979",
                         "123456789012345",
                         "1234567890123456",
                         "0.000000000000001",
                         "1e5",
                         " 2.5 ",
                         "+3",
                         "9007199254740993",
                         "-123.456789012345678"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DXF_SNIPPET(file, WithEntities({"  0", "POINT", " 10", text}));
    // std::from_chars takes neither leading blanks nor a plus sign, while Double must accept both,
    // so they are cut off for the reference value only. No entry may be empty, since front() and
    // back() need a character.
    std::string_view trimmed(text);
    while (trimmed.front() == ' ' || trimmed.front() == '+') trimmed.remove_prefix(1);
    while (trimmed.back() == ' ') trimmed.remove_suffix(1);
    double expected = 0.0;
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), expected);
    const double got = file.Double(8);
    // Compares bits, not values: 0 == -0 holds for doubles, so EXPECT_EQ would miss a lost sign in
    // "-0". The last place must match too: 9007199254740993 is 2^53 + 1, which no double holds,
    // and has to round to 9007199254740992.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " vs " << expected;
  }
  // The whole value has to be a number: a reader that stopped at the first odd character would
  // return 1.2 for 1.2.3 and 1 for 1-2.
  for (const char* bad : {"-", ".", "1.2.3", "1-2", "--1"}) {
    SCOPED_TRACE(bad);
    DXF_SNIPPET(file, WithEntities({"  0", "POINT", " 10", bad}));
    EXPECT_THROW(file.Double(8), DxfError);
  }
}

TEST(TagReader, BrokenInputsNameTheFileAndPlace) {
  struct Case {
    const char* label;
    std::string text;
    const char* fragment;
    const char* place;
  };
  const Case cases[] = {
      {"empty", "", "not a DXF file", "broken.dxf"},
      {"text file", "hello\nworld\n", "not a DXF file", "broken.dxf"},
      {"odd line count", JoinLines({"  0", "SECTION", "  2", "ENTITIES", "  0"}),
       "has no value line: the file ends there", "line 5"},
      {"bad group code", JoinLines({"  0", "SECTION", "  2", "ENTITIES", " x1", "TEXT"}),
       "bad group code \" x1\"", "line 5"},
      {"group code out of range", JoinLines({"  0", "SECTION", "  2", "ENTITIES", "5000", "TEXT"}),
       "bad group code", "line 5"},
      {"unsupported version",
       JoinLines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1006", "  0",
                  "ENDSEC", "  0", "EOF"}),
       "unsupported DXF version \"AC1006\"", "broken.dxf"},
      {"section not closed",
       JoinLines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  0", "EOF"}),
       "is not closed by ENDSEC", "line 8"},
      // Files cut short: each says that the file ends where it does.
      {"cut after a header variable's name",
       JoinLines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  9",
                  "$EXTNAMES"}),
       "header variable $EXTNAMES has no value: the file ends there", "line 10"},
      {"cut inside a table",
       JoinLines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LTYPE", "  0", "LTYPE",
                  "  2", "CONTINUOUS"}),
       "table LTYPE is not closed by ENDTAB", "end of file"},
      {"cut after a section, before the rest",
       JoinLines({"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  0", "ENDSEC"}),
       "the file ends before its EOF tag", "end of file"},
      {"cut inside the EOF tag",
       JoinLines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EO"}),
       "the file ends before its EOF tag", "end of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      // Either step may be the one that refuses the input; the test does not fix which.
      DxfFile file = DxfFile::FromBytes(c.text, "broken.dxf");
      Structure::Build(file);
      ADD_FAILURE() << "no error";
    } catch (const DxfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos) << e.what();
    }
  }
}

// A whole number too large for 64 bits (5.6e86 written where an integer belongs) is a bad
// number, not an undefined conversion.
TEST(TagReader, BadNumberFailsOnlyWhenAskedWithItsLine) {
  // Stands outside the try block: loading must succeed with all four bad values present, the empty
  // one included.
  DXF_SNIPPET(file, WithEntities({"  0", "LINE", " 10", "1.5.2", " 20", "", " 70", "12x", " 71",
                                  "5.55556e+86"}));
  for (std::size_t tag : {8u, 9u, 10u, 11u}) {
    try {
      tag >= 10 ? static_cast<void>(file.Integer(tag)) : static_cast<void>(file.Double(tag));
      ADD_FAILURE() << "tag " << tag;
    } catch (const DxfError& e) {
      std::string line = "line " + std::to_string(2 * tag + 2);
      EXPECT_NE(std::string(e.what()).find(line), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("file.dxf"), std::string::npos) << e.what();
    }
  }
}

TEST(TagReader, MissingFileIsAClearError) {
  try {
    DxfFile::Load("no/such/drawing.dxf");
    FAIL();
  } catch (const DxfError& e) {
    EXPECT_NE(std::string(e.what()).find("no/such/drawing.dxf"), std::string::npos);
  }
}

TEST(Structure, GroupsRecordsFollowersAppDataAndXData) {
  DXF_SNIPPET(file,
              WithEntities({"  0",  "INSERT",     "  5", "A0",     "102",  "{ACAD_REACTORS",
                            "330",  "99",         "102", "}",      "330",  "1F",
                            "100",  "AcDbEntity", "  8", "FRAME",  "100",  "AcDbBlockReference",
                            " 66",  "1",          "  2", "TB",     "1001", "PE_URL",
                            "1000", "A3-FRAME",   "  0", "ATTRIB", "  5",  "A1",
                            "  1",  "value",      "  0", "SEQEND", "  5",  "A2",
                            "  0",  "LINE",       "  5", "A3"}));
  Structure s = Structure::Build(file);
  ASSERT_EQ(s.Entities().size(), 2u);
  const Record& insert = s.Entities()[0];
  EXPECT_EQ(insert.type, "INSERT");
  EXPECT_EQ(insert.handle, 0xA0u);
  EXPECT_EQ(insert.owner, 0x1Fu);  // the reactor 330 inside the app-data group is not the owner
  // ATTRIB and SEQEND hang below the INSERT and are not entities of their own, hence two entities
  // from four 0 tags. The assertion stops the test because the next lines index the list.
  ASSERT_EQ(insert.followers.size(), 2u);
  EXPECT_EQ(insert.followers[0].type, "ATTRIB");
  EXPECT_EQ(insert.followers[1].type, "SEQEND");
  EXPECT_EQ(SubclassMarkers(file, insert).size(), 2u);
  auto appData = AppDataGroups(file, insert);
  ASSERT_EQ(appData.size(), 1u);
  EXPECT_EQ(appData[0].name, "ACAD_REACTORS");
  auto xdata = XDataGroups(file, insert);
  ASSERT_EQ(xdata.size(), 1u);
  EXPECT_EQ(xdata[0].appName, "PE_URL");
  // The range begins at the 1001 tag that names the application, so its first value is one further
  // on.
  EXPECT_EQ(file.Text(xdata[0].tags.begin + 1), "A3-FRAME");
  EXPECT_EQ(s.Entities()[1].type, "LINE");
}

}  // namespace
}  // namespace korvelin::engine::dxf
