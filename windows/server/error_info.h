// The failures that reach an automation client: the description goes into the thread's error
// information (IErrorInfo), where ITypeInfo::Invoke and compiled clients find it, and the call
// returns a failure code.
//
// Call inside a catch block of an interface method; thread-safe.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

namespace korvelin::windows {

// Sets the error information for a failure of interface `iid` with `description` and returns
// `hr` for the method to return.
HRESULT ReportError(REFIID iid, const std::string& description, HRESULT hr = E_FAIL);

// The failure being handled (a component Failure, an allocation failure or anything else) as
// ReportError; call only inside a catch block.
HRESULT ReportCurrentError(REFIID iid);

}  // namespace korvelin::windows
