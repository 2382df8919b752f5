// Attaching to a host application that runs in another process: where a client finds the host
// when nothing in its own process registered one (host/running_instances.h asks here last).
//
// Each build gives one implementation: without a system-wide registry of running applications
// (running_elsewhere_none.cpp) there is nothing to find; the Windows build looks in the running
// object table. Nothing is ever started. Same thread as RunningInstances.
#pragma once

#include <memory>
#include <string>

#include "host/acad_objects.h"

namespace korvelin::host {

// The application running in another process under `progId`. Throws HostError, with the ProgID
// and the reason, when there is none.
std::shared_ptr<AcadApplication> AttachRunningElsewhere(const std::string& progId);

}  // namespace korvelin::host
