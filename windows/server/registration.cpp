// Self-registration: the classes, their ProgIDs and the type library, either for the machine
// (HKEY_CLASSES_ROOT, DllRegisterServer and DllUnregisterServer) or for the current user only
// (HKEY_CURRENT_USER\Software\Classes, through DllInstall with the command line "user", which
// `regsvr32 /n /i:user` makes and which needs no elevation).
//
// The identities come from the component's identity tables; registering twice is harmless, and
// unregistering removes only the keys registration writes.
// The component's headers come before the system's, which define "interface" as a macro.
#include "automation/identity.h"

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include "korvelin.h"
#include "windows/common/text.h"
#include "windows/server/module.h"

namespace korvelin::windows {
namespace {

constexpr const wchar_t* kUserClasses = L"Software\\Classes";
// The type-library marshaler, the proxy/stub of automation interfaces.
constexpr const wchar_t* kTypeLibMarshaler = L"{00020424-0000-0000-C000-000000000046}";

struct Scope {
  HKEY root;
  std::wstring prefix;  // "" or "Software\\Classes\\"
};

std::wstring W(std::string_view text) { return Widen(text); }

// The registry writes type-library versions in hex: 35.0 is "23.0".
std::wstring VersionText() {
  wchar_t text[16];
  ::wsprintfW(text, L"%x.%x", automation::kTypeLibrary.majorVersion,
              automation::kTypeLibrary.minorVersion);
  return text;
}

// The class's own version, in decimal, as its Version key and versioned ProgID write it.
std::wstring ClassVersionText() {
  return std::to_wstring(automation::kTypeLibrary.majorVersion) + L"." +
         std::to_wstring(automation::kTypeLibrary.minorVersion);
}

HRESULT SetValue(const Scope& scope, const std::wstring& key, const wchar_t* name,
                 const std::wstring& value) {
  HKEY handle = nullptr;
  LONG status = ::RegCreateKeyExW(scope.root, (scope.prefix + key).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  status = ::RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(handle);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

void DeleteTree(const Scope& scope, const std::wstring& key) {
  ::RegDeleteTreeW(scope.root, (scope.prefix + key).c_str());
}

std::wstring Directory(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The keys of the type library and of its automation interfaces, written directly; the machine
// registration leaves them to RegisterTypeLib instead.
HRESULT WriteTypeLibraryKeys(const Scope& scope, const std::wstring& path) {
  const std::wstring libid = W(automation::kTypeLibrary.libid.ToString());
  const std::wstring lib = L"TypeLib\\" + libid + L"\\" + VersionText();
  HRESULT hr = SetValue(scope, lib, nullptr, W(automation::kTypeLibrary.name));
  if (SUCCEEDED(hr)) hr = SetValue(scope, lib + L"\\409\\win64", nullptr, path);
  if (SUCCEEDED(hr)) hr = SetValue(scope, lib + L"\\FLAGS", nullptr, L"0");
  if (SUCCEEDED(hr)) hr = SetValue(scope, lib + L"\\HELPDIR", nullptr, Directory(path));
  for (const automation::InterfaceInfo* info :
       {&automation::kPickerInterface, &automation::kPickerEventsInterface,
        &automation::kPickConfigInterface}) {
    const std::wstring key = L"Interface\\" + W(info->iid.ToString());
    if (SUCCEEDED(hr)) hr = SetValue(scope, key, nullptr, W(info->name));
    if (SUCCEEDED(hr))
      hr = SetValue(scope, key + L"\\ProxyStubClsid32", nullptr, kTypeLibMarshaler);
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\ProxyStubClsid", nullptr, kTypeLibMarshaler);
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\TypeLib", nullptr, libid);
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\TypeLib", L"Version", VersionText());
  }
  return hr;
}

void DeleteTypeLibraryKeys(const Scope& scope) {
  DeleteTree(scope, L"TypeLib\\" + W(automation::kTypeLibrary.libid.ToString()));
  for (const automation::InterfaceInfo* info :
       {&automation::kPickerInterface, &automation::kPickerEventsInterface,
        &automation::kPickConfigInterface}) {
    DeleteTree(scope, L"Interface\\" + W(info->iid.ToString()));
  }
}

HRESULT RegisterClasses(const Scope& scope, const std::wstring& path) {
  const std::wstring libid = W(automation::kTypeLibrary.libid.ToString());
  const std::wstring version = std::to_wstring(automation::kTypeLibrary.majorVersion);
  HRESULT hr = S_OK;
  for (const automation::ClassInfo* info : automation::kClasses) {
    const std::wstring clsid = W(info->clsid.ToString());
    const std::wstring progId = W(info->progId);
    const std::wstring versioned = progId + L"." + version;
    const std::wstring key = L"CLSID\\" + clsid;
    if (SUCCEEDED(hr)) hr = SetValue(scope, key, nullptr, W(info->name));
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\InprocServer32", nullptr, path);
    if (SUCCEEDED(hr)) {
      hr = SetValue(scope, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    }
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\ProgID", nullptr, versioned);
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\VersionIndependentProgID", nullptr, progId);
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\TypeLib", nullptr, libid);
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\Version", nullptr, ClassVersionText());
    if (SUCCEEDED(hr)) hr = SetValue(scope, key + L"\\Programmable", nullptr, L"");
    if (SUCCEEDED(hr)) hr = SetValue(scope, progId, nullptr, W(info->name));
    if (SUCCEEDED(hr)) hr = SetValue(scope, progId + L"\\CLSID", nullptr, clsid);
    if (SUCCEEDED(hr)) hr = SetValue(scope, progId + L"\\CurVer", nullptr, versioned);
    if (SUCCEEDED(hr)) hr = SetValue(scope, versioned, nullptr, W(info->name));
    if (SUCCEEDED(hr)) hr = SetValue(scope, versioned + L"\\CLSID", nullptr, clsid);
  }
  return hr;
}

void UnregisterClasses(const Scope& scope) {
  const std::wstring version = std::to_wstring(automation::kTypeLibrary.majorVersion);
  for (const automation::ClassInfo* info : automation::kClasses) {
    DeleteTree(scope, L"CLSID\\" + W(info->clsid.ToString()));
    DeleteTree(scope, W(info->progId));
    DeleteTree(scope, W(info->progId) + L"." + version);
  }
}

HRESULT RegisterMachine() {
  const std::wstring path = ModulePath();
  const Scope scope{HKEY_CLASSES_ROOT, L""};
  HRESULT hr = RegisterClasses(scope, path);
  if (FAILED(hr)) return hr;
  ITypeLib* library = nullptr;
  hr = ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  std::wstring writablePath = path;
  hr = ::RegisterTypeLib(library, writablePath.data(), nullptr);
  library->Release();
  return hr;
}

HRESULT UnregisterMachine() {
  const Scope scope{HKEY_CLASSES_ROOT, L""};
  UnregisterClasses(scope);
  // A type library that is not registered is no failure here: the keys go either way.
  ::UnRegisterTypeLib(LIBID_Korvelin, automation::kTypeLibrary.majorVersion,
                      automation::kTypeLibrary.minorVersion, automation::kTypeLibrary.lcid,
                      SYS_WIN64);
  DeleteTypeLibraryKeys(scope);
  return S_OK;
}

HRESULT RegisterUser() {
  const std::wstring path = ModulePath();
  const Scope scope{HKEY_CURRENT_USER, std::wstring(kUserClasses) + L"\\"};
  HRESULT hr = RegisterClasses(scope, path);
  if (SUCCEEDED(hr)) hr = WriteTypeLibraryKeys(scope, path);
  return hr;
}

HRESULT UnregisterUser() {
  const Scope scope{HKEY_CURRENT_USER, std::wstring(kUserClasses) + L"\\"};
  UnregisterClasses(scope);
  DeleteTypeLibraryKeys(scope);
  return S_OK;
}

}  // namespace
}  // namespace korvelin::windows

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return korvelin::windows::RegisterMachine();
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return korvelin::windows::UnregisterMachine();
}

// `regsvr32 /n /i:user` (install) and `regsvr32 /u /n /i:user` (uninstall) register for the
// current user only; any other command line registers for the machine.
extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR commandLine) {
  const bool user = commandLine && ::lstrcmpiW(commandLine, L"user") == 0;
  if (user) {
    return install ? korvelin::windows::RegisterUser() : korvelin::windows::UnregisterUser();
  }
  return install ? korvelin::windows::RegisterMachine() : korvelin::windows::UnregisterMachine();
}
