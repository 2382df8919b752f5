/*
 * Builds the text of a failed call by falling back in steps: the COM description, then the system
 * message with the code after it, then the bare code.
 */
#include "windows/common/hresult.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <cstdio>

#include "windows/common/text.h"

namespace korvelin::windows {

std::string SystemMessage(DWORD code) {
  wchar_t* message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length > 0 && message) text = Narrow(std::wstring_view(message, length));
  if (message) ::LocalFree(message);
  return text;
}

std::string HResultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  std::string text = SystemMessage(static_cast<DWORD>(hr));
  // System messages end in a line break, which would push the code onto a line of its own;
  // trimmed, 0x80070005 reads "Access is denied. (0x80070005)" in English.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? std::string(code) : text + " (" + code + ")";
}

std::string TakeErrorDescription(HRESULT hr) {
  Microsoft::WRL::ComPtr<IErrorInfo> info;
  // With no error object on the thread the call returns S_FALSE, which SUCCEEDED would accept,
  // hence the exact test.
  if (::GetErrorInfo(0, &info) == S_OK && info) {
    Bstr description;
    if (SUCCEEDED(info->GetDescription(description.Out())) && description.get() &&
        ::SysStringLen(description.get()) > 0) {
      return description.Utf8();
    }
  }
  return HResultText(hr);
}

}  // namespace korvelin::windows
