// Times the embedded engine on one drawing: loading the drawing model, opening it through the
// host (load plus the window index), window queries as the pick passes make them, and saving
// with one added text. Prints one `key=value` line per figure, for bench/run.sh to tabulate.
//
// Usage: korvelin_drawing_bench DRAWING [--queries N]
// A plain timed program rather than a Google Benchmark, because a load of a large file is worth
// timing once, and the peak memory of that one load is one of the figures.
#include <sys/resource.h>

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
#include "engine/host/engine_application.h"
#include "engine/host/entity_tags.h"

namespace {

namespace fs = std::filesystem;
using korvelin::bench::Clock;
using korvelin::bench::PeakRssMb;
using korvelin::bench::Print;
using korvelin::bench::Seconds;
using korvelin::engine::drawing::Drawing;

// The box of every insertion point of the model space: where the frames and their texts are.
// The box of the model space's insertion points: where the frames' texts are.
korvelin::engine::geometry::Box InsertionBounds(const Drawing& drawing) {
  korvelin::engine::geometry::Box b;
  for (auto id : drawing.ModelSpace().entities) {
    const auto& e = drawing.GetEntity(id);
    if (e.hasInsertionPoint) b.Extend(e.insertionPoint.x, e.insertionPoint.y);
  }
  return b;
}

int Run(const fs::path& path, int queries) {
  const double megabytes = static_cast<double>(fs::file_size(path)) / 1e6;
  Print("file_mb", megabytes);

  // The drawing model alone.
  auto start = Clock::now();
  std::unique_ptr<Drawing> drawing = Drawing::Open(path);
  const double load = Seconds(start);
  Print("entities", static_cast<double>(drawing->EntityCount()));
  Print("load_s", load);
  Print("load_mb_per_s", megabytes / load);
  Print("load_peak_rss_mb", PeakRssMb());
  const korvelin::engine::geometry::Box bounds = InsertionBounds(*drawing);

  // Saving with one added text, to a file beside the drawing.
  korvelin::engine::AddedMText mtext;
  mtext.handle = drawing->NewHandle();
  mtext.owner = drawing->ModelSpaceRecordHandle();
  mtext.insertion = {bounds.minX, bounds.minY, 0};
  mtext.width = 30;
  mtext.text = "benchmark";
  drawing->AddEntity(korvelin::engine::drawing::SpaceKind::kModel,
                     korvelin::engine::MTextTags(mtext));
  const fs::path saved = path.parent_path() / "saved.dxf";
  start = Clock::now();
  drawing->Save(saved);
  const double save = Seconds(start);
  Print("save_s", save);
  Print("save_mb_per_s", static_cast<double>(fs::file_size(saved)) / 1e6 / save);
  fs::remove(saved);
  drawing.reset();

  // The host's open: the drawing model plus the window index of each space.
  auto application = korvelin::engine::EngineApplication::Create();
  start = Clock::now();
  auto document = application->Documents()->Open(fs::absolute(path).string());
  Print("host_open_s", Seconds(start));

  // Window queries of title-bar cell size (40 x 8) at random places among the frames.
  auto set = document->SelectionSets()->Add("Picker");
  Print("queries", queries);
  korvelin::bench::TimeWindowQueries(*set, bounds, queries);
  document->Close(false);
  Print("peak_rss_mb", PeakRssMb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--queries")) {
    std::fprintf(stderr, "usage: %s DRAWING [--queries N]\n", argv[0]);
    return 2;
  }
  int queries = 2000;
  if (argc == 4) {
    const std::optional<int> count = korvelin::bench::PositiveCount(argv[0], argv[3]);
    if (!count) return 2;
    queries = *count;
  }
  return korvelin::bench::ReportingFailures(argv[0], [&] { return Run(argv[1], queries); });
}
