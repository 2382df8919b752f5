// Text to number, rounding to whole numbers and checked additions.
#include "core/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/failure.h"

namespace korvelin {
namespace {

// Runs the call and returns the kind of its SystemError. If nothing is thrown it records a failure
// and returns a kind that no test here expects, so the caller's comparison fails too. Other
// exceptions pass through.
SystemError::Kind KindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SystemError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no failure";
  return SystemError::Kind::kLimitReached;
}

TEST(NumberTest, TextToDouble) {
  struct Case {
    const char* text;
    double value;
  };
  // White space around the number and a leading plus are accepted.
  const Case good[] = {{"5", 5},    {" 2.5 ", 2.5}, {"-10", -10},     {"+3", 3},
                       {"1e1", 10}, {".5", 0.5},    {"-0.25", -0.25}, {"\t7\n", 7}};
  for (const Case& c : good) EXPECT_EQ(ToDouble(std::string_view(c.text)), c.value) << c.text;

  // The list includes forms that strtod would take, such as "inf", "nan" and "0x10", and others of
  // which it would read only the front, such as "5x" and "1,5".
  for (const char* bad :
       {"", "   ", "abc", "1,5", "5x", "--1", "+-1", "inf", "nan", "0x10", "1 2"}) {
    EXPECT_EQ(KindOf([&] { ToDouble(std::string_view(bad)); }), SystemError::Kind::kTypeMismatch)
        << "\"" << bad << "\"";
  }
  // A missing value fails with the same kind as text that is no number.
  EXPECT_EQ(KindOf([] { ToDouble(std::optional<std::string>(), "Width"); }),
            SystemError::Kind::kTypeMismatch);
  // Only a value beyond the double range overflows; one too small for it reads as the nearest.
  for (const char* huge : {"1e400", "-1e400", "1e99999999999999999999"}) {
    EXPECT_EQ(KindOf([&] { ToDouble(std::string_view(huge)); }), SystemError::Kind::kOverflow)
        << huge;
  }
  EXPECT_EQ(ToDouble(std::string_view("1e-400")), 0.0);
  // Negative zero compares equal to 0.0, so only the sign bit shows that the minus was kept.
  EXPECT_TRUE(std::signbit(ToDouble(std::string_view("-1e-400"))));
  // The exponent does not fit an integer itself, yet this must read as a tiny number and not as an
  // overflow.
  EXPECT_EQ(ToDouble(std::string_view("0.0000000001e-99999999999999999999")), 0.0);
  EXPECT_EQ(ToDouble(std::string_view("4.9e-324")), std::numeric_limits<double>::denorm_min());
}

TEST(NumberTest, RoundingTakesHalvesToEven) {
  struct Case {
    double value;
    std::int32_t rounded;
  };
  // A half goes to the even neighbour, so 1.5 and 2.5 both give 2. Only exact halves are affected:
  // 2.4999 and 2.6 go to the nearest.
  const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.6, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt32(c.value), c.rounded) << c.value;
    EXPECT_EQ(RoundToInt16(c.value), c.rounded) << c.value;
  }
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  // The range is checked after rounding: this half goes to the even -32768, which still fits.
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
}

TEST(NumberTest, OverflowFails) {
  // 32767.5 goes to the even 32768, and -32768.6 to -32769, each one step outside 16 bits. NaN has
  // no whole number and counts as an overflow too.
  const std::function<void()> calls[] = {
      [] { RoundToInt16(32767.5); },
      [] { RoundToInt16(-32768.6); },
      [] { RoundToInt32(2147483647.5); },
      [] { RoundToInt32(std::numeric_limits<double>::quiet_NaN()); },
      [] { CheckedAdd16(32767, 1); },
      [] { CheckedAdd32(std::numeric_limits<std::int32_t>::min(), -1); },
      [] { ToInt16Counter(32768); },
  };
  for (const auto& call : calls) EXPECT_EQ(KindOf(call), SystemError::Kind::kOverflow);
  EXPECT_EQ(ToInt16Counter(32767), 32767);
}

TEST(NumberTest, FormatDoubleReadsBack) {
  for (double value : {5.0, 0.25, -1.5, 1e20, 0.1, 1.0 / 3.0}) {
    // Compared exactly, without a tolerance: the text must carry enough digits for values such as
    // 0.1 and 1/3 to come back unchanged.
    EXPECT_EQ(ToDouble(std::string_view(FormatDouble(value))), value);
  }
  EXPECT_EQ(FormatDouble(5), "5");
  EXPECT_EQ(FormatDouble(0.25), "0.25");
}

TEST(FailureTest, DescriptionOpensWithTheKind) {
  // With no detail the colon is left out as well.
  EXPECT_STREQ(SystemError(SystemError::Kind::kOverflow, "").what(), "Overflow");
  EXPECT_STREQ(SystemError(SystemError::Kind::kInvalidArgument, "x").what(),
               "Invalid procedure call or argument: x");
}

}  // namespace
}  // namespace korvelin
