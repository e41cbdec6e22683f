// The cost of one trial configuration of the global searches: the intensities of 2000
// reflections of a 20-atom structure in P 21/c without derivatives (20 x 4 exponentials and
// sine-cosines per reflection, the scattering factors taken from the table of the annealed
// range) and the R-factor against observed intensities. The peer is cctbx's direct
// summation of the same structure factors (constant scattering factors, single-threaded),
// when Debian's libcctbx-dev is installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

#if defined(ORVL_HAVE_CCTBX)
#include <cctbx/sgtbx/space_group.h>
#include <cctbx/xray/structure_factors_direct.h>
#endif

namespace {

constexpr int N_Atoms = 20;
// Sets the length of the reflection list, the array limits and the range handed to the cost call,
// so these stay in step.
constexpr int N_Reflections = 2000;
// Read by the cctbx peer only; the search benchmark stores a fixed 0.3 in the Stl column of every
// reflection instead.
const std::array<double, 6> Cell{10.1, 12.3, 15.7, 90.0, 101.3, 90.0};

// Position, B and a scattering factor F that does not depend on the angle, so both programs can be
// given the same value.
struct Bench_Atom {
  float X, Y, Z, B, F;
};

// Returns the same atoms on every call, since the seed restarts each time; this is what gives both
// benchmarks one structure. The braced list is evaluated left to right, so the draws go to X, Y,
// Z, B and F in that order.
std::vector<Bench_Atom> Atoms() {
  std::uint32_t seed = 12345;
  const auto next = [&] {
    // The unsigned product wraps modulo 2^32 by definition. The upper 24 bits divided by 2^24 fit
    // a float exactly and stay below 1: at most 16777215 / 16777216.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  std::vector<Bench_Atom> a;
  for (int m = 0; m < N_Atoms; ++m) a.push_back({next(), next(), next(), 0.3f + next(), 0.3f + next()});
  return a;
}

/// Reflections h, k, l from -10, 0, 0 on, l fastest, without the absences of P 21/c.
std::vector<std::array<int, 3>> Reflections() {
  std::vector<std::array<int, 3>> h;
  // The outer loop has no bound of its own; the size test in all three loops stops the list at
  // exactly N_Reflections. Each negative i yields 13 + 12 * 25 = 313 triples, so -10 to -5 give
  // 1878 and the last entry is -4 5 -4.
  for (int i = -10; static_cast<int>(h.size()) < N_Reflections; ++i)
    for (int k = 0; k <= 12 && static_cast<int>(h.size()) < N_Reflections; ++k)
      for (int l = -12; l <= 12 && static_cast<int>(h.size()) < N_Reflections; ++l) {
        if (i == 0 && k == 0 && l == 0) continue;
        // The c glide extinguishes h 0 l with odd l: -10 0 -12 opens the list and -10 0 -11 is
        // dropped.
        if (k == 0 && l % 2 != 0) continue;
        // The screw axis along b extinguishes 0 k 0 with odd k.
        if (i == 0 && l == 0 && k % 2 != 0) continue;
        h.push_back({i, k, l});
      }
  return h;
}

// Fills by hand the records that the cost call works on, all before the timed loop.
void BM_Search_Cost(benchmark::State& state) {
  auto run_ptr = ks::New_Run();
  ks::Run_Type& run = *run_ptr;
  ks::Limits_Type& limits = run.Limits;
  ks::Model_Type& model = run.Model;
  ks::Patterns_Type& patterns = run.Patterns;
  ks::Reflections_Type& reflections = run.Reflections;
  ks::Profile_Work_Type& profile_work = run.Profile_Work;
  ks::Lsq_Work_Type& lsq = run.Lsq;
  // The limits must be set before ALLOCATE_WORK_ARRAYS, which sizes the arrays from them. MaxPOINT
  // is 20 * 2000 = 40000 because VAR holds one scattering factor per atom and reflection here.
  limits.MaxREFLX = N_Reflections;
  limits.MaxPOINT = N_Atoms * N_Reflections;
  limits.MaxPARAM = 10;
  limits.MaxOVERL = 4;
  model.NPATTERNS = 1;
  model.NPHASE = 1;
  ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
  model.RUN_ITEMS.Cry = ks::Run_Job::Annealing;
  ks::Phase_Data_Type& ph = model.Phase_Data_Set(1);
  orvl::Set_SpaceGroup("P 21/c", ph.Space_Group);
  ks::Crystal_Phase_Type cp;
  ks::Set_Phase_Symmetry(cp, ph.Space_Group);
  ph.Items.Multiplicity_3 = cp.SF_FAC2;
  model.Phase_Pattern_Data(1, 1).Items.Irf = ks::Reflection_List::Integrated;
  model.Phase_Pattern_Data(1, 1).Items.INT_DATA_TYPE = ks::Integrated_Data::Twinned;
  model.PHASE_PARAMS(1, 1, 1).Value = 1.0f;
  model.NATM(1) = N_Atoms;
  const auto atoms = Atoms();
  for (int a = 1; a <= N_Atoms; ++a) {
    const auto& x = atoms[static_cast<std::size_t>(a - 1)];
    // Clears every column first, so that parameters not given below are zero and carry no
    // refinement number.
    for (std::int32_t q = 1; q <= ks::NAT_P; ++q) model.ATOM_PARAMS(a, q) = {0.0f, 0.0f, 0};
    model.ATOM_PARAMS(a, 1).Value = x.X;
    model.ATOM_PARAMS(a, 2).Value = x.Y;
    model.ATOM_PARAMS(a, 3).Value = x.Z;
    model.ATOM_PARAMS(a, 4).Value = x.B;
    // Full occupancy, as in the cctbx scatterers.
    model.ATOM_PARAMS(a, 5).Value = 1.0f;
    model.Atom_Pattern_Items(a, 1, 1).I = 1;
  }
  const auto H = Reflections();
  const orvl::Space_Group_Type& g = ph.Space_Group;
  (void)g;
  for (int i = 0; i < N_Reflections; ++i) {
    // Rows are filled from the last to the first while the factor blocks in VAR ascend: i = 0 goes
    // to row 2000 and factors 1 to 20, i = 1999 to row 1 and factors 39981 to 40000.
    const int r = N_Reflections - i;
    const auto& h = H[static_cast<std::size_t>(i)];
    // Packs the indices into one integer, a byte each, with 128 added to keep them non-negative;
    // each must lie within -128 to 127. For -10 0 -12 this is 118 * 65536 + 128 * 256 + 116 =
    // 7766132.
    reflections.IREFS(r, 1) = (h[0] + 128) * 65536 + (h[1] + 128) * 256 + (h[2] + 128);
    reflections.ICOD(r, 1) = 1;
    reflections.CORR(r, 1) = 1.0f;
    reflections.FOBS(r, 1) = 1.0f;
    reflections.SIGM(r, 1) = 0.1f;
    reflections.REFS(r, ks::Refl_Col::Stl, 1) = 0.3f;
    for (int a = 1; a <= N_Atoms; ++a) patterns.VAR(static_cast<std::int64_t>(i) * N_Atoms + a, 1) = atoms[static_cast<std::size_t>(a - 1)].F;
  }
  float cost = 0.0f;
  for (auto _ : state) {
    ks::CALC_COST(run, 1, 1, 0, N_Reflections, 1, static_cast<float>(N_Reflections), cost);
    benchmark::DoNotOptimize(cost);
  }
  state.counters["reflections"] = N_Reflections;
}
BENCHMARK(BM_Search_Cost)->Unit(benchmark::kMillisecond);

#if defined(ORVL_HAVE_CCTBX)
void BM_Cctbx_Direct_Summation_Search(benchmark::State& state) {
  using namespace cctbx;
  const auto& c = Cell;
  const uctbx::unit_cell uc(scitbx::af::double6(c[0], c[1], c[2], c[3], c[4], c[5]));
  // Hall symbol of P 21/c with b as the unique axis, the same group as in the search benchmark.
  const sgtbx::space_group sg("-P 2ybc");
  scitbx::af::shared<xray::scatterer<>> sc;
  xray::scattering_type_registry reg;
  const auto atoms = Atoms();
  for (int m = 0; m < N_Atoms; ++m) {
    const auto& a = atoms[static_cast<std::size_t>(m)];
    const std::string label = "X" + std::to_string(m);
    // cctbx takes U, not B, hence the division by 8 pi squared: B = 1 becomes about 0.0127. The
    // label doubles as the scattering type, so each atom can have its own factor.
    xray::scatterer<> s(label, fractional<>(a.X, a.Y, a.Z), a.B / (8.0 * M_PI * M_PI), 1.0, label, 0.0, 0.0);
    // Works out the site symmetry and with it the scatterer's weight in the sum, so it has to
    // precede the structure factors.
    s.apply_symmetry(uc, sg, 1e-3, 0.0);
    sc.push_back(s);
  }
  // Registers the scattering types of the list; the assignments below look these types up, so this
  // comes first.
  reg.process(sc.const_ref());
  for (int m = 0; m < N_Atoms; ++m)
    reg.assign("X" + std::to_string(m), eltbx::xray_scattering::gaussian(atoms[static_cast<std::size_t>(m)].F));
  scitbx::af::shared<miller::index<>> hkl;
  for (const auto& h : Reflections()) hkl.push_back(miller::index<>(h[0], h[1], h[2]));
  for (auto _ : state) {
    // The constructor does the whole summation, so building the object inside the loop is what
    // gets timed.
    xray::structure_factors::direct<> d(uc, sg, hkl.const_ref(), sc.const_ref(), reg);
    benchmark::DoNotOptimize(d.f_calc().begin());
  }
  state.counters["reflections"] = N_Reflections;
}
BENCHMARK(BM_Cctbx_Direct_Summation_Search)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
