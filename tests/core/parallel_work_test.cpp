// Work spread over worker threads: every item is handled once, the failure reported is that of
// the first failing slice, and arrays built on several threads hold value-initialised elements.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/parallel_array.h"
#include "core/parallel_slices.h"

namespace korvelin {
namespace {

TEST(ParallelSlices, CoversEveryItemOnceAndReportsTheFirstFailure) {
  for (bool concurrent : {false, true}) {
    SCOPED_TRACE(concurrent ? "concurrent" : "one thread");
    std::vector<std::atomic<int>> seen(100003);
    ParallelSlices(seen.size(), concurrent, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (const auto& s : seen) ASSERT_EQ(s.load(), 1);

    // Items 70000 and 20000 fail; each slice stops at its first failure, as one thread would.
    try {
      ParallelSlices(seen.size(), concurrent, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          if (i == 70000 || i == 20000) throw std::runtime_error("item " + std::to_string(i));
        }
      });
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 20000");
    }
  }
}

TEST(ParallelArray, ElementsAreValueInitialisedAndShrinkable) {
  ParallelArray<int> numbers(300000, true);
  for (int n : numbers) ASSERT_EQ(n, 0);
  ParallelArray<std::string> texts(50000, true);
  texts[49999] = std::string(100, 'x');
  texts.Truncate(10);
  EXPECT_EQ(texts.size(), 10u);
  ParallelArray<std::string> moved = std::move(texts);
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(moved.back().empty());
}

}  // namespace
}  // namespace korvelin
