/*
 * Raises the signing event and reads the sign string back from the handler's argument list.
 */
#include "automation/dispatch_event_sink.h"

namespace korvelin::automation {

void DispatchEventSink::OnBeginSign(std::int32_t count, std::string& newSignString) {
  std::vector<Variant> args{count, newSignString};
  handler_(kDispIdOnBeginSign, args);
  // AsString converts, so a handler that stores the number 7 yields "7".
  newSignString = args[1].AsString();
}

}  // namespace korvelin::automation
