// The POSIX implementation of Platform.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/platform.h"

namespace korvelin::platform {
namespace {

// Reads the link Linux keeps to the running program; empty when it cannot be read.
std::string ExecutablePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

class PosixPlatform final : public Platform {
 public:
  // There is no queue to pump, so this runs no other code on the thread, in keeping with
  // HasMessageQueue returning false.
  void ProcessPendingMessages() override {}
  bool HasMessageQueue() const override { return false; }

  void SleepMilliseconds(int milliseconds) override {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  bool FileExists(const std::string& path) override {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts, and any error counts as no
    // file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  LocalDateTime Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  // The file that holds this code: a shared object when the core is loaded as one, otherwise the
  // executable it is linked into.
  std::string ModuleDirectory() override {
    std::string module;
    Dl_info info{};
    // dladdr finds the loaded object containing a function of this file. A name without a slash is
    // dropped, as it would be resolved against the working directory.
    if (::dladdr(reinterpret_cast<void*>(&ExecutablePath), &info) != 0 && info.dli_fname &&
        std::string(info.dli_fname).find('/') != std::string::npos) {
      module = info.dli_fname;
    }
    const std::string exe = ExecutablePath();
    std::error_code ec;
    // When both paths name the same file, the link's path is preferred because it does not depend
    // on the working directory. If the comparison fails, the module path is kept.
    if (module.empty() || (!exe.empty() && std::filesystem::equivalent(module, exe, ec))) {
      module = exe;
    }
    // Resolves symbolic links, so the directory returned is the one where the file really lies; on
    // an error the unresolved path serves.
    std::filesystem::path path = std::filesystem::weakly_canonical(module, ec);
    if (ec) path = module;
    return path.parent_path().string();
  }

  char PathSeparator() const override { return '/'; }
};

}  // namespace

// Every call shares one instance, which the static keeps alive while other platforms are
// installed.
std::shared_ptr<Platform> OperatingSystem() {
  static std::shared_ptr<Platform> os = std::make_shared<PosixPlatform>();
  return os;
}

}  // namespace korvelin::platform
