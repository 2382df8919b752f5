// The server module's own state: its handle, the count of live objects and locks that decides
// DllCanUnloadNow, its type library, and the path of its file.
//
// Set once by DllMain; the counts are atomic, the type library is loaded on first use on the
// calling thread and kept for the module's lifetime (type libraries are free-threaded).
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

namespace korvelin::windows {

HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);
std::wstring ModulePath();

// Objects and IClassFactory::LockServer locks alive; the module may unload at zero.
void AddModuleReference();
void ReleaseModuleReference();
bool ModuleInUse();

// The type library carried in the module (resource TYPELIB 1), or nullptr with the failure's
// code in `hr`.
ITypeLib* ModuleTypeLibrary(HRESULT* hr = nullptr);
// The type information of an interface or class of that library (AddRef'd), or nullptr.
ITypeInfo* ModuleTypeInfo(REFGUID guid);

}  // namespace korvelin::windows
