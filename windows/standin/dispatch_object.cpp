/*
 * Answers late-bound automation calls from a table of member names and ids. A client turns a name
 * into an id with GetIDsOfNames and passes it to Invoke, which wraps the raw parameters in
 * Arguments and hands them to the derived class's Call. Call reads its inputs through the
 * accessors, which convert or throw Failure, and writes its answer with the Set functions. Invoke
 * turns a std::exception into DISP_E_EXCEPTION, so a failed accessor needs no handling in the
 * member. Arguments only points into the client's VARIANTs and must not outlive the call.
 */
#include "windows/standin/dispatch_object.h"

#include <cwchar>
#include <new>
#include <optional>

#include "windows/common/text.h"

namespace korvelin::standin {
namespace {

// Follows only references to a whole VARIANT. A typed one, such as VT_BYREF | VT_I4, stays as it
// is, for VariantChangeType or ArrayOf to read through. A null reference ends the loop.
const VARIANT* Deref(const VARIANT* v) {
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  return v;
}

// Automation marks a skipped optional argument with VT_ERROR and DISP_E_PARAMNOTFOUND, so VT_ERROR
// with another code still counts as given.
bool Omitted(const VARIANT& v) {
  return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

// `value` converted to `type` as automation converts it, into `out`, which the caller clears;
// false when it cannot be.
bool ConvertTo(const VARIANT& value, VARTYPE type, VARIANT& out) {
  ::VariantInit(&out);
  return SUCCEEDED(::VariantChangeType(&out, const_cast<VARIANT*>(&value), 0, type));
}

// The most elements an array argument may have.
constexpr LONG kMaxArrayItems = 1024;

// A one-dimensional array argument, by value or by reference.
struct ArrayArgument {
  SAFEARRAY* array = nullptr;
  VARTYPE type = VT_EMPTY;  // the argument's own type, VT_ARRAY and VT_BYREF included
  LONG lower = 0;
  LONG count = 0;
};

std::optional<ArrayArgument> ArrayOf(const VARIANT& v) {
  SAFEARRAY* array = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
  if ((v.vt & VT_ARRAY) == 0 || !array || ::SafeArrayGetDim(array) != 1) return std::nullopt;
  // An empty array has its upper bound one below its lower, which gives a count of 0; bounds 1 to
  // 3 give lower 1 and count 3.
  LONG lower = 0, upper = -1;
  ::SafeArrayGetLBound(array, 1, &lower);
  ::SafeArrayGetUBound(array, 1, &upper);
  return ArrayArgument{array, v.vt, lower, upper - lower + 1};
}

// Element `i` from the array's lower bound, as a VARIANT the caller clears.
VARIANT ElementOf(const ArrayArgument& a, LONG i) {
  // SafeArrayGetElement takes the array's own index: with a lower bound of 1, element 0 is read at
  // 1.
  LONG at = a.lower + i;
  VARIANT item;
  ::VariantInit(&item);
  // The mask drops VT_ARRAY and VT_BYREF, so VT_BYREF | VT_ARRAY | VT_R8 leaves VT_R8. Variant
  // elements are copied whole, while other types need the tag set by hand and the data read into
  // the union.
  if ((a.type & VT_TYPEMASK) == VT_VARIANT) {
    ::SafeArrayGetElement(a.array, &at, &item);
  } else {
    item.vt = static_cast<VARTYPE>(a.type & VT_TYPEMASK);
    if (item.vt == VT_BSTR) {
      ::SafeArrayGetElement(a.array, &at, &item.bstrVal);
    } else {
      ::SafeArrayGetElement(a.array, &at, &item.byref);  // the element fills the value's bytes
    }
  }
  return item;
}

}  // namespace

// For a call f(a, b), rgvarg holds b, then a; walking down from cArgs stores a at index 0. An
// assigned property value, which arrives in rgvarg[0], therefore ends up last.
Arguments::Arguments(const char* member, const DISPPARAMS& params) : member_(member) {
  // Automation passes the arguments last first.
  for (UINT i = params.cArgs; i > 0; --i) values_.push_back(Deref(&params.rgvarg[i - 1]));
}

// Indexes count from 0 in code but from 1 in the message, so index 0 is reported as "argument 1".
void Arguments::Fail(std::size_t index, const std::string& what) const {
  throw Failure(std::string(member_) + ": argument " + std::to_string(index + 1) + " " + what);
}

const VARIANT& Arguments::Value(std::size_t index) const {
  if (index >= values_.size()) Fail(index, "is missing");
  return *values_[index];
}

bool Arguments::Has(std::size_t index) const {
  return index < values_.size() && !Omitted(*values_[index]);
}

double Arguments::Double(std::size_t index) const {
  VARIANT out;
  if (!ConvertTo(Value(index), VT_R8, out)) Fail(index, "is not a number");
  return out.dblVal;
}

long Arguments::Long(std::size_t index) const {
  VARIANT out;
  if (!ConvertTo(Value(index), VT_I4, out)) Fail(index, "is not a whole number");
  return out.lVal;
}

bool Arguments::Bool(std::size_t index) const {
  VARIANT out;
  if (!ConvertTo(Value(index), VT_BOOL, out)) Fail(index, "is not a boolean");
  return out.boolVal != VARIANT_FALSE;
}

// The converted BSTR belongs to this function, so it is copied to a string before being cleared.
// The numeric accessors need no such step, as their results own no memory.
std::string Arguments::Text(std::size_t index) const {
  VARIANT out;
  if (!ConvertTo(Value(index), VT_BSTR, out)) Fail(index, "is not text");
  std::string text = windows::FromBstr(out.bstrVal);
  ::VariantClear(&out);
  return text;
}

// Exactly 1024 elements pass and 1025 fail. Each element is converted separately, so an array of
// variants holding numbers works as well as one of doubles.
std::vector<double> Arguments::Doubles(std::size_t index) const {
  const std::optional<ArrayArgument> array = ArrayOf(Value(index));
  if (!array) Fail(index, "is not an array of numbers");
  if (array->count > kMaxArrayItems) Fail(index, "has more than 1024 numbers");
  std::vector<double> values;
  for (LONG i = 0; i < array->count; ++i) {
    VARIANT item = ElementOf(*array, i);
    VARIANT number;
    // The element is cleared before the result is checked, so that a throw does not leak a string
    // or object it holds.
    const bool converted = ConvertTo(item, VT_R8, number);
    ::VariantClear(&item);
    if (!converted) Fail(index, "is not an array of numbers");
    values.push_back(number.dblVal);
  }
  return values;
}

Point Arguments::ThreeDoubles(std::size_t index) const {
  const std::vector<double> xyz = Doubles(index);
  if (xyz.size() != 3) Fail(index, "is not an array of three numbers");
  return Point{xyz[0], xyz[1], xyz[2]};
}

std::vector<VARIANT> Arguments::Variants(std::size_t index) const {
  const std::optional<ArrayArgument> array = ArrayOf(Value(index));
  if (!array) Fail(index, "is not an array");
  if (array->count > kMaxArrayItems) Fail(index, "has more than 1024 items");
  std::vector<VARIANT> values;
  for (LONG i = 0; i < array->count; ++i) values.push_back(ElementOf(*array, i));
  return values;
}

// Like the other Set functions, does nothing when the client wants no result, and overwrites
// without clearing, so the VARIANT must own nothing beforehand. The BSTR passes to the client.
void SetText(VARIANT* result, const std::string& utf8) {
  if (!result) return;
  result->vt = VT_BSTR;
  result->bstrVal = windows::Bstr(utf8).Release();
}

void SetLong(VARIANT* result, long value) {
  if (!result) return;
  result->vt = VT_I4;
  result->lVal = value;
}

void SetBool(VARIANT* result, bool value) {
  if (!result) return;
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetDoubles(VARIANT* result, const std::vector<double>& values) {
  if (!result) return;
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  if (!array) throw std::bad_alloc();
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    double value = values[static_cast<std::size_t>(i)];
    ::SafeArrayPutElement(array, &i, &value);
  }
  result->vt = VT_ARRAY | VT_R8;
  result->parray = array;
}

// The result holds its own reference, so the caller keeps the one it had; SetNew relies on this
// when it releases its own afterwards. A null object still yields VT_DISPATCH.
void SetObject(VARIANT* result, IDispatch* object) {
  if (!result) return;
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  if (object) object->AddRef();
}

DispatchObject::DispatchObject(const char* typeName, const Member* members, std::size_t count)
    : typeName_(typeName), members_(members), count_(count) {}

HRESULT DispatchObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef() { return ++references_; }

// The count starts at 1 for the creator, and the object must be on the heap because the last
// release deletes it. The count is kept in a local since the member is gone after the delete.
ULONG DispatchObject::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

// Only names[0] is looked up, ignoring case. Further names would be parameter names, so they keep
// DISPID_UNKNOWN and make the call fail even if the member itself was found.
HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (UINT n = 0; n < count; ++n) ids[n] = DISPID_UNKNOWN;
  for (std::size_t i = 0; i < count_; ++i) {
    if (::_wcsicmp(members_[i].name, names[0]) == 0) {
      ids[0] = members_[i].id;
      break;
    }
  }
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  if (count > 1) hr = DISP_E_UNKNOWNNAME;  // no named arguments
  return hr;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  const Member* member = nullptr;
  for (std::size_t i = 0; i < count_; ++i) {
    if (members_[i].id == id) member = &members_[i];
  }
  if (!member) return DISP_E_MEMBERNOTFOUND;
  if (argumentError) *argumentError = 0;
  // Stands in for a null params, so that Call sees zero arguments.
  DISPPARAMS none{};
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // Makes the result empty first, so that the Set functions can overwrite it and the failure path
  // can clear it.
  if (result) ::VariantInit(result);
  const std::string name = windows::Narrow(member->name);
  try {
    Call(id, put, Arguments(name.c_str(), params ? *params : none), result);
    return S_OK;
  } catch (const std::exception& error) {
    // The member may have stored a result before it threw; a failed call hands none back.
    if (result) ::VariantClear(result);
    if (exception) {
      *exception = EXCEPINFO{};
      exception->bstrSource = windows::Bstr(std::string(typeName_)).Release();
      exception->bstrDescription = windows::Bstr(std::string(error.what())).Release();
      exception->scode = E_FAIL;
    }
    return DISP_E_EXCEPTION;
  }
}

}  // namespace korvelin::standin
