#include "xml/node_arena.h"

#include <libxml/xmlmemory.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/address_space.h"

namespace korvelin::xml {
namespace {

static_assert(sizeof(xmlAttr) <= NodeArena::kSlotBytes);

// Under AddressSanitizer every node comes from the heap, so that a node used after libxml2 freed
// it is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kArenaInUse = false;
#else
constexpr bool kArenaInUse = true;
#endif

// The range every arena's chunks come from: address space only, backed as chunks are taken. 16 GiB
// is far beyond any document; past it, nodes come from the heap.
constexpr std::size_t kRangeBytes = std::size_t{16} << 30;
constexpr std::size_t kChunkCount = kRangeBytes / NodeArena::kChunkBytes;
// A chunk starts with the arena it belongs to; its slots follow on a cache line of their own.
constexpr std::size_t kHeaderBytes = 64;
// Chunks are backed with memory as many at once as the range holds already, up to these: each
// backing is a system call of some 20 microseconds on a virtual machine, and the result of a run
// over a million entities fills some ninety chunks. Backing takes no memory until a page is
// written.
constexpr std::size_t kMostChunksCommittedAtOnce = 32;

struct ChunkHeader {
  NodeArena* owner;
};

// libxml2's functions before the arena's were put in front of them.
xmlFreeFunc heapFree = nullptr;
xmlMallocFunc heapMalloc = nullptr;
xmlReallocFunc heapRealloc = nullptr;

class Range {
 public:
  static Range& Get() {
    // Never destroyed: libxml2 may free through the hook while the process ends.
    static Range* range = new Range();
    return *range;
  }

  bool Holds(const void* p) const {
    const auto base = reinterpret_cast<std::uintptr_t>(base_.load(std::memory_order_acquire));
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return base != 0 && at >= base && at - base < kRangeBytes;
  }

  ChunkHeader& HeaderOf(void* p) const {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(base_.load());
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - base;
    return *reinterpret_cast<ChunkHeader*>(base + offset / NodeArena::kChunkBytes *
                                                      NodeArena::kChunkBytes);
  }

  // A chunk, backed and zeroed, whose header its arena writes once it moves into it (a chunk
  // taken ahead is first touched on the thread that readies it); nullptr when the range has none
  // left.
  char* Take() {
    char* chunk = nullptr;
    {
      const std::lock_guard lock(mutex_);
      if (!Reserved()) return nullptr;
      if (!unused_.empty()) {
        chunk = unused_.back();
        unused_.pop_back();
      } else if (handedOut_ < kChunkCount) {
        if (handedOut_ == committed_ && !Commit()) return nullptr;
        chunk = base_.load() + handedOut_ * NodeArena::kChunkBytes;
        ++handedOut_;
      } else {
        return nullptr;
      }
    }
    return chunk;
  }

  // Gives a chunk's memory back to the system and the chunk to the next arena.
  void Give(char* chunk) {
    platform::DiscardPages(chunk, NodeArena::kChunkBytes);
    const std::lock_guard lock(mutex_);
    unused_.push_back(chunk);
  }

  std::size_t HandedOut() {
    const std::lock_guard lock(mutex_);
    return handedOut_;
  }

  bool Usable() {
    const std::lock_guard lock(mutex_);
    return Reserved();
  }

 private:
  Range() = default;

  // Reserves the range and puts the hooks in front of libxml2's functions, once; under mutex_.
  bool Reserved();

  // Backs the chunks after the committed ones with memory, several at once when the system lets
  // it and one otherwise; under mutex_.
  bool Commit() {
    const std::size_t step = std::min({std::max<std::size_t>(committed_, 1),
                                       kMostChunksCommittedAtOnce, kChunkCount - committed_});
    char* next = base_.load() + committed_ * NodeArena::kChunkBytes;
    for (const std::size_t chunks : {step, std::size_t{1}}) {
      if (platform::CommitAddressSpace(next, chunks * NodeArena::kChunkBytes)) {
        committed_ += chunks;
        return true;
      }
    }
    return false;
  }

  std::atomic<char*> base_{nullptr};
  bool tried_ = false;
  std::mutex mutex_;
  std::size_t committed_ = 0;  // chunks backed with memory
  std::size_t handedOut_ = 0;  // of those, the ones handed out at least once
  std::vector<char*> unused_;
};

void FreeHook(void* p) {
  Range& range = Range::Get();
  if (range.Holds(p)) {
    range.HeaderOf(p).owner->Recycle(p);
    return;
  }
  heapFree(p);
}

// libxml2 never resizes a node, but a slot asked to grow moves to the heap with what it held.
void* ReallocHook(void* p, std::size_t bytes) {
  Range& range = Range::Get();
  if (!range.Holds(p)) return heapRealloc(p, bytes);
  void* moved = heapMalloc(bytes);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, std::min(bytes, NodeArena::kSlotBytes));
  range.HeaderOf(p).owner->Recycle(p);
  return moved;
}

bool Range::Reserved() {
  if (tried_) return base_.load() != nullptr;
  tried_ = true;
  xmlStrdupFunc strdupFunction = nullptr;
  if (xmlMemGet(&heapFree, &heapMalloc, &heapRealloc, &strdupFunction) != 0 ||
      heapFree == nullptr || heapMalloc == nullptr || heapRealloc == nullptr) {
    return false;
  }
  // Aligned to a chunk, so that a slot's chunk is found from its address.
  auto* reserved =
      static_cast<char*>(platform::ReserveAddressSpace(kRangeBytes + NodeArena::kChunkBytes));
  if (reserved == nullptr) return false;
  const std::uintptr_t aligned =
      (reinterpret_cast<std::uintptr_t>(reserved) + NodeArena::kChunkBytes - 1) /
      NodeArena::kChunkBytes * NodeArena::kChunkBytes;
  base_.store(reinterpret_cast<char*>(aligned), std::memory_order_release);
  // The hooks pass every pointer outside the range on, so memory libxml2 allocated before they
  // were put in place is freed as before.
  if (xmlMemSetup(FreeHook, heapMalloc, ReallocHook, strdupFunction) != 0) {
    base_.store(nullptr);
    return false;
  }
  return true;
}

// Readies chunks on a thread of its own: the system supplies their pages there, ahead of the
// tree that fills them.
class Prefaulter {
 public:
  // Readies the pages wholly inside the `bytes` from `at`: a whole chunk, or the rest of one.
  static void Request(char* at, std::size_t bytes) {
    // Never destroyed: its thread may wait on it until the process ends.
    static Prefaulter* prefaulter = new Prefaulter();
    prefaulter->Add({at, bytes});
  }

 private:
  struct Pages {
    char* at;
    std::size_t bytes;
  };

  void Add(Pages pages) {
    {
      const std::lock_guard lock(mutex_);
      if (!started_) {
        started_ = true;
        try {
          std::thread([this] { Work(); }).detach();
          running_ = true;
        } catch (const std::system_error&) {
          // Without the thread the pages come at first use, as from the heap.
        }
      }
      if (!running_) return;
      pending_.push_back(pages);
    }
    wake_.notify_one();
  }

  [[noreturn]] void Work() {
    for (;;) {
      Pages pages{};
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !pending_.empty(); });
        pages = pending_.front();
        pending_.pop_front();
      }
      // A chunk given back and taken again meanwhile is only readied for its new tree, and pages
      // its tree is filling meanwhile are left as they are: they keep what they hold either way.
      platform::PrefaultPages(pages.at, pages.bytes);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pages> pending_;
  bool started_ = false;
  bool running_ = false;
};

}  // namespace

NodeArena::~NodeArena() {
  Range& range = Range::Get();
  for (char* chunk : chunks_) range.Give(chunk);
  if (ahead_ != nullptr) range.Give(ahead_);
}

void* NodeArena::Allocate() {
  if (free_ != nullptr) return std::exchange(free_, free_->next);
  if (cursor_ == limit_) MoveOn();
  if (cursor_ == nullptr) {
    void* slot = xmlMalloc(kSlotBytes);
    if (slot == nullptr) throw std::bad_alloc();
    return slot;
  }
  void* slot = cursor_;
  cursor_ += kSlotBytes;
  return slot;
}

void NodeArena::Recycle(void* slot) {
  auto* freed = static_cast<FreeSlot*>(slot);
  freed->next = free_;
  free_ = freed;
}

void NodeArena::MoveOn() {
  if (cursor_ == nullptr || cursor_ == end_) {
    MoveToNextChunk();
    return;
  }
  // A tree this far into its first chunk is a large one: the rest of the chunk, from the page
  // after the one being filled, and the next chunk are readied while it goes on.
  limit_ = end_;
  char* const chunkEnd = chunks_.back() + kChunkBytes;
  Prefaulter::Request(cursor_, static_cast<std::size_t>(chunkEnd - cursor_));
  TakeChunkAhead();
}

void NodeArena::TakeChunkAhead() {
  ahead_ = Range::Get().Take();
  if (ahead_ != nullptr) Prefaulter::Request(ahead_, kChunkBytes);
}

void NodeArena::MoveToNextChunk() {
  cursor_ = limit_ = end_ = nullptr;
  if (!kArenaInUse || exhausted_) return;
  Range& range = Range::Get();
  // Room for the chunk's entry first, so that a chunk taken is never lost to a failed append.
  chunks_.reserve(chunks_.size() + 1);
  char* chunk = ahead_ != nullptr ? std::exchange(ahead_, nullptr) : range.Take();
  if (chunk == nullptr) {
    exhausted_ = true;
    return;
  }
  chunks_.push_back(chunk);
  reinterpret_cast<ChunkHeader*>(chunk)->owner = this;
  cursor_ = chunk + kHeaderBytes;
  end_ = cursor_ + (kChunkBytes - kHeaderBytes) / kSlotBytes * kSlotBytes;
  limit_ = end_;
  if (chunks_.size() == 1) {
    // The first chunk: MoveOn again at the mark past which the tree is a large one.
    limit_ = cursor_ + kLargeTreeFrom / kSlotBytes * kSlotBytes;
  } else {
    // A large tree: the chunk after this one is readied while this one fills.
    TakeChunkAhead();
  }
}

bool NodeArena::InUse() { return kArenaInUse && Range::Get().Usable(); }

std::size_t NodeArena::HandedOutChunks() { return Range::Get().HandedOut(); }

}  // namespace korvelin::xml
