/*
 * Packs C++ values into automation variants, calls members of an IDispatch object by name and
 * converts the results back. ComVariant owns one VARIANT, and its factories build the argument
 * kinds. Get, Put, Call and GetChild all go through LateBound::Invoke, which finds the member,
 * makes the call and turns a failure into an exception. The To... methods then convert the
 * returned variant, and throw through the same Fail when it has the wrong kind, so every HostError
 * from here names the object type and the member.
 */
#include "windows/host/late_bound.h"

#include <new>

#include "host/host_error.h"
#include "windows/common/hresult.h"
#include "windows/common/text.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::windows {

// VariantCopy clears its target first, so value_ must be initialised before it. The copy is deep
// for strings and arrays and adds a reference for objects.
ComVariant::ComVariant(const ComVariant& other) {
  ::VariantInit(&value_);
  if (FAILED(::VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)))) throw std::bad_alloc();
}

ComVariant& ComVariant::operator=(const ComVariant& other) {
  // VariantCopy frees what value_ held before, so no separate clear is needed.
  if (this != &other && FAILED(::VariantCopy(&value_, const_cast<VARIANT*>(&other.value_))))
    throw std::bad_alloc();
  return *this;
}

// For passing to calls that fill a variant. They overwrite it without freeing it, so the old
// content is cleared first.
VARIANT* ComVariant::Out() {
  ::VariantClear(&value_);
  return &value_;
}

// The standard automation marker for an omitted optional argument: an error variant with this
// code, not an empty variant.
ComVariant ComVariant::Missing() {
  ComVariant v;
  v.value_.vt = VT_ERROR;
  v.value_.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

ComVariant ComVariant::Bool(bool value) {
  ComVariant v;
  v.value_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored here.
  v.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

ComVariant ComVariant::Int16(short value) {
  ComVariant v;
  v.value_.vt = VT_I2;
  v.value_.iVal = value;
  return v;
}

ComVariant ComVariant::Int32(long value) {
  ComVariant v;
  v.value_.vt = VT_I4;
  v.value_.lVal = value;
  return v;
}

ComVariant ComVariant::Double(double value) {
  ComVariant v;
  v.value_.vt = VT_R8;
  v.value_.dblVal = value;
  return v;
}

ComVariant ComVariant::Text(const std::string& utf8) {
  ComVariant v;
  v.value_.vt = VT_BSTR;
  // The variant holds the string from here on; clearing a VT_BSTR variant frees it.
  v.value_.bstrVal = Bstr(utf8).Release();
  return v;
}

namespace {

template <typename T>
SAFEARRAY* MakeArray(VARTYPE type, const std::vector<T>& values) {
  // Lower bound 0, one dimension. An empty vector gives an array of zero elements, not a null
  // pointer.
  SAFEARRAY* array = ::SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size()));
  if (!array) throw std::bad_alloc();
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    T value = values[static_cast<std::size_t>(i)];
    ::SafeArrayPutElement(array, &i, &value);
  }
  return array;
}

}  // namespace

ComVariant ComVariant::DoubleArray(const std::vector<double>& values) {
  ComVariant v;
  // The array is made before vt is set, so if MakeArray throws, v is still an empty variant and
  // clearing it touches no array.
  v.value_.parray = MakeArray(VT_R8, values);
  v.value_.vt = VT_ARRAY | VT_R8;
  return v;
}

ComVariant ComVariant::Int16Array(const std::vector<short>& values) {
  ComVariant v;
  v.value_.parray = MakeArray(VT_I2, values);
  v.value_.vt = VT_ARRAY | VT_I2;
  return v;
}

ComVariant ComVariant::TextVariantArray(const std::vector<std::string>& values) {
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
  if (!array) throw std::bad_alloc();
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    ComVariant item = Text(values[static_cast<std::size_t>(i)]);
    ::SafeArrayPutElement(array, &i, &item.get());  // copies the variant
  }
  ComVariant v;
  v.value_.parray = array;
  v.value_.vt = VT_ARRAY | VT_VARIANT;
  return v;
}

LateBound::LateBound(ComPtr<IDispatch> object, std::string typeName)
    : object_(std::move(object)), typeName_(std::move(typeName)) {}

// Always throws. Callers rely on this and go straight on to use the value they have just checked.
void LateBound::Fail(const char* member, const std::string& description) const {
  throw host::HostError(typeName_ + "." + member + ": " + description);
}

// Looks the member up by name on every call, then invokes it with the given flags. args must stay
// alive until the call returns, as the array passed on only borrows from it.
ComVariant LateBound::Invoke(const char* member, WORD flags, std::vector<ComVariant> args) const {
  if (!object_) Fail(member, "Object required: the object is nothing");
  const std::wstring name = Widen(member);
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID dispid = 0;
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
  if (FAILED(hr)) Fail(member, "the object has no member of that name (" + HResultText(hr) + ")");

  // Automation takes the arguments last first.
  std::vector<VARIANT> reversed;
  reversed.reserve(args.size() + 1);
  // These are bitwise copies of the VARIANTs, whose strings and arrays still belong to args, so
  // they must not be cleared. Arguments (mode, p1, p2) are stored as p2, p1, mode.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->get());
  DISPPARAMS params{};
  params.cArgs = static_cast<UINT>(reversed.size());
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  DISPID putId = DISPID_PROPERTYPUT;
  // A property put must name its value argument DISPID_PROPERTYPUT. It also returns nothing, hence
  // the null result pointer below.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &putId;
  }
  ComVariant result;
  EXCEPINFO exception{};
  UINT argumentError = 0;
  hr = object_->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                       flags == DISPATCH_PROPERTYPUT ? nullptr : result.Out(), &exception,
                       &argumentError);
  if (FAILED(hr)) {
    std::string description;
    if (hr == DISP_E_EXCEPTION) {
      // A server may postpone filling in the error texts; they have to be fetched before the
      // description is read.
      if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
      description = FromBstr(exception.bstrDescription);
      if (description.empty()) description = HResultText(exception.scode);
    } else {
      description = HResultText(hr);
      if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTOPTIONAL) {
        // argumentError indexes the reversed array, so it is turned back into a position counted
        // from 1: with three arguments, index 2 is argument 1 and index 0 is argument 3.
        description += ", argument " + std::to_string(args.size() - argumentError);
      }
    }
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    // Comes after the strings are freed, because Fail does not return.
    Fail(member, description);
  }
  return result;
}

ComVariant LateBound::Get(const char* member) const {
  return Invoke(member, DISPATCH_PROPERTYGET, {});
}

ComVariant LateBound::Get(const char* member, std::initializer_list<ComVariant> args) const {
  // Both flags are set because a server may expose a member with arguments as a property or as a
  // method.
  return Invoke(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::vector<ComVariant>(args));
}

void LateBound::Put(const char* member, const ComVariant& value) const {
  Invoke(member, DISPATCH_PROPERTYPUT, {value});
}

ComVariant LateBound::Call(const char* member, std::initializer_list<ComVariant> args) const {
  return Invoke(member, DISPATCH_METHOD, std::vector<ComVariant>(args));
}

ComPtr<IDispatch> LateBound::GetChild(const char* member) const {
  return ToObject(Get(member), member);
}

ComPtr<IDispatch> LateBound::ToObject(const ComVariant& value, const char* member) const {
  const VARIANT& v = value.get();
  ComPtr<IDispatch> object;
  if (v.vt == VT_DISPATCH && v.pdispVal) {
    object = v.pdispVal;
  } else if (v.vt == VT_UNKNOWN && v.punkVal) {
    // The HRESULT is not needed: if the object has no IDispatch, the pointer stays null and the
    // check below fails.
    v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object.GetAddressOf()));
  }
  if (!object) Fail(member, "the result is not an object");
  return object;
}

std::string LateBound::ToText(const ComVariant& value, const char* member) const {
  ComVariant text;
  // Converts rather than requiring a string, so the number 5 reads as "5". The source variant is
  // left unchanged.
  if (FAILED(::VariantChangeType(text.Out(), const_cast<VARIANT*>(&value.get()), 0, VT_BSTR))) {
    Fail(member, "the result is not text");
  }
  return FromBstr(text.get().bstrVal);
}

long LateBound::ToLong(const ComVariant& value, const char* member) const {
  ComVariant number;
  // Accepts other numeric kinds too: a 16-bit count of 3 becomes the long 3.
  if (FAILED(::VariantChangeType(number.Out(), const_cast<VARIANT*>(&value.get()), 0, VT_I4))) {
    Fail(member, "the result is not a whole number");
  }
  return number.get().lVal;
}

bool LateBound::ToBool(const ComVariant& value, const char* member) const {
  ComVariant flag;
  if (FAILED(::VariantChangeType(flag.Out(), const_cast<VARIANT*>(&value.get()), 0, VT_BOOL))) {
    Fail(member, "the result is not a boolean");
  }
  return flag.get().boolVal != VARIANT_FALSE;
}

Point LateBound::ToPoint(const ComVariant& value, const char* member) const {
  const VARIANT& v = value.get();
  if ((v.vt & VT_ARRAY) == 0 || !v.parray || ::SafeArrayGetDim(v.parray) != 1) {
    Fail(member, "the result is not an array of three numbers");
  }
  LONG lower = 0;
  // These starting bounds describe an empty array, so if the bounds cannot be read, the length
  // check below fails.
  LONG upper = -1;
  ::SafeArrayGetLBound(v.parray, 1, &lower);
  ::SafeArrayGetUBound(v.parray, 1, &upper);
  // Any lower bound will do: 0 to 2 and 1 to 3 both count as three elements.
  if (upper - lower + 1 != 3) Fail(member, "the result is not an array of three numbers");
  double xyz[3] = {0, 0, 0};
  for (LONG i = 0; i < 3; ++i) {
    LONG index = lower + i;
    // The elements may be plain doubles, read directly, or variants, each converted to a double,
    // so an integer 2 becomes 2.0. Any other element type is refused.
    if ((v.vt & VT_TYPEMASK) == VT_R8) {
      ::SafeArrayGetElement(v.parray, &index, &xyz[i]);
    } else if ((v.vt & VT_TYPEMASK) == VT_VARIANT) {
      ComVariant item;
      ::SafeArrayGetElement(v.parray, &index, item.Out());
      ComVariant number;
      if (FAILED(::VariantChangeType(number.Out(), &item.get(), 0, VT_R8))) {
        Fail(member, "the result is not an array of three numbers");
      }
      xyz[i] = number.get().dblVal;
    } else {
      Fail(member, "the result is not an array of three numbers");
    }
  }
  return Point{xyz[0], xyz[1], xyz[2]};
}

}  // namespace korvelin::windows
