/*
 * Holds the Platform in use in one function-local static, which starts as the operating system's
 * at first use and which Install replaces.
 */
#include "platform/platform.h"

namespace korvelin::platform {
namespace {

std::shared_ptr<Platform>& Slot() {
  static std::shared_ptr<Platform> installed = OperatingSystem();
  return installed;
}

}  // namespace

Platform& Current() { return *Slot(); }

std::shared_ptr<Platform> Install(std::shared_ptr<Platform> platform) {
  std::shared_ptr<Platform> previous = Slot();
  Slot() = platform ? std::move(platform) : OperatingSystem();
  return previous;
}

}  // namespace korvelin::platform
