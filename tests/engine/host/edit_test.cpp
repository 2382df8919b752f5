// New entities, saving, and the settings a split changes, checked in the saved file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <numbers>

#include "host/host_error.h"
#include "host_fixture.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(HostTest, AddedTextAndPictureAreSavedWithSizesRotationAndPath) {
  auto document = Open();
  auto model = document->ModelSpace();
  auto text = model->AddMText({10, 50, 0}, 40, "{\\fArial;signed}");
  text->SetHeight(3);
  text->Rotate({10, 50, 0}, std::numbers::pi / 2);
  text->Update();

  // The picture is named as given, relative, and found beside the drawing.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  auto picture = model->AddRaster("picture.png", {20, 30, 0}, 1.0, std::numbers::pi / 6);
  picture->SetImageHeight(10);
  picture->SetImageWidth(40);
  document->Close(true);

  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  EXPECT_THAT(facts, Contains("mtext 10 50 40 3 90 1 {\\fArial;signed}"));
  EXPECT_THAT(facts, Contains("image 20 30 40 10 30 4x2 picture.png"));
  EXPECT_THAT(facts, Contains("mtext 30 20 0 2 0 1 {\\fArial;beta}"));  // the file's own

  // A second picture of the same file gets its own definition, and the file stays clean.
  document = Open();
  document->PaperSpace()->AddRaster((folder_ / "picture.png").string(), {0, 0, 0}, 2.0, 0.0);
  document->Close(true);
  const std::vector<std::string> again = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(again, Contains("audit 0"));
  EXPECT_THAT(again, Contains("image 0 0 8 4 0 4x2 " + (folder_ / "picture.png").string()));
  EXPECT_THAT(again, Contains("image 20 30 40 10 30 4x2 picture.png"));
}

TEST_F(HostTest, UnusableAdditionsFailAndAddNothing) {
  auto document = Open();
  auto model = document->ModelSpace();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* description;
  };
  const std::vector<Case> cases = {
      {"missing picture",
       [&] {
         model->AddRaster("absent.png", {0, 0, 0}, 1, 0);
       },
       "absent.png"},
      {"not a picture",
       [&] {
         model->AddRaster("broken.png", {0, 0, 0}, 1, 0);
       },
       "broken.png"},
      {"zero scale",
       [&] {
         model->AddRaster("picture.png", {0, 0, 0}, 0, 0);
       },
       "scale"},
      {"negative width",
       [&] {
         model->AddMText({0, 0, 0}, -10, "x");
       },
       "negative"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " was added";
    } catch (const host::HostError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.description)) << c.what;
    }
  }
  auto text = model->AddMText({0, 0, 0}, 10, "kept");
  EXPECT_THROW(text->SetHeight(0), host::HostError);
  document->Close(true);
  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  EXPECT_THAT(facts, Not(Contains(HasSubstr("image "))));

  auto old = Open("r12.dxf");
  try {
    old->ModelSpace()->AddMText({0, 0, 0}, 10, "x");
    FAIL() << "an R12 drawing took multi-line text";
  } catch (const host::HostError& error) {
    EXPECT_THAT(error.what(), HasSubstr("AC1009"));
  }
  EXPECT_THROW(old->ModelSpace()->AddRaster("picture.png", {0, 0, 0}, 1, 0), host::HostError);
}

TEST_F(HostTest, FailedSaveKeepsTheOriginalAndTheDocumentOpen) {
  // The drawing's folder is moved away and a file takes its name: nothing can be written there.
  const std::filesystem::path drawings = folder_ / "drawings";
  std::filesystem::create_directory(drawings);
  std::filesystem::rename(folder_ / "basics.dxf", drawings / "basics.dxf");
  const std::string original = Bytes(drawings / "basics.dxf");
  auto document = application_->Documents()->Open((drawings / "basics.dxf").string());
  document->ModelSpace()->AddMText({0, 0, 0}, 10, "unsaved");
  std::filesystem::rename(drawings, folder_ / "moved");
  std::ofstream(drawings) << "in the way";

  EXPECT_THROW(document->Close(true), host::HostError);
  EXPECT_EQ(Bytes(folder_ / "moved" / "basics.dxf"), original);
  EXPECT_EQ(document->FullName(), (drawings / "basics.dxf").string());  // still open
  document->Close(false);
}

TEST_F(HostTest, ActiveSpaceAndPlotSettingsPersistThroughSave) {
  auto document = Open();
  EXPECT_EQ(document->ActiveSpace(), host::kModelSpace);
  auto model = document->ActiveLayout();
  model->SetWindowToPlot({0, 297}, {420, 0});
  model->SetConfigName("DWF6 ePlot.pc3");
  model->SetPlotType(host::kPlotWindow);
  model->RefreshPlotDeviceInfo();
  EXPECT_EQ(model->ConfigName(), "DWF6 ePlot.pc3");
  EXPECT_THROW(model->SetPlotType(9), host::HostError);

  document->Preferences()->SetLineweight(0);
  auto layers = document->Layers();
  ASSERT_EQ(layers->Count(), 6);
  for (int i = 0; i < layers->Count(); ++i) layers->Item(i)->SetLineweight(0);
  EXPECT_THROW(layers->Item(6), host::HostError);

  document->SetActiveSpace(host::kPaperSpace);
  EXPECT_THROW(document->SetActiveSpace(2), host::HostError);
  document->ActiveLayout()->SetConfigName("paper.pc3");
  document->Close(true);

  document = Open();
  EXPECT_EQ(document->ActiveSpace(), host::kPaperSpace);
  EXPECT_EQ(document->ActiveLayout()->ConfigName(), "paper.pc3");
  document->Close(false);
  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  EXPECT_THAT(facts, Contains("layout Model DWF6 ePlot.pc3 4 0,297,420,0"));
  EXPECT_THAT(facts, Contains(HasSubstr("layout Layout1 paper.pc3")));
  EXPECT_THAT(facts, Contains("layer Visible 0"));
  EXPECT_THAT(facts, Contains("header 0 0"));
}

TEST_F(HostTest, PlotToFileWritesOnlyForAKnownPlotterConfiguration) {
  auto document = Open();
  auto layout = document->ActiveLayout();
  layout->SetWindowToPlot({90, 90}, {120, 120});
  layout->SetPlotType(host::kPlotWindow);
  const std::filesystem::path plotted = folder_ / "window.dwf";

  layout->SetConfigName("Unknown Plotter.pc3");
  EXPECT_FALSE(document->Plot()->PlotToFile(plotted.string()));
  EXPECT_FALSE(std::filesystem::exists(plotted));

  document->ActiveLayout()->SetConfigName("DWF6 ePlot.pc3");
  EXPECT_TRUE(document->Plot()->PlotToFile(plotted.string()));
  ASSERT_TRUE(std::filesystem::exists(plotted));
  EXPECT_EQ(Bytes(plotted).substr(0, 8), "(DWF V06");
}

}  // namespace
}  // namespace korvelin::engine::testing
