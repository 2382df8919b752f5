// Shared libraries loaded at their first use instead of at the program's start (POSIX only), so
// that a library only some commands need costs the others nothing. A library loaded is never
// closed: the functions taken from it are kept for the process.
#pragma once

#include <string>

namespace korvelin::platform {

// A library and what it failed at: `failure` is empty once it loaded, else "cannot load NAME:
// REASON", or "NAME has no FUNCTION" for the first function it lacks.
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* name);

  // Sets `function` to the library's function of that name; a library that failed to load, or
  // lacks the function, leaves it null and records the first failure.
  template <typename Function>
  void Resolve(const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(Symbol(symbol));
  }

  const std::string& failure() const { return failure_; }

 private:
  void* Symbol(const char* symbol);

  std::string name_;
  void* handle_ = nullptr;
  std::string failure_;
};

}  // namespace korvelin::platform
