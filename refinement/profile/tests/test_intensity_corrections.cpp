// The intensity corrections: texture models, temperature, microabsorption, the second
// wavelength, time-of-flight absorption and extinction, and the derivative of every
// correction parameter against a central finite difference.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/geometric_factor.hpp"
#include "refinement/profile/intensity_corrections.hpp"
#include "refinement/profile/profile_store.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace {

using ks::Data_Job;
using ks::Orientation_Model;

using ks::Correction_Params_Type;
using ks::Correction_Reflection_Type;
using ks::Data_Kind;
using ks::Pattern_Settings_Type;
using ks::Phase_Settings_Type;

// Tests the factor that multiplies a reflection's intensity, and its derivatives, on small
// tetragonal and cubic phases built by hand. Texture_Factor is checked alone against closed forms
// and limits; Intensity_Correction is checked as a whole, returning the factor, scaling the
// intensity passed to it and updating the derivative list. A parameter's Ref pair names the slot
// of that list and a multiplier, and an empty list is passed where only the value matters. Because
// the intensity is changed in place, it has to be set again before every call.
Phase_Settings_Type Tetragonal() {
  Phase_Settings_Type ph;
  orvl::Set_Cell_Metrics({4.0f, 4.0f, 6.0f}, {90, 90, 90}, ph.Cell);
  ph.Metric = {};
  // The metric is the reciprocal one, 1/a^2 and 1/c^2, and has to agree with the 4, 4, 6 cell
  // above and with the constants in Refl.
  ph.Metric[0][0] = ph.Metric[1][1] = 1.0f / 16;
  ph.Metric[2][2] = 1.0f / 36;
  ph.Volume = 96.0f;
  ph.PO_Axes[0] = {0, 0, 1};
  ph.PO_Axes[1] = {1, 0, 0};
  // 4/m: identity, 4, 2, 4^3.
  ph.Rotations = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
                  {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}};
  ph.Num_Ops = 4;
  ph.Centred = 1;
  ph.N_Int_Steps = 12;
  return ph;
}

// Here q is 1/d^2, from which follow (sin(theta)/lambda)^2 = q/4 and sin^2(theta) = q lambda^2/4.
// For (0 0 2), q = 4/36 = 0.111, giving 0.0278 and 0.0625. The component number selects the first
// or second wavelength.
Correction_Reflection_Type Refl(float h, float k, float l, int comp = 1) {
  const float q = h * h / 16 + k * k / 16 + l * l / 36;
  const float lambda = 1.5f;
  return {comp, q, q / 4, {h, k, l}, q * lambda * lambda / 4};
}

TEST(IntensityCorrections, TemperatureAloneWhenNoTexture) {
  Correction_Params_Type cp;
  cp.Bover.Value = 0.7f;
  const auto r = Refl(1, 1, 2);
  for (auto kind : {Data_Kind::Energy, Data_Kind::Constant_Wavelength}) {
    for (int nor : {0, 1}) {
      Pattern_Settings_Type ps;
      ps.Nor = static_cast<Orientation_Model>(nor);
      float f2 = 2.0f;
      const float c = ks::Intensity_Correction(kind, ps, Tetragonal(), cp, r, f2, {});
      // With the texture parameters at their defaults neither model may contribute. For (1 1 2),
      // S2 is 0.0590, so the factor is exp(-0.0826) = 0.921 and the intensity goes from 2 to
      // 1.841.
      EXPECT_FLOAT_EQ(c, std::exp(-2 * 0.7f * r.S2));
      EXPECT_FLOAT_EQ(f2, 2 * c);
    }
  }
}

// At r = 1 the March-Dollase term r^2 cos^2 + sin^2/r is 1 at any angle. The exponential model is
// exp(G alpha^2): 1 for a reflection along the axis, and with alpha = pi/2 and G = 0.4 it is
// exp(0.987) = 2.68.
TEST(IntensityCorrections, TextureLimits) {
  Correction_Params_Type cp;
  cp.Pref1.Value = 1.0f;
  cp.Pref2.Value = 0.0f;
  const Phase_Settings_Type ph = Tetragonal();
  for (auto r : {Refl(1, 0, 0), Refl(1, 2, 3), Refl(0, 0, 2)})
    EXPECT_NEAR(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::March_Dollase, ph, cp, r).T, 1.0f, 1e-6f);
  cp.Pref1.Value = 0.4f;
  EXPECT_FLOAT_EQ(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Exponential, ph, cp, Refl(0, 0, 2)).T, 1.0f);
  EXPECT_FLOAT_EQ(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Exponential, ph, cp, Refl(1, 0, 0)).T,
                  std::exp(0.4f * 2.4674013f));
}

TEST(IntensityCorrections, MultiAxialLastFractionIsTheRest) {
  Phase_Settings_Type ph = Tetragonal();
  ph.Naxes = 2;
  Correction_Params_Type cp;
  cp.MD_r[0].Value = 0.8f;
  cp.MD_r[1].Value = 1.2f;
  cp.Fraction[0].Value = 0.3f;
  cp.Fraction[1].Value = 99.0f;  // not used: the last axis takes the rest
  const auto r = Refl(1, 0, 1);
  const auto t = ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Multi_Axial, ph, cp, r);
  // Each axis alone.
  Phase_Settings_Type one = ph;
  // With one axis, that axis is also the last and takes the full weight, so the 0.3 still held in
  // Fraction[0] does not scale m1 or m2.
  one.Naxes = 1;
  const float m1 = ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Multi_Axial, one, cp, r).T;
  one.PO_Axes[0] = ph.PO_Axes[1];
  // The second axis now sits in slot 0, so its March coefficient has to move there with it.
  Correction_Params_Type c2 = cp;
  c2.MD_r[0] = cp.MD_r[1];
  const float m2 = ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Multi_Axial, one, c2, r).T;
  EXPECT_NEAR(t.T, 0.3f * m1 + 0.7f * m2, 1e-6f);
  // Raising the first fraction lowers the remainder given to the last axis by the same amount,
  // hence the difference. The last fraction is not a free parameter, so its derivative is exactly
  // zero.
  EXPECT_NEAR(t.dF[0], m1 - m2, 1e-6f);
  EXPECT_EQ(t.dF[1], 0.0f);
}

/// A cubic phase of cell a with the 48 rotations of m-3m and a texture axis along c.
Phase_Settings_Type Cubic(float a) {
  Phase_Settings_Type ph;
  ph.Metric = {};
  ph.Metric[0][0] = ph.Metric[1][1] = ph.Metric[2][2] = 1.0f / (a * a);
  ph.PO_Axes[0] = {0, 0, 1};
  // Six axis permutations times eight sign choices give the 48 operations.
  for (const auto& p : {std::array<int, 3>{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}})
    for (int signs = 0; signs < 8; ++signs) {
      std::array<std::array<std::int32_t, 3>, 3> r{};
      // Row i has its one entry in column p[i], negated when bit i of signs is set: signs = 5
      // negates rows 0 and 2.
      for (int i = 0; i < 3; ++i) r[i][p[i]] = (signs >> i & 1) != 0 ? -1 : 1;
      ph.Rotations.push_back(r);
    }
  ph.Num_Ops = 48;
  ph.Centred = 1;
  ph.Naxes = 1;
  return ph;
}

Correction_Reflection_Type Cubic_Refl(float a, float h, float k, float l) {
  const float q = (h * h + k * k + l * l) / (a * a);
  return {1, q, q / 4, {h, k, l}, q * 1.594f * 1.594f / 4};
}

TEST(IntensityCorrections, CubicMarchDollaseAtOneHasNoDerivative) {
  // The equivalents of every reflection cancel the derivative at r = 1: it is zero, not the
  // rounding of its terms, with the cell as read and with the cell a cycle refined.
  for (const float a : {3.524f, 3.5243f})
    for (const auto& h : {std::array<float, 3>{1, 1, 1}, {2, 0, 0}, {3, 1, 1}, {4, 2, 1}, {5, 3, 1}}) {
      const Phase_Settings_Type ph = Cubic(a);
      const auto r = Cubic_Refl(a, h[0], h[1], h[2]);
      Correction_Params_Type cp;
      cp.Pref1 = {1.0f, {1, 1.0f}};
      cp.MD_r[0] = {1.0f, {1, 1.0f}};
      const auto md = ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::March_Dollase, ph, cp, r);
      EXPECT_NEAR(md.T, 1.0f, 1e-6f) << a << " " << h[0] << h[1] << h[2];
      // At r = 1 each equivalent contributes -1.5 (3 cos^2 - 1), and the mean of cos^2 over cubic
      // equivalents is 1/3; for (2 0 0) the values are 1, 0 and 0. The comparison is exact, so a
      // leftover of rounding fails it.
      EXPECT_EQ(md.dG1, 0.0f) << a << " " << h[0] << h[1] << h[2];
      const auto multi = ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Multi_Axial, ph, cp, r);
      EXPECT_EQ(multi.dR[0], 0.0f) << a << " " << h[0] << h[1] << h[2];
      // Away from 1 the terms no longer cancel, which shows that the zero above is not returned
      // for every r.
      cp.Pref1.Value = cp.MD_r[0].Value = 0.9f;
      EXPECT_NE(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::March_Dollase, ph, cp, r).dG1, 0.0f)
          << a << " " << h[0] << h[1] << h[2];
    }
}

TEST(IntensityCorrections, TextureAxisIsMeasuredInTheCellTheCyclesRefine) {
  // The reader gave the axis its length in the cell it read (a = 3.524); the cycles have since
  // refined the cell to a = 3.56. cos^2 of (1 1 1) and the axis (0 0 1) is 1/3 in any cubic cell.
  ks::Model_Type& model = ks::test::Test_Run().Model;
  // The fourth number is the squared length of the axis in the old cell. If it were used with the
  // refined metric, cos^2 would come out as 3.524^2 / (3 * 3.56^2) = 0.3266 instead of 0.3333,
  // well outside the tolerances below.
  model.Phase_Pattern_Data(1, 1).PO_Axis[0] = {0.0f, 0.0f, 1.0f, 1.0f / (3.524f * 3.524f)};
  orvl::Set_Cell_Metrics({3.56f, 3.56f, 3.56f}, {90, 90, 90}, model.Phase_Data_Set(1).Cell);
  const Phase_Settings_Type ph = ks::Load_Phase_Settings(model, 1, 1);
  const float q = 3.0f / (3.56f * 3.56f);
  const Correction_Reflection_Type r{1, q, q / 4, {1, 1, 1}, q * 1.594f * 1.594f / 4};
  Correction_Params_Type cp;
  cp.Pref1.Value = 0.8f;
  cp.Pref2.Value = 0.1f;
  const float c = 1.0f / 3.0f, g = 0.8f;
  // Pref2 is the untextured fraction: 0.1 is added unchanged and the model carries the other 0.9.
  // Here the bracket is 1.0467 and the result 0.9405.
  const float md = 0.1f + 0.9f * std::pow(g * g * c + (1.0f - c) / g, -1.5f);
  // A cos^2 of 1/3 means tan(alpha) = sqrt(2), so alpha is about 0.955 radians.
  const float alpha = std::atan(std::sqrt(2.0f));
  const float ex = 0.1f + 0.9f * std::exp(g * alpha * alpha);
  EXPECT_NEAR(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::March_Dollase, ph, cp, r).T, md, 2e-6f);
  EXPECT_NEAR(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Exponential, ph, cp, r).T, ex, 4e-6f);
}

TEST(IntensityCorrections, WrightAverageTakesSinThetaAsPublished) {
  // A reflection along the axis: every azimuth gives cos^2 = sin^2(theta), so the average is
  // (r^2 sin^2(theta) + cos^2(theta)/r)^(-3/2).
  Phase_Settings_Type ph = Tetragonal();
  // Only the identity is kept, and the count with it, so that no equivalent off the axis enters
  // the average.
  ph.Rotations.resize(1);
  ph.Num_Ops = 1;
  ph.Naxes = 1;
  Correction_Params_Type cp;
  cp.MD_r[0].Value = 0.7f;
  const auto r = Refl(0, 0, 2);
  const float s2 = r.Sin2, g = 0.7f;
  // With sin^2(theta) = 0.0625 the bracket is 0.0306 + 1.3393 = 1.3699, which gives about 0.624.
  const float expect = std::pow(g * g * s2 + (1 - s2) / g, -1.5f);
  EXPECT_NEAR(ks::Texture_Factor(Data_Kind::Constant_Wavelength, Orientation_Model::Multi_Axial_Wright, ph, cp, r).T, expect, 1e-5f);
}

TEST(IntensityCorrections, SecondWavelengthCarriesTheRatio) {
  Pattern_Settings_Type ps;
  Correction_Params_Type cp;
  // The ratio is 0.5 and its derivative belongs in slot 3, which a reflection of the first
  // wavelength has to leave at zero.
  cp.Ratio = {0.5f, {3, 1.0f}};
  std::vector<float> d(5, 0.0f);
  float f2 = 1.0f;
  ks::Intensity_Correction(Data_Kind::Constant_Wavelength, ps, Tetragonal(), cp, Refl(1, 1, 0, 1), f2, d);
  EXPECT_EQ(d[3], 0.0f);
  f2 = 1.0f;
  const float c = ks::Intensity_Correction(Data_Kind::Constant_Wavelength, ps, Tetragonal(), cp, Refl(1, 1, 0, 2), f2, d);
  EXPECT_FLOAT_EQ(c, 0.5f);
  EXPECT_FLOAT_EQ(d[3], 1.0f);  // I/L = 0.5/0.5
}

// Each data type is paired with a texture model it does not offer: time of flight with the Wright
// average, energy with the multi-axial one.
TEST(IntensityCorrections, ModelsThatDoNotExistForTheDataTypeStopTheRun) {
  Pattern_Settings_Type ps;
  ps.Nor = Orientation_Model::Multi_Axial_Wright;
  Correction_Params_Type cp;
  cp.MD_r[0].Value = 1.1f;
  float f2 = 1.0f;
  EXPECT_TRUE(ks::test::Stops(
      [&] { ks::Intensity_Correction(Data_Kind::Time_Of_Flight, ps, Tetragonal(), cp, Refl(1, 0, 0), f2, {}); },
      " =>  Illegal value of NORI for TOF"));
  ps.Nor = Orientation_Model::Multi_Axial;
  cp.Pref1.Value = 1.0f;
  EXPECT_TRUE(ks::test::Stops(
      [&] { ks::Intensity_Correction(Data_Kind::Energy, ps, Tetragonal(), cp, Refl(1, 0, 0), f2, {}); },
      " =>  P.Orient. Model not available"));
}

// One parameter of the corrections: which field, the data type and the models it needs.
struct Param_Case {
  const char* name;
  Data_Kind kind;
  int nor, iabscor;
  // The accessor returns a reference, so one function serves to mark the parameter as refined, to
  // read its value and to shift it in the copies. The lambdas in the table need their auto& return
  // type for this; a plain auto would hand back a copy.
  std::function<ks::Refined_Value_Type&(Correction_Params_Type&)> field;
};

TEST(IntensityCorrections, ParameterDerivativesMatchFiniteDifferences) {
  using C = Correction_Params_Type;
  const Param_Case cases[] = {
      {"Bover", Data_Kind::Constant_Wavelength, 1, 0, [](C& c) -> auto& { return c.Bover; }},
      {"Pref1 exponential", Data_Kind::Constant_Wavelength, 0, 0, [](C& c) -> auto& { return c.Pref1; }},
      {"Pref2 exponential", Data_Kind::Constant_Wavelength, 0, 0, [](C& c) -> auto& { return c.Pref2; }},
      {"Pref1 March", Data_Kind::Constant_Wavelength, 1, 0, [](C& c) -> auto& { return c.Pref1; }},
      {"Pref2 March", Data_Kind::Time_Of_Flight, 1, 0, [](C& c) -> auto& { return c.Pref2; }},
      {"MD-r 1 multi-axial", Data_Kind::Constant_Wavelength, 2, 0, [](C& c) -> auto& { return c.MD_r[0]; }},
      {"MD-r 2 multi-axial", Data_Kind::Constant_Wavelength, 2, 0, [](C& c) -> auto& { return c.MD_r[1]; }},
      {"fraction 1 multi-axial", Data_Kind::Constant_Wavelength, 2, 0, [](C& c) -> auto& { return c.Fraction[0]; }},
      {"MD-r 1 Wright", Data_Kind::Constant_Wavelength, 3, 0, [](C& c) -> auto& { return c.MD_r[0]; }},
      {"fraction 1 Wright", Data_Kind::Constant_Wavelength, 3, 0, [](C& c) -> auto& { return c.Fraction[0]; }},
      {"P0", Data_Kind::Constant_Wavelength, 1, 0, [](C& c) -> auto& { return c.P0; }},
      {"Cp", Data_Kind::Constant_Wavelength, 1, 0, [](C& c) -> auto& { return c.Cp; }},
      {"Tau", Data_Kind::Constant_Wavelength, 1, 0, [](C& c) -> auto& { return c.Tau; }},
      {"TOF_Abs1 model 1", Data_Kind::Time_Of_Flight, 1, 1, [](C& c) -> auto& { return c.Abs1; }},
      {"TOF_Abs2 model 1", Data_Kind::Time_Of_Flight, 1, 1, [](C& c) -> auto& { return c.Abs2; }},
      {"TOF_Abs1 model 2", Data_Kind::Time_Of_Flight, 1, 2, [](C& c) -> auto& { return c.Abs1; }},
      {"TOF_Abs1 model 3", Data_Kind::Time_Of_Flight, 1, 3, [](C& c) -> auto& { return c.Abs1; }},
      {"TOF_Abs1 model 4", Data_Kind::Time_Of_Flight, 1, 4, [](C& c) -> auto& { return c.Abs1; }},
      {"ExtTOF", Data_Kind::Time_Of_Flight, 1, 0, [](C& c) -> auto& { return c.ExtTOF; }},
  };
  // The cylinder coefficients are stored in the run's profile before the loop, since
  // Intensity_Correction takes none as an argument.
  ks::CYL_ABSORPTION_COEFF(ks::test::Test_Run().Profile, 0.8f);
  Phase_Settings_Type ph = Tetragonal();
  // Two axes leave the first fraction free and make the second the remainder.
  ph.Naxes = 2;
  for (const auto& pc : cases) {
    Pattern_Settings_Type ps;
    ps.Nor = static_cast<Orientation_Model>(pc.nor);
    ps.Iabscor = pc.iabscor;
    ps.More = 1;
    ps.Job = Data_Job::X_Rays;
    C cp;
    cp.Bover.Value = 0.6f;
    cp.Pref1.Value = 0.7f;
    cp.Pref2.Value = 0.2f;
    cp.MD_r[0].Value = 0.8f;
    cp.MD_r[1].Value = 1.3f;
    cp.Fraction[0].Value = 0.35f;
    cp.P0.Value = 0.05f;
    cp.Cp.Value = 0.3f;
    cp.Tau.Value = 0.2f;
    cp.Abs1.Value = 0.4f;
    cp.Abs2.Value = 0.1f;
    cp.ExtTOF.Value = 50.0f;
    cp.Glb9 = 1.6f;
    // Only the parameter under test is given a slot, so slot 2 receives its derivative alone, with
    // multiplier 1.
    pc.field(cp).Ref = {2, 1.0f};
    const auto r = Refl(1, 2, 3);
    // The parameters are taken by value and the intensity restarts at 40, so the shifted
    // evaluations differ from each other only in the tested parameter.
    const auto intensity = [&](C c) {
      float f2 = 40.0f;
      ks::Intensity_Correction(pc.kind, ps, ph, c, r, f2, {});
      return static_cast<double>(f2);
    };
    std::vector<float> d(4, 0.0f);
    d[1] = 1.0f;  // a structural derivative: multiplied by the correction
    float f2 = 40.0f;
    const float corr = ks::Intensity_Correction(pc.kind, ps, ph, cp, r, f2, d);
    EXPECT_FLOAT_EQ(d[1], corr) << pc.name;
    // The step is 0.01 for values up to 1 and one per cent of larger ones, so 0.5 for the ExtTOF
    // value of 50. A much smaller step would let single-precision rounding dominate the difference
    // of the two intensities.
    const double v = pc.field(cp).Value, e = 1e-2 * std::max(1.0, std::fabs(v));
    C cp_p = cp, cm = cp;
    pc.field(cp_p).Value = static_cast<float>(v + e);
    pc.field(cm).Value = static_cast<float>(v - e);
    const double fd = (intensity(cp_p) - intensity(cm)) / (2 * e);
    // The tolerance is relative for slopes above 1 and absolute below, so a slope near zero does
    // not demand an exact match.
    EXPECT_NEAR(d[2], fd, 2e-3 * std::max(1.0, std::fabs(fd))) << pc.name;
  }
}

}  // namespace
