// A compiled client of Korvelin.dll, written as a C++ front end uses it: the Picker created by its
// ProgID and called through the vtable of its dual interface, sinks connected to __Picker that see
// every event with its arguments, and the failures that reach a client as COM errors with their
// descriptions.
//
//   korvelin_event_client failures
//     Needs no host application: the connection point and its enumerators, GetResult before any
//     run (a COM error with its description, through IErrorInfo and through IDispatch), a run
//     that cannot attach (HasErr with the attach failure, no event), a configuration lookup
//     before Init.
//   korvelin_event_client run DRAWING CONFIG SIGN-LIST SIGN-STRING EVENTS RESULT
//     Needs the running host application: one run with pick, sign and split. The first sink
//     writes every event to EVENTS, one line each, in the format of `korvelin run --events`, and
//     hands SIGN-STRING back from each OnBeginSign; a second sink checks that it sees the same
//     events and the first sink's sign string. The result document is saved to RESULT. Then the XML
//     boundary: the returned document is the Picker's own and its event elements are live
//     elements of it; both stay readable after a later run that fails before its result, and
//     after one that replaces it.
//
// Ends with "N passed, N failed"; the exit code is 0 only when nothing failed.
#include <windows.h>

#include <msxml2.h>
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <initguid.h>

#include "korvelin.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/event_line.h"
#include "windows/common/text.h"
#include "windows/tests/check.h"

using korvelin::windows::Bstr;
using korvelin::windows::FromBstr;
using korvelin::windows::Narrow;
using korvelin::windows::Widen;
using korvelin::windows::test::Checks;
using Microsoft::WRL::ComPtr;

namespace {

Checks checks;

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The event interface's members in dispatch-id order (1 to 14) and the argument kinds each is
// raised with, first argument first.
struct EventKind {
  const char* name;
  std::vector<VARTYPE> arguments;
};
const EventKind kEvents[] = {
    {"OnBeginScan", {VT_I4}},
    {"OnScan", {VT_I4, VT_I4}},
    {"OnEndScan", {}},
    {"OnBeginPick", {VT_I4}},
    {"OnPick", {VT_I4, VT_I4}},
    {"OnEndPick", {VT_DISPATCH}},
    {"OnBeginPickDetail", {VT_I4}},
    {"OnPickDetail", {VT_I4, VT_I4}},
    {"OnEndPickDetail", {VT_DISPATCH}},
    {"OnBeginSign", {VT_I4, VT_BYREF | VT_BSTR}},
    {"OnSign", {VT_I4, VT_I4}},
    {"OnEndSign", {}},
    {"OnBeginSplit", {VT_BSTR}},
    {"OnEndSplit", {}},
};
constexpr DISPID kOnEndPick = 6;

std::string ElementXml(IDispatch* object) {
  ComPtr<IXMLDOMNode> node;
  if (!object || FAILED(object->QueryInterface(IID_IXMLDOMNode,
                                               reinterpret_cast<void**>(node.GetAddressOf())))) {
    return "(not an XML node)";
  }
  Bstr xml;
  node->get_xml(xml.Out());
  return xml.Utf8();
}

std::string NodeName(IXMLDOMNode* node) {
  Bstr name;
  if (!node || FAILED(node->get_nodeName(name.Out()))) return std::string();
  return name.Utf8();
}

// A sink of __Picker. Each event becomes one line "Name<TAB>argument..."; an OnBeginSign gets
// `signString` written into its by-reference argument, unless the sink only watches. The sink
// keeps the elements of OnEndPick, to look at them after the run.
class EventSink final : public IDispatch {
 public:
  EventSink(std::string name, const std::string* signString)
      : name_(std::move(name)), signString_(signString) {}
  virtual ~EventSink() = default;

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<std::string>& SignStringsOnEntry() const { return signStringsOnEntry_; }
  const std::vector<ComPtr<IXMLDOMElement>>& PickElements() const { return pickElements_; }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID___Picker) {
      return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  // Lives on the stack of the program; the Picker's references do not own it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    const std::string at = name_ + ": event " + std::to_string(id) + ": ";
    if (id < 1 || id > 14 || !params) {
      checks.Check(false, at + "not an event of __Picker");
      return DISP_E_MEMBERNOTFOUND;
    }
    const EventKind& kind = kEvents[id - 1];
    checks.Check((flags & DISPATCH_METHOD) != 0, at + "raised as a method call");
    checks.Check(params->cNamedArgs == 0, at + "no named arguments");
    if (params->cArgs != kind.arguments.size()) {
      checks.Check(false, at + std::to_string(params->cArgs) + " arguments");
      return S_OK;
    }
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < kind.arguments.size(); ++i) {
      // Automation passes the arguments last first.
      VARIANT& argument = params->rgvarg[kind.arguments.size() - 1 - i];
      if (argument.vt != kind.arguments[i]) {
        checks.Check(false, at + "argument " + std::to_string(i) + " has type " +
                                std::to_string(argument.vt));
        return S_OK;
      }
      switch (argument.vt) {
        case VT_I4:
          arguments.push_back(std::to_string(argument.lVal));
          break;
        case VT_BSTR:
          arguments.push_back(FromBstr(argument.bstrVal));
          break;
        case VT_DISPATCH:
          arguments.push_back(ElementXml(argument.pdispVal));
          KeepElement(id, argument.pdispVal);
          break;
        case VT_BYREF | VT_BSTR: {
          signStringsOnEntry_.push_back(FromBstr(*argument.pbstrVal));
          if (signString_) {
            const std::wstring text = Widen(*signString_);
            checks.Check(::SysReAllocString(argument.pbstrVal, text.c_str()) != FALSE,
                         at + "the sign string is written back");
          }
          arguments.push_back(FromBstr(*argument.pbstrVal));
          break;
        }
        default:
          arguments.emplace_back();
          break;
      }
    }
    lines_.push_back(korvelin::EventLine(kind.name, arguments));
    return S_OK;
  }

 private:
  // The elements of OnEndPick are the run's own: the "Props" the title-bar step has just put into
  // the frame's "Pick".
  void KeepElement(DISPID id, IDispatch* object) {
    if (id != kOnEndPick) return;
    ComPtr<IXMLDOMElement> element;
    object->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element.GetAddressOf()));
    checks.Check(element != nullptr, name_ + ": OnEndPick passes an IXMLDOMElement");
    if (!element) return;
    ComPtr<IXMLDOMNode> parent;
    element->get_parentNode(parent.GetAddressOf());
    checks.Check(NodeName(parent.Get()) == "Pick",
                 name_ + ": OnEndPick's element is already in the frame's Pick, not a copy");
    pickElements_.push_back(element);
  }

  std::string name_;
  const std::string* signString_;
  std::vector<std::string> lines_;
  std::vector<std::string> signStringsOnEntry_;
  std::vector<ComPtr<IXMLDOMElement>> pickElements_;
};

// The description the object left for the call that just failed, through ISupportErrorInfo and
// IErrorInfo as a C++ client reads it; "" when it left none.
std::string ErrorDescription(IUnknown* object, REFIID iid) {
  ComPtr<ISupportErrorInfo> support;
  if (FAILED(object->QueryInterface(IID_ISupportErrorInfo,
                                    reinterpret_cast<void**>(support.GetAddressOf()))) ||
      support->InterfaceSupportsErrorInfo(iid) != S_OK) {
    return std::string();
  }
  ComPtr<IErrorInfo> info;
  if (::GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) return std::string();
  Bstr description;
  Bstr source;
  info->GetDescription(description.Out());
  info->GetSource(source.Out());
  checks.Check(source.Utf8() == "Korvelin", "the error's source is Korvelin: " + source.Utf8());
  return description.Utf8();
}

ComPtr<_Picker> NewPicker() {
  CLSID clsid{};
  HRESULT hr = ::CLSIDFromProgID(L"Korvelin.Picker", &clsid);
  checks.Check(SUCCEEDED(hr) && IsEqualCLSID(clsid, CLSID_Picker),
               "Korvelin.Picker names the Picker class: " + Hex(hr));
  ComPtr<_Picker> picker;
  hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Picker,
                          reinterpret_cast<void**>(picker.GetAddressOf()));
  checks.Check(SUCCEEDED(hr) && picker, "a Picker is created by its ProgID: " + Hex(hr));
  return picker;
}

ComPtr<IConnectionPoint> EventPoint(_Picker* picker) {
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  picker->QueryInterface(IID_IConnectionPointContainer,
                         reinterpret_cast<void**>(container.GetAddressOf()));
  checks.Check(container != nullptr, "the Picker is a connection point container");
  if (!container) return point;
  const HRESULT hr = container->FindConnectionPoint(DIID___Picker, point.GetAddressOf());
  checks.Check(SUCCEEDED(hr) && point, "the Picker has a connection point for __Picker");
  return point;
}

bool Connected(IConnectionPoint* point, DWORD cookie) {
  ComPtr<IEnumConnections> connections;
  if (FAILED(point->EnumConnections(connections.GetAddressOf()))) return false;
  CONNECTDATA data{};
  ULONG fetched = 0;
  bool found = false;
  while (connections->Next(1, &data, &fetched) == S_OK && fetched == 1) {
    found |= data.dwCookie == cookie;
    if (data.pUnk) data.pUnk->Release();
  }
  return found;
}

// ---- failures: no host ---------------------------------------------------------------------

void Failures() {
  // The sink outlives the Picker, whose connection point may still hold it.
  EventSink sink("sink", nullptr);
  ComPtr<_Picker> picker = NewPicker();
  if (!picker) return;

  // The event interface as a script host finds it: the class's default source.
  ComPtr<IProvideClassInfo> classInfo;
  picker->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(classInfo.GetAddressOf()));
  checks.Check(classInfo != nullptr, "the Picker provides its class information");
  if (classInfo) {
    ComPtr<ITypeInfo> coclass;
    classInfo->GetClassInfo(coclass.GetAddressOf());
    bool sourceFound = false;
    TYPEATTR* attr = nullptr;
    if (coclass && SUCCEEDED(coclass->GetTypeAttr(&attr))) {
      for (UINT i = 0; i < attr->cImplTypes; ++i) {
        INT flags = 0;
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> implemented;
        TYPEATTR* implementedAttr = nullptr;
        coclass->GetImplTypeFlags(i, &flags);
        coclass->GetRefTypeOfImplType(i, &reference);
        if ((flags & IMPLTYPEFLAG_FSOURCE) && (flags & IMPLTYPEFLAG_FDEFAULT) &&
            SUCCEEDED(coclass->GetRefTypeInfo(reference, implemented.GetAddressOf())) &&
            SUCCEEDED(implemented->GetTypeAttr(&implementedAttr))) {
          sourceFound = IsEqualIID(implementedAttr->guid, DIID___Picker);
          implemented->ReleaseTypeAttr(implementedAttr);
        }
      }
      coclass->ReleaseTypeAttr(attr);
    }
    checks.Check(sourceFound, "the class's default source is __Picker");
  }

  ComPtr<IConnectionPoint> point = EventPoint(picker.Get());
  if (!point) return;
  IID iid{};
  point->GetConnectionInterface(&iid);
  checks.Check(IsEqualIID(iid, DIID___Picker), "the point's interface is __Picker");
  ComPtr<IConnectionPointContainer> container;
  picker->QueryInterface(IID_IConnectionPointContainer,
                         reinterpret_cast<void**>(container.GetAddressOf()));
  ComPtr<IConnectionPoint> other;
  checks.Check(
      container->FindConnectionPoint(IID_IDispatch, other.GetAddressOf()) == CONNECT_E_NOCONNECTION,
      "no connection point for another interface");
  ComPtr<IEnumConnectionPoints> points;
  IConnectionPoint* listed = nullptr;
  ULONG fetched = 0;
  container->EnumConnectionPoints(points.GetAddressOf());
  checks.Check(points && points->Next(1, &listed, &fetched) == S_OK && listed,
               "the container lists its connection point");
  if (listed) {
    IID listedIid{};
    listed->GetConnectionInterface(&listedIid);
    checks.Check(IsEqualIID(listedIid, DIID___Picker), "the listed point is __Picker's");
    listed->Release();
  }

  DWORD cookie = 0;
  checks.Check(SUCCEEDED(point->Advise(&sink, &cookie)) && cookie != 0, "a sink connects");
  checks.Check(Connected(point.Get(), cookie), "the point lists the connected sink");

  // GetResult before any run: a COM error whose description says why, and HasErr stays false.
  Bstr text;
  HRESULT hr = picker->GetResult(text.Out());
  checks.Check(FAILED(hr), "GetResult before a run fails: " + Hex(hr));
  const std::string description = ErrorDescription(picker.Get(), IID__Picker);
  checks.Check(Contains(description, "no result document"),
               "GetResult's error info says why: " + description);
  VARIANT_BOOL hasErr = VARIANT_TRUE;
  picker->get_HasErr(&hasErr);
  checks.Check(hasErr == VARIANT_FALSE, "GetResult's failure leaves HasErr false");

  // The same failure through IDispatch, as a late-bound client sees it.
  DISPID getResult = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(L"GetResult");
  picker->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &getResult);
  checks.Check(getResult == 0x60030007, "GetResult's dispatch id");
  DISPPARAMS none{};
  VARIANT result;
  ::VariantInit(&result);
  EXCEPINFO exception{};
  hr = picker->Invoke(getResult, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result,
                      &exception, nullptr);
  if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
  checks.Check(hr == DISP_E_EXCEPTION, "GetResult through IDispatch is an exception: " + Hex(hr));
  checks.Check(Contains(FromBstr(exception.bstrDescription), "no result document"),
               "the exception's description: " + FromBstr(exception.bstrDescription));
  ::SysFreeString(exception.bstrSource);
  ::SysFreeString(exception.bstrDescription);
  ::SysFreeString(exception.bstrHelpFile);
  ::VariantClear(&result);

  // A run without a running host: no result, HasErr with the attach failure, no event.
  Bstr drawing(std::string_view("C:\\nowhere\\drawing.dxf"));
  Bstr empty;
  ComPtr<IXMLDOMDocument2> document;
  hr = picker->Excute(drawing.get(), empty.get(), VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE,
                      empty.get(), document.GetAddressOf());
  checks.Check(hr == S_OK, "Excute without a host returns normally: " + Hex(hr));
  checks.Check(!document, "Excute without a host returns nothing");
  picker->get_HasErr(&hasErr);
  checks.Check(hasErr != VARIANT_FALSE, "Excute without a host sets HasErr");
  Bstr errDescription;
  picker->get_ErrDescription(errDescription.Out());
  checks.Check(Contains(errDescription.Utf8(), "AutoCAD.Application"),
               "the attach failure names the host: " + errDescription.Utf8());
  checks.Check(sink.Lines().empty(), "a run that cannot attach raises no event");

  checks.Check(point->Unadvise(cookie) == S_OK, "the sink disconnects");
  checks.Check(!Connected(point.Get(), cookie), "the point no longer lists it");
  checks.Check(point->Unadvise(cookie) == CONNECT_E_NOCONNECTION, "a second disconnect is refused");

  // A configuration lookup before Init: the third failure that reaches the client.
  ComPtr<_PickConfig> config;
  CLSID configClass{};
  ::CLSIDFromProgID(L"Korvelin.PickConfig", &configClass);
  ::CoCreateInstance(configClass, nullptr, CLSCTX_INPROC_SERVER, IID__PickConfig,
                     reinterpret_cast<void**>(config.GetAddressOf()));
  checks.Check(config != nullptr, "a PickConfig is created by its ProgID");
  if (config) {
    Bstr frame(std::string_view("A3"));
    ComPtr<IXMLDOMElement> element;
    hr = config->GetFrame(frame.InOut(), element.GetAddressOf());
    checks.Check(FAILED(hr), "a lookup before Init fails: " + Hex(hr));
    checks.Check(!ErrorDescription(config.Get(), IID__PickConfig).empty(),
                 "the lookup's error has a description");
  }
}

// ---- a run against the host ----------------------------------------------------------------

std::string ReadText(const std::wstring& path) {
  std::string text;
  FILE* file = ::_wfopen(path.c_str(), L"rb");
  if (!file) return text;
  char buffer[4096];
  std::size_t read = 0;
  // The sign list is a small file; a megabyte is far beyond any.
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20)) {
    text.append(buffer, read);
  }
  std::fclose(file);
  return text;
}

bool WriteText(const std::wstring& path, const std::string& text) {
  FILE* file = ::_wfopen(path.c_str(), L"wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

std::string ResultText(_Picker* picker) {
  Bstr text;
  const HRESULT hr = picker->GetResult(text.Out());
  return SUCCEEDED(hr) ? text.Utf8() : "(GetResult failed: " + Hex(hr) + ")";
}

// The document's text without the line break MSXML ends it with, as GetResult gives it.
std::string DocumentXml(IXMLDOMDocument2* document) {
  Bstr text;
  if (!document || FAILED(document->get_xml(text.Out()))) return "(unreadable)";
  std::string xml = text.Utf8();
  while (!xml.empty() && (xml.back() == '\n' || xml.back() == '\r')) xml.pop_back();
  return xml;
}

void Run(const std::wstring& drawing, const std::wstring& config, const std::wstring& signList,
         const std::string& signString, const std::wstring& eventsFile,
         const std::wstring& resultFile) {
  EventSink first("first sink", &signString);
  EventSink second("second sink", nullptr);
  ComPtr<_Picker> picker = NewPicker();
  if (!picker) return;
  ComPtr<IConnectionPoint> point = EventPoint(picker.Get());
  if (!point) return;
  DWORD firstCookie = 0;
  DWORD secondCookie = 0;
  checks.Check(SUCCEEDED(point->Advise(&first, &firstCookie)) &&
                   SUCCEEDED(point->Advise(&second, &secondCookie)),
               "two sinks connect");

  const std::string signXml = ReadText(signList);
  checks.Check(!signXml.empty(), "the sign list is read");
  Bstr drawingText(drawing);
  Bstr configText(config);
  Bstr signText(signXml);
  ComPtr<IXMLDOMDocument2> document;
  const HRESULT hr = picker->Excute(drawingText.get(), configText.get(), VARIANT_TRUE, VARIANT_TRUE,
                                    VARIANT_TRUE, signText.get(), document.GetAddressOf());
  checks.Check(hr == S_OK && document, "Excute returns the result document: " + Hex(hr));
  VARIANT_BOOL hasErr = VARIANT_TRUE;
  Bstr errDescription;
  picker->get_HasErr(&hasErr);
  picker->get_ErrDescription(errDescription.Out());
  checks.Check(hasErr == VARIANT_FALSE, "the run has no error: " + errDescription.Utf8());

  std::string events;
  for (const std::string& line : first.Lines()) events += line + "\n";
  checks.Check(WriteText(eventsFile, events), "the events are written");
  const std::string resultXml = DocumentXml(document.Get());
  VARIANT destination;
  ::VariantInit(&destination);
  destination.vt = VT_BSTR;
  destination.bstrVal = ::SysAllocString(resultFile.c_str());
  checks.Check(document && SUCCEEDED(document->save(destination)), "the result document is saved");
  ::VariantClear(&destination);

  // Sinks are called in the order they connected, each with what the one before left.
  checks.Check(!first.Lines().empty() && first.Lines() == second.Lines(),
               "both sinks see the same events in the same order");
  checks.Check(!first.SignStringsOnEntry().empty(), "OnBeginSign is raised");
  for (const std::string& entry : first.SignStringsOnEntry()) {
    checks.Check(entry.empty(), "the sign string is empty on entry: " + entry);
  }
  for (const std::string& entry : second.SignStringsOnEntry()) {
    checks.Check(entry == signString, "the second sink sees the first one's sign string: " + entry);
  }

  // The returned document is the Picker's own result document, not a copy of it.
  checks.Check(ResultText(picker.Get()) == resultXml, "GetResult is the returned document's text");
  checks.Check(Contains(resultXml, signString.substr(signString.rfind(',') + 1)),
               "the result holds the property of the sign string's entry");
  ComPtr<IXMLDOMElement> root;
  document->get_documentElement(root.GetAddressOf());
  checks.Check(root && NodeName(root.Get()) == "PickResult", "the document's root is PickResult");
  if (root) {
    VARIANT mark;
    ::VariantInit(&mark);
    mark.vt = VT_BSTR;
    mark.bstrVal = ::SysAllocString(L"client");
    Bstr attribute(std::string_view("Reader"));
    root->setAttribute(attribute.get(), mark);
    ::VariantClear(&mark);
    checks.Check(Contains(ResultText(picker.Get()), "Reader=\"client\""),
                 "a change to the returned document shows in GetResult");
    root->removeAttribute(attribute.get());
  }

  // The elements passed to OnEndPick are live: the sign step that came after the event added
  // its properties to them, and they stand in the returned document.
  checks.Check(!first.PickElements().empty(), "OnEndPick passed elements");
  for (const ComPtr<IXMLDOMElement>& props : first.PickElements()) {
    Bstr xml;
    props->get_xml(xml.Out());
    checks.Check(Contains(xml.Utf8(), signString.substr(signString.rfind(',') + 1)),
                 "OnEndPick's element holds what the sign step added after the event");
    Bstr name(std::string_view("Seen"));
    VARIANT yes;
    ::VariantInit(&yes);
    yes.vt = VT_BSTR;
    yes.bstrVal = ::SysAllocString(L"1");
    props->setAttribute(name.get(), yes);
    ::VariantClear(&yes);
  }
  const std::string marked = DocumentXml(document.Get());
  std::size_t seen = 0;
  for (std::size_t at = marked.find("<Props Seen=\"1\""); at != std::string::npos;
       at = marked.find("<Props Seen=\"1\"", at + 1)) {
    ++seen;
  }
  checks.Check(seen == first.PickElements().size(),
               "each OnEndPick element is a Props element of the returned document");

  // A later run that fails before it has a result document leaves the document in place: the
  // client reads it, GetResult gives it, its elements are still live.
  Bstr missing(drawing + L".missing.dxf");
  ComPtr<IXMLDOMDocument2> nothing;
  picker->Excute(missing.get(), configText.get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                 signText.get(), nothing.GetAddressOf());
  picker->get_HasErr(&hasErr);
  checks.Check(!nothing && hasErr != VARIANT_FALSE, "a run on a missing drawing fails");
  checks.Check(DocumentXml(document.Get()) == marked, "the returned document is still readable");
  checks.Check(ResultText(picker.Get()) == marked, "GetResult still gives it");
  if (!first.PickElements().empty()) {
    ComPtr<IXMLDOMNode> parent;
    first.PickElements().front()->get_parentNode(parent.GetAddressOf());
    checks.Check(NodeName(parent.Get()) == "Pick", "its event elements are still in place");
  }

  // The next run that gets as far as its result document replaces the Picker's own: GetResult
  // gives the new one, and the client's old document stays as it was, still readable.
  point->Unadvise(secondCookie);
  ComPtr<IXMLDOMDocument2> next;
  picker->Excute(drawingText.get(), configText.get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                 signText.get(), next.GetAddressOf());
  checks.Check(next && next.Get() != document.Get(), "the next run returns a new document");
  if (next) {
    checks.Check(ResultText(picker.Get()) == DocumentXml(next.Get()),
                 "GetResult gives the next run's document");
  }
  checks.Check(DocumentXml(document.Get()) == marked,
               "the earlier document is still readable and unchanged");
  point->Unadvise(firstCookie);
  point->Unadvise(firstCookie);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (!(mode == L"failures" && argc == 2) && !(mode == L"run" && argc == 8)) {
    std::printf(
        "usage: korvelin_event_client failures\n"
        "       korvelin_event_client run DRAWING CONFIG SIGN-LIST SIGN-STRING EVENTS RESULT\n");
    return 2;
  }
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::printf("CoInitializeEx failed\n");
    return 1;
  }
  if (mode == L"failures") {
    Failures();
  } else {
    Run(argv[2], argv[3], argv[4], Narrow(argv[5]), argv[6], argv[7]);
  }
  ::CoUninitialize();
  return checks.Finish();
}
