// Tests of the engine set-up and of the diffraction point-group symmetry.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

using testing::Pi;

// Builds small models, runs the set-up on them and checks both the derived tables and the
// refusals, then lets the engine find or confirm the diffraction symmetry. The models made here
// have n layer types that follow each other with equal probability 1/n, stacked straight along z;
// tests change single entries afterwards. Failures reach the tests as a false result or flag with
// console text, or as an Engine_Stop exception. GET_SYM finds a group from the intensities, while
// CHK_SYM starts from a given one and replaces it if it does not fit.
void Neutron_Model(Layer_Engine_State& st, std::ostringstream& out, int32_t n) {
  st.console = &out;
  testing::One_Atom_Layer(st, n, 2.5, 2.0);
  st.wavelength = 1.5406;
  testing::Neutron_Scatterer(st, 1.0);
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      st.alpha(j, i) = 1.0 / n;
      st.stack_vector(j, i) = {0.0, 0.0, 1.0};
    }
}

TEST(SetUp, ReciprocalConstantsAndSmallHelpers) {
  Layer_Engine_State st;
  st.cell_a = 2.0;
  st.cell_b = 3.0;
  st.cell_c = 4.0;
  st.cell_gamma = 2.0 * Pi / 3.0;
  RECIP_CONSTANTS(st);
  // The squared sine of 120 degrees is 0.75. The cross term is -2 cos(gamma) / (a b sin^2), and
  // with cos = -0.5 this becomes 1 / (6 * 0.75).
  const double sg2 = 0.75;
  EXPECT_NEAR(st.s_hh, 1.0 / (4.0 * sg2), 1e-15);
  EXPECT_NEAR(st.s_kk, 1.0 / (9.0 * sg2), 1e-15);
  EXPECT_NEAR(st.s_ll, 1.0 / 16.0, 1e-15);
  EXPECT_NEAR(st.s_hk, 1.0 / (6.0 * sg2), 1e-15);
  EXPECT_NEAR(st.r_hk, std::sqrt(st.s_hh * st.s_kk), 1e-15);
  EXPECT_DOUBLE_EQ(FRACTION_MOD_ONE(-0.3), 0.7);
  // A tiny negative number must give 0 and not 0.999999999, as it is a rounded zero.
  EXPECT_EQ(FRACTION_MOD_ONE(-1e-9), 0.0);
  EXPECT_NEAR(FRACTION_MOD_ONE(2.25), 0.25, 1e-15);
}

TEST(SetUp, BinaryPowerOfTheLayerCount) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  // The fraction is dropped: 1023 is ten binary ones, whereas rounding up to 1024 would need an
  // eleventh digit.
  ASSERT_TRUE(BINPOW(st, 1023.6f));
  EXPECT_EQ(st.power_top, 10);
  for (int32_t k = 1; k <= 10; ++k) EXPECT_EQ(st.power_bits(k), 1);
  // 6 is 110 in binary. The digits are stored from the lowest up, so digit 1 is 0, digit 2 is 1
  // and the top is 3.
  ASSERT_TRUE(BINPOW(st, 6.0f));
  EXPECT_EQ(st.power_top, 3);
  EXPECT_EQ(st.power_bits(1), 0);
  EXPECT_EQ(st.power_bits(2), 1);
  Neutron_Model(st, out, 1);
  st.infinite_thickness = false;
  // OPTIMZ passes l_cnt + 1 to BINPOW, so 1023 layers ask for 1024, one past the largest exponent.
  // This agrees with the limit of 1022 layers in the message.
  st.l_cnt = 1023.0f;
  RECIP_CONSTANTS(st);
  bool ok = true;
  OPTIMZ(st, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find("  ERROR in BINPOW: Invalid exponent     1024"), std::string::npos);
  EXPECT_NE(out.str().find(" => ERROR returned by BINPOW to OPTIMZ\n    The argument passed was l_cnt+1 =   1024"),
            std::string::npos);
  // A count far beyond any integer (a refined layer count gone astray) or none at all is
  // refused before it is converted.
  for (const float bad : {1.0e30f, -1.0e30f, std::nanf("")}) {
    std::ostringstream said;
    st.console = &said;
    EXPECT_FALSE(BINPOW(st, bad)) << bad;
    EXPECT_EQ(st.power_top, 0);
    EXPECT_NE(said.str().find("  ERROR in BINPOW: Invalid exponent "), std::string::npos) << bad;
    EXPECT_NE(said.str().find("  Maximum No. of layers allowed =     1022"), std::string::npos) << bad;
  }
}

TEST(SetUp, TransitionsUncertaintyFactorsAndSequences) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 2);
  // The two small probabilities lie on either side of the cut: 5e-8 counts as forbidden, 1e-7 as
  // allowed. The diagonal entries are reduced by the same amounts so that each column still sums
  // to 1.
  st.alpha(2, 1) = 5e-8;
  st.alpha(1, 1) = 1.0 - 5e-8;
  st.alpha(1, 2) = 1e-7;
  st.alpha(2, 2) = 1.0 - 1e-7;
  ASSERT_TRUE(testing::Set_Up(st)) << out.str();
  EXPECT_FALSE(st.allowed_transition(2, 1));
  EXPECT_TRUE(st.allowed_transition(1, 2));
  EXPECT_TRUE(st.all_C_zero);
  EXPECT_TRUE(st.uniform_Rz);
  // C12 too large on a forbidden pair passes, on an allowed one stops.
  st.C11(2, 1) = st.C22(2, 1) = 0.01;
  st.C12(2, 1) = 1.0;
  bool ok = true;
  OPTIMZ(st, ok);
  EXPECT_TRUE(ok);
  st.C11(1, 2) = st.C22(1, 2) = 0.01;
  st.C12(1, 2) = 1.0;
  OPTIMZ(st, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find(" ERROR: Non-physical interlayer uncertainty factor C12\n        for stacking from layer  2 to  1\n"
                           "        It is too large relative to C11 and C22"),
            std::string::npos);
  // A forbidden stacking in an explicit sequence stops the run with the closing prompt due.
  Layer_Engine_State seq;
  Neutron_Model(seq, out, 2);
  // Layer 1 follows either layer with certainty and layer 2 follows none. The sequence 1, 2, 1
  // therefore breaks at its first step.
  seq.alpha(1, 1) = seq.alpha(1, 2) = 1.0;
  seq.alpha(2, 1) = seq.alpha(2, 2) = 0.0;
  seq.recursive_stacking = false;
  seq.explicit_stacking = true;
  seq.l_cnt = 3.0f;
  seq.layer_sequence(1) = seq.layer_sequence(3) = 1;
  seq.layer_sequence(2) = 2;
  RECIP_CONSTANTS(seq);
  ok = true;
  try {
    OPTIMZ(seq, ok);
    // This line is reached only if OPTIMZ returns, which would mean that the forbidden step went
    // unnoticed.
    ADD_FAILURE() << "no stop";
  } catch (const Engine_Stop& stop) {
    EXPECT_TRUE(stop.Finish_Prompt);
    EXPECT_TRUE(stop.Written);
    EXPECT_STREQ(stop.what(), " ERROR: Layer  2 cannot stack after layer  1");
  }
  // With a count of 1 there is no pair of neighbours to check, so the same sequence now passes.
  seq.l_cnt = 1.0f;
  ok = true;
  OPTIMZ(seq, ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(seq.single_layer_sequence);
}

TEST(SetUp, AtomOverlapAndWedgeReset) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Model(st, out, 1);
  st.layer_symmetry(1) = CENTROSYMMETRIC;
  ASSERT_TRUE(testing::Set_Up(st));
  testing::One_Atom_Layer(st, 1, 2.5, 2.0);
  st.layer_symmetry(1) = CENTROSYMMETRIC;
  st.n_atoms(1) = 2;
  st.atom_name(2, 1) = "O";
  st.atom_pos(2, 1) = {0.999, 0.5, 0.3};
  // An atom at the inversion centre coincides with its own inverted image, so the warning names
  // atom 1 twice and adds its occupancy to itself, 1 + 1 = 2.
  st.atom_pos(1, 1) = {0.0, 0.0, 0.0};
  EXPECT_EQ(CHK_ATOM_OVERLAP(st), 1);
  EXPECT_NE(out.str().find(" WARNING: Atom Cu (number   1) and atom Cu (number   1)\n"
                           "          (inverted) are too close in layer  1\n"
                           " Their combined occupancy is   2.0000    "),
            std::string::npos)
      << out.str();
  // Both vertical mirrors are claimed together with group code 3. SET_WEDGE must settle such a
  // conflict by falling back to -1, code 1, and changing the point-group name with it.
  st.symmetry_code = 3;
  st.mirror_hl = st.mirror_kl = true;
  SET_WEDGE(st);
  EXPECT_EQ(st.symmetry_code, 1);
  EXPECT_EQ(st.point_group, "-1          ");
  EXPECT_NE(out.str().find(" => Orvenda is confused about vertical mirrors.\n => To be safe, symmetry is being set to -1"),
            std::string::npos);
}

TEST(PointGroup, SubtractiveGeneratorRestartsWithANegativeSeed) {
  Layer_Engine_State st;
  int32_t seed = -1;
  std::vector<double> first;
  for (int i = 0; i < 5; ++i) first.push_back(UNIFORM_RANDOM(st, seed));
  EXPECT_EQ(seed, 1);
  // Setting the seed negative again restarts the generator, which then repeats its first five
  // numbers exactly. With the seed left at 1 it would continue the sequence.
  seed = -1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(UNIFORM_RANDOM(st, seed), first[static_cast<size_t>(i)]);
  for (double u : first) {
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

struct Symmetry_Case {
  const char* name;
  // A plain function pointer takes both the fixture's models and the lambdas below, as these
  // capture nothing.
  void (*model)(Layer_Engine_State&);
  int32_t code;
  // The symbol is padded with blanks to twelve characters, as the engine stores it, because the
  // whole string is compared.
  const char* symbol;
};

TEST(PointGroup, FoundFromTheIntensities) {
  // The cells decide what can be expected. Equal edges at 90 degrees with straight stacking give
  // the fourfold group, while edges of 3.0 and 3.5 at 100 degrees leave only 2/M(1).
  const Symmetry_Case cases[] = {
      {"fcc", testing::Fcc_Model, 6, "-3M         "},
      {"hcp", testing::Hcp_Model, 10, "6/MMM       "},
      {"square layer stacked straight",
       [](Layer_Engine_State& s) {
         testing::One_Atom_Layer(s, 1, 3.0, 3.0);
         s.cell_gamma = Pi / 2.0;
         s.alpha(1, 1) = 1.0;
         s.stack_vector(1, 1) = {0.0, 0.0, 1.0};
       },
       8, "4/MMM       "},
      {"oblique cell",
       [](Layer_Engine_State& s) {
         testing::One_Atom_Layer(s, 1, 3.0, 3.5);
         s.cell_gamma = 100.0 * Pi / 180.0;
         s.alpha(1, 1) = 1.0;
         s.stack_vector(1, 1) = {0.0, 0.0, 1.0};
       },
       2, "2/M(1)      "},
  };
  for (const Symmetry_Case& c : cases) {
    Layer_Engine_State st;
    std::ostringstream out;
    st.console = &out;
    c.model(st);
    st.wavelength = 1.5406;
    ASSERT_TRUE(testing::Read_Data_File(st));
    ASSERT_TRUE(testing::Set_Up(st)) << out.str();
    bool ok = true;
    EXPECT_EQ(GET_SYM(st, ok), c.code) << c.name;
    EXPECT_TRUE(ok);
    EXPECT_EQ(st.point_group, c.symbol) << c.name;
    // A second call on the same state must give the same answer, so the search may not depend on
    // what the first one left behind.
    EXPECT_EQ(GET_SYM(st, ok), c.code) << c.name << " (same draws)";
  }
}

TEST(PointGroup, GivenGroupIsCheckedAgainstTheCell) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  testing::One_Atom_Layer(st, 1, 4.0, 3.0);
  // The edges 4.0 and 4.1 at a right angle rule out the fourfold group, which needs a = b, but
  // still allow MMM, code 4.
  st.cell_b = 4.1;
  st.cell_gamma = Pi / 2.0;
  st.alpha(1, 1) = 1.0;
  st.stack_vector(1, 1) = {0.0, 0.0, 1.0};
  st.wavelength = 1.5406;
  ASSERT_TRUE(testing::Read_Data_File(st));
  ASSERT_TRUE(testing::Set_Up(st));
  // The group is claimed only after the set-up, just before the check that should reject it.
  st.symmetry_code = 8;
  st.point_group = "4/MMM       ";
  bool ok = true;
  CHK_SYM(st, ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(out.str().find(" The cell a and b dimensions,   4.000 Angstroms by   4.100 Angstroms,\n"
                           "    are inconsistent with point group symmetry '4/MMM'\n Re-evaluating diffraction symmetry"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(st.symmetry_code, 4);
  // The stream is emptied so that the next search sees only the text of the following call.
  out.str("");
  st.symmetry_code = 4;
  st.point_group = "MMM         ";
  CHK_SYM(st, ok);
  EXPECT_NE(out.str().find(" => The diffraction data fits the point group symmetry 'MMM'\n    with a tolerance "),
            std::string::npos)
      << out.str();
  out.str("");
  // With no trials no intensities are compared, so no deviation is found and CHK_SYM reports the
  // best tolerance. GET_SYM, having nothing to go by, returns code 1.
  st.n_trials = 0;
  st.symmetry_code = 2;
  CHK_SYM(st, ok);
  EXPECT_NE(out.str().find("    with a tolerance better than one part in a million."), std::string::npos);
  EXPECT_EQ(GET_SYM(st, ok), 1);
}

}  // namespace
}  // namespace stravel
