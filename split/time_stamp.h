// The time stamp that makes the file names of successive splits distinct: the local date and
// time as month, day, hour, minute, second, minute, minute (the last without leading zero), then
// a pseudo-random number from 0 to 1000 without leading zeros (nothing for 0). "0307080409044"
// plus "706" is 7 March, 08:04:09 with the random part 706.
//
// The stamp is not unique: two stamps of the same second differ only by their random parts, and
// those repeat after the generator's period. Single-threaded: the process-wide sequence is not
// guarded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace korvelin::split {

// A pseudo-random generator of single-precision values in [0, 1) with a fixed initial state, so
// that every process produces the same sequence: the 24-bit linear congruential generator
// x = (x * 0x43FD43FD + 0xC39EC3) mod 2^24, each value x / 2^24 of the new state.
class RandomSequence {
 public:
  // The next value of the sequence, 0 <= value < 1.
  float Next();

 private:
  std::uint32_t state_ = 0x50000u;
};

// The time stamp of the moment `now` with the random value `random` (0 <= random < 1). The random
// part is random * 1000 in single precision, rounded to the nearest integer with halves to even
// (0.0625 gives 62).
std::string FormatTimeStamp(const platform::LocalDateTime& now, float random);

// The one sequence GetTimeStamp draws from, never reseeded.
RandomSequence& ProcessRandomSequence();

// The time stamp of the platform's current local time and the process sequence's next value.
std::string GetTimeStamp();

}  // namespace korvelin::split
