// Conversions of configuration and sign-list text to numbers, and of numbers to whole numbers.
//
// Text is decimal, with '.' as the decimal separator whatever the locale, optional surrounding
// blanks, an optional sign and an optional exponent. Whole numbers are taken by rounding to the
// nearest integer with halves going to the even neighbour; a value outside the target range is an
// overflow. A decimal text beyond the double range is an overflow too, while one too small for it
// ("1e-400") reads as the nearest double, a subnormal number or zero. All failures throw
// SystemError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvelin {

// The number a text stands for. Throws SystemError(kTypeMismatch) for an empty text, a text that
// is not a number, or a missing value (nullopt); `what` names the value in the description.
double ToDouble(std::string_view text, std::string_view what = {});
double ToDouble(std::optional<std::string_view> text, std::string_view what = {});

// Nearest integer, halves to even. Throws SystemError(kOverflow) outside the range or for NaN.
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);

// 16-bit and 32-bit additions that fail instead of wrapping.
std::int16_t CheckedAdd16(std::int16_t a, std::int16_t b);
std::int32_t CheckedAdd32(std::int32_t a, std::int32_t b);

// A whole number as a 16-bit counter: throws SystemError(kOverflow) above 32,767.
std::int16_t ToInt16Counter(long long value);

// Shortest decimal text that reads back as the same double ("5", "0.25", "1e+20").
std::string FormatDouble(double value);

}  // namespace korvelin
