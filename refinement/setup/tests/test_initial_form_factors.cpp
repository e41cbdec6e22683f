// The starting form factors of the model atoms of a phase in the set-up listing: spherical
// atoms from their species, nothing for other atoms or for profile-matching phases, and a
// stop for the models whose atoms name no local-frame record.
#include <gtest/gtest.h>

#include <string>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/setup/initial_form_factors.hpp"
#include "refinement/setup/tests/run_setup_fixture.hpp"

namespace ks {
namespace {

// Checks the table that WRITE_MAGNETIC_FORM_TABLE puts in the set-up listing for a phase of two
// atoms, one magnetic (MPOL) and one ordinary. The fixture fills the run's phase, atom and species
// records by hand and opens the listing. Each test then changes the phase kind, the atom type or
// the species number, calls the writer, and reads back the listing text and the error state in
// run.Read. Refused models are reported through that state, so a test with several calls clears it
// in between.
class Initial_Form_Factor_Test : public testing_support::Setup_Test {
 protected:
  void SetUp() override {
    Prepare(120, 100, 1);
    run.Model.NATM(1) = 2;
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(10);
    Atom(1, "Fe1", "MPOL", -2);
    Atom(2, "O1", "O", 0);
    Species_Slots_Type& s = run.Structure_Factors.SPECIES_SLOTS(1);
    // Starts from an empty record, so the coefficients not set below add nothing to <j0> or <j2>.
    s = Species_Slots_Type{};
    s.NUM_SPECIES = 2;
    // <j0> = 0.5 + 0.5 exp(-10 s^2), <j2> = 0.
    s.Coef(2)[0] = 0.5f;
    s.Coef(2)[1] = 10.0f;
    s.Coef(2)[6] = 0.5f;
    Open_Listing();
  }
  // Empties the records SetUp filled, including the frame number Spc that a test may have given
  // atom 1, which Atom does not reset. The base class comes last.
  void TearDown() override {
    for (std::int32_t a = 1; a <= 2; ++a) run.Model.Atom_Data_Set(a) = Atom_Data_Type{};
    run.Model.NATM(1) = 0;
    run.Model.Phase_Data_Set(1).Items = Phase_Items_Type{};
    run.Structure_Factors.SPECIES_SLOTS(1) = Species_Slots_Type{};
    Setup_Test::TearDown();
  }
  // Clears every parameter slot first, so c0 alone gives the atom a moment. A negative mag_species
  // selects the species of that number: -2 takes Coef(2), while 0 names none.
  void Atom(std::int32_t a, const std::string& label, const std::string& typ, std::int32_t mag_species) {
    run.Model.Atom_Data_Set(a).Label = label;
    run.Model.Atom_Data_Set(a).Typ = typ;
    for (std::int32_t s = 1; s <= NAT_P; ++s) run.Model.ATOM_PARAMS(a, s) = Param_Slot_Type{0.0f, 0.0f, 0};
    run.Model.ATOM_PARAMS(a, 19).Value = 2.0f;  // c0
    run.Model.Atom_Pattern_Items(a, 2, 1).I = mag_species;
  }
};

TEST_F(Initial_Form_Factor_Test, SphericalAtomsAreListedFromTheirSpecies) {
  WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, 1, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const std::string out = Read("listing.txt");
  EXPECT_NE(out.find(" => Initial magnetic form-factor for atom:Fe1     MPOL\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): "),
            std::string::npos);
  // 0.269542 c0 <j0>: at s = 0.01 0.269542 * 2 * (0.5 + 0.5 exp(-0.001)) = 0.53881.
  EXPECT_NE(out.find("     0.53881"), std::string::npos) << out;
  // The ordinary atom must not appear anywhere in the listing.
  EXPECT_EQ(out.find("O1"), std::string::npos);
}

// Each call has one reason to write nothing: first the phase kind, with the atom still MPOL, then
// the atom type. Both share one listing, so the single check at the end covers both.
TEST_F(Initial_Form_Factor_Test, NothingForProfileMatchingOrOrdinaryAtoms) {
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
  WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, 1, 1);
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
  run.Model.Atom_Data_Set(1).Typ = "MPO";  // all four characters count
  WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, 1, 1);
  EXPECT_FALSE(run.Read.PCR_Error);
  EXPECT_EQ(Read("listing.txt"), "");
}

TEST_F(Initial_Form_Factor_Test, ModelsWithoutFramesAndMissingSpeciesStop) {
  run.Model.Atom_Data_Set(1).Typ = "DIPO";
  WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, 1, 1);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("local-frame record"), std::string::npos);
  // Without this, the flag left by the first stop would satisfy the next check.
  Clear_Read_State(run.Read);
  run.Model.Atom_Data_Set(1).Typ = "MPOL";
  // Species 7 lies beyond the two that SetUp declares.
  run.Model.Atom_Pattern_Items(1, 2, 1).I = -7;
  WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, 1, 1);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("no magnetic form-factor species"), std::string::npos);
  Clear_Read_State(run.Read);
  // Both stops come before any heading is written.
  EXPECT_EQ(Read("listing.txt"), "");
  // The frame record it names lets the table of the orbital atom be written.
  run.Model.Atom_Data_Set(1).Typ = "DIPO";
  run.Model.RUN_ITEMS.N_Frames = 1;
  run.Model.RUN_ITEMS.Frames[0] = Multipole_Frame_Type{};
  run.Model.Atom_Data_Set(1).Items.Spc = 1;
  // Species 1 has no form-factor coefficients here, so only the heading is checked below.
  run.Model.Atom_Pattern_Items(1, 2, 1).I = -1;
  WRITE_MAGNETIC_FORM_TABLE(run.Model, run.Messages, run.Read, run.Structure_Factors, 1, 1);
  EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_NE(Read("listing.txt").find(" => Initial magnetic form-factor for atom:Fe1     DIPO"), std::string::npos);
}

}  // namespace
}  // namespace ks
