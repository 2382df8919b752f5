// Late-bound calls on an automation object: a member by its name, with VARIANT arguments in the
// order the member takes them, as a scripting client would make them.
//
// Every failure (an unknown name, a refused call, a result of the wrong kind) throws
// host::HostError naming the object and the member and carrying the object's own description, so
// that the component records what failed. Apartment-threaded: call on the thread that attached.
#pragma once

#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/point.h"

namespace korvelin::windows {

// A VARIANT that clears itself.
class ComVariant {
 public:
  ComVariant() { ::VariantInit(&value_); }
  ~ComVariant() { ::VariantClear(&value_); }
  ComVariant(const ComVariant& other);
  ComVariant& operator=(const ComVariant& other);

  static ComVariant Missing();  // an omitted optional argument
  static ComVariant Bool(bool value);
  static ComVariant Int16(short value);
  static ComVariant Int32(long value);
  static ComVariant Double(double value);
  static ComVariant Text(const std::string& utf8);
  static ComVariant DoubleArray(const std::vector<double>& values);
  static ComVariant Int16Array(const std::vector<short>& values);
  static ComVariant TextVariantArray(const std::vector<std::string>& values);

  VARIANT& get() { return value_; }
  const VARIANT& get() const { return value_; }
  VARIANT* Out();  // clears and hands out the slot

 private:
  VARIANT value_;
};

class LateBound {
 public:
  // `typeName` names the object in failure descriptions ("AcadDocument").
  LateBound(Microsoft::WRL::ComPtr<IDispatch> object, std::string typeName);

  ComVariant Get(const char* member) const;
  ComVariant Get(const char* member, std::initializer_list<ComVariant> args) const;
  void Put(const char* member, const ComVariant& value) const;
  // A method call; by-reference arguments are not used by the object model's calls here.
  ComVariant Call(const char* member, std::initializer_list<ComVariant> args = {}) const;

  // Results converted, or HostError naming the member when the result is of another kind.
  Microsoft::WRL::ComPtr<IDispatch> GetChild(const char* member) const;
  Microsoft::WRL::ComPtr<IDispatch> ToObject(const ComVariant& value, const char* member) const;
  std::string ToText(const ComVariant& value, const char* member) const;
  long ToLong(const ComVariant& value, const char* member) const;
  bool ToBool(const ComVariant& value, const char* member) const;
  Point ToPoint(const ComVariant& value, const char* member) const;

  IDispatch* object() const { return object_.Get(); }
  const std::string& typeName() const { return typeName_; }

 private:
  ComVariant Invoke(const char* member, WORD flags, std::vector<ComVariant> args) const;
  [[noreturn]] void Fail(const char* member, const std::string& description) const;

  Microsoft::WRL::ComPtr<IDispatch> object_;
  std::string typeName_;
};

}  // namespace korvelin::windows
