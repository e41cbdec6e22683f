// The editor's deletions of a pattern and of a phase, each beside a floor or a peer: one
// copy of the bytes of the profile slots a phase deletion moves, the plain copies of the
// blocks of a pattern, and the re-size of the per-pattern work arrays that a pattern
// deletion ends with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "programs/pelquin/model/model_operations.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

/// Values in the records, atoms and profile slots of three phases of 3, 5 and 2 atoms in
/// three patterns, different from phase to phase.
void Fill_Three_Phases(ks::Model_Type& model) {
  const std::int32_t counts[] = {3, 5, 2};
  std::int32_t atom = 0;
  for (std::int32_t p = 1; p <= 3; ++p) {
    model.NATM(p) = counts[p - 1];
    model.Phase_Data_Set(p).Name = "phase " + std::to_string(p);
    for (std::int32_t k = 1; k <= ks::MPAR; ++k)
      for (std::int32_t n = 1; n <= 3; ++n) model.PHASE_PARAMS(p, k, n).Value = static_cast<float>(p * k * n);
    for (std::int32_t i = 0; i < counts[p - 1]; ++i) {
      ++atom;
      model.ATOM_PARAMS(atom, 1).Value = static_cast<float>(atom);
    }
  }
}

std::unique_ptr<ks::Run_Type> Three_Phases() {
  auto run = ks::New_Run();
  run->Model.NPHASE = 3;
  run->Model.NPATTERNS = 3;
  Fill_Three_Phases(run->Model);
  return run;
}

void BM_Delete_Phase(benchmark::State& state) {
  auto run = Three_Phases();
  for (auto _ : state) {
    pelquin::DELETE_PHASE(run->Model, run->Reflections, run->Laue, run->Cycle_Setup, run->Cycle, run->Messages, 1);
    benchmark::DoNotOptimize(run->Model.NATM(1));
    // Each pass deletes phase 1 of the same three phases.
    state.PauseTiming();
    Fill_Three_Phases(run->Model);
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
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  model.NPATTERNS = 1;
  // Three patterns made by copying the first, as the deletion test does.
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  for (std::int32_t n = 2; n <= 3; ++n) {
    ks::COPY_PATTERN(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages, 1);
    ++model.NPATTERNS;
  }
  for (auto _ : state) {
    pelquin::DELETE_PATTERN(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Cycle_Setup, run->Lsq, run->Cycle, run->Messages, 2);
    // The work arrays lost a column: give it back so that each pass deletes from three.
    state.PauseTiming();
    ks::INCREASE_PATTERNS(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Delete_Pattern)->Unit(benchmark::kMillisecond);

// The peer of the pattern deletion: the re-size of the per-pattern work arrays alone.
void BM_Decrease_Patterns(benchmark::State& state) {
  auto run = Three_Phases();
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  model.NPATTERNS = 3;
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  for (auto _ : state) {
    ks::DECREASE_PATTERNS(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages, 2);
    state.PauseTiming();
    ks::INCREASE_PATTERNS(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Decrease_Patterns)->Unit(benchmark::kMillisecond);

void BM_Floor_Pattern_Copies(benchmark::State& state) {
  auto run = Three_Phases();
  ks::Model_Type& model = run->Model;
  for (auto _ : state) {
    model.Pattern_Data_Set(2) = model.Pattern_Data_Set(3);
    for (std::int32_t k = 1; k <= ks::NGL; ++k) model.GLOBAL_PARAMS(k, 2) = model.GLOBAL_PARAMS(k, 3);
    for (std::int32_t k = 1; k <= ks::MPAR; ++k)
      for (std::int32_t p = 1; p <= ks::NPHT; ++p) model.PHASE_PARAMS(p, k, 2) = model.PHASE_PARAMS(p, k, 3);
    benchmark::DoNotOptimize(model.Pattern_Data_Set(2).Items.W_PAT);
  }
}
BENCHMARK(BM_Floor_Pattern_Copies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
