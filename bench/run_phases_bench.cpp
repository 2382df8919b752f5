// Where one `korvelin run --pick` spends its time: the same Picker run as the command line's,
// with each phase timed in the process that runs it.
//
// Usage: korvelin_run_phases_bench DRAWING CONFIG
// Prints `key=value` lines: open_s (Documents.Open, the window index ready), zoom_s
// (ZoomExtents), setup_s (configuration, result document, frame-layer selection: from the end of
// the zoom to OnBeginScan), scan_s (the frame loop: hyperlinks, title bars, parts lists),
// close_s (closing without saving), result_s (the result document's text), teardown_s (the
// Picker and the application released, with the closed drawing's memory, all of which `korvelin
// run` leaves to the end of its process),
// total_s. A plain timed program, like the other engine
// benchmarks.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "bench/bench_support.h"
#include "bench/engine_failures.h"
#include "core/worker_crew.h"
#include "engine/host/engine_application.h"
#include "host/running_instances.h"
#include "picker/picker.h"

namespace {

using korvelin::bench::Clock;
using korvelin::bench::Print;

// The host with its open and its zoom timed.
class TimedDocuments final : public korvelin::host::AcadDocuments {
 public:
  TimedDocuments(std::shared_ptr<korvelin::host::AcadDocuments> inner, double& seconds)
      : inner_(std::move(inner)), seconds_(seconds) {}
  std::shared_ptr<korvelin::host::AcadDocument> Open(const std::string& name) override {
    const auto start = Clock::now();
    auto document = inner_->Open(name);
    seconds_ = korvelin::bench::Seconds(start);
    return document;
  }

 private:
  std::shared_ptr<korvelin::host::AcadDocuments> inner_;
  double& seconds_;
};

class TimedApplication final : public korvelin::host::AcadApplication {
 public:
  explicit TimedApplication(std::shared_ptr<korvelin::host::AcadApplication> inner)
      : inner_(std::move(inner)) {}
  std::shared_ptr<korvelin::host::AcadDocuments> Documents() override {
    return std::make_shared<TimedDocuments>(inner_->Documents(), open);
  }
  void ZoomExtents() override {
    const auto start = Clock::now();
    inner_->ZoomExtents();
    zoom = korvelin::bench::Seconds(start);
    zoomEnded = Clock::now();
  }

  double open = 0, zoom = 0;
  Clock::time_point zoomEnded;

 private:
  std::shared_ptr<korvelin::host::AcadApplication> inner_;
};

class ScanTimes final : public korvelin::picker::PickerEvents {
 public:
  void OnBeginScan(std::int32_t) override { begin = Clock::now(); }
  void OnEndScan() override { end = Clock::now(); }
  // Like the command line's own sink, it only takes the time.
  bool OnlyObserves() const override { return true; }
  Clock::time_point begin, end;
};

int Run(const std::string& drawing, const std::string& config) {
  const auto start = Clock::now();
  // As `korvelin run`, which leaves the closed drawing's memory to the end of its process.
  auto engine = korvelin::engine::EngineApplication::Create();
  engine->LeaveClosedDrawingsToProcessEnd();
  auto application = std::make_shared<TimedApplication>(std::move(engine));
  auto times = std::make_shared<ScanTimes>();
  Clock::time_point closed, written;
  {
    korvelin::host::ScopedRegistration registration(korvelin::host::kApplicationProgId,
                                                    application);
    auto picker = std::make_unique<korvelin::picker::Picker>();
    picker->Advise(times);
    const korvelin::WorkerCrewScope crew;
    picker->Excute(std::filesystem::absolute(drawing).string(), config, true, false, false, "");
    closed = Clock::now();
    // A run that failed may have made no result document to ask for.
    if (picker->HasErr()) {
      std::fprintf(stderr, "the run failed: %s\n", picker->ErrDescription().c_str());
      return 1;
    }
    const std::string result = picker->GetResult();
    written = Clock::now();
  }
  const double open = application->open;
  const double zoom = application->zoom;
  const Clock::time_point zoomEnded = application->zoomEnded;
  application.reset();
  const auto end = Clock::now();
  auto between = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  Print("open_s", open);
  Print("zoom_s", zoom);
  Print("setup_s", between(zoomEnded, times->begin));
  Print("scan_s", between(times->begin, times->end));
  Print("close_s", between(times->end, closed));
  Print("result_s", between(closed, written));
  Print("teardown_s", between(written, end));
  Print("total_s", between(start, end));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DRAWING CONFIG\n", argv[0]);
    return 2;
  }
  return korvelin::bench::ReportingFailures(argv[0], [&] { return Run(argv[1], argv[2]); });
}
