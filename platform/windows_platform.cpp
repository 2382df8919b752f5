// The Windows implementation of Platform.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "windows/common/module_file.h"
#include "windows/common/text.h"

namespace korvelin::platform {
namespace {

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
  // The client's calls come in through the queue.
  bool HasMessageQueue() const override { return true; }

  void SleepMilliseconds(int milliseconds) override {
    if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
  }

  bool FileExists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(windows::Widen(path).c_str());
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
        reinterpret_cast<LPCWSTR>(&OperatingSystem), &module);
    const std::wstring path = windows::ModuleFileName(module);
    const std::size_t slash = path.find_last_of(L"\\/");
    return windows::Narrow(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
  }

  char PathSeparator() const override { return '\\'; }
};

}  // namespace

std::shared_ptr<Platform> OperatingSystem() {
  static std::shared_ptr<Platform> os = std::make_shared<WindowsPlatform>();
  return os;
}

}  // namespace korvelin::platform
