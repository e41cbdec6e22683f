// The time-of-flight profile at the points: a 4000-point pattern of a cubic phase with
// back-to-back exponential peaks and 12 refined parameters acting on every reflection, beside
// a floor that evaluates the bare kernel with its derivatives once per point-reflection pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "library/numerics/peak_functions.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace {

// Builds one synthetic time-of-flight pattern and times the full calculation at the points against
// the bare peak kernel. Build fills the run record, derives the pattern and context from it,
// computes the reflections and then finds for each point the range of reflections that reach it.
// Both benchmarks share that one static Setup and walk the same ranges, and both report pairs as
// items, so their rates compare directly.
constexpr int Pat = 1;
constexpr int NPoints = 4000;
constexpr float Tmin = 4000.0f, Step = 4.0f;

struct Setup {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();  // the record the pattern is built on
  ks::TOF_Pattern_Type Pattern;
  ks::TOF_Context_Type Ctx;
  std::vector<float> Vx, Rjac;
  // Indexed by point number from 1, with element 0 unused. A First of 0 marks a point that no
  // reflection reaches.
  std::vector<int> First, Last;
  std::int64_t Pairs = 0;
};

Setup& Build() {
  static Setup s;
  static bool built = false;
  if (built) return s;
  built = true;
  ks::Run_Type& run = *s.Run;
  run.Limits.MaxPOINT = NPoints;
  run.Limits.MaxREFLX = 4000;
  // Tied to NPAR_REFINED, the length of Vx and the side of Rjac (144 = 12 * 12); all of them
  // follow the count of numbered parameters below.
  run.Limits.MaxPARAM = 12;
  run.Limits.MaxOVERL = 2024;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  run.Model.NPAR_REFINED = 12;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  it = {};
  it.Job = ks::Data_Job::Neutrons_Tof;
  it.Uni = ks::X_Unit::Time_Of_Flight;
  it.Wdt = 8.0f;
  it.Bkpos = 10000.0f;
  it.W_PAT = 1.0f;
  it.Dtt1_Total = 7500.0f;
  auto& pp = run.Model.Phase_Pattern_Data(1, Pat).Items;
  pp = {};
  pp.Contribution = 1;
  pp.Npr = ks::Shape_Of(9);
  run.Model.Phase_Data_Set(1).Items = {};
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(2);
  const auto set = [&run](int slot, float v, int number) {
    // The code is 10 * number + 1, so parameter 12 gets 121, while number 0 gives code 0. The two
    // global parameters below take numbers 1 and 2, so the calls to set start at 3.
    run.Model.PHASE_PARAMS(1, slot, Pat) = {v, number > 0 ? 10.0f * static_cast<float>(number) + 1.0f : 0.0f, number};
  };
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Dtt1, Pat).Value = 7500.0f;
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Zero, Pat) = {0.0f, 11.0f, 1};
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Background_Point + 1, Pat) = {100.0f, 21.0f, 2};
  set(1, 2.0f, 3);                           // scale
  set(3, 0.5f, 4), set(4, 60.0f, 5), set(5, 2.0f, 6);  // Sig-2, Sig-1, Sig-0
  set(47, 3.0f, 7), set(48, 0.5f, 8);        // Gam-1, Gam-0
  set(14, 0.0f, 9), set(36, 0.065f, 10), set(35, 0.031f, 11), set(37, 0.0055f, 12);
  const float a = 8.0831f;
  // Uses the same a as the d values below, so the cell and the reflection list agree.
  for (int c = 6; c <= 8; ++c) run.Model.PHASE_PARAMS(1, c, Pat).Value = 1.0f / (a * a);
  struct Refl {
    float d;
    int h, k, l;
  };
  std::vector<Refl> list;
  // Stopping at h = 17 loses nothing: the lower limit of 3500 on t allows sqrt(h*h + k*k + l*l) up
  // to 7500 * 8.0831 / 3500 = 17.32. With l <= k <= h there are at most 1139 triples, well within
  // MaxREFLX.
  for (int h = 0; h < 18; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if (h + k + l == 0) continue;
        const float d = a / std::sqrt(static_cast<float>(h * h + k * k + l * l));
        const float t = 7500.0f * d;
        // The margin of 500 keeps peaks centred just outside the pattern, whose tails may still
        // enter it. Reflection 3 0 0 falls at t = 20208, past the last point at 19996, and is
        // kept.
        if (t > Tmin - 500.0f && t < Tmin + Step * NPoints + 500.0f) list.push_back({d, h, k, l});
      }
  // Rising d means rising t, so reflections near one point have neighbouring numbers and the range
  // from First to Last stays short.
  std::sort(list.begin(), list.end(), [](const Refl& x, const Refl& y) { return x.d < y.d; });
  const int nref = static_cast<int>(list.size());
  for (int r = 1; r <= nref; ++r) {
    const Refl& f = list[static_cast<std::size_t>(r - 1)];
    run.Reflections.IREFS(r, Pat) = ks::Refl_Code(1, f.h, f.k, f.l, 1);
    run.Reflections.FF(r, Pat) = 100.0f;
    run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f;
  }
  for (int i = 1; i <= NPoints; ++i) {
    run.Patterns.TXV(i, Pat) = Tmin + Step * static_cast<float>(i - 1);
    run.Patterns.Y(i, Pat) = 200.0f;
    run.Patterns.VAR(i, Pat) = 200.0f;
  }
  s.Pattern = ks::Load_TOF_Pattern(run, Pat);
  ks::Prepare_TOF_Context(s.Pattern, s.Ctx, nref + 1);
  s.Vx.assign(12, 0.0f);
  s.Rjac.assign(144, 0.0f);
  s.Ctx.Base.Vx = s.Vx;
  // A raw pointer into s.Rjac, which stays valid because s is static and the vector is not resized
  // afterwards.
  s.Ctx.Base.Rjac = s.Rjac.data();
  s.Ctx.Base.Rjac_Ld = 12;
  // Runs over every reflection before TOF_Reach and the benchmarks read the slots.
  for (int r = 1; r <= nref; ++r) ks::Ycalc_TOF(s.Pattern, s.Ctx, r);
  // Every point takes the reflections whose reach holds it.
  s.First.assign(NPoints + 1, 0);
  s.Last.assign(NPoints + 1, 0);
  for (int r = 1; r <= nref; ++r) {
    const auto reach = ks::TOF_Reach(s.Pattern, s.Ctx.Slots[static_cast<std::size_t>(s.Ctx.Slot(r))]);
    for (int i = 1; i <= NPoints; ++i) {
      const float t = run.Patterns.TXV(i, Pat);
      if (t < reach[0] || t > reach[1]) continue;
      // Since r rises, the first hit fixes First and each later hit moves Last on. A reflection
      // between the two belongs to the range even if its own reach misses the point.
      if (s.First[i] == 0) s.First[i] = r;
      s.Last[i] = r;
    }
  }
  // Both ends count, so First = 3 and Last = 5 add 3 pairs.
  for (int i = 1; i <= NPoints; ++i)
    if (s.First[i] > 0) s.Pairs += s.Last[i] - s.First[i] + 1;
  return s;
}

void BM_TofProfileAtThePoints(benchmark::State& state) {
  Setup& s = Build();
  const ks::Run_Type& run = *s.Run;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 1; i <= NPoints; ++i) sum += ks::Deriv_TOF(s.Pattern, s.Ctx, i, run.Patterns.TXV(i, Pat), s.First[i], s.Last[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["pairs"] = static_cast<double>(s.Pairs);
  state.SetItemsProcessed(state.iterations() * s.Pairs);
}

// Floor: the kernel with its derivatives once per pair, nothing else.
void BM_TofKernelFloor(benchmark::State& state) {
  Setup& s = Build();
  const ks::Run_Type& run = *s.Run;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 1; i <= NPoints; ++i) {
      const float t = run.Patterns.TXV(i, Pat);
      // Without the test on First, a point with no reflections would run once with r = 0, as 0 <=
      // 0 holds.
      for (int r = s.First[i]; s.First[i] > 0 && r <= s.Last[i]; ++r) {
        const ks::TOF_Slot_Type& sd = s.Ctx.Slots[static_cast<std::size_t>(s.Ctx.Slot(r))];
        float v = 0.0f;
        orvl::Deriv_TOF_Type d;
        orvl::Prof_BackToBack_PVoigt(t - sd.T, sd.Alpha, sd.Beta, sd.H, sd.Eta, sd.Lorentzian, v, d);
        // Summing the value and a derivative into a result handed to DoNotOptimize keeps the
        // kernel's work in use.
        sum += v + d.Dt;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["pairs"] = static_cast<double>(s.Pairs);
  state.SetItemsProcessed(state.iterations() * s.Pairs);
}

BENCHMARK(BM_TofProfileAtThePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TofKernelFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
