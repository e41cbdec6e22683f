// The reflection terms of one cycle: position, widths, shape values, intensity and the
// derivative row of every reflection of a cubic phase with 20 refined parameters, for
// constant-wavelength (pseudo-Voigt and Thompson-Cox-Hastings), time-of-flight and
// energy-dispersive patterns. The time per reflection is the counter ns_per_reflection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/energy_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace {

// Index of the only pattern of the run. Patterns, phases and reflections are numbered from 1 here.
constexpr int Pat = 1;
enum class Kind { CW, TOF, Energy };

// A run of one pattern of `kind` and one cubic phase of profile function npr, its
// reflections those of d above dmin.
std::unique_ptr<ks::Run_Type> Build(Kind kind, int npr, float dmin, int& nref) {
  // The record is on the heap and the references below point into it, so returning the unique_ptr
  // hands it to the caller without moving what they refer to.
  std::unique_ptr<ks::Run_Type> run = ks::New_Run();
  ks::Limits_Type& limits = run->Limits;
  ks::Model_Type& model = run->Model;
  ks::Patterns_Type& patterns = run->Patterns;
  ks::Reflections_Type& reflections = run->Reflections;
  ks::Profile_Work_Type& profile_work = run->Profile_Work;
  ks::Lsq_Work_Type& lsq = run->Lsq;
  const float a = 8.0831f;
  std::vector<std::array<int, 3>> list;
  // With h >= k >= l >= 0, one index triple stands for all its permutations and sign changes, as
  // cubic symmetry allows. The h + k + l test comes first so that (0,0,0) never reaches the
  // division. d is a / sqrt(h²+k²+l²), so (2,1,0) gives 8.0831 / 2.236 = 3.615. The bound of 40
  // would cut the list only for dmin below about 0.202; the smallest used here is 0.5, which ends
  // at h = 16.
  for (int h = 0; h < 40; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l)
        if (h + k + l > 0 && a / std::sqrt(static_cast<float>(h * h + k * k + l * l)) > dmin) list.push_back({h, k, l});
  nref = static_cast<int>(list.size());
  limits.MaxPOINT = 100;
  // One more than the number of reflections, the same size that the callers pass when they prepare
  // their context.
  limits.MaxREFLX = nref + 1;
  limits.MaxPARAM = 20;
  limits.MaxOVERL = nref + 1;
  model.NPATTERNS = 1;
  model.NPHASE = 1;
  model.NPAR_REFINED = 20;
  // The limits and the counts of patterns, phases and parameters must be set before this call,
  // which takes them to size the arrays; the arrays are filled only after it.
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  auto& it = model.Pattern_Data_Set(Pat).Items;
  it = {};
  // Energy shares the job of time-of-flight, so only Uni on the next line tells these two apart.
  it.Job = kind == Kind::CW ? ks::Data_Job::X_Rays : ks::Data_Job::Neutrons_Tof;
  it.Uni = kind == Kind::CW ? ks::X_Unit::Two_Theta : kind == Kind::TOF ? ks::X_Unit::Time_Of_Flight : ks::X_Unit::Energy;
  it.Wdt = 8.0f;
  it.W_PAT = 1.0f;
  it.Lambda1 = it.Lambda2 = 1.54056f;
  it.Dtt1_Total = kind == Kind::TOF ? 7500.0f : 40.0f;
  auto& pp = model.Phase_Pattern_Data(1, Pat).Items;
  pp = {};
  pp.Contribution = 1;
  pp.Npr = ks::Shape_Of(npr);
  model.Phase_Data_Set(1).Items = {};
  model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(2);
  model.Phase_Data_Set(1).Items.Str = ks::Size_Strain::Laue_Strain;
  model.Phase_Data_Set(1).Items.Strain_Laue = ks::Laue_Class::Orthorhombic;
  int n = 0;
  // The parameter number comes from the order of the calls, not from the slot: the first call
  // stores code 11 and number 1, the third 31 and 3, the twentieth 201 and 20. Later calls would
  // store a value with code and number 0. Each branch below makes 10 calls and the two loops after
  // them 3 and 7, which gives exactly the 20 of MaxPARAM and NPAR_REFINED; a slot added to a
  // branch pushes the last one out of the refinement.
  const auto set = [&](int slot, float v) {
    model.PHASE_PARAMS(1, slot, Pat) = {v, n < 20 ? 10.0f * static_cast<float>(n + 1) + 1.0f : 0.0f, n < 20 ? n + 1 : 0};
    ++n;
  };
  if (kind == Kind::CW) {
    set(1, 1.0f), set(2, 0.5f), set(3, 0.002f), set(4, -0.003f), set(5, 0.004f), set(34, 0.0f), set(15, 0.001f);
    set(17, 0.4f), set(33, 0.1f), set(16, 0.01f);
  } else if (kind == Kind::TOF) {
    set(1, 2.0f), set(3, 0.5f), set(4, 60.0f), set(5, 2.0f), set(47, 3.0f), set(48, 0.5f), set(14, 0.0f);
    set(36, 0.065f), set(35, 0.031f), set(37, 0.0055f);
  } else {
    set(1, 1.0f), set(3, 0.0004f), set(4, 0.001f), set(5, 0.01f), set(34, 0.002f), set(15, 0.004f);
    set(16, 0.03f), set(33, 0.3f), set(17, 0.1f), set(2, 0.0f);
  }
  // Cell terms of a cubic cell, all three 1 / a² = 0.0153, with parameter numbers 11 to 13.
  for (int c = 6; c <= 8; ++c) set(c, 1.0f / (a * a));
  // Zero values, yet they take parameter numbers 14 to 20 and so count among the refined
  // parameters.
  for (int s = 18; s <= 24; ++s) set(s, 0.0f);
  // The global slot repeats the value of the pattern item, so the two must change together.
  model.GLOBAL_PARAMS(ks::Global_Slot::Dtt1, Pat).Value = it.Dtt1_Total;
  model.GLOBAL_PARAMS(ks::Global_Slot::Zero, Pat) = {0.0f, 0.0f, 0};
  // Reflections run from 1 and the list from 0, hence r - 1.
  for (int r = 1; r <= nref; ++r) {
    const auto& f = list[static_cast<std::size_t>(r - 1)];
    reflections.IREFS(r, Pat) = ks::Refl_Code(1, f[0], f[1], f[2], 1);
    reflections.FF(r, Pat) = 100.0f;
    reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f;
  }
  return run;
}

void Count(benchmark::State& state, int nref) {
  state.counters["reflections"] = static_cast<double>(nref);
  // The rate counter forms reflections × iterations / time and kInvert turns it into time per
  // reflection, in seconds: 1000 reflections, 10 iterations and 1 ms give 1e-7, which the console
  // shows as 100n.
  state.counters["ns_per_reflection"] = benchmark::Counter(
      static_cast<double>(nref), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Reflection_Terms_CW(benchmark::State& state) {
  int nref = 0;
  const auto run = Build(Kind::CW, static_cast<int>(state.range(0)), 0.9f, nref);
  // Loading the pattern and preparing the context stay outside the timed loop, and the context
  // must be prepared before the first reflection is computed. All iterations reuse the same
  // context.
  const ks::CW_Pattern_Type p = ks::Load_CW_Pattern(*run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, nref + 1);
  for (auto _ : state)
    for (int r = 1; r <= nref; ++r) ks::Ycalc_CW(p, ctx, r);
  Count(state, nref);
}
// The argument is the profile function number npr handed to Build.
BENCHMARK(BM_Reflection_Terms_CW)->Arg(5)->Arg(7);

// The terms of every reflection of a time-of-flight or energy pattern by `ycalc`.
void Run_Dispersive(benchmark::State& state, Kind kind, int npr, float dmin,
                    void (*ycalc)(const ks::TOF_Pattern_Type&, ks::TOF_Context_Type&, std::int32_t)) {
  int nref = 0;
  const auto run = Build(kind, npr, dmin, nref);
  // Time-of-flight and energy patterns share these pattern and context types; only the function
  // behind the pointer and the data set up by Build differ.
  const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(*run, Pat);
  ks::TOF_Context_Type ctx;
  ks::Prepare_TOF_Context(p, ctx, nref + 1);
  for (auto _ : state)
    for (int r = 1; r <= nref; ++r) ycalc(p, ctx, r);
  Count(state, nref);
}
// The smaller dmin gives this run a longer reflection list than the others, so compare the time
// per reflection, not the time per iteration.
void BM_Reflection_Terms_TOF(benchmark::State& state) { Run_Dispersive(state, Kind::TOF, 9, 0.5f, &ks::Ycalc_TOF); }
BENCHMARK(BM_Reflection_Terms_TOF);
void BM_Reflection_Terms_Energy(benchmark::State& state) {
  // Same dmin as the constant-wavelength runs and hence the same reflection list, which depends on
  // dmin alone.
  Run_Dispersive(state, Kind::Energy, 7, 0.9f, &ks::Ycalc_Energy);
}
BENCHMARK(BM_Reflection_Terms_Energy);

}  // namespace

BENCHMARK_MAIN();
