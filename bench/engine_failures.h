// How the engine benchmarks end on a failure: the engine's, the host's and the file system's
// errors are printed after the program's name, with exit status 1.
#pragma once

#include <cstdio>
#include <filesystem>

#include "engine/dxf/dxf_error.h"
#include "host/host_error.h"

namespace korvelin::bench {

// Returns what `run()` returns, or 1 after printing the failure it threw.
template <typename Run>
int ReportingFailures(const char* program, Run&& run) {
  try {
    return run();
  } catch (const engine::dxf::DxfError& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  } catch (const host::HostError& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  } catch (const std::filesystem::filesystem_error& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  }
  return 1;
}

}  // namespace korvelin::bench
