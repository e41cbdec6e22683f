// Tests of the named list of refined quantities: names built from the codes, and values
// carried back into the model and the engine by name, wide atom numbers included.
#include <gtest/gtest.h>

#include <memory>

#include "programs/stravel/stacking_model.hpp"
#include "programs/stravel/tests/svl_fixture.hpp"

namespace stravel {
namespace {

using testing::Fcc_Lines;
using testing::Read;
using testing::Replaced;

// The model the reader fills and the engine state copied from it. The tests hold both because
// APPLY_PARAMETERS writes a refined value to each, sometimes in different units.
struct Both {
  std::unique_ptr<Stacking_Model_Type> m = std::make_unique<Stacking_Model_Type>();
  std::unique_ptr<Layer_Engine_State> e = std::make_unique<Layer_Engine_State>();
};

// Takes only the first n_named entries, since refined_name can be longer than the names in use.
std::vector<std::string> Names(const Stacking_Model_Type& m) {
  return {m.refined_name.begin(), m.refined_name.begin() + m.n_named};
}

TEST(RefinedNames, TiesTwoAtomsToOneParameterWithOppositeMultipliers) {
  Both b;
  // The replacement gives layer 2 an atom of its own in place of "= 1", so that the two x codes,
  // 11 and -11, can share parameter 1 with multipliers 1 and -1.
  auto lines = Replaced(Fcc_Lines(), "LAYER 2", "LAYER 2\nLSYM NONE\nATOM CU 1 0.1 0 0 0.5 1.0\n-11 0 0 0 0");
  lines = testing::With_Codes(lines, "ATOM", "11 0 0 0 0");
  ASSERT_TRUE(Read(*b.m, lines)) << b.m->Err_Svl_Mess;
  EXPECT_EQ(b.m->n_refined, 1);
  EXPECT_EQ(Names(*b.m), (std::vector<std::string>{"pos_x0101", "pos_x0102"}));
  EXPECT_FLOAT_EQ(b.m->refined_mult[0], 1.0f);
  EXPECT_FLOAT_EQ(b.m->refined_mult[1], -1.0f);
  COPY_MODEL_TO_ENGINE(*b.m, *b.e);
  const float shift = 0.01f;
  // One value per name, not per free parameter, in the order of refined_name: 0 + 0.01 and 0.1 -
  // 0.01.
  std::vector<float> v = {b.m->refined_value[0] + shift, b.m->refined_value[1] - shift};
  APPLY_PARAMETERS(*b.m, *b.e, v);
  EXPECT_FLOAT_EQ(b.m->atom_pos(1, 1)[0], 0.01f);
  EXPECT_FLOAT_EQ(b.m->atom_pos(1, 2)[0], 0.09f);
  // The engine holds atom positions times 2 pi, and SCALE_LAYER_ATOMS isn't called here, so the
  // factor must come from APPLY_PARAMETERS.
  EXPECT_NEAR(b.e->atom_pos(1, 2)[0], 0.09 * 6.283185307179586, 1e-6);
}

TEST(RefinedNames, NamesTransitionsChebyshevTermsAndBackgroundScales) {
  Both b;
  auto lines = testing::With_Codes(Fcc_Lines(), "LT 0.1", "1 0 0 0");
  // The 1 steps over the codes line just set, so the FW pair follows the complete LT pair of the
  // transition from layer 1 to layer 2.
  lines = testing::Inserted(lines, "LT 0.1", 1, "FW 0 0 0 0 0.2 0\n0 0 0 0 1 0");
  lines = Replaced(lines, "SIMULATION", "LMA\nCORRMAX 50\nMAXFUN 10\nTOL 0.1\nNPRINT 0");
  lines = Replaced(lines, "POWDER", "");
  lines = Replaced(lines, "EXPERIMENTAL",
                   "EXPERIMENTAL\nFILE p.dat 1 0\nFFORMAT FREE\nBGRCHEB 3\n1 2 3\n1 1 1\nBGRNUM 2\n"
                   "BGRPATT a.dat 0.5 1\nBGRPATT b.dat 0.7 1");
  std::string out;
  ASSERT_TRUE(Read(*b.m, lines, &out)) << b.m->Err_Svl_Mess << out;
  EXPECT_EQ(Names(*b.m), (std::vector<std::string>{"ChebCoeff_01", "ChebCoeff_02", "ChebCoeff_03", "Bkg_Scale_01",
                                                    "Bkg_Scale_02", "alpha0102", "FW_310102"}));
  EXPECT_EQ(b.m->n_global, 22);
  COPY_MODEL_TO_ENGINE(*b.m, *b.e);
  // Follows the order of the names above: three Chebyshev coefficients, two background scales,
  // then alpha and FW_31.
  std::vector<float> v = {4, 5, 6, 0.25f, 0.75f, 0.3f, 0.4f};
  APPLY_PARAMETERS(*b.m, *b.e, v);
  EXPECT_FLOAT_EQ(b.m->cheb_coeff(3), 6.0f);
  EXPECT_FLOAT_EQ(b.m->bgr_patt_scale(2), 0.75f);
  // The name gives the layers as from, to (0102), while the arrays are indexed (to, from).
  EXPECT_FLOAT_EQ(b.m->trans_alpha(2, 1), 0.3f);
  // The float literal matters: the engine's double holds 0.3f widened, which differs from 0.3 by
  // more than this comparison allows.
  EXPECT_DOUBLE_EQ(b.e->alpha(2, 1), 0.3f);
  EXPECT_FLOAT_EQ(b.m->trans_fw13(2, 1), 0.4f);
  EXPECT_DOUBLE_EQ(b.e->C13(2, 1), 0.4f);
  EXPECT_FLOAT_EQ(b.m->trans_fw13(1, 1), 0.0f);
}

TEST(RefinedNames, StoresGammaInRadiansAndGlobalsByName) {
  Both b;
  ASSERT_TRUE(Read(*b.m, testing::With_Codes(testing::With_Codes(Fcc_Lines(), "CELL", "0 0 0 1"), "PSEUDO-VOIGT",
                                             "1 0 0 0 0 0")))
      << b.m->Err_Svl_Mess;
  EXPECT_EQ(Names(*b.m), (std::vector<std::string>{"U", "cell_gamma"}));
  COPY_MODEL_TO_ENGINE(*b.m, *b.e);
  // Gamma is passed in degrees and stored in radians: 120 becomes 2 pi / 3 = 2.0943951.
  APPLY_PARAMETERS(*b.m, *b.e, {0.02f, 120.0f});
  EXPECT_NEAR(b.e->cell_gamma, 2.0943951, 1e-6);
  EXPECT_DOUBLE_EQ(b.e->U, 0.02f);
  EXPECT_FLOAT_EQ(b.m->u, 0.02f);
}

TEST(RefinedNames, WidensAtomNumbersFromOneHundredAndReadsThemBack) {
  Both b;
  std::string atoms = "LSYM NONE";
  for (int a = 1; a <= 120; ++a) atoms += "\nATOM CU " + std::to_string(a) + " 0 0 0 0.5 1.0\n" + (a == 105 ? "0 0 1 0 0" : "0 0 0 0 0");
  auto lines = Fcc_Lines();
  const auto k = static_cast<long>(testing::Line_Of(lines, "ATOM"));
  // Drops the fixture's atom and its codes line, because the text put in place of LSYM brings all
  // 120 atoms, number 1 included.
  lines.erase(lines.begin() + k, lines.begin() + k + 2);
  ASSERT_TRUE(Read(*b.m, Replaced(lines, "LSYM", atoms))) << b.m->Err_Svl_Mess;
  ASSERT_EQ(b.m->n_named, 1);
  // Three digits of atom, then two of layer: 105 and 01.
  EXPECT_EQ(b.m->refined_name[0], "pos_z10501");
  COPY_MODEL_TO_ENGINE(*b.m, *b.e);
  APPLY_PARAMETERS(*b.m, *b.e, {0.25f});
  EXPECT_FLOAT_EQ(b.m->atom_pos(105, 1)[2], 0.25f);
  // Atom 10 would be the one moved if only the first two digits of 10501 were read as the atom
  // number.
  EXPECT_FLOAT_EQ(b.m->atom_pos(10, 1)[2], 0.0f);
  EXPECT_EQ(Atom_Quantity_Name(3, 7, 12), "Biso0712");
  EXPECT_EQ(Trans_Quantity_Name(0, 1, 2), "alpha0102");
}

}  // namespace
}  // namespace stravel
