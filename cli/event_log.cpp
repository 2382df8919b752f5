#include "cli/event_log.h"

#include <utility>

#include "core/event_line.h"

namespace korvelin::cli {

namespace {

std::string ElementText(const xml::Element& element) {
  return element.IsNull() ? std::string() : element.Xml();
}

}  // namespace

EventLog::EventLog(std::ostream* events, std::ostream* progress,
                   std::optional<std::string> signString)
    : events_(events), progress_(progress), signString_(std::move(signString)) {}

void EventLog::Write(const char* name, const std::vector<std::string>& arguments) {
  if (!events_) return;
  *events_ << EventLine(name, arguments) << '\n';
  events_->flush();
}

void EventLog::Progress(std::int32_t scanned, std::int32_t count) {
  if (!progress_) return;
  *progress_ << "\rframes scanned: " << scanned << " of " << count << std::flush;
  progressOpen_ = true;
}

void EventLog::FinishProgress() {
  if (progress_ && progressOpen_) *progress_ << '\n' << std::flush;
  progressOpen_ = false;
}

void EventLog::OnBeginScan(std::int32_t count) {
  if (events_) Write("OnBeginScan", {std::to_string(count)});
  Progress(0, count);
}

void EventLog::OnScan(std::int32_t count, std::int32_t point) {
  if (events_) Write("OnScan", {std::to_string(count), std::to_string(point)});
  Progress(point, count);
}

void EventLog::OnEndScan() {
  if (events_) Write("OnEndScan", {});
  FinishProgress();
}

void EventLog::OnBeginPick(std::int32_t count) {
  if (events_) Write("OnBeginPick", {std::to_string(count)});
}

void EventLog::OnPick(std::int32_t count, std::int32_t point) {
  if (events_) Write("OnPick", {std::to_string(count), std::to_string(point)});
}

void EventLog::OnEndPick(const xml::Element& props) {
  if (events_) Write("OnEndPick", {ElementText(props)});
}

void EventLog::OnBeginPickDetail(std::int32_t count) {
  if (events_) Write("OnBeginPickDetail", {std::to_string(count)});
}

void EventLog::OnPickDetail(std::int32_t count, std::int32_t point) {
  if (events_) Write("OnPickDetail", {std::to_string(count), std::to_string(point)});
}

void EventLog::OnEndPickDetail(const xml::Element& props) {
  if (events_) Write("OnEndPickDetail", {ElementText(props)});
}

void EventLog::OnBeginSign(std::int32_t count, std::string& newSignString) {
  if (signString_) newSignString = *signString_;
  if (events_) Write("OnBeginSign", {std::to_string(count), newSignString});
}

void EventLog::OnSign(std::int32_t count, std::int32_t point) {
  if (events_) Write("OnSign", {std::to_string(count), std::to_string(point)});
}

void EventLog::OnEndSign() { Write("OnEndSign", {}); }

void EventLog::OnBeginSplit(const std::string& fielName) {
  if (events_) Write("OnBeginSplit", {fielName});
}

void EventLog::OnEndSplit() { Write("OnEndSplit", {}); }

}  // namespace korvelin::cli
