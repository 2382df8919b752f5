// The small helpers every tier shares: letter case, the comma splitter, the event count, the event
// line and the rule of what a tolerant step swallows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ascii_case.h"
#include "core/comma_split.h"
#include "core/event_count.h"
#include "core/event_line.h"
#include "core/failure.h"
#include "core/tolerant_step.h"

namespace korvelin {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsNoCase("Korvelin.Picker", "KORVELIN.picker"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_FALSE(EqualsNoCase("Layer", "Layer "));
  // Setting bit 0x20 in 0x5B gives 0x7B, so folding by that bit without a range check would call
  // these two equal.
  EXPECT_FALSE(EqualsNoCase("[", "{"));  // 0x5B and 0x7B differ by the case bit, but are no letters
  EXPECT_FALSE(EqualsNoCase("\xC3\x84", "\xC3\xA4"));  // UTF-8 letters compare as bytes
  EXPECT_EQ(ToLowerAscii("Arial.TTF"), "arial.ttf");
}

TEST(CommaSplit, KeepsEveryItemAsWritten) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // There is one item more than there are commas, so an empty text gives one empty item and "a,,b"
  // gives three. Nothing is trimmed or dropped.
  const Case cases[] = {
      {"", {""}},        {"a", {"a"}},    {"a,b", {"a", "b"}},         {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}}, {",", {"", ""}}, {" a , b ", {" a ", " b "}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitAtCommas(c.text), c.items) << '"' << c.text << '"';
}

TEST(EventCount, FitsOrOverflowsNamingWhatIsCounted) {
  EXPECT_EQ(EventCount(0, "properties"), 0);
  // The largest count that fits is 2147483647; one more has to be reported with its true value,
  // not with a wrapped one.
  const auto max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(EventCount(max, "properties"), std::numeric_limits<std::int32_t>::max());
  try {
    EventCount(max + 1, "sign entries");
    FAIL() << "no overflow";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.kind(), SystemError::Kind::kOverflow);
    EXPECT_NE(std::string(e.what()).find("2147483648 sign entries"), std::string::npos) << e.what();
  }
}

TEST(EventLine, EscapesEachArgumentAfterItsTab) {
  // The backslash is escaped as well, so a real tab and the two characters \t in an argument stay
  // distinct.
  EXPECT_EQ(EscapeEventArgument("a\tb\r\nc\\"), "a\\tb\\r\\nc\\\\");
  EXPECT_EQ(EventLine("OnEndSplit", {}), "OnEndSplit");
  // An empty argument keeps its tab, so later arguments do not move to another column.
  EXPECT_EQ(EventLine("OnBeginSign", {"3", "", "a\tb"}), "OnBeginSign\t3\t\ta\\tb");
}

TEST(TolerantStep, SwallowsFailuresAndNothingElse) {
  int assigned = 0;
  EXPECT_TRUE(TolerantStep([&] { assigned = 1; }));
  EXPECT_EQ(assigned, 1);
  EXPECT_FALSE(TolerantStep([&] {
    // The throw comes before the assignment, so `assigned` must still be 1 afterwards.
    throw SystemError(SystemError::Kind::kTypeMismatch, "not a number");
    assigned = 2;
  }));
  EXPECT_EQ(assigned, 1);
  // Both types derive from std::exception, so TolerantStep must not catch by that base: running
  // out of memory and program faults have to reach the caller.
  EXPECT_THROW(TolerantStep([] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_THROW(TolerantStep([] { throw std::logic_error("a fault of the program"); }),
               std::logic_error);
}

}  // namespace
}  // namespace korvelin
