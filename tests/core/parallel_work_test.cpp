// Work spread over worker threads: every item is handled once, the failure reported is that of
// the first failing slice, and arrays built on several threads hold value-initialised elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel_array.h"
#include "core/parallel_slices.h"
#include "core/worker_crew.h"

namespace korvelin {
namespace {

TEST(ParallelSlices, CoversEveryItemOnceAndReportsTheFirstFailure) {
  enum class Mode { kOneThread, kThreadsPerCall, kCrew };
  for (Mode mode : {Mode::kOneThread, Mode::kThreadsPerCall, Mode::kCrew}) {
    SCOPED_TRACE(mode == Mode::kOneThread        ? "one thread"
                 : mode == Mode::kThreadsPerCall ? "threads per call"
                                                 : "crew");
    const bool concurrent = mode != Mode::kOneThread;
    std::optional<WorkerCrewScope> crew;
    if (mode == Mode::kCrew) crew.emplace();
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

// A crew lends the same threads to every step while its scope lasts, a scope within it uses the
// same crew, and a step started from within a step (on a crew thread or on the caller) is done.
TEST(WorkerCrew, KeepsItsThreadsAcrossStepsAndRunsNestedSteps) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no crew is started";
  std::mutex mutex;
  std::set<std::thread::id> seen;
  std::atomic<long long> nestedItems{0};
  {
    const WorkerCrewScope scope;
    WorkerCrew* crew = WorkerCrew::Current();
    ASSERT_NE(crew, nullptr);
    for (int step = 0; step < 20; ++step) {
      ParallelSlices(1000, true, [&](std::size_t, std::size_t) {
        const std::lock_guard lock(mutex);
        seen.insert(std::this_thread::get_id());
      });
    }
    const WorkerCrewScope inner;
    EXPECT_EQ(WorkerCrew::Current(), crew);
    ParallelSlices(64, true, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        ParallelSlices(1000, true, [&](std::size_t b, std::size_t e) {
          nestedItems += static_cast<long long>(e - b);
        });
      }
    });
    // Only the caller and the crew's threads, started once: one per further core.
    EXPECT_EQ(crew->Threads(), std::min(std::thread::hardware_concurrency(), kMaxSliceThreads) - 1);
    EXPECT_LE(seen.size(), crew->Threads() + 1);
  }
  EXPECT_EQ(WorkerCrew::Current(), nullptr);
  EXPECT_EQ(nestedItems.load(), 64 * 1000);
}

// A dismissed crew lets its threads go while the caller goes on: later steps still cover every
// item, without it, and the crew itself then runs a step on the calling thread alone.
TEST(WorkerCrew, DismissedCrewLeavesLaterStepsToRunWithoutIt) {
  WorkerCrewScope scope;
  std::atomic<long long> items{0};
  auto count = [&](std::size_t begin, std::size_t end) {
    items += static_cast<long long>(end - begin);
  };
  ParallelSlices(100003, true, count);
  WorkerCrew* crew = WorkerCrew::Current();
  ASSERT_NE(crew, nullptr);
  scope.Dismiss();
  EXPECT_EQ(WorkerCrew::Current(), nullptr);
  ParallelSlices(100003, true, count);
  EXPECT_EQ(items.load(), 2 * 100003);

  std::set<std::thread::id> seen;
  crew->Run(64, [&](std::size_t) { seen.insert(std::this_thread::get_id()); });
  EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A crew left to the process's end is dismissed as by Dismiss and outlives its scope, its threads
// detached rather than joined; what it is still given runs on the caller.
TEST(WorkerCrew, CrewLeftToProcessEndOutlivesItsScopeDismissed) {
  std::atomic<long long> items{0};
  auto count = [&](std::size_t begin, std::size_t end) {
    items += static_cast<long long>(end - begin);
  };
  WorkerCrew* crew = nullptr;
  std::size_t threads = 0;
  {
    WorkerCrewScope scope;
    ParallelSlices(100003, true, count);
    crew = WorkerCrew::Current();
    ASSERT_NE(crew, nullptr);
    threads = crew->Threads();
    scope.DismissUntilProcessEnd();
    EXPECT_EQ(WorkerCrew::Current(), nullptr);
    ParallelSlices(100003, true, count);
  }
  EXPECT_EQ(items.load(), 2 * 100003);
  EXPECT_EQ(crew->Threads(), threads);
  std::set<std::thread::id> seen;
  crew->Run(64, [&](std::size_t) { seen.insert(std::this_thread::get_id()); });
  EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

// Work launched on a crew is done while the caller goes on, a step the caller runs meanwhile runs
// on the caller alone, and every slot is done by the time Wait returns, even when the crew was
// dismissed in between; a dismissed crew launches nothing.
TEST(WorkerCrew, LaunchedWorkIsDoneBesideTheCallerAndAfterADismissal) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no crew is started";
  for (const bool dismissBeforeWait : {false, true}) {
    SCOPED_TRACE(dismissBeforeWait ? "dismissed before the wait" : "waited for");
    WorkerCrew crew(std::min(std::thread::hardware_concurrency(), kMaxSliceThreads) - 1);
    std::vector<std::atomic<int>> done(5000);
    const std::function<void(std::size_t)> task = [&](std::size_t slot) { ++done[slot]; };
    ASSERT_TRUE(crew.Launch(done.size(), task));
    std::set<std::thread::id> meanwhile;
    crew.Run(64, [&](std::size_t) { meanwhile.insert(std::this_thread::get_id()); });
    EXPECT_EQ(meanwhile, std::set<std::thread::id>{std::this_thread::get_id()});
    if (dismissBeforeWait) crew.Dismiss();
    crew.Wait();
    for (const auto& d : done) ASSERT_EQ(d.load(), 1);
    if (dismissBeforeWait) {
      EXPECT_FALSE(crew.Launch(done.size(), task));
    } else {
      ASSERT_TRUE(crew.Launch(done.size(), task));
      crew.Wait();
      for (const auto& d : done) ASSERT_EQ(d.load(), 2);
    }
  }
}

// Steps of any size, run or launched one after the other, do each slot exactly once, including
// steps with fewer slots than the crew has threads, which wake only some of them.
TEST(WorkerCrew, EveryStepDoesEachSlotOnce) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no crew is started";
  WorkerCrew crew(std::min(std::thread::hardware_concurrency(), kMaxSliceThreads) - 1);
  for (int round = 0; round < 20; ++round) {
    for (const std::size_t slots : {0, 1, 2, 3, 7, 14, 15, 16, 1000}) {
      for (const bool launched : {false, true}) {
        SCOPED_TRACE(std::to_string(slots) + (launched ? " slots launched" : " slots run"));
        std::vector<std::atomic<int>> done(slots);
        const std::function<void(std::size_t)> task = [&](std::size_t slot) { ++done[slot]; };
        if (launched) {
          ASSERT_TRUE(crew.Launch(slots, task));
          crew.Wait();
        } else {
          crew.Run(slots, task);
        }
        for (const auto& d : done) ASSERT_EQ(d.load(), 1);
      }
    }
  }
}

// The threads wake one another: launched work with a slot per thread, each slot held until all
// have arrived, is taken by every thread of the crew and none by the caller.
TEST(WorkerCrew, LaunchedWorkWakesEveryThreadItHasSlotsFor) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no crew is started";
  WorkerCrew crew(std::min(std::thread::hardware_concurrency(), kMaxSliceThreads) - 1);
  crew.Run(2, [](std::size_t) {});  // starts the threads
  const std::size_t threads = crew.Threads();
  ASSERT_GT(threads, 0u);
  for (int round = 0; round < 3; ++round) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> seen;
    const std::function<void(std::size_t)> task = [&](std::size_t) {
      std::unique_lock lock(mutex);
      seen.insert(std::this_thread::get_id());
      arrived.notify_all();
      // Bounded: a slot no crew thread came for is left to the caller's Wait, which the checks
      // below see.
      arrived.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= threads; });
    };
    ASSERT_TRUE(crew.Launch(threads, task));
    {
      std::unique_lock lock(mutex);
      arrived.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= threads; });
    }
    crew.Wait();
    EXPECT_EQ(seen.size(), threads);
    EXPECT_EQ(seen.count(std::this_thread::get_id()), 0u);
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
