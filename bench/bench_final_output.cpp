// The reflection pass of the final output on a pattern of 70000 points and 20000
// reflections (the observed intensity of every reflection by the Rietveld partition, with a
// pseudo-Voigt profile) beside a floor that evaluates the same pseudo-Voigt values over the
// same point ranges with one exponential and one division each and sums them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/final_output/final_output.hpp"

namespace {

constexpr int Pat = 1;
constexpr int NPoints = 70000;
constexpr int NRefl = 20000;
constexpr float Thmin = 5.0f, Step = 0.002f, Fwhm = 0.02f, Wdt = 6.0f;

/// The run record of the benchmarks, created on the first call and built once (Build).
ks::Run_Type& Bench_Run() {
  static const std::unique_ptr<ks::Run_Type> record = ks::New_Run();
  return *record;
}

float Position(int r) { return Thmin + 0.5f + 0.0065f * static_cast<float>(r - 1); }

void Build(ks::Run_Type& run) {
  static bool built = false;
  if (built) return;
  built = true;
  run.Limits.MaxPOINT = NPoints;
  run.Limits.MaxREFLX = NRefl;
  run.Limits.MaxPARAM = 30;
  run.Limits.MaxOVERL = 64;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  it.NPTS = NPoints;
  it.CONST_STEP = 1;
  it.Thmin = Thmin;
  it.Step = Step;
  it.Thmax = Thmin + Step * (NPoints - 1);
  it.Npr = ks::Shape_Of(5);
  it.Wdt = Wdt;
  it.YMAX = 1.0e4f;
  run.Reflections.NREF(1, Pat) = NRefl;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Contribution = 1;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, Pat).Value = 1.0f;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Shape1, Pat).Value = 0.4f;
  for (int r = 1; r <= NRefl; ++r) {
    const int h = r % 20, k = (r / 20) % 20, l = (r / 400) % 20;
    run.Reflections.IREFS(r, Pat) = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) + (1 << 27);
    run.Reflections.REFS(r, ks::Refl_Col::Fwhm, Pat) = Fwhm;
    run.Reflections.REFS(r, ks::Refl_Col::Position, Pat) = Position(r);
    run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 2.0f;
    run.Reflections.REFS(r, ks::Refl_Col::D_Spacing, Pat) = 1.5f;
    run.Reflections.FF(r, Pat) = 50.0f + static_cast<float>(r % 17);
    run.Reflections.CORR(r, Pat) = 1.0f;
    run.Reflections.MLT(r, Pat) = 4;
  }
  for (int i = 1; i <= NPoints; ++i) {
    const float x = Thmin + Step * static_cast<float>(i - 1);
    run.Patterns.TXV(i, Pat) = x;
    run.Patterns.BK(i, Pat) = 100.0f;
    run.Patterns.YC(i, Pat) = 100.0f + 300.0f + 200.0f * std::sin(0.37f * static_cast<float>(i));
    run.Patterns.Y(i, Pat) = run.Patterns.YC(i, Pat) + 5.0f * std::cos(static_cast<float>(i));
    run.Patterns.VAR(i, Pat) = run.Patterns.Y(i, Pat);
    run.Profile_Work.KR(i, Pat) = 1 + std::int64_t{NRefl} * 2;
  }
}

void BM_Final_Reflection_Pass(benchmark::State& state) {
  ks::Run_Type& run = Bench_Run();
  Build(run);
  for (auto _ : state) {
    const ks::Reflection_Sums_Type s = ks::REFLECTION_PASS(run, Pat, 1, 0.0f);
    benchmark::DoNotOptimize(s.Sum_Iobs);
  }
  state.SetItemsProcessed(state.iterations() * NRefl);
}
BENCHMARK(BM_Final_Reflection_Pass)->Unit(benchmark::kMillisecond);

/// Floor: the pseudo-Voigt values of the same ranges, one exp and one division a point.
void BM_Floor_Profile_Values(benchmark::State& state) {
  ks::Run_Type& run = Bench_Run();
  Build(run);
  for (auto _ : state) {
    double sum = 0.0;
    for (int r = 1; r <= NRefl; ++r) {
      const float t = Position(r);
      const int j1 = static_cast<int>((t - Wdt * Fwhm - Thmin) / Step + 1.5f);
      const int j2 = static_cast<int>((t + Wdt * Fwhm - Thmin) / Step + 1.5f);
      for (int j = std::max(j1, 1); j <= std::min(j2, NPoints); ++j) {
        const float d = (run.Patterns.TXV(j, Pat) - t) / Fwhm, x = d * d;
        const float v = 0.6f * 0.9394373f * std::exp(-2.7725887f * x) + 0.4f * 0.63661977f / (1.0f + 4.0f * x);
        sum += v * (run.Patterns.Y(j, Pat) - 100.0f) / (run.Patterns.YC(j, Pat) - 100.0f);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * NRefl);
}
BENCHMARK(BM_Floor_Profile_Values)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
