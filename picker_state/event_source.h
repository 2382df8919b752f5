// The connection point of the component's events: sinks connect with Advise and disconnect with
// Unadvise; every connected sink receives every event, in the order the sinks were connected.
// A sink connected or disconnected from inside a handler takes effect from the next event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "picker_state/picker_events.h"

namespace korvelin::picker {

class EventSource {
 public:
  // Connects a sink and returns its cookie (never 0). Throws SystemError for nothing.
  int Advise(std::shared_ptr<PickerEvents> sink);
  // Disconnects the sink the cookie stands for. Throws SystemError for an unknown cookie.
  void Unadvise(int cookie);
  std::size_t SinkCount() const { return sinks_.size(); }
  // Called by Advise before it connects a sink that does not only observe, so that work relying
  // on only observers being connected (the reading ahead of a scan, picker/window_prefetch.h)
  // ends before that sink can receive an event. Empty for nothing.
  void SetBeforeActingSinkConnects(std::function<void()> hook) {
    beforeActingSink_ = std::move(hook);
  }
  // Whether every connected sink only observes (PickerEvents::OnlyObserves); true for none.
  bool OnlyObserversConnected() const {
    for (const auto& [cookie, sink] : sinks_) {
      if (!sink->OnlyObserves()) return false;
    }
    return true;
  }

  void OnBeginScan(std::int32_t count) { Raise(&PickerEvents::OnBeginScan, count); }
  void OnScan(std::int32_t count, std::int32_t point) {
    Raise(&PickerEvents::OnScan, count, point);
  }
  void OnEndScan() { Raise(&PickerEvents::OnEndScan); }
  void OnBeginPick(std::int32_t count) { Raise(&PickerEvents::OnBeginPick, count); }
  void OnPick(std::int32_t count, std::int32_t point) {
    Raise(&PickerEvents::OnPick, count, point);
  }
  void OnEndPick(const xml::Element& props) { Raise(&PickerEvents::OnEndPick, props); }
  void OnBeginPickDetail(std::int32_t count) { Raise(&PickerEvents::OnBeginPickDetail, count); }
  void OnPickDetail(std::int32_t count, std::int32_t point) {
    Raise(&PickerEvents::OnPickDetail, count, point);
  }
  void OnEndPickDetail(const xml::Element& props) { Raise(&PickerEvents::OnEndPickDetail, props); }
  // newSignString passes through every sink in turn; each sees what the previous one left.
  void OnBeginSign(std::int32_t count, std::string& newSignString);
  void OnSign(std::int32_t count, std::int32_t point) {
    Raise(&PickerEvents::OnSign, count, point);
  }
  void OnEndSign() { Raise(&PickerEvents::OnEndSign); }
  void OnBeginSplit(const std::string& fielName) { Raise(&PickerEvents::OnBeginSplit, fielName); }
  void OnEndSplit() { Raise(&PickerEvents::OnEndSplit); }

 private:
  template <typename... Params, typename... Args>
  void Raise(void (PickerEvents::*event)(Params...), Args&&... args) {
    // A copy, so that a handler may connect or disconnect sinks while the event is raised. With
    // one sink, as in most runs, the copy is that sink alone, which costs no allocation.
    if (sinks_.size() == 1) {
      const std::shared_ptr<PickerEvents> sink = sinks_.front().second;
      ((*sink).*event)(args...);
      return;
    }
    const auto sinks = sinks_;
    for (const auto& [cookie, sink] : sinks) ((*sink).*event)(args...);
  }

  std::vector<std::pair<int, std::shared_ptr<PickerEvents>>> sinks_;
  int nextCookie_ = 1;
  std::function<void()> beforeActingSink_;
};

}  // namespace korvelin::picker
