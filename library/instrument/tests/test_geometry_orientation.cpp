// Tests of the orientation matrix from reflections and of the cells deduced
// from a UB matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/instrument/instrument.hpp"
#include "library/instrument/tests/instrument_test_support.hpp"

namespace orvl {
namespace {

// Builds UB matrices from two reflections, from a reflection with a zone axis, and from two
// frames, then tests them by their consequences. The reciprocal metric checks the cell part of UB
// and is blind to its rotation, so measured directions are checked separately. Refused input must
// leave the caller's matrix unchanged in the reflection and zone routines, whereas the two-frame
// routine zeroes it. The way back, from UB to cell parameters and a printed report, closes the
// circle. One test changes the global Current_Instrument and resets it before and after its use.
constexpr float Deg = 3.14159265f / 180.0f;

void Expect_Near(const Geometry_Vector& a, const Geometry_Vector& b, float tol = 2e-6f) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << k;
}

// Three unequal edges and no right angle: a swapped index or a dropped cross term changes the
// metric, which a cubic cell would hide.
Cell_Type Triclinic() {
  Cell_Type cell;
  Set_Cell_Metrics({5.1f, 6.3f, 7.7f}, {82.0f, 97.5f, 104.0f}, cell);
  return cell;
}

// UB^T UB must be the reciprocal metric whatever the rotation U.
void Expect_Metric(const Geometry_Matrix& ub, const Cell_Type& cell) {
  // The rotation cancels, (UB)^T UB = B^T U^T U B = B^T B, so a UB with the wrong orientation
  // passes here. Callers need a direction check beside it.
  const Geometry_Matrix g = Multiply(Transposed(ub), ub);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(g[i][j], cell.GR[i][j], 1e-6f) << i << j;
}

// The phi-frame vector of a reflection seen in the equatorial plane at omega.
Geometry_Vector Measured(float wave, const Cell_Type& cell, const Geometry_Vector& h, float omega) {
  // d* is the square root of h^T G* h, with G* the reciprocal metric, and Bragg's law gives theta
  // from it. The reflection must satisfy lambda d* <= 2, otherwise asin returns NaN.
  const float dstar = std::sqrt(Dot(h, Multiply(cell.GR, h)));
  const float theta = std::asin(wave * dstar / 2.0f);
  Geometry_Matrix om;
  Phi_Matrix(omega, om);
  // In the laboratory the diffracting vector lies in the plane, at angle -theta from x. The
  // transposed omega matrix undoes the crystal rotation and leaves the phi-frame vector.
  return Multiply(Transposed(om), Geometry_Vector{dstar * std::cos(theta), -dstar * std::sin(theta), 0.0f});
}

TEST(GeometryOrientation, OrthonormalFrameFromTwoVectors) {
  Geometry_Vector p{2.0f, 0.0f, 0.0f}, q{1.0f, 3.0f, 0.0f};
  Geometry_Matrix t{};
  int32_t ierr = 1;
  Orthonormal_Frame(p, q, t, ierr);
  // Both inputs are overwritten by unit vectors. From q = (1, 3, 0) the part along p is removed,
  // leaving (0, 3, 0), which becomes (0, 1, 0).
  ASSERT_EQ(ierr, 0);
  Expect_Near(p, {1, 0, 0});
  Expect_Near(q, {0, 1, 0});
  const Geometry_Matrix tt = Multiply(Transposed(t), t);
  for (int i = 0; i < 3; ++i) Expect_Near(tt[i], {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f});
  EXPECT_FLOAT_EQ(t[2][2], 1.0f);  // third column p x q along +z
  // b = 2a spans no plane with a, so no third axis exists.
  Geometry_Vector a{1, 1, 0}, b{2, 2, 0};
  Orthonormal_Frame(a, b, t, ierr);
  EXPECT_EQ(ierr, -1);
  // Two frames with a parallel pair give a zero UB and the error.
  Geometry_Matrix ub{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Cell_Type cell = Triclinic();
  // Only the second pair is parallel here. The matrix starts as the identity, so the zeros show
  // that it was cleared.
  Get_UB_From_Two_Frames(cell.BL_M, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {3, 0, 0}, ub, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ub, Geometry_Matrix{});
}

TEST(GeometryOrientation, TwoReflectionsGiveTheMeasuredDirections) {
  const Cell_Type cell = Triclinic();
  const float wave = 0.84f;
  const Geometry_Vector h1{1, 2, -1}, h2{0, 1, 3};
  // Omega of either sign and zero: the result must follow the angle at which h2 was seen.
  for (const float omega : {0.0f, 23.5f, -71.0f}) {
    Geometry_Matrix ub{};
    bool ok = false;
    std::string message;
    Get_UB_From_Two_Reflections(wave, cell, h1, h2, omega, ub, ok, message);
    ASSERT_TRUE(ok) << message;
    // Success is reported as a single blank, not as an empty string.
    EXPECT_EQ(message, " ");
    Expect_Metric(ub, cell);
    // The second reflection is the one whose position omega fixes; the first only settles the
    // plane.
    Expect_Near(Multiply(ub, h2), Measured(wave, cell, h2, omega));
    // h1 lies in the equatorial plane, on the side that its angle to h2 dictates.
    const Geometry_Vector z1 = Multiply(ub, h1);
    EXPECT_NEAR(z1[2], 0.0f, 2e-6f);
    EXPECT_NEAR(Norm(z1), std::sqrt(Dot(h1, Multiply(cell.GR, h1))), 2e-6f);
    // At omega 0 the phi frame and the laboratory frame coincide, so the position can be written
    // down directly: h2 stands at -theta2, and h1 is turned from it by the angle phi12 between the
    // two, giving phi12 - theta2.
    if (omega == 0.0f) {
      const float d1 = Norm(z1), d2 = Norm(Multiply(ub, h2));
      const float phi12 = std::acos(Dot(h1, Multiply(cell.GR, h2)) / (d1 * d2));
      const float theta2 = std::asin(wave * d2 / 2.0f);
      Expect_Near(z1, {d1 * std::cos(phi12 - theta2), d1 * std::sin(phi12 - theta2), 0.0f});
    }
  }
}

TEST(GeometryOrientation, TwoReflectionsRefused) {
  const Cell_Type cell = Triclinic();
  // Nine different numbers make a cleared, transposed or partly written matrix visible.
  const Geometry_Matrix before{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  struct Case {
    float wave;
    Geometry_Vector h1, h2;
    std::string message;
  };
  const std::vector<Case> cases{
      {0.84f, {1, 0, 0}, {2, 0, 0}, "The two provided reflections are co-linear, no UB-matrix can be calculated"},
      // 2 sin(theta) = lambda d* = 3 * 4 / 5.1 > 2: beyond the Bragg limit, once as h1 and once as h2.
      {3.0f, {4, 0, 0}, {0, 1, 0},
       "The reflection:    4.000   0.000   0.000 is beyond the Bragg limit, no UB-matrix can be calculated"},
      {3.0f, {0, 1, 0}, {4, 0, 0},
       "The reflection:    4.000   0.000   0.000 is beyond the Bragg limit, no UB-matrix can be calculated"},
  };
  for (const Case& c : cases) {
    Geometry_Matrix ub = before;
    // The flag starts true, so the refusal itself has to set it false.
    bool ok = true;
    std::string message;
    Get_UB_From_Two_Reflections(c.wave, cell, c.h1, c.h2, 10.0f, ub, ok, message);
    EXPECT_FALSE(ok);
    // The message is compared in full, including the fixed-width indices, and names the offending
    // reflection whether it came first or second.
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(ub, before);
  }
  // A success after a refusal clears the message.
  Geometry_Matrix ub = before;
  bool ok = false;
  std::string message = "stale";
  Get_UB_From_Two_Reflections(0.84f, cell, {1, 0, 0}, {0, 1, 0}, 10.0f, ub, ok, message);
  EXPECT_TRUE(ok);
  EXPECT_EQ(message, " ");
}

TEST(GeometryOrientation, ReflectionAndZoneAxis) {
  const Cell_Type cell = Triclinic();
  const float wave = 0.84f;
  Zone_Axis_Type zone;
  zone.Zone_Axis = {1, 1, 1};
  // h lies in the zone because 1 - 1 + 0 = 0, the condition that the routine checks before
  // computing.
  const Geometry_Vector h{1, -1, 0};
  Geometry_Matrix ub{};
  bool ok = false;
  std::string message;
  Get_UB_From_Reflection_Zone(wave, cell, zone, h, 14.0f, ub, ok, message);
  ASSERT_TRUE(ok) << message;
  Expect_Metric(ub, cell);
  Expect_Near(Multiply(ub, h), Measured(wave, cell, h, 14.0f));
  // Every reflection of the zone lies in the equatorial plane: the zone axis along z.
  for (const Cell_Int_Vector& b : {zone.Basis_1, zone.Basis_2}) {
    EXPECT_EQ(b[0] + b[1] + b[2], 0);
    EXPECT_NEAR(Multiply(ub, Geometry_Vector{float(b[0]), float(b[1]), float(b[2])})[2], 0.0f, 2e-6f);
  }
  // The products with the axis are 1 and -1. Both signs are tried because a check for a positive
  // product alone would accept the second.
  for (const Geometry_Vector& off : {Geometry_Vector{1, 0, 0}, Geometry_Vector{-1, 0, 0}}) {
    const Geometry_Matrix before = ub;
    Get_UB_From_Reflection_Zone(wave, cell, zone, off, 0.0f, ub, ok, message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "The given reflection: " + std::string(off[0] > 0 ? "   1.000" : "  -1.000") +
                           "   0.000   0.000 is not perpendicular to:    1.000   1.000   1.000");
    EXPECT_EQ(ub, before);
  }
  // A zone reflection beyond the Bragg limit is refused as well.
  Get_UB_From_Reflection_Zone(3.0f, cell, zone, {4, -4, 0}, 0.0f, ub, ok, message);
  // 4 - 4 + 0 = 0 puts this reflection in the zone, so it passes the perpendicularity check and
  // reaches the Bragg one.
  EXPECT_FALSE(ok);
  EXPECT_NE(message.find("beyond the Bragg limit"), std::string::npos);
}

TEST(GeometryOrientation, CellsAndReportFromUB) {
  const Geometry_Matrix quarter{{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
  std::array<float, 6> direct{}, reciprocal{};
  // The cells are returned through the pointers here, without a unit; the call below does the
  // reverse and prints only.
  Write_UB_Matrix_Params(quarter, std::nullopt, &direct, &reciprocal);
  for (int k = 0; k < 3; ++k) {
    // A diagonal of 0.25 means reciprocal edges of 0.25 and direct edges of 1 / 0.25 = 4, with
    // right angles in both cells.
    EXPECT_FLOAT_EQ(direct[k], 4.0f);
    EXPECT_FLOAT_EQ(reciprocal[k], 0.25f);
    EXPECT_FLOAT_EQ(direct[k + 3], 90.0f);
    EXPECT_FLOAT_EQ(reciprocal[k + 3], 90.0f);
  }
  const auto lines = Captured([&](int unit) { Write_UB_Matrix_Params(quarter, unit); });
  const std::vector<std::string> expected{
      "",
      " => Parameters deduced from the UB matrix ",
      " => Direct     cell dimensions:      4.00000     4.00000     4.00000      90.0000  90.0000  90.0000",
      " => Reciprocal cell dimensions:   0.25000000  0.25000000  0.25000000      90.0000  90.0000  90.0000",
      "",
      " =>               UB-Matrix                                          Inverse of UB-Matrix ",
      "           A*            B*            C*                 X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)",
      "  X    0.25000000    0.00000000    0.00000000          H    4.00000000    0.00000000    0.00000000",
      "  Y    0.00000000    0.25000000    0.00000000          K    0.00000000    4.00000000    0.00000000",
      "  Z    0.00000000    0.00000000    0.25000000          L    0.00000000    0.00000000    4.00000000",
      "",
      "    With all diffractometer angles set to 0, the angles between the ",
      "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...",
      "    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)",
      "    (A*-Y  B*-Y  C*-Y)  (     90.0000      0.0000     90.0000)",
      "    (A*-Z  B*-Z  C*-Z)  (     90.0000     90.0000      0.0000)",
  };
  // Comparing whole vectors also catches an extra or missing line; blanks and column widths count.
  EXPECT_EQ(lines, expected);
  // A UB built from reflections gives back the cell it was built from.
  const Cell_Type cell = Triclinic();
  Geometry_Matrix ub{};
  bool ok = false;
  std::string message;
  Get_UB_From_Two_Reflections(0.84f, cell, {1, 2, -1}, {0, 1, 3}, 5.0f, ub, ok, message);
  ASSERT_TRUE(ok);
  Write_UB_Matrix_Params(ub, std::nullopt, &direct, &reciprocal);
  const std::array<float, 6> want{5.1f, 6.3f, 7.7f, 82.0f, 97.5f, 104.0f};
  // The cell passes through UB and back in single precision, so lengths and angles get separate,
  // wider tolerances.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(direct[k], want[k], k < 3 ? 2e-4f : 2e-3f) << k;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(reciprocal[k], cell.Rec_Len[k], 1e-6f) << k;
}


// The two-reflection method on measured bisecting settings (read to 0.01
// degree) of a monoclinic crystal, against an independent double-precision
// computation (tools/instrument/two_reflection_ub_reference.py): the UB matrix
// and the settings of four further reflections to the printed digits.
TEST(GeometryOrientation, TwoReflectionExampleReproducesTheReference) {
  const float wave = 0.7107f;
  Cell_Type cell;
  Set_Cell_Metrics({5.28f, 7.14f, 9.07f}, {90.0f, 103.5f, 90.0f}, cell);
  Geometry_Vector z1, z2;
  // Both settings are bisecting: 7.94 / 2 = 3.97 and 7.34 / 2 = 3.67.
  Get_Z1_From_Tth_Om_Chi_Phi(wave, 7.94f, 3.97f, -14.23f, -129.96f, z1);
  Get_Z1_From_Tth_Om_Chi_Phi(wave, 7.34f, 3.67f, 63.95f, -99.71f, z2);
  Geometry_Matrix ub;
  int32_t ierr = 5;
  // The order pairs (1, 0, 0) with z1 and (0, 1, 1) with z2; exchanging one pair alone would give
  // another orientation.
  Get_UB_From_Two_Frames(cell.BL_M, {1, 0, 0}, {0, 1, 1}, z1, z2, ub, ierr);
  ASSERT_EQ(ierr, 0);
  const Geometry_Matrix reference{{{-0.12125683f, 0.06971148f, -0.08306028f},
                                   {-0.14471331f, -0.08659668f, 0.00859263f},
                                   {-0.04787876f, 0.08518811f, 0.07670493f}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ub[i][j], reference[i][j], 5e-7f) << i << j;
  // The angle calculation depends on the limits of the current instrument, so the test starts from
  // a reset one and sets the ranges it needs.
  Reset_Current_Instrument();
  Current_Instrument.ang_limits[0] = {0.0f, 180.0f};
  Current_Instrument.ang_limits[2] = {-180.0f, 180.0f};
  const std::vector<std::pair<Geometry_Vector, std::array<float, 4>>> settings{
      {{1, 2, -3}, {18.3422f, 9.1711f, -13.8828f, -52.1212f}},
      {{2, -1, 1}, {18.5102f, 9.2551f, -13.3157f, -153.8312f}},
      {{0, 0, 4}, {18.5493f, 9.2747f, 42.5700f, 174.0937f}},
      {{-3, 1, 2}, {24.2930f, 12.1465f, 40.2054f, 53.7570f}}};
  for (const auto& [h, expected] : settings) {
    float tth, om, chi, phi;
    // UB and the wavelength are passed explicitly rather than taken from the current instrument.
    // The expected omega is half of 2theta, for example 18.3422 / 2 = 9.1711.
    Get_Angles_From_Hkl(h, tth, om, chi, phi, ierr, wave, &ub, 1);
    ASSERT_EQ(ierr, 0);
    const std::array<float, 4> got{tth, om, chi, phi};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k], 1e-3f) << h[0] << h[1] << h[2] << " " << k;
  }
  // The instrument is global, and later tests in the same process would otherwise inherit these
  // limits.
  Reset_Current_Instrument();
}

}  // namespace
}  // namespace orvl
