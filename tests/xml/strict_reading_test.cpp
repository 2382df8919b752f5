// Reading as strictly as XML 1.0 defines a well-formed document: every malformed input refused
// with its reason, declared encodings honoured, internal entities expanded, nothing outside the
// input loaded, the size and depth bounds; and text set on a document always serialising as
// XML 1.0.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/xml_text.h"
#include "xml/document.h"

namespace korvelin::xml {
namespace {

namespace fs = std::filesystem;

// Feeds tables of XML inputs to LoadXml and LoadFile and checks that bad ones are refused with the
// right reason and good ones give the right UTF-8 value. Reasons are matched as a part of the
// description, so the wording around them is free. Folder, Write and Entities supply what short
// literals cannot: real files in one shared temporary folder, and entity declarations that expand
// enormously. The last two tests turn to the other direction, where text set by a program is
// repaired before it is read back, written and parsed again.
fs::path Folder() {
  const fs::path folder = fs::path(::testing::TempDir()) / "korvelin_strict_xml";
  fs::create_directories(folder);
  return folder;
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when the
// caller goes on. Binary mode keeps them unchanged.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the document type alone; the caller adds the root that refers to the top entity.
// Entities(2) declares e0, e1 and e2, and a reference to e2 stands for 100 copies, or 300
// characters.
std::string Entities(int levels) {
  // Each level refers to the one below ten times: 10^levels copies of "lol".
  std::string text = "<!DOCTYPE R [<!ENTITY e0 \"lol\">";
  for (int i = 1; i <= levels; ++i) {
    text += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += "&e" + std::to_string(i - 1) + ";";
    text += "\">";
  }
  return text + "]>";
}

TEST(StrictReading, MalformedInputsAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // a part of the description
  };
  // The file really exists, so a loader that followed the external references below could read it.
  // The search for SECRET checks that its content does not reach the description.
  const fs::path secret = Folder() / "secret.txt";
  Write(secret, "SECRET");
  const std::string secretUri = "file://" + secret.string();
  // Nine levels stand for 10^9 copies, about 3 GB, from less than 1 KB of input. The entity is
  // referred to in both an attribute and the text, as either place could expand it.
  const std::string billionLaughs = Entities(9) + "<R a=\"&e9;\">&e9;</R>";
  const Case cases[] = {
      {"undefined entity", "<R a=\"&x;\"/>", "Entity 'x' not defined"},
      {"< in an attribute", "<R a=\"<\"/>", "Unescaped '<'"},
      {"bare & in an attribute", "<R a=\"a & b\"/>", "no name"},
      {"text before the root", "x<R/>", "no root element"},
      {"text after the root", "<R/>x", "Extra content"},
      {"a second root", "<R/><S/>", "Extra content"},
      {"U+0001 in text", "<R>\x01</R>", "invalid Char value 1"},
      {"U+0001 as a reference", "<R a=\"&#1;\"/>", "invalid xmlChar value 1"},
      {"U+FFFE as a reference", "<R>&#xFFFE;</R>", "invalid xmlChar value 65534"},
      {"raw 0xFF without a declared encoding", "<R>\xFF</R>", "not proper UTF-8"},
      {"Shift-JIS without a declared encoding", "<R N=\"\x90\x7D\x98\x67\"/>", "not proper UTF-8"},
      {"-- in a comment", "<R><!-- a -- b --></R>", "Double hyphen within comment"},
      {"whitespace before the declaration", " <?xml version=\"1.0\"?><R/>",
       "XML declaration allowed only at the start"},
      {"]]> in text", "<R>a]]>b</R>", "']]>' not allowed"},
      {"an attribute twice", "<R a=\"1\" a=\"2\"/>", "Attribute a redefined"},
      {"an unclosed element", "<R><S></R>", "mismatch"},
      {"an undeclared prefix", "<p:R/>", "Namespace prefix p on R is not defined"},
      {"a default for an attribute named with an empty prefix",
       "<!DOCTYPE R [<!ATTLIST R :d CDATA \"x\">]><R/>",
       "the document type gives the attribute \":d\" of <R> a default"},
      {"a default for an attribute named with two colons",
       "<!DOCTYPE R [<!ATTLIST R a:b:c (x|y) #FIXED \"x\">]><R/>", "not a qualified name"},
      {"a default binding a prefix to no namespace",
       "<!DOCTYPE R [<!ATTLIST R xmlns:p NMTOKEN \" \">]><R/>",
       "a prefix is bound to no namespace"},
      {"a default binding the prefix xml to another namespace",
       "<!DOCTYPE R [<!ATTLIST R xmlns:xml CDATA \"urn:x\">]><R/>",
       "the prefix xml is bound to another namespace"},
      {"an unknown declared encoding", "<?xml version=\"1.0\" encoding=\"no-such\"?><R/>",
       "Unsupported encoding no-such"},
      {"an external entity",
       "<!DOCTYPE R [<!ENTITY e SYSTEM \"" + secretUri + "\">]><R a=\"&e;\">&e;</R>",
       "the entity \"e\" is external, and external entities are never loaded"},
      {"an external parameter entity",
       "<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + secretUri + "\"> %p;]><R/>",
       "the parameter entity \"p\" is external"},
      {"an entity the external DTD would declare",
       "<!DOCTYPE R SYSTEM \"" + secretUri + "\"><R>&e;</R>", "Entity 'e' not defined"},
      {"billion laughs", billionLaughs, "entity reference loop"},
      {"a quadratic expansion",
       "<!DOCTYPE R [<!ENTITY a \"" + std::string(50000, 'x') + "\">]><R>" +
           [] {
             std::string refs;
             // 20,000 references to an entity of 50,000 characters stand for 10^9 characters from
             // about 110 KB of input. Nothing is nested here, so a bound on entity depth alone
             // would not stop it.
             for (int i = 0; i < 20000; ++i) refs += "&a;";
             return refs;
           }() +
           "</R>",
       "entity reference loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    const LoadResult result = doc.LoadXml(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.description.find(c.reason), std::string::npos) << result.description;
    EXPECT_EQ(result.description.find("SECRET"), std::string::npos);
    // Lines count from 1, so 0 would mean a refusal without a position.
    EXPECT_GT(result.line, 0u) << result.description;
    EXPECT_FALSE(doc.DocumentElement());
  }
}

TEST(StrictReading, DeclaredEncodingsAndInternalEntitiesReadAsWritten) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* value;  // the root's "Name", in UTF-8
  };
  // The expected values are UTF-8 whatever the input's encoding. Byte 0x80 tells windows-1252,
  // where it is the euro sign, from ISO 8859-1, where it is a control character. The UTF-16 bytes
  // B3 56 are U+56B3, low byte first, and that literal needs its length of 28 because it holds
  // zero bytes. Naming an external DTD does not fail the load while nothing depends on its
  // content.
  const Case cases[] = {
      {"GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><R Name=\"\xCD\xBC\xBF\xF2\"/>",
       "\xE5\x9B\xBE\xE6\xA1\x86"},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><R Name=\"\xE9\x80\"/>",
       "\xC3\xA9\xE2\x82\xAC"},
      {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><R Name=\"\x90\x7D\x98\x67\"/>",
       "\xE5\x9B\xB3\xE6\x9E\xA0"},
      {"UTF-16 with a byte order mark",
       std::string("\xFF\xFE<\0R\0 \0N\0a\0m\0e\0=\0\"\0\xB3\x56\"\0/\0>\0", 28), "\xE5\x9A\xB3"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF<R Name=\"\xE5\x9B\xBE\"/>", "\xE5\x9B\xBE"},
      {"an internal entity", "<!DOCTYPE R [<!ENTITY n \"A3\">]><R Name=\"&n;\"/>", "A3"},
      {"an entity of an entity",
       "<!DOCTYPE R [<!ENTITY a \"3\"><!ENTITY n \"A&a;\">]><R Name=\"&n;&amp;\"/>", "A3&"},
      {"an attribute default of the internal subset",
       "<!DOCTYPE R [<!ATTLIST R Name CDATA \"A4\">]><R/>", "A4"},
      {"character references", "<R Name=\"&#x56FE;&#26694;\"/>", "\xE5\x9B\xBE\xE6\xA1\x86"},
      {"an external DTD named but not loaded",
       "<!DOCTYPE R SYSTEM \"http://127.0.0.1:9/none.dtd\"><R Name=\"x\"/>", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    const LoadResult result = doc.LoadXml(c.bytes);
    // Stops the test on failure, since a document without a root would make GetAttribute throw
    // below.
    ASSERT_TRUE(result.ok) << result.description;
    EXPECT_EQ(doc.DocumentElement().GetAttribute("Name"), std::optional<std::string>(c.value));
  }
}

TEST(StrictReading, EntityContentBecomesNodesAndBlankTextFollowsXmlSpace) {
  Document doc;
  // The two references become two C elements, not text. The blanks around them are dropped, while
  // the single blank in K stays because xml:space asks for it. The document type is not part of
  // the text written back.
  ASSERT_TRUE(doc.LoadXml("<!DOCTYPE R [<!ENTITY c \"<C/>\">]>\n"
                          "<R>\n  &c;&c;\n  <K xml:space=\"preserve\"> </K>\n</R>")
                  .ok);
  EXPECT_EQ(doc.Xml(), "<R><C/><C/><K xml:space=\"preserve\"> </K></R>");
}

TEST(StrictReading, DepthBoundHoldsWhileReading) {
  // Opens the given number of elements inside one another and then closes them, so the depth
  // equals levels.
  const auto nested = [](std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "<N>";
    for (std::size_t i = 0; i < levels; ++i) text += "</N>";
    return text;
  };
  Document doc;
  EXPECT_TRUE(doc.LoadXml(nested(Document::kMaxDepth)).ok);
  for (const std::size_t levels : {Document::kMaxDepth + 1, std::size_t{1000000}}) {
    const LoadResult result = doc.LoadXml(nested(levels));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.description.find("nested deeper than 256"), std::string::npos)
        << result.description;
    // An opening tag takes three characters, so with a bound of 256 the 257th ends at column 3 *
    // 257 = 771. Getting the same column for 257 levels and for a million shows that reading stops
    // there and does not go through the rest first.
    EXPECT_EQ(result.column, 3 * (Document::kMaxDepth + 1)) << "stops at the first one too deep";
  }
  // Entity content copied by a second, deeper reference counts too.
  const std::string deep = nested(Document::kMaxDepth - 1);
  EXPECT_TRUE(doc.LoadXml("<!DOCTYPE R [<!ENTITY d \"" + deep + "\">]><R>&d;&d;</R>").ok);
  const LoadResult viaEntity =
      doc.LoadXml("<!DOCTYPE R [<!ENTITY d \"" + deep + "\">]><R>&d;<X>&d;</X></R>");
  EXPECT_FALSE(viaEntity.ok);
  EXPECT_NE(viaEntity.description.find("nested deeper"), std::string::npos)
      << viaEntity.description;
}

TEST(StrictReading, FilesAreBoundedAndOnlyRegularFilesAreRead) {
  const fs::path folder = Folder();
  const fs::path big = folder / "big.xml";
  {
    // The inner scope closes the stream before the file is loaded. The 64 blocks are exactly 64
    // MiB, and the nine characters of markup around them take the file just over the bound.
    std::ofstream out(big, std::ios::binary);
    out << "<R a=\"";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) out << block;
    out << "\"/>";
  }
  const fs::path fifo = folder / "fifo.xml";
  // A FIFO left by an interrupted run would make mkfifo fail; removing a path that does not exist
  // is no error.
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    const char* reason;
  };
  // The kind of file has to be checked before reading: /dev/zero has no end, so a loader that read
  // first and measured later would not finish.
  const Case cases[] = {
      {big.string(), "is larger than 64 MiB"},
      {"/dev/zero", "is a character device"},
      {fifo.string(), "is a FIFO"},  // refused at once, without waiting for a writer
      {folder.string(), "is a directory"},
      {(folder / "absent.xml").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Document doc;
    const LoadResult result = doc.LoadFile(c.path);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.description.find(c.path), std::string::npos) << result.description;
    EXPECT_NE(result.description.find(c.reason), std::string::npos) << result.description;
  }
  fs::remove(big);
  fs::remove(fifo);
}

TEST(XmlText, CharactersXmlCannotHoldBecomeTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  // A whole character that XML forbids, such as U+FFFE in its three bytes, becomes one
  // replacement. Bytes that are no valid UTF-8 are replaced one by one, so the three bytes of the
  // surrogate give three.
  const Case cases[] = {
      {"plain\ttext\r\n", "plain\ttext\r\n"},
      {std::string("A\0Z", 3), "A" + r + "Z"},  // nothing after U+0000 is lost
      {"A\x1FZ", "A" + r + "Z"},
      {"A\xEF\xBF\xBEZ\xEF\xBF\xBF", "A" + r + "Z" + r},  // U+FFFE, U+FFFF
      {"\xED\xA0\x80", r + r + r},                        // an encoded lone surrogate
      {"\xFF\xC3", r + r},                                // bytes that are no UTF-8
      {"\xE5\x9B\xBE \xF0\x9F\x98\x80", "\xE5\x9B\xBE \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToXmlText(c.in), c.out);
}

TEST(XmlText, SetValuesAlwaysSerialiseAsWellFormedXml) {
  Document doc;
  ASSERT_TRUE(doc.LoadXml("<PickResult/>").ok);
  Element prop = doc.CreateElement("Prop");
  // The eight bytes are A, zero, Z, 0x01, the three of U+FFFE, and 0xFF. The value read back
  // already has four replacements, so the repair does not wait for serialisation.
  prop.SetAttribute("Value", std::string("A\0Z\x01\xEF\xBF\xBE\xFF", 8));
  doc.DocumentElement().AppendChild(prop);
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(prop.GetAttribute("Value"), "A" + r + "Z" + r + r + r);

  Document again;
  ASSERT_TRUE(again.LoadXml(doc.Xml()).ok) << doc.Xml();
  EXPECT_EQ(again.DocumentElement().SelectSingleNode("Prop").GetAttribute("Value"),
            prop.GetAttribute("Value"));

  // Names are refused, not repaired: a name such as x="1" would otherwise change the markup it is
  // written into.
  EXPECT_THROW(doc.CreateElement("a b"), XmlError);
  EXPECT_THROW(doc.CreateElement("1a"), XmlError);
  EXPECT_THROW(prop.SetAttribute("x=\"1\"", "v"), XmlError);
  EXPECT_THROW(prop.SetAttribute(std::string("N\0", 2), "v"), XmlError);
}

}  // namespace
}  // namespace korvelin::xml
