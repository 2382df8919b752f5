// Splits that cannot succeed on the embedded host end with a clear description after the wait's
// bound, never in an endless wait: a plot file in a folder that does not exist, and a host that
// has no plotter configuration of the split's name. The platform's sleep is a no-op, so the 25
// waits cost nothing; the files are the real ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/engine_application.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "split/split_file.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/fake_platform.h"

namespace korvelin::e2e {
namespace {

using ::testing::HasSubstr;

constexpr const char* kOtherHostsPlotter = "Plotter of another host.pc3";

// A layout of the embedded host as a host without the split's plotter configuration sees it:
// every configuration it is given is stored as one the plot tier does not know.
class ForeignPlotterLayout : public host::AcadLayout {
 public:
  explicit ForeignPlotterLayout(std::shared_ptr<host::AcadLayout> inner)
      : inner_(std::move(inner)) {}
  void SetWindowToPlot(const host::Point2& lowerLeft, const host::Point2& upperRight) override {
    inner_->SetWindowToPlot(lowerLeft, upperRight);
  }
  std::string ConfigName() const override { return inner_->ConfigName(); }
  void SetConfigName(const std::string& /*name*/) override {
    inner_->SetConfigName(kOtherHostsPlotter);
  }
  void SetPlotType(int plotType) override { inner_->SetPlotType(plotType); }
  void RefreshPlotDeviceInfo() override { inner_->RefreshPlotDeviceInfo(); }

 private:
  std::shared_ptr<host::AcadLayout> inner_;
};

class ForeignPlotterDocument : public host::AcadDocument {
 public:
  explicit ForeignPlotterDocument(std::shared_ptr<host::AcadDocument> inner)
      : inner_(std::move(inner)) {}
  void Close(std::optional<bool> saveChanges) override { inner_->Close(saveChanges); }
  std::shared_ptr<host::AcadSelectionSets> SelectionSets() override {
    return inner_->SelectionSets();
  }
  std::string FullName() const override { return inner_->FullName(); }
  int ActiveSpace() const override { return inner_->ActiveSpace(); }
  void SetActiveSpace(int space) override { inner_->SetActiveSpace(space); }
  std::shared_ptr<host::AcadBlock> ModelSpace() override { return inner_->ModelSpace(); }
  std::shared_ptr<host::AcadBlock> PaperSpace() override { return inner_->PaperSpace(); }
  std::shared_ptr<host::AcadLayout> ActiveLayout() override {
    return std::make_shared<ForeignPlotterLayout>(inner_->ActiveLayout());
  }
  std::shared_ptr<host::AcadPlot> Plot() override { return inner_->Plot(); }
  std::shared_ptr<host::AcadDatabasePreferences> Preferences() override {
    return inner_->Preferences();
  }
  std::shared_ptr<host::AcadLayers> Layers() override { return inner_->Layers(); }

 private:
  std::shared_ptr<host::AcadDocument> inner_;
};

class ForeignPlotterDocuments : public host::AcadDocuments {
 public:
  explicit ForeignPlotterDocuments(std::shared_ptr<host::AcadDocuments> inner)
      : inner_(std::move(inner)) {}
  std::shared_ptr<host::AcadDocument> Open(const std::string& name) override {
    return std::make_shared<ForeignPlotterDocument>(inner_->Open(name));
  }

 private:
  std::shared_ptr<host::AcadDocuments> inner_;
};

class ForeignPlotterApplication : public host::AcadApplication {
 public:
  ForeignPlotterApplication() : inner_(engine::EngineApplication::Create()) {}
  std::shared_ptr<host::AcadDocuments> Documents() override {
    return std::make_shared<ForeignPlotterDocuments>(inner_->Documents());
  }
  void ZoomExtents() override { inner_->ZoomExtents(); }

 private:
  std::shared_ptr<engine::EngineApplication> inner_;
};

// A client that, once the frames are scanned and the drawing is still open, splits one more
// window itself to a file of its choice and keeps what came back.
class SplitAtEndOfScan : public picker::PickerEvents {
 public:
  SplitAtEndOfScan(picker::Picker& picker, std::string file)
      : picker_(picker), file_(std::move(file)) {}
  void OnEndScan() override {
    split = picker_.SplitFile({0, 297, 0}, {420, 0, 0}, file_);
    hasErr = picker_.HasErr();
    description = picker_.ErrDescription();
  }

  xml::Element split;
  bool hasErr = false;
  std::string description;

 private:
  picker::Picker& picker_;
  std::string file_;
};

class SplitFailureTest : public ExampleFolder {
 protected:
  void SetUp() override {
    ExampleFolder::SetUp();
    platform_->realFiles = true;
  }

  int Sleeps() const {
    int sleeps = 0;
    for (const std::string& event : platform_->events) sleeps += event == "sleep 200";
    return sleeps;
  }

  std::shared_ptr<testing::FakePlatform> platform_ = std::make_shared<testing::FakePlatform>();
  testing::ScopedPlatform installed_{platform_};
};

TEST_F(SplitFailureTest, ClientSplitThatCannotWriteItsFileEndsWithTheReason) {
  struct Case {
    const char* what;
    std::shared_ptr<host::AcadApplication> application;
    std::filesystem::path file;
    // The embedded host cannot create a file in a missing folder and says so at the first plot
    // call; with an unknown configuration it plots nothing, and only the wait's bound ends it.
    std::vector<std::string> description;
    int sleeps;
  };
  const std::filesystem::path missing = folder_ / "no such folder" / "a3.dwf";
  const std::filesystem::path unknown = folder_ / "a3.dwf";
  const std::vector<Case> cases = {
      {"folder that does not exist",
       engine::EngineApplication::Create(),
       missing,
       {"AcadPlot.PlotToFile", "cannot create plot file " + missing.string(),
        "No such file or directory"},
       0},
      {"plotter configuration unknown to the host",
       std::make_shared<ForeignPlotterApplication>(),
       unknown,
       {"Limit reached", "\"" + unknown.string() + "\"", "after 25 plot calls (5 s)",
        std::string("\"") + split::kPlotConfiguration + "\" may be unknown"},
       split::kMaxPlotAttempts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_->events.clear();
    host::ScopedRegistration registration(host::kApplicationProgId, c.application);
    picker::Picker picker;
    auto client = std::make_shared<SplitAtEndOfScan>(picker, c.file.string());
    picker.Advise(client);

    ASSERT_TRUE(picker
                    .Excute((folder_ / "example.dxf").string(),
                            (folder_ / "PickConfig.xml").string(), true, false, false, "")
                    .has_value());

    EXPECT_TRUE(client->split.IsNull());
    EXPECT_TRUE(client->hasErr);
    for (const std::string& part : c.description) {
      EXPECT_THAT(client->description, HasSubstr(part));
    }
    EXPECT_EQ(Sleeps(), c.sleeps);
    EXPECT_FALSE(std::filesystem::exists(c.file));
    EXPECT_TRUE(FilesEndingWith(".dwf").empty());
    EXPECT_TRUE(picker.HasErr());  // the run keeps the failure
  }
}

TEST_F(SplitFailureTest, RunWhoseSplitsCannotPlotEndsWithoutTheirFrames) {
  host::ScopedRegistration registration(host::kApplicationProgId,
                                        std::make_shared<ForeignPlotterApplication>());
  picker::Picker picker;
  const std::optional<xml::Document> result =
      picker.Excute((folder_ / "example.dxf").string(), (folder_ / "PickConfig.xml").string(), true,
                    false, true, "");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(picker.HasErr());
  // The frame's failed append replaces the split's own description, and carries it.
  EXPECT_THAT(picker.ErrDescription(), HasSubstr("cannot append nothing to <Frame>"));
  EXPECT_THAT(picker.ErrDescription(), HasSubstr("(after: Limit reached"));
  // The first frame waits its 25 passes and gives up; a frame that fails ends the scan, so the
  // second is not split at all, and neither has a "Frame".
  EXPECT_EQ(Sleeps(), split::kMaxPlotAttempts);
  EXPECT_EQ(result->DocumentElement().Xml(), "<PickResult/>");
  EXPECT_TRUE(FilesEndingWith(".dwf").empty());
}

}  // namespace
}  // namespace korvelin::e2e
