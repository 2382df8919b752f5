#include <sys/mman.h>

#include "platform/address_space.h"

// Linux 5.14 and later; older kernels refuse the advice, and the pages then come at first use.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace korvelin::platform {

void* ReserveAddressSpace(std::size_t bytes) {
  void* at = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

bool CommitAddressSpace(void* at, std::size_t bytes) {
  return ::mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void DiscardPages(void* at, std::size_t bytes) { ::madvise(at, bytes, MADV_DONTNEED); }

void PrefaultPages(void* at, std::size_t bytes) { ::madvise(at, bytes, MADV_POPULATE_WRITE); }

}  // namespace korvelin::platform
