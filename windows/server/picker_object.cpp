// The automation Picker: _Picker over the component's Picker, the connection point of __Picker,
// and IProvideClassInfo, through which script hosts find the event interface.
//
// XML crosses as the MSXML objects the component works on: Excute returns the run's own result
// document, events pass the run's own elements, ScanFrame works on the client's elements.
// The component's headers come before the system's, which define "interface" as a macro.
#include "core/failure.h"
#include "picker/picker.h"

#include <windows.h>

#include <msxml2.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <memory>
#include <new>
#include <vector>

#include "korvelin.h"
#include "windows/common/hresult.h"
#include "windows/common/text.h"
#include "windows/host/com_host.h"
#include "windows/server/connection_point.h"
#include "windows/server/dual_object.h"
#include "windows/server/error_info.h"
#include "windows/server/objects.h"
#include "windows/xml/msxml_access.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::windows {
namespace {

// Arguments of one event, as automation passes them: last first.
class EventArguments {
 public:
  // Strings and elements are owned by their variants and freed here. A by-reference string belongs
  // to the Bstr in OnBeginSign, which has to outlive the call, so it is left alone.
  ~EventArguments() {
    for (VARIANT& v : values_) {
      if ((v.vt & VT_BYREF) == 0) ::VariantClear(&v);
    }
  }
  void Long(long value) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    // Inserting at the front gives the reversed order while callers add arguments in their
    // declared order: Long(count) then Long(point) leaves point at index 0 and count at index 1.
    values_.insert(values_.begin(), v);
  }
  void Text(const std::string& value) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BSTR;
    // Release gives the string up to the variant, whose clearing in the destructor frees it.
    v.bstrVal = Bstr(value).Release();
    values_.insert(values_.begin(), v);
  }
  void TextByReference(BSTR* value) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BYREF | VT_BSTR;
    // The variant holds the address of the caller's BSTR, so a handler can put another string in
    // its place and the caller sees it.
    v.pbstrVal = value;
    values_.insert(values_.begin(), v);
  }
  void Element(const xml::Element& element) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = xml::msxml::NativeElement(element);
    values_.insert(values_.begin(), v);
  }
  DISPPARAMS Params() {
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(values_.size());
    // The pointer leads into values_, so the result is good only while this object lives and no
    // further argument is added.
    params.rgvarg = values_.empty() ? nullptr : values_.data();
    return params;
  }

 private:
  std::vector<VARIANT> values_;
};

const char* EventName(DISPID id) {
  static const char* const kNames[] = {
      "OnBeginScan",       "OnScan",       "OnEndScan",       "OnBeginPick", "OnPick", "OnEndPick",
      "OnBeginPickDetail", "OnPickDetail", "OnEndPickDetail", "OnBeginSign", "OnSign", "OnEndSign",
      "OnBeginSplit",      "OnEndSplit"};
  // Ids count from 1 and the table from 0: id 11 reads kNames[10], "OnSign". The table has to stay
  // in step with the ids passed to Raise; an id outside 1 to 14 gets the general word.
  return id >= 1 && id <= 14 ? kNames[id - 1] : "event";
}

// Hands the component's events to the sinks of the connection point, one after another in the
// order they connected. A sink that fails its event fails the operation that raised it.
class EventBridge final : public picker::PickerEvents {
 public:
  // Only a reference is kept, so the point must outlive every event raised through the bridge.
  explicit EventBridge(ConnectionPoint& point) : point_(point) {}

  void OnBeginScan(std::int32_t count) override {
    // The number is the event's dispatch id, by which a sink tells the events apart. The lambda
    // runs once per sink, inside Raise, so capturing by reference is enough.
    Raise(1, [&](EventArguments& a) { a.Long(count); });
  }
  void OnScan(std::int32_t count, std::int32_t point) override {
    Raise(2, [&](EventArguments& a) {
      a.Long(count);
      a.Long(point);
    });
  }
  void OnEndScan() override {
    Raise(3, [](EventArguments&) {});
  }
  void OnBeginPick(std::int32_t count) override {
    Raise(4, [&](EventArguments& a) { a.Long(count); });
  }
  void OnPick(std::int32_t count, std::int32_t point) override {
    Raise(5, [&](EventArguments& a) {
      a.Long(count);
      a.Long(point);
    });
  }
  void OnEndPick(const xml::Element& props) override {
    Raise(6, [&](EventArguments& a) { a.Element(props); });
  }
  void OnBeginPickDetail(std::int32_t count) override {
    Raise(7, [&](EventArguments& a) { a.Long(count); });
  }
  void OnPickDetail(std::int32_t count, std::int32_t point) override {
    Raise(8, [&](EventArguments& a) {
      a.Long(count);
      a.Long(point);
    });
  }
  void OnEndPickDetail(const xml::Element& props) override {
    Raise(9, [&](EventArguments& a) { a.Element(props); });
  }
  // The sign string is passed by reference: each sink sees what the one before it left.
  void OnBeginSign(std::int32_t count, std::string& newSignString) override {
    // One Bstr serves all the sinks, which is how a change made by the first reaches the second.
    Bstr text(newSignString);
    Raise(10, [&](EventArguments& a) {
      a.Long(count);
      a.TextByReference(text.InOut());
    });
    // Copied back only after the last sink has returned. If one fails, Raise throws before this
    // line and the component's string keeps its old value.
    newSignString = text.Utf8();
  }
  void OnSign(std::int32_t count, std::int32_t point) override {
    Raise(11, [&](EventArguments& a) {
      a.Long(count);
      a.Long(point);
    });
  }
  void OnEndSign() override {
    Raise(12, [](EventArguments&) {});
  }
  void OnBeginSplit(const std::string& fielName) override {
    Raise(13, [&](EventArguments& a) { a.Text(fielName); });
  }
  void OnEndSplit() override {
    Raise(14, [](EventArguments&) {});
  }

 private:
  template <typename Fill>
  void Raise(DISPID id, Fill fill) {
    // Sinks returns a copy that lives until the loop ends, so handlers that connect or disconnect
    // don't disturb the iteration; a sink connected during an event first hears the next one.
    for (const ComPtr<IDispatch>& sink : point_.Sinks()) {
      // Built anew for each sink, so arguments passed by value can't carry one handler's changes
      // to the next.
      EventArguments arguments;
      fill(arguments);
      DISPPARAMS params = arguments.Params();
      EXCEPINFO exception{};
      const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                      nullptr, &exception, nullptr);
      if (FAILED(hr)) {
        // A sink may put off filling in the exception until asked, so this must run before the
        // description is read.
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        // The caller of Invoke owns the three strings. The description is copied first, then all
        // are freed, so the throw below leaks none of them.
        std::string description = FromBstr(exception.bstrDescription);
        ::SysFreeString(exception.bstrSource);
        ::SysFreeString(exception.bstrDescription);
        ::SysFreeString(exception.bstrHelpFile);
        if (description.empty()) description = HResultText(hr);
        // Throwing ends the loop: sinks that connected later don't receive this event.
        throw Failure(std::string("The client's ") + EventName(id) +
                      " handler failed: " + description);
      }
    }
  }

  ConnectionPoint& point_;
};

// Compares with false rather than VARIANT_TRUE, which is -1, so that a client passing 1 is also
// understood as true.
bool IsTrue(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

std::vector<double> Doubles(SAFEARRAY* array) {
  std::vector<double> values;
  // A null array counts as a point without coordinates and is no error here.
  if (!array) return values;
  VARTYPE type = VT_EMPTY;
  // The type must be checked before any element is read: SafeArrayGetElement writes an element of
  // the array's own type, and a larger one, such as a VARIANT, would overrun the double below.
  if (::SafeArrayGetDim(array) != 1 || FAILED(::SafeArrayGetVartype(array, &type)) ||
      type != VT_R8) {
    throw SystemError(SystemError::Kind::kTypeMismatch, "a point is not an array of doubles");
  }
  // Both bounds are inclusive. These starting values describe an empty array, -1 - 0 + 1 = 0
  // elements, so bounds that can't be read give an empty result.
  LONG lower = 0;
  LONG upper = -1;
  ::SafeArrayGetLBound(array, 1, &lower);
  ::SafeArrayGetUBound(array, 1, &upper);
  // A point has three coordinates; anything longer than a few is not a point.
  if (upper - lower + 1 > 16) {
    throw SystemError(SystemError::Kind::kInvalidArgument, "a point has more than 16 elements");
  }
  // Starts at the array's own lower bound, which needn't be 0: bounds 1 and 3 give three values.
  for (LONG i = lower; i <= upper; ++i) {
    double value = 0;
    ::SafeArrayGetElement(array, &i, &value);
    values.push_back(value);
  }
  return values;
}

// Events travel from picker_ to bridge_, which calls the sinks connected to point_. This object is
// the container of point_, so a client holding the point keeps the picker alive too. As in
// PickConfigObject, exceptions end inside each method.
class PickerObject final : public DualObject<_Picker>,
                           public IProvideClassInfo,
                           public IConnectionPointContainer {
 public:
  // The point gets this object before it is fully built, which works because its constructor only
  // stores the pointer.
  PickerObject() : DualObject<_Picker>(IID__Picker), point_(this, DIID___Picker) {
    bridge_ = std::make_shared<EventBridge>(point_);
    picker_.Advise(bridge_);
  }

  // IUnknown, for the three bases.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    // Each base brings its own IUnknown methods. Sending them all to DualObject gives one count
    // and one IUnknown pointer, whichever interface the client calls through.
    return DualObject<_Picker>::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return DualObject<_Picker>::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return DualObject<_Picker>::Release(); }

  // _Picker
  STDMETHODIMP get_HasErr(VARIANT_BOOL* result) override {
    if (!result) return E_POINTER;
    *result = picker_.HasErr() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP get_ErrDescription(BSTR* result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    try {
      *result = Bstr(picker_.ErrDescription()).Release();
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__Picker);
    }
  }
  STDMETHODIMP Excute(BSTR acadFile, BSTR pickCfgFile, VARIANT_BOOL IsPick, VARIANT_BOOL IsSign,
                      VARIANT_BOOL IsSplit, BSTR SignXml, IXMLDOMDocument2** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    try {
      const std::optional<xml::Document> document =
          picker_.Excute(FromBstr(acadFile), FromBstr(pickCfgFile), IsTrue(IsPick), IsTrue(IsSign),
                         IsTrue(IsSplit), FromBstr(SignXml));
      // A run without a document is still S_OK with a null result, so a client has to test the
      // result as well as the code.
      if (document) *result = xml::msxml::NativeDocument(*document);
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__Picker);
    }
  }
  STDMETHODIMP ScanFrame(IDispatch* acadFrameEntity, IXMLDOMElement* xmlFrameEle,
                         IXMLDOMElement* xmlDetailBarTemplateEle, IXMLDOMElement* xmlTitleBarEle,
                         IXMLDOMElement* xmlSignEle, VARIANT_BOOL IsPick, VARIANT_BOOL IsSign,
                         VARIANT_BOOL IsSplit, IXMLDOMElement** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    try {
      // XML arguments may be null; the helper Element turns those into empty elements before the
      // component sees them.
      const xml::Element frame =
          picker_.ScanFrame(WrapEntity(acadFrameEntity), Element(xmlFrameEle),
                            Element(xmlDetailBarTemplateEle), Element(xmlTitleBarEle),
                            Element(xmlSignEle), IsTrue(IsPick), IsTrue(IsSign), IsTrue(IsSplit));
      *result = xml::msxml::NativeElement(frame);
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__Picker);
    }
  }
  STDMETHODIMP GetResult(BSTR* result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    try {
      *result = Bstr(picker_.GetResult()).Release();
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__Picker);
    }
  }
  STDMETHODIMP SplitFile(SAFEARRAY** SplitPoint1, SAFEARRAY** SplitPoint2, BSTR fileName,
                         IXMLDOMElement** result) override {
    // The arrays come by reference, so the outer pointers are required, while a null array behind
    // one passes as an empty point.
    if (!result || !SplitPoint1 || !SplitPoint2) return E_POINTER;
    *result = nullptr;
    try {
      const xml::Element split =
          picker_.SplitFile(Doubles(*SplitPoint1), Doubles(*SplitPoint2), FromBstr(fileName));
      *result = xml::msxml::NativeElement(split);
      return S_OK;
    } catch (...) {
      return ReportCurrentError(IID__Picker);
    }
  }

  // IProvideClassInfo
  STDMETHODIMP GetClassInfo(ITypeInfo** info) override {
    // Takes the class's type information, not the interface's, since a host looks up the default
    // event interface there. The reference from ModuleTypeInfo passes to the client.
    if (!info) return E_POINTER;
    *info = ModuleTypeInfo(CLSID_Picker);
    return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
  }

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override {
    return NewConnectionPointEnumerator(&point_, points);
  }
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (riid != DIID___Picker) return CONNECT_E_NOCONNECTION;
    *point = &point_;
    // Counts on this object, because the point is a member and can't outlive it.
    point_.AddRef();
    return S_OK;
  }

 protected:
  void* QueryOther(REFIID riid) override {
    // Each base has its own vtable pointer at its own offset, and void* loses the type, so the
    // cast must name the exact interface. The reference is added by DualObject::QueryInterface,
    // not here.
    if (riid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo*>(this);
    if (riid == IID_IConnectionPointContainer) {
      return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
  }

 private:
  static xml::Element Element(IXMLDOMElement* element) {
    // An omitted argument becomes an empty element; only a non-null object that isn't an XML node
    // is refused.
    if (!element) return xml::Element();
    ComPtr<IXMLDOMNode> node;
    if (FAILED(element->QueryInterface(IID_IXMLDOMNode,
                                       reinterpret_cast<void**>(node.GetAddressOf())))) {
      throw SystemError(SystemError::Kind::kTypeMismatch, "an argument is not an XML node");
    }
    return xml::msxml::WrapNode(node.Get());
  }

  // The order of these three matters: members are destroyed last to first, so picker_ and bridge_
  // go before the point that the bridge refers to.
  ConnectionPoint point_;
  std::shared_ptr<EventBridge> bridge_;
  picker::Picker picker_;
};

}  // namespace

IDispatch* NewPickerObject() {
  try {
    // The object's first reference goes to the caller, which has to release it, as CreateInstance
    // does after its QueryInterface.
    return static_cast<_Picker*>(new PickerObject());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korvelin::windows
