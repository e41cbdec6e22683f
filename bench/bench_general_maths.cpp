// Timings of the dense kernels of the general-mathematics module: inversion,
// singular-value decomposition, symmetric diagonalisation and index sorting.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "library/math/general_maths.hpp"

namespace {

// Builds the input once before each timed loop, so only the kernel call and what stands beside it
// in the loop are measured. Test_Matrix gives the three matrix benchmarks a symmetric matrix whose
// added n on the diagonal outweighs the rest of each row: for n = 3 the first row is 4, 1/2, 1/3.
// It is therefore never singular. The sort benchmark makes its own repeatable keys.
orvl::Double_Matrix_Type Test_Matrix(std::int32_t n) {
  orvl::Double_Matrix_Type a(n, n);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) a(i, j) = 1.0 / (1.0 + i + j) + (i == j ? n : 0);
  return a;
}

void Invert_dp(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const orvl::Double_Matrix_Type a = Test_Matrix(n);
  orvl::Double_Matrix_Type b;
  bool singular;
  for (auto _ : state) {
    orvl::Invert_Matrix_dp(a, b, singular);
    benchmark::DoNotOptimize(b.Elements.data());
  }
}
BENCHMARK(Invert_dp)->Arg(3)->Arg(20)->Arg(100);

void Svd_dp(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const orvl::Double_Matrix_Type a = Test_Matrix(n);
  std::vector<double> w(static_cast<std::size_t>(n));
  orvl::Double_Matrix_Type v(n, n);
  for (auto _ : state) {
    // The const matrix serves every iteration, so the decomposition gets a fresh copy to work on;
    // the time of that copy is counted.
    orvl::Double_Matrix_Type u = a;
    orvl::SVDcmp_dp(u, w, v);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(Svd_dp)->Arg(3)->Arg(20)->Arg(100);

void Diagonalize_Symm(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const orvl::Double_Matrix_Type ad = Test_Matrix(n);
  orvl::Real_Matrix_Type a(n, n);
  for (std::size_t k = 0; k < a.Elements.size(); ++k) a.Elements[k] = static_cast<float>(ad.Elements[k]);
  std::vector<float> values;
  orvl::Real_Matrix_Type vectors;
  for (auto _ : state) {
    orvl::Diagonalize_SYMM(a, n, values, vectors);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(Diagonalize_Symm)->Arg(3)->Arg(20)->Arg(100);

void Sort_Real_Index(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<float> keys(static_cast<std::size_t>(n));
  std::uint32_t s = 1;
  for (float& k : keys) {
    // Unsigned arithmetic wraps modulo 2^32, and the fixed start value gives the same keys on
    // every run.
    s = s * 1664525u + 1013904223u;
    // Dropping 8 bits leaves 24, which a float holds exactly; the first key is 1015568748 >> 8 =
    // 3967065.
    k = static_cast<float>(s >> 8);
  }
  std::vector<std::int32_t> indx;
  for (auto _ : state) {
    orvl::SORT(keys, n, indx);
    benchmark::DoNotOptimize(indx.data());
  }
}
BENCHMARK(Sort_Real_Index)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
