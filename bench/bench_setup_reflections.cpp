// Cost of the run set-up's powder reflection generator for a phase of about 20000
// reflections (a 30 x 40 x 50 angstrom P 21 21 21 cell, 2theta 5 to 80 degrees at the
// copper wavelength, over a 70000-point pattern), and of a phase with one propagation
// vector, whose satellites go through the repeat test; the whole reflection step of the
// set-up for that phase (list, widths, L-factors, multiplicities); and the point correction
// of a 70000-point pattern by the exponential model, serial and parallel, beside a floor
// loop that only evaluates the model's two exponentials per point. With Debian's libcctbx-dev,
// cctbx's unique reflections with multiplicities, d-spacings and 2theta on the same cell
// and d range (what miller.build_set gives) run beside them as the peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/setup/pattern_preparation.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_lists.hpp"

#ifdef ORVL_HAVE_CCTBX
#include <cctbx/miller/index_generator.h>
#include <cctbx/sgtbx/space_group_type.h>
#include <cctbx/uctbx.h>
#endif

namespace {

constexpr float Lambda = 1.5406f;
constexpr float Tth_Min = 5.0f;
constexpr float Tth_Max = 80.0f;
constexpr double Edges[3] = {30.0, 40.0, 50.0};

double D_Of(float tth) { return Lambda / (2.0 * std::sin(tth * M_PI / 360.0)); }

void Set_Up_Store(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Lsq_Work_Type& lsq, float kx) {
  if (!patterns.BK.Allocated()) {
    limits.MaxREFLX = 20000;
    limits.MaxPOINT = 70000;
    model.NPATTERNS = 1;
    ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  }
  ks::Pattern_Items_Type& pi = model.Pattern_Data_Set(1).Items;
  pi = ks::Pattern_Items_Type{};
  pi.Thmin = Tth_Min;
  pi.Thmax = Tth_Max;
  pi.Step = (Tth_Max - Tth_Min) / 69999.0f;
  pi.Lambda1 = pi.Lambda2 = Lambda;
  ks::Phase_Data_Type& pd = model.Phase_Data_Set(1);
  pd.Items = ks::Phase_Items_Type{};
  orvl::Set_SpaceGroup("P 21 21 21", pd.Space_Group);
  orvl::Set_Cell_Metrics({float(Edges[0]), float(Edges[1]), float(Edges[2])}, {90.0f, 90.0f, 90.0f}, pd.Cell);
  if (kx > 0.0f) {
    pd.Items.Nvk = 1;
    model.KVEC_PARAMS(1, 1, 1).Value = kx;
  }
}

void BM_Gen_Reflections(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Set_Up_Store(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, 0.0f);
  for (auto _ : state) {
    ks::GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
    benchmark::DoNotOptimize(run.Reflections.REFS.Data());
  }
  state.counters["reflections"] = run.Reflections.NREF(1, 1);
}
BENCHMARK(BM_Gen_Reflections)->Unit(benchmark::kMillisecond);

// One propagation vector on a 2theta range that keeps the satellites within the capacity.
void BM_Gen_Reflections_Satellites(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Set_Up_Store(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, 0.5f);
  run.Model.Pattern_Data_Set(1).Items.Thmax = 54.0f;
  for (auto _ : state) {
    ks::GEN_REFLECTIONS(run, 1, run.Limits.MaxREFLX, 1);
    benchmark::DoNotOptimize(run.Reflections.REFS.Data());
  }
  state.counters["reflections"] = run.Reflections.NREF(1, 1);
}
BENCHMARK(BM_Gen_Reflections_Satellites)->Unit(benchmark::kMillisecond);

// The reflection step of the set-up for the phase: the generated list with the widths of a
// Thompson-Cox-Hastings profile, the L-factors and their multiplicities.
void BM_Phase_Reflection_Step(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Set_Up_Store(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, 0.0f);
  ks::Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(1).Items;
  pi.PATTERN_REFINED = 1;
  pi.Cthm = 0.8f;
  pi.Wdt = 8.0f;
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(3);
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = ks::Shape_Of(7);
  for (std::int32_t c = 1; c <= 6; ++c) run.Profile_Work.UVW_LAMBDA(c, 1) = c % 3 == 2 ? -0.003f : 0.004f;
  run.Setup.PATTERN_WORK_XY(1) = {0.01f, 0.02f};
  // The progress messages of the step go nowhere.
  orvl::Open_Unit(34, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
  run.Messages.MESSAGE_UNIT = 34;
  for (auto _ : state) {
    run.Reflections.NREF(1, 1) = 0;
    ks::BUILD_PATTERN_REFLECTIONS(run, 1, 1);
    benchmark::DoNotOptimize(run.Reflections.REFS.Data());
  }
  state.counters["reflections"] = run.Reflections.NREF(1, 1);
}
BENCHMARK(BM_Phase_Reflection_Step)->Unit(benchmark::kMillisecond);

void Set_Up_Points(ks::Limits_Type& limits, ks::Model_Type& model, ks::Patterns_Type& patterns, ks::Reflections_Type& reflections, ks::Profile_Work_Type& profile_work, ks::Lsq_Work_Type& lsq) {
  Set_Up_Store(limits, model, patterns, reflections, profile_work, lsq, 0.0f);
  ks::Pattern_Items_Type& pi = model.Pattern_Data_Set(1).Items;
  pi.NPTS = limits.MaxPOINT;
  for (std::int32_t i = 1; i <= pi.NPTS; ++i) {
    patterns.TXV(i, 1) = Tth_Min + static_cast<float>(i - 1) * pi.Step;
    patterns.Y(i, 1) = 1000.0f;
    patterns.VAR(i, 1) = 1000.0f;
  }
  ks::COR_MODE(model, 1) = 2;
  ks::COR_TYPE(model, 1) = 2;
  ks::NCOR(model, 1) = 5;
  const float a[5] = {1.0f, 5.0e6f, 100.0f, 0.5f, 1.0e-4f};
  for (int j = 0; j < 5; ++j) ks::COR_Y(model, 1)[j] = a[j], ks::COR_X(model, 1)[j] = 0.01f * a[j];
}

void BM_Point_Correction(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Set_Up_Points(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  const bool parallel = state.range(0) != 0;
  for (auto _ : state) {
    ks::CORR_PROF(run.Limits, run.Model, run.Patterns, run.Messages, 1, parallel);
    benchmark::DoNotOptimize(run.Patterns.Y.Data());
  }
  state.counters["points"] = run.Limits.MaxPOINT;
}
BENCHMARK(BM_Point_Correction)->Arg(0)->Arg(1)->ArgName("parallel")->Unit(benchmark::kMicrosecond)->UseRealTime();

// Floor: the two exponentials of the model at every point, nothing else.
void BM_Point_Correction_Floor(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  Set_Up_Points(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  for (auto _ : state) {
    double sum = 0.0;
    for (std::int32_t i = 1; i <= run.Limits.MaxPOINT; ++i) {
      const double x = run.Patterns.TXV(i, 1);
      sum += std::exp(-100.0 / (x * x)) + std::exp(-x * x * 1.0e-4);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Point_Correction_Floor)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef ORVL_HAVE_CCTBX
void BM_Cctbx_Build_Set(benchmark::State& state) {
  const cctbx::uctbx::unit_cell cell(scitbx::af::double6(Edges[0], Edges[1], Edges[2], 90, 90, 90));
  const cctbx::sgtbx::space_group_type type("P 21 21 21");
  const double d_min = D_Of(Tth_Max), d_max = D_Of(Tth_Min);
  std::size_t n = 0;
  for (auto _ : state) {
    const scitbx::af::shared<cctbx::miller::index<>> all =
        cctbx::miller::index_generator(cell, type, false, d_min).to_array();
    scitbx::af::shared<int> mult;
    scitbx::af::shared<double> d, tth;
    for (const auto& h : all) {
      const double dh = cell.d(h);
      if (dh > d_max) continue;
      mult.push_back(type.group().multiplicity(h, false));
      d.push_back(dh);
      tth.push_back(cell.two_theta(h, Lambda, true));
    }
    n = mult.size();
    benchmark::DoNotOptimize(tth.begin());
  }
  state.counters["reflections"] = static_cast<double>(n);
}
BENCHMARK(BM_Cctbx_Build_Set)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
