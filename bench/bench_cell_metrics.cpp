// Benchmarks of the cell module and the magnetic space-group data base: cell
// set-up, Niggli reduction of a skewed basis, the brute-force transformation
// search and the reading of the text data base.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/magnetic_group_data.hpp"

using namespace orvl;

static void BM_Set_Cell_Metrics(benchmark::State& state) {
  Cell_Type c;
  for (auto _ : state) {
    Set_Cell_Metrics({5.1f, 6.3f, 7.7f}, {81.5f, 96.2f, 112.4f}, c, "A");
    benchmark::DoNotOptimize(c.GR);
  }
}
BENCHMARK(BM_Set_Cell_Metrics);

static void BM_Niggli_Skewed_Basis(benchmark::State& state) {
  Cell_Type red;
  Cell_Matrix m{};
  for (auto _ : state) {
    std::array<float, 6> p{5, 33.9455f, 65.528f, 64.5708f, 54.8126f, 9.8303f};
    Niggli_Cell_From_Cell(p, nullptr, &red, &m);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Niggli_Skewed_Basis);

static void BM_Search_Cell_Transformation(benchmark::State& state) {
  Cell_Type c;
  Set_Cell_Metrics({3, 4, 5}, {90, 90, 90}, c);
  Cell_Matrix m{};
  bool found = false;
  for (auto _ : state) {
    Search_Cell_Transformation(c, {3, 4, 50, 90, 90, 90}, m, found);  // no match: the whole enumeration
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Search_Cell_Transformation)->Unit(benchmark::kMillisecond);

static void BM_Read_Magnetic_Database(benchmark::State& state) {
  const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
  setenv("KESTRANE", root.string().c_str(), 1);
  for (auto _ : state) {
    Read_Magnetic_Database();
    if (Magnetic_Data_Error()) state.SkipWithError(Magnetic_Data_Error_Text().c_str());
  }
  Free_Magnetic_Database();
}
BENCHMARK(BM_Read_Magnetic_Database)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
