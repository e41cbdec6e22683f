// Timings of the Fourier synthesis of the Fourier-map program: Calc_Fourier_Map on a
// 128^3 grid with about 20000 unique reflections in P m -3 m (coefficients, spreading
// over the 48 operators, the transform, the real map and its statistics), on a job again
// (keeping its map's storage) and a first one, and its transform alone
// (Hermitian_Grid_To_Real, and made in the map's own storage as the synthesis makes it),
// against FFTW's single complex-to-real transform of the same grid as the floor. All on
// one thread, but the synthesis on 1, 2, 4, 8 and all threads (BM_Calc_Fourier_Map_Threads).
// The map end to end against cctbx's fft_map: tools/fourier/fft_map_timing.py.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include <omp.h>

#include "library/numerics/fft.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "programs/fourier/fourier_job.hpp"
#include "programs/fourier/fourier_run.hpp"

#ifdef ORVL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr int32_t N = 128;

/// All the threads the process starts with (OMP_NUM_THREADS, or every core), taken by main
/// before any case sets its own count.
int All_Threads() {
  static const int all = std::max(1, omp_get_max_threads());
  return all;
}
constexpr int32_t H = 49;  // h >= k >= l >= 0 up to 49: 22100 reflections

const fr::Fourier_Job& Job() {
  static const fr::Fourier_Job job = [] {
    fr::Fourier_Job j;
    fr::Init_Fourier_Job(j);
    orvl::Set_Cell_Metrics({20, 20, 20}, {90, 90, 90}, j.cell);
    orvl::Set_SpaceGroup("P m -3 m", j.spg);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int32_t h = 0; h <= H; ++h)
      for (int32_t k = 0; k <= h; ++k)
        for (int32_t l = 0; l <= k; ++l) {
          if (h + k + l == 0) continue;
          fr::Fourier_Reflection r;
          r.h = h;
          r.k = k;
          r.l = l;
          r.fobs = r.fcal = 10.0f * u(rng);
          r.phase = u(rng) < 0.5f ? 0.0f : 180.0f;
          r.stl = orvl::Hkl_Sinth_Lambda({h, k, l}, j.cell);
          j.refl.push_back(r);
        }
    j.smin = 0.0f;
    j.smax = 10.0f;
    j.nx = j.ny = j.nz = N;
    j.output_unit = 6;
    return j;
  }();
  return job;
}

void BM_Calc_Fourier_Map(benchmark::State& state) {
  omp_set_num_threads(1);
  fr::Fourier_Job job = Job();
  for (auto _ : state) {
    fr::Calc_Fourier_Map(job);
    benchmark::DoNotOptimize(job.rho.Values.data());
  }
  if (job.ierr != 0) state.SkipWithError("the synthesis failed");
  state.counters["reflections"] = static_cast<double>(job.refl.size());
}
BENCHMARK(BM_Calc_Fourier_Map)->Unit(benchmark::kMillisecond);

// The same on `threads` threads (0: all the process starts with), beside the one-thread
// case above: the spreading, the transform and the statistics as the team shares them.
void BM_Calc_Fourier_Map_Threads(benchmark::State& state) {
  const int all = All_Threads();
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : all;
  omp_set_num_threads(threads);
  fr::Fourier_Job job = Job();
  for (auto _ : state) {
    fr::Calc_Fourier_Map(job);
    benchmark::DoNotOptimize(job.rho.Values.data());
  }
  omp_set_num_threads(all);
  if (job.ierr != 0) state.SkipWithError("the synthesis failed");
  state.counters["threads"] = threads;
}
BENCHMARK(BM_Calc_Fourier_Map_Threads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, each time on a job without an earlier map: every synthesis allocates fresh
// storage for the map, which the transform fills.
void BM_Calc_Fourier_Map_First(benchmark::State& state) {
  omp_set_num_threads(1);
  fr::Fourier_Job job = Job();
  for (auto _ : state) {
    state.PauseTiming();
    job.rho = orvl::Map_Array_Type();
    state.ResumeTiming();
    fr::Calc_Fourier_Map(job);
    benchmark::DoNotOptimize(job.rho.Values.data());
  }
  if (job.ierr != 0) state.SkipWithError("the synthesis failed");
}
BENCHMARK(BM_Calc_Fourier_Map_First)->Unit(benchmark::kMillisecond);

// The transform of the synthesis alone: the real map from the half of a Hermitian grid,
// the peer of FFTW's complex-to-real transform below.
void BM_Hermitian_Grid_To_Real(benchmark::State& state) {
  omp_set_num_threads(1);
  const std::size_t half = static_cast<std::size_t>(N) * N * (N / 2 + 1);
  std::vector<std::complex<float>> coefficients(half), work(half);
  for (std::size_t p = 0; p < half; ++p) coefficients[p] = {std::cos(static_cast<float>(p)), 0.0f};
  std::vector<float> map(static_cast<std::size_t>(N) * N * N);
  int32_t status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work = coefficients;
    state.ResumeTiming();
    orvl::Hermitian_Grid_To_Real(work, {N, N, N}, -1, map, status);
    benchmark::DoNotOptimize(map.data());
  }
  if (status != 0) state.SkipWithError("the transform failed");
}
BENCHMARK(BM_Hermitian_Grid_To_Real)->Unit(benchmark::kMillisecond);

// The same transform made in the map's own storage, as the synthesis makes it: the
// coefficients within the benchmark's reach (49 along each axis), none at k1 = N/2.
void BM_Hermitian_Grid_To_Real_In_Place(benchmark::State& state) {
  omp_set_num_threads(1);
  constexpr std::size_t M = N / 2;
  constexpr int32_t Reach = H;
  std::vector<float> coefficients(static_cast<std::size_t>(N) * N * N), map(coefficients.size());
  auto* const c = reinterpret_cast<std::complex<float>*>(coefficients.data());
  const auto within = [](std::size_t k) { return k <= Reach || N - k <= Reach; };
  for (std::size_t k3 = 0; k3 < N; ++k3)
    for (std::size_t k2 = 0; k2 < N; ++k2)
      for (std::size_t k1 = 0; k1 < M; ++k1) {
        const std::size_t p = k1 + M * (k2 + N * k3);
        if (k1 <= Reach && within(k2) && within(k3)) c[p] = {std::cos(static_cast<float>(p)), 0.0f};
      }
  int32_t status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    map = coefficients;
    state.ResumeTiming();
    orvl::Hermitian_Grid_To_Real_In_Place(map, {N, N, N}, -1, status, {Reach, Reach, Reach}, {});
    benchmark::DoNotOptimize(map.data());
  }
  if (status != 0) state.SkipWithError("the transform failed");
}
BENCHMARK(BM_Hermitian_Grid_To_Real_In_Place)->Unit(benchmark::kMillisecond);

#ifdef ORVL_HAVE_FFTW
void BM_FFTW_Complex_To_Real(benchmark::State& state) {
  const std::size_t half = static_cast<std::size_t>(N) * N * (N / 2 + 1);
  auto* in = fftwf_alloc_complex(half);
  auto* out = fftwf_alloc_real(static_cast<std::size_t>(N) * N * N);
  fftwf_plan plan = fftwf_plan_dft_r2c_3d(N, N, N, out, in, FFTW_ESTIMATE);
  fftwf_destroy_plan(plan);
  plan = fftwf_plan_dft_c2r_3d(N, N, N, in, out, FFTW_MEASURE);
  for (std::size_t p = 0; p < half; ++p) {
    in[p][0] = std::cos(static_cast<float>(p));
    in[p][1] = 0.0f;
  }
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}
BENCHMARK(BM_FFTW_Complex_To_Real)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  (void)All_Threads();  // before any case sets its own count
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
