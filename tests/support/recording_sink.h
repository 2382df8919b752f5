// An event sink that writes every event as one line ("OnScan 3 1") in the order received, and
// can hand back a sign string from OnBeginSign.
#pragma once

#include <string>
#include <vector>

#include "picker_state/picker_events.h"

namespace korvelin::testing {

// The overrides turn their arguments into text separated by single blanks and hand it to Add, so
// one vector keeps the order across the different kinds of event and a test can compare whole
// sequences.
class RecordingSink : public picker::PickerEvents {
 public:
  void OnBeginScan(std::int32_t count) override { Add("OnBeginScan " + std::to_string(count)); }
  void OnScan(std::int32_t count, std::int32_t point) override {
    Add("OnScan " + std::to_string(count) + " " + std::to_string(point));
  }
  void OnEndScan() override { Add("OnEndScan"); }
  void OnBeginPick(std::int32_t count) override { Add("OnBeginPick " + std::to_string(count)); }
  void OnPick(std::int32_t count, std::int32_t point) override {
    Add("OnPick " + std::to_string(count) + " " + std::to_string(point));
  }
  void OnEndPick(const xml::Element& props) override { Add("OnEndPick " + props.Xml()); }
  void OnBeginPickDetail(std::int32_t count) override {
    Add("OnBeginPickDetail " + std::to_string(count));
  }
  void OnPickDetail(std::int32_t count, std::int32_t point) override {
    Add("OnPickDetail " + std::to_string(count) + " " + std::to_string(point));
  }
  void OnEndPickDetail(const xml::Element& props) override {
    Add("OnEndPickDetail " + props.Xml());
  }
  void OnBeginSign(std::int32_t count, std::string& newSignString) override {
    // Logged before the overwrite below, so the line shows what the caller passed in. With count
    // 2, an incoming "abc" and signString "S", the line is "OnBeginSign 2 abc" and the caller gets
    // "S" back.
    Add("OnBeginSign " + std::to_string(count) + " " + newSignString);
    // Assigned without a condition: while signString is empty, the caller's string comes back
    // empty.
    newSignString = signString;
  }
  void OnSign(std::int32_t count, std::int32_t point) override {
    Add("OnSign " + std::to_string(count) + " " + std::to_string(point));
  }
  void OnEndSign() override { Add("OnEndSign"); }
  void OnBeginSplit(const std::string& fielName) override { Add("OnBeginSplit " + fielName); }
  void OnEndSplit() override { Add("OnEndSplit"); }

  // The events whose line starts with `prefix`.
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      // Position 0 limits rfind to a match at the start. The prefix is plain text, not an event
      // name, so "OnPick" also takes "OnPickDetail 2 1"; "OnPick " with its blank does not.
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  std::vector<std::string> events;
  std::string signString;  // handed back from every OnBeginSign

 private:
  void Add(std::string line) { events.push_back(std::move(line)); }
};

}  // namespace korvelin::testing
