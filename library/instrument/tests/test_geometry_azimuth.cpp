// Tests of the azimuthal settings, the axis setting and scans about a vector.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"

namespace orvl {
namespace {

// Checks azimuthal settings by carrying reflections and axes through the frame conversions instead
// of comparing angles with tabulated values. A reflection h becomes z1 = UB h in the phi frame,
// the routine under test returns a setting, and that setting turns z1 into z4, which must land
// where diffraction requires. Scans are compared as whole rotation matrices, because two different
// angle triples can describe one rotation. Outputs are often preloaded with odd values, so that an
// output left unwritten shows up.
const Geometry_Matrix Test_UB{{{0.11f, 0.02f, -0.03f}, {-0.01f, 0.12f, 0.04f}, {0.02f, -0.05f, 0.09f}}};

// A tolerance of 0 demands equal components, used where a vector must be copied or left untouched
// rather than computed.
void Expect_Near(const Geometry_Vector& a, const Geometry_Vector& b, float tol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << k;
}

TEST(GeometryAzimuth, PsiSettingsKeepTheReflectionAndGiveTheirPsiBack) {
  const Geometry_Vector h{2.0f, -1.0f, 3.0f};
  const Geometry_Vector z1 = Multiply(Test_UB, h);
  float tth, om0, chi0, phi0;
  int32_t ierr;
  Get_Bisecting_Angles(1.2f, z1, tth, om0, chi0, phi0, ierr);
  ASSERT_EQ(ierr, 0);
  Geometry_Vector z4_0;
  Get_Z4_From_Z1(z1, om0, chi0, phi0, z4_0);
  // Each psi starts again from the bisecting angles, since the call takes om, chi and phi by
  // reference and overwrites them.
  for (const float psi : {30.0f, -75.0f, 0.0f, 160.0f}) {
    float om = om0, chi = chi0, phi = phi0;
    Get_Angles_For_Psi(h, z1, psi, Test_UB, om, chi, phi, ierr);
    ASSERT_EQ(ierr, 0) << psi;
    Geometry_Vector z4;
    Get_Z4_From_Z1(z1, om, chi, phi, z4);  // still in diffracting position
    Expect_Near(z4, z4_0, 2e-6f);
    // The preset -999 lies far from the psi values tried, so a routine that leaves it unwritten
    // fails the comparison below.
    float back = -999.0f;
    Get_Psi_From_Angles(h, z1, om, chi, phi, Test_UB, back, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(back, psi, 2e-3f) << psi;
  }
}

TEST(GeometryAzimuth, ReferenceVectors) {
  Geometry_Vector r, e;
  int32_t ierr = 5;
  Psi_Reference_Vectors({1, 2, 3}, Test_UB, r, e, ierr);
  EXPECT_EQ(ierr, 0);
  Expect_Near(r, Column(Test_UB, 2), 0.0f);
  Expect_Near(e, {0, 0, 1}, 0.0f);
  Psi_Reference_Vectors({0, 0, 1}, Test_UB, r, e, ierr);  // along c*: b* serves
  Expect_Near(r, Column(Test_UB, 1), 0.0f);
  // The sevens are markers: the refused null reflection must leave both vectors as they were.
  r = e = {7, 7, 7};
  Psi_Reference_Vectors({0, 0, 0}, Test_UB, r, e, ierr);
  EXPECT_EQ(ierr, -1);
  Expect_Near(r, {7, 7, 7}, 0.0f);
  Expect_Near(e, {7, 7, 7}, 0.0f);
  float om = 1, chi = 2, phi = 3;
  Get_Angles_For_Psi({0, 0, 0}, {0.1f, 0.2f, 0.0f}, 30.0f, Test_UB, om, chi, phi, ierr);
  EXPECT_EQ(ierr, -1);
  // 1 + 2 + 3 = 6 stands for angles that the refused call did not touch.
  EXPECT_EQ(om + chi + phi, 6.0f);
}

TEST(GeometryAzimuth, AxisSettingPutsTheReflectionOnTheDetectorAndTheAxisInThePlane) {
  const float wave = 1.2f;
  const Geometry_Vector z1 = Multiply(Test_UB, Geometry_Vector{2.0f, -1.0f, 3.0f});
  // With z1 = UB h and the axis as UB^-T uvw, their scalar product is h.uvw. For h = (2, -1, 3),
  // the axis (1, 1, 0) gives 2 - 1 = 1 and is kept, while (-1, -1, 0) gives -1 and must come back
  // reversed.
  for (const auto& [given, sign] : std::vector<std::pair<Geometry_Vector, float>>{{{1, 1, 0}, 1}, {{-1, -1, 0}, -1}}) {
    Geometry_Vector uvw = given;
    float psi, chi, phi, gamma, omega, nu;
    int32_t ierr = 9;
    Get_Axis_Setting(wave, z1, Test_UB, uvw, psi, chi, phi, gamma, omega, nu, ierr);
    ASSERT_EQ(ierr, 0);
    Expect_Near(uvw, {given[0] * sign, given[1] * sign, given[2] * sign}, 0.0f);  // turned to z1's side
    Geometry_Vector z4, detector, axis;
    Get_Z4_From_Z1(z1, omega, chi, phi, z4);
    Get_Z4_From_Gam_Nu(wave, gamma, nu, detector);
    Expect_Near(z4, detector, 2e-6f);
    // Direct-lattice directions transform with the inverse transpose of UB, not with UB itself.
    // Dividing by the length below makes the tolerance one on the sine of the angle to the plane.
    Get_Z4_From_Z1(Multiply(Invert_3x3_Cofactor(Transposed(Test_UB)), uvw), omega, chi, phi, axis);
    EXPECT_NEAR(axis[2] / Norm(axis), 0.0f, 1e-5f);
  }
  Geometry_Vector uvw{1, 1, 0};
  // Starting from ones makes the zeros expected after the null z1 evidence that the call wrote
  // them.
  float psi = 1, chi = 1, phi = 1, gamma = 1, omega = 1, nu = 1;
  int32_t ierr = 0;
  Get_Axis_Setting(wave, {0, 0, 0}, Test_UB, uvw, psi, chi, phi, gamma, omega, nu, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(psi + chi + phi + gamma + omega + nu, 0.0f);
  uvw = {0, 0, 0};
  Get_Axis_Setting(wave, z1, Test_UB, uvw, psi, chi, phi, gamma, omega, nu, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(GeometryAzimuth, ScanAboutAVectorFollowsTheRotationAndTheLimits) {
  const Geometry_Vector v{0.3f, -0.2f, 0.9f};
  // The first row holds the minima and the second the maxima; chi is the middle column.
  const std::array<std::array<float, 3>, 2> open{{{-180, -180, -180}, {180, 180, 180}}};
  std::vector<float> angle, omega, chi, phi;
  std::vector<bool> ok;
  Geometry_Matrix r0;
  Scan_Rotation_About_Vector(v, 20.0f, -40.0f, 40.0f, 5, open, angle, omega, chi, phi, ok, &r0);
  ASSERT_EQ(ok.size(), 5u);
  // R0 must bring v onto this unit vector, tilted by 20 degrees from z towards y. The scan then
  // turns about it.
  const Geometry_Vector e{0.0f, Sin_Deg_sp(20.0f), Cos_Deg_sp(20.0f)};
  const Geometry_Vector turned = Multiply(r0, v);
  Expect_Near({turned[0] / Norm(v), turned[1] / Norm(v), turned[2] / Norm(v)}, e, 1e-5f);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ok[i]) << i;
    // Five points over -40 to 40 make a step of 80 / 4 = 20, with both ends included.
    EXPECT_FLOAT_EQ(angle[i], -40.0f + 20.0f * static_cast<float>(i));
    // The setting is the rotation: Omega Chi Phi = M(e, a) R0.
    Geometry_Matrix o, c, p;
    Phi_Matrix(omega[i], o);
    Chi_Matrix(chi[i], c);
    Phi_Matrix(phi[i], p);
    // Phi acts on the vector first and omega last, so the product is built from the right.
    const Geometry_Matrix s = Multiply(o, Multiply(c, p));
    const Geometry_Matrix m = Multiply(Rotation_Matrix_Axis(e, angle[i]), r0);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[j][k], m[j][k], 2e-5f) << i << j << k;
  }
  // Limits that refuse chi of either sign: settings still given, ok false, angle 0.
  const std::array<std::array<float, 3>, 2> shut{{{-180, 179, -180}, {180, 179.5f, 180}}};
  Scan_Rotation_About_Vector(v, 20.0f, -40.0f, 40.0f, 3, shut, angle, omega, chi, phi, ok);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(ok[i]);
    EXPECT_EQ(angle[i], 0.0f);
    // A refused point reports the setting with positive chi, not its equivalent.
    EXPECT_GT(chi[i], 0.0f);
  }
  // The equivalent setting (omega + 180, -chi, phi + 180) is taken when only it fits.
  const std::array<std::array<float, 3>, 2> negative_chi{{{-180, -180, -180}, {180, 0, 180}}};
  // The chi range of -180 to 0 excludes the positive solution tried first, so success here depends
  // on the switch to the equivalent.
  Scan_Rotation_About_Vector(v, 20.0f, -40.0f, 40.0f, 3, negative_chi, angle, omega, chi, phi, ok);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ok[i]);
    EXPECT_LT(chi[i], 0.0f);
  }
  Scan_Rotation_About_Vector(v, 20.0f, 0.0f, 1.0f, 1, open, angle, omega, chi, phi, ok);  // no step defined
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_FALSE(ok[0]);
}

}  // namespace
}  // namespace orvl
