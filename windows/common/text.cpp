/*
 * Converts in two passes, asking the system for the output length and then filling a string of
 * exactly that size. BSTRs are made and read by explicit length, so embedded nulls survive.
 */
#include "windows/common/text.h"

#include <climits>
#include <new>

namespace korvelin::windows {

std::wstring Widen(std::string_view utf8) {
  // The system call treats a zero length as an error, so empty text returns early.
  if (utf8.empty()) return {};
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
  const int size = static_cast<int>(utf8.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), wide);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  // A UTF-16 unit needs at most three UTF-8 bytes, so this bound keeps the byte count within an
  // int.
  if (utf16.size() > static_cast<std::size_t>(INT_MAX / 4)) throw std::bad_alloc();
  const int size = static_cast<int>(utf16.size());
  const int narrow =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(narrow), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), narrow, nullptr, nullptr);
  return out;
}

std::string FromBstr(BSTR text) {
  if (!text) return {};
  return Narrow(std::wstring_view(text, ::SysStringLen(text)));
}

// The temporary wide string lives until the delegated constructor has copied it.
Bstr::Bstr(std::string_view utf8) : Bstr(std::wstring_view(Widen(utf8))) {}

Bstr::Bstr(std::wstring_view utf16) {
  value_ = ::SysAllocStringLen(utf16.data(), static_cast<UINT>(utf16.size()));
  if (!value_) throw std::bad_alloc();
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) {
    ::SysFreeString(value_);
    value_ = other.Release();
  }
  return *this;
}

BSTR* Bstr::Out() {
  ::SysFreeString(value_);
  // Cleared so that a callee that fails without writing the slot leaves null, not a freed pointer
  // that the destructor would free again.
  value_ = nullptr;
  return &value_;
}

BSTR Bstr::Release() {
  BSTR value = value_;
  value_ = nullptr;
  return value;
}

}  // namespace korvelin::windows
