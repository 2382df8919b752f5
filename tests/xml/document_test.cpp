// The XML layer: complete loads that never throw, child nodes in document order, attributes,
// appending and removing children, the count of changes, serialisation.
#include "xml/document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/xml_text.h"

namespace korvelin::xml {
namespace {

// Parses short XML literals into a Document and checks what its nodes read, how edits change the
// tree and what text comes back out. Load reports a failed parse without stopping the test and
// still hands back the document, so a bad literal shows up as a failure here and then as missing
// nodes further on. Tests usually start from DocumentElement, reach or create other nodes, and
// compare serialised text exactly, so attribute order and dropped blanks count. Several rely on
// node handles staying readable after their element is removed or the document is loaded again.
Document Load(std::string_view text) {
  Document doc;
  EXPECT_TRUE(doc.LoadXml(text).ok) << text;
  return doc;
}

TEST(DocumentTest, MalformedInputLeavesNoRootElement) {
  struct Case {
    const char* text;
    std::size_t line;
    std::size_t column;
  };
  // Lines and columns count from 1. Three blanks give column 4, just past the input; the second
  // root of <a/><b/> gives 5, its own first character; a repeated attribute is reported after its
  // value, at the slash in column 15. The line feed in the last case starts the column count
  // again.
  const Case cases[] = {
      {"", 1, 1},
      {"   ", 1, 4},
      {"<a>", 1, 4},
      {"<a></b>", 1, 8},
      {"text", 1, 1},
      {"<a/><b/>", 1, 5},
      {"<a x='1' x='2'/>", 1, 15},
      {"<a>\n<b y='' y=''/></a>", 2, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A good document is loaded first, so the last two checks show that a failed load also drops
    // the tree that was there before.
    Document doc = Load("<old/>");
    const LoadResult result = doc.LoadXml(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, c.line) << result.description;
    EXPECT_EQ(result.column, c.column) << result.description;
    EXPECT_EQ(result.description.rfind("line " + std::to_string(c.line) + ", column ", 0), 0u)
        << result.description;
    EXPECT_FALSE(doc.DocumentElement());
    EXPECT_EQ(doc.Xml(), "");
  }
}

TEST(DocumentTest, LoadFile) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "korvelin_xml";
  std::filesystem::create_directories(folder);
  const auto path = (folder / "doc.xml").string();
  // The stream is a temporary, closed at the end of this statement, so the whole file is written
  // before LoadFile opens it.
  std::ofstream(path, std::ios::binary)
      << "<?xml version=\"1.0\"?>\n<Root A=\"1\">\n  <C/>\n</Root>\n";

  Document doc;
  EXPECT_TRUE(doc.LoadFile(path).ok);
  EXPECT_EQ(doc.DocumentElement().Xml(), "<Root A=\"1\"><C/></Root>");

  // The same document is used again, so the last check proves that a file that cannot be read
  // clears the earlier root too.
  const LoadResult missing = doc.LoadFile((folder / "absent.xml").string());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.description.find("absent.xml"), std::string::npos);
  EXPECT_FALSE(doc.DocumentElement());
}

TEST(DocumentTest, BlankTextIsDroppedAndOtherNodesStayInOrder) {
  // The blanks between tags make no nodes, but the text keeps its place because it holds more than
  // blanks. Five children remain, at indexes 0 to 4, so ChildAt(5) gives an empty node instead of
  // throwing.
  const Document doc =
      Load("<Props>\n  <A/>\n  <!-- note -->\n  text\n  <?pi x?>\n  <B/>\n</Props>");
  const Element props = doc.DocumentElement();
  std::vector<std::string> names;
  for (const Node& child : props.ChildNodes()) names.push_back(child.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "#comment", "#text", "pi", "B"}));
  EXPECT_EQ(props.ChildCount(), 5u);
  EXPECT_EQ(props.ChildAt(1).Value(), " note ");
  EXPECT_EQ(props.ChildAt(1).Type(), NodeType::kComment);
  EXPECT_FALSE(props.ChildAt(5));

  // The walk from node to node meets the same children.
  std::vector<std::string> walked;
  // An empty node converts to false, which ends the walk after B.
  for (Node child = props.FirstChild(); child; child = child.NextSibling()) {
    walked.push_back(child.Name());
  }
  EXPECT_EQ(walked, names);
  EXPECT_FALSE(props.FirstChild().FirstChild());
}

TEST(DocumentTest, EveryChangeAndNoReadingMovesTheChangeCount) {
  Document doc = Load("<Root><A Name=\"a\"/></Root>");
  Element root = doc.DocumentElement();
  Element a = root.FirstChild();
  std::uint64_t count = doc.ChangeCount();
  // The steps share one document and depend on their order: a must still be a child of root when
  // it is removed, and both handles belong to the old tree once the load step has run. A failed
  // load counts as a change as well, since it takes the root away.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"set", [&] { a.SetAttribute("Name", "b"); }},
      {"append", [&] { root.AppendChild(doc.CreateElement("B")); }},
      {"remove", [&] { root.RemoveChild(a); }},
      {"load", [&] { doc.LoadXml("<Other/>"); }},
      {"failed load", [&] { doc.LoadXml("<unclosed>"); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    EXPECT_GT(doc.ChangeCount(), count) << what;
    count = doc.ChangeCount();
  }
  const Document other = Load("<Root A=\"1\"/>");
  const std::uint64_t unchanged = other.ChangeCount();
  std::string buffer;
  other.DocumentElement().GetAttribute("A", buffer);
  other.DocumentElement().ChildNodes();
  other.Xml();
  EXPECT_EQ(other.ChangeCount(), unchanged);
}

// Elements created one after the other are not siblings until they are appended. After the
// removal, first must lose its link to second while root's list closes over the gap; a link left
// behind would let a walk from a detached node run on into the tree.
TEST(DocumentTest, NodesOutsideTheTreeHaveNoNextSibling) {
  Document doc = Load("<Root><A/></Root>");
  Element first = doc.CreateElement("First");
  Element second = doc.CreateElement("Second");
  EXPECT_FALSE(first.NextSibling());
  EXPECT_FALSE(second.NextSibling());

  Element root = doc.DocumentElement();
  root.AppendChild(first);
  root.AppendChild(second);
  EXPECT_EQ(root.FirstChild().NextSibling(), first);
  EXPECT_EQ(first.NextSibling(), second);
  root.RemoveChild(first);
  EXPECT_FALSE(first.NextSibling());
  EXPECT_EQ(root.FirstChild().NextSibling(), second);
}

// An absent attribute gives nullopt and one set to nothing gives an empty string. Names are
// matched by case, so size is absent although Size is there. A handle without a node throws
// instead, which keeps that mistake apart from a missing attribute.
TEST(DocumentTest, AttributesTellMissingFromEmpty) {
  const Document doc = Load(
      R"(<E xmlns:p="urn:p" Name="" Size="A3" Amp="a &amp; b" Long="a text longer than 16"/>)");
  const Element e = doc.DocumentElement();
  EXPECT_EQ(e.GetAttribute("Name"), std::optional<std::string>(""));
  EXPECT_EQ(e.GetAttribute("Size"), std::optional<std::string>("A3"));
  EXPECT_EQ(e.GetAttribute("size"), std::nullopt);
  EXPECT_THROW(Element().GetAttribute("Name"), XmlError);

  // The reading into a buffer gives the same values, a set one included.
  Document made;
  Element set = made.CreateElement("Prop");
  set.SetAttribute("Value", "set");
  // The pairs cover empty, plain, absent, escaped and longer values, a namespace declaration read
  // as an attribute, and an element built by hand. The two overloads must agree on presence first;
  // values are compared only when both exist, as an empty optional must not be dereferenced.
  for (const auto& [element, name] :
       {std::pair{e, "Name"}, std::pair{e, "Size"}, std::pair{e, "size"}, std::pair{e, "Amp"},
        std::pair{e, "Long"}, std::pair{e, "xmlns:p"}, std::pair{set, "Value"},
        std::pair{set, "Name"}}) {
    // Declared before the view and in the same scope, because the view may point into it.
    std::string buffer;
    const std::optional<std::string_view> view = element.GetAttribute(name, buffer);
    const std::optional<std::string> copy = element.GetAttribute(name);
    EXPECT_EQ(view.has_value(), copy.has_value()) << name;
    if (view && copy) {
      EXPECT_EQ(*view, *copy) << name;
    }
  }
  std::string buffer;
  EXPECT_THROW(Element().GetAttribute("Name", buffer), XmlError);

  const Document withComment = Load("<E><!--c--></E>");
  // A comment is a node without attributes, and asking it for one throws in both overloads.
  EXPECT_THROW(withComment.DocumentElement().ChildAt(0).GetAttribute("Name"), XmlError);
  EXPECT_THROW(withComment.DocumentElement().ChildAt(0).GetAttribute("Name", buffer), XmlError);
}

TEST(DocumentTest, SelectSingleNodeFindsTheFirstChildElementOfTheName) {
  // Two decoys come before the wanted element: a comment whose text is Props, and a Props nested
  // inside X. Getting id 1 shows that the search looks at direct child elements and takes the
  // first match.
  const Document doc =
      Load("<T><!--Props--><X><Props id='deep'/></X><Props id='1'/><Props id='2'/></T>");
  const Element t = doc.DocumentElement();
  EXPECT_EQ(t.SelectSingleNode("Props").GetAttribute("id"), "1");
  EXPECT_FALSE(t.SelectSingleNode("props"));
  EXPECT_FALSE(t.SelectSingleNode("Signs"));
}

TEST(DocumentTest, AppendAndRemoveChildren) {
  Document doc = Load("<PickResult/>");
  Element root = doc.DocumentElement();
  Element frame = doc.CreateElement("Frame");
  frame.SetAttribute("Type", "A3");
  EXPECT_FALSE(frame.Parent());
  EXPECT_EQ(doc.Xml(), "<PickResult/>");  // created elements stand outside the tree

  root.AppendChild(frame);
  frame.AppendChild(doc.CreateElement("Pick"));
  EXPECT_EQ(doc.Xml(), "<PickResult><Frame Type=\"A3\"><Pick/></Frame></PickResult>");
  EXPECT_EQ(frame.Parent(), root);

  // Removal hands back the subtree whole, so it can be written or appended again. Removing it a
  // second time throws, because it is no longer a child of root.
  const Node removed = root.RemoveChild(frame);
  EXPECT_EQ(doc.Xml(), "<PickResult/>");
  EXPECT_EQ(removed.Xml(), "<Frame Type=\"A3\"><Pick/></Frame>");  // alive, detached
  EXPECT_THROW(root.RemoveChild(frame), XmlError);

  Document other = Load("<Other/>");
  EXPECT_THROW(root.AppendChild(Element()), XmlError);
  EXPECT_THROW(root.AppendChild(other.DocumentElement()), XmlError);
  EXPECT_THROW(frame.AppendChild(frame), XmlError);
  // Frame goes back into the tree first, which makes root an ancestor of Pick, so the append below
  // would close a cycle.
  root.AppendChild(frame);
  EXPECT_THROW(frame.SelectSingleNode("Pick").AppendChild(root), XmlError);
}

TEST(DocumentTest, AppendingNothingIsAnInvalidArgument) {
  Document doc = Load("<PickResult/>");
  // Caught by hand because the exact message matters, including the parent's name; EXPECT_THROW
  // would check the type alone.
  try {
    doc.DocumentElement().AppendChild(Element());
    FAIL() << "no failure";
  } catch (const XmlError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Invalid procedure call or argument: cannot append nothing to <PickResult>");
  }
}

TEST(DocumentTest, NodesOutliveAReload) {
  Document doc = Load("<A><B x='1'/></A>");
  // b belongs to the first tree. The reload gives the document a new root, but the handle must
  // keep the old element readable.
  const Element b = doc.DocumentElement().SelectSingleNode("B");
  doc.LoadXml("<C/>");
  EXPECT_EQ(b.GetAttribute("x"), "1");
  EXPECT_EQ(doc.Xml(), "<C/>");
}

// Line breaks and tabs in an attribute value must survive serialisation and a re-parse, which
// would otherwise turn them into spaces.
TEST(DocumentTest, AttributesSetAndReplacedKeepTheirOrderAndValues) {
  // Values of every length around the ones a text node holds in itself, on a parsed document and
  // on a new one, set anew and replaced (a longer value by a shorter one and back).
  for (const bool parsed : {true, false}) {
    // In the second round the document has no root, so e stays detached and must behave the same.
    Document doc = parsed ? Load("<R a=\"1\"/>") : Document();
    Element e = doc.CreateElement("E");
    if (parsed) doc.DocumentElement().AppendChild(e);
    std::string expected = "<E";
    // Each name is set twice. The first value has 40 - length characters, so the second is shorter
    // for lengths below 20 and longer above: n0 goes from 40 characters to none, n40 from none to
    // 40. The fill letter is 'a' + length % 26, which gives ddd for n3 and the letter o for n40,
    // both used further down.
    for (std::size_t length = 0; length <= 40; ++length) {
      const std::string name = "n" + std::to_string(length);
      const std::string value(length, static_cast<char>('a' + length % 26));
      e.SetAttribute(name, std::string(40 - length, 'x'));
      e.SetAttribute(name, value);
      EXPECT_EQ(e.GetAttribute(name), value);
      expected += " " + name + "=\"" + value + "\"";
    }
    // Values with a byte that needs repair or writing as a reference at either side of every
    // eighth byte, the rest plain.
    for (const char special : {'\x01', '\t', '\n', '\x7F', '\xFF'}) {
      for (std::size_t at : {0, 7, 8, 15, 16, 17}) {
        std::string value(20, 'v');
        value[at] = special;
        // One attribute takes all 30 values in turn, so it keeps a single place at the end and
        // holds the last one: 0xFF at index 17, repaired to U+FFFD between 17 plain letters and
        // two.
        e.SetAttribute("s", value);
        EXPECT_EQ(e.GetAttribute("s"), ToXmlText(value)) << int(special) << " at " << at;
      }
    }
    expected += " s=\"" + std::string(17, 'v') + "\xEF\xBF\xBDvv\"";
    e.SetAttribute("n3", "\x01");
    // Replacing a value must not move its attribute, so the expected text changes in place. The
    // nine characters are the blank, n3= and ddd with its quotes.
    expected.replace(expected.find(" n3=\"ddd\""), 9, " n3=\"\xEF\xBF\xBD\"");
    EXPECT_EQ(e.Xml(), expected + "/>");
    // Nodes made with the same names again, in the same tree and after a reload.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.CreateElement("E").Xml(), "<E/>");
    // The reload drops the tree in which these names were first used. New elements must start
    // without old attributes, and e must still hold its values.
    ASSERT_TRUE(doc.LoadXml("<R/>").ok);
    Element after = doc.CreateElement("E");
    after.SetAttribute("n3", "v");
    EXPECT_EQ(after.Xml(), "<E n3=\"v\"/>");
    EXPECT_EQ(e.GetAttribute("n40"), std::string(40, 'o'));
  }
}

TEST(DocumentTest, AttributeValuesRoundTrip) {
  Document doc = Load("<R/>");
  Element r = doc.DocumentElement();
  const std::string value = "line1\r\nline2\ttab <&> \"q\" 'a' \xE5\x9B\xBE";
  r.SetAttribute("Value", value);
  const std::string text = doc.Xml();
  // A parser turns a raw line break in an attribute into a space, so both characters must leave as
  // references. The tab is covered by comparing the value read back.
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;

  const Document again = Load(text);
  EXPECT_EQ(again.DocumentElement().GetAttribute("Value"), value);
  EXPECT_EQ(again.Xml(), text);
}

// The writer copies a tree's texts a block of bytes at a time: a byte that needs a reference,
// repair or a check (a multi-byte character) at every place around the first blocks' ends comes
// out as the escaping gives it, in an attribute, a text, a comment and a CDATA section.
TEST(DocumentTest, WrittenTextsAreTheSameWhereverABlockEnds) {
  const std::string specials[] = {
      "&",  "<",    ">",    "\"",       "\t",           "\n",
      "\r", "\x01", "\x7F", "\xC3\xA9", "\xE5\x9B\xBE", "\xF0\x9F\x98\x80"};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at <= 34; ++at) {
      // The special text replaces the letter at index at, leaving two letters after it. Moving it
      // from 0 to 34 carries its bytes across block ends one position at a time.
      std::string value(at + 3, 'v');
      value.replace(at, 1, special);
      Document set = Load("<R/>");
      set.DocumentElement().SetAttribute("a", value);
      std::string attribute = "<R a=\"";
      // Repair comes before escaping, so U+0001 is expected as U+FFFD.
      AppendXmlEscaped(attribute, ToXmlText(value), XmlEscaping::kAttribute);
      EXPECT_EQ(set.Xml(), attribute + "\"/>") << int(special[0]) << " at " << at;
      if (special == "\x01") continue;  // no parsed text holds it
      std::string text;
      AppendXmlEscaped(text, value, XmlEscaping::kText);
      const std::string kept = special == "\r" ? std::string() : value;  // read as a line feed
      // Comments and CDATA sections take the value as it is, since references are not recognised
      // there. A carriage return survives in the text as a reference but has no such form in the
      // other two, which are left empty for it.
      const std::string written = "<R>" + text + "<!--" + kept + "--><![CDATA[" + kept + "]]></R>";
      EXPECT_EQ(Load(written).Xml(), written) << int(special[0]) << " at " << at;
    }
  }
}

// Names are written with their prefixes and namespace declarations where the input had them,
// the same name in and out of a namespace kept apart.
TEST(DocumentTest, NamespacesAndPrefixesAreWrittenAsRead) {
  // The prefix a and the default namespace are declared on the root and must not be repeated below
  // it; b stays on the inner E. An unprefixed attribute is in no namespace, so a:v and v may stand
  // on one element.
  const std::string text =
      "<a:R xmlns:a=\"urn:a&amp;b\" xmlns=\"urn:d\"><a:E a:v=\"1\" v=\"2\"><E v=\"3\"/>"
      "</a:E><E xmlns:b=\"urn:b\" b:v=\"4\"><b:E/></E><a:E/></a:R>";
  EXPECT_EQ(Load(text).Xml(), text);
}

TEST(DocumentTest, NamesAreXmlNames) {
  // Plain ASCII names and names with other characters, each valid or not for the same reason.
  const char* const valid[] = {"a",    "_",        "Prop",        "a-b.c9",       "p:local",
                               "x:_1", "\xC3\xA9", "a\xC3\xA9:b", "\xE5\x90\x8D", "a\xC2\xB7"};
  // U+00B7 may stand inside a name but not start one; its literal is split so that the letter a is
  // not read as another hex digit. Both sides of a single colon must be valid names, which rules
  // out a:1 and a::b. Malformed UTF-8, such as the overlong C0 8A, is refused too.
  const char* const invalid[] = {"1a",
                                 "-a",
                                 ".a",
                                 ":a",
                                 "a:",
                                 "a:b:c",
                                 "a b",
                                 "a=b",
                                 "a\x01",
                                 "\xC2\xB7"
                                 "a",
                                 "a\xFF",
                                 "a\xC0\x8A",
                                 "a:1",
                                 "\xC3\xA9:",
                                 "a::b",
                                 "\xEF\xBF\xBE"};
  Document doc;
  Element e = doc.CreateElement("e");
  for (const char* name : valid) {
    EXPECT_EQ(doc.CreateElement(name).Name(), name);
    e.SetAttribute(name, "v");
    EXPECT_EQ(e.GetAttribute(name), "v") << name;
  }
  for (const std::string name : invalid) {
    try {
      doc.CreateElement(name);
      ADD_FAILURE() << name;
    } catch (const XmlError& error) {
      // The message quotes the name after repair, so the letter a followed by 0x01 appears as a
      // and U+FFFD.
      EXPECT_EQ(std::string(error.what()), "Invalid procedure call or argument: \"" +
                                               ToXmlText(name) + "\" is not a valid element name");
    }
    EXPECT_THROW(e.SetAttribute(name, "v"), XmlError) << name;
  }
  // The explicit length keeps the zero byte in the name; a plain literal would end before it and
  // pass as N.
  EXPECT_THROW(e.SetAttribute(std::string("N\0", 2), "v"), XmlError);
  EXPECT_THROW(doc.CreateElement(""), XmlError);
}

}  // namespace
}  // namespace korvelin::xml
