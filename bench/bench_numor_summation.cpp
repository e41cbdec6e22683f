// Benchmark of the summation of K8 numors: Adding_Numors_Diffpattern for 50
// numors of 9 banks x 64 cells onto a grid of about 3000 points, against the
// floor, in the same run, of a plain accumulation with one bisection per
// curve and grid point. The ratio of the two times is the cost of the splines
// and the bookkeeping over the bare search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "library/instrument/instrument.hpp"

using namespace orvl;

namespace {

constexpr int Numors = 50, Banks = 9, Cells = 64;

std::vector<Powder_Numor_Type> K8_Numors() {
  std::vector<Powder_Numor_Type> list(Numors);
  for (int k = 0; k < Numors; ++k) {
    Powder_Numor_Type& n = list[k];
    n.Numor = 1000 + k;
    n.Instrm = "K8          ";
    n.Num_Pixels = Cells;
    n.Num_Frames = Banks;
    n.Counts.assign(Banks, std::vector<float>(Cells));
    for (int b = 0; b < Banks; ++b)
      for (int j = 0; j < Cells; ++j) n.Counts[b][j] = static_cast<float>(100 + (b * 31 + j * 17 + k * 7) % 50);
    n.Step_Params.assign(Banks, std::vector<float>(9, 0.0f));
    n.Step_Params[0][1] = n.Monitor = 1.0e5f + 100.0f * static_cast<float>(k);
    n.Step_Params[0][2] = 5.0f * static_cast<float>(k);  // 0 to 245: a grid of 2984 points
    n.Time = 60.0f;
  }
  return list;
}

}  // namespace

static void BM_Adding_Numors_Diffpattern_K8_50(benchmark::State& state) {
  const auto numors = K8_Numors();
  const std::vector<bool> active(Numors, true);
  Diffraction_Pattern_Type pat;
  for (auto _ : state) {
    Adding_Numors_Diffpattern(numors, Numors, active, pat);
    benchmark::DoNotOptimize(pat.y.data());
  }
  state.counters["points"] = static_cast<double>(pat.npts);
}
BENCHMARK(BM_Adding_Numors_Diffpattern_K8_50)->Unit(benchmark::kMillisecond);

// The floor: for every grid point and every bank of every numor, one bisection
// in the bank's cell angles and an accumulation of the cell found.
static void BM_Floor_Bisection_Per_Curve_Point(benchmark::State& state) {
  const auto numors = K8_Numors();
  std::vector<std::vector<float>> angles, values;
  for (const auto& n : numors)
    for (int b = 0; b < Banks; ++b) {
      std::vector<float> a(Cells);
      for (int j = 0; j < Cells; ++j) a[j] = n.Step_Params[0][2] + 15.0f * b + 0.125f * j;
      angles.push_back(a);
      values.push_back(n.Counts[b]);
    }
  const int points = 2984;
  std::vector<float> y(points);
  for (auto _ : state) {
    for (int i = 0; i < points; ++i) {
      const float x = 0.125f * static_cast<float>(i);
      float s = 0.0f;
      int n = 0;
      for (std::size_t c = 0; c < angles.size(); ++c) {
        const auto& a = angles[c];
        if (x < a.front() || x > a.back()) continue;
        const auto it = std::upper_bound(a.begin(), a.end(), x);
        s += values[c][static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - a.begin() - 1, 0))];
        ++n;
      }
      y[i] = n > 0 ? s / static_cast<float>(n) : 0.0f;
    }
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_Floor_Bisection_Per_Curve_Point)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
