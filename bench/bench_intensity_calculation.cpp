// bench_intensity_calculation.cpp
// The single-crystal pass of a cycle (CALC_INT_INTENS: structure factor, extinction, scale,
// normal equations of every reflection) beside its floor: the structure factors with their
// derivatives alone (STFAC_CRYST over the same reflections) plus the BLAS rank-k update of
// the same normal matrix (dsyrk, one thread). Sizes: reflections x atoms (4 parameters each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/dsyrk_floor.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace {

using namespace ks;

/// A P 21 21 21 phase of `nat` atoms with x, y, z and Biso refined, and `nref` reflections of
/// pattern 1 at the top of the reflection arrays, isotropic extinction refined too.
void Store(ks::Run_Type& run, int nref, int nat) {
  run.Limits.MaxREFLX = nref + 16;
  run.Limits.MaxPOINT = 2 * run.Limits.MaxREFLX;
  // Four parameters per atom plus the scale and the extinction: 10 atoms give 42, numbered 1 to 40
  // for the atoms, 41 for the scale and 42 for the extinction.
  run.Limits.MaxPARAM = 4 * nat + 2;
  run.Limits.MaxOVERL = 4;
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  // The limits and the numbers of patterns and phases are passed in here, so they are set first;
  // the arrays are filled only afterwards.
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  run.Model.NPAR_REFINED = run.Limits.MaxPARAM;
  auto& ph = run.Model.Phase_Data_Set(1);
  orvl::Set_SpaceGroup("P 21 21 21", ph.Space_Group);
  // The symmetry factors are worked out in a temporary phase, and only the two that follow are
  // carried into the run's own record.
  Crystal_Phase_Type cp;
  Set_Phase_Symmetry(cp, ph.Space_Group);
  ph.Items.Multiplicity_2 = cp.SF_FAC;
  ph.Items.Multiplicity_3 = cp.SF_FAC2;
  ph.Items.Ext_Model = 1;
  auto& pp = run.Model.Phase_Pattern_Data(1, 1).Items;
  pp.Irf = Reflection_List::Integrated;
  pp.Jtyp = ks::Data_Job::Neutrons;
  pp.Rmua = 1.0f;
  pp.Lambda = 0.5f;
  run.Model.Pattern_Data_Set(1).Items.W_PAT = 1.0f;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 1) = {1.0f, 1.0f, 4 * nat + 1};
  run.Model.PHASE_PARAMS(1, Phase_Slot::Ext1, 1) = {0.01f, 1.0f, 4 * nat + 2};
  // Reciprocal metric of an orthogonal cell with edges 10, 12 and 14, hence the three zero cross
  // terms. Structure_Factors_Alone repeats these squares in its own formula, so the two must
  // change together.
  const std::array<float, 6> g{1.0f / 100.0f, 1.0f / 144.0f, 1.0f / 196.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + i, 1).Value = g[static_cast<std::size_t>(i)];
  Species_Slots_Type sl;
  sl.NUM_SPECIES = 1;
  sl.Fp(1) = 0.66f;
  run.Structure_Factors.SPECIES_SLOTS(1) = sl;
  run.Model.NATM(1) = nat;
  for (int a = 1; a <= nat; ++a) {
    for (int q = 1; q <= 5; ++q) {
      // Coordinates are spread over the cell by taking the fraction of a product: atom 3 with q =
      // 3 gives 0.137 * 9 = 1.233, so 0.233. The fourth value starts at 0.5 and the fifth at 1.
      const float v = q <= 3 ? std::fmod(0.137f * static_cast<float>(a * q), 1.0f) : (q == 4 ? 0.5f : 1.0f);
      // The last entry is the parameter number, 4 * (a - 1) + q, so z of atom 2 is parameter 7.
      // The fifth value gets 0 and has no parameter of its own.
      run.Model.ATOM_PARAMS(a, q) = {v, 1.0f, q <= 4 ? 4 * (a - 1) + q : 0};
    }
    run.Model.Atom_Pattern_Items(a, 1, 1).I = 1;
  }
  run.Reflections.NREF_INT(1, 1) = nref;
  // Filling runs downwards from the top slot: 2000 reflections take slots 2016 to 17 and leave the
  // lowest 16 free. The loops offer 39 * 20 * 20 = 15600 index triples, so a larger nref would
  // leave slots unfilled.
  int r = run.Limits.MaxREFLX;
  for (int h = 1; h < 40 && r > run.Limits.MaxREFLX - nref; ++h)
    for (int k = 0; k < 20 && r > run.Limits.MaxREFLX - nref; ++k)
      for (int l = 0; l < 20 && r > run.Limits.MaxREFLX - nref; ++l, --r) {
        // Each index is shifted by 128 and takes one base-256 digit, which holds -128 to 127. The
        // reflection 1 0 0 becomes 129 * 65536 + 128 * 256 + 128 = 8487040.
        run.Reflections.IREFS(r, 1) = (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
        run.Reflections.ICOD(r, 1) = 1;
        run.Reflections.FOBS(r, 1) = 10.0f;
        run.Reflections.SIGM(r, 1) = 1.0f;
      }
}

// Times the whole reflection pass on a store prepared once; the filling and the release of the
// arrays stay outside the loop.
void Pass(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  const int nref = static_cast<int>(state.range(0)), nat = static_cast<int>(state.range(1));
  Store(run, nref, nat);
  for (auto _ : state) {
    CALC_INT_INTENS(run, 1, run.Limits.MaxPARAM);
    benchmark::DoNotOptimize(run.Lsq.RJAC.Elements().data());
  }
  state.counters["parameters"] = run.Limits.MaxPARAM;
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
}

// Calls the structure-factor routine directly for the slots that Store filled, in the same
// downward order, without forming normal equations here.
void Structure_Factors_Alone(benchmark::State& state) {
  const auto record = ks::New_Run();
  ks::Run_Type& run = *record;
  const int nref = static_cast<int>(state.range(0)), nat = static_cast<int>(state.range(1));
  Store(run, nref, nat);
  const orvl::Space_Group_Type& grp = run.Model.Phase_Data_Set(1).Space_Group;
  for (auto _ : state) {
    for (int r = run.Limits.MaxREFLX; r > run.Limits.MaxREFLX - nref; --r) {
      const int c = run.Reflections.IREFS(r, 1);
      // Undoes the packing of Store digit by digit: 8487040 gives 129, 128, 128 and so 1 0 0.
      const std::array<float, 3> h{float(c / 65536 % 256 - 128), float(c / 256 % 256 - 128), float(c % 256 - 128)};
      // This is 1/(4 d^2) for the orthogonal cell; 1 0 0 gives 0.01 / 4 = 0.0025.
      const float s2 = (h[0] * h[0] / 100.0f + h[1] * h[1] / 144.0f + h[2] * h[2] / 196.0f) / 4.0f;
      // Every reflection starts from zero derivatives, and the cost of clearing them is part of
      // the measured time.
      for (auto& d : run.Lsq.DERIV.Elements()) d = 0.0f;
      float f2 = 0.0f;
      STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, r, 1, grp.Num_Ops, nat, 0, 1, h, s2, f2);
      benchmark::DoNotOptimize(f2);
    }
  }
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
}

#ifdef ORVL_HAVE_CBLAS
// The order n equals MaxPARAM of Store for the same atom count, so the update has the size of the
// normal matrix in Pass.
void Dsyrk(benchmark::State& state) {
  const int nref = static_cast<int>(state.range(0)), n = 4 * static_cast<int>(state.range(1)) + 2;
#ifdef ORVL_HAVE_OPENBLAS
  openblas_set_num_threads(1);
#endif
  std::vector<double> a(static_cast<std::size_t>(orvl_bench::Dsyrk_Block) * n);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::sin(0.37 * static_cast<double>(i));
  std::vector<double> c(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    orvl_bench::Dsyrk_Rows(a, n, nref, c);
    benchmark::DoNotOptimize(c.data());
  }
}
#endif

// Every benchmark gets the same four cases, with 42 or 202 parameters, so their times can be
// compared row by row.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int nref : {2000, 8000})
    for (int nat : {10, 50}) b->Args({nref, nat});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Pass)->Apply(Sizes);
BENCHMARK(Structure_Factors_Alone)->Apply(Sizes);
#ifdef ORVL_HAVE_CBLAS
BENCHMARK(Dsyrk)->Apply(Sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
