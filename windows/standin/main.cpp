// korvelin-host.exe: the stand-in CAD host. An out-of-process automation server that exposes
// the embedded engine through the CAD application's object model (object_model.h), for Windows
// machines without the CAD program and for the tests.
//
//   korvelin-host             runs: announces its application in the running object table
//                             (where GetActiveObject and so Korvelin find it) and serves calls
//                             until a client calls Quit, `korvelin-host /quit` is run, or the
//                             console is closed
//   korvelin-host /register   registers the ProgID "AutoCAD.Application" for this program's
//                             class (machine-wide, HKEY_CLASSES_ROOT)
//   korvelin-host /unregister removes that registration
//   korvelin-host /quit       asks the running stand-in host to quit
//
// Registration refuses to take over the ProgID when it names another class (the CAD program's
// own); unregistration removes only keys that name this program's class. Exit status: 0 done,
// 1 failed (the reason on standard error), 2 usage.
#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "windows/common/hresult.h"
#include "windows/common/module_file.h"
#include "windows/common/text.h"
#include "windows/standin/object_model.h"

namespace {

using korvelin::windows::HResultText;
using korvelin::windows::Narrow;

// The stand-in host's own class; its ProgID is the CAD application's.
constexpr CLSID kClassId = {
    0x14BC2D83, 0x8189, 0x4DCE, {0x8F, 0xF5, 0x08, 0xC0, 0xC4, 0x96, 0x50, 0x89}};
constexpr const wchar_t* kClassIdText = L"{14BC2D83-8189-4DCE-8FF5-08C0C4965089}";
constexpr const wchar_t* kProgId = L"AutoCAD.Application";
constexpr const wchar_t* kDescription = L"Korvelin stand-in CAD host";

DWORD g_mainThread = 0;

int Fail(const std::string& what) {
  std::fprintf(stderr, "korvelin-host: %s\n", what.c_str());
  return 1;
}

std::wstring ModulePath() { return korvelin::windows::ModuleFileName(nullptr); }

LONG SetValue(const std::wstring& key, const std::wstring& value) {
  HKEY handle = nullptr;
  LONG status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status =
      ::RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(handle);
  return status;
}

// The default value of HKCR\key, or "" when there is none.
std::wstring GetValue(const std::wstring& key) {
  wchar_t value[256] = {};
  LONG size = sizeof value;
  if (::RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return {};
  return value;
}

int Register() {
  const std::wstring owner = GetValue(std::wstring(kProgId) + L"\\CLSID");
  if (!owner.empty() && ::_wcsicmp(owner.c_str(), kClassIdText) != 0) {
    return Fail("\"AutoCAD.Application\" is registered for another program (class " +
                Narrow(owner) + "); not registering over it");
  }
  const std::wstring path = ModulePath();
  if (path.empty()) return Fail("cannot find this program's own path");
  const std::wstring clsidKey = std::wstring(L"CLSID\\") + kClassIdText;
  const std::pair<std::wstring, std::wstring> values[] = {
      {kProgId, kDescription},           {std::wstring(kProgId) + L"\\CLSID", kClassIdText},
      {clsidKey, kDescription},          {clsidKey + L"\\LocalServer32", L"\"" + path + L"\""},
      {clsidKey + L"\\ProgID", kProgId},
  };
  for (const auto& [key, value] : values) {
    const LONG status = SetValue(key, value);
    if (status != ERROR_SUCCESS) {
      return Fail("cannot write HKEY_CLASSES_ROOT\\" + Narrow(key) + ": " +
                  HResultText(HRESULT_FROM_WIN32(status)));
    }
  }
  return 0;
}

int Unregister() {
  const std::wstring owner = GetValue(std::wstring(kProgId) + L"\\CLSID");
  if (::_wcsicmp(owner.c_str(), kClassIdText) == 0) {
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  }
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kClassIdText).c_str());
  return 0;
}

// Hands out the one application to every client that creates the class.
class ApplicationFactory final : public IClassFactory {
 public:
  explicit ApplicationFactory(IDispatch* application) : application_(application) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of the server's run.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return application_->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  IDispatch* application_;
};

BOOL WINAPI OnConsoleEvent(DWORD) {
  ::PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
  return TRUE;
}

int Run() {
  g_mainThread = ::GetCurrentThreadId();
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return Fail("cannot start COM: " + HResultText(hr));
  // The thread's message queue exists before anyone can post to it.
  MSG message;
  ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  IDispatch* application = korvelin::standin::NewApplication([] { ::PostQuitMessage(0); });
  ApplicationFactory factory(application);
  DWORD classCookie = 0;
  DWORD activeCookie = 0;
  int status = 0;
  hr = ::CoRegisterClassObject(kClassId, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                               &classCookie);
  if (FAILED(hr)) {
    status = Fail("cannot offer the application's class: " + HResultText(hr));
  } else {
    hr = ::RegisterActiveObject(application, kClassId, ACTIVEOBJECT_STRONG, &activeCookie);
    if (FAILED(hr)) {
      status =
          Fail("cannot announce the application in the running object table: " + HResultText(hr));
    }
  }
  if (status == 0) {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    std::printf("korvelin-host: running as \"AutoCAD.Application\"\n");
    std::fflush(stdout);
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    std::printf("korvelin-host: ended\n");
    std::fflush(stdout);
  }
  if (activeCookie != 0) ::RevokeActiveObject(activeCookie, nullptr);
  if (classCookie != 0) ::CoRevokeClassObject(classCookie);
  ::CoDisconnectObject(application, 0);
  application->Release();
  ::CoUninitialize();
  return status;
}

// Asks the running stand-in host to quit through its object model.
int QuitRunning() {
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return Fail("cannot start COM: " + HResultText(hr));
  IUnknown* running = nullptr;
  IDispatch* application = nullptr;
  int status = 0;
  hr = ::GetActiveObject(kClassId, nullptr, &running);
  if (FAILED(hr) || !running) {
    status = Fail("no stand-in host is running (" + HResultText(hr) + ")");
  } else if (FAILED(hr = running->QueryInterface(IID_IDispatch,
                                                 reinterpret_cast<void**>(&application)))) {
    status = Fail("the running object has no IDispatch (" + HResultText(hr) + ")");
  } else {
    LPOLESTR name = const_cast<LPOLESTR>(L"Quit");
    DISPID id = 0;
    DISPPARAMS none{};
    hr = application->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
      hr = application->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr,
                               nullptr, nullptr);
    }
    if (FAILED(hr)) status = Fail("Quit failed: " + HResultText(hr));
  }
  if (application) application->Release();
  if (running) running->Release();
  ::CoUninitialize();
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 1) return Run();
  const std::wstring option = argv[1];
  auto is = [&](const wchar_t* name) {
    return argc == 2 && (::_wcsicmp(option.c_str(), (std::wstring(L"/") + name).c_str()) == 0 ||
                         ::_wcsicmp(option.c_str(), (std::wstring(L"-") + name).c_str()) == 0);
  };
  // COM starts a local server with /Embedding (or -Embedding).
  if (is(L"embedding") || is(L"automation")) return Run();
  if (is(L"register") || is(L"regserver")) return Register();
  if (is(L"unregister") || is(L"unregserver")) return Unregister();
  if (is(L"quit")) return QuitRunning();
  std::fprintf(stderr, "usage: korvelin-host [/register | /unregister | /quit]\n");
  return 2;
}
