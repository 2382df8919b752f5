// The window queries the engine benchmarks time: windows of a title-bar cell's size (40 x 8) at
// random places inside a box, the same places on every run, each selected afresh into one
// selection set as the component reads a cell, and the figures printed.
#pragma once

#include <algorithm>
#include <optional>
#include <random>

#include "bench/bench_support.h"
#include "core/point.h"
#include "engine/geometry/shapes.h"
#include "host/acad_objects.h"

namespace korvelin::bench {

// Times `queries` window queries into `set` and prints query_us (the time of one query) and
// query_hits (the members one query finds, on average).
inline void TimeWindowQueries(host::AcadSelectionSet& set, const engine::geometry::Box& bounds,
                              int queries) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> x(bounds.minX, std::max(bounds.minX, bounds.maxX));
  std::uniform_real_distribution<double> y(bounds.minY, std::max(bounds.minY, bounds.maxY));
  long long found = 0;  // members over all queries
  const auto start = Clock::now();
  for (int q = 0; q < queries; ++q) {
    const double left = x(random);
    const double bottom = y(random);
    set.Clear();
    set.Select(host::kSelectWindow, Point{left, bottom + 8, 0}, Point{left + 40, bottom, 0},
               std::nullopt);
    found += set.Count();
  }
  const double seconds = Seconds(start);
  Print("query_us", seconds / queries * 1e6);
  Print("query_hits", static_cast<double>(found) / queries);
}

}  // namespace korvelin::bench
