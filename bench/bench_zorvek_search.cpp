// The search of the reflection marks under the pointer that the plotting program runs on
// every pointer move, over a profile file of 2000 reflections, against a plain binary
// search of the same sorted positions (the floor): both find the marks within the
// tolerance of a pointer that sweeps the plot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "programs/zorvek/engine/mouse_behavior.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "refinement/dims/run_record.hpp"

namespace {

constexpr int32_t Marks = 2000, Moves = 1000;
constexpr float X1 = 10.0f, X2 = 130.0f;

std::unique_ptr<zv::Zorvek_Type> Prf_Store() {
  auto z = std::make_unique<zv::Zorvek_Type>();
  zv::Profile_Info_Type& info = zv::Slot_Info(z->Store, 1);
  info.kind = "PRF";
  info.n_phases = 1;
  info.n_reflections = Marks;
  for (int32_t i = 0; i < Marks; ++i) {
    // Denser towards high angles, as the reflections of a powder pattern are.
    const float u = static_cast<float>(i) / Marks;
    info.refl_position.push_back(X1 + (X2 - X1) * std::sqrt(u));
    info.refl_phase.push_back(1);
    info.refl_label.push_back("  1  1  1");
  }
  z->Store.N_Profiles = 1;
  z->Store.PRF_In_Main = true;
  z->Store.Main_PRF_Slot = 1;
  zv::Plot_Limits_Type& l = z->Limits;
  l.XminPlot = X1;
  l.XmaxPlot = X2;
  l.NphasePRF = 1;
  l.YbaseRefl = -100.0f;
  l.ReflMarkTop[0] = 50.0f;
  l.ReflMarkBottom[0] = 10.0f;
  return z;
}

float Pointer_X(int32_t move) { return X1 + (X2 - X1) * static_cast<float>(move) / Moves; }

void BM_Search_PRF_Refl(benchmark::State& state) {
  auto z = Prf_Store();
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t m = 0; m < Moves; ++m) {
      bool changed = false, cleared = false;
      int32_t n = 0;
      std::array<int32_t, zv::Max_Pointed> list{};
      zv::Search_PRF_Refl(*z, Pointer_X(m), -70.0f, changed, cleared, n, list);
      found += n;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * Moves);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Search_PRF_Refl);

void BM_Binary_Search_Floor(benchmark::State& state) {
  auto z = Prf_Store();
  const std::vector<float>& x = zv::Slot_Info(z->Store, 1).refl_position;
  const float t = (X2 - X1) * 0.02f;
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t m = 0; m < Moves; ++m) {
      const float p = Pointer_X(m);
      auto it = std::upper_bound(x.begin(), x.end(), p - t);
      int32_t n = 0;
      std::array<int32_t, zv::Max_Pointed> list{};
      for (; it != x.end() && *it < p + t && n < zv::Max_Pointed; ++it)
        list[static_cast<std::size_t>(n++)] = static_cast<int32_t>(it - x.begin()) + 1;
      benchmark::DoNotOptimize(list);
      found += n;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * Moves);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Binary_Search_Floor);

}  // namespace

BENCHMARK_MAIN();
