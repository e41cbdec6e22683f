// Exact fractions on the matrices of symmetry operators: products, determinants,
// inverses and the diagonal form of small integer matrices.
#include <benchmark/benchmark.h>

#include <random>

#include "library/rational/rational_arithmetic.hpp"

namespace {

// The seed fixes the matrix: with one standard library, a given size and seed give the same
// elements on each run, so timings can be compared.
orvl::Rational_Matrix_Type Random_Matrix(std::int32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(-3, 3);
  orvl::Rational_Matrix_Type A(n, n);
  // The second draw, from -3 to 3, is folded into a denominator from 1 to 3, so it is never zero:
  // -3 gives 1 and 2 gives 3. The numerator keeps its sign and may be zero.
  for (auto& x : A.Elements) x = orvl::RATIONAL{dist(gen), 1 + (dist(gen) + 3) % 3};
  return A;
}

void BM_Rational_Matrix_Product(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  // Two seeds give two different factors, so the product is not a square.
  const auto A = Random_Matrix(n, 1), B = Random_Matrix(n, 2);
  for (auto _ : state) benchmark::DoNotOptimize(orvl::Rational_Matrix_Product(A, B));
}
BENCHMARK(BM_Rational_Matrix_Product)->Arg(3)->Arg(4)->Arg(6);

void BM_Rational_Determinant(benchmark::State& state) {
  // The matrix is made before the loop, so only the determinant is timed.
  const auto A = Random_Matrix(static_cast<std::int32_t>(state.range(0)), 3);
  for (auto _ : state) benchmark::DoNotOptimize(orvl::Rational_Determinant(A));
}
BENCHMARK(BM_Rational_Determinant)->Arg(3)->Arg(4)->Arg(6)->Arg(8)->Arg(9);

void BM_Rational_Gauss_Jordan_Inverse(benchmark::State& state) {
  const auto A = Random_Matrix(static_cast<std::int32_t>(state.range(0)), 4);
  // The result matrix lives outside the loop and is handed to each pass again.
  orvl::Rational_Matrix_Type B;
  for (auto _ : state) {
    orvl::Rational_Gauss_Jordan_Inverse(A, B);
    benchmark::DoNotOptimize(B);
  }
}
BENCHMARK(BM_Rational_Gauss_Jordan_Inverse)->Arg(3)->Arg(4)->Arg(6);

void BM_Rational_SmithNormalForm(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto A = Random_Matrix(n, 5);
  orvl::Rational_Matrix_Type D, P, Q;
  for (auto _ : state) {
    // The matrix is square, so n serves for both dimensions.
    orvl::Rational_SmithNormalForm(A, n, n, D, P, Q);
    benchmark::DoNotOptimize(D);
  }
}
BENCHMARK(BM_Rational_SmithNormalForm)->Arg(3)->Arg(4);

}  // namespace
BENCHMARK_MAIN();
