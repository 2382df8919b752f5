// What keeps a drawing mapped into memory from ending the process when another program truncates
// the file while it is open.
//
// Reading a page of a mapped file beyond the file's end raises SIGBUS, which would end the run
// without a word. Each mapping of a drawing is registered here. A SIGBUS that the kernel raises
// for an address inside a registered mapping puts zeros in place of the rest of that mapping,
// from the faulting page to its end, and marks the mapping cut short, so the read goes on and
// finds zeros; whoever uses the bytes asks IsCutShort before trusting what it read or wrote (the
// typed readers of dxf_file.h, every host call and the save do). A truncation cuts a file's
// tail, so the pages after the first lost one are lost too, and one fault per mapping is enough.
// A SIGBUS anywhere else, or one sent by another process, goes to the handler that was there
// before, or ends the process as it would have without this.
//
// The handler is async-signal-safe: it reads lock-free atomics, calls mmap and signal/raise
// (system calls), keeps errno, and allocates nothing. It is installed once, process-wide, on the
// first registration; a handler installed later by someone else replaces it, and then a
// truncation ends the process as before. A fault while the kernel itself copies from a mapping
// (write(2) of its bytes) raises no signal: the call fails with EFAULT instead, and the save
// turns that into the same error (atomic_save_posix.cpp). Registration and the checks may be called
// from any thread. This is not a general signal facility.
#pragma once

#include <cstddef>

namespace korvelin::engine::dxf {

// The most mappings registered at once; a further one is not guarded (a truncation then ends the
// process as for any mapped file).
inline constexpr std::size_t kMaxGuardedMappings = 64;

// Registers the mapping of `size` bytes at `base` (installing the handler on first use). Returns
// false when every slot is taken.
bool GuardMapping(const void* base, std::size_t size);
// Forgets the mapping at `base` (before it is unmapped).
void UnguardMapping(const void* base);
// True once any registered mapping has been cut short; a cheap first test before IsCutShort.
bool AnyMappingCutShort();
// True when any byte of [data, data + length) lies in a registered mapping that lost pages.
bool IsCutShort(const void* data, std::size_t length);
// True when any byte of [data, data + length) lies in a registered mapping.
bool IsGuarded(const void* data, std::size_t length);

}  // namespace korvelin::engine::dxf
