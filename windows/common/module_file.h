// The full path of a loaded module's file (a DLL, or the program itself), for registration and
// for loading the type library it carries. Any thread.
#pragma once

#include <windows.h>

#include <string>

namespace korvelin::windows {

// The path of `module`'s file (nullptr: the program's own), however long; empty when the system
// cannot tell.
std::wstring ModuleFileName(HMODULE module);

}  // namespace korvelin::windows
