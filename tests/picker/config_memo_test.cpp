// What a run keeps of its configuration between frames: kept only for the run's own document,
// only while that document is unchanged, and never for a reading that failed; a run whose
// configuration changes between frames reads the change.
#include "picker_state/config_memo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/failure.h"
#include "tests/picker/run_fixture.h"

namespace korvelin::testing {
namespace {

// Frame "A3" 420 wide with a title bar of two properties, the second without a "Title", and no
// detail-bar block.
constexpr const char* kConfig = R"(<PickConfig>
  <Frames>
    <Frame Name="A3" Size="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"
           DetailBarLocation=""/>
  </Frames>
  <TitleBars><TitleBar Name="TB"><Props>
    <Prop Name="No" Title="Drawing no" Left="60" Right="20" Top="30" Bottom="5"/>
    <Prop Name="Rev" Left="100" Right="60" Top="30" Bottom="5"/>
  </Props><Signs/></TitleBar></TitleBars>
  <DetialBarTemplates><DetialBarTemplate Name="DT" Height="7"/></DetialBarTemplates>
</PickConfig>)";

class ConfigMemoTest : public RunFixture {
 protected:
  std::shared_ptr<config::PickConfig> LoadConfig() {
    auto config = std::make_shared<config::PickConfig>();
    config->Init(WriteConfig("pick.xml", kConfig));
    return config;
  }
};

TEST_F(ConfigMemoTest, KeepsReadingsOfTheRunsDocumentWhileItIsUnchanged) {
  const auto config = LoadConfig();
  picker::ConfigMemo memo;
  memo.Start(config);
  int reads = 0;
  auto countReads = [&](const xml::Element& element) {
    ++reads;
    return *element.GetAttribute("Name");
  };

  xml::Element frame = memo.Frame(*config, "A3");
  ASSERT_TRUE(frame);
  EXPECT_EQ(memo.Frame(*config, "A3"), frame);
  EXPECT_EQ(*memo.Of<std::string>(frame, countReads), "A3");
  EXPECT_EQ(*memo.Of<std::string>(frame, countReads), "A3");
  EXPECT_EQ(reads, 1);

  // A change anywhere in the document drops what was kept.
  frame.SetAttribute("Name", "A4");
  EXPECT_EQ(*memo.Of<std::string>(frame, countReads), "A4");
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(memo.Frame(*config, "A3"));
  EXPECT_EQ(memo.Frame(*config, "A4"), frame);

  // An element of another document is read every time.
  xml::Document other;
  other.LoadXml(R"(<Frame Name="B"/>)");
  memo.Of<std::string>(other.DocumentElement(), countReads);
  memo.Of<std::string>(other.DocumentElement(), countReads);
  EXPECT_EQ(reads, 4);

  // A reading that throws keeps nothing.
  int failures = 0;
  auto failing = [&](const xml::Element&) -> double {
    ++failures;
    throw SystemError(SystemError::Kind::kInvalidArgument, "unreadable");
  };
  EXPECT_THROW(memo.Of<double>(frame, failing), SystemError);
  EXPECT_THROW(memo.Of<double>(frame, failing), SystemError);
  EXPECT_EQ(failures, 2);

  // After the run, or for another configuration, nothing is kept.
  const auto second = LoadConfig();
  EXPECT_TRUE(memo.Frame(*second, "A3"));
  memo.Start(nullptr);
  memo.Of<std::string>(frame, countReads);
  memo.Of<std::string>(frame, countReads);
  EXPECT_EQ(reads, 6);
}

// A Picker that renames the first title-bar property before it scans the second frame, as a
// front end deriving from Picker may change what it is handed.
class RenamingPicker : public picker::Picker {
 public:
  xml::Element ScanFrame(const std::shared_ptr<host::AcadEntity>& acadFrameEntity,
                         const xml::Element& xmlFrameEle,
                         const xml::Element& xmlDetailBarTemplateEle,
                         const xml::Element& xmlTitleBarEle, const xml::Element& xmlSignEle,
                         bool IsPick, bool IsSign, bool IsSplit) override {
    if (++scans_ == 2) {
      xmlTitleBarEle.SelectSingleNode("Props").FirstChild().SetAttribute("Name", "Renamed");
    }
    return Picker::ScanFrame(acadFrameEntity, xmlFrameEle, xmlDetailBarTemplateEle, xmlTitleBarEle,
                             xmlSignEle, IsPick, IsSign, IsSplit);
  }

 private:
  int scans_ = 0;
};

TEST_F(ConfigMemoTest, ARunReadsAChangedConfigurationAndMeetsEachFailureAgain) {
  UsePicker(std::make_unique<RenamingPicker>());
  for (int f = 0; f < 3; ++f) {
    const double corner = 1000.0 * f + 420;
    Drawing().Add(Frame("A3", {1000.0 * f, 0, 0}));
    Drawing().Add(Text("D-" + std::to_string(f), corner - 55, 10, corner - 25, 25));
  }
  const auto result = Run(WriteConfig("pick.xml", kConfig), true);
  ASSERT_TRUE(result);
  const std::string xml = result->Xml();
  // Every frame's "Rev" stops where its missing "Title" is met, and the run records it.
  EXPECT_THAT(xml, ::testing::HasSubstr(
                       R"(<Prop Name="No" Title="Drawing no" Value="D-0"/><Prop Name="Rev"/>)"));
  for (const char* renamed :
       {R"(<Prop Name="Renamed" Title="Drawing no" Value="D-1"/><Prop Name="Rev"/>)",
        R"(<Prop Name="Renamed" Title="Drawing no" Value="D-2"/><Prop Name="Rev"/>)"}) {
    EXPECT_THAT(xml, ::testing::HasSubstr(renamed));
  }
  EXPECT_TRUE(picker_->HasErr());
  EXPECT_THAT(picker_->ErrDescription(), ::testing::HasSubstr("\"Title\""));
}

}  // namespace
}  // namespace korvelin::testing
