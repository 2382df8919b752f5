// The module's creatable automation objects: a Picker and a PickConfig over the component's own
// classes, each a new object with one reference.
//
// Apartment-threaded: an object is used on the thread that created it.
#pragma once

#include <windows.h>

#include <oaidl.h>

namespace korvelin::windows {

// New objects, or nullptr when memory runs out.
IDispatch* NewPickerObject();
IDispatch* NewPickConfigObject();

}  // namespace korvelin::windows
