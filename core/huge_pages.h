// Advice to the kernel to back a large, freshly allocated region with transparent huge pages.
//
// A large drawing's buffer, tag array and record arrays are each touched from end to end once;
// with 4 KB pages the page faults cost more than the scanning. This is advice only: where huge
// pages are not available nothing changes. Not a memory allocator. Any thread.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace korvelin {

// Advises huge pages over the whole 2 MB pages inside [p, p + bytes); smaller regions are left
// alone. Call it before the region is first written.
inline void AdviseHugePages(const void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace korvelin
