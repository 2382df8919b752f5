// Times one step of the embedded host on one drawing, so that each figure, and above all the
// peak memory of opening, comes from a process that did nothing else.
//
// Usage: korvelin_host_open_bench DRAWING open|save|query [--queries N]
//   open   Documents()->Open: the drawing model with the window index of each space ready.
//   save   opens, then times an unchanged Drawing::Save to a file beside the drawing.
//   query  opens, then times window selections of title-bar cell size (40 x 8) at random
//          places among the model space's entities.
// Prints one `key=value` line per figure (seconds, MB/s of the file, peak RSS in MiB and as a
// multiple of the file size, both in bytes). A plain timed program, like the other engine
// benchmarks.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "bench/engine_failures.h"
#include "bench/window_queries.h"
#include "engine/drawing/drawing.h"
#include "engine/host/document_state.h"
#include "engine/host/engine_application.h"

namespace {

namespace fs = std::filesystem;
using korvelin::bench::Clock;
using korvelin::bench::PeakRssMb;
using korvelin::bench::Print;
using korvelin::bench::Seconds;

int Run(const fs::path& path, std::string_view mode, int queries) {
  const double megabytes = static_cast<double>(fs::file_size(path)) / 1e6;
  Print("file_mb", megabytes);
  auto application = korvelin::engine::EngineApplication::Create();
  auto start = Clock::now();
  auto document = application->Documents()->Open(fs::absolute(path).string());
  const double open = Seconds(start);
  Print("open_s", open);
  Print("open_mb_per_s", megabytes / open);
  Print("open_peak_rss_mb", PeakRssMb());
  Print("open_peak_rss_per_file", PeakRssMb() * 1024.0 * 1024.0 / 1e6 / megabytes);
  if (mode == "open") return 0;

  const auto& state = application->OpenDocuments().front();
  korvelin::engine::drawing::Drawing& drawing = state->Live("bench");
  if (mode == "save") {
    const fs::path saved =
        path.parent_path() / ("korvelin_host_open_bench_" + std::to_string(::getpid()) + ".dxf");
    start = Clock::now();
    drawing.Save(saved);
    const double save = Seconds(start);
    const bool same = fs::file_size(saved) == fs::file_size(path);
    fs::remove(saved);
    Print("save_s", save);
    Print("save_mb_per_s", megabytes / save);
    Print("save_same_size", same ? 1 : 0);
    return same ? 0 : 1;
  }

  // Window queries among the entities' own boxes.
  korvelin::engine::geometry::Box bounds;
  for (auto id : drawing.ModelSpace().entities) {
    if (id % 97 == 0) bounds.Extend(drawing.Extents(id));
  }
  if (bounds.Empty()) {
    std::fprintf(stderr, "%s has no model space entities to query\n", path.string().c_str());
    return 1;
  }
  auto set = document->SelectionSets()->Add("Bench");
  korvelin::bench::TimeWindowQueries(*set, bounds, queries);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool modeOk =
      argc >= 3 && (std::string_view(argv[2]) == "open" || std::string_view(argv[2]) == "save" ||
                    std::string_view(argv[2]) == "query");
  if (!modeOk || !(argc == 3 || (argc == 5 && std::string_view(argv[3]) == "--queries"))) {
    std::fprintf(stderr, "usage: %s DRAWING open|save|query [--queries N]\n", argv[0]);
    return 2;
  }
  int queries = 20000;
  if (argc == 5) {
    const std::optional<int> count = korvelin::bench::PositiveCount(argv[0], argv[4]);
    if (!count) return 2;
    queries = *count;
  }
  return korvelin::bench::ReportingFailures(argv[0],
                                            [&] { return Run(argv[1], argv[2], queries); });
}
