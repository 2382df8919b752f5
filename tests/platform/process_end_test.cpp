// The helper that releases a process's memory after the process has ended: what it must not
// keep or take from the process, and that it does end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_end.h"

namespace korvelin::platform {
namespace {

namespace fs = std::filesystem;

// A process's state letter and parent, from /proc (0 for what cannot be read); nothing when the
// process is gone.
struct ProcessStat {
  char state = 0;
  pid_t parent = 0;
};

std::optional<ProcessStat> ReadStat(const fs::path& process) {
  std::ifstream stat(process / "stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // pid (comm) state ppid ...: the name may hold spaces and parentheses, the last ')' ends it.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  ProcessStat read;
  rest >> read.state >> read.parent;
  return read;
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::optional<ProcessStat> stat = ReadStat(entry.path());
    if (stat && stat->parent == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// What the child process found about itself and its helper, sent to the test.
struct Findings {
  bool started = false;
  bool startedAgain = false;
  pid_t helper = 0;
  int helpers = 0;
  bool waitSawNoChild = false;
};

// Whether the process is gone or has ended and waits to be collected.
bool Ended(pid_t id) {
  const std::optional<ProcessStat> stat = ReadStat("/proc/" + std::to_string(id));
  return !stat || stat->state == 'Z' || stat->state == 'X';
}

TEST(ReleaseMemoryAfterProcessEndTest, HelperHoldsNothingOfTheProcessAndEndsAfterIt) {
  int findings[2];
  int goAhead[2];
  ASSERT_EQ(pipe(findings), 0);
  ASSERT_EQ(pipe(goAhead), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(findings[0]);
    close(goAhead[1]);
    // Memory of its own for the helper to keep.
    std::vector<char> memory(std::size_t{8} << 20, 1);
    Findings found;
    found.started = ReleaseMemoryAfterProcessEnd();
    found.startedAgain = ReleaseMemoryAfterProcessEnd();
    const std::vector<pid_t> helpers = ChildrenOf(getpid());
    found.helpers = static_cast<int>(helpers.size());
    found.helper = helpers.empty() ? 0 : helpers.front();
    found.waitSawNoChild = waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
    if (write(findings[1], &found, sizeof found) != sizeof found) _exit(2);
    char go = 0;
    if (read(goAhead[0], &go, 1) != 1) _exit(3);
    _exit(memory[100] == 1 ? 7 : 4);
  }
  close(findings[1]);
  close(goAhead[0]);
  Findings found;
  ASSERT_EQ(read(findings[0], &found, sizeof found), static_cast<ssize_t>(sizeof found));
  if (!found.started) {
    EXPECT_EQ(write(goAhead[1], "g", 1), 1);
    waitpid(child, nullptr, 0);
    GTEST_SKIP() << "no helper in this build or on this system";
  }
  EXPECT_TRUE(found.startedAgain);
  EXPECT_EQ(found.helpers, 1) << "a second call starts no second helper";
  ASSERT_GT(found.helper, 0);
  EXPECT_TRUE(found.waitSawNoChild) << "the helper is none of the children a wait collects";

  const fs::path helper = "/proc/" + std::to_string(found.helper);
  EXPECT_TRUE(fs::is_empty(helper / "fd")) << "the helper keeps no file or pipe open";
  std::ifstream status(helper / "status");
  std::string line;
  std::string blocked;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) blocked = line.substr(line.find_first_not_of(" \t", 7));
  }
  // Signal n is bit n - 1 of the mask: none of those a process may catch reaches the helper.
  const unsigned long long mask = std::stoull(blocked, nullptr, 16);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGCHLD, SIGTSTP, SIGWINCH, SIGRTMAX}) {
    EXPECT_NE(mask & (1ULL << (signal - 1)), 0u) << "signal " << signal << " reaches the helper";
  }

  ASSERT_EQ(write(goAhead[1], "g", 1), 1);
  int childStatus = 0;
  ASSERT_EQ(waitpid(child, &childStatus, 0), child);
  ASSERT_TRUE(WIFEXITED(childStatus));
  EXPECT_EQ(WEXITSTATUS(childStatus), 7) << "the process keeps its own exit status";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Ended(found.helper) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(Ended(found.helper)) << "the helper ends with the process";
  if (!Ended(found.helper)) kill(found.helper, SIGKILL);
  close(findings[0]);
  close(goAhead[1]);
}

}  // namespace
}  // namespace korvelin::platform
