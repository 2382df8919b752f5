// Plotting one A3 frame holding 100,000 entities: the front end alone (into a back end that only
// counts), the whole DWF 6 ePlot file (front end, W2D stream, deflate, atomic write) with its size
// per entity, the same as SVG, and the frame seen through a viewport of a paper layout (model
// space turned and scaled into the viewport, clipped to it).
#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/plot/dwf_backend.h"
#include "engine/plot/plot_frontend.h"

namespace {

using namespace korvelin::engine;

// Lines, polylines with arcs, circles, texts and references to a small title block, spread over
// a 420 x 297 frame with a fixed seed; a tenth lies partly or wholly outside the window.
class BenchSource : public plot::PlotSource {
 public:
  explicit BenchSource(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-40.0, 460.0);
    std::uniform_real_distribution<double> y(-30.0, 327.0);
    std::uniform_real_distribution<double> size(0.5, 15.0);
    geometry::TextShape label;
    label.text = "M6x20";
    label.height = 2.5;
    block_.push_back(Entity(label, "0", plot::kColourByBlock));
    block_.push_back(Entity(geometry::LineShape{{0, -1, 0}, {20, -1, 0}}, "PARTS", 256));
    for (int i = 0; i < count; ++i) {
      const double px = x(random);
      const double py = y(random);
      const double s = size(random);
      switch (i % 5) {
        case 0:
          space_.push_back(
              Entity(geometry::LineShape{{px, py, 0}, {px + s, py + s / 2, 0}}, "GEOMETRY", 256));
          break;
        case 1: {
          geometry::PolylineShape polyline;
          polyline.vertices = {{{px, py}, 0.0, 0, 0},
                               {{px + s, py}, 0.4, 0, 0},
                               {{px + s, py + s}, 0.0, 0, 0},
                               {{px, py + s}, 0.0, 0, 0}};
          polyline.closed = true;
          space_.push_back(Entity(polyline, "GEOMETRY", 256));
          break;
        }
        case 2: {
          geometry::CircleShape circle;
          circle.center = {px, py, 0};
          circle.radius = s / 3;
          space_.push_back(Entity(circle, "HOLES", 3));
          break;
        }
        case 3: {
          geometry::TextShape text;
          text.text = "POS " + std::to_string(i);
          text.insert = {px, py, 0};
          text.height = 2.5;
          space_.push_back(Entity(text, "TEXT", 256));
          break;
        }
        default: {
          geometry::InsertShape insert;
          insert.blockName = "ROW";
          insert.insert = {px, py, 0};
          insert.rotation = 15.0 * (i % 24);
          space_.push_back(Entity(insert, "PARTS", 2));
          break;
        }
      }
    }
  }

  void VisitSpace(const geometry::Box& /*box*/, const plot::EntityVisitor& visit) const override {
    for (const plot::PlotEntity& entity : space_) visit(entity);
  }
  bool VisitBlock(std::string_view name, geometry::Vec3& basePoint,
                  const plot::EntityVisitor& visit) const override {
    if (name != "ROW") return false;
    basePoint = {};
    for (const plot::PlotEntity& entity : block_) visit(entity);
    return true;
  }
  std::vector<plot::PlotViewport> Viewports() const override { return viewports; }
  void VisitModelSpace(const geometry::Box& /*box*/,
                       const plot::EntityVisitor& visit) const override {
    for (const plot::PlotEntity& entity : space_) visit(entity);
  }
  plot::PlotLayer Layer(std::string_view name) const override {
    plot::PlotLayer layer;
    layer.colour = name == "TEXT" ? 5 : 7;
    return layer;
  }

 private:
  plot::PlotEntity Entity(geometry::Shape shape, const char* layer, int colour) {
    shapes_.push_back(std::move(shape));
    plot::PlotEntity entity;
    entity.shape = &shapes_.back();
    entity.layer = layer;
    entity.colour = colour;
    return entity;
  }

 public:
  std::vector<plot::PlotViewport> viewports;  // none unless a benchmark sets them

 private:
  std::deque<geometry::Shape> shapes_;
  std::vector<plot::PlotEntity> space_;
  std::vector<plot::PlotEntity> block_;
};

class CountingBackend : public plot::Backend {
 public:
  void BeginPage(const plot::PageSetup&) override {}
  void Polyline(std::span<const geometry::Vec2> points, plot::Rgb, double) override {
    primitives += 1;
    points_ += points.size();
  }
  void FilledPolygon(const std::vector<plot::Ring>&, plot::Rgb) override { ++primitives; }
  void Text(const plot::TextRun&) override { ++primitives; }
  void Image(const std::array<geometry::Vec2, 4>&, const std::string&) override { ++primitives; }
  void EndPage() override {}
  long long primitives = 0;
  long long points_ = 0;
};

const BenchSource& Frame() {
  static const BenchSource source(100000);
  return source;
}

void BM_PlotFrameFrontEnd(benchmark::State& state) {
  const BenchSource& source = Frame();
  for (auto _ : state) {
    CountingBackend backend;
    plot::PlotWindow(source, {0, 0}, {420, 297}, backend);
    benchmark::DoNotOptimize(backend.primitives);
    state.counters["primitives"] = static_cast<double>(backend.primitives);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PlotFrameFrontEnd)->Unit(benchmark::kMillisecond);

// The frame to a file named `name` in the temporary folder; reports its size in all and per
// entity.
void PlotFrameToFile(benchmark::State& state, const BenchSource& source, const char* name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  plot::LayoutSettings settings;
  settings.configName = std::string(plot::kDwfPlotterConfig);
  settings.windowLowerLeft = {0, 297};
  settings.windowUpperRight = {420, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(plot::PlotToFile(source, settings, path).written);
  }
  const auto bytes = static_cast<double>(std::filesystem::file_size(path));
  state.counters["bytes"] = bytes;
  state.counters["bytes_per_entity"] = bytes / 100000.0;
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_PlotFrameToDwf(benchmark::State& state) {
  PlotFrameToFile(state, Frame(), "korvelin_plot_bench.dwf");
}
BENCHMARK(BM_PlotFrameToDwf)->Unit(benchmark::kMillisecond);

void BM_PlotFrameToSvg(benchmark::State& state) {
  PlotFrameToFile(state, Frame(), "korvelin_plot_bench.svg");
}
BENCHMARK(BM_PlotFrameToSvg)->Unit(benchmark::kMillisecond);

// The paper page shows the whole frame through one viewport filling it, turned by 30 degrees and
// at 1:2, so that every entity goes through the viewport's transform and clip.
void BM_PlotFrameThroughViewportToDwf(benchmark::State& state) {
  // Made in place: the entities point into the source's own shapes.
  static BenchSource source(100000);
  plot::PlotViewport viewport;
  viewport.center = {210, 148.5};
  viewport.width = 420;
  viewport.height = 297;
  viewport.target = {210, 148.5};
  viewport.viewHeight = 594;
  viewport.twistDegrees = 30;
  source.viewports = {viewport};
  PlotFrameToFile(state, source, "korvelin_plot_bench_viewport.dwf");
}
BENCHMARK(BM_PlotFrameThroughViewportToDwf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
