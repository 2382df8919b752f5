/*
 * Holds the module's handle, reference count and type library for the other server code.
 * SetModuleHandle must run first, because the library is loaded from the path that the handle
 * gives.
 */
#include "windows/server/module.h"

#include <oleauto.h>

#include <atomic>

#include "windows/common/module_file.h"

namespace korvelin::windows {
namespace {

HMODULE g_module = nullptr;
std::atomic<long> g_references{0};
ITypeLib* g_typeLibrary = nullptr;

}  // namespace

HMODULE ModuleHandle() { return g_module; }
void SetModuleHandle(HMODULE module) { g_module = module; }

std::wstring ModulePath() { return ModuleFileName(g_module); }

void AddModuleReference() { ++g_references; }
void ReleaseModuleReference() { --g_references; }
bool ModuleInUse() { return g_references.load() > 0; }

ITypeLib* ModuleTypeLibrary(HRESULT* hr) {
  if (!g_typeLibrary) {
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it. A failure isn't remembered, so the
    // next call tries again.
    const HRESULT loaded = ::LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &library);
    if (hr) *hr = loaded;
    if (FAILED(loaded)) return nullptr;
    g_typeLibrary = library;
  }
  if (hr) *hr = S_OK;
  // Lent without an added reference: callers must not release it.
  return g_typeLibrary;
}

ITypeInfo* ModuleTypeInfo(REFGUID guid) {
  ITypeLib* library = ModuleTypeLibrary();
  if (!library) return nullptr;
  ITypeInfo* info = nullptr;
  if (FAILED(library->GetTypeInfoOfGuid(guid, &info))) return nullptr;
  // This reference belongs to the caller, who must release it.
  return info;
}

}  // namespace korvelin::windows
