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
  // Launched work is done first, on the calling thread, so that no step is open when the crew
  // ends: a thread still on its way to one ends when it comes.
  Wait();
  dismissed_ = true;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  WakeThreads(0, crewSize_);
}

void WorkerCrew::Detach() {
  Dismiss();
  for (std::jthread& thread : threads_) thread.detach();
}

void WorkerCrew::Start() {
  started_ = true;
  sleepers_.reserve(wanted_);
  for (unsigned i = 0; i < wanted_; ++i) sleepers_.push_back(std::make_unique<Sleeper>());
  threads_.reserve(wanted_);
  for (unsigned i = 0; i < wanted_; ++i) {
    try {
      threads_.emplace_back([this, i] { Work(i); });
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give: the crew works with those it has
    }
  }
  crewSize_ = threads_.size();
}

void WorkerCrew::WakeThread(std::size_t index) {
  Sleeper& sleeper = *sleepers_[index];
  {
    const std::lock_guard lock(sleeper.mutex);
    sleeper.woken = true;
  }
  sleeper.wake.notify_one();
}

void WorkerCrew::WakeThreads(std::size_t first, std::size_t woken) {
  for (std::size_t i = first; i < first + kWakingFanOut && i < woken; ++i) WakeThread(i);
}

void WorkerCrew::TakeSlots(const std::function<void(std::size_t)>& task, std::size_t slots) {
  for (std::size_t slot = next_.fetch_add(1); slot < slots; slot = next_.fetch_add(1)) task(slot);
}

void WorkerCrew::Work(std::size_t index) {
  Sleeper& sleeper = *sleepers_[index];
  for (;;) {
    {
      std::unique_lock lock(sleeper.mutex);
      sleeper.wake.wait(lock, [&] { return sleeper.woken; });
      sleeper.woken = false;
    }
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t slots = 0;
    std::size_t woken = crewSize_;  // the crew's end reaches every thread
    bool stop = false;
    {
      const std::lock_guard lock(mutex_);
      stop = stopping_;
      if (!stop) {
        // Woken for a step that has ended already: its slots were all done without this thread.
        if (!open_) continue;
        ++busy_;
        task = task_;
        slots = slots_;
        woken = helpers_;
      }
    }
    WakeThreads(kWakingFanOut * (index + 1), woken);
    if (stop) return;
    TakeSlots(*task, slots);
    const std::lock_guard lock(mutex_);
    if (--busy_ == 0) finished_.notify_one();
  }
}

bool WorkerCrew::Begin(std::size_t slots, std::size_t helpers,
                       const std::function<void(std::size_t)>& task) {
  if (!started_ && !dismissed_) Start();
  if (running_ || dismissed_ || threads_.empty()) return false;
  running_ = true;
  const std::size_t woken = std::min(helpers, crewSize_);
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    slots_ = slots;
    next_.store(0);
    helpers_ = woken;
    open_ = true;
  }
  WakeThreads(0, woken);
  return true;
}

void WorkerCrew::Finish() {
  TakeSlots(*task_, slots_);
  // Every slot is taken: the step ends once the threads that joined it are done. A thread woken
  // for it that has not come yet (on a virtual machine that can be hundreds of microseconds)
  // is not waited for, and leaves the step alone when it comes.
  std::unique_lock lock(mutex_);
  open_ = false;
  finished_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
  running_ = false;
}

void WorkerCrew::Run(std::size_t slots, const std::function<void(std::size_t)>& task) {
  // The calling thread takes slots too, so one fewer thread is woken than there are slots.
  if (slots < 2 || !Begin(slots, slots - 1, task)) {
    for (std::size_t slot = 0; slot < slots; ++slot) task(slot);
    return;
  }
  Finish();
}

bool WorkerCrew::Launch(std::size_t slots, const std::function<void(std::size_t)>& task) {
  if (!Begin(slots, slots, task)) return false;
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
