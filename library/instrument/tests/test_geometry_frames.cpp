// Tests of the goniometer frames and scattering vectors, d-spacings, the B
// matrix and angle reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"

namespace orvl {
namespace {

// Checks the frame conversions mainly against each other: a vector is taken from the phi frame
// (z1) through z3 to the laboratory frame (z4) and back, and different routes to one frame must
// agree. Closed formulas and externally computed metric values anchor the results, so that errors
// shared by two routes are also noticed. The error codes of the d-spacing and normalising routines
// are tested with inputs on either side of their limits.
void Expect_Near(const Geometry_Vector& a, const Geometry_Vector& b, float tol = 2e-6f) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << k;
}

TEST(GeometryFrames, RoundTripsBetweenFrames) {
  const Geometry_Vector z1{0.12f, -0.31f, 0.27f};
  for (const auto& [om, chi, phi] : std::vector<std::array<float, 3>>{{10, 20, 30}, {-75, 160, -120}, {0, 0, 0}}) {
    Geometry_Vector z3, z4, back;
    Get_Z4_From_Z1(z1, om, chi, phi, z4);
    Get_Z1_From_Z4(z4, om, chi, phi, back);
    Expect_Near(back, z1);
    Get_Z3_From_Z1(z1, chi, phi, z3);
    Get_Z1_From_Z3(z3, chi, phi, back);
    Expect_Near(back, z1);
    // Applying omega to z3 must give the same z4 as the direct route, which ties the two-step and
    // one-step conversions together.
    Get_Z4_From_Z3(z3, om, back);
    Expect_Near(back, z4);
    // The conversions are pure rotations, so the length of the vector is preserved.
    EXPECT_NEAR(Norm(z4), Norm(z1), 2e-6f);
  }
}

TEST(GeometryFrames, FourCircleSettingAgreesWithTheDetectorVector) {
  const float wave = 1.2f;
  Geometry_Vector z1;
  Get_Z1_From_Tth_Om_Chi_Phi(wave, 40.0f, 20.0f, 0.0f, 0.0f, z1);  // bisecting, chi = phi = 0
  // At omega = theta the vector lies along x with length 2 sin(20) / 1.2 = 0.570.
  Expect_Near(z1, {2.0f * std::sin(20.0f * 3.14159265f / 180.0f) / wave, 0.0f, 0.0f});
  // The general setting equals the rotated detector vector of gamma = 2theta, nu = 0.
  Geometry_Vector a, b, c;
  // Omega is 11 and not 52 / 2 = 26, so the comparison also covers the offset from the bisecting
  // position. Note that the third routine takes chi and phi before the detector angles.
  Get_Z1_From_Tth_Om_Chi_Phi(wave, 52.0f, 11.0f, 37.0f, -64.0f, a);
  Get_Z1_From_Gam_Om_Chi_Phi(wave, 52.0f, 11.0f, 37.0f, -64.0f, b);
  Get_Z1_From_Chi_Phi_Gam_Om_Nu(wave, 37.0f, -64.0f, 52.0f, 11.0f, 0.0f, c);
  Expect_Near(a, b);
  Expect_Near(b, c);
  Geometry_Vector z3, z4;
  // With omega 0 the z3 and z4 frames coincide.
  Get_Z3_From_Gam_Om_Nu(wave, 30.0f, 0.0f, 12.0f, z3);
  Get_Z4_From_Gam_Nu(wave, 30.0f, 12.0f, z4);
  Expect_Near(z3, z4);
  Get_Z4_From_Gam_Nu(wave, 0.0f, 0.0f, z4);
  Expect_Near(z4, {0.0f, 0.0f, 0.0f});
  // |z| = 2 sin(theta)/lambda for any elevation: 2theta from cos(2theta) = cos g cos n.
  Get_Z4_From_Gam_Nu(wave, 30.0f, 12.0f, z4);
  float d, theta;
  int32_t ierr;
  Get_Dspacing_Theta_From_Z(wave, z4, d, theta, ierr);
  EXPECT_EQ(ierr, 0);
  // cos(30) cos(12) = 0.8471, hence 2theta is about 32.1 degrees, more than gamma alone.
  EXPECT_NEAR(std::cos(2.0f * theta * 3.14159265f / 180.0f),
              std::cos(30.0f * 3.14159265f / 180.0f) * std::cos(12.0f * 3.14159265f / 180.0f), 2e-6f);
}

TEST(GeometryFrames, DspacingsAndTheirFailures) {
  struct Case {
    float wave;
    std::array<float, 6> cell;
    int32_t ierr;
    float d, theta;
  };
  const std::vector<Case> cases{
      {1.0f, {4, 4, 4, 90, 90, 90}, 0, 4.0f, 7.1807871f},
      {9.0f, {4, 4, 4, 90, 90, 90}, 2, 4.0f, 0.0f},
      {1.0f, {4, 4, 4, 0, 0, 0}, -1, 0.0f, 0.0f},
  };
  // For d = 4, sin(theta) = lambda / 2d: 1 / 8 gives 7.18 degrees, while 9 / 8 exceeds 1 and gives
  // code 2 with d still returned and theta 0. A cell with zero angles has no valid metric, so both
  // results are 0.
  for (const Case& c : cases) {
    float d, theta;
    int32_t ierr;
    Get_Dspacing_Theta_From_Cell(c.wave, {1.0f, 0.0f, 0.0f}, c.cell, d, theta, ierr);
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_NEAR(d, c.d, 1e-5f);
    EXPECT_NEAR(theta, c.theta, 1e-4f);
  }
  float d, theta;
  int32_t ierr;
  // The two refusals differ: a vector too short to define a d-spacing gives 1, and one with lambda
  // |z| / 2 = 1.5 gives 2.
  Get_Dspacing_Theta_From_Z(1.0f, {0.0f, 0.0f, 5e-5f}, d, theta, ierr);
  EXPECT_EQ(ierr, 1);
  Get_Dspacing_Theta_From_Z(1.0f, {3.0f, 0.0f, 0.0f}, d, theta, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(theta, 0.0f);
}

TEST(GeometryFrames, BMatrixGivesTheReciprocalMetric) {
  Cell_Type cell;
  Set_Cell_Metrics({5.1f, 6.3f, 7.7f}, {82.0f, 97.5f, 104.0f}, cell);
  Geometry_Matrix b;
  Get_B_Matrix(cell, b);
  const Geometry_Matrix g = Multiply(Transposed(b), b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(g[i][j], cell.GR[i][j], 1e-6f) << i << j;
  // The same metric from cctbx (tools/instrument/b_matrix_reference.py):
  // a*.a*, b*.b*, c*.c*, a*.b*, a*.c*, b*.c*.
  const std::array<float, 6> cctbx{0.0412559875f, 0.0271005323f, 0.0173759507f,
                                   0.00762054556f, 0.00269893652f, -0.00242709327f};
  const std::array<std::array<int, 2>, 6> at{{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(g[at[k][0]][at[k][1]], cctbx[k], 2e-7f) << k;
  // B is upper triangular, with a* along x, and its last diagonal element is 1/c of the direct
  // cell rather than c*.
  EXPECT_EQ(b[1][0], 0.0f);
  EXPECT_NEAR(b[2][2], 1.0f / 7.7f, 1e-7f);
}

TEST(GeometryFrames, NormalisingAndReducingAngles) {
  Geometry_Vector v{3.0f, 0.0f, 4.0f};
  int32_t ierr;
  Normalize_Vector(v, ierr);
  EXPECT_EQ(ierr, 0);
  Expect_Near(v, {0.6f, 0.0f, 0.8f});
  Geometry_Vector zero{};
  Normalize_Vector(zero, ierr);
  EXPECT_EQ(ierr, -1);
  // Columns are the input, the result of Reduce_Angle and that of Reduce_Angle_180. They differ
  // only at the boundary: the first turns 180 into -180 and -180 into 180, the second gives 180
  // for both.
  for (const auto& [x, r, r180] : std::vector<std::array<float, 3>>{
           {180, -180, 180}, {-180, 180, -180}, {190, -170, -170}, {-190, 170, 170}, {540, -180, 180}, {30, 30, 30}}) {
    EXPECT_FLOAT_EQ(Reduce_Angle(x), r) << x;
    EXPECT_FLOAT_EQ(Reduce_Angle_180(x), r180) << x;
  }
  // Near 1e30 neighbouring floats lie much more than 360 apart, so subtracting single turns would
  // never change the value.
  EXPECT_LE(std::fabs(Reduce_Angle_180(1.0e30f)), 180.0f);  // no endless loop for a huge angle
}

}  // namespace
}  // namespace orvl
