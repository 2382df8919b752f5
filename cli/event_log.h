// The event sink of `korvelin run`: it writes each event of the run as one line to an event
// file, shows progress on a terminal, and hands the --sign-string back from every OnBeginSign.
//
// A line is core/event_line.h's: the event's name, then its arguments, separated by tabs and
// escaped; a number as decimal text, an element as its XML text, OnBeginSign's sign string as
// handed back. Progress ("frames scanned: N of M") is rewritten in place on the progress stream.
// Used on the thread that runs the Picker; not thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "picker_state/picker_events.h"

namespace korvelin::cli {

class EventLog : public picker::PickerEvents {
 public:
  // `events` and `progress` may be null (no event file, not a terminal).
  EventLog(std::ostream* events, std::ostream* progress, std::optional<std::string> signString);

  void OnBeginScan(std::int32_t count) override;
  void OnScan(std::int32_t count, std::int32_t point) override;
  void OnEndScan() override;
  void OnBeginPick(std::int32_t count) override;
  void OnPick(std::int32_t count, std::int32_t point) override;
  void OnEndPick(const xml::Element& props) override;
  void OnBeginPickDetail(std::int32_t count) override;
  void OnPickDetail(std::int32_t count, std::int32_t point) override;
  void OnEndPickDetail(const xml::Element& props) override;
  void OnBeginSign(std::int32_t count, std::string& newSignString) override;
  void OnSign(std::int32_t count, std::int32_t point) override;
  void OnEndSign() override;
  void OnBeginSplit(const std::string& fielName) override;
  void OnEndSplit() override;
  // It only writes lines and progress; the sign string it hands back matters to signing only.
  bool OnlyObserves() const override { return true; }

  // Ends a progress line still open (a run that ended without OnEndScan).
  void FinishProgress();

 private:
  // One line to the event file, if there is one. The arguments' texts are made only then, so
  // that a run without one spends nothing on them (an element's XML text above all).
  template <typename... Arguments>
  void Write(const char* name, const Arguments&... arguments);
  void Progress(std::int32_t scanned, std::int32_t count);

  std::ostream* events_;
  std::ostream* progress_;
  std::optional<std::string> signString_;
  bool progressOpen_ = false;
};

}  // namespace korvelin::cli
