// The editor's deletions of a pattern and of a phase, each beside a floor or a peer: one
// copy of the bytes of the profile slots a phase deletion moves, the plain copies of the
// blocks of a pattern, and the re-size of the per-pattern work arrays that a pattern
// deletion ends with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "programs/pelquin/model/model_operations.hpp"
#include "refinement/dims/kestrane_params.hpp"

namespace {

/// Values in the records, atoms and profile slots of three phases of 3, 5 and 2 atoms in
/// three patterns, different from phase to phase.
void Fill_Three_Phases(ks::Store_Type& s) {
  const std::int32_t counts[] = {3, 5, 2};
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= 3; ++p) {
    s.NATM(p) = counts[p - 1];
    s.Phase_Data_Set(p).Name = "phase " + std::to_string(p);
    for (std::int32_t k = 1; k <= ks::MPAR; ++k)
      for (std::int32_t n = 1; n <= 3; ++n) s.PHASE_PARAMS(p, k, n).Value = static_cast<float>(p * k * n);
    for (std::int32_t i = 0; i < counts[p - 1]; ++i) {
      ++atom;
      s.ATOM_PARAMS(atom, 1).Value = static_cast<float>(atom);
    }
  }
}

std::unique_ptr<ks::Run_Type> Three_Phases() {
  auto run = ks::New_Run();
  run->Store.NPHASE = 3;
  run->Store.NPATTERNS = 3;
  Fill_Three_Phases(run->Store);
  return run;
}

void BM_Delete_Phase(benchmark::State& state) {
  auto run = Three_Phases();
  for (auto _ : state) {
    pelquin::DELETE_PHASE(*run, 1);
    benchmark::DoNotOptimize(run->Store.NATM(1));
    // Each pass deletes phase 1 of the same three phases.
    state.PauseTiming();
    Fill_Three_Phases(run->Store);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Delete_Phase)->Unit(benchmark::kMillisecond);

/// The floor: one copy of the bytes of the profile slots that deleting phase 1 of three
/// moves (phases 2 and 3, every slot, every pattern slot of the store).
void BM_Floor_Phase_Bytes(benchmark::State& state) {
  const std::size_t bytes = 2 * static_cast<std::size_t>(ks::MPAR) * ks::NPATT * sizeof(ks::Param_Slot_Type);
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1.0e6;
}
BENCHMARK(BM_Floor_Phase_Bytes)->Unit(benchmark::kMillisecond);

void BM_Delete_Pattern(benchmark::State& state) {
  auto run = Three_Phases();
  ks::Store_Type& s = run->Store;
  s.NPATTERNS = 1;
  // Three patterns made by copying the first, as the deletion test does.
  ks::ALLOCATE_WORK_ARRAYS(s);
  for (std::int32_t n = 2; n <= 3; ++n) {
    ks::COPY_PATTERN(*run, 1);
    ++s.NPATTERNS;
  }
  for (auto _ : state) {
    pelquin::DELETE_PATTERN(*run, 2);
    // The work arrays lost a column: give it back so that each pass deletes from three.
    state.PauseTiming();
    ks::INCREASE_PATTERNS(*run);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Delete_Pattern)->Unit(benchmark::kMillisecond);

// The peer of the pattern deletion: the re-size of the per-pattern work arrays alone.
void BM_Decrease_Patterns(benchmark::State& state) {
  auto run = Three_Phases();
  ks::Store_Type& s = run->Store;
  s.NPATTERNS = 3;
  ks::ALLOCATE_WORK_ARRAYS(s);
  for (auto _ : state) {
    ks::DECREASE_PATTERNS(*run, 2);
    state.PauseTiming();
    ks::INCREASE_PATTERNS(*run);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Decrease_Patterns)->Unit(benchmark::kMillisecond);

void BM_Floor_Pattern_Copies(benchmark::State& state) {
  auto run = Three_Phases();
  ks::Store_Type& s = run->Store;
  for (auto _ : state) {
    s.Pattern_Data_Set(2) = s.Pattern_Data_Set(3);
    for (std::int32_t k = 1; k <= ks::NGL; ++k) s.GLOBAL_PARAMS(k, 2) = s.GLOBAL_PARAMS(k, 3);
    for (std::int32_t k = 1; k <= ks::MPAR; ++k)
      for (std::int32_t p = 1; p <= ks::NPHT; ++p) s.PHASE_PARAMS(p, k, 2) = s.PHASE_PARAMS(p, k, 3);
    benchmark::DoNotOptimize(s.Pattern_Data_Set(2).Items.W_PAT);
  }
}
BENCHMARK(BM_Floor_Pattern_Copies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
