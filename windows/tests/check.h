// A minimal check list for the programs that run under Wine: each check prints what failed, and
// the program ends with the line "N passed, N failed" and exit code 0 only when none failed.
//
// Single-threaded.
#pragma once

#include <cstdio>
#include <string>

namespace korvelin::windows::test {

class Checks {
 public:
  void Check(bool condition, const std::string& what) {
    if (condition) {
      ++passed_;
    } else {
      ++failed_;
      std::printf("FAILED: %s\n", what.c_str());
    }
  }
  int Finish() const {
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    return failed_ == 0 && passed_ > 0 ? 0 : 1;
  }

 private:
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace korvelin::windows::test
