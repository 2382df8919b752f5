// PickConfig: lookups by exact whole name, first match in document order, Init replacing the
// document, and a lookup before Init failing.
#include "config/pick_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/failure.h"

namespace korvelin::config {
namespace {

// Writes configuration files for the tests and reduces a found element to a short string. The
// folder is shared and is not emptied between tests, so each test needs file names of its own, and
// absent.xml must not be written by any.
class PickConfigTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "korvelin_config";
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The "Id" attribute of what the lookup found, or "-" for nothing.
  static std::string Id(const xml::Element& element) {
    // An element without an Id gives "?", so a failed comparison tells a wrong element from none
    // at all.
    return element ? element.GetAttribute("Id").value_or("?") : "-";
  }
};

// The names are picked to upset a lookup that pastes them into a path expression: a quote,
// brackets, a slash, and a text that would turn a condition true for all frames. The Detial
// spelling is the one the lookup reads, so it must stay.
constexpr const char* kConfig = R"(<PickConfig>
  <Frames>
    <Frame Name="A3" Id="f1"/>
    <Frame Name="A3" Id="f2"/>
    <Frame Name="a3" Id="f3"/>
    <Frame Name="A3 " Id="f4"/>
    <Frame Name="" Id="f5"/>
    <Frame Name="it's" Id="f6"/>
    <Frame Name="A[1]" Id="f7"/>
    <Frame Name="A/B" Id="f8"/>
    <Frame Name="x' or '1'='1" Id="f9"/>
    <Other Name="B" Id="o1"/>
  </Frames>
  <TitleBars><TitleBar Name="A3" Id="t1"/></TitleBars>
  <DetialBarTemplates><DetialBarTemplate Name="A3" Id="d1"/></DetialBarTemplates>
  <Frames><Frame Name="Late" Id="f10"/></Frames>
</PickConfig>)";

TEST_F(PickConfigTest, LookupsCompareTheWholeNameExactly) {
  PickConfig config;
  config.Init(Write("names.xml", kConfig));
  struct Case {
    std::string name;
    const char* id;
  };
  // Spaces count on both sides: "A3 " finds f4 while " A3" finds nothing. "*" is no wildcard, "B"
  // belongs to an element that is not a Frame, and "Late" stands in a second Frames list that is
  // searched too.
  const Case cases[] = {
      {"A3", "f1"},  // the first of two
      {"a3", "f3"},           {"A3 ", "f4"},  {" A3", "-"},  {"", "f5"},
      {"it's", "f6"},         {"A[1]", "f7"}, {"A/B", "f8"}, {"A", "-"},
      {"x' or '1'='1", "f9"}, {"*", "-"},     {"B", "-"},    {"Late", "f10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Id(config.GetFrame(c.name)), c.id) << "\"" << c.name << "\"";
  }
  EXPECT_EQ(Id(config.GetTitleBar("A3")), "t1");
  EXPECT_EQ(Id(config.GetDetailBarTemplate("A3")), "d1");
  // Each lookup answers from its own list only.
  EXPECT_EQ(Id(config.GetTitleBar("A[1]")), "-");
  EXPECT_EQ(Id(config.GetDetailBarTemplate("it's")), "-");
}

TEST_F(PickConfigTest, LookupReturnsTheDocumentsOwnElement) {
  PickConfig config;
  config.Init(Write("own.xml", kConfig));
  // Equal handles mean the same node, not two copies with equal content; the parent below shows it
  // is still attached to its document.
  EXPECT_EQ(config.GetFrame("A3"), config.GetFrame("A3"));
  EXPECT_EQ(config.GetFrame("A3").Parent().Name(), "Frames");
}

// Init itself does not fail on any of these, and the lookups then answer with nothing, unlike a
// lookup with no Init before it. The broken file holds an A3 frame ahead of its error, which must
// not be answered from a half-read document.
TEST_F(PickConfigTest, MissingMalformedOrForeignFilesFindNothing) {
  const std::string files[] = {
      (std::filesystem::path(::testing::TempDir()) / "korvelin_config" / "absent.xml").string(),
      Write("broken.xml", "<PickConfig><Frames><Frame Name=\"A3\"></Frames>"),
      Write("foreign.xml", R"(<Config><Frames><Frame Name="A3"/></Frames></Config>)"),
  };
  for (const std::string& file : files) {
    PickConfig config;
    config.Init(file);
    EXPECT_FALSE(config.GetFrame("A3")) << file;
    EXPECT_FALSE(config.GetTitleBar("A3")) << file;
  }
}

TEST_F(PickConfigTest, SecondInitAnswersFromTheNewFile) {
  PickConfig config;
  config.Init(Write("first.xml", kConfig));
  // Proves that the first file was loaded; without it, A3 missing later would not show a
  // replacement.
  ASSERT_TRUE(config.GetFrame("A3"));
  config.Init(Write("second.xml",
                    R"(<PickConfig><Frames><Frame Name="B2" Id="n"/></Frames></PickConfig>)"));
  EXPECT_FALSE(config.GetFrame("A3"));
  EXPECT_EQ(Id(config.GetFrame("B2")), "n");
}

TEST_F(PickConfigTest, LookupBeforeInitFails) {
  const PickConfig config;
  EXPECT_THROW(config.GetFrame("A3"), SystemError);
  EXPECT_THROW(config.GetTitleBar("A3"), SystemError);
  EXPECT_THROW(config.GetDetailBarTemplate("A3"), SystemError);
}

}  // namespace
}  // namespace korvelin::config
