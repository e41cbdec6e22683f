// Structure factors of a symmetry-mode phase: 40 atoms in P 21/c moved by 20 refined
// displacive amplitudes (two polarisation vectors each), every reflection with its
// derivatives by the store routine of mode phases and, as its peer in the same run, the
// crystal structure factor of the displaced structure with every position refined (120
// parameters), both per reflection on the parameter store; and one cycle of each through
// the cycle's structure factors, which gather the atoms and the mode geometry once.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/cycle_structure_factors.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace {

// Times the same displaced structure in two descriptions, as modes and as plain atoms. Bench_Store
// builds either one in a run record from a fixed pseudo-random sequence, together with the
// reflection list. Per_Reflection then calls the store routines one reflection at a time, while
// Cycle loads the structure once per pass and evaluates the reflections from that. Both sum their
// results so that the work cannot be dropped, and both are registered once for each description.
constexpr int N_Atoms = 40;
constexpr int N_Amplitudes = 20;
constexpr int N_Reflections = 2000;
const std::array<float, 6> Cell{10.1f, 12.3f, 15.7f, 90.0f, 101.3f, 90.0f};

float Stol_Squared(const orvl::Cell_Type& c, const std::array<int, 3>& h) {
  double s = 0.0;
  // The quadratic form of the indices with the reciprocal metric is 1/d^2; a quarter of it is (sin
  // theta / lambda)^2.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += h[i] * c.GR[i][j] * h[j];
  return static_cast<float>(s / 4.0);
}

/// The structure on the store: the parent positions and the modes (`modes`), or the displaced
/// positions with every coordinate refined (the peer).
struct Bench_Store {
  // Must be declared before run, since members are initialised in declaration order and run refers
  // to the object this pointer owns.
  std::unique_ptr<ks::Run_Type> record = ks::New_Run();
  ks::Run_Type& run = *record;
  orvl::Space_Group_Type group;
  orvl::Cell_Type cell;
  std::vector<std::array<float, 3>> H;
  std::vector<float> S2;
  ks::Sf_Reflection_Call_Type call;

  explicit Bench_Store(bool modes) {
    orvl::Set_SpaceGroup("P 21/c", group);
    orvl::Set_Cell_Metrics({Cell[0], Cell[1], Cell[2]}, {Cell[3], Cell[4], Cell[5]}, cell);
    ks::Crystal_Phase_Type cp;
    ks::Set_Phase_Symmetry(cp, group);
    ks::Limits_Type& limits = run.Limits;
    ks::Model_Type& model = run.Model;
    ks::Patterns_Type& patterns = run.Patterns;
    ks::Reflections_Type& reflections = run.Reflections;
    ks::Profile_Work_Type& profile_work = run.Profile_Work;
    ks::Lsq_Work_Type& lsq = run.Lsq;
    // 20 parameters with modes, 3 x 40 = 120 for the peer.
    const std::int32_t n_par = modes ? N_Amplitudes : 3 * N_Atoms;
    // The limits and the pattern and phase counts are set before ALLOCATE_WORK_ARRAYS, which
    // receives them.
    limits.MaxREFLX = N_Reflections;
    limits.MaxPOINT = 10;
    limits.MaxPARAM = n_par;
    limits.MaxOVERL = 10;
    model.NPATTERNS = 1;
    model.NPHASE = 1;
    ks::ALLOCATE_WORK_ARRAYS(limits, model, patterns, reflections, profile_work, lsq);
    model.NPAR_REFINED = n_par;
    model.CODES_SPLIT = true;
    model.NATM(1) = N_Atoms;
    ks::Phase_Data_Type& ph = model.Phase_Data_Set(1);
    ph.Space_Group = group;
    ph.Items.Jbt = modes ? ks::Phase_Kind::Symmetry_Modes : ks::Phase_Kind::Crystal;
    ph.Items.Multiplicity_1 = cp.Centric;
    ph.Items.Multiplicity_2 = cp.SF_FAC;
    ph.Items.Multiplicity_3 = cp.SF_FAC2;
    ks::Species_Slots_Type& slots = run.Structure_Factors.SPECIES_SLOTS(1);
    // Slot 1 is iron and slot 2 oxygen; the atoms below refer to them by these numbers through
    // their item I.
    slots.NUM_SPECIES = 2;
    slots.Symbol(1) = "fe";
    slots.Coef(1) = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f};
    slots.Symbol(2) = "o";
    slots.Coef(2) = {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f};
    // A fixed seed, and draws that do not depend on `modes`, give both variants the same
    // amplitudes, positions and vectors. Adding or moving a draw changes everything drawn after
    // it.
    std::uint32_t seed = 12345u;
    const auto next = [&seed] {
      // Unsigned arithmetic wraps modulo 2^32. The upper 24 bits divided by 2^24 give a value from
      // 0 up to but not including 1, exact in a float. The first draw is 342300 / 16777216 =
      // 0.0204, so the first amplitude is about 0.00102.
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (std::int32_t k = 1; k <= N_Amplitudes; ++k) {
      ks::Param_Slot_Type& s = model.PHASE_PARAMS(1, ks::Phase_Slot::Further + k, 1);
      // The value is set for the peer as well, because its displaced positions are computed from
      // these amplitudes; only the mode variant gives them a parameter number and a code.
      s.Value = 0.05f * next();
      if (modes) {
        s.Number = k;
        s.Code = 1.0f;
      }
    }
    for (std::int32_t m = 1; m <= N_Atoms; ++m) {
      ks::Atom_Data_Type& a = model.Atom_Data_Set(m);
      // Every fourth atom is iron, which makes 10 Fe and 30 O. The number keeps the labels unique,
      // as the polarisation vectors name their atom by label.
      a.Label = (m % 4 == 0 ? "Fe" : "O") + std::to_string(m);
      a.Typ = m % 4 == 0 ? "FE" : "O";
      a.Items.N_t = 0;
      model.Atom_Pattern_Items(m, 1, 1).I = m % 4 == 0 ? 1 : 2;
      for (std::int32_t q = 1; q <= 3; ++q) model.ATOM_PARAMS(m, q).Value = next();
      model.ATOM_PARAMS(m, ks::Atom_Slot::Biso).Value = 0.4f;
      model.ATOM_PARAMS(m, ks::Atom_Slot::Occ).Value = 1.0f;
    }
    // Amplitude k moves atoms 2k - 1 and 2k.
    for (std::int32_t k = 1; k <= N_Amplitudes; ++k)
      for (std::int32_t m : {2 * k - 1, 2 * k})
        ph.V_MODES.push_back({k, model.Atom_Data_Set(m).Label, "GM1", 0.5f, next(), next(), next()});
    // The 20 amplitudes with two vectors each cover atoms 1 to 40 exactly once, so no atom stays
    // at its parent position for want of a vector.
    ph.Items.N_Modes = ph.Items.Furth = N_Amplitudes;
    if (!modes) {
      // The peer: the displaced structure itself, its positions refined.
      ks::Mode_Geometry_Type g;
      // Has to run before V_MODES is cleared below, since the displacements come from those
      // vectors.
      ks::Build_Mode_Positions(run.Model, 1, 0, N_Atoms, false, g);
      for (std::int32_t m = 1; m <= N_Atoms; ++m)
        for (std::int32_t q = 1; q <= 3; ++q) {
          // g.XYZ counts atoms and axes from 0, the store from 1.
          model.ATOM_PARAMS(m, q).Value = g.XYZ[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(q - 1)];
          // Numbers run without gaps: atom 1 has 1 to 3, atom 40 has 118 to 120, which is n_par.
          model.ATOM_PARAMS(m, q).Number = 3 * (m - 1) + q;
          model.ATOM_PARAMS(m, q).Code = 1.0f;
        }
      // Without this the peer would still carry the modes whose shifts are already in its
      // positions.
      ph.V_MODES.clear();
      ph.Items.N_Modes = ph.Items.Furth = 0;
    }
    // h has no upper bound of its own; the size tests end all three loops. Each h gives 9 x 11 =
    // 99 reflections, so h = -8 to 11 gives 1979 without 0 0 0, and h = 12 supplies the last 21.
    for (int h = -8; static_cast<int>(H.size()) < N_Reflections; ++h)
      for (int k = 0; k <= 8 && static_cast<int>(H.size()) < N_Reflections; ++k)
        for (int l = 0; l <= 10 && static_cast<int>(H.size()) < N_Reflections; ++l)
          if (h != 0 || k != 0 || l != 0) {
            H.push_back({static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)});
            // Pushed together with H, so one index serves both lists.
            S2.push_back(Stol_Squared(cell, {h, k, l}));
          }
    // These fields stay the same for the whole run; Per_Reflection fills in the reflection number,
    // H and S2 before each call.
    call.Pattern = 1;
    call.Phase = 1;
    call.Nsym = cp.NSYM;
    call.Nat = N_Atoms;
    call.Cen = cp.Centric;
  }
  // The body runs before the members are destroyed, so the record is still alive while its work
  // arrays are released.
  ~Bench_Store() { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }
};

void Per_Reflection(benchmark::State& state, bool modes) {
  Bench_Store b(modes);
  for (auto _ : state) {
    b.run.Cycle.MODES_READY(1) = 0;  // the geometry once per pass, as a cycle builds it
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r) {
      // Reflection numbers in the store start at 1, the vectors at 0.
      b.call.Reflection = static_cast<std::int32_t>(r) + 1;
      b.call.H = b.H[r];
      b.call.S2 = b.S2[r];
      float f2 = 0.0f;
      if (modes)
        ks::STFAC_MODES(b.run.Limits, b.run.Model, b.run.Reflections, b.run.Cycle_Setup, b.run.Lsq, b.run.Cycle, b.run.Messages, b.run.Structure_Factors, b.call, f2);
      else
        ks::STFAC_CRYST(b.run.Limits, b.run.Model, b.run.Reflections, b.run.Cycle_Setup, b.run.Lsq, b.run.Cycle, b.run.Messages, b.run.Structure_Factors, 1, b.call.Reflection, 1, b.call.Nsym, N_Atoms, 0, b.call.Cen, b.H[r], b.S2[r], f2);
      sum += f2;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Lets the time of a pass be turned into a time per reflection: with 2000 of them, 1 ms per pass
  // is 0.5 microseconds each.
  state.counters["reflections"] = static_cast<double>(b.H.size());
}

void Cycle(benchmark::State& state, bool modes) {
  Bench_Store b(modes);
  // 21 or 121 elements, so the highest parameter number is still a valid index. The buffer is
  // reused for all reflections.
  std::vector<float> deriv(static_cast<std::size_t>(b.run.Model.NPAR_REFINED) + 1, 0.0f);
  ks::Cycle_Structure_Factors_Type sf;
  for (auto _ : state) {
    // Loading is inside the timed loop because a cycle pays for it once, spread over its
    // reflections.
    ks::Load_Cycle_Structure_Factors(b.run, 1, sf);
    double sum = 0.0;
    for (std::size_t r = 0; r < b.H.size(); ++r)
      sum += ks::Cycle_Structure_Factor(sf, static_cast<std::int32_t>(r) + 1, 1, b.H[r], b.S2[r], deriv);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["reflections"] = static_cast<double>(b.H.size());
}

// The flag selects both the store that is built and the routine that is called, so each pair
// differs in nothing else.
void BM_STFAC_MODES_Derivatives(benchmark::State& state) { Per_Reflection(state, true); }
void BM_STFAC_CRYST_Displaced_Derivatives(benchmark::State& state) { Per_Reflection(state, false); }
void BM_Cycle_Modes(benchmark::State& state) { Cycle(state, true); }
void BM_Cycle_Crystal_Displaced(benchmark::State& state) { Cycle(state, false); }
BENCHMARK(BM_STFAC_MODES_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_STFAC_CRYST_Displaced_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cycle_Modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cycle_Crystal_Displaced)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
