// The refinement's hot loop: the constant-wavelength profile of a 70000-point pattern,
// points x contributing reflections x 30 refined profile parameters, beside a floor of one
// exp and one division per point-reflection pair over the same pairs. The point routines of
// the optimised calculation modes (Fast: modes 1 and 5; PV: the pseudo-Voigt modes) run on
// the same pairs as the general routine: ratio = general time / optimised time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/point_pass.hpp"
#include "refinement/profile/cw_fast_profile.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/cw_pv_block.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace {

constexpr int Pat = 1;
constexpr int NPoints = 70000;
constexpr float Thmin = 10.0f, Step = 0.002f;

struct Setup {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();  // the record the pattern is built on
  ks::CW_Pattern_Type Pattern;
  ks::CW_Context_Type Ctx;
  std::vector<float> Vx, Rjac;
  std::int64_t Pairs = 0;  // point-reflection pairs of the points measured
  int First_Point = 1, Last_Point = NPoints;
};

// A pattern of up to 20000 reflections of an orthorhombic cell whose widths make at most
// `overlap` reflections reach one point; `npr` the shape.
Setup& Build(int overlap, int npr, int points) {
  static Setup s;
  static int built_overlap = -1, built_npr = -1, built_points = -1;
  if (built_overlap == overlap && built_npr == npr && built_points == points) return s;
  built_overlap = overlap, built_npr = npr, built_points = points;
  ks::Run_Type& run = *s.Run;
  run.Limits.MaxPOINT = NPoints;
  run.Limits.MaxREFLX = 20000;
  run.Limits.MaxPARAM = 30;
  run.Limits.MaxOVERL = 2024;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  const float lambda = 1.54056f;
  const float a = 23.1f, b = 31.7f, c = 41.3f;
  struct Refl {
    float tth;
    int h, k, l;
  };
  std::vector<Refl> list;
  const float tmax = Thmin + Step * (NPoints - 1);
  for (int h = 0; h < 60; ++h)
    for (int k = 0; k < 80; ++k)
      for (int l = 0; l < 100; ++l) {
        if (h + k + l == 0) continue;
        const float q = h * h / (a * a) + k * k / (b * b) + l * l / (c * c);
        const float s = lambda * std::sqrt(q) / 2;
        if (s >= 1) continue;
        const float tth = 2 * std::asin(s) * 57.29578f;
        if (tth > Thmin + 1 && tth < tmax - 1) list.push_back({tth, h, k, l});
      }
  std::sort(list.begin(), list.end(), [](const Refl& x, const Refl& y) { return x.tth < y.tth; });
  if (list.size() > 20000) list.resize(20000);
  const int nref = static_cast<int>(list.size());
  // The FWHM whose range 2 Wdt H holds `overlap` reflections where they are densest.
  const float wdt = 8.0f;
  int best = 1;
  float span = 0.0f;
  for (float hw = 0.001f; hw < 20.0f; hw *= 1.02f) {
    int most = 0;
    for (int i = 0, j = 0; i < nref; ++i) {
      while (list[i].tth - list[j].tth > 2 * wdt * hw) ++j;
      most = std::max(most, i - j + 1);
    }
    if (most > overlap) break;
    best = most, span = hw;
  }
  (void)best;
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  it = {};
  it.Job = ks::Data_Job::X_Rays;
  it.Lambda1 = lambda;
  it.Wdt = wdt;
  it.Thmin = Thmin;
  it.Step = Step;
  it.Thmax = tmax;
  it.AsyLim = 40.0f;
  it.Bkpos = 70.0f;
  it.W_PAT = 1.0f;
  it.BKG_REFINED = 1;
  run.Patterns.EQUAL_STEP(Pat) = 1;
  run.Patterns.NPTS(Pat) = NPoints;
  run.Reflections.NREF(1, Pat) = nref;
  auto& pp = run.Model.Phase_Pattern_Data(1, Pat).Items;
  pp = {};
  pp.Contribution = 1;
  pp.Npr = ks::Shape_Of(npr);
  run.Model.Phase_Data_Set(1).Items = {};
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(2);
  run.Model.Phase_Data_Set(1).Items.Str = ks::Size_Strain::Laue_Strain;
  run.Model.Phase_Data_Set(1).Items.Strain_Laue = ks::Laue_Class::Orthorhombic;
  const auto set = [&run](int slot, float v) { run.Model.PHASE_PARAMS(1, slot, Pat).Value = v; };
  set(1, 1.0f), set(2, 0.5f), set(3, 0.0f), set(4, 0.0f), set(5, span * span * 0.98f);
  set(6, 1 / (a * a)), set(7, 1 / (b * b)), set(8, 1 / (c * c));
  set(17, 0.4f), set(15, 0.0001f), set(33, 0.1f), set(14, 0.02f), set(35, 0.01f);
  // 30 refined parameters: 28 of the phase and pattern, two background terms.
  const int phase_slots[] = {1, 2, 3, 4, 5, 34, 15, 17, 33, 14, 35, 36, 37, 6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23};
  int n = 0;
  for (int sl : phase_slots) run.Model.PHASE_PARAMS(1, sl, Pat).Number = ++n, run.Model.PHASE_PARAMS(1, sl, Pat).Code = 10.0f * n + 1;
  for (int sl : {1, 2, 3, 14, 15}) run.Model.GLOBAL_PARAMS(sl, Pat).Number = ++n, run.Model.GLOBAL_PARAMS(sl, Pat).Code = 10.0f * n + 1;
  run.Model.NPAR_REFINED = n;
  for (int r = 1; r <= nref; ++r) {
    run.Reflections.IREFS(r, Pat) = ks::Refl_Code(1, list[r - 1].h, list[r - 1].k, list[r - 1].l, 1);
    run.Reflections.FF(r, Pat) = 100.0f + static_cast<float>(r % 17);
    run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f;
  }
  for (int i = 1; i <= NPoints; ++i) {
    run.Patterns.TXV(i, Pat) = Thmin + Step * (i - 1);
    run.Patterns.Y(i, Pat) = 100.0f;
    run.Patterns.VAR(i, Pat) = 100.0f;
  }
  s.Pattern = ks::Load_CW_Pattern(run, Pat);
  ks::Prepare_CW_Context(s.Pattern, s.Ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= nref; ++r) ks::Ycalc_CW(s.Pattern, s.Ctx, r);
  ks::ORDER_REFLECTIONS(run, Pat, NPoints);
  s.Vx.assign(n, 0.0f);
  s.Rjac.assign(static_cast<std::size_t>(n) * n, 0.0f);
  s.Ctx.Vx = s.Vx;
  s.Ctx.Rjac = s.Rjac.data();
  s.Ctx.Rjac_Ld = n;
  // The points measured: the densest stretch of `points` points, or the whole pattern.
  int densest = 1, most = 0;
  for (int i = 1; i <= NPoints; ++i) {
    const auto pc = ks::Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
    if (pc.NRef1 > 0 && pc.NRef2 - pc.NRef1 + 1 > most) most = pc.NRef2 - pc.NRef1 + 1, densest = i;
  }
  s.First_Point = points >= NPoints ? 1 : std::max(1, densest - points / 2);
  s.Last_Point = std::min(NPoints, s.First_Point + points - 1);
  s.Pairs = 0;
  for (int i = s.First_Point; i <= s.Last_Point; ++i) {
    const auto pc = ks::Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
    if (pc.NRef1 > 0) s.Pairs += pc.NRef2 - pc.NRef1 + 1;
  }
  return s;
}

void Count_Pairs(benchmark::State& state, const Setup& s) {
  state.counters["pairs"] = static_cast<double>(s.Pairs);
  state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(s.Pairs),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

enum class Point_Work { Sums, Derivatives, Values };

// The points by a point routine: with the least-squares sums of each point (Sums), with its
// derivatives but without the sums (Derivatives), or without derivatives (Values: a job of 2).
void Run_Profile(benchmark::State& state, int npr, ks::CW_Point_Routine_Type routine = &ks::Deriv_CW,
                 Point_Work work = Point_Work::Sums) {
  Setup& s = Build(static_cast<int>(state.range(0)), npr, static_cast<int>(state.range(1)));
  ks::Run_Type& run = *s.Run;
  ks::CW_Pattern_Type pattern = s.Pattern;
  if (work == Point_Work::Values) pattern.S.Job = ks::Data_Job::X_Ray_Calculation;
  ks::CW_Context_Type ctx = s.Ctx;
  if (work != Point_Work::Sums) ctx.Vx = {}, ctx.Rjac = nullptr;
  for (auto _ : state) {
    for (int i = s.First_Point; i <= s.Last_Point; ++i) {
      const auto pc = ks::Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
      benchmark::DoNotOptimize(routine(pattern, ctx, i, run.Patterns.TXV(i, Pat), pc.NRef1, pc.NRef2));
    }
  }
  Count_Pairs(state, s);
}

// The pseudo-Voigt profile of the same points by blocks of Block_Points (CW_PV_Chunk): the
// intensities, and with derivatives the profile part of the Jacobian block, which is cleared
// after each block as the pass clears it. Arguments 3 and 4: the path (0 generic, 1 AVX2) and
// derivatives (0 or 1). The least-squares terms of the points are not formed here.
void BM_Chunk_PseudoVoigt(benchmark::State& state) {
  Setup& s = Build(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
  const ks::Run_Type& run = *s.Run;
  const ks::CW_PV_Path path = state.range(2) == 1 ? ks::CW_PV_Path::Avx2 : ks::CW_PV_Path::Generic;
  if (path == ks::CW_PV_Path::Avx2 && !ks::CW_PV_Avx2_Available()) {
    state.SkipWithError("no AVX2 and FMA on this processor");
    return;
  }
  std::vector<ks::Point_Job_Type> jobs;
  for (int i = s.First_Point; i <= s.Last_Point; ++i) {
    const auto pc = ks::Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
    jobs.push_back({i, run.Patterns.TXV(i, Pat), pc.NRef1, pc.NRef2});
  }
  ks::Jacobian_Block_Type block;
  block.Size(s.Pattern.NPar);
  ks::Jacobian_Block_Type* b = state.range(3) != 0 ? &block : nullptr;
  std::vector<float> yc(ks::Block_Points);
  for (auto _ : state) {
    for (std::size_t start = 0; start < jobs.size(); start += ks::Block_Points) {
      const std::size_t m = std::min<std::size_t>(ks::Block_Points, jobs.size() - start);
      std::fill(yc.begin(), yc.end(), 0.0f);
      ks::CW_PV_Chunk_By(path, s.Pattern, s.Ctx.Ring, std::span<const ks::Point_Job_Type>(jobs.data() + start, m),
                         yc, b, nullptr);
      benchmark::DoNotOptimize(yc.data());
      block.Clear();
    }
  }
  Count_Pairs(state, s);
}

// One exp and one division per point-reflection pair, over the same pairs.
void Run_Floor(benchmark::State& state, int npr) {
  Setup& s = Build(static_cast<int>(state.range(0)), npr, static_cast<int>(state.range(1)));
  const ks::Run_Type& run = *s.Run;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = s.First_Point; i <= s.Last_Point; ++i) {
      const auto pc = ks::Decode_KR(run.Limits, run.Profile_Work.KR(i, Pat));
      const float x = run.Patterns.TXV(i, Pat);
      for (int r = pc.NRef1; pc.NRef1 > 0 && r <= pc.NRef2; ++r) {
        const float d = x - run.Reflections.REFS(r, ks::Refl_Col::Position, Pat);
        sum += std::exp(-2.7725887f * d * d) / run.Reflections.REFS(r, ks::Refl_Col::Fwhm, Pat);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  Count_Pairs(state, s);
}

// The cycle's per-point pass over the whole pattern (reflections, points, normal equations
// of the 30 parameters) on the number of threads of the argument (0: all).
void Run_Pass(benchmark::State& state, int calc_mode) {
  ks::Run_Type& run = *Build(60, 5, NPoints).Run;
  run.Model.Pattern_Data_Set(Pat).Items.NPTS = NPoints;
  run.Main.POINT_PASS_THREADS = static_cast<int>(state.range(0));
  run.Profile_Work.CalcMode(Pat) = calc_mode;
  for (auto _ : state) {
    bool g = false, l = false;
    ks::CALC_POINTS_CW(run, Pat, g, l);
  }
  run.Main.POINT_PASS_THREADS = 0;
  run.Profile_Work.CalcMode(Pat) = 0;
}
void BM_Pass_PseudoVoigt(benchmark::State& state) { Run_Pass(state, 0); }
// The same pass in the optimised X-ray mode.
void BM_Pass_Fast_PseudoVoigt(benchmark::State& state) { Run_Pass(state, 5); }

void BM_Profile_PseudoVoigt(benchmark::State& state) { Run_Profile(state, 5); }
void BM_Derivs_PseudoVoigt(benchmark::State& state) { Run_Profile(state, 5, &ks::Deriv_CW, Point_Work::Derivatives); }
void BM_Values_PseudoVoigt(benchmark::State& state) { Run_Profile(state, 5, &ks::Deriv_CW, Point_Work::Values); }
void BM_Floor_PseudoVoigt(benchmark::State& state) { Run_Floor(state, 5); }
void BM_Profile_TCH_Axial(benchmark::State& state) { Run_Profile(state, 7); }
void BM_Floor_TCH_Axial(benchmark::State& state) { Run_Floor(state, 7); }
void BM_Fast_PseudoVoigt(benchmark::State& state) { Run_Profile(state, 5, &ks::Deriv_CW_Fast); }
void BM_Fast_TCH_Axial(benchmark::State& state) { Run_Profile(state, 7, &ks::Deriv_CW_Fast); }
void BM_PV_TCH_Axial(benchmark::State& state) { Run_Profile(state, 7, &ks::Deriv_CW_PV); }

// Arguments: the most reflections reaching one point, the points measured.
BENCHMARK(BM_Profile_PseudoVoigt)->Args({2024, 200})->Args({60, 70000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_PseudoVoigt)->Args({2024, 200})->Args({60, 70000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Derivs_PseudoVoigt)->Args({2024, 200})->Args({60, 70000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Values_PseudoVoigt)->Args({2024, 200})->Args({60, 70000})->Unit(benchmark::kMillisecond);
// Arguments 3 and 4: the path (0 generic, 1 AVX2), derivatives (0 or 1).
BENCHMARK(BM_Chunk_PseudoVoigt)
    ->ArgsProduct({{2024}, {200}, {0, 1}, {0, 1}})
    ->ArgsProduct({{60}, {70000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// The whole pattern at the largest overlap: seconds per pass.
BENCHMARK(BM_Profile_PseudoVoigt)->Args({2024, 70000})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_PseudoVoigt)->Args({2024, 70000})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass_PseudoVoigt)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pass_Fast_PseudoVoigt)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Profile_TCH_Axial)->Args({2024, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_TCH_Axial)->Args({2024, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fast_PseudoVoigt)->Args({2024, 200})->Args({60, 70000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fast_TCH_Axial)->Args({2024, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PV_TCH_Axial)->Args({2024, 200})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
