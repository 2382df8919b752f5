// Attaching to the running host application in the Windows build: the application a process
// announced in the running object table under the class its ProgID names. Nothing is started.
//
// Applications registered inside this process (RunningInstances::Register) come first, as in the
// other builds.
#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <map>

#include "host/running_instances.h"
#include "windows/common/hresult.h"
#include "windows/common/text.h"
#include "windows/host/com_host.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::host {
namespace {

struct Entry {
  std::string progId;
  std::shared_ptr<AcadApplication> application;
};

std::map<int, Entry>& Table() {
  static std::map<int, Entry> table;
  return table;
}

int& NextCookie() {
  static int next = 1;
  return next;
}

}  // namespace

int RunningInstances::Register(const std::string& progId,
                               std::shared_ptr<AcadApplication> application) {
  auto& table = Table();
  for (auto it = table.begin(); it != table.end();) {
    it = it->second.progId == progId ? table.erase(it) : std::next(it);
  }
  const int cookie = NextCookie()++;
  table.emplace(cookie, Entry{progId, std::move(application)});
  return cookie;
}

void RunningInstances::Revoke(int cookie) { Table().erase(cookie); }

std::shared_ptr<AcadApplication> RunningInstances::Attach(const std::string& progId) {
  for (const auto& [cookie, entry] : Table()) {
    if (entry.progId == progId && entry.application) return entry.application;
  }
  const std::wstring wideProgId = windows::Widen(progId);
  CLSID clsid{};
  HRESULT hr = ::CLSIDFromProgID(wideProgId.c_str(), &clsid);
  if (FAILED(hr)) {
    throw HostError("Cannot attach to \"" + progId + "\": the ProgID is not registered (" +
                    windows::HResultText(hr) + ")");
  }
  ComPtr<IUnknown> running;
  hr = ::GetActiveObject(clsid, nullptr, running.GetAddressOf());
  if (FAILED(hr) || !running) {
    throw HostError("Cannot attach to \"" + progId + "\": no running instance (" +
                    windows::HResultText(hr) + ")");
  }
  ComPtr<IDispatch> application;
  hr = running.As(&application);
  if (FAILED(hr)) {
    throw HostError("Cannot attach to \"" + progId + "\": the running object has no IDispatch (" +
                    windows::HResultText(hr) + ")");
  }
  return windows::WrapApplication(application.Get());
}

}  // namespace korvelin::host
