// Child processes for work that must fail alone: start a program with a memory limit and its
// output sent to files, wait for any child with a deadline, end one, and what it cost.
//
// A child is started by path and arguments (no shell); its standard input is /dev/null, its
// standard output and error go to the files named (created or truncated). The memory limit is
// the child's address space, so that a child that runs out of memory fails with an allocation
// failure instead of taking the machine with it. It is not a job scheduler: the caller decides
// how many run at once and when one has run too long. Not thread-safe: one thread starts and
// waits for its children.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvelin::platform {

struct ChildSetup {
  std::string program;                  // the file to run
  std::vector<std::string> arguments;   // argv[1..]; argv[0] is the program
  std::string outputFile;               // standard output, "" = /dev/null
  std::string errorFile;                // standard error, "" = /dev/null
  std::uint64_t addressSpaceBytes = 0;  // 0 = no limit; see AddressSpaceLimitsApply
};

// False in a build with AddressSanitizer, whose shadow memory alone reserves terabytes of
// address space: there a child's address-space limit is not applied, since no child could start
// under it.
bool AddressSpaceLimitsApply();

struct ChildEnd {
  int id = 0;
  bool exited = false;  // true: ended with `status`; false: killed by `signal`
  int status = 0;
  int signal = 0;
  std::uint64_t peakMemoryBytes = 0;  // the child's largest resident set
};

// Starts a child. Throws std::system_error naming the program when it cannot be started; a
// program that cannot be executed ends its child with status 127.
int StartChild(const ChildSetup& setup);

// Waits up to `timeoutMilliseconds` (0 = do not wait, negative = without end) for any child of
// this process to end and returns how it ended, or nothing when none ended in that time or there
// is no child.
std::optional<ChildEnd> WaitForAnyChild(int timeoutMilliseconds);

// Ends the child at once (SIGKILL on POSIX); its end is still collected by WaitForAnyChild.
void KillChild(int id);

// The running program's own file, for starting workers of itself.
std::string OwnExecutable();

// The processors this process may run on (at least 1), and the machine's physical memory.
int ProcessorCount();
std::uint64_t PhysicalMemoryBytes();

}  // namespace korvelin::platform
