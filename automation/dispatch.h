// The late-bound dispatch layer: calls a member of a Picker or PickConfig by dispatch id with
// variant arguments, checked and converted by the interface's member table. The reverse
// direction, events as dispatch ids and variant arguments, is DispatchEventSink
// (dispatch_event_sink.h).
//
// A scripting front end and an automation server share it, so that both convert booleans, texts
// and objects the same way. It adds no behaviour to the members: failures the member records stay
// in its error state, failures the member throws pass through unchanged. Single-threaded, like
// the objects it calls.
#pragma once

#include <string_view>
#include <vector>

#include "automation/member_table.h"
#include "automation/variant.h"
#include "core/com_object.h"

namespace korvelin::automation {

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

}  // namespace korvelin::automation
