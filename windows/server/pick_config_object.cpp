// The automation PickConfig: _PickConfig over the component's PickConfig. The elements it returns
// are those of the loaded configuration itself.
#include <windows.h>

#include <msxml2.h>

#include "config/pick_config.h"
#include "korvelin.h"
#include "windows/common/text.h"
#include "windows/server/dual_object.h"
#include "windows/server/error_info.h"
#include "windows/server/objects.h"
#include "windows/xml/msxml_access.h"

namespace korvelin::windows {
namespace {

// Each method catches everything and reports it through ReportCurrentError, because a C++
// exception must not cross a COM call. DualObject supplies the reference count and the IDispatch
// half.
class PickConfigObject final : public DualObject<_PickConfig> {
 public:
  PickConfigObject() : DualObject<_PickConfig>(IID__PickConfig) {}

  STDMETHODIMP GetFrame(BSTR* frameName, IXMLDOMElement** result) override {
    // The three getters differ only in the member function they name; Lookup does the pointer
    // checks, the string conversion and the error reporting for them.
    return Lookup(&config::PickConfig::GetFrame, frameName, result);
  }
  STDMETHODIMP GetTitleBar(BSTR* frameName, IXMLDOMElement** result) override {
    return Lookup(&config::PickConfig::GetTitleBar, frameName, result);
  }
  STDMETHODIMP GetDetailBarTemplate(BSTR* frameName, IXMLDOMElement** result) override {
    return Lookup(&config::PickConfig::GetDetailBarTemplate, frameName, result);
  }
  STDMETHODIMP Init(BSTR pickCfgFile) override {
    try {
      config_.Init(FromBstr(pickCfgFile));
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__PickConfig);
    }
  }

 private:
  // The name is by reference and left as it is.
  HRESULT Lookup(xml::Element (config::PickConfig::*lookup)(const std::string&) const,
                 BSTR* frameName, IXMLDOMElement** result) {
    // A null pointer is answered with the bare code, without error information. Past this point
    // the result is null until the lookup succeeds, so a failed call leaves no stale element with
    // the client.
    if (!result || !frameName) return E_POINTER;
    *result = nullptr;
    try {
      *result = xml::msxml::NativeElement((config_.*lookup)(FromBstr(*frameName)));
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__PickConfig);
    }
  }

  // Default-constructed with the object and filled by Init; a getter called earlier works on that
  // initial state.
  config::PickConfig config_;
};

}  // namespace

IDispatch* NewPickConfigObject() {
  try {
    return static_cast<_PickConfig*>(new PickConfigObject());
  } catch (...) {
    // The factory turns nullptr into E_OUTOFMEMORY, so whatever the constructor throws reaches the
    // client as that code.
    return nullptr;
  }
}

}  // namespace korvelin::windows
