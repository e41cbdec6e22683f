// The library's Fourier transforms side by side with FFTW on the same sizes:
// one-dimensional powers of two, mixed radices and lengths with a large prime
// factor, and three-dimensional grids, each on one thread and on several.
// The last argument of every case is the number of threads (OpenMP for ours,
// FFTW's OpenMP threads for FFTW). FFTW uses FFTW_MEASURE plans made outside
// the timed loop; ours plan on first use and keep recent plans.
// bench_fft_ratios.py turns the JSON outputs of several runs into the table
// of ratios.
// Scans outside the fixed cases: ORVL_BENCH_LENGTHS="2-140,2008" times the
// one-dimensional transforms of the lengths listed (ranges included) on one
// thread, ORVL_BENCH_GRIDS="60x60x80,4x40990x1" the grids listed on one and
// on all threads (and by HFFT where every side is a power of two from 8);
// either replaces the fixed cases.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <complex>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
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

// The thread count of a case: its last argument.
int Threads_Of(const benchmark::State& state, int position) { return static_cast<int>(state.range(position)); }

// "All threads": ORVL_BENCH_THREADS when set, else every processor.
int All_Threads() {
  if (const char* s = std::getenv("ORVL_BENCH_THREADS")) {
    const int t = std::atoi(s);
    if (t > 0) return t;
  }
  return omp_get_num_procs();
}

// --- Ours ------------------------------------------------------------------------

void BM_Ours_Core_1D(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  omp_set_num_threads(Threads_Of(state, 1));
  auto x = Random_Data(n);
  orvl::Fft_Core(x);  // tables made outside the timed loop, as FFTW's plans
  for (auto _ : state) {
    orvl::Fft_Core(x);
    benchmark::DoNotOptimize(x.data());
  }
  Set_Counters(state, n);
}

void BM_Ours_MultiDim_1D(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  omp_set_num_threads(Threads_Of(state, 1));
  auto x = Random_Data(static_cast<std::size_t>(n));
  const int32_t dims[1] = {n};
  orvl::Fft_Multi_Dim(x, dims);  // the plan made outside the timed loop, as FFTW's
  for (auto _ : state) {
    orvl::Fft_Multi_Dim(x, dims);
    benchmark::DoNotOptimize(x.data());
  }
  Set_Counters(state, static_cast<std::size_t>(n));
}

void BM_Ours_MultiDim_3D(benchmark::State& state) {
  const int32_t dims[3] = {static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                           static_cast<int32_t>(state.range(2))};
  omp_set_num_threads(Threads_Of(state, 3));
  auto x = Random_Data(static_cast<std::size_t>(dims[0]) * dims[1] * dims[2]);
  orvl::Fft_Multi_Dim(x, dims);
  for (auto _ : state) {
    orvl::Fft_Multi_Dim(x, dims);
    benchmark::DoNotOptimize(x.data());
  }
  Set_Counters(state, x.size());
}

void BM_Ours_HFFT_3D(benchmark::State& state) {
  const std::array<int32_t, 3> dims = {static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                       static_cast<int32_t>(state.range(2))};
  omp_set_num_threads(Threads_Of(state, 3));
  auto x = Random_Data(static_cast<std::size_t>(dims[0]) * dims[1] * dims[2]);
  int32_t status = 0;
  orvl::HFFT(x, dims, -1, status);
  for (auto _ : state) {
    orvl::HFFT(x, dims, -1, status);
    benchmark::DoNotOptimize(x.data());
  }
  if (status != 0) state.SkipWithError("HFFT rejected the grid");
  Set_Counters(state, x.size());
}

#ifdef ORVL_HAVE_FFTW
// --- FFTW ------------------------------------------------------------------------

// Times an in-place FFTW plan of n values made by `make_plan` on the benchmark data.
template <class Make_Plan>
void Run_FFTW(benchmark::State& state, std::size_t n, int threads, Make_Plan make_plan) {
  fftwf_plan_with_nthreads(threads);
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
  Run_FFTW(state, static_cast<std::size_t>(n), Threads_Of(state, 1),
           [n](fftwf_complex* b) { return fftwf_plan_dft_1d(n, b, b, FFTW_FORWARD, FFTW_MEASURE); });
}

void BM_FFTW_3D(benchmark::State& state) {
  // FFTW is row-major: the last extent varies fastest, the reverse of ours.
  const int n1 = static_cast<int>(state.range(0)), n2 = static_cast<int>(state.range(1)),
            n3 = static_cast<int>(state.range(2));
  Run_FFTW(state, static_cast<std::size_t>(n1) * n2 * n3, Threads_Of(state, 3),
           [=](fftwf_complex* b) { return fftwf_plan_dft_3d(n3, n2, n1, b, b, FFTW_FORWARD, FFTW_MEASURE); });
}
#endif

// --- Cases ------------------------------------------------------------------------
// Each of our cases is registered just before FFTW's on the same size, so
// that the two run close together in time on a loaded machine.

using Case_Function = void (*)(benchmark::State&);

void Register(const char* name, Case_Function f, const std::vector<int64_t>& args, bool milliseconds) {
  auto* b = benchmark::RegisterBenchmark(name, f)->Args(args);
  if (milliseconds) b->Unit(benchmark::kMillisecond);
}

void Register_Pair(const char* ours_name, Case_Function ours, [[maybe_unused]] const char* fftw_name,
                   [[maybe_unused]] Case_Function fftw, const std::vector<int64_t>& args, bool milliseconds = false) {
  Register(ours_name, ours, args, milliseconds);
#ifdef ORVL_HAVE_FFTW
  Register(fftw_name, fftw, args, milliseconds);
#endif
}

#ifndef ORVL_HAVE_FFTW
void BM_FFTW_1D(benchmark::State&) {}
void BM_FFTW_3D(benchmark::State&) {}
#endif

// The comma-separated items of the environment variable `name`, each split
// at `separator` into numbers ("2-140" for a range, "60x60x80" for a grid);
// empty when it is not set.
std::vector<std::vector<int64_t>> Listed(const char* name, char separator) {
  std::vector<std::vector<int64_t>> items;
  const char* s = std::getenv(name);
  if (!s) return items;
  std::stringstream list(s);
  std::string item;
  while (std::getline(list, item, ',')) {
    std::vector<int64_t> numbers;
    std::stringstream parts(item);
    std::string part;
    while (std::getline(parts, part, separator))
      if (!part.empty()) numbers.push_back(std::stoll(part));
    if (!numbers.empty()) items.push_back(numbers);
  }
  return items;
}

// The scans of ORVL_BENCH_LENGTHS and ORVL_BENCH_GRIDS; false when neither is set.
bool Register_Scans() {
  const auto lengths = Listed("ORVL_BENCH_LENGTHS", '-');
  const auto grids = Listed("ORVL_BENCH_GRIDS", 'x');
  for (const auto& range : lengths)
    for (int64_t n = range.front(); n <= range.back(); ++n)
      Register_Pair("BM_Ours_MultiDim_1D", BM_Ours_MultiDim_1D, "BM_FFTW_1D", BM_FFTW_1D, {n, 1});
  for (const int64_t t : {int64_t{1}, int64_t{All_Threads()}})
    for (auto g : grids) {
      if (g.size() != 3) continue;
      g.push_back(t);
      Register_Pair("BM_Ours_MultiDim_3D", BM_Ours_MultiDim_3D, "BM_FFTW_3D", BM_FFTW_3D, g, true);
      // HFFT too, where every side is a power of two it takes
      if (std::all_of(g.begin(), g.end() - 1, [](int64_t n) { return n >= 8 && (n & (n - 1)) == 0; }))
        Register_Pair("BM_Ours_HFFT_3D", BM_Ours_HFFT_3D, "BM_FFTW_3D", BM_FFTW_3D, g, true);
    }
  return !lengths.empty() || !grids.empty();
}

void Register_Cases() {
  if (Register_Scans()) return;
  const std::vector<int64_t> threads = {1, All_Threads()};
  for (int m = 3; m <= 20; ++m)
    Register_Pair("BM_Ours_Core_1D", BM_Ours_Core_1D, "BM_FFTW_1D", BM_FFTW_1D, {int64_t{1} << m, 1});
  std::vector<int64_t> lengths;
  for (int m = 3; m <= 20; ++m) lengths.push_back(int64_t{1} << m);
  // mixed radices
  for (int n : {12, 60, 360, 1000, 1536, 2000, 30000, 100000, 1000000}) lengths.push_back(n);
  // primes and lengths with a large prime factor: 3 x 4099, 10 x 4099, 4 x 65537,
  // 6 x 4099, 16 x 2053, 2 x 4099 (4099 and 2053 by Bluestein's convolution)
  // and 3 x 7681 (by Rader's)
  for (int n : {17, 127, 1009, 4099, 65537, 12297, 40990, 262148, 24594, 32848, 8198, 23043}) lengths.push_back(n);
  // primes whose p - 1 has small factors (37, 257, 1459) and products of one
  // with small factors: 3 x 257, 64 x 1009
  for (int n : {37, 257, 1459, 771, 64576}) lengths.push_back(n);
  // the shortest and longest primes of single lines by direct sums
  for (int n : {19, 61}) lengths.push_back(n);
  for (const int64_t t : threads)
    for (const int64_t n : lengths)
      Register_Pair("BM_Ours_MultiDim_1D", BM_Ours_MultiDim_1D, "BM_FFTW_1D", BM_FFTW_1D, {n, t});
  // 3-D grids; short lines and a long strided dimension (8 x 8 x 1024), a
  // grid on which threads pay only with small shares (40^3), and a few long
  // lines for several threads (4000 x 30)
  const std::vector<std::vector<int64_t>> grids = {{64, 64, 64}, {96, 96, 128}, {128, 128, 128},
                                                   {8, 8, 1024},  {40, 40, 40},  {4000, 30, 1}};
  const std::vector<std::vector<int64_t>> power_of_two_grids = {{64, 64, 64}, {128, 64, 64}, {128, 128, 128}};
  for (const int64_t t : threads) {
    for (auto g : grids) {
      g.push_back(t);
      Register_Pair("BM_Ours_MultiDim_3D", BM_Ours_MultiDim_3D, "BM_FFTW_3D", BM_FFTW_3D, g, true);
    }
    for (auto g : power_of_two_grids) {
      g.push_back(t);
      Register_Pair("BM_Ours_HFFT_3D", BM_Ours_HFFT_3D, "BM_FFTW_3D", BM_FFTW_3D, g, true);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef ORVL_HAVE_FFTW
  fftwf_init_threads();
#endif
  Register_Cases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#ifdef ORVL_HAVE_FFTW
  fftwf_cleanup_threads();
#endif
  return 0;
}
