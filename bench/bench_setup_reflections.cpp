// Cost of the run set-up's powder reflection generator for a phase of about 20000
// reflections (a 30 x 40 x 50 angstrom P 21 21 21 cell, 2theta 5 to 80 degrees at the
// copper wavelength, over a 70000-point pattern), and of a phase with one propagation
// vector, whose satellites go through the repeat test. With Debian's libcctbx-dev,
// cctbx's unique reflections with multiplicities, d-spacings and 2theta on the same cell
// and d range (what miller.build_set gives) run beside them as the peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/setup/reflection_generation.hpp"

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

void Set_Up_Store(float kx) {
  static bool allocated = false;
  if (!allocated) {
    ks::MaxREFLX = 20000;
    ks::MaxPOINT = 70000;
    ks::NPATTERNS = 1;
    ks::ALLOCATE_WORK_ARRAYS();
    allocated = true;
  }
  ks::Pattern_Items_Type& pi = ks::Pattern_Data_Set(1).Items;
  pi = ks::Pattern_Items_Type{};
  pi.Thmin = Tth_Min;
  pi.Thmax = Tth_Max;
  pi.Step = (Tth_Max - Tth_Min) / 69999.0f;
  pi.Lambda1 = pi.Lambda2 = Lambda;
  ks::Phase_Data_Type& pd = ks::Phase_Data_Set(1);
  pd.Items = ks::Phase_Items_Type{};
  orvl::Set_SpaceGroup("P 21 21 21", pd.Space_Group);
  orvl::Set_Cell_Metrics({float(Edges[0]), float(Edges[1]), float(Edges[2])}, {90.0f, 90.0f, 90.0f}, pd.Cell);
  if (kx > 0.0f) {
    pd.Items.Nvk = 1;
    ks::KVEC_PARAMS(1, 1, 1).Value = kx;
  }
}

void BM_Gen_Reflections(benchmark::State& state) {
  Set_Up_Store(0.0f);
  for (auto _ : state) {
    ks::GEN_REFLECTIONS(1, ks::MaxREFLX, 1);
    benchmark::DoNotOptimize(ks::REFS.Data());
  }
  state.counters["reflections"] = ks::NREF(1, 1);
}
BENCHMARK(BM_Gen_Reflections)->Unit(benchmark::kMillisecond);

// One propagation vector on a 2theta range that keeps the satellites within the capacity.
void BM_Gen_Reflections_Satellites(benchmark::State& state) {
  Set_Up_Store(0.5f);
  ks::Pattern_Data_Set(1).Items.Thmax = 54.0f;
  for (auto _ : state) {
    ks::GEN_REFLECTIONS(1, ks::MaxREFLX, 1);
    benchmark::DoNotOptimize(ks::REFS.Data());
  }
  state.counters["reflections"] = ks::NREF(1, 1);
}
BENCHMARK(BM_Gen_Reflections_Satellites)->Unit(benchmark::kMillisecond);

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
