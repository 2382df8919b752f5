/*
 * Implements the address-space calls with mmap, mprotect and madvise. A reservation starts without
 * access rights, and committing part of it only changes its protection.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/address_space.h"

// Linux 5.14 and later; older kernels refuse the advice, and the pages then come at first use.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace korvelin::platform {

void* ReserveAddressSpace(std::size_t bytes) {
  // PROT_NONE makes a touch before CommitAddressSpace fault, and MAP_NORESERVE asks the system not
  // to set swap aside for the whole range.
  void* at = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

bool CommitAddressSpace(void* at, std::size_t bytes) {
  return ::mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void DiscardPages(void* at, std::size_t bytes) { ::madvise(at, bytes, MADV_DONTNEED); }

void PrefaultPages(void* at, std::size_t bytes) {
  static const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  // Rounds up to the next page start: with 4096-byte pages, 5000 becomes 8192. A range of 3192
  // bytes or fewer from 5000 then has nothing left to prefault.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  if (first - begin >= bytes) return;
  ::madvise(reinterpret_cast<void*>(first), bytes - (first - begin), MADV_POPULATE_WRITE);
}

}  // namespace korvelin::platform
