// Superspace structure factor per reflection with every atom parameter refined: 8 magnetic
// atoms with a constant moment and two harmonics in the (3+1)-dimensional group
// Cmmm(00g)s00 of 16 operators, on 500 main and satellite reflections. The peer, in the same
// run, is the crystal structure factor STFAC_CRYST of the same average structure (the same
// atoms, the 16 operators of C m m m) on the same reflections, with derivatives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/structure_factors.hpp"
#include "refinement/structure_factors/superspace_structure_factors.hpp"

namespace {

// Times the superspace structure factor against the crystal structure factor on the same atoms,
// cell and 500 reflections. Each benchmark builds its own Bench_Superspace before the timed loop,
// so the setup is not measured. The constructor fills one run record with two phases, the
// modulated one and its average structure, and stores the vector H and the value S2 of each
// reflection. The loops then read these back by r and pass the reflection number r + 1 to the
// kernel.
constexpr int N_Atoms = 8;
constexpr int N_Reflections = 500;
// Enters both the modulation vector of phase 1 and the third component of each stored H, so the
// two stay in step when it changes.
constexpr float Qz = 0.2871f;

struct Bench_Superspace {
  std::unique_ptr<ks::Run_Type> Run = ks::New_Run();
  std::vector<std::array<float, 3>> H;
  std::vector<float> S2;
  std::vector<float> Deriv;

  Bench_Superspace() {
    ks::Run_Type& run = *Run;
    // Limits come first because ALLOCATE_WORK_ARRAYS receives them. MaxPARAM has to hold the 208
    // parameters numbered below and also gives the length of Deriv.
    run.Limits.MaxREFLX = N_Reflections + 2;
    run.Limits.MaxPOINT = 10;
    run.Limits.MaxPARAM = 400;
    run.Limits.MaxOVERL = 10;
    run.Model.NPATTERNS = 1;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.NPHASE = 2;
    run.Model.CODES_SPLIT = true;
    // Phase 1: the modulated phase; phase 2: its average structure as a crystal phase.
    ks::Phase_Data_Type& d = run.Model.Phase_Data_Set(1);
    d.Items.Jbt = ks::Kind_Of(7);
    d.Items.Superspace = 1;
    // The four GENR operators commute modulo lattice translations and each is its own inverse, so
    // they generate 2 * 2 * 2 * 2 = 16 operators. The single vector with coefficients 1 and 2 is
    // stated again in Kvect_Info below, and the two must agree.
    ks::Set_SSG_From_Keywords("/nonexistent/Databases",
                              {"DIMD 1", "N_QC 2", "Q_COEFF", "  1", "  2", "GENR x1+1/2,x2+1/2,x3,x4,+1",
                               "GENR -x1,-x2,-x3,-x4,+1", "GENR -x1,x2,x3,x4+1/2,+1", "GENR x1,-x2,x3,x4,+1"},
                              d.Superspace_Group.Group);
    d.Kvect_Info.Nk = 1;
    d.Kvect_Info.Nq = 2;
    d.Kvect_Info.Kv = {{0.0f, 0.0f, Qz}};
    d.Kvect_Info.Q_Coeff = {1, 2};
    orvl::Set_Cell_Metrics({5.2f, 6.1f, 7.3f}, {90, 90, 90}, d.Cell, "A");
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {5.2f, 6.1f, 7.3f, 90, 90, 90};
    ks::Phase_Data_Type& c = run.Model.Phase_Data_Set(2);
    orvl::Set_SpaceGroup("C m m m", c.Space_Group);
    // Copied only after Set_Cell_Metrics has filled d.Cell, so both phases share one metric.
    c.Cell = d.Cell;
    c.Items.Multiplicity_1 = 1;
    c.Items.Multiplicity_2 = 1.0f;
    c.Items.Multiplicity_3 = 1;
    ks::Species_Slots_Type& sl = run.Structure_Factors.SPECIES_SLOTS(1);
    sl.NUM_SPECIES = 2;
    sl.Fp(1) = 9.45f;
    sl.Coef(2) = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
    run.Model.NATM(1) = run.Model.NATM(2) = N_Atoms;
    std::int32_t number = 0;
    for (std::int32_t p = 1; p <= 2; ++p)
      for (std::int32_t j = 1; j <= N_Atoms; ++j) {
        const std::int32_t a = (p - 1) * N_Atoms + j;
        run.Model.Atom_Data_Set(a).Items.N_t = p == 1 ? 3 : 2;
        run.Model.Atom_Pattern_Items(a, 1, 1).I = 1;
        run.Model.Atom_Pattern_Items(a, 2, 1).I = 2;
        const float t = 0.1f * static_cast<float>(j);
        const std::vector<std::pair<std::int32_t, float>> v{
            {1, 0.05f + t}, {2, 0.13f + 0.5f * t}, {3, 0.21f + 0.3f * t}, {4, 0.4f}, {5, 0.5f}, {13, 0.002f},
            {14, 0.003f}, {15, 0.004f}, {6, 0.3f}, {8, 0.2f}, {21, 1.5f}, {25, 0.7f}, {27, 0.2f}, {32, 0.1f}};
        const std::int32_t first = p == 1 ? number : 0;
        std::int32_t k = 0;
        for (auto [s, x] : v) {
          ks::Param_Slot_Type& slot = run.Model.ATOM_PARAMS(a, s);
          slot.Value = x;
          // Slots 6 and 8 keep their value in phase 2 but get no number or code. Phase 1 thus
          // numbers 14 slots per atom, 112 in all, and phase 2 numbers 12, another 96, which
          // brings NPAR_REFINED to 208.
          if (p == 2 && s > 5 && s < 13) continue;
          slot.Number = p == 1 ? first + (++k) : (++number);
          slot.Code = 1.0f;
        }
        if (p == 1) number += k;
      }
    run.Model.NPAR_REFINED = number;
    ks::Load_Superspace_Phase(run.Model, run.Superspace, 1, 1);
    std::vector<ks::SREFLECT_TYPE>& list = run.Superspace.List(1, 1);
    for (int r = 0; r < N_Reflections; ++r) {
      ks::SREFLECT_TYPE s;
      // The digits of r give distinct indices: h and k from -2 to 2, l from -3 to 3, and a new
      // satellite index every 5 * 5 * 7 = 175 reflections. For example, r = 262 gives 0 0 0 0 and
      // r = 499 gives 2 2 2 1.
      s.Indices = {r % 5 - 2, (r / 5) % 5 - 2, (r / 25) % 7 - 3, (r / 175) - 1};
      s.Multiplicity = 1;
      s.Scatter_Kind = 2;
      list.push_back(s);
      run.Reflections.IHKL(r + 1, 1) = r + 1;
      const std::array<float, 3> h{static_cast<float>(s.Indices[0]), static_cast<float>(s.Indices[1]),
                                   static_cast<float>(s.Indices[2]) + Qz * static_cast<float>(s.Indices[3])};
      H.push_back(h);
      // The divisors are the squares of 5.2, 6.1 and 7.3, so a change of cell must be repeated
      // here. The small added term keeps S2 above zero at r = 262, where H is zero.
      S2.push_back(0.25f * (h[0] * h[0] / 27.04f + h[1] * h[1] / 37.21f + h[2] * h[2] / 53.29f) + 1.0e-4f);
    }
    Deriv.assign(static_cast<std::size_t>(run.Limits.MaxPARAM), 0.0f);
  }
};

void BM_Superspace_With_Derivatives(benchmark::State& state) {
  Bench_Superspace b;
  for (auto _ : state)
    for (int r = 0; r < N_Reflections; ++r) {
      const auto v = ks::Superspace_Structure_Factor(b.Run->Reflections, b.Run->Structure_Factors, b.Run->Superspace, 1, r + 1, 1, b.H[static_cast<std::size_t>(r)],
                                                     b.S2[static_cast<std::size_t>(r)], b.Deriv);
      benchmark::DoNotOptimize(v);
    }
  // Counting reflections as items makes the reported rate one per structure factor, comparable
  // with the peer.
  state.SetItemsProcessed(state.iterations() * N_Reflections);
}
BENCHMARK(BM_Superspace_With_Derivatives);

void BM_Crystal_Peer_With_Derivatives(benchmark::State& state) {
  Bench_Superspace b;
  ks::Run_Type& run = *b.Run;
  const orvl::Space_Group_Type& g = run.Model.Phase_Data_Set(2).Space_Group;
  const auto nsym = static_cast<std::int32_t>(g.Sym_Ops.size());
  for (auto _ : state)
    for (int r = 0; r < N_Reflections; ++r) {
      // The peer sees a satellite as a fractional index: l = 1 with satellite index 1 arrives as
      // 1.2871.
      const auto& h = b.H[static_cast<std::size_t>(r)];
      float result = 0.0f;
      ks::STFAC_CRYST(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, 1, r + 1, 2, nsym, N_Atoms, N_Atoms, 1, h, b.S2[static_cast<std::size_t>(r)], result);
      benchmark::DoNotOptimize(result);
    }
  state.SetItemsProcessed(state.iterations() * N_Reflections);
}
BENCHMARK(BM_Crystal_Peer_With_Derivatives);

}  // namespace

BENCHMARK_MAIN();
