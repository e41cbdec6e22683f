// Structure factors of a rigid-body phase with derivatives: one group of 30 atoms in P 21/c
// (spherical internal coordinates, every coordinate, the centre, the three angles, B and occ
// refined), per reflection from the phase gathered once for the cycle. The peer, in the same
// run, is the crystal structure factor of the same 30 atoms expanded to free atoms, with
// their positions, B and occupancies refined.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/rigid_body_structure_factors.hpp"

namespace {

using namespace ks;

// The group and its free-atom peer both have this many atoms, so the two kernels sum over the same
// sites.
constexpr int N_Group = 30;
constexpr int N_Reflections = 500;

// Holds what both benchmarks read. Run sits behind a unique_ptr, so the run record keeps its
// address when the struct is moved out of the builder.
struct Bench_Setup {
  std::unique_ptr<Run_Type> Run = New_Run();
  Rigid_Body_Phase_Type Rigid;
  Crystal_Phase_Type Crystal;
  std::vector<Sf_Atom_Type> Atoms;
  std::vector<std::array<float, 3>> H;
  std::vector<float> S2;
  std::int32_t N_Refined = 0;
};

// Builds the data on the first call and returns the same object afterwards. Both benchmarks call
// it before their state loop, so they share identical atoms and reflections and the construction
// is not timed.
Bench_Setup& Setup() {
  static Bench_Setup b = [] {
    Bench_Setup s;
    Run_Type& run = *s.Run;
    // The messages of the load and store calls below need an open unit; this one discards them.
    run.Messages.MESSAGE_UNIT = orvl::Find_Free_Unit_Number();
    orvl::Open_Unit(run.Messages.MESSAGE_UNIT, "/dev/null", orvl::Unit_Status::Unknown, orvl::Unit_Action::Write);
    Model_Type& model = run.Model;
    model.NPHASE = 1;
    model.NPATTERNS = 1;
    model.NATM(1) = N_Group;
    Phase_Data_Type& ph = model.Phase_Data_Set(1);
    ph.Items.Jbt = Kind_Of(4);
    orvl::Set_SpaceGroup("P 21/c", ph.Space_Group);
    orvl::Set_Cell_Metrics({10.1f, 12.3f, 15.7f}, {90.0f, 101.3f, 90.0f}, ph.Cell);
    Crystal_Phase_Type sym;
    // The scratch phase turns the space group into operator data. Its two factors go into the
    // phase items, and its NSYM and Centric go to both the rigid and the crystal phase, so the two
    // sum over the same symmetry.
    Set_Phase_Symmetry(sym, ph.Space_Group);
    ph.Items.Multiplicity_2 = sym.SF_FAC;
    ph.Items.Multiplicity_3 = sym.SF_FAC2;
    Species_Slots_Type& slots = run.Structure_Factors.SPECIES_SLOTS(1);
    slots.NUM_SPECIES = 1;
    slots.Symbol(1) = "C";
    slots.Coef(1) = {};
    const float c[11] = {2.31f, 20.8439f, 1.02f, 10.2075f, 1.5886f, 0.5687f, 0.865f, 51.6512f, 0.2156f, 6.0f, 6.0f};
    std::copy(std::begin(c), std::end(c), slots.Coef(1).begin());
    std::mt19937 rng(30);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::int32_t n = 0;
    // Gives a parameter the next free number with multiplier 1, so the numbers run from 1 without
    // holes and n ends as their count.
    const auto code = [&](std::int32_t row, std::int32_t q) {
      model.ATOM_PARAMS(row, q).Number = ++n;
      model.ATOM_PARAMS(row, q).Code = 1.0f;
    };
    for (std::int32_t row = 1; row <= N_Group; ++row) {
      Atom_Data_Type& d = model.Atom_Data_Set(row);
      d.Label = "C" + std::to_string(row);
      d.Typ = "C";
      d.Items.Mag = 0;
      model.ATOM_PARAMS(row, Atom_Slot::Biso).Value = 0.5f + u(rng);
      model.ATOM_PARAMS(row, Atom_Slot::Occ).Value = 1.0f;
      // Spherical coordinates about the group's centre: a distance of 1 to 5 and two angles, up to
      // about pi and 2 pi.
      model.ATOM_PARAMS(row, Atom_Slot::Rgb_Internal).Value = 1.0f + 4.0f * u(rng);
      model.ATOM_PARAMS(row, Atom_Slot::Rgb_Internal + 1).Value = 3.14f * u(rng);
      model.ATOM_PARAMS(row, Atom_Slot::Rgb_Internal + 2).Value = 6.28f * u(rng);
      model.Atom_Pattern_Items(row, 1, 1).I = 1;
      // Five numbers per atom: row 1 takes 1 to 5, row 30 takes 146 to 150.
      for (std::int32_t q : {Atom_Slot::Biso, Atom_Slot::Occ, 9, 10, 11}) code(row, q);
    }
    // Kind, angles and centre belong to the group as a whole and are written to its first atom row
    // only.
    model.ATOM_PARAMS(1, Atom_Slot::Rgb_Kind).Value = 1.0f;
    model.ATOM_PARAMS(1, Atom_Slot::Theta_RGB).Value = 0.7f;
    model.ATOM_PARAMS(1, Atom_Slot::Phi_RGB).Value = 0.4f;
    model.ATOM_PARAMS(1, Atom_Slot::Chi_RGB).Value = 0.2f;
    for (std::int32_t j = 0; j < 3; ++j) model.ATOM_PARAMS(1, Atom_Slot::Rgb_Origin + j).Value = 0.2f + 0.1f * j;
    // The three angles and the centre add six numbers, 151 to 156, again on the first row only.
    for (std::int32_t q : {7, 8, 12, 13, 14, 15}) code(1, q);
    model.NPAR_REFINED = n;
    s.N_Refined = n;
    run.Cycle.CURRENT_CYCLE = 2;
    // Has to come before the peer's loop, which reads the placed positions from columns 1 to 3 of
    // the atom rows; nothing above fills those columns.
    Load_Rigid_Body_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, run.Main, run.Rigid_Bodies, 1, 1, sym.NSYM, sym.Centric, N_Group, 0, true, false, s.Rigid);
    // The peer: the placed atoms as free atoms, positions, B and occupancies refined.
    s.Atoms.resize(N_Group);
    // The peer has its own numbering from 1: parameter q of an atom gets (row - 1) * 5 + q, so row
    // 2 takes 6 to 10 and the last number is 150.
    std::int32_t m = 0;
    for (std::int32_t row = 1; row <= N_Group; ++row) {
      Sf_Atom_Type& a = s.Atoms[static_cast<std::size_t>(row - 1)];
      for (std::int32_t q = 1; q <= 5; ++q) {
        a.P(q) = model.ATOM_PARAMS(row, q).Value;
        a.Code[static_cast<std::size_t>(q - 1)] = ++m;
        a.Mult[static_cast<std::size_t>(q - 1)] = 1.0f;
      }
      a.Species = {1, 0};
      a.Typ = "C";
    }
    s.Crystal = Store_Crystal_Phase(run.Model, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, 1, 1, sym.NSYM, sym.Centric);
    // Count and atoms are set after the store call, because its assignment replaces the whole
    // phase object.
    s.Crystal.N_REFINED = m;
    s.Crystal.Atoms = s.Atoms;
    // One derivative length that covers both numberings: max(156, 150) = 156.
    s.N_Refined = std::max(n, m);
    for (int i = 0; i < N_Reflections; ++i) {
      // The indices count like digits, h fastest from 1 to 9, then k from 0 to 10, then l, so no
      // triple repeats within the 500. Since h starts at 1, 0 0 0 never occurs. Reflection 499 is
      // 5 0 5.
      const std::array<float, 3> h{static_cast<float>(1 + i % 9), static_cast<float>(i / 9 % 11),
                                   static_cast<float>(i / 99 % 13)};
      s.H.push_back(h);
      // With the reciprocal metric the double sum is 1/d squared, and a quarter of it is (sin
      // theta / lambda) squared. For 1 0 0 this gives about 0.0102 / 4 = 0.0025.
      const orvl::Real_Matrix_3x3& g = ph.Cell.GR;
      float q = 0.0f;
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) q += h[a] * g[a][b] * h[b];
      s.S2.push_back(q / 4.0f);
    }
    return s;
  }();
  return b;
}

void BM_Rigid_Body_With_Derivatives(benchmark::State& state) {
  Bench_Setup& s = Setup();
  // Work space and derivative vector are made once outside the timed loop, so the vector's
  // allocation is not charged to the reflections.
  Crystal_Sf_Work_Type work;
  std::vector<float> deriv(static_cast<std::size_t>(s.N_Refined), 0.0f);
  for (auto _ : state)
    for (int i = 0; i < N_Reflections; ++i) {
      Sf_Reflection_Type refl;
      benchmark::DoNotOptimize(Rigid_Body_Structure_Factor(s.Rigid, s.H[static_cast<std::size_t>(i)],
                                                           s.S2[static_cast<std::size_t>(i)], refl, deriv, work));
    }
  // One item is one reflection, which makes the rate directly comparable with the peer's.
  state.SetItemsProcessed(state.iterations() * N_Reflections);
}
BENCHMARK(BM_Rigid_Body_With_Derivatives);

void BM_Crystal_Expanded_Atoms_With_Derivatives(benchmark::State& state) {
  Bench_Setup& s = Setup();
  Crystal_Sf_Work_Type work;
  // Has the length used for the rigid body, 156, although the peer numbers only 150 parameters.
  std::vector<float> deriv(static_cast<std::size_t>(s.N_Refined), 0.0f);
  for (auto _ : state)
    for (int i = 0; i < N_Reflections; ++i) {
      Sf_Reflection_Type refl;
      benchmark::DoNotOptimize(Crystal_Structure_Factor(s.Crystal, s.H[static_cast<std::size_t>(i)],
                                                        s.S2[static_cast<std::size_t>(i)], false, refl, deriv, work));
    }
  state.SetItemsProcessed(state.iterations() * N_Reflections);
}
BENCHMARK(BM_Crystal_Expanded_Atoms_With_Derivatives);

}  // namespace

BENCHMARK_MAIN();
