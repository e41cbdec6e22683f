// Filled contours of a 2000 x 2000 grid at 20 levels, against one pass that only
// classifies each cell by the band of its lowest corner (the floor a contouring must
// at least pay for).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/presentation.hpp"

namespace {

// The grid is a function-local static, built on the first call and then shared by the three
// benchmarks. Each of them takes the reference before its timed loop, so the four million
// evaluations are not in the measured time.
const kit::pg::Grid_Type& Big_Grid() {
  static const kit::pg::Grid_Type grid = [] {
    kit::pg::Grid_Type g{2000, 2000, 0, 1, 0, 1, {}, -1e30};
    g.Z.reserve(2000u * 2000u);
    for (int32_t j = 0; j < 2000; ++j) {
      for (int32_t i = 0; i < 2000; ++i) {
        const double x = i / 1999.0, y = j / 1999.0;
        // Values go in row by row with i running fastest, so node (i, j) is at Z[j * Nx + i], the
        // layout BM_ClassifyCellsFloor walks with its pointers.
        g.Z.push_back(std::sin(9 * x) * std::cos(7 * y) + 0.5 * std::exp(-20 * ((x - 0.4) * (x - 0.4) + y * y)));
      }
    }
    return g;
  }();
  return grid;
}

std::vector<double> Levels() {
  std::vector<double> v;
  // The levels are the midpoints of 20 equal slices of [-1, 1.5]: the first is -0.9375, the step
  // 0.125 and the last 1.4375. They ascend, as the binary search in the floor needs.
  for (int k = 0; k < 20; ++k) v.push_back(-1.0 + 2.5 * (k + 0.5) / 20.0);
  return v;
}

void BM_FilledContours(benchmark::State& state) {
  const auto& g = Big_Grid();
  const auto levels = Levels();
  const double inf = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    size_t n = 0;
    // Twenty levels bound 21 bands, hence the <=. The first band is open below and the last open
    // above, and each band costs a separate call over the grid.
    for (size_t k = 0; k <= levels.size(); ++k) {
      n += kit::pg::Filled_Band(g, k == 0 ? -inf : levels[k - 1], k == levels.size() ? inf : levels[k]).size();
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FilledContours)->Unit(benchmark::kMillisecond);

// The same bands from one pass over the cells.
void BM_FilledContoursOnePass(benchmark::State& state) {
  const auto& g = Big_Grid();
  const auto levels = Levels();
  for (auto _ : state) {
    size_t n = 0;
    for (const auto& band : kit::pg::Filled_Bands(g, levels)) n += band.size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FilledContoursOnePass)->Unit(benchmark::kMillisecond);

void BM_ClassifyCellsFloor(benchmark::State& state) {
  const auto& g = Big_Grid();
  const auto levels = Levels();
  for (auto _ : state) {
    size_t sum = 0;
    for (int32_t j = 0; j + 1 < g.Ny; ++j) {
      const double* a = &g.Z[static_cast<size_t>(j) * g.Nx];
      const double* b = a + g.Nx;
      for (int32_t i = 0; i + 1 < g.Nx; ++i) {
        const double low = std::min({a[i], a[i + 1], b[i], b[i + 1]});
        // The index is the number of levels not above the lowest corner: 0 below -0.9375, 1 at
        // exactly -0.9375, 20 from 1.4375 up.
        sum += static_cast<size_t>(std::upper_bound(levels.begin(), levels.end(), low) - levels.begin());
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ClassifyCellsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
