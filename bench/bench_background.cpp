// The background of a cycle on a 70000-point pattern: the Chebyshev series of 24 terms on
// one and on all threads beside a floor (the same series by Clenshaw's recurrence, no
// cosine), and the Fourier-filtered background beside FFTW's real transforms of the same
// length with the same window (the peer).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/run_record.hpp"

#ifdef ORVL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

// Each benchmark makes its own run record with New_Run, lets Prepare fill it with one synthetic
// pattern, and times repeated passes over that pattern. The Chebyshev case and its floor take
// their coefficients from the same GLOBAL_PARAMS slots, and both filter cases leave their result
// in BK. Records are not shared, but the OpenMP thread count outlives a benchmark, so the
// Chebyshev case sets it again after its loop. Pat and the point index count from 1 in the pattern
// arrays.
constexpr int Pat = 1;
constexpr int NPts = 70000;

void Prepare(ks::Run_Type& run, int nba, int sign) {
  run.Limits.MaxPOINT = NPts;
  run.Limits.MaxREFLX = 10;
  run.Limits.MaxPARAM = 4;
  run.Limits.MaxOVERL = 4;
  run.Model.NPATTERNS = 1;
  // The limits and NPATTERNS must be set before this call, which sizes the arrays from them; a
  // record whose BK is already allocated keeps its arrays.
  if (!run.Patterns.BK.Allocated()) ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  // The reset comes before the background code and the axis are stored, since a later one would
  // wipe them.
  it = {};
  ks::Set_Background_Code(it, sign < 0 ? -nba : nba);
  it.Thmin = 5.0f, it.Step = 0.002f, it.Thmax = 5.0f + 0.002f * (NPts - 1);
  it.NPTS = NPts;
  it.CONST_STEP = 1;
  it.YMAX = 1.0e9f;
  it.Fourier_Window = 20.0f;
  for (int i = 1; i <= NPts; ++i) {
    run.Patterns.TXV(i, Pat) = it.Thmin + it.Step * static_cast<float>(i - 1);
    run.Patterns.Y(i, Pat) = 100.0f + 30.0f * std::sin(0.001f * i) + 5.0f * std::sin(0.7f * i);
    run.Patterns.YC(i, Pat) = 10.0f;
    run.Patterns.BK(i, Pat) = 80.0f;
  }
  for (int k = 1; k <= 24; ++k)
    run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_Point + k, Pat).Value = 50.0f / static_cast<float>(k * k);
  ks::Set_Background_Flags(run.Model, run.Main, Pat);
}

void BM_Chebyshev_Background(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare(run, 5, -1);
  omp_set_num_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
    benchmark::DoNotOptimize(run.Patterns.BK(NPts / 2, Pat));
  }
  // The rate is iterations times 70000 over the elapsed time, and kInvert turns it into seconds
  // per point: a pass of 700 us gives 1e-8, which is 10 ns.
  state.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(NPts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The thread count also applies to later parallel regions, so without this line the benchmarks
  // that follow would inherit the last argument, 4.
  omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_Chebyshev_Background)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Floor: the same 24-term series by Clenshaw's recurrence on one thread.
void BM_Floor_Chebyshev_Clenshaw(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare(run, 5, -1);
  const auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  float b[25];
  for (int k = 1; k <= 24; ++k) b[k] = run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_Point + k, Pat).Value;
  const float c = (it.Thmin + it.Thmax) * 0.5f, w = it.Thmax - it.Thmin;
  std::vector<float> out(NPts);
  for (auto _ : state) {
    for (int i = 0; i < NPts; ++i) {
      const float t = std::fmin(1.0f, std::fmax(-1.0f, 2.0f * (run.Patterns.TXV(i + 1, Pat) - c) / w));
      float b1 = 0.0f, b2 = 0.0f;
      for (int n = 24; n >= 2; --n) {
        const float b0 = b[n] + 2.0f * t * b1 - b2;
        b2 = b1, b1 = b0;
      }
      // The constant term closes the recurrence with t instead of 2t, so b[k] weights T_(k-1):
      // with two terms the result is b[1] + t * b[2].
      out[i] = b[1] + t * b1 - b2;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(NPts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Floor_Chebyshev_Clenshaw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Fourier_Filtered_Background(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare(run, 2, -1);
  const int m = 4 * (NPts + 20);
  for (auto _ : state) {
    state.PauseTiming();
    // The flat 80 is restored outside the timing so that each pass filters the same background.
    for (int i = 1; i <= NPts; ++i) run.Patterns.BK(i, Pat) = 80.0f;
    state.ResumeTiming();
    ks::FOURIER_FILTER_BACKGROUND(run.Model, run.Patterns, Pat, m);
    benchmark::DoNotOptimize(run.Patterns.BK(NPts / 2, Pat));
  }
}
BENCHMARK(BM_Fourier_Filtered_Background)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_FFTW
// Peer: the same filter through FFTW's real transforms of the same power-of-two length
// (plans made outside the timed loop), with the residual and the update of the background.
void BM_Peer_FFTW_Filter(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Prepare(run, 2, -1);
  // Ends at 262144, the first power of two not below 140040, which leaves 192144 zeros behind the
  // data.
  int mm = 2;
  while (mm < 2 * NPts + 40) mm *= 2;
  float* in = fftwf_alloc_real(static_cast<std::size_t>(mm));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<std::size_t>(mm / 2 + 1));
  // FFTW_MEASURE overwrites the arrays while planning, so the data goes in after both plans are
  // made.
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(mm, in, spectrum, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(mm, spectrum, in, FFTW_MEASURE);
  // The weight is 1 - (20 j / mm)^2, with the same 20 as Fourier_Window: about 0.75 at j = 6554,
  // and clipped to 0 from j = 13108 on.
  const double cc = (20.0 / mm) * (20.0 / mm);
  for (auto _ : state) {
    for (int i = 0; i < mm; ++i) in[i] = i < NPts ? run.Patterns.Y(i + 1, Pat) - run.Patterns.YC(i + 1, Pat) - run.Patterns.BK(i + 1, Pat) : 0.0f;
    fftwf_execute(fwd);
    for (int j = 0; j <= mm / 2; ++j) {
      // FFTW does not normalise: a forward and an inverse transform together multiply by mm, hence
      // the division.
      const float f = static_cast<float>(std::max(0.0, 1.0 - cc * j * j) / mm);
      spectrum[j][0] *= f, spectrum[j][1] *= f;
    }
    fftwf_execute(inv);
    for (int i = 1; i <= NPts; ++i) run.Patterns.BK(i, Pat) = 80.0f + 2.0f * in[i - 1];
    benchmark::DoNotOptimize(run.Patterns.BK(NPts / 2, Pat));
  }
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(in);
  fftwf_free(spectrum);
}
BENCHMARK(BM_Peer_FFTW_Filter)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
