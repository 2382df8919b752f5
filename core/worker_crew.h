// A crew of worker threads kept for the length of one task made of several parallel steps.
//
// Opening a drawing runs a dozen parallel steps one after the other (scanning the file, reading
// structure, measuring entities, building the window index). Starting and joining a thread per
// core for each of them costs more than most of the steps' own work on a drawing of 100,000
// entities. A crew starts its threads once, at the first step that asks for them, lends them to
// every step while it is current on the calling thread (`WorkerCrewScope`), and joins them when
// the scope ends, so no thread outlives the task that started it.
//
// A step wakes only the threads it has slots for, and not all from the calling thread: the
// calling thread wakes the first four, and each thread woken wakes four more before it takes
// slots (thread i wakes 4i+4 to 4i+7). Waking a sleeping thread costs its waker about 12 us on a
// virtual machine, so waking 14 at once kept the calling thread from its own slots for about
// 170 us at every step; this way it pays for four, and a crew of up to 20 threads is all awake
// after the second round.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvelin {

// The processors the system offers this process, at least 1, asked once: the system reads it
// from a file each time, and every parallel step wants it.
unsigned ProcessorCount();

class WorkerCrew {
 public:
  // A crew of at most `workers` threads besides the caller, none started yet.
  explicit WorkerCrew(unsigned workers) : wanted_(workers) {}
  ~WorkerCrew();
  WorkerCrew(const WorkerCrew&) = delete;
  WorkerCrew& operator=(const WorkerCrew&) = delete;

  // Calls `task(slot)` once for every slot in [0, slots), on the crew's threads and the calling
  // thread, and returns when every call has returned. `task` must not throw. The threads are
  // started at the first call; those the system refuses are done without, down to the calling
  // thread alone. A call made while the crew is running (from a task) runs its slots on the
  // calling thread.
  void Run(std::size_t slots, const std::function<void(std::size_t)>& task);

  // Starts `task(slot)` for every slot in [0, slots) on the crew's threads and returns at once,
  // for a caller with work of its own to do meanwhile; Wait() takes the slots no thread has taken
  // yet on the calling thread and returns when every call has returned. Until then the crew is
  // running: the calling thread's own Run calls run on the calling thread. `task` must not throw
  // and must live until Wait() returns; dismissing or destroying the crew waits first. False,
  // with nothing started, when the crew has no threads to lend (dismissed, none could be started,
  // or running already).
  bool Launch(std::size_t slots, const std::function<void(std::size_t)>& task);
  void Wait();

  // Lets the threads end, without waiting for them to have ended (the destructor joins them),
  // once launched work is done. Steps run on the calling thread from then on.
  void Dismiss();

  // Dismisses the crew and detaches its threads, which then end on their own and free their own
  // stacks. They use the crew until they have ended, so a detached crew is never destroyed
  // (WorkerCrewScope::DismissUntilProcessEnd keeps it).
  void Detach();

  // The threads started so far.
  std::size_t Threads() const { return threads_.size(); }

  // The crew current on this thread, or nullptr.
  static WorkerCrew* Current();

 private:
  // What one thread sleeps on until it is woken, by its own flag.
  struct Sleeper {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
  };

  void Start();
  void Work(std::size_t index);
  void WakeThread(std::size_t index);
  // Wakes the threads from `first`, as many as one thread wakes, of those below `woken`.
  void WakeThreads(std::size_t first, std::size_t woken);
  // How many threads each waker wakes.
  static constexpr std::size_t kWakingFanOut = 4;
  // Hands the slots to the crew's threads, for `helpers` of them; false when it has none to lend.
  bool Begin(std::size_t slots, std::size_t helpers, const std::function<void(std::size_t)>& task);
  // Takes what slots are left on the calling thread and waits for the crew's threads.
  void Finish();
  // Takes slots until none is left.
  void TakeSlots(const std::function<void(std::size_t)>& task, std::size_t slots);

  const unsigned wanted_;
  bool started_ = false;
  bool running_ = false;      // touched by the calling thread only
  bool launched_ = false;     // touched by the calling thread only
  bool dismissed_ = false;    // touched by the calling thread only
  std::size_t crewSize_ = 0;  // the threads started, fixed before any is woken
  std::atomic<std::size_t> next_{0};
  // The current step, under mutex_: a thread joins it only while it is open.
  std::mutex mutex_;
  std::condition_variable finished_;
  bool stopping_ = false;
  bool open_ = false;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t slots_ = 0;
  std::size_t helpers_ = 0;  // the threads woken for it: 0 to helpers_ - 1
  std::size_t busy_ = 0;     // threads that joined it and have not finished
  // One per wanted thread, made before any thread starts, so that none moves while they run.
  std::vector<std::unique_ptr<Sleeper>> sleepers_;
  std::vector<std::jthread> threads_;
};

// Makes a crew of one thread per further core current on this thread for the scope's life, unless
// a crew is current already; the crew's threads are joined when the scope ends.
class WorkerCrewScope {
 public:
  WorkerCrewScope();
  ~WorkerCrewScope();
  WorkerCrewScope(const WorkerCrewScope&) = delete;
  WorkerCrewScope& operator=(const WorkerCrewScope&) = delete;

  // Ends the crew's part early, for a caller with work of its own left before the scope ends:
  // the threads end while it goes on, instead of being stopped and waited for at the end, and
  // steps from now on do without the crew. Nothing when an outer scope made the crew.
  void Dismiss();

  // As Dismiss, for a caller whose process ends soon after the scope: the threads are detached
  // and the crew kept to the end of the process, so that its end does not wait for the threads
  // to be joined and their stacks unmapped one by one (about half a millisecond at the end of a
  // run on 15 cores). Nothing when an outer scope made the crew.
  void DismissUntilProcessEnd();

 private:
  std::unique_ptr<WorkerCrew> crew_;  // when this scope made the crew
};

}  // namespace korvelin
