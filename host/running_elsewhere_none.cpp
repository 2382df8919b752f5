/*
 * Ends an attach that found nothing in this process with a HostError naming the ProgID.
 */
#include "host/host_error.h"
#include "host/running_elsewhere.h"

namespace korvelin::host {

std::shared_ptr<AcadApplication> AttachRunningElsewhere(const std::string& progId) {
  throw HostError("Cannot attach to \"" + progId + "\": no running instance is registered");
}

}  // namespace korvelin::host
