// The final checks of the run set-up on a large model: the search of every varied
// parameter in the code tables (hole check) against the floor of one plain pass that reads
// every parameter number of the same tables.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/setup/setup_checks.hpp"

namespace {

using namespace ks;

/// 16 phases of 51 atoms; every atom refines x, y, z and B, every phase its scale and cell.
void Large_Model(ks::Run_Type& run) {
  run.Limits.MaxPOINT = 1000;
  run.Limits.MaxREFLX = 100;
  run.Limits.MaxPARAM = 4000;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 16;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.RUN_ITEMS = {};
  std::int32_t n = 0;
  for (std::int32_t s = 1; s <= 10; ++s) run.Model.GLOBAL_PARAMS(s, 1).Number = ++n;
  std::int32_t atom = 0;
  for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k) {
    run.Model.NATM(k) = 51;
    for (std::int32_t s = 1; s <= 7; ++s) run.Model.PHASE_PARAMS(k, s, 1).Number = ++n;
    for (std::int32_t a = 0; a < run.Model.NATM(k); ++a) {
      ++atom;
      for (std::int32_t s = 1; s <= 4; ++s) run.Model.ATOM_PARAMS(atom, s).Number = ++n;
    }
  }
  run.Model.NPAR_REFINED = n;
}

void BM_Hole_Check(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Large_Model(run);
  for (auto _ : state) {
    FINAL_SETUP_CHECKS(run);
    benchmark::DoNotOptimize(run.Cycle_Setup.NPAR_ATOMS(1));
  }
  state.counters["parameters"] = run.Model.NPAR_REFINED;
}
BENCHMARK(BM_Hole_Check)->Unit(benchmark::kMicrosecond);

/// Floor: one pass over the same parameter-number tables, summing the numbers.
void BM_Table_Scan_Floor(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Large_Model(run);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int32_t s = 1; s <= NGL; ++s) sum += run.Model.GLOBAL_PARAMS(s, 1).Number;
    for (std::int32_t k = 1; k <= run.Model.NPHASE; ++k)
      for (std::int32_t s = 1; s <= MPAR; ++s) sum += run.Model.PHASE_PARAMS(k, s, 1).Number;
    for (std::int32_t a = 1; a <= 16 * 51; ++a)
      for (std::int32_t s = 1; s <= NAT_P; ++s) sum += run.Model.ATOM_PARAMS(a, s).Number;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Table_Scan_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
