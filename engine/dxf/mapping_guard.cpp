#include "engine/dxf/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace korvelin::engine::dxf {
namespace {

// The handler may only touch what needs no lock.
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

struct Slot {
  std::atomic<std::uintptr_t> base{0};  // 0: free
  std::atomic<std::size_t> size{0};     // 0 while the slot is being filled or emptied
  std::atomic<bool> cutShort{false};
};

Slot g_slots[kMaxGuardedMappings];
std::atomic<bool> g_anyCutShort{false};
// Both set once, before the handler is installed, and only read after.
struct sigaction g_previous {};
std::uintptr_t g_pageSize = 4096;

// What would have happened to the signal without this handler. The disposition is read as a
// plain handler first: SIG_DFL and SIG_IGN are no functions to call, whatever the flags say.
void PassOn(int signal, siginfo_t* info, void* context) {
  const auto handler = g_previous.sa_handler;
  if (handler != SIG_DFL && handler != SIG_IGN) {
    if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
      g_previous.sa_sigaction(signal, info, context);
    } else {
      handler(signal);
    }
    return;
  }
  const bool sent = info == nullptr || info->si_code <= 0;  // by kill(2) and its kin
  if (sent && handler == SIG_IGN) return;
  ::signal(signal, SIG_DFL);
  // A fault repeats when the handler returns and then ends the process; a sent signal is raised
  // again, and ends it once the handler returns and the signal is no longer blocked.
  if (sent) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  // Only a read of a page the file no longer has (BUS_ADRERR, raised by the kernel) is ours;
  // alignment and hardware memory errors are not.
  if (info != nullptr && info->si_code == BUS_ADRERR) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
      const std::uintptr_t base = slot.base.load(std::memory_order_acquire);
      const std::size_t size = slot.size.load(std::memory_order_acquire);
      if (base == 0 || size == 0 || address < base || address - base >= size) continue;
      const std::uintptr_t from = address & ~(g_pageSize - 1);
      void* at = reinterpret_cast<void*>(from);
      if (::mmap(at, base + size - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) != MAP_FAILED) {
        slot.cutShort.store(true, std::memory_order_release);
        g_anyCutShort.store(true, std::memory_order_release);
        errno = savedErrno;
        return;  // the read is retried and finds zeros
      }
      break;
    }
  }
  errno = savedErrno;
  PassOn(signal, info, context);
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) g_pageSize = static_cast<std::uintptr_t>(page);
    // The previous action is read before ours is in place, so the handler never sees it half
    // written.
    ::sigaction(SIGBUS, nullptr, &g_previous);
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
  });
}

bool Overlaps(const Slot& slot, std::uintptr_t begin, std::size_t length) {
  const std::uintptr_t base = slot.base.load(std::memory_order_acquire);
  const std::size_t size = slot.size.load(std::memory_order_acquire);
  return base != 0 && size != 0 && begin < base + size && begin + length > base;
}

}  // namespace

bool GuardMapping(const void* base, std::size_t size) {
  InstallHandler();
  for (Slot& slot : g_slots) {
    std::uintptr_t expected = 0;
    if (slot.base.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(base))) {
      // The size goes last: until it is set no address matches the slot, and nothing reads the
      // mapping before this returns.
      slot.cutShort.store(false, std::memory_order_release);
      slot.size.store(size, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void UnguardMapping(const void* base) {
  const auto wanted = reinterpret_cast<std::uintptr_t>(base);
  for (Slot& slot : g_slots) {
    if (slot.base.load(std::memory_order_acquire) != wanted) continue;
    slot.size.store(0, std::memory_order_release);
    slot.cutShort.store(false, std::memory_order_release);
    slot.base.store(0, std::memory_order_release);
    return;
  }
}

bool AnyMappingCutShort() { return g_anyCutShort.load(std::memory_order_acquire); }

bool IsCutShort(const void* data, std::size_t length) {
  if (!AnyMappingCutShort()) return false;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  for (const Slot& slot : g_slots) {
    if (slot.cutShort.load(std::memory_order_acquire) && Overlaps(slot, begin, length)) return true;
  }
  return false;
}

bool IsGuarded(const void* data, std::size_t length) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  for (const Slot& slot : g_slots) {
    if (Overlaps(slot, begin, length)) return true;
  }
  return false;
}

}  // namespace korvelin::engine::dxf
