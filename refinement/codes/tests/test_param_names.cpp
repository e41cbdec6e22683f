// Names of refined parameters: the names of every kind of slot with their number widths and
// the marker of a name that does not fit, the walk that names each number after its first
// slot, the lazily formed list of all names, and the parser that brings names back to slots.
#include "refinement/codes/param_names.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/codes/tests/code_store_fixture.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"

namespace ks {
namespace {

/// A model of two patterns and two phases; phase 1 has atoms Fe1 and O1, phase 2 atom Fe1.
class Names_Test : public ::testing::Test {
 protected:
  // The run is a reference to an object outside the fixture, so what one test writes there
  // outlives it. SetUp and TearDown therefore reset the settings the names depend on, and a test
  // that changes another lasting setting has to keep that in mind.
  Run_Type& run = test::Test_Run();
  void SetUp() override {
    test::Allocate_Cleared_Code_Store(2);
    for (auto& d : run.Model.MAGDOM_PARAMS.Elements) d = {};
    for (auto& p : run.Model.Phase_Data_Set.Elements) {
      // With Last_Slot at 97 no further parameters exist, and slot 98 is the first one left for
      // special reflections. Each further parameter a test adds moves this value up by one and
      // pushes the reflection slots back with it.
      p.Items.Last_Slot = 97;
      p.Further_Names.fill("");
    }
    for (auto& p : run.Model.Pattern_Data_Set.Elements) p.Items = {};
    for (auto& a : run.Model.Atom_Data_Set.Elements) a = {};
    run.Model.NPHASE = 2;
    // Atoms of the phases follow one another in a single table, so the counts 2 and 1 make row 3
    // the first atom of phase 2. Rows 1 and 3 share the label Fe1 on purpose of telling them apart
    // by phase.
    run.Model.NATM(1) = 2;
    run.Model.NATM(2) = 1;
    run.Model.Atom_Data_Set(1).Label = "Fe1";
    run.Model.Atom_Data_Set(2).Label = "O1";
    run.Model.Atom_Data_Set(3).Label = "Fe1";
    run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
    // While split, a slot keeps its parameter number in Number and its multiplier in Code. While
    // composed, Code holds both in one word and Number is ignored. Tests of composed words switch
    // this off themselves.
    run.Model.CODES_SPLIT = true;
    Clear_Read_State(run.Read);
  }
  // The run is shared, so the work arrays are released and the counts and the code form are put
  // back here instead of leaving them to the next user of the run.
  void TearDown() override {
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    run.Model.CODES_SPLIT = false;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 0;
  }
  Phase_Items_Type& Phase(std::int32_t p) { return run.Model.Phase_Data_Set(p).Items; }
  Phase_Pattern_Items_Type& In(std::int32_t p, std::int32_t q) { return run.Model.Phase_Pattern_Data(p, q).Items; }
  // For a blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty. Leading blanks stay, which is why the marker is compared as " ..?" with its blank in
  // front.
  static std::string Trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }
  // The name is formed into a field of fixed length and padded with blanks, so the size is checked
  // before trimming. The default of 20 is the narrow field in which long names are cut or marked.
  std::string Profile(std::int32_t p, std::int32_t s, std::int32_t q, std::size_t length = 20) {
    std::string n;
    PROFILE_PARAM_NAME(run.Model, p, s, q, n, length);
    EXPECT_EQ(n.size(), length);
    return Trim(n);
  }
  std::string Pattern(std::int32_t s, std::int32_t q, std::size_t length = 20) {
    std::string n;
    PATTERN_PARAM_NAME(run.Model, s, q, n, length);
    EXPECT_EQ(n.size(), length);
    return Trim(n);
  }
  std::string Atom(std::int32_t a, std::int32_t s, std::int32_t p, std::size_t length = 20) {
    std::string n;
    ATOM_PARAM_NAME(run.Model, a, s, p, n, length);
    EXPECT_EQ(n.size(), length);
    return Trim(n);
  }
  // The reference starts out default-constructed, so comparing the result with PARAM_REF{} shows
  // whether the parser filled in anything at all.
  PARAM_REF Parse(const std::string& name, std::int32_t& status) {
    PARAM_REF r;
    PARSE_PARAM_NAME(run.Model, run.Codes, name, r, status);
    return r;
  }
};

// ----------------------------------------------------------------------------
// Profile names
// ----------------------------------------------------------------------------

TEST_F(Names_Test, ProfileNamesByColumnAndProfileFunction) {
  // One slot can carry several names, and these columns pick among them. Slot 23 is Dom_x9 with
  // irf 4 and three domains, Scale10 with irf 4 and no domains, and Strain6 with irf 0.
  struct Case {
    std::int32_t irf, domains, uni, npr, mods, slot;
    const char* name;
  };
  // An empty name means the field stays blank, as for slot 98 when Last_Slot is 97 and nothing
  // follows it. The shift names show how a number follows from the slot: with mods 2 it is the
  // slot less 63, so 70 gives Shf7 and 84 gives Shf21, while mods -100 turns 84 into D4_Shf15.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, "Scale_ph1_pat1"},       {4, 3, 0, 0, 0, 23, "Dom_x9_ph1_pat1"},
      {4, 0, 0, 0, 0, 23, "Scale10_ph1_pat1"},    {0, 0, 0, 0, 0, 23, "Strain6_ph1_pat1"},
      {-4, 0, 0, 0, 0, 2, "Bover_ph1_pat1"},      {4, 0, 0, 0, 0, 2, "Scale2_ph1_pat1"},
      {4, 2, 0, 0, 0, 2, "Dom_x1_ph1_pat1"},      {0, 0, 0, 0, 0, 3, "U-Cagl_ph1_pat1"},
      {0, 0, 0, 11, 0, 3, "U-left_ph1_pat1"},     {0, 0, 1, 0, 0, 3, "Sig-2_ph1_pat1"},
      {0, 0, 2, 0, 0, 3, ""},                     {0, 0, 0, 7, 0, 17, ""},
      {0, 0, 0, 5, 0, 17, "EtaPV_ph1_pat1"},      {0, 0, 0, 6, 0, 17, "MPears_ph1_pat1"},
      {0, 0, 0, 7, 0, 41, "SL_asym_ph1_pat1"},    {0, 0, 0, 5, 0, 41, "Shp1_ph1_pat1"},
      {0, 0, 1, 7, 0, 41, "TOF_Abs1_ph1_pat1"},   {4, 0, 1, 0, 0, 35, "Beta0_ph1_pat1"},
      {4, 0, 0, 0, 0, 35, "x-Lamb1_2_ph1_pat1"},  {4, 0, 0, 0, 0, 40, ""},
      {0, 0, 0, 0, 100, 64, "D2_Shf1_ph1_pat1"},  {0, 0, 0, 0, -100, 84, "D4_Shf15_ph1_pat1"},
      {0, 0, 0, 0, 2, 84, "Shf21_ph1_pat1"},      {0, 0, 0, 0, 2, 70, "Shf7_ph1_pat1"},
      {0, 0, 0, 0, 0, 85, "PO_MDol_1_ph1_pat1"},  {0, 0, 0, 0, 0, 94, "PO_Frac_5_ph1_pat1"},
      {0, 0, 0, 0, 0, 95, "phZero_ph1_pat1"},     {0, 0, 1, 0, 0, 46, "Gam-2_ph1_pat1"},
      {0, 0, 0, 0, 0, 46, "U-Rght_ph1_pat1"},     {0, 0, 0, 0, 0, 52, "Size2_ph1_pat1"},
      {0, 0, 0, 0, 0, 63, "Beta1t_ph1_pat1"},     {4, 0, 0, 0, 0, 39, "Chir_frac_ph1_pat1"},
      {0, 0, 1, 0, 0, 34, "Z1_ph1_pat1"},         {0, 0, 0, 0, 0, 34, "G-Size_ph1_pat1"},
      {0, 0, 0, 0, 0, 0, "PAR_unknown_ph1_pat1"}, {0, 0, 0, 0, 0, 98, ""},
      {0, 0, 0, 0, 0, 11, "Cell_F_ph1_pat1"},     {4, 5, 0, 0, 0, 38, "Dom_x23_ph1_pat1"},
  };
  // Each case writes all five settings before asking for the name, so no case depends on what the
  // one before it left behind.
  for (const Case& c : cases) {
    In(1, 1).Irf = static_cast<Reflection_List>(c.irf);
    In(1, 1).Npr = Shape_Of(c.npr);
    Phase(1).N_Domains = c.domains;
    Phase(1).ModS = static_cast<ks::Shift_Model>(c.mods);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    EXPECT_EQ(Profile(1, c.slot, 1), c.name) << "slot " << c.slot << " irf " << c.irf << " uni " << c.uni;
  }
}

TEST_F(Names_Test, ProfileSuffixAndNamesThatDoNotFit) {
  run.Model.NPHASE = 16;
  EXPECT_EQ(Profile(10, 1, 1), "Scale_ph10_pat1");
  EXPECT_EQ(Profile(16, 39, 80), "Shift2_ph16_pat80");
  EXPECT_EQ(Profile(16, 94, 80), "PO_Frac_5_ph16_pat80");  // 20 characters exactly
  // PAR_unknown takes 11 characters, _ph10 five and _pat1 five, which makes 21 and is one too
  // many. The whole name then gives way to the marker, while the field of 30 two lines below holds
  // it complete.
  EXPECT_EQ(Profile(10, 0, 1), " ..?");                     // one piece that does not fit
  EXPECT_EQ(Profile(1, 0, 10), " ..?");
  EXPECT_EQ(Profile(10, 0, 1, 30), "PAR_unknown_ph10_pat1");
  // A short field cuts a numbered base after its number.
  EXPECT_EQ(Profile(1, 23, 1, 12), "Strain6 ..?");
  EXPECT_EQ(Profile(1, 96, 1, 10), "phSyCos_ph");  // joined names are cut without marker
}

// Slots above the fixed 97 belong first to the further parameters of the phase and then to its
// special reflections, five slots to a reflection in the order DHG2, DHLo, Shft, DUS1, DYG2.
TEST_F(Names_Test, FurtherParametersAndSpecialReflections) {
  Phase(1).Furth = 2;
  Phase(1).Last_Slot = 99;
  // Further_Names counts from 0 and slots count from 1, so the name of slot 98 stands at index 97.
  run.Model.Phase_Data_Set(1).Further_Names[97] = "Amp_GM1";
  run.Model.Phase_Data_Set(1).Further_Names[98] = "A_very_long_nm";
  EXPECT_EQ(Profile(1, 98, 1), "Amp_GM1_ph1_pat1");
  EXPECT_EQ(Profile(1, 99, 1), "A_very_long_nm_ph1_p");  // cut at the field without marker
  EXPECT_EQ(Profile(1, 100, 1), "");                    // no special reflections
  In(1, 1).Nsp_Ref = 2;
  // Slot 100 follows Last_Slot 99 and so starts reflection 1. The 20-character field yields the
  // marked form here, so the complete reflection names are checked in a field of 30.
  EXPECT_EQ(Profile(1, 100, 1), "DHG2_ref1 ..?");
  EXPECT_EQ(Profile(1, 100, 1, 30), "DHG2_ref1_ph1_pat1");
  EXPECT_EQ(Profile(1, 106, 1, 30), "DHLo_ref2_ph1_pat1");
  EXPECT_EQ(Profile(1, 109, 1, 30), "DYG2_ref2_ph1_pat1");
  // Without the two further parameters each reflection slot moves down by two: DYG2 of reflection
  // 2 goes from 109 to 107, which is 97 + 5 + 5.
  Phase(1).Furth = 0;
  Phase(1).Last_Slot = 97;
  EXPECT_EQ(Profile(1, 98, 1), "DHG2_ref1 ..?");
  EXPECT_EQ(Profile(1, 105, 1, 30), "Shft_ref2_ph1_pat1");
  EXPECT_EQ(Profile(1, 107, 1, 30), "DYG2_ref2_ph1_pat1");
  // The second phase counts its reflections on from those of the first in the pattern.
  In(1, 1).Nsp_Ref = 3;
  In(2, 1).Nsp_Ref = 1;
  // The three reflections of phase 1 take up 15 slots after 97, so slot 113 is the first of phase
  // 2 and its reflection is numbered 4, not 1.
  EXPECT_EQ(Profile(2, 97 + 15 + 1, 1, 30), "DHG2_ref4_ph2_pat1");
}

// ----------------------------------------------------------------------------
// Pattern names
// ----------------------------------------------------------------------------

TEST_F(Names_Test, PatternNames) {
  // The unit of the pattern decides the family of names: 10 brings the Laue names, and slot 9 is
  // Lambda for 0 but TOF_2Theta for 1.
  struct Case {
    std::int32_t uni, slot, pattern;
    const char* name;
  };
  run.Model.NPATTERNS = 80;
  // Background numbers start from 0 at slot 14, so slot 113 is Bck_99 and slot 114 is Bck_100,
  // where the number grows to three digits. In a Laue pattern the flux number is the slot less 40,
  // so 65 gives 25 and 400 gives 360. Slot 0 has a fallback name in an ordinary pattern and none
  // in a Laue pattern.
  for (const Case& c : {Case{0, 1, 10, "Zero_pat10"}, {0, 14, 1, "Bck_0_pat1"}, {0, 26, 3, "Bck_12_pat3"},
                        {0, 113, 1, "Bck_99_pat1"}, {0, 114, 1, "Bck_100_pat1"}, {0, 0, 1, "GLB_unknown_pat1"},
                        {0, 2, 1, "SyCos_pat1"}, {1, 2, 1, "Dtt1_pat1"}, {1, 9, 1, "TOF_2Theta_pat1"},
                        {0, 9, 1, "Lambda_pat1"}, {2, 13, 12, "Lambda_rat_pat12"}, {10, 1, 3, "Laue_DEff_1_pat3"},
                        {10, 13, 3, "Laue_Abs_1_pat3"}, {10, 400, 3, "Laue_flux_360_pat3"}, {10, 0, 3, ""},
                        {10, 65, 2, "Laue_flux_25_pat2"}, {10, 12, 1, "Laue_Abs_0_pat1"},
                        {10, 400, 80, "Laue_flux_360_pat80"}}) {
    run.Model.Pattern_Data_Set(c.pattern).Items.Uni = static_cast<X_Unit>(c.uni);
    EXPECT_EQ(Pattern(c.slot, c.pattern), c.name) << c.slot;
  }
}

// The format is written in Fortran style, with one digit count for each number. The cases sit on
// both sides of 9 to 10 and of 99 to 100, where a width changes.
TEST(Pair_Format, WidthsOfBothNumbers) {
  struct Case {
    std::int32_t a, b;
    const char* format;
  };
  for (const Case& c : {Case{1, 1, "(a,i1,a,i1) "}, {9, 10, "(a,i1,a,i2) "}, {10, 9, "(a,i2,a,i1) "},
                        {99, 80, "(a,i2,a,i2) "}, {100, 1, "(a,i3,a,i1) "}, {360, 12, "(a,i3,a,i2) "}}) {
    // The string starts with a shorter format for one number, so the comparison shows that it is
    // replaced as a whole and brought to 12 characters with a trailing blank.
    std::string f = "(a,i1)";
    CHOOSE_PAIR_FORMAT(c.a, c.b, f);
    EXPECT_EQ(f, c.format) << c.a << " " << c.b;
  }
  // A first number of 0 has no matching width, and the format passed in has to come back
  // unchanged.
  std::string f = "(a,i2)      ";
  CHOOSE_PAIR_FORMAT(0, 5, f);
  EXPECT_EQ(f, "(a,i2)      ");
}

// ----------------------------------------------------------------------------
// Atom, propagation-vector and domain names
// ----------------------------------------------------------------------------

TEST_F(Names_Test, AtomNamesByPhaseKind) {
  // The kind of phase, the symmetry input, the helix model and a value of the atom itself all take
  // part in choosing an atom name, so each case sets the four together.
  struct Case {
    std::int32_t jbt, isy, hel;
    float magph;
    std::int32_t slot;
    const char* name;
  };
  // Slot 12 is Mphas for kinds 1 and 10, but X_RGB for -1 and -10 and for kind 0 with isy -2.
  // Form-factor numbers are the slot less 18, so 28 gives FF10. For kinds 7 and -7 the wave names
  // begin at slot 21 with six slots to each bracketed number: 21 + 3 * 6 + 5 = 44 is Msin_z[4],
  // and the U names start at 45.
  const Case cases[] = {
      {0, 0, 0, 0.0f, 1, "X_Fe1_ph1"},        {0, 0, 0, 0.0f, 4, "Biso_Fe1_ph1"},
      {1, 0, 0, 0.0f, 12, "Mphas_Fe1_ph1"},   {10, -2, 0, 0.0f, 12, "Mphas_Fe1_ph1"},
      {-1, 0, 0, 0.0f, 12, "X_RGB_Fe1_ph1"},  {-10, 0, 0, 0.0f, 12, "X_RGB_Fe1_ph1"},
      {-6, 0, 0, 1.0f, 6, "Rx_Fe1_ph1"},      {-6, 0, 0, 1.5f, 6, "Rmom_Fe1_ph1"},
      {-6, 0, 0, 1.5f, 8, "RThet_Fe1_ph1"},   {-6, 0, 0, 1.0f, 8, "Rz_Fe1_ph1"},
      {5, 0, 0, 0.0f, 8, "Mphas_Fe1_ph1"},    {-5, 0, 0, 0.0f, 8, "PhRGB_Fe1_ph1"},
      {0, -2, 2, 0.0f, 7, "C2_Fe1_ph1"},      {4, -2, 0, 0.0f, 13, "C7_Fe1_ph1"},
      {4, 0, 0, 0.0f, 13, "Y_RGB_Fe1_ph1"},   {1, 0, 2, 0.0f, 11, "Iz_Fe1_ph1"},
      {1, 0, 2, 0.0f, 10, "HThet_Fe1_ph1"},   {1, -2, 0, 0.0f, 12, "Mphas_Fe1_ph1"},
      {0, -2, 0, 0.0f, 12, "X_RGB_Fe1_ph1"},  {0, 0, 0, 0.0f, 19, "FF1_Fe1_ph1"},
      {0, 0, 0, 0.0f, 27, "FF9_Fe1_ph1"},     {0, 0, 0, 0.0f, 28, "FF10_Fe1_ph1"},
      {0, 0, 0, 0.0f, 68, "FF50_Fe1_ph1"},    {7, 0, 0, 0.0f, 19, ""},
      {7, 0, 0, 0.0f, 20, ""},                {7, 0, 0, 0.0f, 21, "Mcos_x[1]_Fe1_ph1"},
      {7, 0, 0, 0.0f, 27, "Mcos_x[2]_Fe1_ph1"}, {7, 0, 0, 0.0f, 44, "Msin_z[4]_Fe1_ph1"},
      {7, 0, 0, 0.0f, 45, "Ucos_x[1]_Fe1_ph1"}, {-7, 0, 0, 0.0f, 23, "MThetaCos[1]_Fe1_ph1"},
      {-7, 0, 0, 0.0f, 6, "Mom_Fe1_ph1"},     {7, 0, 0, 0.0f, 8, "Mz_Fe1_ph1"},
      {0, 0, 0, 0.0f, 0, ""},                 {0, 0, 0, 0.0f, 17, "bet13_Fe1_ph1"},
      {0, 0, 0, 0.0f, 15, "bet33_Fe1_ph1"},   {2, 0, 0, 0.0f, 9, "Dm_In_Fe1_ph1"},
  };
  for (const Case& c : cases) {
    Phase(1).Jbt = Kind_Of(c.jbt);
    Phase(1).Isy = static_cast<Symmetry_Input>(c.isy);
    Phase(1).Hel = static_cast<Helix_Model>(c.hel);
    // This input is a refined value and not a setting. With kind -6, slot 6 is Rx at 1.0 and Rmom
    // at 1.5, so the name can change as the value does.
    run.Model.ATOM_PARAMS(1, Atom_Slot::MagPh).Value = c.magph;
    EXPECT_EQ(Atom(1, c.slot, 1), c.name) << "jbt " << c.jbt << " slot " << c.slot;
  }
  Phase(1).Jbt = Kind_Of(-7);
  EXPECT_EQ(Atom(1, 68, 1), "UThetaSin[4]_Fe1_ph1");  // 20 characters exactly
  run.Model.Atom_Data_Set(1).Label = "Fe12";
  // MThetaCos[1] takes 12 characters, _Fe12 five and _ph three, which fills the field exactly and
  // leaves no room for the phase number.
  EXPECT_EQ(Atom(1, 23, 1), "MThetaCos[1]_Fe12_ph");
  run.Model.Atom_Data_Set(1).Label = "Fe123";
  // One more character in the label makes the part up to _ph 21 characters long, so the marker
  // replaces it.
  EXPECT_EQ(Atom(1, 23, 1), " ..?");
  Phase(1).Jbt = Kind_Of(0);
  run.Model.Atom_Data_Set(1).Label = "Mn1abc";
  EXPECT_EQ(Atom(1, 5, 1), "Occ_Mn1abc_ph1");
  run.Model.NPHASE = 16;
  // The label is taken from the atom row and the phase number from the argument, so row 3 can be
  // asked for under phases 9 and 10 to cross the change from one digit to two.
  EXPECT_EQ(Atom(3, 1, 9), "X_Fe1_ph9");
  EXPECT_EQ(Atom(3, 1, 10), "X_Fe1_ph10");
}

TEST(Vector_And_Domain_Names, WidthsAndUnknownKinds) {
  struct Case {
    // Wrapping each call in a function lets vector and domain names share one table although they
    // come from different routines. Neither routine needs the model, so this test works without
    // the fixture.
    std::function<void(std::string&, std::size_t)> form;
    std::size_t length;
    const char* name;
  };
  // The inner lambda copies the three numbers, because it is called from the loop after the outer
  // call has returned and its parameters are gone.
  const auto pvk = [](std::int32_t p, std::int32_t v, std::int32_t c) {
    return [=](std::string& n, std::size_t l) { PVK_PARAM_NAME(p, v, c, n, l); };
  };
  const auto dom = [](std::int32_t p, std::int32_t k, std::int32_t d) {
    return [=](std::string& n, std::size_t l) { MAGDOM_PARAM_NAME(p, k, d, n, l); };
  };
  // Components outside 1 to 3 and kinds outside 1 to 2 fall back to an unknown name that still
  // carries the vector or domain number. Pop_Chir_MagD_10_ph is 19 characters long, so phase 10
  // would need 21: in a field of 20 the number is dropped whole and not cut to a single digit.
  const Case cases[] = {
      {pvk(1, 1, 1), 20, "Kx_1_ph1"},          {pvk(10, 2, 3), 20, "Kz_2_ph10"},
      {pvk(3, 12, 2), 20, "Ky_12_ph3"},        {pvk(1, 1, 4), 20, "PVK_unknown1_ph1"},
      {pvk(16, 12, 0), 20, "PVK_unknown12_ph16"}, {pvk(1, 100, 1), 20, "Kx_100_ph1"},
      {dom(1, 1, 3), 20, "Pop_MagD_3_ph1"},    {dom(2, 2, 1), 20, "Pop_Chir_MagD_1_ph2"},
      {dom(1, 3, 4), 20, "PMagD_unknown4_ph1"}, {dom(10, 2, 10), 20, "Pop_Chir_MagD_10_ph"},
      {dom(10, 2, 10), 30, "Pop_Chir_MagD_10_ph10"},
  };
  for (const Case& c : cases) {
    std::string n;
    c.form(n, c.length);
    ASSERT_EQ(n.size(), c.length);
    EXPECT_EQ(n.substr(0, n.find_last_not_of(' ') + 1), c.name);
  }
}

// ----------------------------------------------------------------------------
// The walk of SET_PARAM_NAMES
// ----------------------------------------------------------------------------

TEST_F(Names_Test, EachNumberTakesTheNameOfItsFirstSlot) {
  // The text "old" marks entries the walk does not touch, so the checks below can tell an entry
  // left alone from one that was written.
  for (std::int32_t k = 1; k <= 10; ++k) run.Lsq.NAMPAR(k).Set("old");
  // The slots that share a number are filled to compete with each other, so the expected names
  // spell out the order of the walk. Number 1 is carried by the same cell edge in both patterns,
  // and pattern 1 wins.
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 1).Number = 1;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Cell_a, 2).Number = 1;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, 2).Number = 2;
  run.Model.ATOM_PARAMS(3, Atom_Slot::X).Number = 2;  // the atom is visited before every profile slot
  run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 1, 1).Number = 3;
  run.Model.PHASE_PARAMS(2, Phase_Slot::Asy1, 2).Number = 3;  // profile slots of pattern 2 come after pattern 1's own
  run.Model.KVEC_PARAMS(1, 1, 2).Number = 4;
  Phase(1).Nvk = 1;
  run.Model.ATOM_PARAMS(2, Atom_Slot::Biso).Number = 4;  // phase 1's atoms come before its vectors
  Phase(2).Magdom_Set = 1;
  run.Model.MAGDOM_PARAMS(1).N_Domains = 2;
  // The indices count from 0, so this is kind 2 and domain 2, hence Pop_Chir_MagD_2. The phase in
  // the name comes from the phase that points to set 1, here phase 2. The number is stored as a
  // float.
  run.Model.MAGDOM_PARAMS(1).Number[1][1] = 5.0f;
  // Number 8 lies above the 5 names asked for below, so entry 8 has to keep its old text even
  // though the table has room for it.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 2).Number = 8;
  run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, 2).Number = -3;  // a negative number names nothing
  SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 5);
  EXPECT_EQ(run.Lsq.NAMPAR(1).Text(), "Cell_A_ph1_pat1");
  EXPECT_EQ(run.Lsq.NAMPAR(2).Text(), "X_Fe1_ph2");
  EXPECT_EQ(run.Lsq.NAMPAR(3).Text(), "Bck_0_pat1");
  EXPECT_EQ(run.Lsq.NAMPAR(4).Text(), "Biso_O1_ph1");
  EXPECT_EQ(run.Lsq.NAMPAR(5).Text(), "Pop_Chir_MagD_2_ph2");
  for (std::int32_t k = 6; k <= 10; ++k) EXPECT_EQ(run.Lsq.NAMPAR(k).Text(), "old") << k;  // beyond n or not carried
}

TEST_F(Names_Test, ComposedTablesNameTheNumbersOfTheirCodeWords) {
  run.Model.CODES_SPLIT = false;
  for (std::int32_t k = 1; k <= 4; ++k) run.Lsq.NAMPAR(k).Set("");
  // A composed word is ten times the number plus the multiplier, with the sign put on the whole.
  // So 21.0 is number 2 with multiplier 1, and -31.5 is number 3 with multiplier -1.5. Number 3
  // still gets its name, as no slot carries it with a positive multiplier.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Code = 21.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, 1).Code = 1.0f;  // multiplier only: number 0
  run.Model.GLOBAL_PARAMS(Global_Slot::SySin, 1).Code = -31.5f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zerot, 1).Number = 4;  // number fields are not read while composed
  SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 4);
  EXPECT_EQ(run.Lsq.NAMPAR(1).Text(), "");
  EXPECT_EQ(run.Lsq.NAMPAR(2).Text(), "Zero_pat1");
  EXPECT_EQ(run.Lsq.NAMPAR(3).Text(), "SySin_pat1");
  EXPECT_EQ(run.Lsq.NAMPAR(4).Text(), "");
}

TEST_F(Names_Test, ASharedNumberTakesTheNameOfItsFirstSlotWithAPositiveMultiplier) {
  // The slot a parameter is named after is the one whose value the numbering takes for the
  // parameter's: the first in the walk with a positive multiplier; the first slot when none
  // has one. Split tables give the multiplier in the code field, composed ones in the word.
  using Table = Refined_Slot_Type::Table;
  // The same A and B index either table, depending on Kind. The pattern is fixed at 1 and is
  // therefore not part of a carrier.
  struct Carrier {
    Table Kind;
    std::int32_t A, B;  // atom row and slot, or phase and slot (pattern 1)
    float Code;         // multiplier (split) or code word (composed)
  };
  struct Case {
    const char* Name;
    bool Split;
    std::vector<Carrier> Carriers;
    const char* Expected;
    // The slot Naming_Slots has to report. Its last field is the pattern for a profile slot and 0
    // for an atom slot, which belongs to no pattern.
    Refined_Slot_Type Slot;
  };
  // In the first case atom 1 comes first but has multiplier -1, so the walk passes it over and
  // atom 2 gives the name Occ_O1_ph1. In the third case no multiplier is positive, and the first
  // carrier, atom 2, is used after all.
  const Case cases[] = {
      {"an exchange, first carrier negative", true,
       {{Table::Atom, 1, Atom_Slot::Occ, -1.0f}, {Table::Atom, 2, Atom_Slot::Occ, 1.0f}, {Table::Atom, 3, Atom_Slot::Occ, 1.0f}},
       "Occ_O1_ph1", {Table::Atom, 2, Atom_Slot::Occ, 0}},
      {"a positive first carrier", true,
       {{Table::Atom, 1, Atom_Slot::Occ, 0.5f}, {Table::Atom, 2, Atom_Slot::Occ, -1.0f}}, "Occ_Fe1_ph1",
       {Table::Atom, 1, Atom_Slot::Occ, 0}},
      {"negative multipliers only", true,
       {{Table::Atom, 2, Atom_Slot::Biso, -1.0f}, {Table::Atom, 3, Atom_Slot::Biso, -0.5f}}, "Biso_O1_ph1",
       {Table::Atom, 2, Atom_Slot::Biso, 0}},
      {"a profile slot after a negative atom slot", true,
       {{Table::Atom, 3, Atom_Slot::Occ, -1.0f}, {Table::Phase, 1, Phase_Slot::Scale, 0.5f}}, "Scale_ph1_pat1",
       {Table::Phase, 1, Phase_Slot::Scale, 1}},
      {"composed code words", false,
       {{Table::Atom, 1, Atom_Slot::Occ, -61.0f}, {Table::Atom, 3, Atom_Slot::Occ, 61.0f}}, "Occ_Fe1_ph2",
       {Table::Atom, 3, Atom_Slot::Occ, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    run.Model.CODES_SPLIT = c.Split;
    run.Lsq.NAMPAR(6).Set("old");
    std::vector<Param_Slot_Type*> slots;
    for (const Carrier& k : c.Carriers) {
      Param_Slot_Type& slot =
          k.Kind == Table::Atom ? run.Model.ATOM_PARAMS(k.A, k.B) : run.Model.PHASE_PARAMS(k.A, k.B, 1);
      // In the composed case the number field is cleared, so that 6 can come from nowhere but the
      // code words: 61.0 is number 6 with multiplier 1.
      slot.Number = c.Split ? 6 : 0;
      slot.Code = k.Code;
      slots.push_back(&slot);
    }
    SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 6);
    EXPECT_EQ(run.Lsq.NAMPAR(6).Text(), c.Expected);
    // The result has one entry for each number up to n, and number 6 stands at index 5. A number
    // that no slot carries has an empty entry, as index 0 shows.
    const std::vector<std::optional<Refined_Slot_Type>> named = Naming_Slots(run.Model, 6);
    ASSERT_EQ(named.size(), 6u);
    EXPECT_EQ(named[5], c.Slot);
    EXPECT_FALSE(named[0]);
    // The carriers are emptied again, since a slot left with number 6 could come first in the walk
    // of the next case and take the name.
    for (Param_Slot_Type* slot : slots) *slot = {};
  }
  run.Model.CODES_SPLIT = true;
}

// The walk has two upper bounds, the number of names asked for and the size of the name table, and
// the smaller one has to hold. Asking for 4 names with room for 3 tests the second.
TEST_F(Names_Test, NamesStayWithinTheNameTable) {
  run.Limits.MaxPARAM = 3;
  // The arrays get their size when they are allocated, so the lower limit takes effect after they
  // have been released and allocated again.
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Number = 3;
  run.Model.GLOBAL_PARAMS(Global_Slot::SyCos, 1).Number = 4;
  SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 4);  // no entry beyond MaxPARAM is touched
  EXPECT_EQ(run.Lsq.NAMPAR(3).Text(), "Zero_pat1");
  // TearDown releases the arrays once more after this, so the release has to accept arrays that
  // are already gone.
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, 4);  // no table: nothing to write
}

// ----------------------------------------------------------------------------
// The list of all names
// ----------------------------------------------------------------------------

TEST_F(Names_Test, ListHoldsEveryRefinableSlotInItsOrder) {
  run.Model.NPATTERNS = 1;
  // Code 6 gives six background slots after the 13 fixed ones, so the pattern contributes 19
  // entries and the first atom starts at entry 20.
  Set_Background_Code(run.Model.Pattern_Data_Set(1).Items, 6);
  run.Model.Atom_Data_Set(1).Items.N_t = 2;  // 18 slots
  // 9 is not a known description, so this atom takes over the 18 slots of the atom before it.
  run.Model.Atom_Data_Set(2).Items.N_t = 9;  // as the atom before it
  run.Model.Atom_Data_Set(3).Items.N_t = 0;  // 5 slots
  Phase(2).Nvk = 2;
  std::int32_t count = -1;
  LIST_ALL_PARAM_NAMES(run.Model, run.Codes, count);
  // The terms stand in list order: pattern, atoms 1 to 3, two vectors with three components each,
  // and 1800 profile slots for each phase. The first three groups make 66 entries, so profile
  // names begin at 67 and those of phase 2 at 1867.
  const std::int32_t expected = (13 + 6) + 18 + 18 + 5 + 6 + 1800 * 2;
  ASSERT_EQ(count, expected);
  EXPECT_EQ(run.Codes.PARAM_NAME_LIST.Count(), count);
  // The size is checked for entries outside the list too: index 0 and count + 1 have to give a
  // blank field of 30 characters and not fail.
  const auto name = [&](std::int32_t i) {
    const std::string n = run.Codes.PARAM_NAME_LIST.Name(run.Model, i);
    EXPECT_EQ(n.size(), 30u);
    return n.substr(0, n.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(name(1), "Zero_pat1");
  EXPECT_EQ(name(19), "Bck_5_pat1");
  EXPECT_EQ(name(20), "X_Fe1_ph1");
  EXPECT_EQ(name(37), "bet23_Fe1_ph1");
  EXPECT_EQ(name(38), "X_O1_ph1");
  EXPECT_EQ(name(56), "X_Fe1_ph2");
  EXPECT_EQ(name(60), "Occ_Fe1_ph2");
  EXPECT_EQ(name(61), "Kx_1_ph2");
  EXPECT_EQ(name(66), "Kz_2_ph2");
  EXPECT_EQ(name(67), "Scale_ph1_pat1");
  EXPECT_EQ(name(67 + 1800), "Scale_ph2_pat1");
  EXPECT_EQ(name(count + 1), "");
  EXPECT_EQ(name(0), "");

  // Vectors of a phase whose count was given negative count half in the capacity, and the
  // list stops at it.
  Phase(2).Nvk_Marker = 1;
  Phase(2).Nvk = 100;
  LIST_ALL_PARAM_NAMES(run.Model, run.Codes, count);
  EXPECT_EQ(count, (13 + 6) + 3 * 50 + 1800 * 2 + 32 * 3);
  Set_Background_Code(run.Model.Pattern_Data_Set(1).Items, -4);  // Nba = -4: 18 background slots
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;                  // integrated intensities: atoms and 19 slots per phase
  LIST_ALL_PARAM_NAMES(run.Model, run.Codes, count);
  // Pattern and vector slots drop out of the list here. The atoms take entries 1 to 41, which
  // makes entry 42 the scale of phase 1 and the total 79.
  EXPECT_EQ(count, 18 + 18 + 5 + 19 * 2);
  EXPECT_EQ(name(1), "X_Fe1_ph1");
  EXPECT_EQ(name(42), "Scale_ph1_pat1");
  EXPECT_EQ(run.Codes.PARAM_NAME_LIST_STATUS, 0);
}

// An unknown description is normally filled in from the atom before. The first atom has none
// before it, so it adds no entries at all and the list goes straight on to atom 2.
TEST_F(Names_Test, AtomWithoutKnownDescriptionAndNoPredecessorIsLeftOut) {
  run.Model.NPATTERNS = 1;
  run.Model.NPHASE = 1;
  run.Model.Atom_Data_Set(1).Items.N_t = 7;
  run.Model.Atom_Data_Set(2).Items.N_t = 1;
  std::int32_t count = 0;
  LIST_ALL_PARAM_NAMES(run.Model, run.Codes, count);
  // SetUp cleared the pattern, which leaves it with 13 + 6 slots. Atom 2 adds 12 and the one phase
  // 1800, and since atom 1 adds nothing, entry 20 is already X_O1_ph1.
  EXPECT_EQ(count, 13 + 6 + 12 + 1800);
  EXPECT_EQ(run.Codes.PARAM_NAME_LIST.Name(run.Model, 20).substr(0, 8), "X_O1_ph1");
}

// ----------------------------------------------------------------------------
// The parser
// ----------------------------------------------------------------------------

TEST_F(Names_Test, ParserDecodesTheNamesOfEveryTable) {
  run.Model.NPATTERNS = 2;
  Phase(1).Nvk = 2;
  struct Case {
    const char* name;
    // Kind 1 is a pattern slot, 2 an atom slot, 3 a profile slot and 4 a vector component. Fields
    // that do not apply to the kind stay 0.
    PARAM_REF ref;  // kind, slot, atom, vector, phase, pattern
  };
  // Biso_Fe1_ph2 has to lead to row 3 although row 1 has the same label, so the phase narrows the
  // search for the atom. Scale10 must not be taken for Scale, nor Dtt1t for Dtt1. Numbers are
  // turned back into slots by the offsets used in naming: Strain12 is 17 + 12 = 29 and Bck_120 is
  // 14 + 120 = 134.
  const Case cases[] = {
      {"Scale10_ph2_pat1", {3, 23, 0, 0, 2, 1}},  {"Strain12_ph1_pat1", {3, 29, 0, 0, 1, 1}},
      {"Beta0t_ph1_pat1", {3, 61, 0, 0, 1, 1}},   {"Dtt1t_pat1", {1, 5, 0, 0, 0, 1}},
      {"Lambda_rat_pat2", {1, 13, 0, 0, 0, 2}},   {"Bck_5_pat2", {1, 19, 0, 0, 0, 2}},
      {"Kx_2_ph1", {4, 1, 0, 2, 1, 0}},           {"X_RGB_O1_ph1", {2, 12, 2, 0, 1, 0}},
      {"Zero_pat1", {1, 1, 0, 0, 0, 1}},          {"Biso_Fe1_ph2", {2, 4, 3, 0, 2, 0}},
      {"  scale_ph1_pat2", {3, 1, 0, 0, 1, 2}},   {"Size1_ph1_pat1", {3, 51, 0, 0, 1, 1}},
      {"U-Cagl_ph1_pat1", {3, 3, 0, 0, 1, 1}},    {"Shf7_ph1_pat1", {3, 70, 0, 0, 1, 1}},
      {"D4_Shf3_ph1_pat1", {3, 70, 0, 0, 1, 1}},  // not a name of this model: first slot of the group
      {"PO_Frac_2_ph1_pat1", {3, 88, 0, 0, 1, 1}}, {"FF10_O1_ph1", {2, 28, 2, 0, 1, 0}},
      {"Occ_O1_ph1", {2, 5, 2, 0, 1, 0}},         {"Bck_120_pat1", {1, 134, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the parser writes 0 itself on success and does not merely leave
    // the status alone.
    std::int32_t status = -1;
    EXPECT_EQ(Parse(c.name, status), c.ref) << c.name;
    EXPECT_EQ(status, 0) << c.name;
  }
}

// O1 is the beginning of O11, so a search that stopped at the first label that fits the start of
// the text would give atom 1 for Z_O11.
TEST_F(Names_Test, ParserFindsTheAtomWhoseNameItIs) {
  run.Model.Atom_Data_Set(1).Label = "O1";
  run.Model.Atom_Data_Set(2).Label = "O11";
  std::int32_t status = 0;
  EXPECT_EQ(Parse("Z_O11_ph1", status).atom, 2);
  EXPECT_EQ(Parse("Z_O1_ph1", status).atom, 1);
  // A moment name of a modulated phase comes back to its own slot, not to "Z_".
  Phase(1).Jbt = Kind_Of(7);
  EXPECT_EQ(Parse("Mz_O1_ph1", status), (PARAM_REF{2, 8, 1, 0, 1, 0}));
  EXPECT_EQ(Parse("Msin_z[4]_O11_ph1", status), (PARAM_REF{2, 44, 2, 0, 1, 0}));
  EXPECT_EQ(status, 0);
}

TEST_F(Names_Test, ParserRefusesWhatItCannotPlace) {
  In(1, 1).Nsp_Ref = 0;
  // Two vectors in phase 1 make Kx_3_ph1 the first number out of range, while phase 2 has none, so
  // even Kx_1_ph2 is refused.
  Phase(1).Nvk = 2;
  struct Case {
    const char* name;
    bool message;  // refused for a number outside its table
  };
  const Case cases[] = {
      {"Pop_MagD_1_ph1", false},    {"Nothing", false},           {"Biso_Xx9_ph1", false},
      {"DUS1_ref2_ph1_pat1", false}, {"DYG2_ref2_ph1_pat1", false}, {"Scale_ph3_pat1", true},
      {"Scale_ph0_pat1", true},     {"Scale_ph1_pat3", true},     {"Zero_pat81", true},
      {"Kx_3_ph1", true},           {"X_Fe1_ph17", true},         {"Bck_400_pat1", true},
      {"FF51_Fe1_ph1", true},       {"Zero_pat0", true},          {"Kx_1_ph2", true},
  };
  // A name that matches nothing is refused quietly. One that is recognised but has a number
  // outside its table also leaves a message that quotes the name. Both give status 1 and an empty
  // reference, so no half-filled result gets out.
  for (const Case& c : cases) {
    std::int32_t status = 0;
    EXPECT_EQ(Parse(c.name, status), PARAM_REF{}) << c.name;
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(run.Codes.Param_Name_Error, c.message) << c.name;
    if (c.message) {
      EXPECT_NE(run.Codes.Param_Name_Error_Text.find(c.name), std::string::npos) << run.Codes.Param_Name_Error_Text;
    }
  }
  // This is the text of the last case in the table, so a case added after Kx_1_ph2 changes what is
  // expected here. The upper bound is 0 because the phase has no vectors.
  EXPECT_EQ(run.Codes.Param_Name_Error_Text,
            " Propagation vector 1 of the parameter name \"Kx_1_ph2\" is outside 1 to 0");
}

// Digits that cannot be read give a status other than 0 and 1, which keeps them apart from names
// that were read but refused.
TEST_F(Names_Test, UnreadableNumbersAreReportedThroughTheStatus) {
  std::int32_t status = 0;
  // The pattern is read after the phase: the phase's failure is not hidden by it.
  PARAM_REF r = Parse("Scale_phX_pat1", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 1);
  EXPECT_EQ(r.phase, 0);
  r = Parse("Scale_ph1_pat?", status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(r.pattern, 0);
  Parse("Bck_x_pat1", status);
  EXPECT_NE(status, 0);
  // A name cut by the 20-character field has lost its phase number.
  Phase(1).Jbt = Kind_Of(-7);
  run.Model.Atom_Data_Set(1).Label = "Fe12";
  // This is the text ATOM_PARAM_NAME forms for slot 23 in a field of 20, so a name taken from such
  // a field cannot be relied on to lead back to its slot.
  Parse("MThetaCos[1]_Fe12_ph", status);
  EXPECT_NE(status, 0);
}

TEST_F(Names_Test, MalformedNamesAreNeverDecoded) {
  // The list covers missing numbers, missing bases, suffixes in the wrong order or given twice, a
  // phase number too large for 32 bits, and negative numbers. Bck_-20 would come out at 14 - 20 =
  // -6, below the first slot.
  for (const char* name : {"", " ", "_ph", "_pat", "_ph_pat", "_pat1_ph1", "Kx_", "Kx__ph", "Bck__pat1", "FF_",
                           "FF_Fe1_ph1", "Scale_ph_pat", "Scale_ph1_pat", "X__ph1 ..?", "Zero_pat1_pat2",
                           "Scale_ph99999999999_pat1", "Kx_-1_ph1", "Bck_-20_pat1",
                           "A_name_much_longer_than_thirty_characters_ph1_pat1"}) {
    std::int32_t status = 0;
    const PARAM_REF r = Parse(name, status);
    EXPECT_NE(status, 0) << '"' << name << '"';
    // Part of the reference may be filled in before the failure shows. Even then phase and pattern
    // have to stay between 0 and the counts of the model, so neither points beyond its table.
    EXPECT_TRUE(r.phase >= 0 && r.phase <= run.Model.NPHASE && r.pattern >= 0 && r.pattern <= run.Model.NPATTERNS)
        << name;
  }
}

TEST_F(Names_Test, SpecialReflectionsAndFurtherParametersParse) {
  In(1, 1).Nsp_Ref = 2;
  std::int32_t status = -1;
  // Each reflection takes five slots after 97, so reflection 2 covers 103 to 107: DHG2 comes
  // first, DUS1 fourth at 106 and DYG2 fifth at 107.
  EXPECT_EQ(Parse("DUS1_ref2_ph1_pat1", status).slot, 106);
  EXPECT_EQ(Parse("DYG2_ref2_ph1_pat1", status).slot, 107);
  EXPECT_EQ(Parse("DHG2_ref2_ph1_pat1", status).slot, 103);  // the name the model forms
  EXPECT_EQ(status, 0);
  Phase(1).Furth = 1;
  Phase(1).Last_Slot = 98;
  Phase(2).Furth = 2;
  Phase(2).Last_Slot = 99;
  run.Model.Phase_Data_Set(1).Further_Names[97] = "Amp1";
  // Both phases call slot 98 Amp1, while Amp2 exists in phase 2 alone. The parser therefore has to
  // look in the list of the phase named in the suffix.
  run.Model.Phase_Data_Set(2).Further_Names[97] = "Amp1";
  run.Model.Phase_Data_Set(2).Further_Names[98] = "Amp2";
  EXPECT_EQ(Parse("Amp2_ph2_pat1", status), (PARAM_REF{3, 99, 0, 0, 2, 1}));
  EXPECT_EQ(Parse("amp1_ph1_pat2", status), (PARAM_REF{3, 98, 0, 0, 1, 2}));
  // Bases are matched whatever their case; the suffix is found as the names write it.
  EXPECT_EQ(Parse("AMP2_PH2_PAT1", status).kind, 0);
  run.Model.Phase_Data_Set(2).Further_Names[98] = "Amp_long_name1";
  // The base itself contains underscores and ends in a digit, so it has to be compared whole and
  // not split at its first underscore or number.
  EXPECT_EQ(Parse("AMP_long_NAME1_ph2_pat1", status).slot, 99);
}

/// Every slot whose name is the first to be formed comes back to that slot, in a model of
/// every kind of phase and pattern, in both field widths.
TEST_F(Names_Test, EveryNameTheModelFormsParsesBackToItsSlot) {
  // The two patterns and phases are set up differently so that one pass reaches many name
  // families: both units, shift names, further parameters, reflections, vectors and the wave names
  // of kind -7.
  run.Model.Pattern_Data_Set(1).Items.Uni = X_Unit::Two_Theta;
  run.Model.Pattern_Data_Set(2).Items.Uni = X_Unit::Time_Of_Flight;
  In(1, 1).Npr = Shape_Of(7);
  In(1, 2).Irf = Reflection_List::Integrated;
  Phase(1).N_Domains = 0;
  Phase(1).ModS = static_cast<ks::Shift_Model>(100);
  Phase(1).Furth = 2;
  Phase(1).Last_Slot = 99;
  run.Model.Phase_Data_Set(1).Further_Names[97] = "Amp1";
  run.Model.Phase_Data_Set(1).Further_Names[98] = "Amp2";
  In(1, 1).Nsp_Ref = 2;
  In(2, 1).Nsp_Ref = 1;
  Phase(2).Jbt = Kind_Of(-7);
  Phase(2).Nvk = 3;
  Phase(2).N_Domains = 4;
  In(2, 2).Irf = Reflection_List::Integrated;
  std::int32_t checked = 0;
  for (std::size_t length : {std::size_t{20}, std::size_t{30}}) {
    // The list starts empty for each width, so a name formed in both fields is parsed once from
    // each, with its different padding.
    std::vector<std::string> seen;
    const auto check = [&](const std::string& n, const PARAM_REF& want) {
      const std::string t = n.substr(0, n.find_last_not_of(' ') + 1);
      // Blank fields belong to slots without a name, and a marked name has lost its text, so
      // neither can lead back to a slot.
      if (t.empty() || t.find("..?") != std::string::npos) return;
      // When several slots form the same name, the parser can return just one of them. The first
      // slot is the one expected, so later repeats are skipped.
      if (std::find(seen.begin(), seen.end(), t) != seen.end()) return;
      seen.push_back(t);
      std::int32_t status = -1;
      // The padded field is passed and not the trimmed text, so the parser also has to cope with
      // trailing blanks.
      EXPECT_EQ(Parse(n, status), want) << t;
      EXPECT_EQ(status, 0) << t;
      ++checked;
    };
    std::string n;
    for (std::int32_t p = 1; p <= 2; ++p) {
      // Atom rows run on across the phases: rows 1 and 2 belong to phase 1 and row 3 to phase 2.
      for (std::int32_t a = p == 1 ? 1 : 3; a <= (p == 1 ? 2 : 3); ++a)
        for (std::int32_t s = 1; s <= NAT_P; ++s) {
          ATOM_PARAM_NAME(run.Model, a, s, p, n, length);
          check(n, {2, s, a, 0, p, 0});
        }
      for (std::int32_t v = 1; v <= Phase(p).Nvk; ++v)
        for (std::int32_t c = 1; c <= 3; ++c) {
          PVK_PARAM_NAME(p, v, c, n, length);
          check(n, {4, c, 0, v, p, 0});
        }
    }
    for (std::int32_t q = 1; q <= 2; ++q) {
      for (std::int32_t p = 1; p <= 2; ++p)
        for (std::int32_t s = 1; s <= 140; ++s) {
          PROFILE_PARAM_NAME(run.Model, p, s, q, n, length);
          check(n, {3, s, 0, 0, p, q});
        }
      // Slots 1 to 40 are taken one by one, as the names change most there. After that every 37th
      // slot, from 77 on, samples the long numbered runs.
      for (std::int32_t s = 1; s <= NGL; s += (s < 40 ? 1 : 37)) {
        PATTERN_PARAM_NAME(run.Model, s, q, n, length);
        check(n, {1, s, 0, 0, 0, q});
      }
    }
  }
  // The check skips names it cannot use, so without this lower bound the test would still pass if
  // the naming routines returned nothing but blanks.
  EXPECT_GT(checked, 600);
}

}  // namespace
}  // namespace ks
