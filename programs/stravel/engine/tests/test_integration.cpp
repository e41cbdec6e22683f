// Tests of the integration along l: the 16-point rule, the form-factor interpolation
// and the adaptive subdivision on integrands of known integral.
#include <gtest/gtest.h>

#include <sstream>

#include "programs/stravel/engine/tests/data/references.inc"
#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

using testing::Pi;

/// One layer type of one neutron scatterer of length b at the origin.
void Neutron_Layer(Layer_Engine_State& st, std::ostringstream& out, double b) {
  st.console = &out;
  testing::One_Atom_Layer(st, 1, 3.0, 2.0);
  st.wavelength = 1.0;
  testing::Neutron_Scatterer(st, b);
  st.alpha(1, 1) = 1.0;
  st.stack_vector(1, 1) = {0.0, 0.0, 1.0};
}

/// An explicit sequence of two layers 1/2 apart in c: I(l) = b^2 (1 + cos(pi l)).
void Two_Layer_Sequence(Layer_Engine_State& st, std::ostringstream& out) {
  Neutron_Layer(st, out, 1.5);
  st.stack_vector(1, 1) = {0.0, 0.0, 0.5};
  st.recursive_stacking = false;
  st.explicit_stacking = true;
  st.l_cnt = 2.0f;
  st.layer_sequence(1) = st.layer_sequence(2) = 1;
  ASSERT_TRUE(testing::Set_Up(st));
  st.single_layer_sequence = false;
  PREPARE_HK_TERMS(st, 0, 0);
}

TEST(Integration, NodesAreThoseOfTheGaussLegendreRule) {
  // A polynomial of degree 31 in l is integrated exactly by the 16 nodes; the explicit
  // sequence's intensity is a trigonometric polynomial, compared with its integral.
  Layer_Engine_State st;
  std::ostringstream out;
  Two_Layer_Sequence(st, out);
  bool ok = true;
  const double l0 = 0.1, l1 = 0.6;
  double reference = 0.0;
  for (int p = 0; p < 16; ++p) {
    const double l = 0.35 + 0.25 * Legendre_Nodes[p];
    reference += 0.25 * Legendre_Weights[p] * 2.25 * (1.0 + std::cos(Pi * l));
  }
  EXPECT_NEAR(GLQ16(st, 0, 0, l0, l1, ok), reference, 1e-13);
  EXPECT_TRUE(ok);
  const double exact = 2.25 * ((l1 - l0) + (std::sin(Pi * l1) - std::sin(Pi * l0)) / Pi);
  EXPECT_NEAR(GLQ16(st, 0, 0, l0, l1, ok), exact, 1e-12);
  EXPECT_NEAR(AGLQ16(st, 0, 0, -3.0, 4.5, ok), 2.25 * (7.5 + (std::sin(4.5 * Pi) - std::sin(-3.0 * Pi)) / Pi), 1e-9);
}

TEST(Integration, EmptyAndReversedIntervals) {
  Layer_Engine_State st;
  std::ostringstream out;
  Two_Layer_Sequence(st, out);
  bool ok = false;
  EXPECT_EQ(GLQ16(st, 0, 0, 0.5, 0.5, ok), 0.0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(GLQ16(st, 0, 0, 0.6, 0.5, ok), 0.0);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find(" GLQ16: Illegal integration interval!\n h =    0, k =    0, l0 =  0.60000    , l1 =  0.50000    "),
            std::string::npos)
      << out.str();
  ok = true;
  EXPECT_EQ(AGLQ16(st, 0, 0, 0.6, 0.5, ok), 0.0);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find(" GLQ16 returned an error to AGLQ16.\n   at: h =   0 k =   0 l1 =  0.60000     l2 =  0.50000    "),
            std::string::npos);
}

TEST(Integration, SharpPeakIsRefinedAdaptively) {
  // An infinite crystal of one layer: I(l) = b^2 (1 - d^2)/|1 - d e^{2 pi i l}|^2 with
  // d = 0.999, whose integral over one period is b^2.
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Layer(st, out, 2.0);
  ASSERT_TRUE(testing::Set_Up(st));
  PREPARE_HK_TERMS(st, 0, 0);
  bool ok = true;
  const double adaptive = AGLQ16(st, 0, 0, 0.5, 1.5, ok);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(adaptive, 4.0, 4.0 * 5e-4);
  const double fixed = GLQ16(st, 0, 0, 0.5, 1.5, ok);
  EXPECT_GT(std::abs(fixed - 4.0), 0.1);  // one rule misses the peak
}

TEST(Integration, NarrowIntervalUsesOneFormFactorAndInterpolationIsExact) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Layer(st, out, 1.0);
  st.atom_B(1, 1) = 1.0;
  ASSERT_TRUE(testing::Set_Up(st));
  PREPARE_HK_TERMS(st, 1, 0);
  bool ok = true;
  EXPECT_GE(GLQ16(st, 1, 0, 1.0, 1.0 + 1e-15, ok), 0.0);
  EXPECT_TRUE(ok);
  // Three samples reproduce a quadratic exactly and copy the sample points bit for bit.
  const double xa[3] = {0.0, 1.0, 3.0};
  const Complex ya[3] = {Complex(1.0, 2.0), Complex(2.0, 1.0), Complex(10.0, -7.0)};
  for (double x : {0.5, 2.0, -1.0, 3.0}) {
    Complex dy;
    const Complex y = POLINT(st, xa, ya, 3, x, dy, ok);
    EXPECT_NEAR(std::abs(y - Complex(1.0 + x * x, 2.0 - x * x)), 0.0, 1e-12) << x;
  }
  const double same[2] = {1.0, 1.0};
  Complex dy;
  POLINT(st, same, ya, 2, 0.5, dy, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find(" ERROR: Zero denominator in POLINT."), std::string::npos);
  Table2<Complex> f("f", Max_Layer_Types, 16);
  const double ls[3] = {0.2, 0.5, 0.9};
  double lp[16];
  for (int p = 0; p < 16; ++p) lp[p] = 0.2 + 0.7 * p / 15.0;
  lp[7] = 0.5;
  const int32_t list[3] = {1, 8, 16};
  ok = true;
  APPR_F(st, f, 1, 0, ls, lp, 3, list, ok);
  ASSERT_TRUE(ok);
  Layer_Vector exact("exact", 1, Max_Layer_Types);
  LAYER_FORM_FACTORS(st, exact, Q2_At(st, 1, 0, 0.5), 0.5);
  EXPECT_EQ(f(1, 8), exact(1));
}

TEST(Integration, FailedSolveFailsTheInterval) {
  // Two types that only follow themselves, with an uncertainty along c and no damping:
  // T - I is singular at l = 0 only. An interval whose lowest node lies exactly on l = 0
  // fails, although its other nodes (the middle ones among them) succeed.
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Layer(st, out, 1.0);
  st.n_layer_types = 2;
  st.unique_layer(2) = 1;
  st.alpha(1, 1) = st.alpha(2, 2) = 1.0;
  st.stack_vector(1, 1) = st.stack_vector(2, 2) = {0.0, 0.0, 0.0};
  st.C33(1, 1) = st.C33(2, 2) = 0.5;
  ASSERT_TRUE(testing::Set_Up(st));
  st.damping.Fill(1.0);
  PREPARE_HK_TERMS(st, 0, 0);
  const double t = 0.9894009349916499;
  double l0 = 0.0, l1 = 0.0;
  for (double xr : {0.5, 0.25, 1.0, 2.0, 0.125}) {
    const double a = t * xr - xr, b = t * xr + xr;
    const double xm = a + (b - a) / 2.0, r = (b - a) / 2.0;
    if (xm - t * r == 0.0) {
      l0 = a;
      l1 = b;
      break;
    }
  }
  ASSERT_LT(l0, 0.0);
  bool ok = true;
  EXPECT_EQ(GLQ16(st, 0, 0, l0, l1, ok), 0.0);
  EXPECT_FALSE(ok);
  EXPECT_NE(out.str().find(" GET_S: Solving for sequence produces a singular matrix."), std::string::npos);
  ok = true;
  EXPECT_GT(GLQ16(st, 0, 0, 0.1, 0.9, ok), 0.0);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace stravel
