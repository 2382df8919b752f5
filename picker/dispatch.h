// The late-bound dispatch layer: calls a member of a Picker or PickConfig by dispatch id with
// variant arguments, checked and converted by the interface's member table, and the reverse for
// events, a sink that hands every event to a handler as a dispatch id and variant arguments.
//
// A scripting front end and an automation server share it, so that both convert booleans, texts
// and objects the same way. It adds no behaviour to the members: failures the member records stay
// in its error state, failures the member throws pass through unchanged. Single-threaded, like
// the objects it calls.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/com_object.h"
#include "picker/member_table.h"
#include "picker/picker_events.h"
#include "picker/variant.h"

namespace korvelin::picker {

// The default interface of a Picker or a PickConfig. Throws ComError(kNoInterface) for another
// object.
const InterfaceInfo& DefaultInterface(const ComObject& object);

// The dispatch id of the member of that name (letter case ignored). Throws ComError(kUnknownName)
// when the object's default interface has none.
DispId GetDispId(const ComObject& object, std::string_view name);

// Calls the member `dispid` of the object's default interface with `args` in parameter order and
// returns its result (empty for a member without one; a boolean as -1 or 0). By-reference
// parameters are written back into `args` after the call. Throws ComError for an unknown dispatch
// id (kMemberNotFound), a wrong number of arguments (kBadParamCount) or an argument that does not
// convert (kTypeMismatch); a failure the member itself throws reaches the caller unchanged.
Variant Invoke(ComObject& object, DispId dispid, std::vector<Variant>& args);

// An event sink that turns every event into a call of `handler` with the event's dispatch id and
// its arguments in parameter order. After OnBeginSign returns, the handler's value of argument 1
// (newSignString, by reference) becomes the sign string.
class DispatchEventSink : public PickerEvents {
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

}  // namespace korvelin::picker
