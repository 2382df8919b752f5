// The class factories of the two creatable classes, and the module's entry points that COM calls:
// DllMain, DllGetClassObject and DllCanUnloadNow.
#include <windows.h>

#include <new>

#include "korvelin.h"
#include "windows/server/module.h"
#include "windows/server/module_object.h"
#include "windows/server/objects.h"

namespace korvelin::windows {
namespace {

// One factory class serves both creatable classes: the function passed in decides what
// CreateInstance makes. Its own reference count keeps the module loaded while a client holds the
// factory.
class ClassFactory final : public IClassFactory, public ModuleObject {
 public:
  explicit ClassFactory(IDispatch* (*create)()) : create_(create) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return QueryOne<IClassFactory>(this, IID_IClassFactory, riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddReference(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseReference(); }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IDispatch* created = create_();
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->QueryInterface(riid, object);
    // The new object starts with one reference and a successful QueryInterface adds the client's.
    // Dropping the first leaves the client as sole owner, or deletes the object when it doesn't
    // support riid.
    created->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      // A lock goes into the same count as live objects, so each lock must be matched by one
      // unlock before DllCanUnloadNow can answer S_OK.
      AddModuleReference();
    } else {
      ReleaseModuleReference();
    }
    return S_OK;
  }

 private:
  IDispatch* (*create_)();
};

}  // namespace
}  // namespace korvelin::windows

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Stored at attach because ModulePath, and through it the loading of the type library, reads
    // this handle later.
    korvelin::windows::SetModuleHandle(instance);
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  using namespace korvelin::windows;
  if (!object) return E_POINTER;
  *object = nullptr;
  IDispatch* (*create)() = nullptr;
  if (clsid == CLSID_Picker) {
    create = &NewPickerObject;
  } else if (clsid == CLSID_PickConfig) {
    create = &NewPickConfigObject;
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  ClassFactory* factory = new (std::nothrow) ClassFactory(create);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, object);
  // As in CreateInstance: after a failed QueryInterface the count goes from 1 to 0 here and the
  // factory is deleted.
  factory->Release();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return korvelin::windows::ModuleInUse() ? S_FALSE : S_OK;
}
