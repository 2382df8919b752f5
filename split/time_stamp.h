// The time stamp that makes the file names of successive splits distinct: the local date and
// time as month, day, hour, minute, second, minute, minute (the last without leading zero), then
// a pseudo-random number from 0 to 1000 without leading zeros (nothing for 0).
#pragma once

#include <string>

#include "platform/platform.h"

namespace korvelin::split {

// A pseudo-random generator of single-precision values in [0, 1) with a fixed initial state:
// every process produces the same sequence.
class RandomSequence {
 public:
  float Next();

 private:
  unsigned state_ = 0x50000u;
};

// The time stamp of the moment `now` with the random value `random` (0 <= random < 1).
std::string FormatTimeStamp(const platform::LocalDateTime& now, float random);

// The time stamp of the platform's current local time and the process's next random value.
std::string GetTimeStamp();

}  // namespace korvelin::split
