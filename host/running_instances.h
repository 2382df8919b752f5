// The registry of running host applications, by ProgID.
//
// A host application registers itself as running; a client attaches to what is registered and
// never starts one. Attaching with nothing registered under the ProgID fails. Single-threaded.
#pragma once

#include <memory>
#include <string>

#include "host/acad_objects.h"

namespace korvelin::host {

// The ProgID under which the host application registers.
inline constexpr const char* kApplicationProgId = "AutoCAD.Application";

class RunningInstances {
 public:
  // Registers `application` under `progId` (replacing an earlier registration) and returns a
  // cookie for Revoke.
  static int Register(const std::string& progId, std::shared_ptr<AcadApplication> application);
  // Removes the registration the cookie stands for; an unknown cookie is ignored.
  static void Revoke(int cookie);
  // The running application registered under `progId`. Throws HostError when there is none.
  static std::shared_ptr<AcadApplication> Attach(const std::string& progId);
};

// Registers an application for the lifetime of the object.
class ScopedRegistration {
 public:
  ScopedRegistration(const std::string& progId, std::shared_ptr<AcadApplication> application)
      : cookie_(RunningInstances::Register(progId, std::move(application))) {}
  ~ScopedRegistration() { RunningInstances::Revoke(cookie_); }
  ScopedRegistration(const ScopedRegistration&) = delete;
  ScopedRegistration& operator=(const ScopedRegistration&) = delete;

 private:
  int cookie_;
};

}  // namespace korvelin::host
