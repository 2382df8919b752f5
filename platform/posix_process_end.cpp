// The helper that releases the process's memory after the process has ended, on Linux: a second
// process made with clone(CLONE_VM), which shares the address space and so keeps it alive while
// it lives. It closes its copies of the file descriptors, so that no pipe or file stays open
// because of it, asks to be killed when its parent ends, and waits for that. At the process's
// end the address space is still in use, so the system tells the parent of the end at once; the
// helper's own end then releases the memory.
//
// The helper runs on a stack of its own but with the thread state of the thread that started
// it. So it calls nothing that touches that state: only system calls that cannot fail there
// (errno is part of it), with every signal blocked so that no handler of the process runs in it.
#include "platform/process_end.h"

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KORVELIN_MEMORY_HELPER 1
#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#endif

namespace korvelin::platform {

#if defined(KORVELIN_MEMORY_HELPER) && defined(SYS_close_range)

namespace {

constexpr std::size_t kHelperStackBytes = 16 * 1024;
alignas(64) char helperStack[kHelperStackBytes];

pid_t helperParent = 0;
// 1 once the helper has closed its descriptors (or found its parent gone); a futex word.
int helperReady = 0;

void SignalReady() {
  __atomic_store_n(&helperReady, 1, __ATOMIC_RELEASE);
  ::syscall(SYS_futex, &helperReady, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

int Helper(void*) {
  ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  // A parent that ended before the request was made is no longer this process's parent, and
  // the kill would never come.
  if (::syscall(SYS_getppid) != helperParent) {
    SignalReady();
    return 0;
  }
  ::syscall(SYS_close_range, 0U, ~0U, 0U);
  SignalReady();
  // Every signal is blocked: only the kill at the parent's end ends the wait.
  for (;;) {
#if defined(SYS_pause)
    ::syscall(SYS_pause);
#else
    ::syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 0);
#endif
  }
}

}  // namespace

bool ReleaseMemoryAfterProcessEnd() {
  static bool running = false;
  if (running) return true;
  // The helper closes its descriptors with one call, which a system before Linux 5.9 lacks;
  // closing nothing tells.
  if (::syscall(SYS_close_range, ~0U, ~0U, 0U) != 0) return false;
  helperParent = ::getpid();
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  if (::pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return false;
  // No signal at its end (the low byte of the flags): a wait for this process's children never
  // sees it.
  const int id = ::clone(Helper, helperStack + kHelperStackBytes, CLONE_VM, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (id < 0) return false;
  // Until the helper has closed its descriptors it holds this process's pipes open. The wait
  // is bounded, so that a helper the system holds back does not hold up the end.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(100);
  while (__atomic_load_n(&helperReady, __ATOMIC_ACQUIRE) == 0) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) break;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec wait{0, static_cast<long>(nanoseconds)};
    ::syscall(SYS_futex, &helperReady, FUTEX_WAIT_PRIVATE, 0, &wait, nullptr, 0);
  }
  running = true;
  return true;
}

#else

bool ReleaseMemoryAfterProcessEnd() { return false; }

#endif

}  // namespace korvelin::platform
