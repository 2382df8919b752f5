// A scripted platform for tests: a fixed clock, files that exist by name, a log of sleeps and
// message-queue passes, and a chosen module directory. Install it with ScopedPlatform.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace korvelin::testing {

class FakePlatform : public platform::Platform {
 public:
  void ProcessPendingMessages() override { events.push_back("messages"); }
  // Stands for a platform whose queue may run code, as the messages it counts would, unless told.
  bool HasMessageQueue() const override { return messageQueue; }
  bool messageQueue = true;
  void SleepMilliseconds(int milliseconds) override {
    events.push_back("sleep " + std::to_string(milliseconds));
    if (onSleep) onSleep();
  }
  bool FileExists(const std::string& path) override {
    events.push_back("exists " + path);
    return files.count(path) > 0 || (realFiles && platform::OperatingSystem()->FileExists(path));
  }
  platform::LocalDateTime Now() override { return now; }
  std::string ModuleDirectory() override { return moduleDirectory; }
  char PathSeparator() const override { return '/'; }

  std::vector<std::string> events;
  std::set<std::string> files;
  bool realFiles = false;  // also answer FileExists from the real file system
  platform::LocalDateTime now{2026, 3, 7, 8, 4, 9};
  std::string moduleDirectory = "/opt/korvelin";
  std::function<void()> onSleep;
};

// Installs a platform for the lifetime of the object and restores the previous one.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(std::shared_ptr<platform::Platform> platform)
      : previous_(platform::Install(std::move(platform))) {}
  ~ScopedPlatform() { platform::Install(previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  std::shared_ptr<platform::Platform> previous_;
};

}  // namespace korvelin::testing
