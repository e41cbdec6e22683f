// Structure geometry: distances, angles and torsions with standard deviations,
// rotation matrices and angle conventions, coordination tables, distance and
// angle listings, P1 distances, the restraints file and the atom list in a new
// setting.
#include "library/atoms/structure_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

using namespace atoms_test;

using M3 = Geometry_Matrix;

// Extends the expected text to 150 characters, because the tests compare the whole error text with
// EXPECT_EQ and its trailing blanks count. A bare literal would not match.
std::string Message(std::string_view text) { return Pad_Text(text, 150); }

// Compares two matrices element by element and prints the (row, column) of each element that is
// off. The checks are non-fatal, so one run shows the whole pattern of a wrong matrix, for example
// a transposed one.
void Expect_Matrix_Near(const M3& a, const M3& b, float tol = 1e-5f) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "(" << i << "," << j << ")";
}

// Treats x as a column vector: component i is row i of m times x. With this order Rz(90) takes
// (1,0,0) to (0,1,0), which fixes the sense of rotation that the tests below expect; a row-vector
// product would turn the other way.
Atom_Vector Times(const M3& m, const Atom_Vector& x) {
  Atom_Vector r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
  return r;
}

// Rutile TiO2, P 42/m n m: a = 4.5937, c = 2.9587 A, O at (x, x, 0) with x = 0.30478
// (neutron powder data at room temperature). The published Ti-O bond lengths are
// 1.9485 A (four equatorial) and 1.9800 A (two apical).
constexpr float Rutile_A = 4.5937f, Rutile_C = 2.9587f, Rutile_X = 0.30478f;

// Ti comes first and O second, so in the coordination tables Ti is atom 1 and O is atom 2. The
// optional sigma is put on x and y of O only; Ti and the z of O stay without one, and the default
// leaves all coordinates exact.
Atom_Site_List_Type Rutile_Atoms(float sigma_x = 0.0f) {
  return Make_List({Make_Atom("Ti", {0, 0, 0}), Make_Atom("O", {Rutile_X, Rutile_X, 0}, {sigma_x, sigma_x, 0})});
}

// ============================================================================
// Distances, angles and torsions
// ============================================================================
TEST(Geometry_Measures, Distances) {
  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C);
  // Along the face diagonal the distance is sqrt(2) x 0.30478 x 4.5937 = 1.9800 A.
  const float apical = Distance_Fractional(Atom_Vector{0, 0, 0}, Atom_Vector{Rutile_X, Rutile_X, 0}, cell);
  // In the plane each component is 0.19522 x 4.5937 = 0.8968 A and along c it is half of 2.9587,
  // so the square is 2 x 0.8042 + 2.1885 = 3.7969 and the distance 1.9486 A.
  const float equatorial = Distance_Fractional(Atom_Vector{0, 0, 0}, Atom_Vector{0.5f - Rutile_X, Rutile_X - 0.5f, 0.5f}, cell);
  EXPECT_NEAR(apical, 1.9800f, 5e-4f);
  EXPECT_NEAR(equatorial, 1.9485f, 5e-4f);
  EXPECT_NEAR(Distance_Fractional(std::array<double, 3>{0, 0, 0}, std::array<double, 3>{Rutile_X, Rutile_X, 0}, cell),
              apical, 1e-5);

  // Without a code the points are taken as Cartesian, the same as with "c". With "s" the two
  // points lie at radius 1 in perpendicular directions, so the straight chord between them is
  // sqrt(1 + 1) and not an arc length. A code that is not known gives 0 and not a Cartesian
  // distance.
  EXPECT_FLOAT_EQ(Distance_Cartesian_Spherical({0, 0, 0}, {3, 4, 0}), 5.0f);
  EXPECT_FLOAT_EQ(Distance_Cartesian_Spherical({0, 0, 0}, {3, 4, 0}, "c"), 5.0f);
  EXPECT_NEAR(Distance_Cartesian_Spherical({1, 90, 0}, {1, 90, 90}, "s"), std::sqrt(2.0f), 1e-6f);
  EXPECT_EQ(Distance_Cartesian_Spherical({0, 0, 0}, {3, 4, 0}, "x"), 0.0f);
}

TEST(Geometry_Measures, DistancesInAnObliqueCellUseTheWholeMetric) {
  // Off the origin and in a cell with no right angle, every element of the metric
  // tensor enters: d^2 = dx^T G dx, G built here in double precision.
  const double p[6] = {5, 6, 7, 80, 95, 100};
  const double deg = 3.14159265358979323846 / 180;
  const double ca = std::cos(p[3] * deg), cb = std::cos(p[4] * deg), cg = std::cos(p[5] * deg);
  const double g[3][3] = {{p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb},
                          {p[0] * p[1] * cg, p[1] * p[1], p[1] * p[2] * ca},
                          {p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2]}};
  // The difference is (0.3, -0.1, -0.1). The diagonal terms give 2.25 + 0.36 + 0.49 = 3.10 and the
  // cross terms add 0.64, so the distance is 1.934 A. Dropping the off-diagonal elements of the
  // metric would give 1.761 A, far outside the tolerance.
  const std::array<double, 3> x1{0.1, 0.2, 0.3}, x2{0.4, 0.1, 0.2};
  double d2 = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d2 += (x2[i] - x1[i]) * g[i][j] * (x2[j] - x1[j]);
  const Cell_Type cell = Make_Cell(5, 6, 7, 80, 95, 100);
  EXPECT_NEAR(Distance_Fractional(x1, x2, cell), std::sqrt(d2), 1e-5);
  // Swapping the points only changes the sign of the difference, which a quadratic form does not
  // see.
  EXPECT_NEAR(Distance_Fractional(x2, x1, cell), std::sqrt(d2), 1e-5);
  EXPECT_NEAR(Distance_Fractional(Atom_Vector{0.1f, 0.2f, 0.3f}, Atom_Vector{0.4f, 0.1f, 0.2f}, cell), std::sqrt(d2),
              1e-5);
}

TEST(Geometry_Measures, AnglesBetweenVectors) {
  // The lengths 1, 2 and 3 differ on purpose, since the angle must not depend on them. The zero
  // vector and the vector of length 1e-6 have no usable direction and give exactly 0; for the
  // short one that is the answer even though its true angle to y is 90 degrees.
  const std::vector<float> x = {1, 0, 0}, y = {0, 2, 0}, mx = {-3, 0, 0}, z = {0, 0, 0}, tiny = {1e-6f, 0, 0};
  EXPECT_FLOAT_EQ(Angle_Between_Vectors(x, y), 90.0f);
  EXPECT_FLOAT_EQ(Angle_Between_Vectors(x, x), 0.0f);
  EXPECT_FLOAT_EQ(Angle_Between_Vectors(x, mx), 180.0f);
  EXPECT_EQ(Angle_Between_Vectors(x, z), 0.0f);
  EXPECT_EQ(Angle_Between_Vectors(tiny, y), 0.0f);
  const std::vector<int32_t> a = {1, 0, 0}, b = {1, 1, 0};
  EXPECT_NEAR(Angle_Between_Vectors(std::span<const int32_t>(a), std::span<const int32_t>(b)), 45.0f, 1e-4f);
  // Through the direct metric of a hexagonal cell, a and b are 120 degrees apart.
  const Cell_Type hex = Make_Cell(3, 3, 5, 90, 90, 120);
  // The components refer to the cell axes, so the scalar product needs the metric: a.b = 3 x 3 x
  // cos 120 = -4.5, divided by 3 x 3 gives -0.5, hence 120 degrees. Without the metric argument
  // the same components would count as Cartesian and give 90.
  const Real_Matrix_Type g(hex.GD);
  EXPECT_NEAR(Angle_Between_Vectors(x, std::vector<float>{0, 1, 0}, &g), 120.0f, 1e-3f);
}

// The same four points give -90 from Torsion_Angle and +90 from Torsion_And_Sigma, so the two
// follow opposite sign conventions and one cannot replace the other without a change of sign.
TEST(Geometry_Measures, TorsionSignConventions) {
  const Atom_Vector p1 = {1, 0, 0}, p2 = {0, 0, 0}, p3 = {0, 0, 1}, p4 = {0, 1, 1};
  EXPECT_NEAR(Torsion_Angle(p1, p2, p3, p4), -90.0f, 1e-4f);
  // The three-argument form takes the bond vectors p2-p1, p3-p2 and p4-p3 instead of points. These
  // are the differences of the points above, so the result must agree with the four-point form.
  EXPECT_NEAR(Torsion_Angle(Atom_Vector{-1, 0, 0}, Atom_Vector{0, 0, 1}, Atom_Vector{0, 1, 0}), -90.0f, 1e-4f);
  // The first three points are collinear and define no plane, so no torsion exists and the
  // function returns 0.
  EXPECT_EQ(Torsion_Angle(Atom_Vector{0, 0, 0}, Atom_Vector{1, 0, 0}, Atom_Vector{2, 0, 0}, p4), 0.0f);

  const Cell_Type unit_cube = Make_Cell(1, 1, 1);
  float tau = 0, sigma = 0;
  Torsion_And_Sigma(unit_cube, p1, p2, p3, p4, {}, {}, {}, {}, tau, sigma);
  EXPECT_FALSE(Structure_Geometry_Error());
  EXPECT_NEAR(tau, 90.0f, 1e-4f);
  EXPECT_EQ(sigma, 0.0f);
  // A trans chain: 180 degrees.
  Torsion_And_Sigma(unit_cube, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-1, 0, 1}, {0.01f, 0.01f, 0.01f}, {}, {}, {}, tau,
                    sigma);
  // +180 and -180 describe the same trans torsion, and rounding decides which one comes out, so
  // only the size is compared.
  EXPECT_NEAR(std::fabs(tau), 180.0f, 1e-3f);
  EXPECT_GT(sigma, 0.0f);

  // Here the first three atoms lie on one line: the routine raises the error flag and sets tau to
  // 0 instead of keeping the value of the previous call. A repeated atom, as in the call after it,
  // has a message of its own about zero distances.
  Torsion_And_Sigma(unit_cube, {0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, p4, {}, {}, {}, {}, tau, sigma);
  EXPECT_TRUE(Structure_Geometry_Error());
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message("Problem in Torsion and Sigma routine!. Please check!"));
  EXPECT_EQ(tau, 0.0f);
  Torsion_And_Sigma(unit_cube, p1, p1, p3, p4, {}, {}, {}, {}, tau, sigma);
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message("Some of the distances between atoms are zero! "));
}

/// d(Ti-O) as a function of the cell parameters and the O coordinates, for finite differences.
float Rutile_Distance(const std::array<float, 6>& p, const Atom_Vector& o, const Atom_Vector& ti) {
  // The cell is built anew on each call so that the metric follows the changed parameter; a
  // stepped copy of the numbers alone would leave the distance as it was.
  const Cell_Type c = Make_Cell(p[0], p[1], p[2], p[3], p[4], p[5]);
  return Distance_Fractional(ti, o, c);
}

TEST(Geometry_Measures, DistanceSigmaAgreesWithErrorPropagation) {
  // Standard deviations: 0.0002 A on a, b, c, 0.01 degree on the angles, 0.0002 on x(O)
  // and y(O), 0.0003 on every coordinate of Ti: the sigma is the root of the sum of
  // the squared partial derivatives times the sigmas (no correlations).
  const Cell_Vector ls = {0.0002f, 0.0002f, 0.0002f}, as = {0.01f, 0.01f, 0.01f};
  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C, 90, 90, 90, ls, as);
  Orth_Derivatives derm{};
  // The derivatives of the orthogonalisation matrix with respect to the cell parameters belong to
  // one cell. They must be filled before the sigma routines are called and again whenever the cell
  // changes.
  Get_Deriv_Orth_Cell(cell, derm, cell.CarType);
  const Atom_Vector ti = {0, 0, 0}, sti = {0.0003f, 0.0003f, 0.0003f}, so = {0.0002f, 0.0002f, 0};
  for (const Atom_Vector& o : {Atom_Vector{Rutile_X, Rutile_X, 0}, Atom_Vector{0.5f - Rutile_X, Rutile_X - 0.5f, 0.5f}}) {
    float d = 0, sd = 0;
    Distance_And_Sigma(cell, derm, ti, o, sti, so, d, sd);
    const std::array<float, 6> p0 = {Rutile_A, Rutile_A, Rutile_C, 90, 90, 90};
    double var = 0;
    for (int k = 0; k < 6; ++k) {
      std::array<float, 6> hi = p0, lo = p0;
      // Central differences need a step that is small against the parameter yet large against
      // rounding. A single-precision distance near 2 A is resolved to about 1e-7 A, so over 2e-3 A
      // the derivative keeps an error of roughly 1e-4. The angles, in degrees, have less effect on
      // the distance and take a wider step.
      const float h = k < 3 ? 1e-3f : 0.05f;
      hi[k] += h;
      lo[k] -= h;
      // The sum of squares has one term per cell parameter: derivative squared times sigma
      // squared. The angular derivative is per degree, which matches sigmas given in degrees.
      const double der = (Rutile_Distance(hi, o, ti) - Rutile_Distance(lo, o, ti)) / (2.0 * h);
      const double s = k < 3 ? ls[k] : as[k - 3];
      var += der * der * s * s;
    }
    for (int i = 0; i < 3; ++i) {
      Atom_Vector hi = o, lo = o;
      hi[i] += 1e-3f;
      lo[i] -= 1e-3f;
      const double der = (Distance_Fractional(ti, hi, cell) - Distance_Fractional(ti, lo, cell)) / 2e-3;
      var += der * der * (so[i] * so[i] + sti[i] * sti[i]);  // d depends on o - ti only
    }
    EXPECT_NEAR(d, Distance_Fractional(ti, o, cell), 1e-6f);
    // The tolerance is relative, 2 percent of the expected sigma, because sigmas are far smaller
    // than the distances and an absolute limit fit for distances would accept almost any value
    // here.
    EXPECT_NEAR(sd, std::sqrt(var), 0.02 * std::sqrt(var)) << d;
  }
  // The O-Ti-O angles of the equatorial plane of rutile: 81.21 and 98.79 degrees.
  float angle = 0, sigma = 0;
  // oa and ob share z = -0.5 and oc lies half a cell above Ti. The scalar product of two such
  // bonds is ±(2.1885 - 1.6084) = ±0.5800, and divided by the squared bond length 3.7969 its
  // cosine is ±0.1528, which gives 81.21 and 98.79 degrees.
  const Atom_Vector oa = {0.5f - Rutile_X, Rutile_X - 0.5f, -0.5f}, ob = {Rutile_X - 0.5f, 0.5f - Rutile_X, -0.5f},
                    oc = {0.5f - Rutile_X, Rutile_X - 0.5f, 0.5f};
  // The vertex is the second of the three atoms, and the sigmas follow in the same order, so the
  // sigma of Ti stands in the middle.
  Angle_And_Sigma(cell, derm, oa, ti, ob, so, sti, so, angle, sigma);
  EXPECT_NEAR(angle, 81.21f, 0.01f);
  EXPECT_GT(sigma, 0.0f);
  Angle_And_Sigma(cell, derm, oa, ti, oc, so, sti, so, angle, sigma);
  EXPECT_NEAR(angle, 98.79f, 0.01f);
  // Coinciding points: distance and sigma 0.
  float d = 1, sd = 1;
  // Both outputs start at 1, so the zeros checked below must have been written by the call. A zero
  // distance has no direction for the error propagation, and the defined answer is 0 for both.
  Distance_And_Sigma(cell, derm, ti, ti, sti, sti, d, sd);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(sd, 0.0f);
}

TEST(Geometry_Measures, AngleWithSigma) {
  const Cell_Type cell = Make_Cell(10, 10, 10);
  Orth_Derivatives derm{};
  Get_Deriv_Orth_Cell(cell, derm, cell.CarType);
  float angle = 1, sigma = 1;
  // The second and third atoms coincide, so one arm of the angle has length zero. The call raises
  // the error flag and overwrites both outputs, which start at 1, with 0.
  Angle_And_Sigma(cell, derm, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {}, {}, {}, angle, sigma);
  EXPECT_TRUE(Structure_Geometry_Error());
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message("Some of the distances between atoms are zero! "));
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(sigma, 0.0f);

  Angle_And_Sigma(cell, derm, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}, {}, {}, {}, angle, sigma);
  // The failing call before this one left the flag raised, and nothing here clears it by hand, so
  // Angle_And_Sigma itself resets the error state at a successful call.
  EXPECT_FALSE(Structure_Geometry_Error());
  EXPECT_NEAR(angle, 180.0f, 1e-3f);
  EXPECT_EQ(sigma, 0.0f);

  // A right angle with 0.001 (0.01 A) on every coordinate of two 1 A bonds.
  const Atom_Vector s = {0.001f, 0.001f, 0.001f};
  // The bonds are 1 A and d13 is sqrt(2) A, so the three terms are 0.0004, 0.0002 and 0.0002.
  // Their sum 0.0008 has the root 0.0283 rad, which is 1.62 degrees; the factor 57.29578 turns
  // radians into degrees.
  Angle_And_Sigma(cell, derm, {0.1f, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}, s, s, s, angle, sigma);
  EXPECT_NEAR(angle, 90.0f, 1e-3f);
  // Every distance has sigma 0.01 sqrt(2) A (two atoms, 0.01 A along the bond each):
  // sqrt((s13 d13 / d12 / d23)^2 + (s12 / d12)^2 + (s23 / d23)^2) = sqrt(0.0008) rad.
  EXPECT_NEAR(sigma, std::sqrt(0.0008f) * 57.29578f, 1e-3f);
}

TEST(Geometry_Measures, Reductions) {
  const float pi = std::numbers::pi_v<float>;
  // Angles are brought into the range from -pi to pi by whole turns: 1.5 pi - 2 pi = -0.5 pi,
  // while 0.5 pi is already inside and stays. The second element of the vector, 3.5 pi, needs two
  // turns and also ends at -0.5 pi.
  EXPECT_NEAR(Reduce_Angle_Radians(1.5f * pi), -0.5f * pi, 1e-6f);
  EXPECT_NEAR(Reduce_Angle_Radians(0.5f * pi), 0.5f * pi, 1e-6f);
  EXPECT_NEAR(Reduce_Angle_Radians(-1.5f * pi), 0.5f * pi, 1e-6f);
  const std::vector<float> v = {1.5f * pi, 7.0f * pi / 2};
  const auto r = Reduce_Angle_Radians(std::span<const float>(v));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[1], -0.5f * pi, 1e-5f);
  // Fractional coordinates are reduced to 0 <= x < 1. A negative value moves up, -0.25 to 0.75,
  // and exactly 1 becomes 0, so opposite faces of the cell get one and the same coordinate.
  EXPECT_FLOAT_EQ(Reduce_Mod_One_Scalar(-0.25f), 0.75f);
  EXPECT_EQ(Reduce_Mod_One_Scalar(1.0f), 0.0f);
}

// ============================================================================
// Rotations
// ============================================================================
TEST(Geometry_Rotations, ElementaryAndEuler) {
  const auto rz = Rotation_Matrix_Z(90, "D");
  const Atom_Vector y = Times(rz, {1, 0, 0});
  EXPECT_NEAR(y[0], 0, 1e-6f);
  EXPECT_NEAR(y[1], 1, 1e-6f);
  // With no unit code the angle is in radians. 90 radians are about 5156.6 degrees, and a
  // single-precision number of that size has steps of nearly 0.0005 degree, so this comparison
  // gets a wider tolerance. The lower-case "d" means degrees as well.
  Expect_Matrix_Near(Rotation_Matrix_Z(90), Rotation_Matrix_Z(static_cast<float>(90 * 180 / std::numbers::pi), "d"),
                     1e-4f);
  // At theta = 0 both outer Euler turns are about z and simply add: 25 + 40 = 65 degrees.
  Expect_Matrix_Near(Euler_Rotation_Matrix(25, 0, 40, "D"), Rotation_Matrix_Z(65, "D"));
  M3 xyz{};
  // Unlike the one-axis functions, this one takes degrees without any unit code; the factors it is
  // compared with are built with "D".
  Rotation_Matrix_XYZ({10, 20, 30}, xyz);
  // Rx Ry Rz
  const M3 rx = Rotation_Matrix_X(10, "D"), ry = Rotation_Matrix_Y(20, "D"), r3 = Rotation_Matrix_Z(30, "D");
  // p collects Rx Ry and q collects p Rz. Both start at zero because the loops add to them, and
  // the order of the factors matters since rotations about different axes do not commute.
  M3 p{}, q{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p[i][j] += rx[i][k] * ry[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) q[i][j] += p[i][k] * r3[k][j];
  Expect_Matrix_Near(xyz, q);
}

TEST(Geometry_Rotations, AnglesBackFromMatrices) {
  float phi = 7, theta = 7, chi = 7;
  Get_PhiTheChi(Rotation_Matrix_Z(0), phi, theta, chi);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_NEAR(chi, 0.0f, 1e-3f);
  Get_PhiTheChi(Rotation_Matrix_Z(30, "D"), phi, theta, chi, "D");
  EXPECT_NEAR(chi, 30.0f, 1e-3f);
  // At theta 0 and 180 the turn about z keeps its sign: the angles rebuild the matrix.
  for (const float turn : {-30.0f, 30.0f, -150.0f}) {
    for (const float tilt : {0.0f, 180.0f}) {
      // At theta 0 and 180 the axes of the two outer turns coincide, so only the sum or the
      // difference of phi and chi is defined. The test therefore compares the rebuilt matrix and
      // not phi and chi one by one.
      const Geometry_Matrix m = Euler_Rotation_Matrix(0, tilt, turn, "D");
      Get_PhiTheChi(m, phi, theta, chi, "D");
      EXPECT_NEAR(theta, tilt, 1e-3f);
      const Geometry_Matrix back = Euler_Rotation_Matrix(phi, theta, chi, "D");
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[i][j], m[i][j], 1e-5f) << turn << " " << tilt;
    }
  }
  // With theta strictly between 0 and 180 the three angles are determined, so each must come back
  // as given, the negative chi included.
  Get_PhiTheChi(Euler_Rotation_Matrix(40, 60, -70, "D"), phi, theta, chi, "D");
  EXPECT_NEAR(phi, 40.0f, 1e-3f);
  EXPECT_NEAR(theta, 60.0f, 1e-3f);
  EXPECT_NEAR(chi, -70.0f, 1e-3f);

  float omega = 5, c = 5, ph = 5;
  Get_OmegaChiPhi(Rotation_Matrix_Z(0), omega, c, ph);
  EXPECT_EQ(omega, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(ph, 0.0f);
  // M = Rz(-omega) Ry(chi) Rz(-phi) comes back.
  M3 m{};
  {
    const M3 a = Rotation_Matrix_Z(-35, "D"), b = Rotation_Matrix_Y(50, "D"), d = Rotation_Matrix_Z(-20, "D");
    M3 ab{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) ab[i][j] += a[i][k] * b[k][j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) m[i][j] += ab[i][k] * d[k][j];
  }
  // The outer factors were built with -35 and -20 degrees while the results are +35 and +20: omega
  // and phi count against the sense of Rotation_Matrix_Z, whereas chi keeps the sign of
  // Rotation_Matrix_Y.
  Get_OmegaChiPhi(m, omega, c, ph, "D");
  EXPECT_NEAR(omega, 35.0f, 1e-3f);
  EXPECT_NEAR(c, 50.0f, 1e-3f);
  EXPECT_NEAR(ph, 20.0f, 1e-3f);

  // The error state is shared by the geometry routines. It is cleared first, so a flag seen below
  // can only come from the stretched matrix.
  Clear_Structure_Geometry_Error();
  M3 stretched = Rotation_Matrix_Z(0);
  // A first element of 2 gives a row of length 2, so the matrix is no longer orthogonal and no set
  // of angles can describe it.
  stretched[0][0] = 2.0f;
  Get_OmegaChiPhi(stretched, omega, c, ph);
  EXPECT_TRUE(Structure_Geometry_Error());
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! "));
  EXPECT_NEAR(omega, 35.0f, 1e-3f);  // outputs untouched
  // The flag is still raised from the call before; the newer message replaces the older one, so
  // the text names the routine that failed last.
  Get_PhiTheChi(stretched, phi, theta, chi);
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! "));
}

TEST(Geometry_Rotations, FramesAxesAndVectors) {
  M3 r{};
  float phi = 0, theta = 0, chi = 0;
  Clear_Structure_Geometry_Error();
  // p1 has length 2 and p1 x p2 is (0,2,0), so unit axes come out only if the vectors are
  // normalised. The third point is the origin, and the frame pointer and the unit code are
  // optional arguments at the end.
  Get_Frame_From_Three_Points({0, 0, 2}, {1, 0, 0}, {0, 0, 0}, Rotation_Matrix_Z(0), phi, theta, chi, &r, "D");
  EXPECT_FALSE(Structure_Geometry_Error());
  // z along p1, y normal to the plane, x = y cross z.
  Expect_Matrix_Near(r, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  Get_Frame_From_Three_Points({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, Rotation_Matrix_Z(0), phi, theta, chi, &r);
  EXPECT_TRUE(Structure_Geometry_Error());  // coincident points make no frame

  Atom_Vector axis{9, 9, 9};
  float angle = 9;
  // Parallel vectors of different length need no turn: the result is the identity, and the axis is
  // the zero vector as none is defined. The starting values of 9 show that both outputs are
  // written in this case too.
  Get_Rotation_Between_Vectors({1, 0, 0}, {2, 0, 0}, r, &axis, &angle);
  Expect_Matrix_Near(r, Rotation_Matrix_Z(0));
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, (Atom_Vector{0, 0, 0}));
  Get_Rotation_Between_Vectors({1, 0, 0}, {-1, 0, 0}, r, &axis, &angle);
  Expect_Matrix_Near(r, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});
  Get_Rotation_Between_Vectors({1, 0, 0}, {0, 1, 0}, r, &axis, &angle);
  Expect_Matrix_Near(r, Rotation_Matrix_Z(90, "D"));
  EXPECT_NEAR(angle, 90.0f, 1e-4f);
  // Get_Rotation_Between_Vectors returns an axis of unit length. Get_Axis_Angle_From_Rotation,
  // tested next, does not: its axis carries the length 2 sin(angle), which is 2 at 90 degrees. A
  // caller that needs a unit vector has to normalise it.
  EXPECT_EQ(axis, (Atom_Vector{0, 0, 1}));

  Get_Axis_Angle_From_Rotation(Rotation_Matrix_Z(0), axis, angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, (Atom_Vector{0, 0, 0}));
  Get_Axis_Angle_From_Rotation(Rotation_Matrix_Z(90, "D"), axis, angle);
  EXPECT_NEAR(angle, 90.0f, 1e-4f);
  EXPECT_NEAR(axis[2], 2.0f, 1e-5f);  // Rz(90) turns x into y: counter-clockwise about +z
  // For a half turn the matrix is symmetric, so the differences of opposite elements, which carry
  // the axis at other angles, all vanish and 2 sin(angle) is 0. The axis has to come from the
  // diagonal and has length sqrt(2) here.
  Get_Axis_Angle_From_Rotation({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, axis, angle);
  EXPECT_FLOAT_EQ(angle, 180.0f);
  EXPECT_NEAR(axis[2], std::sqrt(2.0f), 1e-6f);
  EXPECT_EQ(axis[0], 0.0f);
}

TEST(Geometry_Rotations, AxisAndAngleRebuildTheRotation) {
  // Turns about axes of every kind, half turns included (among them axes with a zero first
  // component, whose signs the other components must carry).
  struct Case {
    Atom_Vector n;
    float angle;
  } cases[] = {{{0, 0, 1}, 30},    {{1, 0, 0}, 120},  {{0, 1, 0}, 75},   {{1, 2, 3}, 40},   {{-2, 1, 0.5f}, 150},
               {{1, -1, 1}, 179},  {{0, 0, 1}, 180},  {{1, 0, 0}, 180},  {{0, 1, -1}, 180}, {{0, -1, 1}, 180},
               {{1, -1, 1}, 180},  {{-1, 2, 0}, 180}, {{0, 1, 2}, 180},  {{3, 0, -1}, 180}, {{1, 1, 1}, 1}};
  for (const Case& c : cases) {
    // The axis n need not have unit length and the angle is in degrees, as the list above shows
    // with axes such as (1,2,3).
    const Geometry_Matrix m = Rotation_Matrix_Axis(c.n, c.angle);
    Atom_Vector axis{};
    float angle = 0;
    Get_Axis_Angle_From_Rotation(m, axis, angle);
    // The angle has a loose tolerance because near 0 and 180 degrees the trace of a matrix hardly
    // changes with the angle, so rounding in the elements is magnified. The rebuilt matrix is the
    // sharper test.
    EXPECT_NEAR(angle, c.angle, 2e-2f) << c.n[0] << " " << c.n[1] << " " << c.n[2] << " " << c.angle;
    const Geometry_Matrix back = Rotation_Matrix_Axis(axis, angle);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(back[i][j], m[i][j], 2e-4f) << c.n[0] << " " << c.n[1] << " " << c.n[2] << " " << c.angle;
    // For half turns n and -n describe the same rotation, so the sign of the axis is free and only
    // the rebuilt matrix can be compared. Below 180 the sense is fixed: 30 degrees about z gives 2
    // x 0.5 = 1 along +z.
    if (c.angle < 180) {
      // The axis points along n, with length 2 sin(angle).
      const float len = Norm(c.n), s = 2.0f * std::sin(c.angle * 3.14159265f / 180.0f);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(axis[k], s * c.n[k] / len, 1e-4f);
    }
  }
}

// ============================================================================
// Coordination tables
// ============================================================================
/// Every neighbour of atom i as its position, to check that none is missing or doubled.
std::vector<Atom_Vector> Neighbour_Positions(int32_t i, const Space_Group_Type& g, const Atom_Site_List_Type& atoms) {
  // The tables are indexed (slot, atom) from 0, but the atom and operator numbers kept in them
  // count from 1, hence the -1 in the lookups. The tables must have been filled with the same
  // group and atoms. The Calc_Distances_And_Angles listing can leave an operator number of 0,
  // which would index before the first operator, so call this only after Set_Coordination_Info or
  // the restraints search.
  const auto& ci = Coordination_Info;
  std::vector<Atom_Vector> out;
  for (int32_t s = 0; s < ci.Neighbour_Count[i - 1]; ++s) {
    const int32_t k = ci.Neighbour_Atom(s, i - 1);
    const int32_t j = ci.Neighbour_Operator(s, i - 1);
    Atom_Vector x = Apply_Sym_Op(g.Sym_Ops[j - 1], atoms.Atoms[k - 1].Pos);
    // The neighbour is the operator applied to the listed atom and then shifted by the stored
    // translation; the result is not reduced into the cell, since images in different cells are
    // different neighbours.
    for (int l = 0; l < 3; ++l) x[l] += ci.Neighbour_Translation(s, i - 1)[l];
    out.push_back(x);
  }
  return out;
}

void Expect_Distinct(const std::vector<Atom_Vector>& v) {
  for (std::size_t a = 0; a < v.size(); ++a)
    for (std::size_t b = a + 1; b < v.size(); ++b) {
      // The positions are compared as they stand, in fractions of the cell edges and without
      // reduction modulo 1. Two entries that agree within 0.001 in total are the same neighbour
      // counted twice.
      const float s = std::fabs(v[a][0] - v[b][0]) + std::fabs(v[a][1] - v[b][1]) + std::fabs(v[a][2] - v[b][2]);
      EXPECT_GT(s, 0.001f) << a << " " << b;
    }
}

TEST(Coordination, AllocationSizes) {
  int32_t mx = 0;
  // The number of slots agrees with the larger of two limits: atoms times multiplicity, and a
  // number that grows with the distance. Ten atoms times 8 make 80, so 421 from the distance 3.0
  // wins; a hundred atoms make 800 and exceed it. With no atoms only the distance counts, 125 at
  // 2.0.
  Allocate_Coordination_Info(10, 8, 3.0f, mx);
  EXPECT_EQ(mx, 421);
  EXPECT_EQ(Coordination_Info.Max_Neighbours, 421);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom.Rows, 421);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom.Columns, 10);
  Allocate_Coordination_Info(100, 8, 3.0f, mx);
  EXPECT_EQ(mx, 800);
  Allocate_Coordination_Info(0, 8, 2.0f, mx);
  EXPECT_EQ(mx, 125);
  EXPECT_EQ(Coordination_Info.Neighbour_Count.size(), 0u);
  // An empty atom list has to pass through the search without touching the tables, which have no
  // columns here.
  Set_Coordination_Info(mx, 2.0f, Make_Cell(3, 3, 3), Make_Group("P 1"), Atom_Site_List_Type{});
  Deallocate_Coordination_Info();
  EXPECT_EQ(Coordination_Info.Atom_Count, 0);
  EXPECT_EQ(Coordination_Info.Max_Neighbours, 0);
  // Freeing tables that are already free must be allowed, so that a caller need not keep track of
  // their state.
  Deallocate_Coordination_Info();
}

TEST(Coordination, AllocationOfHugeOrInvalidLimits) {
  // Counts beyond int32 are kept in range instead of wrapping around.
  int32_t mx = 0;
  // The cube of 1e30 exceeds the single-precision range, and converting such a value to int32 has
  // no defined result in C++. The limit must be clamped before the conversion: to INT32_MAX when
  // too large and to 0 for not-a-number.
  Allocate_Coordination_Info(0, 1, 1.0e30f, mx);
  EXPECT_EQ(mx, INT32_MAX);
  Allocate_Coordination_Info(0, 1, std::nanf(""), mx);
  EXPECT_EQ(mx, 0);
  // The product of the two counts is -1e10, which would wrap in 32 bits. The limit becomes 0, but
  // the atom count is kept as given while the arrays stay empty, so loops over the tables should
  // rely on the array sizes.
  Allocate_Coordination_Info(-100000, 100000, 0.0f, mx);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(Coordination_Info.Atom_Count, -100000);
  EXPECT_TRUE(Coordination_Info.Neighbour_Count.empty());
  Deallocate_Coordination_Info();
}

TEST(Coordination, SingleAtomInPrimitiveCubic) {
  const Cell_Type cell = Make_Cell(3, 3, 3);
  const Space_Group_Type g = Make_Group("P 1");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("X", {0, 0, 0})});
  int32_t mx = 0;
  Allocate_Coordination_Info(1, g.Multiplicity, 3.1f, mx);
  Set_Coordination_Info(mx, 3.1f, cell, g, atoms);
  const auto& ci = Coordination_Info;
  ASSERT_EQ(ci.Neighbour_Count[0], 6);
  // The expected order shows the translations running from -1 to 1 with the first axis slowest and
  // the third fastest. The zero translation is left out, since it is the atom itself, and the face
  // diagonal of 4.24 A is beyond the limit of 3.1 A.
  const std::vector<Atom_Vector> t = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int s = 0; s < 6; ++s) {
    EXPECT_FLOAT_EQ(ci.Neighbour_Distance(s, 0), 3.0f);
    EXPECT_EQ(ci.Neighbour_Atom(s, 0), 1);
    EXPECT_EQ(ci.Neighbour_Operator(s, 0), 1);
    EXPECT_EQ(ci.Neighbour_Translation(s, 0), t[s]) << s;
  }
  EXPECT_EQ(ci.Neighbour_Atom(6, 0), 0);  // never filled
}

TEST(Coordination, InversionCentreAndCoincidentAtoms) {
  const Cell_Type cell = Make_Cell(3, 3, 3);
  int32_t mx = 0;
  const Space_Group_Type pm1 = Make_Group("P -1");
  const Atom_Site_List_Type one = Make_List({Make_Atom("X", {0, 0, 0})});
  Allocate_Coordination_Info(1, pm1.Multiplicity, 3.1f, mx);
  Set_Coordination_Info(mx, 3.1f, cell, pm1, one);
  // The atom sits on the inversion centre, so both operators produce each neighbour. The count
  // must stay 6 and not rise to 12, which means that repeated positions are dropped.
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 6);

  const Space_Group_Type p1 = Make_Group("P 1");
  const Atom_Site_List_Type two = Make_List({Make_Atom("A", {0, 0, 0}), Make_Atom("B", {0, 0, 0})});
  Allocate_Coordination_Info(2, 1, 3.1f, mx);
  Set_Coordination_Info(mx, 3.1f, cell, p1, two);
  // Each atom sees six images of A and six of B. The partner at distance zero is not counted,
  // otherwise there would be 13. Neighbours are grouped by atom, so the seventh slot is the first
  // one that belongs to atom 2.
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 12);
  EXPECT_EQ(Coordination_Info.Neighbour_Atom(6, 0), 2);
}

TEST(Coordination, CentredCubicCountsAcrossCellBoundaries) {
  // bcc iron (a = 2.8665 A): 8 neighbours at 2.4825 A and 6 at 2.8665 A; the next
  // shell (12 at 4.054 A) lies beyond 3.5 A. fcc copper (a = 3.6149 A): 12 at
  // 2.5561 A and 6 at 3.6149 A within 3.7 A.
  struct Case {
    const char* group;
    float a;
    float dmax;
    // n1 neighbours are expected at d1 and n2 at d2, the two shells inside dmax. For bcc d1 = a
    // sqrt(3)/2 and for fcc d1 = a/sqrt(2); in both d2 is the cell edge a.
    int n1;
    float d1;
    int n2;
    float d2;
  };
  for (const Case& c : {Case{"I m -3 m", 2.8665f, 3.5f, 8, 2.4825f, 6, 2.8665f},
                        Case{"F m -3 m", 3.6149f, 3.7f, 12, 2.5561f, 6, 3.6149f}}) {
    const Cell_Type cell = Make_Cell(c.a, c.a, c.a);
    const Space_Group_Type g = Make_Group(c.group);
    // The same atom at several equivalent places of the cell must see the same shells.
    for (const Atom_Vector& x : {Atom_Vector{0, 0, 0}, Atom_Vector{0.5f, 0.5f, 0.5f}, Atom_Vector{1, 0, 1}}) {
      // The three positions are equivalent in both groups up to the choice of origin, but at
      // (1,0,1) the atom lies on the far faces of the cell. A fixed range of translations around
      // the cell could miss neighbours there.
      const Atom_Site_List_Type atoms = Make_List({Make_Atom("M", x)});
      int32_t mx = 0;
      Allocate_Coordination_Info(1, g.Multiplicity, c.dmax, mx);
      Set_Coordination_Info(mx, c.dmax, cell, g, atoms);
      const auto& ci = Coordination_Info;
      ASSERT_EQ(ci.Neighbour_Count[0], c.n1 + c.n2) << c.group;
      int near = 0, far = 0;
      for (int s = 0; s < ci.Neighbour_Count[0]; ++s) {
        // Each comparison adds 0 or 1, so the two sums count the shells separately; a total of 14
        // or 18 alone could hide a neighbour that landed in the wrong shell.
        near += std::fabs(ci.Neighbour_Distance(s, 0) - c.d1) < 1e-3f;
        far += std::fabs(ci.Neighbour_Distance(s, 0) - c.d2) < 1e-3f;
      }
      EXPECT_EQ(near, c.n1);
      EXPECT_EQ(far, c.n2);
      Expect_Distinct(Neighbour_Positions(1, g, atoms));

      // The listing search (reduced operators with the centring loop) and the
      // restraints search find the same shells.
      Calc_Distances_And_Angles(c.dmax, 0.0f, cell, g, atoms);
      EXPECT_FALSE(Structure_Geometry_Error());
      // All three searches write into the one shared Coordination_Info, so the counts must be read
      // before the next search replaces them. The positions are not rebuilt after this one,
      // because its operator numbers need not be usable.
      EXPECT_EQ(Coordination_Info.Neighbour_Count[0], c.n1 + c.n2);
      Write_Distance_Angle_Restraints(c.dmax, 0.0f, cell, g, atoms);
      EXPECT_EQ(Coordination_Info.Neighbour_Count[0], c.n1 + c.n2);
      Expect_Distinct(Neighbour_Positions(1, g, atoms));
    }
  }
}

TEST(Coordination, RockSaltAndRutile) {
  const Cell_Type nacl = Make_Cell(5.6402f, 5.6402f, 5.6402f);
  const Space_Group_Type fm3m = Make_Group("F m -3 m");
  const Atom_Site_List_Type salt = Make_List({Make_Atom("Na", {0, 0, 0}), Make_Atom("Cl", {0.5f, 0.5f, 0.5f})});
  int32_t mx = 0;
  Allocate_Coordination_Info(2, fm3m.Multiplicity, 3.0f, mx);
  Set_Coordination_Info(mx, 3.0f, nacl, fm3m, salt);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Coordination_Info.Neighbour_Count[i], 6);
    for (int s = 0; s < 6; ++s) {
      EXPECT_NEAR(Coordination_Info.Neighbour_Distance(s, i), 2.8201f, 1e-4f);
      // With two atoms, 2 - i is the number of the other one: Na (i = 0) must see atom 2 and Cl (i
      // = 1) atom 1. The limit of 3.0 A lies between Na-Cl at a/2 = 2.8201 A and like ions at 3.99
      // A.
      EXPECT_EQ(Coordination_Info.Neighbour_Atom(s, i), 2 - i);
    }
  }

  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C);
  const Space_Group_Type g = Make_Group("P 42/m n m");
  const Atom_Site_List_Type atoms = Rutile_Atoms();
  Allocate_Coordination_Info(2, g.Multiplicity, 2.1f, mx);
  Set_Coordination_Info(mx, 2.1f, cell, g, atoms);
  // The limit of 2.1 A takes in both Ti-O lengths and stops short of the nearest O-O contact at
  // about 2.54 A. The counts fit the formula: one Ti with 6 bonds against two O with 3 each.
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 6);  // TiO6 octahedron
  EXPECT_EQ(Coordination_Info.Neighbour_Count[1], 3);  // OTi3 triangle
  Expect_Distinct(Neighbour_Positions(1, g, atoms));
  Expect_Distinct(Neighbour_Positions(2, g, atoms));
}

TEST(Coordination, IncrementalUpdateAfterOneAtomMoves) {
  const Cell_Type cell = Make_Cell(4, 4, 4);
  const Space_Group_Type g = Make_Group("P 1");
  Atom_Site_List_Type atoms =
      Make_List({Make_Atom("A", {0, 0, 0}), Make_Atom("B", {0.5f, 0, 0}), Make_Atom("C", {0, 0.5f, 0.5f})});
  int32_t mx = 0;
  Allocate_Coordination_Info(3, 1, 2.1f, mx);
  Set_Coordination_Info(mx, 2.1f, cell, g, atoms);
  auto& ci = Coordination_Info;
  // B lies halfway along the 4 A edge, so A sees it at 2.0 A on both sides. C is sqrt(8) = 2.83 A
  // from A and takes no part.
  ASSERT_EQ(ci.Neighbour_Count[0], 2);  // B at -0.5 and +0.5
  EXPECT_EQ(ci.Neighbour_Translation(0, 0), (Atom_Vector{-1, 0, 0}));
  const int32_t c_count = ci.Neighbour_Count[2];
  ci.Neighbour_Distance(0, 2) = -7.0f;  // a mark: C is no neighbour of B, it must not be searched again

  atoms.Atoms[1].Pos = {0.3f, 0, 0};
  // B has moved from 2.0 to 1.2 A from A, and its image on the other side to 2.8 A, beyond 2.1.
  // The update refreshes counts and distances for the moved atom and its neighbours only. Slots
  // beyond the new count keep old values, and the stored translation still belongs to the earlier
  // position, so code that needs translations should run Set_Coordination_Info again.
  Set_Coordination_Info_Atom(2, mx, 2.1f, cell, g, atoms);
  ASSERT_EQ(ci.Neighbour_Count[0], 1);
  EXPECT_NEAR(ci.Neighbour_Distance(0, 0), 1.2f, 1e-5f);
  EXPECT_EQ(ci.Neighbour_Translation(0, 0), (Atom_Vector{-1, 0, 0}));  // translations are not rewritten
  EXPECT_NEAR(ci.Neighbour_Distance(1, 0), 2.0f, 1e-5f);               // the old slot stays
  EXPECT_EQ(ci.Neighbour_Count[1], 1);
  EXPECT_EQ(ci.Neighbour_Count[2], c_count);
  EXPECT_EQ(ci.Neighbour_Distance(0, 2), -7.0f);
}

TEST(Coordination, NeverWritesPastTheTables) {
  // A cell far too small for the allocation: the search stops at the room it has.
  const Cell_Type cell = Make_Cell(0.5f, 0.5f, 0.5f);
  const Space_Group_Type g = Make_Group("P 1");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("X", {0, 0, 0})});
  int32_t mx = 0;
  Allocate_Coordination_Info(1, 1, 3.0f, mx);
  Set_Coordination_Info(mx, 3.0f, cell, g, atoms);
  // A sphere of 3 A holds about 113 / 0.125 = 900 cells, against 421 slots. The search fills the
  // slots and stops, and the count equals the limit; a count that has reached the limit can
  // therefore mean that neighbours were left out.
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], mx);
}

// ============================================================================
// Distance and angle listings
// ============================================================================
TEST(Distance_Listings, TooManyDistances) {
  const Cell_Type cell = Make_Cell(0.5f, 0.5f, 0.5f);
  const Space_Group_Type g = Make_Group("P 1");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("Atom12345", {0, 0, 0})});
  Calc_Distances_And_Angles(3.0f, 0.0f, cell, g, atoms);
  EXPECT_TRUE(Structure_Geometry_Error());
  // Only the first five characters of the label appear in the message, so "Atom12345" is reported
  // as Atom1.
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message(" => Too many distances around atom: Atom1"));
  EXPECT_EQ(Coordination_Info.Max_Neighbours, 421);
  // The count of an atom is stored once its search is complete. After this early stop it is still
  // 0 although slots up to the last, index 420, are already filled, so slot contents mean nothing
  // without the count.
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 0);
  EXPECT_NE(Coordination_Info.Neighbour_Atom(420, 0), 0);
}

// The tables hold as many slots as the atom with most neighbours: 1000 atoms of a simple
// cubic grid in P 1 have 6 neighbours each at 3.1, not a table of 1000 x 1000 slots.
TEST(Distance_Listings, TablesGrowWithTheNeighboursFound) {
  const Cell_Type cell = Make_Cell(30, 30, 30);
  const Space_Group_Type g = Make_Group("P 1");
  // The fractional step of 0.1 in a 30 A cell is 3 A, below the limit of 3.1, and the next shell
  // is at 4.24 A. Atoms on the border reach their neighbours through the lattice translations, so
  // all of them have six.
  std::vector<Atom_Site_Type> grid;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      for (int k = 0; k < 10; ++k)
        grid.push_back(Make_Atom("C" + std::to_string(grid.size() + 1), {0.1f * i, 0.1f * j, 0.1f * k}));
  const Atom_Site_List_Type atoms = Make_List(grid);
  Calc_Distances_And_Angles(3.1f, 0.0f, cell, g, atoms);
  EXPECT_FALSE(Structure_Geometry_Error());
  const auto& ci = Coordination_Info;
  EXPECT_EQ(ci.Atom_Count, 1000);
  EXPECT_EQ(ci.Max_Neighbours, 6);
  EXPECT_EQ(ci.Neighbour_Atom.Rows, 6);
  EXPECT_EQ(ci.Neighbour_Atom.Columns, 1000);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(ci.Neighbour_Count[static_cast<std::size_t>(i)], 6) << i;
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(ci.Neighbour_Distance(s, i), 3.0f, 1e-4f);
  }
}

TEST(Distance_Listings, OperatorBlockAndLines) {
  const Cell_Type cell = Make_Cell(3, 4, 5);
  const Space_Group_Type g = Make_Group("P m m m");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("Ba", {0, 0, 0})});
  const auto lines = Capture([&](int32_t u) { Calc_Distances_And_Angles(3.1f, 0.0f, cell, g, atoms, u); });
  // Fixed indices into the lines are used below, so the total of 19 is asserted first and the test
  // ends there if the layout changes. Without that, a shorter listing would be read past its end.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " => Symmetry operators combined with inversion centre:");
  // Two operators share a row, in fields of 35 and 45 characters that make 80. The group has 8
  // operators, and those combined with the centre are numbers 5 to 8, which fill two rows.
  EXPECT_EQ(lines[2], Pad_Text(" => SYMM( 5): -x,-y,-z", 35) + Pad_Text(" => SYMM( 6): -x,y,z", 45));
  EXPECT_EQ(lines[3], Pad_Text(" => SYMM( 7): x,-y,z", 35) + Pad_Text(" => SYMM( 8): x,y,-z", 45));
  EXPECT_EQ(lines[4], std::string(80, ' '));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[7], "    " + std::string(67, '-'));
  EXPECT_EQ(lines[8], "    Distances less than  3.1000  to atom: Ba     0.0000  0.0000  0.0000");
  EXPECT_EQ(lines[14], " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.");
  // Two neighbours along a at 3.0 A: (-1,0,0) and (1,0,0); the operator symbol from column 85.
  EXPECT_EQ(lines[17], "    1   1   1  (Ba   )-(Ba   ):   3.0000    -1.0000  0.0000  0.0000  (-1,0,0)       x,y,z" +
                           std::string(20, ' '));
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 2);
  // The listing leaves the operator number at 0 here but stores the translation, which is why
  // positions cannot be rebuilt from these tables.
  EXPECT_EQ(Coordination_Info.Neighbour_Operator(0, 0), 0);
  EXPECT_EQ(Coordination_Info.Neighbour_Translation(0, 0), (Atom_Vector{-1, 0, 0}));

  // Write_Distances: the operator block without the leading line, its own columns.
  const auto plain = Capture([&](int32_t u) { Write_Distances(u, 3.1f, cell, g, atoms); });
  EXPECT_EQ(plain[0], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(plain.back(),
            Pad_Text("    1   1   1   (Ba   )-(Ba   ):    3.0000  (1,0,0)", 65) + "  1.0000  0.0000  0.0000");

  // An odd reduced count: its first operator stands in the second column.
  const Space_Group_Type p3 = Make_Group("P -3");
  const auto odd = Capture([&](int32_t u) { Write_Distances(u, 1.0f, cell, p3, atoms); });
  // The reduced set of P -3 has three operators, so 4, 5 and 6 are those combined with the centre.
  // An odd number leaves one half-row empty, and it is the first: blank and 4, then 5 and 6, then
  // the blank row.
  EXPECT_EQ(odd[1].substr(0, 35), std::string(35, ' '));
  EXPECT_EQ(odd[1].substr(35, 13), " => SYMM( 4):");
  EXPECT_EQ(odd[2].substr(0, 13), " => SYMM( 5):");
  EXPECT_EQ(odd[3], std::string(80, ' '));
}

TEST(Distance_Listings, AnglesOfTriangles) {
  const Cell_Type cell = Make_Cell(10, 10, 10);
  const Space_Group_Type g = Make_Group("P 1");
  // An equilateral triangle of side 2 A, and a linear O-C-O unit.
  const Atom_Site_List_Type tri =
      Make_List({Make_Atom("A", {0.5f, 0.5f, 0.5f}), Make_Atom("B", {0.7f, 0.5f, 0.5f}),
                 Make_Atom("C", {0.6f, 0.5f + 0.1f * std::sqrt(3.0f), 0.5f})});
  const auto lines = Capture([&](int32_t u) { Calc_Distances_And_Angles(2.5f, 2.5f, cell, g, tri, u); });
  std::vector<std::string> angles;
  for (const auto& l : lines)
    if (l.size() > 30 && l.substr(0, 5) == "    (") angles.push_back(l);
  // Each atom in turn is the centre with the other two as its pair, and all three angles of that
  // triangle are printed: 3 x 3 = 9.
  ASSERT_EQ(angles.size(), 9u);
  for (const auto& l : angles) EXPECT_EQ(l.substr(l.size() - 8), "  60.000") << l;
  EXPECT_EQ(angles[0], "    (B    )-(A    )-(C    ):  60.000");

  const Atom_Site_List_Type line = Make_List(
      {Make_Atom("C", {0.5f, 0.5f, 0.5f}), Make_Atom("O1", {0.7f, 0.5f, 0.5f}), Make_Atom("O2", {0.3f, 0.5f, 0.5f})});
  const auto l2 = Capture([&](int32_t u) { Calc_Distances_And_Angles(2.5f, 2.5f, cell, g, line, u); });
  // The middle label starts at column 11, after four blanks and the seven characters of the first
  // label, and the middle atom is the vertex. This finds the line with C at the vertex; the lines
  // around it are then reached by offsets from it.
  auto it = std::find_if(l2.begin(), l2.end(), [](const std::string& s) { return s.find("-(C    )-(") == 11; });
  ASSERT_NE(it, l2.end());
  EXPECT_EQ(*it, "    (O1   )-(C    )-(O2   ): 180.000");
  EXPECT_EQ(*(it + 1), "    (C    )-(O2   )-(O1   ):   0.000");
  EXPECT_EQ(*(it + 2), "    (C    )-(O1   )-(O2   ):   0.000");
  // d13 is 4.0 A and exceeds the angle limit of 2.5, yet the triangle is listed: the limit applies
  // to the two bonds from the central atom and not to the distance between the outer atoms.
  EXPECT_EQ(*(it - 1), "     Atm-1   Atm-2   Atm-3            d12 =  2.0000  d23 =  2.0000   d13 =  4.0000");
  EXPECT_EQ(*(it + 3), "         (O1   ) :  0.7000  0.5000  0.5000  (O2   ) :  0.3000  0.5000  0.5000");

  // dangl below dmax: the far pair is left out of the angles, not of the distances.
  const auto l3 = Capture([&](int32_t u) { Calc_Distances_And_Angles(2.5f, 1.5f, cell, g, line, u); });
  EXPECT_EQ(std::count_if(l3.begin(), l3.end(), [](const std::string& s) { return s.find("d12 =") != std::string::npos; }),
            0);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 2);
  // No unit: nothing written, tables filled.
  Calc_Distances_And_Angles(2.5f, 2.5f, cell, g, line, 0);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 2);
}

TEST(Distance_Listings, GroupWithoutOperatorTexts) {
  // A group record that carries no operator texts lists its distances without
  // symbols (and reads no text that is not there).
  const Cell_Type cell = Make_Cell(3, 4, 5);
  Space_Group_Type g = Make_Group("P m m m");
  g.Op_Texts.clear();
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("Ba", {0, 0, 0})});
  const auto lines = Capture([&](int32_t u) { Calc_Distances_And_Angles(3.1f, 0.0f, cell, g, atoms, u); });
  // Two lines fewer than with the texts: the rows with SYMM( 5) to SYMM( 8) are gone, while
  // heading and blank row remain. The symbol columns of a distance line are filled with blanks, so
  // the line keeps its width.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[1], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(lines[2], std::string(80, ' '));
  EXPECT_EQ(lines[15], "    1   1   1  (Ba   )-(Ba   ):   3.0000    -1.0000  0.0000  0.0000  (-1,0,0)" +
                           std::string(32, ' '));
  const auto res = Capture([&](int32_t u) { Write_Distance_Angle_Restraints(3.1f, 0.0f, cell, g, atoms, u); });
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 2);
  EXPECT_EQ(res.back().size(), 111u);
}

// ============================================================================
// P1 distances
// ============================================================================
TEST(P1_Distances, SingleAtomAndDistinctList) {
  const Cell_Type cell = Make_Cell(3, 3, 3);
  const Space_Group_Type g = Make_Group("P 1");
  for (const char* label : {"O1_1", "O1"}) {
    Atoms_Neighbours_Type nb;
    Allocate_Atoms_Neighbours(1, 1, 3.1f, nb);
    // P1_dist takes its atoms from this record and not from an atom list, so labels and positions
    // have to be filled in after the allocation and before the call.
    nb.Atom_Labels[0] = label;
    nb.Atom_Positions[0] = {0, 0, 0};
    const auto lines = Capture([&](int32_t u) { P1_dist(3.1f, cell, g, nb, u); });
    EXPECT_FALSE(Structure_Geometry_Error());
    ASSERT_EQ(nb.Neighbour_Count[0], 6);
    EXPECT_EQ(nb.Neighbour_Atom(0, 0), 1);
    EXPECT_FLOAT_EQ(nb.Neighbour_Distance(5, 0), 3.0f);
    EXPECT_EQ(nb.Neighbour_Translation(5, 0), (Atom_Vector{1, 0, 0}));
    const bool stem = std::string(label).find('_') != std::string::npos;
    // The part of a label before the underscore names the original atom. "O1_1" has such a stem,
    // so its six equal contacts fall together into one distinct O1-O1 distance. Plain "O1" has
    // none, and all six are kept.
    EXPECT_EQ(nb.Distinct_Count, stem ? 1 : 6);
    EXPECT_EQ(Trim_Text(nb.Distinct_Pair_Label[0]), stem ? "O1  O1" : "O1  O1");
    // The end of the listing is addressed from the last line backwards, so these checks do not
    // depend on how many lines stand above.
    EXPECT_EQ(lines[lines.size() - 2], "  1    6");
    EXPECT_EQ(lines[lines.size() - 4], "       1");
    EXPECT_EQ(lines[lines.size() - 7], " Neighbouring matrix");
  }
}

TEST(P1_Distances, BodyCentredTranslationsAndLimit) {
  const Cell_Type cell = Make_Cell(2.8665f, 2.8665f, 2.8665f);
  const Space_Group_Type g = Make_Group("I m -3 m");
  Atoms_Neighbours_Type nb;
  Allocate_Atoms_Neighbours(1, 1, 2.6f, nb);
  nb.Atom_Labels[0] = "Fe_1";
  const auto lines = Capture([&](int32_t u) { P1_dist(2.6f, cell, g, nb, u); });
  EXPECT_EQ(nb.Neighbour_Count[0], 8);
  EXPECT_EQ(nb.Distinct_Count, 1);
  const std::string first = lines[12];
  EXPECT_EQ(first.size(), 85u);
  EXPECT_EQ(first.substr(0, 40), "    1   1   (Fe_1  )-(Fe_1  ):    2.4825");
  // The centring vector is part of the translation, which is why it is printed as fractions of one
  // half and not as an operator. The eight contacts are at a sqrt(3)/2 = 2.4825 A.
  EXPECT_EQ(first.substr(42, 19), "(-1/2,-1/2,-1/2)   ");
  EXPECT_EQ(first.substr(61), " -0.5000 -0.5000 -0.5000");

  // dmax 2: L = 12 neighbours at most; a tiny cell has more and fails.
  const Cell_Type tiny = Make_Cell(0.6f, 0.6f, 0.6f);
  Atoms_Neighbours_Type t;
  Allocate_Atoms_Neighbours(1, 1, 2.0f, t);
  // The value 77 is a mark. When the search runs out of slots, the count of that atom is not
  // stored, so the mark survives, and callers must test the error flag before they use the count.
  t.Neighbour_Count[0] = 77;
  P1_dist(2.0f, tiny, Make_Group("P 1"), t);
  EXPECT_TRUE(Structure_Geometry_Error());
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message("Too many connected atoms! in sub. P1_dist"));
  EXPECT_EQ(t.Neighbour_Count[0], 77);

  // A limit whose neighbour estimate exceeds int32 three times over: the record's
  // own slots still end the search.
  P1_dist(2000.0f, Make_Cell(3, 3, 3), Make_Group("P 1"), t);
  EXPECT_TRUE(Structure_Geometry_Error());
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message("Too many connected atoms! in sub. P1_dist"));
}

// ============================================================================
// Restraints file
// ============================================================================
TEST(Restraints, TablesWithoutOutputs) {
  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C, 90, 90, 90, {0.0002f, 0.0002f, 0.0002f});
  const Space_Group_Type g = Make_Group("P 42/m n m");
  const Atom_Site_List_Type atoms = Rutile_Atoms(0.0002f);
  Write_Distance_Angle_Restraints(2.1f, 0.0f, cell, g, atoms);
  EXPECT_FALSE(Structure_Geometry_Error());
  const auto& ci = Coordination_Info;
  ASSERT_EQ(ci.Neighbour_Count[0], 6);
  ASSERT_EQ(ci.Neighbour_Count[1], 3);
  std::multiset<int> rounded;
  for (int s = 0; s < 6; ++s) {
    EXPECT_GT(ci.Neighbour_Distance_Sigma(s, 0), 0.0f);
    EXPECT_GE(ci.Neighbour_Operator(s, 0), 1);
    // The lengths are turned into whole thousandths of an angstrom, so that equal bonds can be
    // counted in the multiset without a tolerance: 1.94857 becomes 1949 and 1.98000 becomes 1980.
    rounded.insert(static_cast<int>(std::lround(ci.Neighbour_Distance(s, 0) * 1000)));
  }
  EXPECT_EQ(rounded.count(1949), 4u);
  EXPECT_EQ(rounded.count(1980), 2u);
  Expect_Distinct(Neighbour_Positions(1, g, atoms));
}

TEST(Restraints, RutileFileListingAndCif) {
  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C, 90, 90, 90, {0.0002f, 0.0002f, 0.0002f});
  const Space_Group_Type g = Make_Group("P 42/m n m");
  const Atom_Site_List_Type atoms = Rutile_Atoms(0.0002f);
  const std::string file = Temp_Path("rutile") + ".tpcr";
  const std::string cif = Temp_Path("rutile") + ".cif";
  const int32_t cif_unit = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(cif_unit, cif, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  const int32_t res_unit = cif_unit + 5;  // the capture takes the next free unit
  const auto listing = Capture([&](int32_t u) {
    Write_Distance_Angle_Restraints(2.1f, 2.1f, cell, g, atoms, u, res_unit, cif_unit, file);
  });
  // The CIF unit was opened by the test and is closed by it, before the file is read back. The
  // restraints unit is different: the routine opens it from the file name and closes it itself, as
  // the next check on res_unit shows.
  Close_Unit(cif_unit);
  EXPECT_FALSE(Structure_Geometry_Error());
  EXPECT_FALSE(Unit_Is_Connected(res_unit));

  const auto res = Read_Lines(file);
  ASSERT_GT(res.size(), 20u);
  EXPECT_EQ(res[0], " FILE with lines for soft distance and angle constraints (restraints).");
  EXPECT_EQ(res[7], " Warning! ");
  EXPECT_EQ(res[10], "");
  EXPECT_EQ(res[11], "=> Help for possible angle restraints around atom Ti                  ");
  // Two independent Ti-O distances: the symmetry repeats and the O-Ti ones are left out.
  const auto total = std::find(res.begin(), res.end(), "=> Total number of independent distances:     2");
  ASSERT_NE(total, res.end());
  EXPECT_EQ(*(total + 1), "   List of possible restraints: ");
  EXPECT_EQ(*(total + 3), " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
  const std::string r1 = *(total + 4);
  EXPECT_EQ(r1.substr(0, 12), "  Ti    O   ");
  const auto dfix_head =
      std::find(res.begin(), res.end(), "=> Total number of independent distance restraints:     2");
  ASSERT_NE(dfix_head, res.end());
  // The apical bond is found first (operator 1), then the equatorial one (operator 2,
  // translation (0,-1,-1)), which carries its symmetry code.
  EXPECT_EQ((dfix_head + 1)->substr(0, 14), "DFIX   1.98000");
  EXPECT_EQ(Trim_Text((dfix_head + 1)->substr(23)), "  Ti  O");
  EXPECT_EQ((dfix_head + 2)->substr(0, 14), "DFIX   1.94857");
  // The suffix holds the operator number and one digit per axis, each 5 plus the translation:
  // (0,-1,-1) gives 544, so O_2.544 is O moved by operator 2. An untranslated image shows the
  // operator alone, as in O_3.
  EXPECT_EQ((dfix_head + 2)->substr(23), "  Ti  O_2.544");
  const auto afix_head = std::find_if(res.begin(), res.end(), [](const std::string& s) {
    return s.rfind("=> Total number of possible angle restraints: ", 0) == 0;
  });
  ASSERT_NE(afix_head, res.end());
  EXPECT_GT(res.end() - afix_head, 1);
  for (auto it = afix_head + 1; it != res.end(); ++it) EXPECT_EQ(it->substr(0, 5), "AFIX ");
  // The lines character for character: restraints, help lines and angle restraints.
  EXPECT_EQ(*(total + 4), "  Ti    O       1   0.00000   0.00000   0.00000      1.9800 0.0009");
  // ITnum is not the place of the operator in the group: the second operator appears as 16 here
  // and as 2 in the code O_2.544. The last column is the sigma, larger for the apical bond.
  EXPECT_EQ(*(total + 5), "  Ti    O      16   0.50000  -0.50000  -0.50000      1.9486 0.0006");
  EXPECT_EQ(res[12], "Ti       O      O     16   1   0.5000 -0.5000 -0.5000   0.0000  0.0000  0.0000  45.46   0.03");
  EXPECT_EQ(res[13], "O      Ti       O      1  16   0.0000  0.0000  0.0000   0.5000 -0.5000 -0.5000  90.00   0.06");
  // The vertex is the middle label. At O_2.544 the first angle is atan(1.9800 / 1.9486) = 45.458
  // degrees. The fourth is the base angle of a triangle with 81.21 at Ti, (180 - 81.21) / 2 =
  // 49.394. The three angles around O lie in a plane, so the last is (360 - 98.79) / 2 = 130.606.
  EXPECT_EQ(std::vector<std::string>(afix_head + 1, res.end()),
            (std::vector<std::string>{"AFIX    45.458    0.035  Ti   O_2.544   O",
                                      "AFIX    90.000    0.056   O  Ti   O_2.544",
                                      "AFIX   180.000    0.084   O  Ti   O_3",
                                      "AFIX    49.394    0.037  Ti   O_2.544   O_4.454",
                                      "AFIX   130.606    0.032  Ti  O  Ti_2.554"}));

  const auto c = Read_Lines(cif);
  EXPECT_EQ(c[0], " ");
  EXPECT_EQ(c[4], "_symmetry_cell_setting                Tetragonal");
  EXPECT_EQ(c[5], "_symmetry_space_group_name_H-M       'P 42/m n m'");
  EXPECT_EQ(c[6], "_symmetry_space_group_name_Hall      '-P 4n 2n'");
  EXPECT_EQ(c[10], "'x,y,z'");
  EXPECT_EQ(c[25], "'y,x,-z'");
  const auto bonds = std::find(c.begin(), c.end(), "   _geom_bond_publ_flag");
  ASSERT_NE(bonds, c.end());
  int n_bonds = 0;
  for (auto it = bonds + 1; it != c.end() && !it->empty(); ++it) ++n_bonds;
  // The CIF table holds all contacts of both atoms, symmetry repeats and the O-Ti direction
  // included, whereas the restraints file keeps two independent distances for the same structure.
  EXPECT_EQ(n_bonds, 9);  // 6 around Ti, 3 around O
  // The digit in parentheses is the sigma in units of the last decimal: 1.9800(9) means 0.0009 A.
  // The symmetry code writes the zero translation out, so an unmoved atom reads 1_555, unlike the
  // shorter form in the restraints file.
  EXPECT_EQ(*(bonds + 1), "Ti    O     1.9800(9)     1_555 ?");
  EXPECT_EQ(*(bonds + 2), "Ti    O     1.9486(6)     2_544 ?");
  const auto angles = std::find(c.begin(), c.end(), "   _geom_angle_publ_flag");
  ASSERT_NE(angles, c.end());
  EXPECT_EQ(*(angles + 1), "  O   Ti    O    90.00(6)       1_555    2_544 ?");
  EXPECT_EQ(*(angles + 3), "  O   Ti    O    180.00(8)      1_555    3_555 ?");

  // The listing: distances as value(sigma) and the angle header.
  const auto head = std::find(listing.begin(), listing.end(),
                              "   -  Angles around atom:  Ti     0.0000  0.0000  0.0000");
  EXPECT_NE(head, listing.end());
  const auto second = std::find_if(listing.begin(), listing.end(),
                                   [](const std::string& l) { return l.rfind("    1   2   2  ( Ti   )", 0) == 0; });
  ASSERT_NE(second, listing.end());
  EXPECT_EQ(*second, Pad_Text("    1   2   2  ( Ti   )-(  O   ): 1.9486(6)    0.1952 -0.1952 -0.5000  (0,-1,-1)    "
                              "-y+1/2,x+1/2,z+1/2",
                              111));
  std::filesystem::remove(file);
  std::filesystem::remove(cif);
}

TEST(Restraints, DefaultFileNameAndRestraintLimit) {
  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C);
  const Space_Group_Type g = Make_Group("P 42/m n m");
  const Atom_Site_List_Type atoms = Rutile_Atoms();
  const auto cwd = std::filesystem::current_path();
  // With no file name given, the output goes to a default name in the working directory. The test
  // works in a directory of its own, named after the process id so that parallel runs do not meet,
  // and goes back before that directory is removed.
  const auto dir = std::filesystem::temp_directory_path() / ("restraints_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const int32_t unit = Find_Free_Unit_Number();
  // The last argument limits the distances taken as restraints. 1.96 lies between 1.9486 and
  // 1.9800 A, so the equatorial bond stays and the apical one drops out of the file, while the
  // tables, filled up to 2.1 A, keep all six.
  Write_Distance_Angle_Restraints(2.1f, 0.0f, cell, g, atoms, std::nullopt, unit, std::nullopt, std::nullopt, 1.96f);
  const auto res = Read_Lines((dir / "ORVL_Restraints.tpcr").string());
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
  EXPECT_NE(std::find(res.begin(), res.end(), "=> Total number of independent distances:     1"), res.end());
  EXPECT_NE(std::find(res.begin(), res.end(), "=> Total number of possible angle restraints:     0"), res.end());
  // dangl 0: no help headings at all.
  EXPECT_EQ(std::count_if(res.begin(), res.end(), [](const std::string& s) { return s.rfind("=> Help", 0) == 0; }), 0);
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 6);  // the tables still hold every distance
}

TEST(Restraints, FileThatCannotBeOpenedIsReported) {
  const Cell_Type cell = Make_Cell(Rutile_A, Rutile_A, Rutile_C);
  const Space_Group_Type g = Make_Group("P 42/m n m");
  const std::string file = Temp_Path("no_such_folder") + "/restraints.tpcr";
  const int32_t unit = Find_Free_Unit_Number();
  Write_Distance_Angle_Restraints(2.1f, 2.1f, cell, g, Rutile_Atoms(), std::nullopt, unit, std::nullopt, file);
  EXPECT_TRUE(Structure_Geometry_Error());
  // The message is searched for the folder name only, because the full path depends on the
  // machine. It must name the path so that a user can see which file failed.
  EXPECT_NE(Structure_Geometry_Error_Text().find("no_such_folder"), std::string::npos) << Structure_Geometry_Error_Text();
  EXPECT_FALSE(Unit_Is_Connected(unit));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 6);  // the tables are filled all the same
}

TEST(Restraints, FullListsKeepTheirLastPlace) {
  // 160 atoms at random places of a 10 A cube have far more than 3500 different
  // distances below 5 A: the lists stop at 3500 and the newest line takes the last place.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Atom_Site_Type> list;
  // At 0.16 atoms per cubic angstrom a 5 A sphere holds about 84 neighbours, which makes some 6700
  // pairs, nearly twice the limit. The seed is fixed, so the places repeat from run to run.
  for (int i = 0; i < 160; ++i) list.push_back(Make_Atom("C" + std::to_string(i), {u(gen), u(gen), u(gen)}));
  const Atom_Site_List_Type atoms = Make_List(list);
  const Cell_Type cell = Make_Cell(10, 10, 10);
  const std::string file = Temp_Path("many") + ".tpcr";
  const int32_t unit = Find_Free_Unit_Number();
  Write_Distance_Angle_Restraints(5.0f, 0.0f, cell, Make_Group("P 1"), atoms, std::nullopt, unit, std::nullopt, file);
  const auto res = Read_Lines(file);
  std::filesystem::remove(file);
  EXPECT_NE(std::find(res.begin(), res.end(), "=> Total number of independent distances:  3500"), res.end());
  const auto dfix = std::find(res.begin(), res.end(), "=> Total number of independent distance restraints:  3500");
  ASSERT_NE(dfix, res.end());
  // The three extra lines are the heading itself, the empty line and the angle total. No angle
  // lines follow because the angle limit is 0.
  EXPECT_EQ(res.end() - dfix, 3500 + 3);  // DFIX lines, an empty line, the angle total
}

TEST(Restraints, HexagonalRotationIndices) {
  // Magnesium, P 63/m m c: ITnum runs over the hexagonal references 25 to 36.
  const Cell_Type cell = Make_Cell(3.2094f, 3.2094f, 5.2108f, 90, 90, 120);
  const Space_Group_Type g = Make_Group("P 63/m m c");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("Mg", {1.0f / 3, 2.0f / 3, 0.25f})});
  const std::string file = Temp_Path("mg") + ".tpcr";
  Write_Distance_Angle_Restraints(3.3f, 3.3f, cell, g, atoms, std::nullopt, Find_Free_Unit_Number(), std::nullopt,
                                  file);
  const auto res = Read_Lines(file);
  std::filesystem::remove(file);
  // Six neighbours lie in the layer at a = 3.2094 A and six in the layers above and below at
  // sqrt(a^2/3 + c^2/4) = 3.1971 A, so the limit of 3.3 A encloses both sets.
  EXPECT_EQ(Coordination_Info.Neighbour_Count[0], 12);  // hexagonal close packing
  const auto head = std::find(res.begin(), res.end(),
                              " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
  ASSERT_NE(head, res.end());
  const int itnum = std::stoi((head + 1)->substr(12, 5));
  // Only the size of the index is checked, so that a negative one is accepted too.
  EXPECT_GE(std::abs(itnum), 25);
  EXPECT_LE(std::abs(itnum), 36);
  // No angle with the central atom as vertex is proposed: in every help line the
  // vertex (second field) is a neighbour, written as its display name " Mg".
  int help = 0;
  for (const auto& l : res) {
    if (l.rfind("Mg     ", 0) == 0) {
      ++help;
      EXPECT_EQ(l.substr(7, 6), " Mg   ") << l;
    }
  }
  // The check in the loop would pass without testing anything if no line began with the label; the
  // counter makes sure that some did.
  EXPECT_GT(help, 0);
}

// ============================================================================
// Atom list in a new setting
// ============================================================================
Cell_Atom_List_Type In_Cell(const Space_Group_Type& g, const Atom_Site_List_Type& atoms) {
  Cell_Atom_List_Type c;
  // The atoms of the asymmetric unit are expanded to all their images in the cell, the form in
  // which Atoms_To_New_Setting takes its input. The 5 A cube only satisfies the interface; the
  // tests below look at fractional coordinates.
  Write_Atoms_In_Cell(g, Make_Cell(5, 5, 5), atoms, c);
  return c;
}

TEST(New_Setting, PointLists) {
  Point_List_Type pl;
  int32_t status = 0;
  // A list of zero points counts as an allocation failure with status 1. Atoms_To_New_Setting
  // reports the same case for an empty cell at the end of the last test.
  Allocate_Point_List(0, pl, status);
  EXPECT_EQ(status, 1);
  Allocate_Point_List(2, pl, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(pl.Point_Pos.size(), 2u);
  pl.Point_Count = 2;
  pl.Point_Label = {"O1", "O2"};
  pl.Point_Pos = {{0.1f, 0.2f, 0.3f}, {0.9f, 0.8f, 0.7f}};
  Set_Point_Orbits(Make_Group("P -1"), pl);
  // The flag is the number of the orbit. The second point is the first one inverted and reduced, 1
  // - 0.1 = 0.9 and so on, so in P -1 both belong to orbit 1. In P 1 nothing relates them and each
  // gets its own.
  EXPECT_EQ(pl.Point_Flag, (std::vector<int32_t>{1, 1}));
  Set_Point_Orbits(Make_Group("P 1"), pl);
  EXPECT_EQ(pl.Point_Flag, (std::vector<int32_t>{1, 2}));

  Point_List_Type out;
  Point_List_In_New_Cell(Rotation_Matrix_Z(0), {0, 0, 0}, pl, out, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(out.Point_Count, 2);
  EXPECT_EQ(out.Point_Label[0], "O1_1");
  EXPECT_EQ(out.Point_Label[1], "O2_2");
  // Doubling a doubles the cell volume, so each point appears twice: x = 0.1 becomes 0.05, and
  // 0.55 for the copy one old cell further. The number appended to a label runs through the whole
  // new list, so the second copy of O2 is O2_4.
  Point_List_In_New_Cell({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, pl, out, status);
  ASSERT_EQ(out.Point_Count, 4);
  EXPECT_NEAR(out.Point_Pos[0][0], 0.05f, 1e-6f);
  EXPECT_NEAR(out.Point_Pos[1][0], 0.55f, 1e-6f);
  EXPECT_EQ(out.Point_Label[3], "O2_4");
  Point_List_Type untouched = out;
  // The first two rows are equal, so the matrix has no inverse. The status becomes 1 and the
  // output list keeps its earlier contents, so the status is the only sign that it was not
  // rebuilt.
  Point_List_In_New_Cell({{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, pl, out, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.Point_Count, untouched.Point_Count);

  Deallocate_Point_List(pl);
  EXPECT_TRUE(pl.Point_Pos.empty());
  // Only the arrays are released; the count keeps its old value, so it must not be used as a size
  // after this call.
  EXPECT_EQ(pl.Point_Count, 2);
}

TEST(New_Setting, SameSettingGivesTheAtomsBack) {
  const Space_Group_Type g = Make_Group("P 21/c");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("Fe1", {0, 0, 0}), Make_Atom("O2", {0.1f, 0.2f, 0.3f})});
  const Cell_Atom_List_Type cell_atoms = In_Cell(g, atoms);
  Atom_Site_List_Type out;
  Clear_Structure_Geometry_Error();
  Atoms_To_New_Setting(g, cell_atoms, Rotation_Matrix_Z(0), {0, 0, 0}, out);
  EXPECT_FALSE(Structure_Geometry_Error());
  ASSERT_EQ(out.Atom_Count, 2);
  EXPECT_EQ(out.Atoms[0].Label, "Fe1");  // the "_1" of the cell labels is cut
  // Fe sits on an inversion centre and has 2 images instead of the 4 of a general position. The
  // occupation is the multiplicity divided by that of the group: 2 / 4 = 0.5 for Fe and 4 / 4 = 1
  // for O.
  EXPECT_EQ(out.Atoms[0].Mult, 2);
  EXPECT_FLOAT_EQ(out.Atoms[0].Occ, 0.5f);
  EXPECT_EQ(out.Atoms[1].Label, "O2");
  EXPECT_EQ(out.Atoms[1].Mult, 4);
  EXPECT_FLOAT_EQ(out.Atoms[1].Occ, 1.0f);
}

TEST(New_Setting, SupercellsAndOptions) {
  const Space_Group_Type p1 = Make_Group("P 1");
  const Atom_Site_List_Type atoms = Make_List({Make_Atom("Fe1", {0.1f, 0.2f, 0.3f})});
  Cell_Atom_List_Type cell_atoms = In_Cell(p1, atoms);
  // A suffix other than "_1" shows that the label is cut at the underscore, whatever number
  // follows.
  cell_atoms.Cell_Atoms[0].Image_Labels[0] = "Fe1_3";
  Atom_Site_List_Type out;
  const auto cwd = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("setting_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The debug listing has a fixed name and goes to the working directory, so the test moves into a
  // directory of its own and returns before removing it.
  std::filesystem::current_path(dir);
  Atoms_To_New_Setting(p1, cell_atoms, {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, out, "", true);
  const auto debug = Read_Lines((dir / "similar_debug.lis").string());
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(out.Atom_Count, 2);
  EXPECT_EQ(out.Atoms[0].Label, "Fe1");
  EXPECT_NEAR(out.Atoms[0].Pos[0], 0.05f, 1e-6f);
  // Two atoms from one original need different labels: the first orbit keeps the name and each
  // further one gets a letter.
  EXPECT_EQ(out.Atoms[1].Label, "Fe1a");
  EXPECT_NEAR(out.Atoms[1].Pos[0], 0.55f, 1e-6f);
  EXPECT_NEAR(out.Atoms[1].Pos[2], 0.3f, 1e-6f);
  ASSERT_GE(debug.size(), 5u);
  EXPECT_EQ(debug[0], "  Debugging SIMILAR calculations  ");
  EXPECT_EQ(debug[3], "   1  Atom: Fe1                  at (  0.1000  0.2000  0.3000) trasform to (  0.0500  0.2000  0.3000)");

  // 28 orbits: the letters run a to z and start again.
  Atoms_To_New_Setting(p1, cell_atoms, {{{28, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, out);
  ASSERT_EQ(out.Atom_Count, 28);
  EXPECT_EQ(out.Atoms[1].Label, "Fe1a");
  EXPECT_EQ(out.Atoms[26].Label, "Fe1z");
  // The first atom has no letter, so atoms 2 to 27 use a to z, and the 28th is Fe1a again. Labels
  // are therefore not unique in cells with more than 27 orbits from one atom.
  EXPECT_EQ(out.Atoms[27].Label, "Fe1a");

  // "IT" takes the new basis vectors from the columns of M, otherwise from its rows.
  const M3 m = {{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}};
  Atoms_To_New_Setting(p1, cell_atoms, m, {0, 0, 0}, out, "IT");
  ASSERT_EQ(out.Atom_Count, 1);
  // With the basis vectors in the columns the inverse gives x' = x - y = 0.1 - 0.2 = -0.1, reduced
  // to 0.9. With the rows it is y' = y - x = 0.1 that changes instead, so a mix-up of the two
  // readings shows at once.
  EXPECT_NEAR(out.Atoms[0].Pos[0], Reduce_Mod_One_Scalar(0.1f - 0.2f), 1e-6f);
  Atoms_To_New_Setting(p1, cell_atoms, m, {0, 0, 0}, out);
  EXPECT_NEAR(out.Atoms[0].Pos[1], Reduce_Mod_One_Scalar(0.2f - 0.1f), 1e-6f);
  // The option is a two-character field: "IT" in a longer text counts as "IT".
  Atoms_To_New_Setting(p1, cell_atoms, m, {0, 0, 0}, out, "IT ");
  EXPECT_NEAR(out.Atoms[0].Pos[0], Reduce_Mod_One_Scalar(0.1f - 0.2f), 1e-6f);

  Clear_Structure_Geometry_Error();
  Atoms_To_New_Setting(p1, cell_atoms, {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, out);
  EXPECT_TRUE(Structure_Geometry_Error());
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message("Inversion Matrix Failed on: Change_Setting_SG"));
  // A matrix without inverse leaves an empty atom list here, unlike Point_List_In_New_Cell, which
  // keeps the previous output. Callers lose the old contents of out even when the call fails.
  EXPECT_EQ(out.Atom_Count, 0);
  Clear_Structure_Geometry_Error();
  // The matrix is valid this time, so the error comes from the empty cell list alone: a point list
  // for 0 values cannot be allocated.
  Atoms_To_New_Setting(p1, Cell_Atom_List_Type{}, m, {0, 0, 0}, out);
  EXPECT_EQ(Structure_Geometry_Error_Text(), Message(" Error allocating PL for        0 values"));
}

}  // namespace
}  // namespace orvl
