// Address space reserved at once and backed by memory piece by piece, for an allocator that tells
// its own memory from the heap's by the address alone; and pages given back to the system.
#pragma once

#include <cstddef>

namespace korvelin::platform {

// Reserves `bytes` of address space with no memory behind it yet; nullptr when the system
// refuses.
void* ReserveAddressSpace(std::size_t bytes);

// Backs [at, at + bytes), inside a reservation, with readable and writable memory that reads as
// zeros; false when the system refuses.
bool CommitAddressSpace(void* at, std::size_t bytes);

// Gives the memory of [at, at + bytes), `at` on a page, back to the system. A committed range
// stays usable and reads as zeros again; a private, read-only mapping of a file reads as the file
// again.
void DiscardPages(void* at, std::size_t bytes);

// Has the system supply the pages lying wholly inside the committed range [at, at + bytes) now,
// without changing what they hold, so that the first writes to them do not wait for it: a page
// that begins before `at` is left as it is. Nothing happens where the system cannot do this.
void PrefaultPages(void* at, std::size_t bytes);

}  // namespace korvelin::platform
