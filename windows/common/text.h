// Conversions between the component's UTF-8 text and the UTF-16 text of Windows and automation
// (wide strings and BSTRs), and an owning BSTR.
//
// Invalid UTF-8 or unpaired UTF-16 becomes U+FFFD rather than failing: text crosses this boundary
// in both directions on every call, and a lost character must not lose the call. Thread-safe.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>

namespace korvelin::windows {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
// A BSTR's text; a null BSTR is the empty text, as automation treats it.
std::string FromBstr(BSTR text);

// An owned BSTR, freed when the object goes.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::string_view utf8);
  explicit Bstr(std::wstring_view utf16);
  ~Bstr() { ::SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : value_(other.Release()) {}
  Bstr& operator=(Bstr&& other) noexcept;

  BSTR get() const { return value_; }
  // For an out parameter: frees what is held and hands out the slot.
  BSTR* Out();
  // For an in-out parameter: the slot with what it holds; the callee may free and replace it.
  BSTR* InOut() { return &value_; }
  // Gives up ownership.
  BSTR Release();
  std::string Utf8() const { return FromBstr(value_); }

 private:
  BSTR value_ = nullptr;
};

}  // namespace korvelin::windows
