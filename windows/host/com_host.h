// The host interface (host/acad_objects.h) over a running CAD application's automation object
// model: each operation is the late-bound call of the member of the same name, with the argument
// kinds the object model takes (points as arrays of three doubles, selection filters as an array
// of 16-bit group codes and an array of variants, collections by index).
//
// The objects hold the application's automation objects and release them when they go. A failing
// call throws host::HostError naming the object and the member. Apartment-threaded: every call on
// the thread that attached.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <memory>

#include "host/acad_objects.h"

namespace korvelin::windows {

// The application behind an automation object.
std::shared_ptr<host::AcadApplication> WrapApplication(IDispatch* application);

// An entity a client hands in, typed by its ObjectName; nothing for nullptr.
std::shared_ptr<host::AcadEntity> WrapEntity(IDispatch* entity);

// The automation object behind an entity of this layer (AddRef'd), or nullptr for any other.
IDispatch* NativeEntity(const host::AcadEntity& entity);

}  // namespace korvelin::windows
