// libFuzzer entry: a byte choosing the save step to fail, then a DXF file saved under that failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/checks/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    korvelin::fuzz::CheckSaveUnderFailures(
        std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const korvelin::fuzz::CheckFailure& failure) {
    std::fprintf(stderr, "check failed: %s\n", failure.what());
    std::abort();
  }
  return 0;
}
