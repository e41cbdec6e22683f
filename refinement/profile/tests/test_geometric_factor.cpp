// The geometric intensity factor of each geometry, its absorption and polarisation, the
// correction file, and the fixed-angle geometries at their singular positions.
#include <gtest/gtest.h>

#include <cmath>

#include "refinement/dims/model_kinds.hpp"
#include "refinement/profile/geometric_factor.hpp"

namespace {

using ks::X_Unit;
using ks::Data_Job;
using ks::Correction_File;

using ks::Pattern_Settings_Type;

float Deg(float x) { return x * 0.017453292f; }

float G(const Pattern_Settings_Type& s, float two_theta, std::vector<float> rmua = {}, float d = 2.0f) {
  const float th = Deg(two_theta / 2);
  return ks::Geom_Factor(s, rmua, 0.0f, d, std::sin(th), std::cos(th), two_theta, 1);
}

float Lorentz(float two_theta) {
  const float th = Deg(two_theta / 2);
  return 1.0f / (2 * std::sin(th) * std::sin(th) * std::cos(th));
}

TEST(GeometricFactor, PlainLorentzFactors) {
  Pattern_Settings_Type s;
  s.Uni = X_Unit::Energy;
  EXPECT_FLOAT_EQ(G(s, 40, {}, 2.0f), 4.0f);  // energy: d^2
  s = {};
  s.Job = Data_Job::Neutrons;
  EXPECT_FLOAT_EQ(G(s, 40), Lorentz(40));
  s.Job = Data_Job::X_Rays;
  s.Cthm = 0;
  EXPECT_FLOAT_EQ(G(s, 40), Lorentz(40));
  s.Ilo = static_cast<ks::Pattern_Geometry>(-1);
  EXPECT_FLOAT_EQ(G(s, 40), 1.0f);
  s.Ins = ks::Data_Format::Synchrotron;
  s.Rpolarz = 0.5f;
  const float c2 = std::pow(std::cos(Deg(40)), 2.0f);
  EXPECT_FLOAT_EQ(G(s, 40), 1 - 0.5f + 0.5f * c2);
}

TEST(GeometricFactor, BeamSpillOver) {
  Pattern_Settings_Type s;
  s.Job = Data_Job::X_Rays;
  s.Sent0 = 20.0f;
  EXPECT_NEAR(G(s, 10) / Lorentz(10), std::sin(Deg(5)) / std::sin(Deg(10)), 1e-6);
  EXPECT_FLOAT_EQ(G(s, 30), Lorentz(30));
}

TEST(GeometricFactor, MultilayerAbsorption) {
  Pattern_Settings_Type s;
  s.Job = Data_Job::X_Rays;
  s.Ilo = static_cast<ks::Pattern_Geometry>(5);
  EXPECT_FLOAT_EQ(G(s, 40, {0.0f}), Lorentz(40));
  const float sn = std::sin(Deg(20));
  EXPECT_NEAR(G(s, 40, {0.3f, 0.0f}), Lorentz(40) * std::exp(-0.6f / sn), 1e-4);
}

TEST(GeometricFactor, AbsorptionThresholdAndCylinderFormulas) {
  Pattern_Settings_Type s;
  s.Job = Data_Job::Neutrons;
  s.Iabscor = 4;
  s.MuR = 0.9e-6f;
  EXPECT_FLOAT_EQ(G(s, 60), Lorentz(60));
  // The two forms of Iabscor 4 meet at mu = 3 to within about 2 per cent.
  s.MuR = 3.0f;
  const float at3 = G(s, 60);
  s.MuR = 2.999f;
  EXPECT_NEAR(G(s, 60) / at3, 1.0f, 0.03f);
}

TEST(GeometricFactor, FixedAngleGeometriesAtTheirSingularPositions) {
  Pattern_Settings_Type s;
  s.Job = Data_Job::Neutrons;
  s.Ilo = static_cast<ks::Pattern_Geometry>(1);
  s.PSD = 20.0f;
  EXPECT_EQ(G(s, 20.0f), 0.0f);
  EXPECT_TRUE(std::isfinite(G(s, 20.5f)));
  s.Ilo = static_cast<ks::Pattern_Geometry>(4);
  s.MuR = 0.5f;
  // sin(2theta + PSD) = sin(PSD) at 2theta = 180 - 2 PSD: the finite limit, continuous with its neighbours.
  const float at = G(s, 140.0f), near = G(s, 140.05f);
  EXPECT_TRUE(std::isfinite(at));
  EXPECT_NEAR(at / near, 1.0f, 2e-3f);
  EXPECT_EQ(G(s, 160.0f), 0.0f);  // the diffracted beam along the surface
}

TEST(GeometricFactor, CorrectionFile) {
  Pattern_Settings_Type s;
  s.Job = Data_Job::Neutrons;
  s.Cor = Correction_File::Table;
  s.Cor_X = {10, 50, 90};
  s.Cor_Y = {1, 2, 4};
  EXPECT_FLOAT_EQ(G(s, 30) / Lorentz(30), 1.5f);
  EXPECT_FLOAT_EQ(G(s, 5) / Lorentz(5), 0.875f);  // the first interval below the table
  EXPECT_FLOAT_EQ(G(s, 90) / Lorentz(90), 4.0f);
  EXPECT_FLOAT_EQ(G(s, 120) / Lorentz(120), 4.0f);  // nothing is read after the last point
  s.Cor = Correction_File::Model;
  s.Cor_Model = 1;
  s.Cor_Y = {1, 0.01f};
  EXPECT_FLOAT_EQ(G(s, 30) / Lorentz(30), 1.3f);
}

TEST(GeometricFactor, CylinderCoefficients) {
  const auto k = ks::Cyl_Absorption_Coeff(0.5f);
  EXPECT_FLOAT_EQ(k[0], 1.71133f - 0.0368f * 0.25f);
  EXPECT_FLOAT_EQ(k[2], 1.697653f);
  // The Iabscor 4 transmission from the coefficients equals the geometric form at mu = 3.
  const float m = 3.0f;
  const float from_k = k[9] + (k[6] - k[9]) / std::pow(1 + k[7] * (m - 3), k[8]);
  Pattern_Settings_Type s;
  s.Job = Data_Job::Neutrons;
  s.Iabscor = 4;
  s.MuR = m;
  const float th = std::asin(0.5f);
  const float g = ks::Geom_Factor(s, {}, 0.0f, 1, 0.5f, std::cos(th), 2 * th * 57.29578f, 1);
  EXPECT_NEAR(g * 2 * 0.25f * std::cos(th), from_k, 1e-5f);
}

}  // namespace
