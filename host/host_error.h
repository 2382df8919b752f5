// The failure of a host call: an exception carrying the host's own description.
#pragma once

#include "core/failure.h"

namespace korvelin::host {

class HostError : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace korvelin::host
