// Descriptions of failed system and COM calls: a code's system message, or the description that
// the failing object left in the thread's error information.
//
// Used wherever a failed call becomes a Failure of the component (host, XML platform), so that the
// recorded description names what failed and why. Thread-safe.
#pragma once

#include <windows.h>

#include <string>

namespace korvelin::windows {

// The system's message for an error or result code as the system words it (its line end
// included), in UTF-8; empty when the system has none.
std::string SystemMessage(DWORD code);

// "0x80004005" with the system's message for the code when it has one.
std::string HResultText(HRESULT hr);

// The description the object left through IErrorInfo for the call that just failed, when it left
// one; otherwise HResultText(hr). Takes the thread's error information, so call it once, right
// after the failure.
std::string TakeErrorDescription(HRESULT hr);

}  // namespace korvelin::windows
