// Tests of the bisecting setting, the Laue wavelength and the conversions
// between four-circle and normal-beam settings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/instrument/instrument.hpp"
#include "library/math/general_maths.hpp"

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


// A general orientation matrix, and an instrument whose limits let every chi through.
const Geometry_Matrix Test_UB{{{0.11f, 0.02f, -0.03f}, {-0.01f, 0.12f, 0.04f}, {0.02f, -0.05f, 0.09f}}};

void Open_Limits(float chi_max) {
  Reset_Current_Instrument();
  Current_Instrument.ang_limits[0] = {0.0f, 180.0f};
  Current_Instrument.ang_limits[2] = {-chi_max, chi_max};
}

TEST(GeometrySettings, AnglesFromHklBringTheReflectionIntoPosition) {
  Open_Limits(200.0f);
  const Geometry_Vector hkl{2.0f, -1.0f, 3.0f};
  const Geometry_Vector z = Multiply(Test_UB, hkl);
  // Codes 1, 2 and 4 are settings of the same circles; code 3 turns chi the
  // other way, so the standard circles at its setting give z mirrored in z.
  for (const auto& [code, mirror] : std::vector<std::pair<int32_t, float>>{{1, 1}, {2, 1}, {3, -1}, {4, 1}}) {
    float tth = 0, om = 0, chi = 0, phi = 0;
    int32_t ierr = 9;
    Get_Angles_From_Hkl(hkl, tth, om, chi, phi, ierr, 1.2f, &Test_UB, code);
    ASSERT_EQ(ierr, 0) << code;
    Geometry_Vector back;
    Get_Z1_From_Tth_Om_Chi_Phi(1.2f, tth, om, chi, phi, back);
    EXPECT_NEAR(back[0], z[0], 2e-6f) << code;
    EXPECT_NEAR(back[1], z[1], 2e-6f) << code;
    EXPECT_NEAR(back[2], mirror * z[2], 2e-6f) << code;
    EXPECT_LE(std::fabs(phi), 180.0f);
  }
  // Code 2 is the code-1 setting with phi + 180 and 180 - chi.
  float t1, o1, c1, p1, t2, o2, c2, p2;
  int32_t e1, e2;
  Get_Angles_From_Hkl(hkl, t1, o1, c1, p1, e1, 1.2f, &Test_UB, 1);
  Get_Angles_From_Hkl(hkl, t2, o2, c2, p2, e2, 1.2f, &Test_UB, 2);
  EXPECT_NEAR(std::fabs(Reduce_Angle_180(p2 - p1)), 180.0f, 1e-3f);
  EXPECT_NEAR(c2, 180.0f - c1, 1e-3f);
  EXPECT_EQ(t1, t2);
  // Without arguments the current orientation and instrument serve.
  Update_Current_Instrm_UB(1.2f, Test_UB);
  Current_Instrument.geom_code = 2;
  float t3, o3, c3, p3;
  int32_t e3;
  Get_Angles_From_Hkl(hkl, t3, o3, c3, p3, e3);
  EXPECT_EQ(e3, 0);
  EXPECT_TRUE((std::array<float, 4>{t3, o3, c3, p3} == std::array<float, 4>{t2, o2, c2, p2}));
  Reset_Current_Instrument();
}

TEST(GeometrySettings, AnglesFromHklKeepChiBelowItsMaximum) {
  // Elevation -15: code 2 gives chi 195 = -165 reduced; a motor maximum of 202
  // (chi max 200) keeps 195, one of 170 keeps -165.
  const Geometry_Matrix ub{{{Cos_Deg_sp(15.0f) * 0.3f, 0, 0}, {0, 0.3f, 0}, {-Sin_Deg_sp(15.0f) * 0.3f, 0, 0.3f}}};
  for (const auto& [limit, expected] : std::vector<std::pair<float, float>>{{202.0f, 195.0f}, {170.0f, -165.0f}}) {
    Open_Limits(limit);
    float tth, om, chi, phi;
    int32_t ierr;
    Get_Angles_From_Hkl({1.0f, 0.0f, 0.0f}, tth, om, chi, phi, ierr, 1.0f, &ub, 2);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(chi, expected, 1e-3f) << limit;
    EXPECT_NEAR(std::fabs(phi), 180.0f, 1e-3f);
  }
  Open_Limits(202.0f);  // code 1: chi max 170, no wrap
  float tth, om, chi, phi;
  int32_t ierr;
  Get_Angles_From_Hkl({1.0f, 0.0f, 0.0f}, tth, om, chi, phi, ierr, 1.0f, &ub, 1);
  EXPECT_NEAR(chi, -15.0f, 1e-3f);
  Reset_Current_Instrument();
}

TEST(GeometrySettings, AnglesFromHklRefusals) {
  Open_Limits(200.0f);
  Current_Instrument.ang_limits[0] = {30.0f, 120.0f};
  const Geometry_Vector hkl{2.0f, -1.0f, 3.0f};  // 2theta 26.14 at 1.2 A
  float tth = -7, om = -7, chi = -7, phi = -7;
  int32_t ierr = 0;
  Get_Angles_From_Hkl(hkl, tth, om, chi, phi, ierr, 1.2f, &Test_UB, 1);
  EXPECT_EQ(ierr, 1);
  EXPECT_NEAR(tth, 26.144f, 1e-3f);  // below the first motor: 2theta and omega still given
  EXPECT_NEAR(om, 13.072f, 1e-3f);
  EXPECT_EQ(chi, -7.0f);
  EXPECT_EQ(phi, -7.0f);
  tth = om = -7;
  ierr = 0;
  Get_Angles_From_Hkl({20.0f, 0.0f, 0.0f}, tth, om, chi, phi, ierr, 1.2f, &Test_UB, 1);  // beyond the Bragg limit
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(tth + om + chi + phi, -28.0f);
  Open_Limits(200.0f);
  Get_Angles_From_Hkl(hkl, tth, om, chi, phi, ierr, 1.2f, &Test_UB, 7);  // unknown code: 2theta and omega only
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(om, 13.072f, 1e-3f);
  EXPECT_EQ(chi, -7.0f);
  Reset_Current_Instrument();
}

TEST(GeometrySettings, NormalBeamAnglesFromHkl) {
  const Geometry_Vector hkl{2.0f, -1.0f, 3.0f};
  const Geometry_Vector z = Multiply(Test_UB, hkl);
  int32_t branch = 0, ierr = 9;
  std::array<float, 4> a{};
  Get_Normal_Beam_Angles_From_Hkl(1.2f, Test_UB, hkl, branch, a, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(branch, 1);
  Geometry_Vector z3;
  Get_Z3_From_Gam_Om_Nu(1.2f, a[0], a[1], a[2], z3);  // the detector sees the vector
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(z3[k], z[k], 2e-6f) << k;
  EXPECT_NEAR(a[3], 13.0721f, 1e-3f);
  float g, w, n;
  Get_Normal_Beam_Angles(1.2f, z, g, w, n, ierr);  // the general solver agrees
  EXPECT_NEAR(g, a[0], 1e-3f);
  EXPECT_NEAR(w, a[1], 1e-3f);
  EXPECT_NEAR(n, a[2], 1e-3f);
  // The other branch turns gamma, omega and theta the other way; a lift
  // measured downwards changes the sign of nu; offsets are added.
  std::array<float, 4> b{};
  branch = -1;
  Get_Normal_Beam_Angles_From_Hkl(1.2f, Test_UB, hkl, branch, b, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(b[0], -a[0], 1e-4f);
  EXPECT_NEAR(b[1], -a[1], 1e-4f);
  EXPECT_NEAR(b[2], a[2], 1e-4f);
  EXPECT_NEAR(b[3], -a[3], 1e-4f);
  branch = 1;
  const std::array<float, 3> offsets{1.0f, 2.0f, 3.0f};
  Get_Normal_Beam_Angles_From_Hkl(1.2f, Test_UB, hkl, branch, b, ierr, &offsets, -1);
  EXPECT_NEAR(b[0], a[0] + 1.0f, 1e-4f);
  EXPECT_NEAR(b[1], a[1] + 2.0f, 1e-4f);
  EXPECT_NEAR(b[2], -a[2] + 3.0f, 1e-4f);
  const Geometry_Matrix unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const auto& [h, code] : std::vector<std::pair<Geometry_Vector, int32_t>>{
           {{0, 0, 0}, 4}, {{3, 0, 0}, 1}, {{0, 0, 0.5f}, 2}, {{0.01f, 0, 0.995f}, 3}}) {
    branch = 1;
    b = {5, 5, 5, 5};
    Get_Normal_Beam_Angles_From_Hkl(1.0f, unit, h, branch, b, ierr);
    EXPECT_EQ(ierr, code) << h[0] << " " << h[2];
    EXPECT_EQ(b, (std::array<float, 4>{0, 0, 0, 0}));
  }
}

}  // namespace
}  // namespace orvl
