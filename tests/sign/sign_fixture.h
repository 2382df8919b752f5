// A drawing open in the test host, a picker state around it with a new result document and a
// sign document, and a recording sink, with readers of what the sign code drew.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "picker_state/picker_state.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_host.h"
#include "xml/document.h"

namespace korvelin::testing {

class SignTest : public ::testing::Test {
 protected:
  static constexpr double kDegree = std::numbers::pi / 180.0;

  SignTest() : drawing_(host_.AddDrawing("C:/drawings/a.dwg")) {
    state_.acadDoc = host_.Application()->Documents()->Open("C:/drawings/a.dwg");
    state_.xmlResultDoc = xml::Document();
    sink_ = std::make_shared<RecordingSink>();
    state_.events.Advise(sink_);
    host_.Log().Clear();
  }

  // Parses a sign list into the state's sign document; a text that does not parse leaves no root.
  void LoadSigns(std::string_view text) {
    state_.xmlSignDoc = xml::Document();
    state_.xmlSignDoc->LoadXml(text);
    state_.xmlSignEle = state_.xmlSignDoc->DocumentElement();
  }

  // The root element of a configuration snippet; the element keeps its document alive.
  static xml::Element Config(std::string_view text) {
    xml::Document doc;
    const auto load = doc.LoadXml(text);
    EXPECT_TRUE(load.ok) << load.description;
    return doc.DocumentElement();
  }

  // The entities the component added, in drawing order.
  std::vector<TestEntity> Added() const {
    std::vector<TestEntity> out;
    for (const auto& entity : drawing_.entities) {
      if (!entity->addedBy.empty()) out.push_back(*entity);
    }
    return out;
  }

  TestHost host_;
  TestDrawing& drawing_;
  picker::PickerState state_;
  std::shared_ptr<RecordingSink> sink_;
};

}  // namespace korvelin::testing
