// The stand-in host's object model: the CAD application's automation objects by the members the
// component calls (windows/host/com_host.cpp), each over the embedded engine's implementation of
// the host interface (host/acad_objects.h), plus the few members a client uses to find its way
// (Application, ActiveDocument, Documents.Count and Item, Name, Quit).
//
// Points are arrays of three doubles (two for a plot window), selection filters an array of
// 16-bit group codes with an array of variants, collections are indexed from 0, and a selection
// set is also found by its name. Apartment-threaded: every object lives on the thread that made
// the application.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <functional>

namespace korvelin::standin {

// The application object (one reference, the caller's), over a new engine application.
// `quit` runs when a client calls Quit.
IDispatch* NewApplication(std::function<void()> quit);

}  // namespace korvelin::standin
