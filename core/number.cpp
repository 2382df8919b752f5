/*
 * Turns text into doubles and doubles into whole numbers, throwing SystemError wherever a value
 * cannot be represented. Text is trimmed, checked for its sign and characters, then parsed by
 * from_chars, with strtod in the "C" locale deciding only the out-of-range cases. Rounding and the
 * counter and addition helpers check the range before they narrow, so no result wraps.
 */
#include "core/number.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/failure.h"

namespace korvelin {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void ThrowMismatch(std::string_view text, std::string_view what) {
  std::string detail;
  if (!what.empty()) {
    detail.append(what).append(" ");
  }
  detail.append("\"").append(text).append("\" is not a number");
  throw SystemError(SystemError::Kind::kTypeMismatch, detail);
}

template <typename Int>
Int RoundToInt(double value) {
  if (std::isnan(value)) {
    throw SystemError(SystemError::Kind::kOverflow, "not a number");
  }
  // nearbyint rounds halves to even in the default rounding mode.
  const double rounded = std::nearbyint(value);
  // The range is tested after rounding: for 16 bits 32767.4 passes as 32767, while 32767.5 goes to
  // the even 32768 and overflows. Casting an unfitting double would be undefined. Both limits are
  // exact as doubles for 16 and 32 bits, which would not hold for a 64-bit type.
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    throw SystemError(SystemError::Kind::kOverflow, FormatDouble(value) + " does not fit a " +
                                                        std::to_string(sizeof(Int) * 8) +
                                                        "-bit integer");
  }
  return static_cast<Int>(rounded);
}

}  // namespace

double ToDouble(std::string_view text, std::string_view what) {
  std::string_view t = text;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  // One sign at most: from_chars takes a '-' but no '+', so a '+' is taken off first.
  const bool plus = !t.empty() && t.front() == '+';
  if (plus) t.remove_prefix(1);
  // Once a '+' is removed, from_chars would accept the '-' of "+-5" and read -5, so a second sign
  // is refused here.
  if (t.empty() || t.front() == '+' || (plus && t.front() == '-') || IsBlank(t.front())) {
    ThrowMismatch(text, what);
  }
  // from_chars takes no "inf"/"nan" spelled out in decimal text of a drawing configuration.
  for (char c : t) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
    if (!allowed) ThrowMismatch(text, what);
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Only a number that uses up the whole text gets here: "1e400" becomes infinite and is an
  // overflow, "1e-400" comes back as zero.
  if (ec == std::errc::result_out_of_range && end == t.data() + t.size()) {
    // Out of range is either too large, an overflow, or too small to be told from zero, which
    // reads as the nearest double (a subnormal number or a zero of the same sign).
    const std::string copy(t);
#ifdef _WIN32
    static const _locale_t c = ::_create_locale(LC_ALL, "C");
    const double nearest = ::_strtod_l(copy.c_str(), nullptr, c);
#else
    // Created once, on first use, and kept for later calls; the fixed locale keeps '.' as the
    // separator whatever the process has set.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const double nearest = ::strtod_l(copy.c_str(), nullptr, c);
#endif
    if (std::isinf(nearest)) {
      throw SystemError(SystemError::Kind::kOverflow, std::string(text) + " is out of range");
    }
    return nearest;
  }
  // The character check lets "1.2.3" and "5e" through, but parsing stops before the text's end,
  // which makes them a mismatch.
  if (ec != std::errc() || end != t.data() + t.size()) ThrowMismatch(text, what);
  return value;
}

double ToDouble(std::optional<std::string_view> text, std::string_view what) {
  if (!text) {
    std::string detail = what.empty() ? std::string("value") : std::string(what);
    throw SystemError(SystemError::Kind::kTypeMismatch, detail + " is missing");
  }
  return ToDouble(*text, what);
}

std::int16_t RoundToInt16(double value) { return RoundToInt<std::int16_t>(value); }
std::int32_t RoundToInt32(double value) { return RoundToInt<std::int32_t>(value); }

std::int16_t CheckedAdd16(std::int16_t a, std::int16_t b) {
  // The operands are promoted to int, so 32767 + 1 is a true 32768 for the check to catch.
  const int sum = a + b;
  if (sum < std::numeric_limits<std::int16_t>::min() ||
      sum > std::numeric_limits<std::int16_t>::max()) {
    throw SystemError(SystemError::Kind::kOverflow, std::to_string(a) + " + " + std::to_string(b) +
                                                        " does not fit a 16-bit integer");
  }
  return static_cast<std::int16_t>(sum);
}

std::int32_t CheckedAdd32(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  // The builtin reports overflow without performing a signed addition that would be undefined.
  if (__builtin_add_overflow(a, b, &sum)) {
    throw SystemError(SystemError::Kind::kOverflow, std::to_string(a) + " + " + std::to_string(b) +
                                                        " does not fit a 32-bit integer");
  }
  return sum;
}

std::int16_t ToInt16Counter(long long value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw SystemError(SystemError::Kind::kOverflow,
                      std::to_string(value) + " does not fit a 16-bit integer");
  }
  return static_cast<std::int16_t>(value);
}

std::string FormatDouble(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer has room to spare.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

}  // namespace korvelin
