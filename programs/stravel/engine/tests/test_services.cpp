// Tests of the finite-width spread of the powder spectrum, the random transition
// tables, the line smoothing and the adaptive stack limit.
#include <gtest/gtest.h>

#include <sstream>

#include "programs/stravel/engine/tests/engine_fixture.hpp"

namespace stravel {
namespace {

/// fcc layers of a neutron scatterer of length 1, for 1.5406 A.
void Neutron_Fcc(Layer_Engine_State& st, std::ostringstream& out) {
  // Set_Up is left to the caller, so that a test can still change the widths or the wavelength
  // before it.
  testing::Fcc_Model(st);
  st.console = &out;
  st.wavelength = 1.5406;
  testing::Neutron_Scatterer(st, 1.0);
}

TEST(FiniteWidth, SpreadKeepsTheIntensityOfABinAwayFromTheEdges) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Fcc(st, out);
  st.finite_width = true;
  st.width_a = 150.0;
  st.width_b = 100.0;
  ASSERT_TRUE(testing::Set_Up(st));
  testing::Powder_Range(st, 10.0, 100.0, 0.02);
  // The width table starts at 1, falls to 0 at index 100 and is even in its index, so negative
  // offsets can be looked up directly.
  EXPECT_DOUBLE_EQ(st.width_table(0), 1.0);
  EXPECT_NEAR(st.width_table(100), 0.0, 1e-12);
  EXPECT_EQ(st.width_table(-37), st.width_table(37));
  const int32_t n = st.n_points;
  for (const auto& [h, k, l] : std::vector<std::tuple<int32_t, int32_t, double>>{{1, 0, 1.3}, {0, 0, 2.0}}) {
    st.spectrum.Fill(0.0);
    st.threshold_intensity = 1e-3;
    // The terms of the rod and W_hk are set for each h and k before the spreading that follows.
    PREPARE_HK_TERMS(st, h, k);
    const double g = st.PI - st.cell_gamma;
    // For h = k = 0 both terms vanish and W_hk is zero, which is why the 00l rod is checked
    // separately below.
    st.W_hk = st.wavelength / 4.0 *
              std::sqrt(st.s_kk * std::pow(k / st.width_b, 2) +
                        st.s_hh * std::pow((h + k * std::cos(g)) / (st.width_a * std::sin(g)), 2));
    // An intensity of 5.0 is placed at bin 2000, far from both ends of the range, so the symmetric
    // spread of the 1 0 rod should lose nothing.
    SPREAD_FINITE_WIDTH(st, h, k, l, l + 0.01, 5.0, 2000, n);
    double sum = 0.0;
    int32_t spread = 0;
    for (int32_t i = 1; i <= n; ++i) {
      sum += st.spectrum(i);
      spread += st.spectrum(i) > 0.0 ? 1 : 0;
    }
    EXPECT_GT(spread, 3) << h << k;
    if (h != 0 || k != 0) {
      EXPECT_NEAR(sum, 5.0, 1e-9) << h << k;
      EXPECT_NEAR(st.spectrum(1990), st.spectrum(2010), 1e-12);  // symmetric about its bin
    } else {
      // The 00l tail runs to higher angles only, and falls slowly: the part beyond the
      // range is lost.
      EXPECT_EQ(st.spectrum(1999), 0.0);
      EXPECT_GT(st.spectrum(2000), st.spectrum(2001));
      EXPECT_LT(sum, 5.0);
      EXPECT_GT(sum, 1.0);
    }
  }
}

// Column i holds the probabilities of the layers j that follow layer i, so it is the sum over the
// first index that must be 1.
TEST(RandomTransitions, EveryColumnSumsToOne) {
  Layer_Engine_State st;
  st.n_layer_types = 5;
  ASSERT_TRUE(RANDOM_TRANSITIONS(st));
  for (int32_t i = 1; i <= 5; ++i) {
    double sum = 0.0;
    for (int32_t j = 1; j <= 5; ++j) {
      EXPECT_GE(st.alpha(j, i), 0.0);
      sum += st.alpha(j, i);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
}

TEST(Smudge, GaussianSmoothingKeepsTheSumAndClips) {
  Layer_Engine_State st;
  std::ostringstream out;
  st.console = &out;
  st.sadp_max_value = 255;
  // Element 0 is unused because the line counts from 1, hence 101 entries for 100 points.
  std::vector<double> line(101, 0.0);
  line[50] = 100.0;
  line[20] = 1000.0;  // clipped to 255 first
  bool ok = true;
  SMUDGE(st, line, 100, 2.0, ok);
  EXPECT_TRUE(ok);
  double sum = 0.0;
  for (int32_t i = 1; i <= 100; ++i) sum += line[static_cast<size_t>(i)];
  // The spike of 1000 is cut to 255 before smoothing, so the sum to be kept is 255 + 100 = 355.
  EXPECT_NEAR(sum, 355.0, 1e-9);
  EXPECT_NEAR(line[49], line[51], 1e-12);
  std::vector<double> same(line);
  // A width of zero must leave the line exactly as it is. The copy is taken after the first
  // smoothing, when no point exceeds the clipping limit any more.
  SMUDGE(st, line, 100, 0.0, ok);
  EXPECT_EQ(line, same);
}

TEST(BadInput, ZeroWavelengthOrStepFailsInsteadOfHanging) {
  Layer_Engine_State st;
  std::ostringstream out;
  Neutron_Fcc(st, out);
  st.wavelength = 0.0;
  bool ok = true;
  EXPECT_FALSE(testing::Set_Up(st));
  EXPECT_NE(out.str().find(" ERROR in THRESH: the cell and the wavelength give no sampling bounds"), std::string::npos);
  // The step is tested on a second state, since the set-up of the first has failed and GETSPC
  // needs a completed one.
  Layer_Engine_State good;
  Neutron_Fcc(good, out);
  ASSERT_TRUE(testing::Set_Up(good));
  testing::Powder_Range(good, 10.0, 20.0, 0.0);
  EXPECT_FALSE(GETSPC(good, AGLQ16, "x"));
  EXPECT_NE(out.str().find(" ERROR: Illegal angular range in GETSPC."), std::string::npos);
  (void)ok;
}

}  // namespace
}  // namespace stravel
