// The late-bound side of the stand-in host's objects: IDispatch over a table of member names,
// with the arguments read the way automation clients pass them (by value or by reference,
// omitted optional arguments as missing, arrays as SAFEARRAYs of numbers or of variants).
//
// A member that fails answers DISP_E_EXCEPTION with the host's description in EXCEPINFO, so
// that the client names the member and the reason. No type information is offered: clients call
// by name. Apartment-threaded: every call on the thread of the object's apartment.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/point.h"

namespace korvelin::standin {

struct Member {
  const wchar_t* name;
  DISPID id;
};

// A member's arguments, first first. Each accessor throws Failure naming the argument.
class Arguments {
 public:
  Arguments(const char* member, const DISPPARAMS& params);
  std::size_t Count() const { return values_.size(); }
  bool Has(std::size_t index) const;  // given and not omitted
  double Double(std::size_t index) const;
  long Long(std::size_t index) const;
  bool Bool(std::size_t index) const;
  std::string Text(std::size_t index) const;
  Point ThreeDoubles(std::size_t index) const;
  std::vector<double> Doubles(std::size_t index) const;
  std::vector<VARIANT> Variants(std::size_t index) const;  // owned by the caller's VARIANTs
  // The argument with its reference taken away (the caller's VARIANT, not a copy).
  const VARIANT& Value(std::size_t index) const;

 private:
  [[noreturn]] void Fail(std::size_t index, const std::string& what) const;
  const char* member_;
  std::vector<const VARIANT*> values_;
};

// A failure of a member, as the host describes it.
class Failure : public std::exception {
 public:
  explicit Failure(std::string description) : description_(std::move(description)) {}
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

// Results.
void SetText(VARIANT* result, const std::string& utf8);
void SetLong(VARIANT* result, long value);
void SetBool(VARIANT* result, bool value);
void SetDoubles(VARIANT* result, const std::vector<double>& values);
// Hands `object` (AddRef'd here) out as the result; nothing for nullptr.
void SetObject(VARIANT* result, IDispatch* object);

class DispatchObject : public IDispatch {
 public:
  // `typeName` names the object in failures ("AcadDocument").
  DispatchObject(const char* typeName, const Member* members, std::size_t count);
  virtual ~DispatchObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 protected:
  // Runs member `id`. `put` is true for a property assignment, whose value is the last
  // argument. Throws Failure (or any std::exception) for a failed call.
  virtual void Call(DISPID id, bool put, const Arguments& args, VARIANT* result) = 0;
  const char* typeName() const { return typeName_; }

 private:
  std::atomic<ULONG> references_{1};
  const char* typeName_;
  const Member* members_;
  std::size_t count_;
};

// A new object of type T (which starts with one reference) handed out as the result.
template <typename T, typename... A>
void SetNew(VARIANT* result, A&&... args) {
  T* object = new T(std::forward<A>(args)...);
  SetObject(result, object);
  object->Release();
}

}  // namespace korvelin::standin
