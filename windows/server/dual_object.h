// The common half of the module's automation objects: reference counting that keeps the module
// loaded (module_object.h), IDispatch through the module's type library (the vtable half of the
// dual interface does the work), and ISupportErrorInfo for that interface.
//
// A class derives with its dual interface and answers QueryInterface for its other interfaces
// itself. Apartment-threaded: the reference count is atomic, everything else runs on the thread
// that created the object.
#pragma once

#include <windows.h>

#include <oaidl.h>
#include <oleauto.h>

#include "windows/server/module_object.h"

namespace korvelin::windows {

template <typename Interface>
class DualObject : public Interface, public ISupportErrorInfo, public ModuleObject {
 public:
  explicit DualObject(REFIID iid) : iid_(iid) {}
  ~DualObject() override {
    if (vtableInfo_) vtableInfo_->Release();
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == iid_) {
      *object = static_cast<Interface*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else {
      *object = QueryOther(riid);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddReference(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseReference(); }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* dispatchInfo = ModuleTypeInfo(iid_);
    if (!dispatchInfo) return TYPE_E_ELEMENTNOTFOUND;
    *info = dispatchInfo;
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    ITypeInfo* info = VtableInfo();
    if (!info) return TYPE_E_ELEMENTNOTFOUND;
    return ::DispGetIDsOfNames(info, names, count, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override {
    ITypeInfo* info = VtableInfo();
    if (!info) return TYPE_E_ELEMENTNOTFOUND;
    ::SetErrorInfo(0, nullptr);
    return info->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception,
                        argumentError);
  }

  // ISupportErrorInfo
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == iid_ ? S_OK : S_FALSE;
  }

 protected:
  // Further interfaces of the class, or nullptr.
  virtual void* QueryOther(REFIID) { return nullptr; }
  REFIID iid() const { return iid_; }

 private:
  // The interface half of the dual interface, whose vtable ITypeInfo::Invoke calls.
  ITypeInfo* VtableInfo() {
    if (vtableInfo_) return vtableInfo_;
    ITypeInfo* dispatchInfo = ModuleTypeInfo(iid_);
    if (!dispatchInfo) return nullptr;
    HREFTYPE reference = 0;
    ITypeInfo* vtable = nullptr;
    if (SUCCEEDED(dispatchInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference))) {
      dispatchInfo->GetRefTypeInfo(reference, &vtable);
    }
    dispatchInfo->Release();
    vtableInfo_ = vtable;
    return vtableInfo_;
  }

  const IID iid_;
  ITypeInfo* vtableInfo_ = nullptr;
};

}  // namespace korvelin::windows
