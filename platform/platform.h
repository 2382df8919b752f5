// The operating-system services the component uses, behind one small interface.
//
// Everything that touches the OS (files, the clock, sleeping, the thread's message queue, the
// directory of the module holding the component) goes through Platform, so that another front end
// (a Windows in-process server) supplies its own and tests can supply a scripted one. Not thread
// safe: the component runs on one thread, and Current() is set once before any run.
#pragma once

#include <memory>
#include <string>

namespace korvelin::platform {

struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Lets the thread process the window messages waiting for it. Where the platform has no
  // message queue this does nothing; it stays the one named place a queue would be pumped.
  virtual void ProcessPendingMessages() = 0;
  // Whether ProcessPendingMessages may run other code (a client's call, a handler) on this
  // thread: false only where the platform has no message queue at all.
  virtual bool HasMessageQueue() const = 0;

  virtual void SleepMilliseconds(int milliseconds) = 0;

  // True when a file (not a folder) exists at the path.
  virtual bool FileExists(const std::string& path) = 0;

  virtual LocalDateTime Now() = 0;

  // The directory of the module file that holds the component, without a trailing separator.
  virtual std::string ModuleDirectory() = 0;

  // The separator between a directory and a file name on this platform.
  virtual char PathSeparator() const = 0;
};

// The platform in use: the operating system's unless a test or front end installed another.
Platform& Current();

// Installs `platform` for the calling process and returns the previous one, so that a test can put
// it back. Passing nullptr restores the operating system's.
std::shared_ptr<Platform> Install(std::shared_ptr<Platform> platform);

// The operating system's own platform.
std::shared_ptr<Platform> OperatingSystem();

}  // namespace korvelin::platform
