// The class factory: creates the component's creatable classes, Picker and PickConfig, by ProgID
// or by class id, as an automation client's CreateObject does.
//
// Nothing here is registered anywhere: the classes are the ones of the identity table. Each call
// creates a new object. Single-threaded: the object belongs to the calling thread.
#pragma once

#include <memory>
#include <string_view>

#include "automation/identity.h"
#include "core/com_object.h"

namespace korvelin::automation {

// The class whose ProgID (letter case ignored, as the registry compares keys) or class id in
// registry form (hex digits of either case) is `progIdOrClsid`, or nullptr.
const ClassInfo* FindClass(std::string_view progIdOrClsid);

// A new object of that class. Throws ComError(kClassNotRegistered) naming the id when no class
// has it.
std::shared_ptr<ComObject> CreateObject(std::string_view progIdOrClsid);

}  // namespace korvelin::automation
