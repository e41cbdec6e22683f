// Backgrounds of a pattern of 100,000 points: the polynomial (SET_BACKGROUND_POLY) and peak
// stripping (Estimate_Background_In_Range), each on all threads and on one. The floor is one
// plain pass of the same polynomial over the points, in this program.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"

namespace {

constexpr std::int32_t Points = 100000;
const std::vector<float> Coefficients{120.0f, -35.5f, 12.25f, -3.0f, 0.75f, 0.125f};

orvl::Diffraction_Pattern_Type Make_Pattern() {
  // The coordinates and the intensities are formulas of the index alone, so each benchmark that
  // calls this works on the same pattern.
  orvl::Diffraction_Pattern_Type pat;
  orvl::Allocate_Diffraction_Pattern(pat, Points);
  pat.step = 0.001f;
  pat.const_step = true;
  for (std::int32_t i = 0; i < Points; ++i) {
    // x is worked out from the index, not by adding the step again and again, so rounding errors
    // do not build up along the scan: it runs from 5 to about 104.999.
    pat.x[i] = 5.0f + 0.001f * static_cast<float>(i);
    // A slow wave between 70 and 130 carries the peaks: the first 5 points of each 500 are raised
    // by 2000, which makes 200 peaks.
    pat.y[i] = 100.0f + 30.0f * std::sin(0.002f * static_cast<float>(i)) + (i % 500 < 5 ? 2000.0f : 0.0f);
  }
  pat.xmin = pat.x.front();
  pat.xmax = pat.x.back();
  return pat;
}

/// Runs `f` with `threads` threads (0: the run time's default).
template <class F>
void With_Threads(int threads, F&& f) {
  // The OpenMP thread count outlasts this call, so it is noted here and put back after `f`;
  // otherwise a one-thread run would also slow the benchmarks after it.
  const int before = omp_get_max_threads();
  if (threads > 0) omp_set_num_threads(threads);
  f();
  omp_set_num_threads(before);
}

void BM_Polynomial(benchmark::State& state) {
  auto pat = Make_Pattern();
  With_Threads(static_cast<int>(state.range(0)), [&] {
    for (auto _ : state) {
      orvl::SET_BACKGROUND_POLY(pat, 50.0f, Coefficients, static_cast<std::int32_t>(Coefficients.size()));
      benchmark::DoNotOptimize(pat.bgr.data());
    }
  });
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Polynomial)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMicrosecond);

void BM_Polynomial_Floor(benchmark::State& state) {
  auto pat = Make_Pattern();
  std::vector<float> out(Points);
  for (auto _ : state) {
    for (std::int32_t i = 0; i < Points; ++i) {
      // With 50 as the origin, x = 75 gives t = 0.5, and the whole scan maps to about -0.9 to 1.1.
      const float t = pat.x[i] / 50.0f - 1.0f;
      float power = 1.0f, sum = 0.0f;
      // The coefficients go from the constant term upwards and `power` holds t to the matching
      // degree, so at t = 0 the sum is 120.
      for (float c : Coefficients) {
        sum += c * power;
        power *= t;
      }
      out[i] = sum;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Polynomial_Floor)->Unit(benchmark::kMicrosecond);

void BM_Peak_Stripping(benchmark::State& state) {
  auto pat = Make_Pattern();
  With_Threads(static_cast<int>(state.range(0)), [&] {
    for (auto _ : state) {
      orvl::Estimate_Background_In_Range(pat, 10, 10);
      benchmark::DoNotOptimize(pat.bgr.data());
    }
  });
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_Peak_Stripping)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
