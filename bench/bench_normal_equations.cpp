// The normal equations of one cycle: the per-point update of the normal matrix from the
// non-zero derivatives of each point, on all threads with a matrix per thread and their sum,
// at 10000 and 70000 points by 100, 400 and 800 refined parameters; beside the floor, the
// dense rank-k update of the same size (points x parameters) through the BLAS dsyrk.
//
// The derivatives have the sparsity of a refinement: a dozen parameters (scale, zero,
// displacement, background) act at every point, and every other parameter is the intensity
// of one peak, acting over the peak's 40 points. Each point fills a dense derivative vector
// as the profile does, and the pass gathers its non-zero entries before pairing them.
//
// Cases: Pass/points/params/threads (threads 0: all) and Dsyrk/points/params/threads
// (threads 0: all, as many as the pass). Ratio = Pass time / Dsyrk time at the same size.
// Blocks/points/params/threads is the pass as the point pass forms it: each point a row of a
// block of the Jacobian of Block_Points points, whose normal equations are added to the
// share in double precision.
//
// The rank-k update of one block alone: Kernel/rows/columns/1 (the update the processor
// gets, on a block of the weighted and plain columns in double precision) against
// Block_Dsyrk/rows/columns/1 (cblas_dsyrk on the same block, scaled by the square roots of
// the weights, into a matrix of the same order). Ratio = Kernel / Block_Dsyrk.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "refinement/lsq/block_normal.hpp"
#include "refinement/lsq/jacobian_block.hpp"
#include "refinement/lsq/normal_equations.hpp"

#include "bench/dsyrk_floor.hpp"

namespace {

constexpr int Globals = 12;
constexpr int Peak_Points = 40;

/// The derivatives of the synthetic refinement: the values of the global parameters at
/// every point and one peak shape, tabulated once, so that filling a point's vector costs
/// what the interface costs (clearing the dense vector, setting its non-zero entries).
struct Synthetic {
  int Points, Params, Peaks;
  std::vector<float> Global;  // Points x Globals
  std::vector<float> Shape;   // Peak_Points
  Synthetic(int points, int params) : Points(points), Params(params), Peaks(params - Globals) {
    Global.resize(static_cast<std::size_t>(points) * Globals);
    for (int i = 0; i < points; ++i)
      for (int k = 0; k < Globals; ++k)
        Global[static_cast<std::size_t>(i) * Globals + k] =
            std::cos(static_cast<float>(k + 1) * static_cast<float>(i) / static_cast<float>(points)) + 0.1f;
    for (int d = 0; d < Peak_Points; ++d) {
      const float z = static_cast<float>(d - Peak_Points / 2) / 6.0f;
      Shape.push_back(std::exp(-z * z));
    }
  }
  int Peak_Centre(int q) const { return static_cast<int>((q + 0.5) * Points / Peaks); }
  /// Fills deriv[0..Params] for point i (0-based), clearing it first as the profile does.
  void Fill(int i, std::vector<float>& deriv) const {
    std::fill(deriv.begin(), deriv.end(), 0.0f);
    std::copy_n(&Global[static_cast<std::size_t>(i) * Globals], Globals, deriv.begin() + 1);
    // The peaks whose 40 points reach i.
    const int q0 = std::max(0, static_cast<int>(static_cast<long>(i - Peak_Points) * Peaks / Points) - 1);
    for (int q = q0; q < Peaks; ++q) {
      const int d = i - Peak_Centre(q) + Peak_Points / 2;
      if (d < 0) break;
      if (d < Peak_Points) deriv[static_cast<std::size_t>(Globals + 1 + q)] = Shape[static_cast<std::size_t>(d)];
    }
  }
};

void Pass(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : omp_get_max_threads();
  const Synthetic syn(points, n);
  std::vector<ks::Normal_Equations_Type> parts(static_cast<std::size_t>(threads));
  std::vector<float> rjac(static_cast<std::size_t>(n) * n), vx(static_cast<std::size_t>(n));
  double nonzero = 0.0;
  for (auto _ : state) {
    std::fill(rjac.begin(), rjac.end(), 0.0f);
    std::fill(vx.begin(), vx.end(), 0.0f);
    double nz_sum = 0.0;
#pragma omp parallel num_threads(threads) reduction(+ : nz_sum)
    {
      ks::Normal_Equations_Type& e = parts[static_cast<std::size_t>(omp_get_thread_num())];
      ks::Size_Normal_Equations(e, n);
      std::vector<float> deriv(static_cast<std::size_t>(n) + 1);
      ks::Point_Derivs_Type nz;
#pragma omp for schedule(static)
      for (int i = 0; i < points; ++i) {
        syn.Fill(i, deriv);
        ks::Gather_Nonzero(deriv, n, nz);
        ks::Add_Point_Terms(nz, 1.0f / (1.0f + static_cast<float>(i % 7)), 0.5f, e.Vx.data(), e.Rjac.data(), e.Ld);
        nz_sum += static_cast<double>(nz.Number.size());
      }
    }
    ks::Sum_Normal_Equations(parts, n, rjac.data(), n, vx.data());
    benchmark::DoNotOptimize(rjac.data());
    nonzero = nz_sum / points;
  }
  state.counters["nonzero_per_point"] = nonzero;
  state.counters["threads"] = threads;
}

void Blocks(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : omp_get_max_threads();
  const Synthetic syn(points, n);
  std::vector<ks::Normal_Equations_Type> parts(static_cast<std::size_t>(threads));
  std::vector<ks::Jacobian_Block_Type> blocks(static_cast<std::size_t>(threads));
  for (auto& b : blocks) b.Size(n);
  std::vector<float> rjac(static_cast<std::size_t>(n) * n), vx(static_cast<std::size_t>(n));
  const int chunks = (points + ks::Block_Points - 1) / ks::Block_Points;
  for (auto _ : state) {
    std::fill(rjac.begin(), rjac.end(), 0.0f);
    std::fill(vx.begin(), vx.end(), 0.0f);
#pragma omp parallel num_threads(threads)
    {
      const std::size_t t = static_cast<std::size_t>(omp_get_thread_num());
      ks::Normal_Equations_Type& e = parts[t];
      ks::Size_Normal_Equations(e, n);
      ks::Jacobian_Block_Type& block = blocks[t];
      std::vector<float> deriv(static_cast<std::size_t>(n) + 1);
      ks::Point_Derivs_Type nz;
#pragma omp for schedule(static)
      for (int c = 0; c < chunks; ++c) {
        const int end = std::min(points, (c + 1) * ks::Block_Points);
        for (int i = c * ks::Block_Points; i < end; ++i) {
          syn.Fill(i, deriv);
          ks::Add_Block_Row(block, deriv, 1.0f / (1.0f + static_cast<float>(i % 7)), 0.5f, nz);
        }
        ks::Add_Block_Terms(block, e);
      }
    }
    ks::Sum_Normal_Equations(parts, n, rjac.data(), n, vx.data(), threads);
    benchmark::DoNotOptimize(rjac.data());
  }
  state.counters["threads"] = threads;
}

/// One block of rows x u columns: the weighted and plain columns as the block update takes
/// them, and the columns scaled by the square roots of the weights for dsyrk.
struct Block_Data {
  std::vector<double> X, Y, Root;
  std::vector<std::int32_t> Number;
  Block_Data(int rows, int u) {
    X.resize(static_cast<std::size_t>(u) * ks::Block_Points);
    Y.resize(X.size());
    Root.resize(X.size());
    for (int q = 0; q < u; ++q) {
      Number.push_back(q + 1);
      for (int r = 0; r < rows; ++r) {
        const std::size_t i = static_cast<std::size_t>(q) * ks::Block_Points + static_cast<std::size_t>(r);
        const double w = 1.0 / (1.0 + r % 7), d = std::cos(0.1 * (q + 1) * r) + 0.1;
        Y[i] = d;
        X[i] = w * d;
        Root[i] = std::sqrt(w) * d;
      }
    }
  }
};

void Kernel(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), u = static_cast<int>(state.range(1));
  const Block_Data b(rows, u);
  std::vector<double> a(static_cast<std::size_t>(u) * u, 0.0);
  const ks::block_normal::Rank_K_Fn update = ks::block_normal::Rank_K_Update();
  const std::int32_t rows4 = (rows + 3) / 4 * 4;
  for (auto _ : state) {
    update(b.X.data(), b.Y.data(), rows4, u, ks::Block_Points, b.Number.data(), a.data(), u);
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["avx2"] = update == &ks::block_normal::Rank_K_Avx2 ? 1 : 0;
}

#ifdef ORVL_HAVE_CBLAS
void Block_Dsyrk(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), u = static_cast<int>(state.range(1));
#ifdef ORVL_HAVE_OPENBLAS
  openblas_set_num_threads(1);
#endif
  const Block_Data b(rows, u);
  std::vector<double> a(static_cast<std::size_t>(u) * u, 0.0);
  for (auto _ : state) {
    // Column-major: the block is rows x u with leading dimension Block_Points; A^T A.
    cblas_dsyrk(CblasColMajor, CblasUpper, CblasTrans, u, rows, 1.0, b.Root.data(), ks::Block_Points, 1.0, a.data(), u);
    benchmark::DoNotOptimize(a.data());
  }
#ifdef ORVL_HAVE_OPENBLAS
  openblas_set_num_threads(omp_get_max_threads());
#endif
}
#endif

#ifdef ORVL_HAVE_CBLAS
void Dsyrk(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
#ifdef ORVL_HAVE_OPENBLAS
  openblas_set_num_threads(threads > 0 ? threads : omp_get_max_threads());
#endif
  // The dense Jacobian in blocks of rows (the same block each time: only the arithmetic counts).
  constexpr int Block = orvl_bench::Dsyrk_Block;
  const Synthetic syn(points, n);
  std::vector<double> a(static_cast<std::size_t>(Block) * n);
  std::vector<float> deriv(static_cast<std::size_t>(n) + 1);
  for (int r = 0; r < Block; ++r) {
    syn.Fill(r, deriv);
    for (int k = 0; k < n; ++k) a[static_cast<std::size_t>(r) * n + k] = deriv[static_cast<std::size_t>(k) + 1];
  }
  std::vector<double> c(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    orvl_bench::Dsyrk_Rows(a, n, points, c);
    benchmark::DoNotOptimize(c.data());
  }
#ifdef ORVL_HAVE_OPENBLAS
  openblas_set_num_threads(omp_get_max_threads());
#endif
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  for (int points : {10000, 70000})
    for (int n : {100, 400, 800})
      for (int threads : {1, 4, 0}) b->Args({points, n, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void Block_Sizes(benchmark::internal::Benchmark* b) {
  for (int rows : {ks::Block_Points, 20})
    for (int u : {8, 14, 30, 60, 100}) b->Args({rows, u, 1});
}

BENCHMARK(Pass)->Apply(Sizes);
BENCHMARK(Blocks)->Apply(Sizes);
BENCHMARK(Kernel)->Apply(Block_Sizes);
#ifdef ORVL_HAVE_CBLAS
BENCHMARK(Dsyrk)->Apply(Sizes);
BENCHMARK(Block_Dsyrk)->Apply(Block_Sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
