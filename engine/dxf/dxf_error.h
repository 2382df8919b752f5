// The failure the DXF tiers throw: a file that cannot be read, parsed or written.
//
// The description always names the file and, where one exists, the place at fault: "line N" for
// ASCII files, "byte offset N" for binary files. It is not used for programming errors inside the
// engine. Values only; safe to copy between threads.
#pragma once

#include <string>

#include "core/failure.h"

namespace korvelin::engine::dxf {

class DxfError : public korvelin::Failure {
 public:
  using korvelin::Failure::Failure;
};

}  // namespace korvelin::engine::dxf
