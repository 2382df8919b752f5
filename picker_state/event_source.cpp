/*
 * Keeps the connected sinks in order of connection and passes the sign event's string through them
 * by reference.
 */
#include "picker_state/event_source.h"

#include <algorithm>

#include "core/failure.h"

namespace korvelin::picker {

int EventSource::Advise(std::shared_ptr<PickerEvents> sink) {
  if (!sink) throw SystemError(SystemError::Kind::kInvalidArgument, "Advise with no sink");
  // Runs before the sink joins the list, so if the hook throws, nothing is connected and no cookie
  // is used up.
  if (beforeActingSink_ && !sink->OnlyObserves()) beforeActingSink_();
  const int cookie = nextCookie_++;
  sinks_.emplace_back(cookie, std::move(sink));
  return cookie;
}

void EventSource::Unadvise(int cookie) {
  const auto it = std::find_if(sinks_.begin(), sinks_.end(),
                               [cookie](const auto& entry) { return entry.first == cookie; });
  if (it == sinks_.end()) {
    throw SystemError(SystemError::Kind::kInvalidArgument,
                      "no sink is connected with cookie " + std::to_string(cookie));
  }
  sinks_.erase(it);
}

void EventSource::OnBeginSign(std::int32_t count, std::string& newSignString) {
  // The copied shared pointers keep each sink alive even when a handler disconnects it during the
  // loop.
  const auto sinks = sinks_;
  for (const auto& [cookie, sink] : sinks) sink->OnBeginSign(count, newSignString);
}

}  // namespace korvelin::picker
