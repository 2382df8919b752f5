// A small script host for event handlers in VBScript and JScript: it runs one script file in the
// system's script engine (through IActiveScript), with a Korvelin.Picker whose events call the
// script's handlers. Wine's cscript does not connect event sinks, so script clients that handle
// events run here.
//
//   korvelin_script_host SCRIPT [ARGUMENT...]
//
// The engine follows the file's extension: ".vbs" VBScript, ".js" JScript. The script sees two
// objects:
//   Picker  a new Korvelin.Picker. Its events call the script's function Picker_<EventName>
//           (Picker_OnBeginScan, ...) with the event's arguments, when the script has one. The
//           event interface is the class's default source, found through IProvideClassInfo.
//   Host    Host.Echo TEXT... prints its arguments on one line; Host.Argument(i) is the i-th
//           ARGUMENT (from 0) and Host.ArgumentCount their number.
//
// By-reference text (OnBeginSign's newSignString) reaches a handler as a by-reference variant
// holding the text, the form in which VBScript handlers assign it; what the handler leaves there
// is written back. JScript cannot assign an argument, so a handler's return value, when it returns
// one, is written back into the event's by-reference text instead.
//
// A script error is printed with its line and column, and the host then exits with 1; otherwise
// it exits with 0. Single-threaded: the script, the Picker and its events run on the main thread.
#include <windows.h>

#include <activscp.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>
#include <vector>

#include "windows/common/text.h"

using korvelin::windows::Bstr;
using korvelin::windows::FromBstr;
using korvelin::windows::Narrow;
using korvelin::windows::Widen;
using Microsoft::WRL::ComPtr;

// Missing from MinGW's import libraries.
const IID IID_IActiveScriptParse64 = {
    0xc7ef7658, 0xe1ee, 0x480e, {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};

namespace {

// A script file is source text; anything past a megabyte is not a test script.
constexpr std::size_t kMaxScriptBytes = 1u << 20;

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// An object that lives as long as the host's main function: reference counts are not kept.
template <typename Interface>
class StaticObject : public Interface {
 public:
  virtual ~StaticObject() = default;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// ---- Host: Echo, Argument, ArgumentCount ---------------------------------------------------

class HostObject final : public StaticObject<IDispatch> {
 public:
  explicit HostObject(std::vector<std::wstring> arguments) : arguments_(std::move(arguments)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    return S_OK;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    static const wchar_t* const kMembers[] = {L"Echo", L"Argument", L"ArgumentCount"};
    ids[0] = DISPID_UNKNOWN;
    for (DISPID id = 0; id < 3; ++id) {
      if (::_wcsicmp(names[0], kMembers[id]) == 0) ids[0] = id + 1;
    }
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    if (!params) return E_INVALIDARG;
    if (result) ::VariantInit(result);
    switch (id) {
      case 1: {
        std::string line;
        for (UINT i = params->cArgs; i > 0; --i) {
          VARIANT text;
          ::VariantInit(&text);
          if (FAILED(
                  ::VariantChangeType(&text, &params->rgvarg[i - 1], VARIANT_ALPHABOOL, VT_BSTR))) {
            return DISP_E_TYPEMISMATCH;
          }
          if (!line.empty()) line += ' ';
          line += FromBstr(text.bstrVal);
          ::VariantClear(&text);
        }
        Print(line);
        return S_OK;
      }
      case 2: {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT index;
        ::VariantInit(&index);
        if (FAILED(::VariantChangeType(&index, &params->rgvarg[0], 0, VT_I4))) {
          return DISP_E_TYPEMISMATCH;
        }
        if (index.lVal < 0 || static_cast<std::size_t>(index.lVal) >= arguments_.size()) {
          return DISP_E_BADINDEX;
        }
        if (result) {
          result->vt = VT_BSTR;
          result->bstrVal = ::SysAllocString(arguments_[index.lVal].c_str());
        }
        return S_OK;
      }
      case 3:
        if (result) {
          result->vt = VT_I4;
          result->lVal = static_cast<LONG>(arguments_.size());
        }
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  std::vector<std::wstring> arguments_;
};

// ---- the sink that turns the object's events into calls of the script's handlers -----------

class ScriptEvents final : public StaticObject<IDispatch> {
 public:
  // `prefix` is the object's name in the script; `events` the type of its default source.
  ScriptEvents(IActiveScript* engine, std::wstring prefix, ITypeInfo* events, const IID& iid)
      : engine_(engine), prefix_(std::move(prefix)), events_(events), iid_(iid) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != iid_) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    return S_OK;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

  // The handler's failure is the event's failure: the object that raised it reports it.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                      EXCEPINFO* exception, UINT*) override {
    if (!params) return E_INVALIDARG;
    Bstr name;
    UINT found = 0;
    if (FAILED(events_->GetNames(id, name.Out(), 1, &found)) || found != 1) {
      return DISP_E_MEMBERNOTFOUND;
    }
    ComPtr<IDispatch> script;
    if (FAILED(engine_->GetScriptDispatch(nullptr, script.GetAddressOf()))) return E_UNEXPECTED;
    std::wstring handler = prefix_ + L"_" + name.get();
    LPOLESTR handlerName = handler.data();
    DISPID handlerId = DISPID_UNKNOWN;
    if (FAILED(script->GetIDsOfNames(IID_NULL, &handlerName, 1, LOCALE_USER_DEFAULT, &handlerId))) {
      return S_OK;  // the script does not handle this event
    }

    // The arguments as the handler gets them: by-reference text as a by-reference variant.
    std::vector<VARIANT> arguments(params->rgvarg, params->rgvarg + params->cArgs);
    std::vector<VARIANT> texts(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
      ::VariantInit(&texts[i]);
      if (arguments[i].vt == (VT_BYREF | VT_BSTR)) {
        texts[i].vt = VT_BSTR;
        texts[i].bstrVal = ::SysAllocString(*arguments[i].pbstrVal);
        arguments[i].vt = VT_BYREF | VT_VARIANT;
        arguments[i].pvarVal = &texts[i];
      }
    }
    DISPPARAMS call{arguments.data(), nullptr, params->cArgs, 0};
    VARIANT returned;
    ::VariantInit(&returned);
    const HRESULT hr = script->Invoke(handlerId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                      &call, &returned, exception, nullptr);
    HRESULT written = S_OK;
    for (UINT i = 0; i < params->cArgs; ++i) {
      if (params->rgvarg[i].vt != (VT_BYREF | VT_BSTR)) continue;
      VARIANT& source = returned.vt != VT_EMPTY ? returned : texts[i];
      VARIANT text;
      ::VariantInit(&text);
      if (SUCCEEDED(hr) && SUCCEEDED(written)) {
        written = ::VariantChangeType(&text, &source, 0, VT_BSTR);
        if (SUCCEEDED(written)) {
          ::SysFreeString(*params->rgvarg[i].pbstrVal);
          *params->rgvarg[i].pbstrVal = text.bstrVal;
        }
      }
      ::VariantClear(&texts[i]);
    }
    ::VariantClear(&returned);
    return FAILED(hr) ? hr : written;
  }

 private:
  IActiveScript* engine_;
  std::wstring prefix_;
  ITypeInfo* events_;
  IID iid_;
};

// ---- the site ------------------------------------------------------------------------------

class Site final : public StaticObject<IActiveScriptSite> {
 public:
  Site(IDispatch* picker, IDispatch* host) : picker_(picker), host_(host) {}
  bool Failed() const { return failed_; }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IActiveScriptSite) return E_NOINTERFACE;
    *object = static_cast<IActiveScriptSite*>(this);
    return S_OK;
  }
  STDMETHODIMP GetLCID(LCID* lcid) override {
    if (!lcid) return E_POINTER;
    *lcid = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** unknown,
                           ITypeInfo** info) override {
    if (info) *info = nullptr;
    if (unknown) *unknown = nullptr;
    IDispatch* item = nullptr;
    if (name && ::_wcsicmp(name, L"Picker") == 0) item = picker_;
    if (name && ::_wcsicmp(name, L"Host") == 0) item = host_;
    if (!item) return TYPE_E_ELEMENTNOTFOUND;
    if ((mask & SCRIPTINFO_IUNKNOWN) && unknown) {
      *unknown = item;
      item->AddRef();
    }
    if ((mask & SCRIPTINFO_ITYPEINFO) && info) item->GetTypeInfo(0, LOCALE_USER_DEFAULT, info);
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    failed_ = true;
    EXCEPINFO exception{};
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    error->GetExceptionInfo(&exception);
    error->GetSourcePosition(&context, &line, &column);
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    std::string description = FromBstr(exception.bstrDescription);
    if (description.empty()) description = Hex(exception.scode);
    Print("script error at line " + std::to_string(line + 1) + ", column " +
          std::to_string(column + 1) + ": " + description);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

 private:
  IDispatch* picker_;
  IDispatch* host_;
  bool failed_ = false;
};

// The default source interface of an object's class, through IProvideClassInfo.
ComPtr<ITypeInfo> DefaultSource(IUnknown* object) {
  ComPtr<IProvideClassInfo> provider;
  ComPtr<ITypeInfo> coclass;
  ComPtr<ITypeInfo> source;
  if (FAILED(object->QueryInterface(IID_IProvideClassInfo,
                                    reinterpret_cast<void**>(provider.GetAddressOf()))) ||
      FAILED(provider->GetClassInfo(coclass.GetAddressOf()))) {
    return source;
  }
  TYPEATTR* attr = nullptr;
  if (FAILED(coclass->GetTypeAttr(&attr))) return source;
  for (UINT i = 0; i < attr->cImplTypes && !source; ++i) {
    INT flags = 0;
    HREFTYPE reference = 0;
    coclass->GetImplTypeFlags(i, &flags);
    if ((flags & IMPLTYPEFLAG_FDEFAULT) && (flags & IMPLTYPEFLAG_FSOURCE) &&
        SUCCEEDED(coclass->GetRefTypeOfImplType(i, &reference))) {
      coclass->GetRefTypeInfo(reference, source.GetAddressOf());
    }
  }
  coclass->ReleaseTypeAttr(attr);
  return source;
}

bool ReadScript(const wchar_t* path, std::wstring& text) {
  FILE* file = ::_wfopen(path, L"rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, read);
    if (bytes.size() > kMaxScriptBytes) break;
  }
  std::fclose(file);
  if (bytes.size() > kMaxScriptBytes) return false;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  text = Widen(bytes);
  return true;
}

int RunScript(const std::wstring& path, std::vector<std::wstring> arguments) {
  const std::string where = Narrow(path) + ": ";
  const std::size_t dot = path.find_last_of(L'.');
  const std::wstring extension = dot == std::wstring::npos ? L"" : path.substr(dot);
  const wchar_t* language = ::_wcsicmp(extension.c_str(), L".vbs") == 0  ? L"VBScript"
                            : ::_wcsicmp(extension.c_str(), L".js") == 0 ? L"JScript"
                                                                         : nullptr;
  if (!language) {
    Print(where + "the extension names no script language (.vbs or .js)");
    return 2;
  }
  std::wstring code;
  if (!ReadScript(path.c_str(), code)) {
    Print(where + "cannot read the script, or it is larger than a megabyte");
    return 2;
  }

  CLSID engineClass{};
  ComPtr<IActiveScript> engine;
  ComPtr<IActiveScriptParse64> parser;
  HRESULT hr = ::CLSIDFromProgID(language, &engineClass);
  if (SUCCEEDED(hr)) {
    hr = ::CoCreateInstance(engineClass, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                            reinterpret_cast<void**>(engine.GetAddressOf()));
  }
  if (SUCCEEDED(hr)) {
    hr = engine->QueryInterface(IID_IActiveScriptParse64,
                                reinterpret_cast<void**>(parser.GetAddressOf()));
  }
  if (FAILED(hr)) {
    Print(where + "the " + Narrow(language) + " engine cannot be loaded: " + Hex(hr));
    return 1;
  }

  CLSID pickerClass{};
  ComPtr<IDispatch> picker;
  hr = ::CLSIDFromProgID(L"Korvelin.Picker", &pickerClass);
  if (SUCCEEDED(hr)) {
    hr = ::CoCreateInstance(pickerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                            reinterpret_cast<void**>(picker.GetAddressOf()));
  }
  if (FAILED(hr)) {
    Print(where + "Korvelin.Picker cannot be created: " + Hex(hr));
    return 1;
  }
  ComPtr<ITypeInfo> source = DefaultSource(picker.Get());
  TYPEATTR* sourceAttr = nullptr;
  if (!source || FAILED(source->GetTypeAttr(&sourceAttr))) {
    Print(where + "Korvelin.Picker names no default event interface");
    return 1;
  }
  const IID sourceIid = sourceAttr->guid;
  source->ReleaseTypeAttr(sourceAttr);

  HostObject host(std::move(arguments));
  Site site(picker.Get(), &host);
  ScriptEvents events(engine.Get(), L"Picker", source.Get(), sourceIid);
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  hr = picker.As(&container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(sourceIid, point.GetAddressOf());
  if (SUCCEEDED(hr)) hr = point->Advise(&events, &cookie);
  if (FAILED(hr)) {
    Print(where + "the Picker's events cannot be connected: " + Hex(hr));
    return 1;
  }
  // The sink and the site go with this function: the Picker and the engine let go of them first.
  struct Disconnect {
    IConnectionPoint* point;
    DWORD cookie;
    IActiveScript* engine;
    ~Disconnect() {
      point->Unadvise(cookie);
      engine->Close();
    }
  } disconnect{point.Get(), cookie, engine.Get()};

  hr = engine->SetScriptSite(&site);
  if (SUCCEEDED(hr)) hr = parser->InitNew();
  if (SUCCEEDED(hr)) hr = engine->AddNamedItem(L"Picker", SCRIPTITEM_ISVISIBLE);
  if (SUCCEEDED(hr)) hr = engine->AddNamedItem(L"Host", SCRIPTITEM_ISVISIBLE);
  if (SUCCEEDED(hr)) hr = engine->SetScriptState(SCRIPTSTATE_STARTED);
  if (FAILED(hr)) {
    Print(where + "the script engine cannot be started: " + Hex(hr));
    return 1;
  }
  // In the started state the text runs as it is parsed; handlers are called from within it.
  EXCEPINFO exception{};
  hr = parser->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE,
                               nullptr, &exception);
  ::SysFreeString(exception.bstrSource);
  ::SysFreeString(exception.bstrDescription);
  ::SysFreeString(exception.bstrHelpFile);
  const bool failed = FAILED(hr) || site.Failed();
  if (FAILED(hr) && !site.Failed()) Print(where + "the script failed: " + Hex(hr));
  return failed ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    Print("usage: korvelin_script_host SCRIPT [ARGUMENT...]");
    return 2;
  }
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    Print("CoInitializeEx failed");
    return 1;
  }
  const int status = RunScript(argv[1], std::vector<std::wstring>(argv + 2, argv + argc));
  ::CoUninitialize();
  return status;
}
