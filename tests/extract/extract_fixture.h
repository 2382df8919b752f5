// A drawing open in the test host, a picker state around it with a new result document, a
// recording sink and a platform that writes each message-queue pass into the host's call log, so
// that the passes show in order among the host calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "picker_state/picker_state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_host.h"
#include "xml/document.h"

namespace korvelin::testing {

class LoggingPlatform : public FakePlatform {
 public:
  explicit LoggingPlatform(CallLog& log) : log_(log) {}
  void ProcessPendingMessages() override { log_.Add("messages"); }

 private:
  CallLog& log_;
};

class ExtractTest : public ::testing::Test {
 protected:
  ExtractTest()
      : drawing_(host_.AddDrawing("C:/drawings/a.dwg")),
        platform_(std::make_shared<LoggingPlatform>(host_.Log())),
        scopedPlatform_(platform_) {
    state_.acadDoc = host_.Application()->Documents()->Open("C:/drawings/a.dwg");
    state_.xmlResultDoc = xml::Document();
    sink_ = std::make_shared<RecordingSink>();
    state_.events.Advise(sink_);
    host_.Log().Clear();
  }

  // The root element of a configuration snippet; the element keeps its document alive.
  static xml::Element Config(std::string_view text) {
    xml::Document doc;
    const auto load = doc.LoadXml(text);
    EXPECT_TRUE(load.ok) << load.description;
    return doc.DocumentElement();
  }

  // The window argument of every Select call, in order: "(x1,y1,0),(x2,y2,0)".
  std::vector<std::string> Windows() {
    std::vector<std::string> out;
    for (const auto& call : host_.Log().Matching("SelectionSet.Select(0,")) {
      const std::string args = call.substr(std::string("SelectionSet.Select(0,").size());
      out.push_back(args.substr(0, args.size() - 1));
    }
    return out;
  }

  // A SystemError's kind, or nothing for another failure.
  template <typename Fn>
  static std::optional<SystemError::Kind> SystemErrorKindOf(Fn&& fn, std::string* what = nullptr) {
    try {
      fn();
    } catch (const SystemError& e) {
      if (what) *what = e.what();
      return e.kind();
    } catch (const std::exception& e) {
      if (what) *what = e.what();
      return std::nullopt;
    }
    ADD_FAILURE() << "nothing was thrown";
    return std::nullopt;
  }

  TestHost host_;
  TestDrawing& drawing_;
  std::shared_ptr<LoggingPlatform> platform_;
  ScopedPlatform scopedPlatform_;
  picker::PickerState state_;
  std::shared_ptr<RecordingSink> sink_;
};

}  // namespace korvelin::testing
