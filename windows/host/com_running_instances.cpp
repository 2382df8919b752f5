// Attaching to the running host application in the Windows build: the application a process
// announced in the running object table under the class its ProgID names. Nothing is started.
// Applications registered inside this process (host/running_instances.h) come first.
#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include "host/host_error.h"
#include "host/running_elsewhere.h"
#include "windows/common/hresult.h"
#include "windows/common/text.h"
#include "windows/host/com_host.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::host {

std::shared_ptr<AcadApplication> AttachRunningElsewhere(const std::string& progId) {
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
