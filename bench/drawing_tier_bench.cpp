// Throughput and memory of the DXF and drawing tiers alone on one large drawing.
//
// Usage: korvelin_drawing_tier_bench DRAWING.dxf [--repeat N]
//
// Measures, each as the best of N runs (default 3): reading and scanning the file's tags
// (DxfFile::Load), opening the drawing (Drawing::Open), the extents of every entity of both
// spaces (what the host builds its spatial index from), an unchanged save through the lossless
// writer, and last, once, asking for every entity with GetEntity, which keeps them decoded.
// Prints MB/s of the file's size and the peak resident set size (getrusage) against the file
// size. A plain timed program: the peak memory of one load is one of the figures, which
// repetitions would blur. Make a drawing with make_bench_drawing.py.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_file.h"

namespace {

namespace drawing = korvelin::engine::drawing;
namespace dxf = korvelin::engine::dxf;
namespace fs = std::filesystem;

double PeakRssBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // ru_maxrss is in KiB on Linux
}

// Best wall time of `repeat` runs of `work`, in seconds.
double BestOf(int repeat, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

void Report(std::string_view what, double seconds, double bytes) {
  std::printf("%-34s %8.3f s %9.1f MB/s   peak RSS %7.1f MB (%.2fx file)\n",
              std::string(what).c_str(), seconds, bytes / seconds / 1e6, PeakRssBytes() / 1e6,
              PeakRssBytes() / bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DRAWING.dxf [--repeat N]\n", argv[0]);
    return 2;
  }
  fs::path path = argv[1];
  int repeat = 3;
  if (argc >= 4 && std::string_view(argv[2]) == "--repeat")
    repeat = std::max(1, std::atoi(argv[3]));
  try {
    const double size = static_cast<double>(fs::file_size(path));
    std::printf("%s: %.1f MB (process at start: %.1f MB resident)\n", path.string().c_str(),
                size / 1e6, PeakRssBytes() / 1e6);

    double tags = BestOf(repeat, [&] { dxf::DxfFile::Load(path); });
    Report("tags (DxfFile::Load)", tags, size);

    std::unique_ptr<drawing::Drawing> d;
    double open = BestOf(repeat, [&] {
      d.reset();
      d = drawing::Drawing::Open(path);
    });
    Report("open (Drawing::Open)", open, size);

    // What the host does to build its spatial index: every entity's extents, by id.
    std::size_t visited = 0;
    double width = 0.0;
    auto boxes = [&](bool keep) {
      visited = 0;
      for (const drawing::Space* space : {&d->ModelSpace(), &d->PaperSpace()}) {
        for (drawing::EntityId id : space->entities) {
          korvelin::engine::geometry::Box box = d->Extents(id);
          if (!box.Empty()) width += box.maxX - box.minX;
          if (keep) width += static_cast<double>(d->GetEntity(id).shape.index());
          ++visited;
        }
      }
    };
    double index = BestOf(repeat, [&] { boxes(false); });
    Report("extents of every entity", index, size);
    std::printf("  %zu entities (checksum %g)\n", visited, width);

    fs::path out = fs::temp_directory_path() /
                   ("korvelin_drawing_tier_bench_" + std::to_string(::getpid()) + ".dxf");
    double save = BestOf(repeat, [&] { d->Save(out); });
    Report("unchanged save", save, size);
    bool identical = fs::file_size(out) == fs::file_size(path);
    fs::remove(out);
    std::printf("  saved copy has the original size: %s\n", identical ? "yes" : "NO");
    std::printf("open + extents of every entity: %.1f MB/s\n", size / (open + index) / 1e6);

    // Last, because it keeps every entity decoded: each entity's record and shape.
    double all = BestOf(1, [&] { boxes(true); });
    Report("every entity kept (GetEntity)", all, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
