// Accuracy of the peak shapes: unit area and stated FWHM by quadrature, the TCH
// pseudo-Voigt against the true Voigt, the Pearson VII normalisation against lgamma.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace {

// The terms of a shape are a view into the object that holds them: an object about to die (a
// call's result, not yet named) gives none, so that no loop over them reads a dead object.
template <class T>
concept Views_Its_Terms = requires(T&& t) { std::forward<T>(t).View(); };
static_assert(Views_Its_Terms<const ks::Shape_Terms_Type&>);
static_assert(!Views_Its_Terms<ks::Shape_Terms_Type>);

using ks::Profile_Context_Type;

// Value of shape `npr` at offset d from the peak, FWHM h.
float Shape_At(Profile_Context_Type& ctx, int npr, float h, float d) {
  ctx.Args.Delta = d;
  ctx.Args.Fwhm = h;
  ctx.Args.TwoTheta0 = 60.0f;
  ctx.Args.TwoTheta = 60.0f + d;
  const float hs = (ks::Shape_Of(npr) == ks::Peak_Shape::Split_Pseudo_Voigt && d > 0.0f) ? ctx.Args.FwhmRight : h;
  return ks::PROFILE_FUNCTION(ks::test::Test_Run().Model, ctx, 1, ks::Shape_Of(npr), (d / hs) * (d / hs), 60.0f);
}

// Integral over [-range, range] by the trapezoid rule on a fine grid (double sums).
double Area(const std::function<double(double)>& f, double range, int n) {
  const double step = 2.0 * range / n;
  double s = 0.5 * (f(-range) + f(range));
  for (int i = 1; i < n; ++i) s += f(-range + i * step);
  return s * step;
}

// Lorentzian tails beyond +-R hold 2/pi * atan-complement of the area.
double Lorentz_Tail(double range, double h) { return 1.0 - 2.0 / M_PI * std::atan(2.0 * range / h); }

struct Shape_Case {
  int npr;
  float shape1;
  double tail;  // area expected outside the range for H = 1 and range 2000 (Lorentzian-like tails)
};

TEST(PeakShapes, UnitAreaAndStatedFwhm) {
  const double range = 2000.0;
  const Shape_Case cases[] = {
      {0, 0.0f, 0.0},
      {1, 0.0f, Lorentz_Tail(range, 1.0)},
      {2, 0.0f, 0.0},
      {3, 0.0f, 0.0},
      {5, 0.0f, 0.0},
      {5, 0.35f, 0.35 * Lorentz_Tail(range, 1.0)},
      {5, 1.0f, Lorentz_Tail(range, 1.0)},
      {6, 1.3f, 0.0},
      {6, 3.0f, 0.0},
      {11, 0.4f, 0.0},
  };
  for (const auto& c : cases) {
    Profile_Context_Type ctx;
    ctx.Shape.SHAPE1 = c.shape1;
    ctx.Shape.SHAPE2 = c.shape1;
    ctx.Args.FwhmRight = 1.0f;
    const ks::Peak_Shape shape = ks::Shape_Of(c.npr);
    if (shape == ks::Peak_Shape::Pearson_VII) ks::PEARSON_VII_PARAMS(c.shape1, ctx.Shape.PVII);
    const float h = 1.0f;
    const double area = Area([&](double d) { return Shape_At(ctx, c.npr, h, static_cast<float>(d)); }, range,
                             800000);
    // Pearson VII tails fall as |d|^-2m: shapes 2, 3 and small m keep a little area outside.
    using S = ks::Peak_Shape;
    const bool wide_tails = shape == S::Modified_Lorentzian || shape == S::Intermediate_Lorentzian ||
                            shape == S::Pearson_VII || shape == S::Split_Pseudo_Voigt;
    const double tol = wide_tails ? 2e-3 : 2e-4;
    EXPECT_NEAR(area + c.tail, 1.0, tol) << "shape " << c.npr << " eta/m " << c.shape1;
    const float peak = Shape_At(ctx, c.npr, h, 0.0f);
    const float half = Shape_At(ctx, c.npr, h, 0.5f * h);
    EXPECT_NEAR(half / peak, 0.5, 2e-5) << "FWHM of shape " << c.npr;
  }
}

TEST(PeakShapes, SplitPseudoVoigtHasBothSideWidthsAndUnitArea) {
  Profile_Context_Type ctx;
  ctx.Shape.SHAPE1 = 0.2f;
  ctx.Shape.SHAPE2 = 0.6f;
  ctx.Args.FwhmRight = 1.7f;
  const float hl = 0.8f;
  const double area = Area([&](double d) { return Shape_At(ctx, 11, hl, static_cast<float>(d)); }, 3000.0, 1200000);
  // Lorentzian tails outside the range, weighted by each side's share of the normaliser.
  const double n = 0.25 * ((1.0126586 * 0.2 + 2.1289339) * 0.8 + (1.0126586 * 0.6 + 2.1289339) * 1.7);
  const double tail = (0.2 * 0.8 * (1 - 2 / M_PI * std::atan(2 * 3000 / 0.8)) * M_PI / 4 +
                       0.6 * 1.7 * (1 - 2 / M_PI * std::atan(2 * 3000 / 1.7)) * M_PI / 4) / n;
  EXPECT_NEAR(area + tail, 1.0, 1e-4);
  const float peak = Shape_At(ctx, 11, hl, 0.0f);
  EXPECT_NEAR(Shape_At(ctx, 11, hl, -0.4f) / peak, 0.5, 2e-5);
  EXPECT_NEAR(Shape_At(ctx, 11, hl, 0.85f) / peak, 0.5, 2e-5);
}

TEST(PeakShapes, AxialDivergenceShapeHasUnitArea) {
  Profile_Context_Type ctx;
  ctx.Shape.SHAPE1 = 0.3f;
  ctx.Args.SL = 0.02f;
  ctx.Args.DL = 0.01f;
  ctx.Args.AsymOn = true;
  const double area = Area([&](double d) { return Shape_At(ctx, 7, 0.1f, static_cast<float>(d)); }, 20.0, 40000);
  EXPECT_NEAR(area + 0.3 * Lorentz_Tail(20.0, 0.1), 1.0, 5e-3);
}

TEST(PeakShapes, ClosedFormsAtThePeak) {
  Profile_Context_Type ctx;
  EXPECT_FLOAT_EQ(Shape_At(ctx, 0, 2.0f, 0.0f), 0.93943727f / 2.0f);
  EXPECT_FLOAT_EQ(ctx.Args.DLogDx, 2.7725887f);
  EXPECT_FLOAT_EQ(Shape_At(ctx, 1, 2.0f, 0.0f), 0.63661975f / 2.0f);
  // Pearson VII with m = 1 is the Lorentzian.
  ctx.Shape.SHAPE1 = 1.0f;
  ks::PEARSON_VII_PARAMS(1.0f, ctx.Shape.PVII);
  EXPECT_NEAR(ctx.Shape.PVII.PVII_ROOT, 1.0f, 1e-6f);
  for (float d : {0.0f, 0.3f, 1.1f}) EXPECT_NEAR(Shape_At(ctx, 6, 1.0f, d), Shape_At(ctx, 1, 1.0f, d), 2e-5f);
  // Split pseudo-Voigt mixes peak-height-normalised curves, the pseudo-Voigt area-normalised ones.
  ctx.Shape.SHAPE1 = ctx.Shape.SHAPE2 = 0.5f;
  ctx.Args.FwhmRight = 1.0f;
  EXPECT_NEAR(Shape_At(ctx, 11, 1.0f, 0.0f), 0.75894f, 1e-5f);
  EXPECT_NEAR(Shape_At(ctx, 5, 1.0f, 0.0f), 0.78803f, 1e-5f);
}

// Reference values of scipy.special.voigt_profile (tools/profile_reference/generate.py):
// HG, HL (full widths of the Gaussian and Lorentzian components), offset, Voigt value.
struct Voigt_Row {
  double hg, hl, x, v;
};
constexpr Voigt_Row Voigt_Reference[] = {
    {1.0000, 0.0001, 0.00, 9.393490310e-01}, {1.0000, 0.0001, 0.25, 7.899084757e-01},
    {1.0000, 0.0001, 0.50, 4.697091888e-01}, {1.0000, 0.0001, 0.75, 1.975134594e-01},
    {1.0000, 0.0001, 1.00, 5.873883394e-02}, {1.0000, 0.0001, 1.50, 1.845051511e-03},
    {1.0000, 0.2500, 0.00, 7.539101123e-01}, {1.0000, 0.2500, 0.25, 6.574963375e-01},
    {1.0000, 0.2500, 0.50, 4.404360901e-01}, {1.0000, 0.2500, 0.75, 2.348731223e-01},
    {1.0000, 0.2500, 1.00, 1.081436825e-01}, {1.0000, 0.2500, 1.50, 2.619320992e-02},
    {1.0000, 0.5000, 0.00, 6.212212459e-01}, {1.0000, 0.5000, 0.25, 5.568982003e-01},
    {1.0000, 0.5000, 0.50, 4.059936358e-01}, {1.0000, 0.5000, 0.75, 2.502468341e-01},
    {1.0000, 0.5000, 1.00, 1.401114006e-01}, {1.0000, 0.5000, 1.50, 4.747443488e-02},
    {1.0000, 1.0000, 0.00, 4.491109393e-01}, {1.0000, 1.0000, 0.25, 4.178280080e-01},
    {1.0000, 1.0000, 0.50, 3.396560305e-01}, {1.0000, 1.0000, 0.75, 2.480987254e-01},
    {1.0000, 1.0000, 1.00, 1.700303565e-01}, {1.0000, 1.0000, 1.50, 7.927451822e-02},
    {0.5000, 1.0000, 0.00, 5.570991653e-01}, {0.5000, 1.0000, 0.25, 4.847108934e-01},
    {0.5000, 1.0000, 0.50, 3.381022524e-01}, {0.5000, 1.0000, 0.75, 2.148473070e-01},
    {0.5000, 1.0000, 1.00, 1.381641617e-01}, {0.5000, 1.0000, 1.50, 6.685728187e-02},
    {0.2000, 1.0000, 0.00, 6.196485700e-01}, {0.2000, 1.0000, 0.25, 5.064209719e-01},
    {0.2000, 1.0000, 0.50, 3.226906357e-01}, {0.2000, 1.0000, 0.75, 1.989732936e-01},
    {0.2000, 1.0000, 1.00, 1.289611695e-01}, {0.2000, 1.0000, 1.50, 6.414465153e-02},
    {0.0001, 1.0000, 0.00, 6.366197678e-01}, {0.0001, 1.0000, 0.25, 5.092958173e-01},
    {0.0001, 1.0000, 0.50, 3.183098873e-01}, {0.0001, 1.0000, 0.75, 1.958830077e-01},
    {0.0001, 1.0000, 1.00, 1.273239549e-01}, {0.0001, 1.0000, 1.50, 6.366197736e-02},
};

TEST(PeakShapes, TchPseudoVoigtFollowsTheVoigtToAboutOnePercent) {
  for (const auto& r : Voigt_Reference) {
    float h = 0.0f, eta = 0.0f;
    ks::TCH_FWHM_ETA(static_cast<float>(r.hg), static_cast<float>(r.hl), h, eta);
    const float x = static_cast<float>(r.x / h) * static_cast<float>(r.x / h);
    const double pv = ks::PV_VALUE(eta, x) / h;
    // The TCH approximation is good to about 1% of the peak height; its largest deviation,
    // 1.2%, lies half a width from the centre when HG = HL.
    const float peak = ks::PV_VALUE(eta, 0.0f) / h;
    EXPECT_NEAR(pv, r.v, 0.013 * peak) << "HG " << r.hg << " HL " << r.hl << " x " << r.x;
  }
}

TEST(PeakShapes, TchLimits) {
  float h = 0.0f, eta = 0.0f;
  ks::TCH_FWHM_ETA(0.3f, 0.0f, h, eta);
  EXPECT_FLOAT_EQ(h, 0.3f);
  EXPECT_FLOAT_EQ(eta, 1e-6f);
  ks::TCH_FWHM_ETA(0.0f, 0.3f, h, eta);
  EXPECT_FLOAT_EQ(h, 0.3f);
  EXPECT_NEAR(eta, 1.0f, 1e-6f);
}

TEST(PeakShapes, TchDerivativesMatchFiniteDifferences) {
  const float hg = 0.21f, hl = 0.13f, e = 1e-3f;
  float h, eta, dhg, dhl, deg, del;
  ks::TCH_FWHM_ETA(hg, hl, h, eta);
  ks::TCH_DERIVATIVES(hg, hl, h, dhg, dhl, deg, del);
  float hp, ep, hm, em;
  ks::TCH_FWHM_ETA(hg + e, hl, hp, ep);
  ks::TCH_FWHM_ETA(hg - e, hl, hm, em);
  EXPECT_NEAR(dhg, (hp - hm) / (2 * e), 2e-3f);
  EXPECT_NEAR(deg, (ep - em) / (2 * e), 2e-3f);
  ks::TCH_FWHM_ETA(hg, hl + e, hp, ep);
  ks::TCH_FWHM_ETA(hg, hl - e, hm, em);
  EXPECT_NEAR(dhl, (hp - hm) / (2 * e), 2e-3f);
  EXPECT_NEAR(del, (ep - em) / (2 * e), 2e-3f);
}

TEST(PeakShapes, PseudoVoigtToVoigtWidths) {
  float hg = 0.0f, hl = 0.0f;
  ks::PV_TO_VOIGT_WIDTHS(1.0f, 0.0f, hg, hl);
  EXPECT_NEAR(hg, 1.0f, 0.01f);
  EXPECT_NEAR(hl, 0.0f, 0.01f);
  ks::PV_TO_VOIGT_WIDTHS(1.0f, 1.2f, hg, hl);
  EXPECT_EQ(hl, 0.0f);
  // Round trip through TCH for a mixed profile.
  ks::PV_TO_VOIGT_WIDTHS(1.0f, 0.5f, hg, hl);
  float h = 0.0f, eta = 0.0f;
  ks::TCH_FWHM_ETA(hg, hl, h, eta);
  EXPECT_NEAR(h, 1.0f, 0.02f);
  EXPECT_NEAR(eta, 0.5f, 0.03f);
}

TEST(PeakShapes, PearsonViiNormalisationFollowsLgamma) {
  for (float m : {0.6f, 0.75f, 0.98f, 1.0f, 1.31f, 1.59f, 2.0f, 2.73f, 5.5f, 10.0f}) {
    ks::Pearson_VII_Type p;
    ks::PEARSON_VII_PARAMS(m, p);
    const double w = std::sqrt(std::exp2(1.0 / m) - 1.0);
    const double c = 2.0 * w / std::sqrt(M_PI) * std::exp(std::lgamma(m) - std::lgamma(m - 0.5));
    EXPECT_NEAR(p.PVII_NORM, c, 2e-5 * c) << "m " << m;
    // d(ln C)/dm: digamma difference by a central difference of lgamma.
    const double e = 1e-4;
    const auto lnc = [](double mm) {
      const double ww = std::sqrt(std::exp2(1.0 / mm) - 1.0);
      return std::log(2.0 * ww / std::sqrt(M_PI)) + std::lgamma(mm) - std::lgamma(mm - 0.5);
    };
    EXPECT_NEAR(p.PVII_DLNNORM, (lnc(m + e) - lnc(m - e)) / (2 * e), 2e-5) << "m " << m;
  }
}

TEST(PeakShapes, PearsonViiGammaRatioMatchesThePublishedRows) {
  // C = 2 w g / sqrt(pi) with g = Gamma(m)/Gamma(m - 1/2): the published rows of g.
  for (auto [m, g] : {std::pair{0.60f, 0.156535}, {0.98f, 0.548390}, {1.58f, 0.928828}}) {
    ks::Pearson_VII_Type p;
    ks::PEARSON_VII_PARAMS(m, p);
    EXPECT_NEAR(p.PVII_NORM * 1.7724538 / (2.0 * p.PVII_ROOT), g, 2e-6) << "m " << m;
  }
}

TEST(PeakShapes, NumericalProfileStaysInsideItsTable) {
  ks::Numerical_Profile_Type t;
  t.N_Profiles = 2;
  t.Abscissae[0] = 20.0f;
  t.Abscissae[1] = 80.0f;
  t.N_Grid = 3;
  t.Grid = {};
  t.Grid[0] = -1.0f;
  t.Grid[1] = 0.0f;
  t.Grid[2] = 1.0f;
  t.Values[0][0] = 0.0f, t.Values[0][1] = 1.0f, t.Values[0][2] = 0.0f;
  t.Values[1][0] = 0.0f, t.Values[1][1] = 3.0f, t.Values[1][2] = 0.0f;
  Profile_Context_Type ctx;
  ctx.Numerical = &t;
  ctx.Args.Fwhm = 1.0f;
  const auto at = [&](float d, float tth) {
    ctx.Args.Delta = d;
    return ks::PROFILE_FUNCTION(ks::test::Test_Run().Model, ctx, 1, ks::Peak_Shape::Numerical, d * d, tth);
  };
  EXPECT_FLOAT_EQ(at(0.0f, 50.0f), 2.0f);
  // At and beyond the last tabulated abscissa the last profile is used, never a row after it.
  EXPECT_FLOAT_EQ(at(0.0f, 80.0f), 3.0f);
  EXPECT_FLOAT_EQ(at(0.0f, 120.0f), 3.0f);
  EXPECT_FLOAT_EQ(at(0.0f, 10.0f), 1.0f);
  EXPECT_FLOAT_EQ(at(0.5f, 50.0f), 1.0f);
  EXPECT_FLOAT_EQ(at(1.5f, 50.0f), 0.0f);
  EXPECT_FLOAT_EQ(at(-1.5f, 50.0f), 0.0f);
}

TEST(PeakShapes, IllegalCodesAndPearsonExponentStopTheRun) {
  Profile_Context_Type ctx;
  ctx.Args.Fwhm = 1.0f;
  for (const int npr : {ks::Code_Number(ks::Last_Peak_Shape) + 1, -1})
    EXPECT_TRUE(ks::test::Stops([&] { ks::PROFILE_FUNCTION(ks::test::Test_Run().Model, ctx, 1, ks::Shape_Of(npr), 0.0f); },
                                " =>  Illegal profile function request"))
        << npr;
  ks::Pearson_VII_Type p;
  EXPECT_TRUE(ks::test::Stops([&] { ks::PEARSON_VII_PARAMS(0.59f, p); }, " =>  Pearson VII M-value unacceptable!"));
}

// The profile's table holds one row for every row of the code table, in the same order, and a
// code is found at its own row.
TEST(PeakShapes, EveryShapeOfTheCodeTableHasItsProfileRow) {
  ASSERT_EQ(ks::Shape_Profile_Rows.size(), ks::Peak_Shape_Rows.size());
  for (std::size_t i = 0; i < ks::Peak_Shape_Rows.size(); ++i) {
    const ks::Peak_Shape shape = ks::Peak_Shape_Rows[i].Shape;
    EXPECT_EQ(ks::Shape_Profile_Rows[i].Shape, shape) << i;
    EXPECT_EQ(ks::Find_Shape_Profile(shape), &ks::Shape_Profile_Rows[i]) << i;
    EXPECT_EQ(&ks::Shape_Row(shape), &ks::Peak_Shape_Rows[i]) << i;
    EXPECT_NE(ks::Shape_Profile_Rows[i].Value, nullptr) << i;
    EXPECT_NE(ks::Shape_Profile_Rows[i].Values, nullptr) << i;
    EXPECT_NE(ks::Shape_Profile_Rows[i].Terms, nullptr) << i;
    // The back-to-back exponentials, and they alone, have a value in the decomposition.
    EXPECT_EQ(ks::Shape_Profile_Rows[i].Decomposition != nullptr, ks::Is_Back_To_Back(shape)) << i;
  }
  EXPECT_EQ(ks::Find_Shape_Profile(ks::Shape_Of(ks::Code_Number(ks::Last_Peak_Shape) + 1)), nullptr);
  EXPECT_EQ(ks::Find_Shape_Profile(ks::Shape_Of(-1)), nullptr);
}

// A shape of the test's own: a triangle of base 2H, area 1 and half height at Delta = H/2. Its
// two rows are all it needs: the code row says how the files, the listings and the editor treat
// it, the profile row gives its value and slope, its derivative terms and its value in the
// decomposition of a time-of-flight pattern. The shape is evaluated through the same entries as
// the built-in ones and passes the checks the built-in shapes pass.
namespace triangle {

constexpr ks::Peak_Shape Shape = ks::Shape_Of(40);

float Value(const ks::Model_Type&, Profile_Context_Type& ctx, std::int32_t, float x, float) {
  const float h = ctx.Args.Fwhm, u = std::sqrt(x);
  if (u >= 1.0f) return 0.0f;
  // -(1/Omega) dOmega/dx with x = u^2: Omega = (1 - u)/H, dOmega/du = -1/H.
  ctx.Args.DLogDx = u > 0.0f ? 0.5f / (u * (1.0f - u)) : 0.0f;
  return (1.0f - u) / h;
}

/// Its shape values: none but the width, which it reads from the argument block; Shape1 is
/// kept for the listings as the shapes without a shape value keep it.
void Values(const ks::Shape_Reflection_Type& r, Profile_Context_Type& ctx) { ctx.Shape.SHAPE1 = r.Shape1; }

/// Its derivative terms: the base of the triangle is the Gaussian width with the isotropic size,
/// widened by X tan(theta); no strain, no shape value.
void Terms(const ks::Shape_Terms_Input_Type& in, ks::Shape_Terms_Type& t) {
  t.Add(ks::Phase_Slot::GauSiz, in.I / in.Cos2);
  t.Add(ks::Phase_Slot::X, in.I * in.Tan);
}

/// Its value at a point of a time-of-flight decomposition: the same triangle in time.
float Decomposition(const ks::Tof_Decomposition_Input_Type& in) {
  const float u = std::fabs(in.Delta) / in.H;
  return u < 1.0f ? (1.0f - u) / in.H : 0.0f;
}

constexpr ks::Peak_Shape_Row Code_Row{Shape, "Triangle", false, false, false, false, false, false, false, false, "",
                                      {" => Triangular profile (test)"}, {}, false,
                                      {{{{"X", ks::Phase_Slot::X}}}, true, false}};
constexpr ks::Shape_Profile_Row Profile_Row{Shape, &Value, &Values, &Terms, &Decomposition};

}  // namespace triangle

TEST(PeakShapes, AShapeOfItsOwnNeedsOnlyItsTwoRows) {
  Profile_Context_Type ctx;
  ctx.Args.Fwhm = 0.8f;
  const auto at = [&](double d) {
    ctx.Args.Delta = static_cast<float>(d);
    const float u = static_cast<float>(d) / ctx.Args.Fwhm;
    return ks::Shape_Value(triangle::Profile_Row, ks::test::Test_Run().Model, ctx, 1, u * u, 60.0f);
  };
  EXPECT_NEAR(Area(at, 2.0, 200000), 1.0, 1e-5);
  EXPECT_NEAR(at(0.4) / at(0.0), 0.5, 1e-6);  // FWHM = H
  // The slope it reports is that of its value: -(1/Omega) dOmega/dx by central differences.
  const float h = ctx.Args.Fwhm, d = 0.3f, e = 1e-3f;
  const auto value_x = [&](float x) { ctx.Args.Delta = std::sqrt(x) * h; return ks::Shape_Value(triangle::Profile_Row, ks::test::Test_Run().Model, ctx, 1, x, 60.0f); };
  const float x = (d / h) * (d / h);
  const double numeric = -(value_x(x + e) - value_x(x - e)) / (2.0 * e) / value_x(x);
  value_x(x);
  EXPECT_NEAR(ctx.Args.DLogDx, numeric, 1e-3 * std::fabs(numeric));
  // Its shape values come from its own row; the fields another shape writes are cleared.
  ks::Shape_Reflection_Type r;
  r.H = 0.8f, r.Shape1 = 0.25f;
  ctx.Args.WPlus = ctx.Args.SL = ctx.Args.TofEta = 3.0f;
  ctx.Shape.SHAPE2 = 3.0f;
  ks::Set_Shape_Values(triangle::Profile_Row, r, ctx);
  EXPECT_EQ(ctx.Shape.SHAPE1, 0.25f);
  EXPECT_EQ(ctx.Shape.SHAPE2, 0.0f);
  EXPECT_EQ(ctx.Args.FwhmRight, 0.8f);
  EXPECT_EQ(ctx.Args.WPlus + ctx.Args.SL + ctx.Args.TofEta, 0.0f);
  // Its derivative terms are its own, in the order its row adds them: none of the strains, the
  // Lorentzian strain or the shape values that the built-in Gaussian row adds.
  ks::Shape_Terms_Input_Type in;
  const std::array<float, 21> none{};
  in.I = 2.0f, in.Tan = 0.5f, in.Cos = 0.8944272f, in.Cos2 = 0.8f, in.Two_Theta = 53.13f, in.H = 0.8f;
  in.DStr = none, in.DSiz = none;
  const ks::Shape_Terms_Type own = ks::Shape_Terms(triangle::Profile_Row, in);
  ASSERT_EQ(own.Count, 2u);
  EXPECT_EQ(own.Terms[0].Slot, ks::Phase_Slot::GauSiz);
  EXPECT_EQ(own.Terms[0].Value, 2.0f / 0.8f);
  EXPECT_EQ(own.Terms[1].Slot, ks::Phase_Slot::X);
  EXPECT_EQ(own.Terms[1].Value, 1.0f);
  const ks::Shape_Terms_Type gaussian = ks::Shape_Terms(*ks::Find_Shape_Profile(ks::Peak_Shape::Gaussian), in);
  EXPECT_EQ(gaussian.Count, 17u);  // IG, the 15 strains and the Lorentzian strain
  for (const ks::Shape_Term_Type& t : gaussian.View()) EXPECT_NE(t.Slot, ks::Phase_Slot::X);
  // And so is its value in the decomposition of a time-of-flight pattern.
  ks::Tof_Decomposition_Input_Type point;
  point.Delta = -20.0f, point.H = 80.0f;
  EXPECT_FLOAT_EQ(ks::Tof_Decomposition_Value(triangle::Profile_Row, point), 0.75f / 80.0f);
  // The code row, not the order of the codes, says what the files hold: a code above the
  // known ones that no row names reads the widest profile block, this one what its row says.
  EXPECT_FALSE(triangle::Code_Row.Shape_Parameter || triangle::Code_Row.Strain_Mixing_Line || triangle::Code_Row.Shape_Line);
  EXPECT_TRUE(ks::Has_Strain_Mixing_Line(triangle::Shape) && ks::Has_Shape_Line(triangle::Shape));
  EXPECT_FALSE(ks::Is_Known_Shape(triangle::Shape));
  // Until a row names it, the refinement refuses the code.
  EXPECT_TRUE(ks::test::Stops([&] { ks::PROFILE_FUNCTION(ks::test::Test_Run().Model, ctx, 1, triangle::Shape, 0.0f); },
                              " =>  Illegal profile function request"));
}

}  // namespace
