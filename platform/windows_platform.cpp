// The Windows implementation of Platform.
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace korvelin::platform {
namespace {

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), wide);
  return out;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int narrow =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(narrow), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), narrow, nullptr, nullptr);
  return out;
}

class WindowsPlatform final : public Platform {
 public:
  // Dispatches what waits in the thread's queue, as a scripting client's message loop would, so
  // that the client and the host can call in while a run waits.
  void ProcessPendingMessages() override {
    MSG message;
    // Bounded, so that a queue that refills as fast as it drains cannot hold the run.
    for (int i = 0; i < 10000 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  void SleepMilliseconds(int milliseconds) override {
    if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
  }

  bool FileExists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  LocalDateTime Now() override {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return LocalDateTime{local.wYear, local.wMonth,  local.wDay,
                         local.wHour, local.wMinute, local.wSecond};
  }

  // The DLL or executable that holds this code.
  std::string ModuleDirectory() override {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&WideFromUtf8), &module);
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
      const DWORD length =
          ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return {};
      if (length < path.size()) {
        path.resize(length);
        break;
      }
      path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return Utf8FromWide(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
  }

  char PathSeparator() const override { return '\\'; }
};

}  // namespace

std::shared_ptr<Platform> OperatingSystem() {
  static std::shared_ptr<Platform> os = std::make_shared<WindowsPlatform>();
  return os;
}

}  // namespace korvelin::platform
