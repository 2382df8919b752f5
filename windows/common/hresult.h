// Descriptions of failed COM calls: the result code's system message, or the description that the
// failing object left in the thread's error information.
//
// Used wherever a failed call becomes a Failure of the component (host, XML platform), so that the
// recorded description names what failed and why. Thread-safe.
#pragma once

#include <windows.h>

#include <string>

namespace korvelin::windows {

// "0x80004005" with the system's message for the code when it has one.
std::string HResultText(HRESULT hr);

// The description the object left through IErrorInfo for the call that just failed, when it left
// one; otherwise HResultText(hr). Takes the thread's error information, so call it once, right
// after the failure.
std::string TakeErrorDescription(HRESULT hr);

}  // namespace korvelin::windows
