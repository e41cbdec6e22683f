// The library's Fourier transforms side by side with FFTW on the same sizes:
// one-dimensional powers of two and mixed radices, and three-dimensional
// grids. FFTW runs single-threaded with FFTW_MEASURE plans made outside the
// timed loop; ours plan on first use and keep recent plans.
#include <benchmark/benchmark.h>

#include <array>
#include <complex>
#include <random>
#include <vector>

#include "library/numerics/fft.hpp"

#ifdef ORVL_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

using cf = std::complex<float>;

std::vector<cf> Random_Data(std::size_t n) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<cf> v(n);
  for (auto& x : v) x = {u(gen), u(gen)};
  return v;
}

void Set_Counters(benchmark::State& state, std::size_t n) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// --- 1-D -----------------------------------------------------------------------

void BM_Ours_Core_1D(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto x = Random_Data(n);
  for (auto _ : state) {
    orvl::Fft_Core(x);
    benchmark::DoNotOptimize(x.data());
  }
  Set_Counters(state, n);
}

void BM_Ours_MultiDim_1D(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  auto x = Random_Data(static_cast<std::size_t>(n));
  const int32_t dims[1] = {n};
  for (auto _ : state) {
    orvl::Fft_Multi_Dim(x, dims);
    benchmark::DoNotOptimize(x.data());
  }
  Set_Counters(state, static_cast<std::size_t>(n));
}

// --- 3-D -----------------------------------------------------------------------

void BM_Ours_MultiDim_3D(benchmark::State& state) {
  const int32_t dims[3] = {static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                           static_cast<int32_t>(state.range(2))};
  auto x = Random_Data(static_cast<std::size_t>(dims[0]) * dims[1] * dims[2]);
  for (auto _ : state) {
    orvl::Fft_Multi_Dim(x, dims);
    benchmark::DoNotOptimize(x.data());
  }
  Set_Counters(state, x.size());
}

void BM_Ours_HFFT_3D(benchmark::State& state) {
  const std::array<int32_t, 3> dims = {static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                       static_cast<int32_t>(state.range(2))};
  auto x = Random_Data(static_cast<std::size_t>(dims[0]) * dims[1] * dims[2]);
  int32_t status = 0;
  for (auto _ : state) {
    orvl::HFFT(x, dims, 1, status);
    benchmark::DoNotOptimize(x.data());
  }
  if (status != 0) state.SkipWithError("HFFT rejected the grid");
  Set_Counters(state, x.size());
}

#ifdef ORVL_HAVE_FFTW
// Times an in-place FFTW plan of n values made by `make_plan` on the benchmark data.
template <class Make_Plan>
void Run_FFTW(benchmark::State& state, std::size_t n, Make_Plan make_plan) {
  auto* buf = fftwf_alloc_complex(n);
  fftwf_plan plan = make_plan(buf);
  const auto x = Random_Data(n);
  for (std::size_t i = 0; i < n; ++i) {
    buf[i][0] = x[i].real();
    buf[i][1] = x[i].imag();
  }
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buf);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(buf);
  Set_Counters(state, n);
}

void BM_FFTW_1D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run_FFTW(state, static_cast<std::size_t>(n),
           [n](fftwf_complex* b) { return fftwf_plan_dft_1d(n, b, b, FFTW_FORWARD, FFTW_MEASURE); });
}

void BM_FFTW_3D(benchmark::State& state) {
  // FFTW is row-major: the last extent varies fastest, the reverse of ours.
  const int n1 = static_cast<int>(state.range(0)), n2 = static_cast<int>(state.range(1)),
            n3 = static_cast<int>(state.range(2));
  Run_FFTW(state, static_cast<std::size_t>(n1) * n2 * n3,
           [=](fftwf_complex* b) { return fftwf_plan_dft_3d(n3, n2, n1, b, b, FFTW_FORWARD, FFTW_MEASURE); });
}
#endif

void Power_Of_Two_Sizes(benchmark::internal::Benchmark* b) {
  for (int m : {8, 10, 12, 14, 16, 18, 20}) b->Arg(1 << m);
}
void Mixed_Radix_Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {60, 360, 1000, 1536, 2000, 30000, 100000, 1000000}) b->Arg(n);
}
void Grid_Sizes(benchmark::internal::Benchmark* b) {
  b->Args({64, 64, 64});
  b->Args({96, 96, 128});
  b->Args({128, 128, 128});
}
void Power_Of_Two_Grids(benchmark::internal::Benchmark* b) {
  b->Args({64, 64, 64});
  b->Args({128, 128, 128});
}

}  // namespace

BENCHMARK(BM_Ours_Core_1D)->Apply(Power_Of_Two_Sizes);
BENCHMARK(BM_Ours_MultiDim_1D)->Apply(Power_Of_Two_Sizes)->Apply(Mixed_Radix_Sizes);
BENCHMARK(BM_Ours_MultiDim_3D)->Apply(Grid_Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_HFFT_3D)->Apply(Power_Of_Two_Grids)->Unit(benchmark::kMillisecond);
#ifdef ORVL_HAVE_FFTW
BENCHMARK(BM_FFTW_1D)->Apply(Power_Of_Two_Sizes)->Apply(Mixed_Radix_Sizes);
BENCHMARK(BM_FFTW_3D)->Apply(Grid_Sizes)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
