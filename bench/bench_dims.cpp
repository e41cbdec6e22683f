// Parameter store of the refinement program: creating and releasing a large store
// (millions of points and reflections), re-sizing its pattern slots, and copying a
// pattern and a phase through the fixed tables.
#include <benchmark/benchmark.h>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

void Set_Limits(ks::Limits_Type& limits, ks::Model_Type& model, std::int32_t points, std::int32_t reflections, std::int32_t patterns) {
  limits.MaxPOINT = points;
  limits.MaxREFLX = reflections;
  limits.MaxPARAM = 800;
  limits.MaxOVERL = 2024;
  model.NPATTERNS = patterns;
}

// ALLOCATE_WORK_ARRAYS followed by DEALLOCATE_WORK_ARRAYS, as each control file read does.
void BM_Allocate_Large_Store(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  Set_Limits(limits, model, static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
             static_cast<std::int32_t>(state.range(2)));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
    bytes = ks::Work_Storage_Bytes(limits, model, patterns, reflections, profile_work, lsq);
    benchmark::DoNotOptimize(patterns.Y.Data());
    ks::DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  }
  state.counters["store_MB"] = static_cast<double>(bytes) / 1.0e6;
}
BENCHMARK(BM_Allocate_Large_Store)
    ->Args({70000, 20000, 1})
    ->Args({2000000, 1000000, 1})
    ->Args({2000000, 1000000, 4})
    ->Unit(benchmark::kMillisecond);

// First use of the per-point arrays of a large store: one pass writing every point of
// every pattern, as the pattern reader does.
void BM_First_Touch_Per_Point(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  Set_Limits(limits, model, static_cast<std::int32_t>(state.range(0)), 1000, 2);
  for (auto _ : state) {
    ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
    for (std::int32_t p = 1; p <= model.NPATTERNS; ++p) {
      auto y = patterns.Y.Slot(p);
      auto x = patterns.TXV.Slot(p);
      for (std::size_t i = 0; i < y.size(); ++i) {
        x[i] = static_cast<float>(i);
        y[i] = 1.0f;
      }
    }
    benchmark::DoNotOptimize(patterns.Y.Data());
    ks::DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_First_Touch_Per_Point)->Arg(5000000)->Unit(benchmark::kMillisecond);

// One more pattern slot and back: every kept slot of the thirty arrays is copied.
void BM_Increase_Decrease_Patterns(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  Set_Limits(limits, model, 1000000, 500000, 2);
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ks::INCREASE_PATTERNS(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages));
    model.NPATTERNS = 3;
    benchmark::DoNotOptimize(ks::DECREASE_PATTERNS(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages, 3));
    model.NPATTERNS = 2;
  }
  ks::DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
}
BENCHMARK(BM_Increase_Decrease_Patterns)->Unit(benchmark::kMillisecond);

// Copies of a pattern and of a phase through the fixed tables of the model.
void BM_Copy_Pattern(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  Set_Limits(limits, model, 70000, 20000, 1);
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ks::COPY_PATTERN(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages, 1));
    model.NPATTERNS = 2;
    benchmark::DoNotOptimize(ks::DECREASE_PATTERNS(run->Limits, run->Model, run->Patterns, run->Reflections, run->Profile_Work, run->Lsq, run->Messages, 2));
    model.NPATTERNS = 1;
  }
  ks::DEALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
}
BENCHMARK(BM_Copy_Pattern)->Unit(benchmark::kMillisecond);

void BM_Copy_Phase(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Model_Type& model = run->Model;
  model.NPHASE = 2;
  model.NATM(1) = 100;
  model.NATM(2) = 200;
  for (auto _ : state) benchmark::DoNotOptimize(ks::COPY_PHASE(run->Model, run->Messages, 1));
}
BENCHMARK(BM_Copy_Phase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
