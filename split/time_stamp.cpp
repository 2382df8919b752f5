#include "split/time_stamp.h"

#include <charconv>
#include <cstdint>

#include "core/number.h"

namespace korvelin::split {

namespace {

constexpr std::uint32_t kMultiplier = 0x43FD43FDu;
constexpr std::uint32_t kIncrement = 0xC39EC3u;
constexpr std::uint32_t kStateMask = 0xFFFFFFu;  // mod 2^24
constexpr float kStateRange = 16777216.0f;       // 2^24

// Appends `value` in decimal, padded with zeros to `width` digits.
void AppendNumber(std::string& out, int value, int width) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<int>(end - digits);
  for (int i = length; i < width; ++i) out.push_back('0');
  out.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

float RandomSequence::Next() {
  // Unsigned 32-bit arithmetic wraps mod 2^32, of which mod 2^24 is the low 24 bits.
  state_ = (state_ * kMultiplier + kIncrement) & kStateMask;
  // Exact: a 24-bit state fits a float's significand, and 2^24 is a power of two.
  return static_cast<float>(state_) / kStateRange;
}

std::string FormatTimeStamp(const platform::LocalDateTime& now, float random) {
  std::string stamp;
  stamp.reserve(18);
  AppendNumber(stamp, now.month, 2);
  AppendNumber(stamp, now.day, 2);
  AppendNumber(stamp, now.hour, 2);
  AppendNumber(stamp, now.minute, 2);
  AppendNumber(stamp, now.second, 2);
  AppendNumber(stamp, now.minute, 2);
  AppendNumber(stamp, now.minute, 1);

  // The product stays single precision, like the value: 0.9995f * 1000 is 999.5 there and rounds
  // to 1000, where a double product (999.49997...) would give 999.
  const float product = random * 1000.0f;
  const std::int32_t n = RoundToInt32(static_cast<double>(product));
  if (n != 0) AppendNumber(stamp, n, 1);
  return stamp;
}

RandomSequence& ProcessRandomSequence() {
  static RandomSequence sequence;
  return sequence;
}

std::string GetTimeStamp() {
  const platform::LocalDateTime now = platform::Current().Now();
  return FormatTimeStamp(now, ProcessRandomSequence().Next());
}

}  // namespace korvelin::split
