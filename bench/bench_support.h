// What the plain timed benchmark programs share: a wall clock, the process's peak memory and the
// `key=value` lines that bench/run.sh tabulates.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string_view>

namespace korvelin::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Peak resident memory of this process so far, in MiB (ru_maxrss counts KiB on Linux).
inline double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

inline void Print(std::string_view key, double value) {
  std::printf("%.*s=%.6g\n", static_cast<int>(key.size()), key.data(), value);
}

}  // namespace korvelin::bench
