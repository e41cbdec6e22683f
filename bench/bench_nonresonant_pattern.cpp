// The non-resonant calculated pattern of a 20000-point pseudo-Voigt pattern of 1000
// reflections (matching against the reference list, the reflections placed once, every
// point over its own contributing range) beside a floor: the cycle's own point loop
// computing the profile of the same pattern from the same placed reflections, without
// derivatives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/results/anomalous_patterns.hpp"

namespace {

// Builds one synthetic run record and times two computations over its points. Both benchmarks take
// the same record from Build, which fills it on the first call and hands back the same object
// afterwards, so whatever one of them changes in it is seen by the other. The point ranges packed
// into KR there are unpacked again in the floor's loop, and the two places must agree on the
// packing.
constexpr int NPoints = 20000, NRefl = 1000;
constexpr float Thmin = 10.0f, Step = 0.004f, Fwhm = 0.1f, Wdt = 8.0f;

// Packs three indices, each shifted by 128, into separate bytes. They are the base-20 digits of k,
// so every k up to NRefl gets its own code: k = 421 gives h = 1, kk = 1, l = 1.
std::int32_t Code(int k) {
  const int h = k % 20, kk = (k / 20) % 20, l = k / 400;
  return (l + 128) + 256 * (kk + 128) + 65536 * (h + 128) + (1 << 27);
}

// The record of both benchmarks, built on the first call.
ks::Run_Type& Build() {
  static const std::unique_ptr<ks::Run_Type> record = ks::New_Run();
  ks::Run_Type& run = *record;
  static bool built = false;
  if (built) return run;
  built = true;
  run.Limits.MaxPOINT = NPoints;
  // One more than NRefl, so that a first reflection of up to 1000 survives the modulo by MaxREFLX
  // when KR is unpacked.
  run.Limits.MaxREFLX = NRefl + 1;
  run.Limits.MaxPARAM = 10;
  run.Limits.MaxOVERL = NRefl + 1;
  run.Model.NPATTERNS = 2;
  run.Model.NPHASE = 1;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // Both patterns get identical reflections and codes, so each reflection of one has a counterpart
  // in the other.
  for (int p = 1; p <= 2; ++p) {
    auto& it = run.Model.Pattern_Data_Set(p).Items;
    it.NPTS = NPoints;
    it.Wdt = Wdt;
    it.Lambda1 = 1.54f;
    auto& pp = run.Model.Phase_Pattern_Data(1, p).Items;
    pp.Contribution = 1;
    pp.Npr = ks::Shape_Of(5);
    run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, p).Value = 2.0f;
    run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Shape1, p).Value = 0.4f;
    run.Reflections.NREF(1, p) = NRefl;
    for (int k = 1; k <= NRefl; ++k) {
      run.Reflections.IREFS(k, p) = Code(k);
      run.Reflections.REFS(k, ks::Refl_Col::Fwhm, p) = Fwhm;
      run.Reflections.REFS(k, ks::Refl_Col::Position, p) = Thmin + 0.5f + 0.078f * static_cast<float>(k - 1);
      run.Reflections.REFS(k, ks::Refl_Col::Geometric_Factor, p) = 1.5f;
      run.Reflections.CORR(k, p) = 1.0f;
      run.Reflections.FF(k, p) = 100.0f + static_cast<float>(k % 17);
    }
  }
  // The contributing range of every point: the reflections within Wdt widths.
  int first = 1, last = 0;
  // Points and positions both ascend, so first and last only move forward and the sweep is linear.
  for (int i = 1; i <= NPoints; ++i) {
    const float x = Thmin + Step * static_cast<float>(i - 1);
    run.Patterns.TXV(i, 1) = x;
    while (first <= NRefl && run.Reflections.REFS(first, ks::Refl_Col::Position, 1) < x - Wdt * Fwhm) ++first;
    while (last < NRefl && run.Reflections.REFS(last + 1, ks::Refl_Col::Position, 1) <= x + Wdt * Fwhm) ++last;
    // At x = 10 the window ends at 10.8 and holds reflections 1 to 4, stored as 1 + 1001 * 4 =
    // 4005. Bare MaxREFLX marks an empty range, as beyond about 89.22; no real range gives it,
    // since first is at least 1.
    run.Profile_Work.KR(i, 1) = first <= last ? first + std::int64_t{run.Limits.MaxREFLX} * last : run.Limits.MaxREFLX;
  }
  return run;
}

void BM_Nonresonant_Pattern(benchmark::State& state) {
  ks::Run_Type& run = Build();
  std::vector<float> out(NPoints);
  for (auto _ : state) {
    ks::NONRESONANT_PATTERN(run, 1, 2, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * NPoints);
}
BENCHMARK(BM_Nonresonant_Pattern)->Unit(benchmark::kMillisecond);

void BM_Cycle_Point_Loop_Floor(benchmark::State& state) {
  ks::Run_Type& run = Build();
  const ks::CW_Pattern_Type cw = ks::Load_CW_Pattern(run, 1);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(cw, ctx, run.Limits.MaxOVERL);
  // Every reflection is loaded before the timing starts, so the loop measures the profile sums
  // alone.
  for (int k = 1; k <= NRefl; ++k) ctx.Ring.Data[static_cast<std::size_t>(ctx.Ring.Slot(k))] = ks::CW_Stored_Slot(cw, k);
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 1; i <= NPoints; ++i) {
      const std::int64_t v = run.Profile_Work.KR(i, 1);
      // Unpacked, the empty mark would read as reflections 0 to 1.
      if (v == run.Limits.MaxREFLX) continue;
      s += ks::Deriv_CW(cw, ctx, i, run.Patterns.TXV(i, 1), static_cast<std::int32_t>(v % run.Limits.MaxREFLX),
                        static_cast<std::int32_t>(v / run.Limits.MaxREFLX));
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * NPoints);
}
BENCHMARK(BM_Cycle_Point_Loop_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
