// The failure of reading one font file: its description names the file and what is wrong with
// it. Font resolution catches it and goes on to the next candidate or a substitute, so a broken
// font never stops a drawing from opening. Plain value type: any thread.
#pragma once

#include "core/failure.h"

namespace korvelin::engine::fonts {

class FontError : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace korvelin::engine::fonts
