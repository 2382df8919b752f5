// What the plain timed benchmark programs share: a wall clock, the process's peak memory and the
// `key=value` lines that bench/run.sh tabulates.
#pragma once

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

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

// The value of a `--queries N` style argument: a positive whole number, or nullopt after a
// message on standard error naming the program and the text at fault.
inline std::optional<int> PositiveCount(const char* program, std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
    std::fprintf(stderr, "%s: --queries needs a positive whole number, not \"%.*s\"\n", program,
                 static_cast<int>(text.size()), text.data());
    return std::nullopt;
  }
  return value;
}

inline void Print(std::string_view key, double value) {
  std::printf("%.*s=%.6g\n", static_cast<int>(key.size()), key.data(), value);
}

}  // namespace korvelin::bench
