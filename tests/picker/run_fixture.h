// A Picker wired to the test host, a scripted platform whose module directory is a fresh folder,
// and a recording event sink; configuration files are written into that folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "host/running_instances.h"
#include "picker/picker.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_host.h"

namespace korvelin::testing {

// One frame kind "A3" with its title bar "TB" and detail-bar template "DT"; the title bar has no
// properties and no sign boxes and the frame no detail-bar location, so every pass has nothing to
// read.
inline constexpr const char* kOneFrameConfig = R"(<PickConfig>
  <Frames>
    <Frame Name="A3" Size="A3" TitleBar="TB" DetailBarTemplate="DT" Width="420" Height="297"
           DetailBarLocation=""/>
  </Frames>
  <TitleBars><TitleBar Name="TB"><Props/><Signs/></TitleBar></TitleBars>
  <DetialBarTemplates><DetialBarTemplate Name="DT" Height="7"/></DetialBarTemplates>
</PickConfig>)";

inline constexpr const char* kDrawingPath = "plan.dwg";

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(::testing::TempDir()) / "korvelin_picker" /
              (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    platform_->moduleDirectory = folder_.string();
    registration_.emplace(host::kApplicationProgId, host_.Application());
    UsePicker(std::make_unique<picker::Picker>());
  }

  // Replaces the Picker (a probe deriving from it, say) and connects the sink to it.
  void UsePicker(std::unique_ptr<picker::Picker> picker) {
    picker_ = std::move(picker);
    picker_->Advise(sink_);
  }

  // Writes a configuration file into the folder and returns its path.
  std::string WriteConfig(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  TestDrawing& Drawing() {
    if (!drawingAdded_) {
      host_.AddDrawing(kDrawingPath);
      drawingAdded_ = true;
    }
    return host_.Drawing(kDrawingPath);
  }

  // A line on the frame layer.
  static TestEntity FrameLayerLine() {
    TestEntity line;
    line.layer = picker::kFrameLayer;
    return line;
  }

  std::optional<xml::Document> Run(const std::string& config, bool isPick = false,
                                   bool isSign = false, bool isSplit = false,
                                   const std::string& signXml = "") {
    Drawing();
    return picker_->Excute(kDrawingPath, config, isPick, isSign, isSplit, signXml);
  }

  std::filesystem::path folder_;
  TestHost host_;
  std::optional<host::ScopedRegistration> registration_;  // reset: no host is running
  std::shared_ptr<FakePlatform> platform_ = std::make_shared<FakePlatform>();
  ScopedPlatform scopedPlatform_{platform_};
  std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
  std::unique_ptr<picker::Picker> picker_;  // last: destroyed while the host is still registered

 private:
  bool drawingAdded_ = false;
};

}  // namespace korvelin::testing
