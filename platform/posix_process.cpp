// The POSIX implementation of the child-process interface: fork and exec, setrlimit for the
// address space, wait4 for the end and the peak memory.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/process.h"

namespace korvelin::platform {
namespace {

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const ChildSetup& setup, char* const* argv) {
  const int input = ::open("/dev/null", O_RDONLY);
  const int output = setup.outputFile.empty()
                         ? ::open("/dev/null", O_WRONLY)
                         : ::open(setup.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = setup.errorFile.empty()
                        ? ::open("/dev/null", O_WRONLY)
                        : ::open(setup.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // _exit skips the exit handlers and buffered output copied from the parent, which would
  // otherwise run or be written twice. Status 126 marks a failed setup, 127 a failed exec.
  if (input < 0 || output < 0 || error < 0) ::_exit(126);
  ::dup2(input, STDIN_FILENO);
  ::dup2(output, STDOUT_FILENO);
  ::dup2(error, STDERR_FILENO);
  // The limit survives exec and so governs the new program. Setting the hard limit as well keeps
  // an unprivileged child from raising it again.
  if (setup.addressSpaceBytes > 0 && AddressSpaceLimitsApply()) {
    struct rlimit limit {};
    limit.rlim_cur = setup.addressSpaceBytes;
    limit.rlim_max = setup.addressSpaceBytes;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  ::execv(setup.program.c_str(), argv);
  ::_exit(127);
}

// Collects one ended child, whichever it is. Without blocking, wait4 returns 0 while children are
// still running and -1 on an error; both give nothing here, and WaitForAnyChild tells them apart
// by errno.
std::optional<ChildEnd> Collect(bool block) {
  int status = 0;
  struct rusage usage {};
  const pid_t id = ::wait4(-1, &status, block ? 0 : WNOHANG, &usage);
  if (id <= 0) return std::nullopt;
  ChildEnd end;
  end.id = id;
  end.exited = WIFEXITED(status);
  // The status word is decoded by kind: an exit with 3 gives status 3 and signal 0, while a
  // SIGKILL gives exited false, status 0 and signal 9.
  end.status = end.exited ? WEXITSTATUS(status) : 0;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.peakMemoryBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;  // kilobytes
  return end;
}

}  // namespace

// GCC announces AddressSanitizer with a macro and Clang through __has_feature, so both are asked
// at compile time.
bool AddressSpaceLimitsApply() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

// The argument list is built in the parent, since allocating memory is not allowed in the child
// between fork and exec.
int StartChild(const ChildSetup& setup) {
  std::vector<std::string> words;
  words.reserve(setup.arguments.size() + 1);
  words.push_back(setup.program);
  for (const std::string& argument : setup.arguments) words.push_back(argument);
  // These pointers refer to the strings inside `words`, so they are taken once it is complete; a
  // later reallocation could leave them dangling.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t id = ::fork();
  if (id < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start " + setup.program);
  }
  // ExecChild never returns, so only the parent goes on to return the id.
  if (id == 0) ExecChild(setup, argv.data());
  return id;
}

std::optional<ChildEnd> WaitForAnyChild(int timeoutMilliseconds) {
  if (timeoutMilliseconds < 0) return Collect(true);
  // Polls with a short sleep: a few milliseconds of latency per child is nothing next to a run,
  // and it needs no signal handler that would change the process for its other users.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // wait4 leaves errno alone when it returns 0, so an ECHILD from an earlier call would
    // otherwise end the wait too soon.
    errno = 0;
    // Collecting comes before the deadline test, so a timeout of 0 still makes one attempt.
    if (auto end = Collect(false)) return end;
    if (errno == ECHILD || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void KillChild(int id) {
  // kill treats 0 as the caller's own process group and -1 as every process it may signal, so such
  // ids must not get through.
  if (id > 0) ::kill(id, SIGKILL);
}

std::string OwnExecutable() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

int ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask comes first because it respects a restriction of this process: bound to 4 of
  // 16 processors, it gets 4. The online count serves when the mask cannot be read.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // Returns 0 when the amount is unknown, so a caller must not take 0 as a real size.
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying, so that a 32-bit long cannot overflow: 4194304 pages of 4096 bytes
  // are 16 GiB.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace korvelin::platform
