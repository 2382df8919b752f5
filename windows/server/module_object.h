// The reference count of an object of the server module, written once for the class factory,
// the enumerators and the automation objects: it starts at the creator's one reference, deletes
// the object when the last is released, and keeps the module loaded (DllCanUnloadNow) while the
// object lives.
//
// A class derives from it beside its COM interface and answers AddRef and Release through
// AddReference and ReleaseReference; QueryOne answers QueryInterface for an object with one
// interface. The count is atomic; everything else follows the deriving class's threading.
#pragma once

#include <windows.h>

#include <atomic>

#include "windows/server/module.h"

namespace korvelin::windows {

class ModuleObject {
 public:
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;

 protected:
  ModuleObject() { AddModuleReference(); }
  virtual ~ModuleObject() { ReleaseModuleReference(); }

  ULONG AddReference() { return ++references_; }
  ULONG ReleaseReference() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // QueryInterface of an object whose only interface (besides IUnknown) is `iid`: `self`,
  // AddRef'd, or E_NOINTERFACE.
  template <typename Interface>
  static HRESULT QueryOne(Interface* self, REFIID iid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != iid) return E_NOINTERFACE;
    *object = self;
    self->AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace korvelin::windows
