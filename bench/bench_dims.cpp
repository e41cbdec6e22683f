// Parameter store of the refinement program: creating and releasing a large store
// (millions of points and reflections), re-sizing its pattern slots, and copying a
// pattern and a phase through the fixed tables.
#include <benchmark/benchmark.h>

#include "refinement/dims/kestrane_params.hpp"

namespace {

void Set_Limits(ks::Store_Type& store, std::int32_t points, std::int32_t reflections, std::int32_t patterns) {
  store.MaxPOINT = points;
  store.MaxREFLX = reflections;
  store.MaxPARAM = 800;
  store.MaxOVERL = 2024;
  store.NPATTERNS = patterns;
}

// ALLOCATE_WORK_ARRAYS followed by DEALLOCATE_WORK_ARRAYS, as each control file read does.
void BM_Allocate_Large_Store(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Store_Type& store = run->Store;
  Set_Limits(store, static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
             static_cast<std::int32_t>(state.range(2)));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    ks::ALLOCATE_WORK_ARRAYS(store);
    bytes = ks::Work_Storage_Bytes(store);
    benchmark::DoNotOptimize(store.Y.Data());
    ks::DEALLOCATE_WORK_ARRAYS(store);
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
  ks::Store_Type& store = run->Store;
  Set_Limits(store, static_cast<std::int32_t>(state.range(0)), 1000, 2);
  for (auto _ : state) {
    ks::ALLOCATE_WORK_ARRAYS(store);
    for (std::int32_t p = 1; p <= store.NPATTERNS; ++p) {
      auto y = store.Y.Slot(p);
      auto x = store.TXV.Slot(p);
      for (std::size_t i = 0; i < y.size(); ++i) {
        x[i] = static_cast<float>(i);
        y[i] = 1.0f;
      }
    }
    benchmark::DoNotOptimize(store.Y.Data());
    ks::DEALLOCATE_WORK_ARRAYS(store);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_First_Touch_Per_Point)->Arg(5000000)->Unit(benchmark::kMillisecond);

// One more pattern slot and back: every kept slot of the thirty arrays is copied.
void BM_Increase_Decrease_Patterns(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Store_Type& store = run->Store;
  Set_Limits(store, 1000000, 500000, 2);
  ks::ALLOCATE_WORK_ARRAYS(store);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ks::INCREASE_PATTERNS(*run));
    store.NPATTERNS = 3;
    benchmark::DoNotOptimize(ks::DECREASE_PATTERNS(*run, 3));
    store.NPATTERNS = 2;
  }
  ks::DEALLOCATE_WORK_ARRAYS(store);
}
BENCHMARK(BM_Increase_Decrease_Patterns)->Unit(benchmark::kMillisecond);

// Copies of a pattern and of a phase through the fixed tables of the model.
void BM_Copy_Pattern(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Store_Type& store = run->Store;
  Set_Limits(store, 70000, 20000, 1);
  ks::ALLOCATE_WORK_ARRAYS(store);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ks::COPY_PATTERN(*run, 1));
    store.NPATTERNS = 2;
    benchmark::DoNotOptimize(ks::DECREASE_PATTERNS(*run, 2));
    store.NPATTERNS = 1;
  }
  ks::DEALLOCATE_WORK_ARRAYS(store);
}
BENCHMARK(BM_Copy_Pattern)->Unit(benchmark::kMillisecond);

void BM_Copy_Phase(benchmark::State& state) {
  const auto run = ks::New_Run();  // on the heap: the record is large
  ks::Store_Type& store = run->Store;
  store.NPHASE = 2;
  store.NATM(1) = 100;
  store.NATM(2) = 200;
  for (auto _ : state) benchmark::DoNotOptimize(ks::COPY_PHASE(*run, 1));
}
BENCHMARK(BM_Copy_Phase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
