#include "core/worker_crew.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/parallel_slices.h"

namespace korvelin {
namespace {

thread_local WorkerCrew* current = nullptr;

}  // namespace

WorkerCrew* WorkerCrew::Current() { return current; }

unsigned ProcessorCount() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

WorkerCrew::~WorkerCrew() {
  Dismiss();
  threads_.clear();  // joins
}

void WorkerCrew::Dismiss() {
  dismissed_ = true;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void WorkerCrew::Detach() {
  Dismiss();
  for (std::jthread& thread : threads_) thread.detach();
}

void WorkerCrew::Start() {
  started_ = true;
  threads_.reserve(wanted_);
  for (unsigned i = 0; i < wanted_; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give: the crew works with those it has
    }
  }
}

void WorkerCrew::TakeSlots(const std::function<void(std::size_t)>& task, std::size_t slots) {
  for (std::size_t slot = next_.fetch_add(1); slot < slots; slot = next_.fetch_add(1)) task(slot);
}

void WorkerCrew::Work() {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t slots = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) {
        // A launched run this thread never joined is one fewer to wait for; the caller's
        // Wait takes its slots.
        if (generation_ != seen && --busy_ == 0) finished_.notify_one();
        return;
      }
      seen = generation_;
      task = task_;
      slots = slots_;
    }
    TakeSlots(*task, slots);
    // Every thread reports back before the run returns, so none is still taking slots when the
    // next run resets them.
    const std::lock_guard lock(mutex_);
    if (--busy_ == 0) finished_.notify_one();
  }
}

bool WorkerCrew::Begin(std::size_t slots, const std::function<void(std::size_t)>& task) {
  if (!started_ && !dismissed_) Start();
  if (running_ || dismissed_ || threads_.empty()) return false;
  running_ = true;
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    slots_ = slots;
    next_.store(0);
    busy_ = threads_.size();
    ++generation_;
  }
  wake_.notify_all();
  return true;
}

void WorkerCrew::Finish() {
  TakeSlots(*task_, slots_);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
  running_ = false;
}

void WorkerCrew::Run(std::size_t slots, const std::function<void(std::size_t)>& task) {
  if (slots < 2 || !Begin(slots, task)) {
    for (std::size_t slot = 0; slot < slots; ++slot) task(slot);
    return;
  }
  Finish();
}

bool WorkerCrew::Launch(std::size_t slots, const std::function<void(std::size_t)>& task) {
  if (!Begin(slots, task)) return false;
  launched_ = true;
  return true;
}

void WorkerCrew::Wait() {
  if (!launched_) return;
  launched_ = false;
  Finish();
}

WorkerCrewScope::WorkerCrewScope() {
  if (current != nullptr) return;
  crew_ = std::make_unique<WorkerCrew>(std::min(ProcessorCount(), kMaxSliceThreads) - 1);
  current = crew_.get();
}

void WorkerCrewScope::Dismiss() {
  if (!crew_ || current != crew_.get()) return;
  current = nullptr;
  crew_->Dismiss();
}

void WorkerCrewScope::DismissUntilProcessEnd() {
  if (!crew_ || current != crew_.get()) return;
  current = nullptr;
  crew_->Detach();
  // Never freed, since its threads may still be ending; a pointer leak checkers still reach.
  static auto* const kept = new std::vector<std::unique_ptr<WorkerCrew>>();
  static std::mutex keeping;
  const std::lock_guard lock(keeping);
  kept->push_back(std::move(crew_));
}

WorkerCrewScope::~WorkerCrewScope() {
  if (crew_) current = nullptr;
}

}  // namespace korvelin
