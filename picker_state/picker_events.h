// The component's event interface: the sink a client implements to follow a run.
//
// Every event is a synchronous call on the thread that runs the operation, made before the
// operation goes on. Arguments are by value, except newSignString, which the handler may assign;
// the sign step reads it when the handler returns. A sink overrides the events it wants; the
// others do nothing. An exception thrown by a handler is a failure of the operation that raised
// the event.
//
// Only the C++ interface: the event interface's automation identity (dispatch ids, member table)
// is in automation/identity.h, which the passes that raise events never include.
#pragma once

#include <cstdint>
#include <string>

#include "xml/document.h"

namespace korvelin::picker {

class PickerEvents {
 public:
  virtual ~PickerEvents() = default;

  virtual void OnBeginScan(std::int32_t /*count*/) {}
  virtual void OnScan(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndScan() {}
  virtual void OnBeginPick(std::int32_t /*count*/) {}
  virtual void OnPick(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndPick(const xml::Element& /*props*/) {}
  virtual void OnBeginPickDetail(std::int32_t /*count*/) {}
  virtual void OnPickDetail(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndPickDetail(const xml::Element& /*props*/) {}
  virtual void OnBeginSign(std::int32_t /*count*/, std::string& /*newSignString*/) {}
  virtual void OnSign(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndSign() {}
  virtual void OnBeginSplit(const std::string& /*fielName*/) {}
  virtual void OnEndSplit() {}

  // Not an event: whether the handlers only look on. A sink that says so changes neither the
  // drawing nor the picker from its handlers and lets no other code run there. Only when every
  // connected sink says so may a run read the windows of its frames ahead of their events
  // (picker/window_prefetch.h); a client's sink says no, the default.
  virtual bool OnlyObserves() const { return false; }
};

}  // namespace korvelin::picker
