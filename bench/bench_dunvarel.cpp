// The grid phase of the propagation-vector search on its bundled example (101^3 trial
// vectors), with and without the pruning of parents, against the floor of the plain loop:
// the bare satellite d* of every parent for the same trials.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "programs/dunvarel/dunvarel.hpp"

namespace {

dunvarel::Dunvarel_Run_Type Example() {
  dunvarel::Dunvarel_Run_Type run;
  const std::string path = std::string(DUNVAREL_EXAMPLE_DIR) + "/incommensurate_i.sat";
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  dunvarel::Read_Sat_Lines(run, lines, path);
  run.Input.Short_Output = false;
  return run;
}

// Each iteration searches a fresh run, so no result carries over from the one before. Reading and
// parsing the example therefore falls inside the timed loop, at the same cost for both settings of
// prune.
void Search(benchmark::State& state, bool prune) {
  for (auto _ : state) {
    auto run = Example();
    run.Prune_Grid = prune;
    std::ostringstream screen, kup;
    dunvarel::Search_Kvector(run, screen, kup);
    benchmark::DoNotOptimize(run.Best_Solutions[0].R);
  }
}

void BM_Grid_Pruned(benchmark::State& state) { Search(state, true); }
void BM_Grid_Plain(benchmark::State& state) { Search(state, false); }

void BM_Satellite_Dstar_Floor(benchmark::State& state) {
  auto run = Example();
  std::ostringstream kup;
  // The parents are prepared once, outside the timed loop, so the floor counts only the trial
  // loop.
  dunvarel::Prepare_Parents(run, kup);
  const auto& in = run.Input;
  for (auto _ : state) {
    float sum = 0.0f;
    // Both ends are included, so K_Div intervals give K_Div + 1 trials per axis: 100 divisions
    // make 101.
    for (int32_t i = 0; i <= in.K_Div[0]; ++i)
      for (int32_t j = 0; j <= in.K_Div[1]; ++j)
        for (int32_t l = 0; l <= in.K_Div[2]; ++l) {
          // Each component is computed from its index rather than by adding up steps, so rounding
          // does not accumulate. From 0 to 0.5 in 100 divisions the step is 0.005, and i = 20
          // gives 0.1.
          const std::array<float, 3> k{
              in.K_Min[0] + static_cast<float>(i) * ((in.K_Max[0] - in.K_Min[0]) / static_cast<float>(in.K_Div[0])),
              in.K_Min[1] + static_cast<float>(j) * ((in.K_Max[1] - in.K_Min[1]) / static_cast<float>(in.K_Div[1])),
              in.K_Min[2] + static_cast<float>(l) * ((in.K_Max[2] - in.K_Min[2]) / static_cast<float>(in.K_Div[2]))};
          dunvarel::Satellite_Dstar(run, k, in.Harmonic);
          // Adding one value per trial into sum keeps the results in use up to DoNotOptimize.
          sum += run.Satellite_Dstar[0];
        }
    benchmark::DoNotOptimize(sum);
  }
}

// The fixed count of three replaces the library's own choice of iterations.
BENCHMARK(BM_Grid_Pruned)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Grid_Plain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Satellite_Dstar_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
