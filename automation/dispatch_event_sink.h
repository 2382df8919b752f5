// DispatchEventSink: an event sink that hands every event of a run to one handler as the event's
// dispatch id and its arguments as variants, the way an automation client's event interface
// receives them.
//
// It adds nothing to the events: a handler that throws fails the operation that raised the event,
// as any sink does. Single-threaded: the handler runs on the thread that raises the event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/identity.h"
#include "automation/variant.h"
#include "picker_state/picker_events.h"
#include "xml/document.h"

namespace korvelin::automation {

// An event sink that turns every event into a call of `handler` with the event's dispatch id and
// its arguments in parameter order. After OnBeginSign returns, the handler's value of argument 1
// (newSignString, by reference) becomes the sign string.
class DispatchEventSink : public picker::PickerEvents {
 public:
  using Handler = std::function<void(DispId dispid, std::vector<Variant>& args)>;
  explicit DispatchEventSink(Handler handler) : handler_(std::move(handler)) {}

  void OnBeginScan(std::int32_t count) override { Raise(kDispIdOnBeginScan, {count}); }
  void OnScan(std::int32_t count, std::int32_t point) override {
    Raise(kDispIdOnScan, {count, point});
  }
  void OnEndScan() override { Raise(kDispIdOnEndScan, {}); }
  void OnBeginPick(std::int32_t count) override { Raise(kDispIdOnBeginPick, {count}); }
  void OnPick(std::int32_t count, std::int32_t point) override {
    Raise(kDispIdOnPick, {count, point});
  }
  void OnEndPick(const xml::Element& props) override { Raise(kDispIdOnEndPick, {props}); }
  void OnBeginPickDetail(std::int32_t count) override { Raise(kDispIdOnBeginPickDetail, {count}); }
  void OnPickDetail(std::int32_t count, std::int32_t point) override {
    Raise(kDispIdOnPickDetail, {count, point});
  }
  void OnEndPickDetail(const xml::Element& props) override {
    Raise(kDispIdOnEndPickDetail, {props});
  }
  void OnBeginSign(std::int32_t count, std::string& newSignString) override;
  void OnSign(std::int32_t count, std::int32_t point) override {
    Raise(kDispIdOnSign, {count, point});
  }
  void OnEndSign() override { Raise(kDispIdOnEndSign, {}); }
  void OnBeginSplit(const std::string& fielName) override {
    Raise(kDispIdOnBeginSplit, {fielName});
  }
  void OnEndSplit() override { Raise(kDispIdOnEndSplit, {}); }

 private:
  void Raise(DispId dispid, std::vector<Variant> args) { handler_(dispid, args); }

  Handler handler_;
};

}  // namespace korvelin::automation
