// Structure factors of symmetry-mode phases against python3-cctbx structure factors of the
// displaced structure, their amplitude derivatives against central differences, and the
// life of the geometry built from the amplitudes.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/modes_state.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/structure_factors/mode_structure_factors.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks {
namespace {

// Holds the reference data read from the text file: the phase as it is stored (species, atoms,
// modes, amplitudes) and the results expected from it (displaced positions and reflections). The
// tests feed the first group to the routines and compare against the second.
struct Mode_Reference {
  std::string Group;
  Species_Slots_Type Slots;
  struct Atom {
    std::string Label, Species;
    std::array<float, NAT_P> Par{};
    std::int32_t Slot = 0;  ///< its species slot
  };
  std::vector<Atom> Atoms;
  std::vector<V_Mode_Line_Type> Modes;
  std::vector<float> Amplitudes;
  // Keyed by atom label, so a label that occurs twice in the file keeps only its last position.
  // Kept in double because the comparison tolerance is as small as 2e-7.
  std::map<std::string, std::array<double, 3>> Displaced;
  struct Refl {
    std::array<float, 3> H;
    float S2;
    double F2;
  };
  std::vector<Refl> Reflections;
};

// Reads the file line by line; the first word chooses how the rest of the line is read, and a line
// with an unknown first word is skipped. The function returns a value, so a file that can't be
// opened is reported with EXPECT rather than ASSERT and the result stays empty.
Mode_Reference Read_Reference() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/modes_cctbx.txt");
  EXPECT_TRUE(in.good());
  Mode_Reference t;
  std::map<std::string, std::int32_t> slot_of;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "group") {
      // Takes the rest of the line after the blanks, so a space group symbol containing spaces
      // stays whole.
      std::getline(w >> std::ws, t.Group);
    } else if (key == "species") {
      // Slots are numbered from 1 in the order of the species lines, and slot_of remembers the
      // number for the atoms.
      const std::int32_t k = ++t.Slots.NUM_SPECIES;
      w >> t.Slots.Symbol(k);
      for (int i = 0; i < 9; ++i) w >> t.Slots.Coef(k)[static_cast<std::size_t>(i)];
      w >> t.Slots.Fp(k) >> t.Slots.Fpp(k);
      slot_of[t.Slots.Symbol(k)] = k;
    } else if (key == "atom") {
      Mode_Reference::Atom a;
      w >> a.Label >> a.Species;
      // The file lists only parameters 1 to 5 and 13 to 18, in that order; the others keep the 0
      // of the initializer. Parameter q is stored at index q - 1, so 13 goes to Par[12].
      for (std::int32_t q : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) w >> a.Par[static_cast<std::size_t>(q - 1)];
      t.Atoms.push_back(a);
    } else if (key == "mode") {
      V_Mode_Line_Type v;
      w >> v.Nm >> v.Atm >> v.Irrep >> v.Coeff >> v.Vx >> v.Vy >> v.Vz;
      t.Modes.push_back(v);
    } else if (key == "amplitudes") {
      float a;
      while (w >> a) t.Amplitudes.push_back(a);
    } else if (key == "displaced") {
      std::string label;
      std::array<double, 3> x;
      w >> label >> x[0] >> x[1] >> x[2];
      t.Displaced[label] = x;
    } else if (key == "refl") {
      Mode_Reference::Refl r;
      w >> r.H[0] >> r.H[1] >> r.H[2] >> r.S2 >> r.F2;
      t.Reflections.push_back(r);
    }
  }
  // Slots are resolved after the whole file is read, so atom lines may come before their species
  // line. An atom whose species was never listed makes at() throw instead of silently getting slot
  // 0.
  for (auto& a : t.Atoms) a.Slot = slot_of.at(a.Species);
  return t;
}

/// The reference structure as phase 1 of the store in pattern 1; amplitude k has parameter
/// number k (multiplier `mult`) when `refined`, and Biso of atom 3 parameter number 4.
class Mode_Phase_Test : public ::testing::Test {
 protected:
  Run_Type& run = test::Test_Run();
  Mode_Reference ref = Read_Reference();
  orvl::Space_Group_Type group;
  Sf_Reflection_Call_Type call;

  void Store(bool refined, float mult = 1.0f) {
    run.Limits.MaxREFLX = 50;
    run.Limits.MaxPOINT = 10;
    run.Limits.MaxPARAM = 100;
    run.Limits.MaxOVERL = 10;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    // The allocation is handed the limits and the pattern and phase counts, so these are set above
    // it and the arrays are filled only below it.
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.CODES_SPLIT = true;
    orvl::Set_SpaceGroup(ref.Group, group);
    ASSERT_FALSE(orvl::Symmetry_Error());
    Crystal_Phase_Type cp;
    Set_Phase_Symmetry(cp, group);
    Phase_Data_Type& ph = run.Model.Phase_Data_Set(1);
    ph.Space_Group = group;
    ph.Items.Jbt = Kind_Of(6);
    ph.Items.Multiplicity_1 = cp.Centric;
    ph.Items.Multiplicity_2 = cp.SF_FAC;
    ph.Items.Multiplicity_3 = cp.SF_FAC2;
    ph.V_MODES = ref.Modes;
    ph.Items.N_Modes = static_cast<std::int32_t>(ref.Amplitudes.size());
    ph.Items.Furth = ph.Items.N_Modes;
    run.Structure_Factors.SPECIES_SLOTS(1) = ref.Slots;
    run.Model.NATM(1) = static_cast<std::int32_t>(ref.Atoms.size());
    for (std::size_t k = 0; k < ref.Amplitudes.size(); ++k) {
      // Index k runs from 0 while the slots after Further start at 1: the first amplitude sits in
      // Further + 1 with parameter number 1, the third in Further + 3 with number 3. Number 0
      // marks an amplitude that is not refined.
      Param_Slot_Type& s = run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 1 + static_cast<std::int32_t>(k), 1);
      s.Value = ref.Amplitudes[k];
      s.Number = refined ? static_cast<std::int32_t>(k) + 1 : 0;
      s.Code = refined ? mult : 0.0f;
    }
    for (std::size_t m = 0; m < ref.Atoms.size(); ++m) {
      const std::int32_t a = 1 + static_cast<std::int32_t>(m);
      for (std::int32_t q = 1; q <= NAT_P; ++q) run.Model.ATOM_PARAMS(a, q).Value = ref.Atoms[m].Par[static_cast<std::size_t>(q - 1)];
      run.Model.Atom_Data_Set(a).Items.N_t = 2;
      run.Model.Atom_Data_Set(a).Label = ref.Atoms[m].Label;
      run.Model.Atom_Data_Set(a).Typ = ref.Atoms[m].Species;
      run.Model.Atom_Pattern_Items(a, 1, 1).I = ref.Atoms[m].Slot;
    }
    if (refined) {
      run.Model.ATOM_PARAMS(3, Atom_Slot::Biso).Number = 4;
      run.Model.ATOM_PARAMS(3, Atom_Slot::Biso).Code = 1.0f;
    }
    // Parameters 1 to 3 are the amplitudes and 4 is the Biso set above, so this count relies on
    // the reference file having three amplitudes.
    run.Model.NPAR_REFINED = refined ? 4 : 0;
    // With the flag at 0 the next structure factor builds the geometry from the amplitudes just
    // stored instead of using one left from before.
    run.Cycle.MODES_READY(1) = 0;
    call.Pattern = 1;
    call.Phase = 1;
    call.Nsym = cp.NSYM;
    call.Nat = run.Model.NATM(1);
    call.Offset = 0;
    call.Cen = cp.Centric;
  }
  // Computes the intensity of one reflection through STFAC_MODES and leaves its derivatives in
  // run.Lsq.DERIV. It also leaves H, S2 and the reflection number in call, which later direct
  // calls of STFAC_MODES_ND reuse.
  float Value(const Mode_Reference::Refl& r, std::int32_t reflection = 1) {
    call.Reflection = reflection;
    call.H = r.H;
    call.S2 = r.S2;
    // Clearing first means that a derivative read after the call belongs to this reflection, and
    // that a parameter nothing contributes to reads exactly 0.
    for (auto& d : run.Lsq.DERIV.Elements()) d = 0.0f;
    // An intensity can't be negative, so -1 would show up in the comparisons if the routine left
    // the result unset.
    float result = -1.0f;
    STFAC_MODES(run.Limits, run.Model, run.Reflections, run.Cycle_Setup, run.Lsq, run.Cycle, run.Messages, run.Structure_Factors, call, result);
    return result;
  }
  void TearDown() override { DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }
};

TEST_F(Mode_Phase_Test, IntensitiesAreThoseOfTheDisplacedStructure) {
  Store(false);
  ASSERT_EQ(ref.Reflections.size(), 16u);
  double fmax = 0.0;
  // The strongest reflection sets a floor for the tolerance, since a relative error means little
  // for a nearly extinct one. With fmax = 10000, a reflection of F2 = 2 is allowed 2.5e-4 x 10 =
  // 0.0025 instead of 0.0005.
  for (const auto& r : ref.Reflections) fmax = std::max(fmax, r.F2);
  for (const auto& r : ref.Reflections)
    EXPECT_NEAR(Value(r), r.F2, 2.5e-4 * std::max(r.F2, 1e-3 * fmax)) << r.H[0] << " " << r.H[1] << " " << r.H[2];
  // The geometry was built by the Value calls above, so it can be inspected only after them.
  // Phases count from 1 here, but atoms within XYZ count from 0.
  const Mode_Geometry_Type& g = run.Structure_Factors.Modes.Geometry[1];
  for (std::size_t m = 0; m < ref.Atoms.size(); ++m) {
    const auto it = ref.Displaced.find(ref.Atoms[m].Label);
    ASSERT_NE(it, ref.Displaced.end());
    for (std::size_t w = 0; w < 3; ++w) EXPECT_NEAR(g.XYZ[m][w], it->second[w], 2e-7) << ref.Atoms[m].Label;
  }
  EXPECT_EQ(run.Cycle.MODES_READY(1), 1);
}

TEST_F(Mode_Phase_Test, AmplitudeDerivativesAgreeWithCentralDifferences) {
  // The multiplier links the parameter to the amplitude, so the stored derivative is mult times
  // that of the intensity by the amplitude. Running with -1 checks that the sign is carried
  // through.
  for (const float mult : {1.0f, -1.0f}) {
    SCOPED_TRACE(mult);
    Store(true, mult);
    for (std::size_t i : {0u, 3u, 6u, 12u}) {
      const auto& r = ref.Reflections[i];
      Value(r);
      // Copied out because each Value call below clears and refills DERIV.
      std::vector<float> analytic(run.Lsq.DERIV.Elements().begin(), run.Lsq.DERIV.Elements().begin() + 4);
      for (std::int32_t k = 1; k <= 3; ++k) {
        Param_Slot_Type& s = run.Model.PHASE_PARAMS(1, Phase_Slot::Further + k, 1);
        const float a0 = s.Value, h = 1e-3f;
        s.Value = a0 + h;
        // Without clearing the flag here and after the second step, both intensities would come
        // from the old geometry and the difference would be 0.
        run.Cycle.MODES_READY(1) = 0;
        const double up = Value(r);
        s.Value = a0 - h;
        run.Cycle.MODES_READY(1) = 0;
        const double down = Value(r);
        // Restores the amplitude and forces a rebuild, so the next amplitude and the next
        // reflection start from the reference structure.
        s.Value = a0;
        run.Cycle.MODES_READY(1) = 0;
        const double numeric = mult * (up - down) / (2.0 * h);
        // The second term grows with the intensity because the difference of two single-precision
        // values is divided by only 0.002, which magnifies their rounding. For a derivative of 40
        // and F2 = 500 the allowance is 0.08 + 1.0 = 1.08.
        EXPECT_NEAR(analytic[static_cast<std::size_t>(k - 1)], numeric, 2e-3 * std::max(1.0, std::abs(numeric)) + 2e-3 * r.F2)
            << "amplitude " << k << " reflection " << i;
      }
      EXPECT_NE(analytic[3], 0.0f);  // Biso of the third atom keeps its own derivative
    }
  }
}

TEST_F(Mode_Phase_Test, GeometryLastsUntilItsFlagIsCleared) {
  Store(true);
  const auto& r = ref.Reflections[0];
  const float first = Value(r);
  // A new amplitude is not seen while the phase's flag stays set.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 1, 1).Value = 0.2f;
  // Exact equality is intended: the same geometry and the same reflection must repeat the same
  // float.
  EXPECT_EQ(Value(r), first);
  run.Cycle.MODES_READY(1) = 0;
  EXPECT_NE(Value(r), first);
  // Amplitudes of 0 give the parent structure; a refined amplitude still has a derivative.
  for (std::int32_t k = 1; k <= 3; ++k) run.Model.PHASE_PARAMS(1, Phase_Slot::Further + k, 1).Value = 0.0f;
  run.Cycle.MODES_READY(1) = 0;
  Value(r);
  const Mode_Geometry_Type& g = run.Structure_Factors.Modes.Geometry[1];
  // Compared exactly, not within a tolerance, because a displacement of 0 must leave each
  // coordinate as it was stored.
  for (std::size_t m = 0; m < ref.Atoms.size(); ++m)
    for (std::size_t w = 0; w < 3; ++w) EXPECT_EQ(g.XYZ[m][w], ref.Atoms[m].Par[w]);
  EXPECT_NE(run.Lsq.DERIV(1), 0.0f);
  // An atom whose position has a parameter of its own passes that component there only.
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number = 4;
  // Number 4 now belongs to the x of atom 1; releasing it from Biso keeps the two contributions
  // from mixing in DERIV(4).
  run.Model.ATOM_PARAMS(3, Atom_Slot::Biso).Number = 0;
  run.Cycle.MODES_READY(1) = 0;
  Value(ref.Reflections[3]);
  const float own_x = run.Lsq.DERIV(4);
  const float through_x = run.Lsq.DERIV(1);
  EXPECT_NE(own_x, 0.0f);
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number = 0;
  // The geometry flag is not cleared before this call, so the changed parameter number has to take
  // effect without a rebuild.
  Value(ref.Reflections[3]);
  // Amplitude 1 also moves O1, which still feeds it; Fe1's x now feeds it as well.
  EXPECT_NE(run.Lsq.DERIV(1), through_x);
  EXPECT_EQ(run.Lsq.DERIV(4), 0.0f);
}

TEST_F(Mode_Phase_Test, SimulationAfterARefinementUsesTheCurrentAmplitudes) {
  // The routine without derivatives keeps positions of its own under a flag of its own: a
  // refinement's structure factor that has just built its geometry does not leave it stale.
  Store(true);
  const auto& r = ref.Reflections[5];
  const float refined = Value(r);
  float simulated = -1.0f;
  // The call still carries the reflection that Value just set, so both routines work on the same
  // one.
  STFAC_MODES_ND(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, call, simulated);
  EXPECT_NEAR(simulated, refined, 1e-5f * refined);
  EXPECT_NEAR(simulated, r.F2, 2.5e-4 * r.F2);
  // A cycle moves the amplitudes and clears the flags; both routines then see the new ones.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Further + 2, 1).Value = 0.15f;
  run.Cycle.MODES_READY(1) = run.Cycle.MODES_ND_READY(1) = 0;
  const float moved = Value(r);
  STFAC_MODES_ND(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, call, simulated);
  EXPECT_NE(moved, refined);
  EXPECT_NEAR(simulated, moved, 1e-5f * moved);
  // Without derivatives, the same over the whole table.
  for (const auto& x : ref.Reflections) {
    // Cleared for each reflection, so the positions are rebuilt every time and none of the results
    // depends on an earlier pass.
    run.Cycle.MODES_ND_READY(1) = 0;
    call.H = x.H;
    call.S2 = x.S2;
    STFAC_MODES_ND(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, call, simulated);
    EXPECT_NEAR(simulated, Value(x), 1e-4f * std::max(1.0f, simulated));
  }
}

TEST_F(Mode_Phase_Test, AtomReflectionTableHoldsEachAtomAtEachReflectionOfTheBlock) {
  Store(false);
  // Reflections 3..6 of pattern 1 with the indices of the table; reflection 5 a satellite.
  run.Model.KVEC_PARAMS(1, 1, 3).Value = 0.5f;
  const std::array<std::array<int, 3>, 4> hkl{{{1, 2, 3}, {0, 3, 1}, {1, 0, 2}, {4, 1, 3}}};
  // Packs h, k and l as base-256 digits, each raised by 128 so that negative indices fit. (1, 2,
  // 3) gives the digits 129, 130, 131, that is 129 x 65536 + 130 x 256 + 131 = 8487555.
  for (int i = 0; i < 4; ++i)
    run.Reflections.IREFS(3 + i, 1) = ((hkl[i][0] + 128) * 256 + hkl[i][1] + 128) * 256 + hkl[i][2] + 128;
  // Assigns reflection 5 to propagation vector 1, whose third component is 0.5: (1, 0, 2) becomes
  // (1, 0, 2.5).
  run.Reflections.IHKL(5, 1) = 1;
  std::array<std::array<float, 3>, 3> M{};
  orvl::Cell_Type c;
  orvl::Set_Cell_Metrics({5.1f, 7.3f, 8.2f}, {90.0f, 104.5f, 90.0f}, c);
  // Only the upper triangle is filled, with the off-diagonal terms doubled to stand for both
  // halves. For (1, 0, 2.5) the sum is M00 + 6.25 M22 + 2.5 M02, and 2.5 M02 equals the 5 GR02 in
  // the expected value below.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = i; j < 3; ++j) M[i][j] = static_cast<float>((i == j ? 1.0 : 2.0) * c.GR[i][j]);
  run.Limits.MaxPOINT = 16;  // the capacity of the table: 4 atoms x 4 reflections
  // The block is given from its last reflection, 6, down to 3, and the table follows that order:
  // reflection 6 fills entries 1 to 4, reflection 5 entries 5 to 8, and reflection 3 entries 13 to
  // 16.
  SET_ATOM_REFL_TABLE(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, 1, 1, 0, 6, 3, M);
  const Atom_Refl_Table_Type& t = run.Structure_Factors.Modes.Atom_Refl;
  ASSERT_EQ(t.F.size(), 16u);
  // Atom 2 (O1) of reflection 5, the satellite (1, 0, 2.5): entry (6 - 5) x 4 + 2.
  const float s2 = 0.25f * static_cast<float>(c.GR[0][0] + 6.25 * c.GR[2][2] + 5.0 * c.GR[0][2]);
  const auto& o = ref.Slots.Coef(2);
  // Four Gaussians in s2, a constant and the real dispersion term Fp; Fpp is not part of the
  // tabulated value. Atom 2 is taken to be in species slot 2.
  const float f = o[0] * std::exp(-o[1] * s2) + o[2] * std::exp(-o[3] * s2) + o[4] * std::exp(-o[5] * s2) +
                  o[6] * std::exp(-o[7] * s2) + o[8] + ref.Slots.Fp(2);
  EXPECT_NEAR(t.F[(6 - 5) * 4 + 2 - 1], f, 1e-5f);
  // A block larger than MaxPOINT entries is refused, naming its size.
  Clear_Structure_Factor_Error(run.Structure_Factors);
  // Four atoms by four reflections need exactly 16 entries, so this call shows that a block equal
  // to the limit is still accepted.
  SET_ATOM_REFL_TABLE(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, 1, 1, 0, 6, 3, M);
  EXPECT_FALSE(run.Structure_Factors.Structure_Factor_Error);
  run.Limits.MaxPOINT = 15;
  SET_ATOM_REFL_TABLE(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, 1, 1, 0, 6, 3, M);
  EXPECT_TRUE(run.Structure_Factors.Structure_Factor_Error);
  EXPECT_NE(run.Structure_Factors.Structure_Factor_Error_Text.find("NATM x NREF =16"), std::string::npos)
      << run.Structure_Factors.Structure_Factor_Error_Text;
  // The simulated value of a reflection of the block takes its factors from the table.
  run.Limits.MaxPOINT = 16;
  Clear_Structure_Factor_Error(run.Structure_Factors);
  // Fills the table again after the refused call, with the capacity restored and the error
  // cleared, so the check below doesn't rest on what the refusal left behind.
  SET_ATOM_REFL_TABLE(run.Limits, run.Model, run.Reflections, run.Messages, run.Structure_Factors, 1, 1, 0, 6, 3, M);
  const Mode_Reference::Refl& r = ref.Reflections[0];  // (1, 2, 3), reflection 3
  // The number must name the place where these indices were packed, because the table is addressed
  // by reflection number and not by H.
  call.Reflection = 3;
  call.H = r.H;
  call.S2 = r.S2;
  float simulated = 0.0f;
  STFAC_MODES_ND(run.Model, run.Reflections, run.Cycle_Setup, run.Cycle, run.Messages, run.Structure_Factors, call, simulated);
  EXPECT_NEAR(simulated, r.F2, 2.5e-4 * r.F2);
}

// Blanks that pad a label to six characters don't count, but a label that is merely the start of
// another is different, and so is one in another letter case.
TEST(ModeLabels, SixCharactersWithoutTrailingBlanks) {
  EXPECT_TRUE(Same_Mode_Label("O1", "O1    "));
  EXPECT_FALSE(Same_Mode_Label("O1", "O10"));
  EXPECT_FALSE(Same_Mode_Label("o1", "O1"));
}

}  // namespace
}  // namespace ks
