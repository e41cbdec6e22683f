// Tests of the bisecting setting, the Laue wavelength and the conversions
// between four-circle and normal-beam settings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"

namespace orvl {
namespace {

TEST(GeometrySettings, BisectingAngles) {
  float tth = -1, om = -1, chi = -1, phi = -1;
  int32_t ierr = -5;
  Get_Bisecting_Angles(1.0f, {0.0f, 0.0f, 0.5f}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(tth, 28.955f, 1e-3f);
  EXPECT_NEAR(om, 14.4775f, 1e-4f);
  EXPECT_EQ(chi, 90.0f);
  EXPECT_EQ(phi, 0.0f);
  // The setting brings the vector back: z1 of (2theta, omega, chi, phi).
  const Geometry_Vector z1{0.21f, -0.33f, 0.12f};
  Get_Bisecting_Angles(1.3f, z1, tth, om, chi, phi, ierr);
  ASSERT_EQ(ierr, 0);
  Geometry_Vector back;
  Get_Z1_From_Tth_Om_Chi_Phi(1.3f, tth, om, chi, phi, back);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], z1[k], 2e-6f) << k;
  for (const auto& [z, code] : std::vector<std::pair<Geometry_Vector, int32_t>>{{{0, 0, 0}, 1}, {{0, 0, 2.02f}, 2}}) {
    tth = om = chi = phi = 7.0f;
    Get_Bisecting_Angles(1.0f, z, tth, om, chi, phi, ierr);
    EXPECT_EQ(ierr, code);
    EXPECT_EQ(tth + om + chi + phi, 0.0f);
  }
}

TEST(GeometrySettings, LaueWavelengthFromTheVector) {
  Geometry_Vector z4;
  Get_Z4_From_Gam_Nu(1.5f, 30.0f, 10.0f, z4);
  float wave = 0, gamma = 0, nu = 0;
  int32_t ierr = 0;
  Get_Wave_Gam_Nu_From_Z4(z4, wave, gamma, nu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(wave, 1.5f, 1e-5f);
  EXPECT_NEAR(gamma, 30.0f, 1e-3f);
  EXPECT_NEAR(nu, 10.0f, 1e-3f);
  Get_Wave_Gam_Nu_From_Z4({0.1f, 0.2f, 0.0f}, wave, gamma, nu, ierr);  // forward of the beam: no wavelength
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(wave, 0.0f);
}

TEST(GeometrySettings, FourCircleAndNormalBeamRoundTrip) {
  float tth, om, chi, phi;
  Normal_Beam_To_Four_Circle(30.0f, 10.0f, 15.0f, tth, om, chi, phi);
  EXPECT_NEAR(tth, 33.226f, 1e-3f);
  EXPECT_NEAR(om, 16.613f, 1e-3f);
  EXPECT_NEAR(chi, 26.913f, 1e-3f);
  EXPECT_NEAR(phi, -8.701f, 1e-3f);
  for (const auto& [g, w, n] : std::vector<std::array<float, 3>>{{30, 10, 15}, {-52, 40, -8}, {75, -120, 20}}) {
    Normal_Beam_To_Four_Circle(g, w, n, tth, om, chi, phi);
    float gamma = 0, omega_nb = 0, nu = 0;
    int32_t ierr = -1;
    Four_Circle_To_Normal_Beam(tth, om, chi, phi, gamma, omega_nb, nu, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(gamma, g, 2e-3f);
    EXPECT_NEAR(omega_nb, w, 2e-3f);
    EXPECT_NEAR(nu, n, 2e-3f);
  }
  // A lift beyond reach: sin nu = 2 sin(chi) sin(theta) > 1.
  float gamma = 5, omega_nb = 6, nu = 7;
  int32_t ierr = 0;
  Four_Circle_To_Normal_Beam(120.0f, 60.0f, 80.0f, 0.0f, gamma, omega_nb, nu, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(gamma + omega_nb + nu, 18.0f);
}

TEST(GeometrySettings, NormalBeamSettingPutsTheVectorOnTheDetector) {
  const float wave = 1.1f;
  for (const Geometry_Vector& z : {Geometry_Vector{0.21f, -0.33f, 0.12f}, Geometry_Vector{-0.4f, 0.1f, -0.2f}}) {
    float gamma, omega, nu;
    int32_t ierr = 5;
    Get_Normal_Beam_Angles(wave, z, gamma, omega, nu, ierr);
    ASSERT_EQ(ierr, 0);
    Geometry_Vector rotated, detector;
    Get_Z4_From_Z3(z, omega, rotated);
    Get_Z4_From_Gam_Nu(wave, gamma, nu, detector);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rotated[k], detector[k], 2e-5f) << k;
  }
  float gamma = 1, omega = 1, nu = 1;
  int32_t ierr = 0;
  Get_Normal_Beam_Angles(wave, {0.0f, 0.0f, 0.3f}, gamma, omega, nu, ierr);  // along the omega axis
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(gamma + omega + nu, 0.0f);
}

TEST(GeometrySettings, LiftedDetectorSettingReachesTheVector) {
  const float wave = 1.1f;
  const Geometry_Vector z1{0.21f, -0.33f, 0.12f};
  for (const float nu : {0.0f, 12.0f, -20.0f}) {
    float chi, phi, gamma, omega;
    int32_t ierr = 5;
    Get_Angles_For_Nu(wave, z1, nu, chi, phi, gamma, omega, ierr);
    ASSERT_EQ(ierr, 0) << nu;
    Geometry_Vector back;
    Get_Z1_From_Chi_Phi_Gam_Om_Nu(wave, chi, phi, gamma, omega, nu, back);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], z1[k], 2e-5f) << nu << " " << k;
  }
  float chi = 1, phi = 1, gamma = 1, omega = 1;
  int32_t ierr = 0;
  Get_Angles_For_Nu(wave, z1, 90.0f, chi, phi, gamma, omega, ierr);  // straight up, theta not 45
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(chi + phi + gamma + omega, 0.0f);
}

}  // namespace
}  // namespace orvl
