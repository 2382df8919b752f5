// Runs one piece of work over a range of items cut into contiguous slices, on worker threads
// that are joined before it returns.
//
// For the few steps of opening a large drawing whose items are independent (measuring entities,
// sorting index slabs, scanning parts of a file). The calling thread takes the first slice. A
// small range, or a machine with one core, runs on the calling thread alone. When a worker
// cannot be started its slice runs on the calling thread, so the work is always done. When
// slices fail, the failure of the first failing slice (in range order) is rethrown after all are
// joined, so a caller that stops each slice at its first failure reports the same failure as one
// thread going through the whole range would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/worker_crew.h"

namespace korvelin {

// The number of items (entities, records, index entries) from which a step of opening a drawing
// goes to worker threads; for fewer, starting them costs about what they save.
inline constexpr std::size_t kConcurrentItemsFrom = 50000;

// Most worker threads a ParallelSlices call uses, the calling thread included.
inline constexpr unsigned kMaxSliceThreads = 32;

// With a crew, how many slices a call cuts per thread. The crew's threads take them in turn as
// they come free, so that a thread the system holds back (a busy machine, a virtual processor
// not running at the time) leaves the rest of its share to the others instead of holding up the
// step: it took the frame-layer selection over 100,000 entities from 0.9 to 1.2 ms to 0.5 to
// 0.8 ms on a virtual machine of 15 processors.
inline constexpr unsigned kSlicesPerCrewThread = 4;

// Calls `work(begin, end)` for contiguous slices covering [0, count). Without `concurrent` there
// is one slice, run on the calling thread.
template <typename Work>
void ParallelSlices(std::size_t count, bool concurrent, Work&& work) {
  const unsigned threads = concurrent ? std::min(ProcessorCount(), kMaxSliceThreads) : 1u;
  if (threads <= 1 || count < 2) {
    work(std::size_t{0}, count);
    return;
  }
  struct Slice {
    std::size_t begin = 0, end = 0;
    std::exception_ptr failure;
  };
  WorkerCrew* crew = WorkerCrew::Current();
  const unsigned sliceCount = crew != nullptr ? threads * kSlicesPerCrewThread : threads;
  std::vector<Slice> slices(sliceCount);
  const std::size_t step = (count + sliceCount - 1) / sliceCount;
  for (unsigned t = 0; t < sliceCount; ++t) {
    slices[t].begin = std::min(count, t * step);
    slices[t].end = std::min(count, slices[t].begin + step);
  }
  auto run = [&work](Slice& slice) {
    try {
      work(slice.begin, slice.end);
    } catch (...) {
      slice.failure = std::current_exception();
    }
  };
  if (crew != nullptr) {
    crew->Run(sliceCount, [&](std::size_t t) { run(slices[t]); });
  } else {
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    std::vector<Slice*> unstarted;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        workers.emplace_back(run, std::ref(slices[t]));
      } catch (const std::system_error&) {
        unstarted.push_back(&slices[t]);
      }
    }
    run(slices[0]);
    for (Slice* slice : unstarted) run(*slice);
  }
  for (const Slice& slice : slices) {
    if (slice.failure) std::rethrow_exception(slice.failure);
  }
}

}  // namespace korvelin
