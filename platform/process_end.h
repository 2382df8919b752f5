// The end of a process that leaves its memory to the system.
//
// When a process ends, the system may release its memory before it tells the process's parent
// that the process has ended: 8 to 12 ms for the 40 MB of a run over 100,000 entities, 15 to
// 30 ms at 1M entities. The parent needs none of that work done, but waits for it all the same.
// A process that has done everything it had to can hand the release to a helper that shares its
// memory and ends just after it: the parent is then told at once, and the helper releases the
// memory on its own time.
#pragma once

namespace korvelin::platform {

// Starts the helper that keeps this process's memory while the process ends and releases it
// after. Call it from the thread that ends the process, once nothing is left to do but end:
// the process must not replace its program (exec) after it. The helper holds none of the
// process's files or pipes, receives none of its signals and is none of the children the
// process waits for. True when the helper runs, also on a later call; false, with nothing
// started, where the system cannot share memory with a second process this way, in a build with
// a sanitizer (whose runtime the helper must never enter), or when the system refuses the
// helper. The process then ends as any other.
bool ReleaseMemoryAfterProcessEnd();

}  // namespace korvelin::platform
