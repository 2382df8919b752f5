#include "split/time_stamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/support/fake_platform.h"

namespace korvelin::split {
namespace {

using platform::LocalDateTime;

struct StampCase {
  const char* what;
  LocalDateTime now;
  float random;
  const char* expected;
};

TEST(FormatTimeStamp, DatePartAndRandomPart) {
  const LocalDateTime march7{2026, 3, 7, 8, 4, 9};
  const LocalDateTime december21{2026, 12, 21, 15, 35, 30};
  const StampCase cases[] = {
      // The minute comes three times, the last without its leading zero: 13 characters below
      // minute 10, 14 from there on.
      {"minute below 10", march7, 0.0f, "0307080409044"},
      {"minute of two digits", december21, 0.0f, "12211535303535"},
      {"midnight, minute 0", {2026, 1, 1, 0, 0, 0}, 0.0f, "0101000000000"},
      // The random part: r * 1000 rounded half to even, without leading zeros, empty for 0.
      {"product below 0.5 gives nothing", march7, 0.0004f, "0307080409044"},
      {"457", march7, 0.457f, "0307080409044457"},
      {"no leading zero", march7, 0.01f, "030708040904410"},
      {"one digit", march7, 0.001f, "03070804090441"},
      {"62.5 rounds down to even", march7, 0.0625f, "030708040904462"},
      {"187.5 rounds up to even", march7, 0.1875f, "0307080409044188"},
      // 0.9995f is 0.99949997..., whose single-precision product is exactly 999.5.
      {"999.5 gives 1000", march7, 0.9995f, "03070804090441000"},
      {"largest value below 1", march7, std::nextafter(1.0f, 0.0f), "03070804090441000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimeStamp(c.now, c.random), c.expected) << c.what;
  }
}

TEST(RandomSequence, FixedInitialStateAndRange) {
  RandomSequence a;
  RandomSequence b;
  // The first value of the fixed initial state 0x50000: (0x50000 * 0x43FD43FD + 0xC39EC3) mod 2^24
  // is 0xB49EC3.
  const float first = a.Next();
  EXPECT_EQ(first, static_cast<float>(0xB49EC3) / 16777216.0f);
  EXPECT_EQ(b.Next(), first);
  for (int i = 0; i < 100000; ++i) {
    const float value = a.Next();
    ASSERT_EQ(value, b.Next()) << "at " << i;
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
  }
}

TEST(GetTimeStamp, PlatformClockAndProcessSequence) {
  auto fake = std::make_shared<testing::FakePlatform>();
  fake->now = {2026, 12, 21, 15, 35, 30};
  testing::ScopedPlatform installed(fake);

  // Two stamps of the same second differ only by the next two values of the process sequence.
  RandomSequence expected = ProcessRandomSequence();
  const std::string first = GetTimeStamp();
  const std::string second = GetTimeStamp();
  EXPECT_EQ(first, FormatTimeStamp(fake->now, expected.Next()));
  EXPECT_EQ(second, FormatTimeStamp(fake->now, expected.Next()));
  EXPECT_EQ(first.substr(0, 14), "12211535303535");
  EXPECT_EQ(second.substr(0, 14), "12211535303535");
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace korvelin::split
