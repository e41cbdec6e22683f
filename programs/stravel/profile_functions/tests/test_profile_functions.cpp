// Tests of the profile functions: the values the shapes are defined by, unit areas, and
// the derivatives against central differences.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "programs/stravel/profile_functions/profile_functions.hpp"

namespace profiles {
namespace {

using Value_Fn = float (*)(float, std::span<const float>);
using Der_Fn = void (*)(float, std::span<const float>, float&, std::span<float>);
using Value_Only_Fn = void (*)(float, std::span<const float>, float&);

// One row per shape, so that the area and derivative tests run the same checks on every one. The
// three function pointers cover the three ways to call a shape, and their different types select
// the right overload where the procedures share a name. The parameters in `par` stand in the order
// in which the shape reads them, which is also the order of the derivatives from entry 1 on.
struct Shape_Case {
  const char* name;
  Value_Fn value;
  Der_Fn der;
  Value_Only_Fn value_only;
  std::vector<float> par;
  float lo, hi;  // range holding (nearly) all of the area
};

// The ranges follow the tails: exponential decays need a few tens of units, Lorentzian ones
// thousands. One-sided shapes start at -1 so that their zero side is covered too. The
// Ikeda-Carpenter row needs alpha and beta to differ.
const std::vector<Shape_Case>& Shapes() {
  static const std::vector<Shape_Case> shapes = {
      {"back-to-back", BackToBack_Exp_Profile, BackToBack_Exp_Profile_Der, BackToBack_Exp_Profile_Der, {2.0f, 3.0f}, -20.0f, 20.0f},
      {"exponential", Exponential_Profile, Exponential_Profile_Der, Exponential_Profile_Der, {2.0f}, -1.0f, 20.0f},
      {"gaussian", Gaussian_Profile, Gaussian_Profile_Der, Gaussian_Profile_Der, {0.7f}, -5.0f, 5.0f},
      {"hat", Hat_Profile, Hat_Profile_Der, Hat_Profile_Der, {2.0f}, -2.0f, 2.0f},
      {"ikeda-carpenter", Ikeda_Carpenter_Profile, Ikeda_Carpenter_Profile_Der, Ikeda_Carpenter_Profile_Der,
       {3.0f, 1.0f, 0.4f}, -1.0f, 40.0f},
      {"lorentzian", Lorentzian_Profile, Lorentzian_Profile_Der, Lorentzian_Profile_Der, {0.5f}, -4000.0f, 4000.0f},
      {"pseudo-voigt", PseudoVoigt_Profile, PseudoVoigt_Profile_Der, PseudoVoigt_Profile_Der, {0.6f, 0.3f}, -4000.0f, 4000.0f},
      {"split pseudo-voigt", Split_PseudoVoigt_Profile, Split_PseudoVoigt_Profile_Der, Split_PseudoVoigt_Profile_Der,
       {0.5f, 0.8f, 0.2f, 0.6f}, -4000.0f, 4000.0f},
      {"tch pseudo-voigt", TCH_PseudoVoigt_Profile, TCH_PseudoVoigt_Profile_Der, TCH_PseudoVoigt_Profile_Der, {0.4f, 0.3f},
       -4000.0f, 4000.0f},
  };
  return shapes;
}

TEST(ProfileFunctions, ValuesOfTheDefinitions) {
  const std::array<float, 2> g{1.0f, 0.0f}, l{1.0f, 1.0f};
  EXPECT_FLOAT_EQ(PseudoVoigt_Profile(0.0f, g), 0.93943727f);
  EXPECT_FLOAT_EQ(PseudoVoigt_Profile(0.0f, l), 0.63661975f);
  // Half the width from the centre, the Gaussian is at half its peak value.
  EXPECT_FLOAT_EQ(PseudoVoigt_Profile(0.5f, g), 0.46971864f);
  const std::array<float, 1> hat{2.0f}, expo{2.0f};
  // The box of width 2 reaches from -1 to 1 with both ends included; 1.0001 is just outside.
  EXPECT_EQ(Hat_Profile(-1.0f, hat), 0.5f);
  EXPECT_EQ(Hat_Profile(1.0f, hat), 0.5f);
  EXPECT_EQ(Hat_Profile(1.0001f, hat), 0.0f);
  EXPECT_EQ(Exponential_Profile(0.0f, expo), 2.0f);
  EXPECT_EQ(Exponential_Profile(-0.1f, expo), 0.0f);
  const std::array<float, 2> b2b{2.0f, 3.0f};
  EXPECT_FLOAT_EQ(BackToBack_Exp_Profile(0.0f, b2b), 6.0f / 5.0f);  // N, of the x >= 0 branch
  // The Thompson-Cox-Hastings limits.
  float H, eta;
  // Without a Lorentzian width the cubic gives eta = 0, which is raised to the floor of 1e-6.
  TCH_Width_Eta(0.5f, 0.0f, H, eta);
  EXPECT_FLOAT_EQ(H, 0.5f);
  EXPECT_FLOAT_EQ(eta, 1.0e-6f);
  TCH_Width_Eta(0.0f, 0.5f, H, eta);
  EXPECT_FLOAT_EQ(H, 0.5f);
  EXPECT_NEAR(eta, 1.0f, 1e-6f);
  const std::array<float, 2> tch{0.5f, 0.0f};
  const std::array<float, 1> gw{0.5f};
  // The floor leaves a Lorentzian share of one millionth, so the two values agree closely but need
  // not be equal.
  EXPECT_NEAR(TCH_PseudoVoigt_Profile(0.2f, tch), Gaussian_Profile(0.2f, gw), 1e-6f);
  // The split shape with equal sides is the Gaussian or the Lorentzian, not the mixture.
  const std::array<float, 4> sg{0.5f, 0.5f, 0.0f, 0.0f}, sl{0.5f, 0.5f, 1.0f, 1.0f}, sm{0.5f, 0.5f, 0.5f, 0.5f};
  const std::array<float, 2> pm{0.5f, 0.5f};
  for (float x : {-0.3f, 0.0f, 0.4f}) {
    EXPECT_NEAR(Split_PseudoVoigt_Profile(x, sg), Gaussian_Profile(x, gw), 2e-6f);
    EXPECT_NEAR(Split_PseudoVoigt_Profile(x, sl), Lorentzian_Profile(x, gw), 2e-6f);
  }
  // At the centre with both etas 0.5 the split shape gives about 1.518 and the ordinary mixture
  // about 1.576, since one mixes heights and the other areas.
  EXPECT_GT(std::abs(Split_PseudoVoigt_Profile(0.0f, sm) - PseudoVoigt_Profile(0.0f, pm)), 1e-3f);
}

TEST(ProfileFunctions, UnitAreas) {
  for (const Shape_Case& s : Shapes()) {
    // Trapezoids in double precision over a fine grid.
    const int n = 2000000;
    // The widest range, 8000 units, gives steps of 0.004, more than a hundred across the narrowest
    // Lorentzian width of 0.5.
    const double h = (double(s.hi) - s.lo) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
      // Each x is computed from its index, so that rounding does not build up over two million
      // steps.
      const float x = static_cast<float>(s.lo + i * h);
      sum += (i == 0 || i == n ? 0.5 : 1.0) * s.value(x, s.par);
    }
    // The Lorentzian tails beyond |x| = 4000 hold about H/(pi 4000) of the area.
    EXPECT_NEAR(sum * h, 1.0, 2e-4) << s.name;
  }
}

TEST(ProfileFunctions, DerivativesMatchCentralDifferences) {
  for (const Shape_Case& s : Shapes()) {
    // The points lie on both sides of zero to reach both branches of the one-sided and split
    // shapes. Each is much farther than the step of 1e-3 from the break at x = 0.
    for (float x : {-0.37f, 0.21f, 0.83f, 1.6f}) {
      // With H = 2 the edges are at -1 and 1, so this skips only x = 1.6 and keeps the points
      // inside the box.
      if (std::string(s.name) == "hat" && std::abs(x) > 0.9f) continue;  // the edge jumps
      float v = 0.0f, v_only = 0.0f;
      std::vector<float> der(s.par.size() + 1);
      s.der(x, s.par, v, der);
      s.value_only(x, s.par, v_only);
      // Exact equality is meant: the value must not depend on whether derivatives are asked for.
      EXPECT_EQ(v, s.value(x, s.par)) << s.name;
      EXPECT_EQ(v_only, v) << s.name;
      for (size_t k = 0; k < der.size(); ++k) {
        // Differences in double precision of the single-precision function.
        auto at = [&](double e) {
          // The parameters are copied for every evaluation, so a shift never carries over to the
          // next one. Index 0 shifts x, and index k shifts parameter k - 1, matching the layout of
          // `der`.
          std::vector<float> p = s.par;
          float xx = x;
          if (k == 0) xx = static_cast<float>(x + e);
          else p[k - 1] = static_cast<float>(p[k - 1] + e);
          return static_cast<double>(s.value(xx, p));
        };
        const double e = 1e-3;
        const double fd = (at(e) - at(-e)) / (2.0 * e);
        // The tolerance is absolute for small slopes and relative for large ones: 2e-3 at a slope
        // of 0 and 6e-3 at a slope of 2. It leaves room for the rounding of single-precision
        // values divided by a small step.
        EXPECT_NEAR(der[k], fd, 2e-3 * (1.0 + std::abs(fd))) << s.name << " derivative " << k << " at " << x;
      }
    }
  }
}

}  // namespace
}  // namespace profiles
