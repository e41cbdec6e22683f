// The covariance of a joint refinement of several patterns, H^-1 M H^-1 with M the second
// matrix of the patterns' shares, beside the solution of the same normal equations that
// every cycle makes: what the exact covariance adds to a cycle's solution, against the
// cheaper bound (the inverse times the largest share), which adds nothing measurable.
//
// Cases, n refined parameters:
//   Solve/n        SOLVE_NORMAL_EQUATIONS on a symmetric positive definite matrix of order n;
//   Covariance/n/t Joint_Covariance on its inverse, on t threads (0: all the process has);
//                  the products go on several threads only from n of about 300 on;
//   Shares/n/p     Begin_Shares and the p shares of p patterns (Close_Share), as a cycle forms M.
// Ratio = Covariance / Solve at the same n.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/lsq/normal_equations.hpp"

namespace {

/// A well-conditioned symmetric positive definite matrix of order n (both triangles).
std::vector<float> Normal_Matrix(int n) {
  std::vector<float> m(static_cast<std::size_t>(n) * n);
  for (int l = 0; l < n; ++l)
    for (int k = 0; k < n; ++k)
      m[static_cast<std::size_t>(k) + static_cast<std::size_t>(n) * l] =
          k == l ? static_cast<float>(n) : 0.5f * std::cos(0.37f * static_cast<float>(k + 3 * l) * (k < l ? 1.0f : 0.0f) +
                                                           0.37f * static_cast<float>(l + 3 * k) * (k < l ? 0.0f : 1.0f));
  return m;
}

void Solve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> h = Normal_Matrix(n);
  std::vector<float> m(h.size()), v(static_cast<std::size_t>(n), 1.0f);
  ks::Main_State_Type main_state;
  float condition = 0.0f;
  for (auto _ : state) {
    m = h;
    ks::SOLVE_NORMAL_EQUATIONS(main_state, m.data(), n, v.data(), n, condition);
    benchmark::DoNotOptimize(m.data());
  }
}

void Covariance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(state.range(1) > 0 ? static_cast<int>(state.range(1)) : threads_before);
  std::vector<float> x = Normal_Matrix(n), v(static_cast<std::size_t>(n), 1.0f);
  ks::Main_State_Type main_state;
  float condition = 0.0f;
  ks::SOLVE_NORMAL_EQUATIONS(main_state, x.data(), n, v.data(), n, condition);
  const std::vector<float> h = Normal_Matrix(n);
  std::vector<double> shares(h.size());
  for (std::size_t i = 0; i < h.size(); ++i) shares[i] = 0.5 * h[i];
  std::vector<float> c(x.size());
  for (auto _ : state) {
    c = x;
    ks::Joint_Covariance(c.data(), n, n, shares);
    benchmark::DoNotOptimize(c.data());
  }
  omp_set_num_threads(threads_before);
}

void Shares(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), patterns = static_cast<int>(state.range(1));
  std::vector<float> rjac = Normal_Matrix(n);
  ks::Weighted_Shares_Type shares;
  for (auto _ : state) {
    ks::Begin_Shares(shares, n, true);
    for (int p = 0; p < patterns; ++p) {
      rjac[0] += 1.0f;  // the store's matrix grows with each pattern
      ks::Close_Share(shares, rjac.data(), n, 1.0 / patterns);
    }
    benchmark::DoNotOptimize(shares.M.data());
  }
}

}  // namespace

BENCHMARK(Solve)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(Covariance)
    ->ArgsProduct({{50, 100, 200, 400, 800}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Shares)->Args({50, 2})->Args({200, 2})->Args({400, 2})->Args({800, 2})->Args({400, 10})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
