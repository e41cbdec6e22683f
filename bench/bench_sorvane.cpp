// The reduction of 400,000 dense observations by sorvane (a window of 0.2 degrees holds
// thousands of them): the ordering of the store by its key with the merge of the ordered
// store, the merge alone and the ordering alone, against a plain std::sort of the same
// 400,000 keys as the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace {

constexpr int32_t N_Obs = 400000;

/// Every equivalent of the reflections of an orthorhombic cell (P 21 21 21, a large cell) up to the
/// resolution that gives 400,000 observations, in random order, with noisy intensities.
const sorvane::Sorvane_Run_Type& Template_Run() {
  // Built once, on the first call, and shared by the four benchmarks; the library may call a
  // benchmark function several times, and each fetches this run before its timed loop.
  static const sorvane::Sorvane_Run_Type run = [] {
    sorvane::Sorvane_Run_Type r;
    orvl::Set_Cell_Metrics({32.0f, 36.0f, 40.0f}, {90.0f, 90.0f, 90.0f}, r.Settings.Cell);
    r.Settings.Wave = 1.5f;
    orvl::Set_SpaceGroup("P 21 21 21", r.SpG);
    // The fixed seed repeats the same noise and the same shuffle from run to run with a given
    // standard library.
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    auto& st = r.Reflection_Store;
    // The limits of 60 lie outside the resolution sphere: s = 0.66 is reached at h = 2 x 0.66 x 32
    // = 42, k = 47 and l = 52. The sphere holds about 444,000 points, so the test on N ends the
    // fill, part way through the positive h.
    for (int h = -60; h <= 60 && st.N < N_Obs; ++h)
      for (int k = -60; k <= 60 && st.N < N_Obs; ++k)
        for (int l = -60; l <= 60 && st.N < N_Obs; ++l) {
          const sorvane::Vec3 hr{float(h), float(k), float(l)};
          const float s = orvl::HklR_Sinth_Lambda(hr, r.Settings.Cell);
          // With the wavelength of 1.5 this bound keeps the sine below at 0.99 or less, inside the
          // domain of the arcsine; 2 theta ends near 164 degrees.
          if (s > 0.66f || (h == 0 && k == 0 && l == 0)) continue;
          // The absolute value keeps each intensity positive: about 1000 near the origin, falling
          // to 1000 / 34 = 29 at s = 0.66, plus noise.
          const float i = 1000.0f / (1.0f + 50.0f * s) + 5.0f * std::abs(noise(rng));
          ++st.N;
          st.Numor.push_back(st.N);
          st.Hr.push_back(hr);
          st.Ih.push_back({h, k, l});
          st.Intens.push_back(i);
          st.Sigma.push_back(0.03f * i + 1.0f);
          st.Ang.push_back({2.0f * orvl::Asin_Deg_sp(r.Settings.Wave * s), 0.0f, 0.0f, 0.0f});
          // Columns without data of their own still get one entry per observation, so that every
          // column filled here has length N.
          for (auto* c : {&st.Domain_Code, &st.Ivk, &st.Cod}) c->push_back(0);
          for (auto* c : {&st.Lambda, &st.Twotheta, &st.Absorpt, &st.Tbar}) c->push_back(0.0f);
        }
    // The loops above leave the rows in index order; one permutation applied to the four columns
    // below gives the ordering scattered keys to work on.
    std::vector<int32_t> order(st.N);
    for (int32_t i = 0; i < st.N; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    // The rows are written to a copy, because permuting in place would overwrite rows still to be
    // read.
    auto shuffled = st;
    for (int32_t i = 0; i < st.N; ++i) {
      shuffled.Hr[i] = st.Hr[order[i]];
      shuffled.Intens[i] = st.Intens[order[i]];
      shuffled.Sigma[i] = st.Sigma[order[i]];
      shuffled.Ang[i] = st.Ang[order[i]];
    }
    st = shuffled;
    return r;
  }();
  return run;
}

void BM_Sorvane_Sort_And_Merge(benchmark::State& state) {
  const auto& base = Template_Run();
  orvl::Set_Tolerance_sp(0.01f);
  sorvane::Sorvane_Run_Type run;
  for (auto _ : state) {
    // The ordering changes the store itself, so each iteration needs a fresh shuffled copy, made
    // with the clock stopped.
    state.PauseTiming();
    run.Settings = base.Settings;
    run.SpG = base.SpG;
    run.Reflection_Store = base.Reflection_Store;
    state.ResumeTiming();
    sorvane::Order_By_Key(run.Reflection_Store);
    sorvane::Merge_Equivalents(run);
    benchmark::DoNotOptimize(run.Group_List.data());
  }
  state.counters["groups"] = static_cast<double>(run.Group_List.size());
  state.counters["observations"] = base.Reflection_Store.N;
}

void BM_Sorvane_Merge(benchmark::State& state) {
  const auto& base = Template_Run();
  orvl::Set_Tolerance_sp(0.01f);
  sorvane::Sorvane_Run_Type ordered;
  ordered.Settings = base.Settings;
  ordered.SpG = base.SpG;
  ordered.Reflection_Store = base.Reflection_Store;
  // Ordered once, outside the timed loop, so that only the merge is measured, on the same input it
  // gets after the ordering in BM_Sorvane_Sort_And_Merge.
  sorvane::Order_By_Key(ordered.Reflection_Store);
  for (auto _ : state) {
    sorvane::Merge_Equivalents(ordered);
    benchmark::DoNotOptimize(ordered.Group_List.data());
  }
  state.counters["groups"] = static_cast<double>(ordered.Group_List.size());
}

void BM_Sorvane_Order_By_Key(benchmark::State& state) {
  const auto& base = Template_Run();
  sorvane::Reflection_Store_Type store;
  for (auto _ : state) {
    state.PauseTiming();
    store = base.Reflection_Store;
    state.ResumeTiming();
    sorvane::Order_By_Key(store);
    benchmark::DoNotOptimize(store.Ang.data());
  }
}

void BM_Std_Sort_Of_The_Keys(benchmark::State& state) {
  const auto& base = Template_Run();
  std::vector<float> keys;
  for (auto _ : state) {
    state.PauseTiming();
    keys.clear();
    // Only the first angle, 2 theta, is taken: the sort moves bare floats and carries no other
    // column along.
    for (const auto& a : base.Reflection_Store.Ang) keys.push_back(a[0]);
    state.ResumeTiming();
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}

}  // namespace

BENCHMARK(BM_Sorvane_Sort_And_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sorvane_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sorvane_Order_By_Key)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_Sort_Of_The_Keys)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
