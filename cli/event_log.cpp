/*
 * Writes the picker's events as text lines to one stream and a running frame count to another;
 * either stream may be null. The handlers pass their name and arguments to Write, which converts
 * them through the ArgumentText overloads. The scan handlers also move the count on, and a flag
 * remembers whether its line is still open.
 */
#include "cli/event_log.h"

#include <cstdint>
#include <string>
#include <utility>

#include "core/event_line.h"

namespace korvelin::cli {

namespace {

// An argument's text in a line: a number in decimal, an element as its XML text.
std::string ArgumentText(std::int32_t number) { return std::to_string(number); }
std::string ArgumentText(const std::string& text) { return text; }
// A null element still yields a field, an empty one, so the number of fields in the line stays the
// same.
std::string ArgumentText(const xml::Element& element) {
  return element.IsNull() ? std::string() : element.Xml();
}

}  // namespace

// The overload for each argument is chosen by its type: OnScan with 12 and 3 gives the fields "12"
// and "3". The template can be defined here because its calls are all in this source.
template <typename... Arguments>
void EventLog::Write(const char* name, const Arguments&... arguments) {
  if (!events_) return;
  *events_ << EventLine(name, {ArgumentText(arguments)...}) << '\n';
  // Flushed per event, so the lines so far can be read while the run goes on.
  events_->flush();
}

EventLog::EventLog(std::ostream* events, std::ostream* progress,
                   std::optional<std::string> signString)
    : events_(events), progress_(progress), signString_(std::move(signString)) {}

void EventLog::Progress(std::int32_t scanned, std::int32_t count) {
  if (!progress_) return;
  *progress_ << "\rframes scanned: " << scanned << " of " << count << std::flush;
  progressOpen_ = true;
}

// Clearing the flag makes a second call print nothing.
void EventLog::FinishProgress() {
  if (progress_ && progressOpen_) *progress_ << '\n' << std::flush;
  progressOpen_ = false;
}

void EventLog::OnBeginScan(std::int32_t count) {
  Write("OnBeginScan", count);
  Progress(0, count);
}

void EventLog::OnScan(std::int32_t count, std::int32_t point) {
  Write("OnScan", count, point);
  // The order is swapped: an event brings the total first, so count 12 and point 3 show as "3 of
  // 12".
  Progress(point, count);
}

void EventLog::OnEndScan() {
  Write("OnEndScan");
  FinishProgress();
}

void EventLog::OnBeginPick(std::int32_t count) { Write("OnBeginPick", count); }

void EventLog::OnPick(std::int32_t count, std::int32_t point) { Write("OnPick", count, point); }

void EventLog::OnEndPick(const xml::Element& props) { Write("OnEndPick", props); }

void EventLog::OnBeginPickDetail(std::int32_t count) { Write("OnBeginPickDetail", count); }

void EventLog::OnPickDetail(std::int32_t count, std::int32_t point) {
  Write("OnPickDetail", count, point);
}

void EventLog::OnEndPickDetail(const xml::Element& props) { Write("OnEndPickDetail", props); }

void EventLog::OnBeginSign(std::int32_t count, std::string& newSignString) {
  // Assigned before the line is written, so that the log shows the string handed back. Without an
  // option the caller's string stays and is logged.
  if (signString_) newSignString = *signString_;
  Write("OnBeginSign", count, newSignString);
}

void EventLog::OnSign(std::int32_t count, std::int32_t point) { Write("OnSign", count, point); }

void EventLog::OnEndSign() { Write("OnEndSign"); }

void EventLog::OnBeginSplit(const std::string& fielName) { Write("OnBeginSplit", fielName); }

void EventLog::OnEndSplit() { Write("OnEndSplit"); }

}  // namespace korvelin::cli
