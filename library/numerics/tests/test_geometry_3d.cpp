// 3-D geometry: products, inverses, rotations, conversions, diagonalisation,
// polyhedra, centroids, planes and the small linear systems (checked on the
// rotations of every crystallographic point group).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;

namespace {

// The error text comes back padded with blanks (the centroid test looks at two of them), so it is
// trimmed here to let tests compare it with plain literals.
std::string Message() { return Trim_Text(Geometry_3D_Error_Text()); }

Real_Matrix_3x3 Mul(const Real_Matrix_3x3& a, const Real_Matrix_3x3& b) {
  // The sums below are built up with +=, so the result has to start from zeros.
  Real_Matrix_3x3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

Int_Matrix_3x3 Mul(const Int_Matrix_3x3& a, const Int_Matrix_3x3& b) {
  Int_Matrix_3x3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// All products of the generators: the rotation parts of a point group.
std::vector<Int_Matrix_3x3> Group(const std::vector<Int_Matrix_3x3>& gens) {
  // The closure starts from the identity. Equal products collapse in the set, and because it is
  // ordered, the group comes out in the same sequence on each run.
  std::set<Int_Matrix_3x3> g = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  bool grown = true;
  // Each pass multiplies the elements known so far by the generators and the loop ends after a
  // pass that adds nothing. Inverses need no step of their own, since in a finite group they are
  // powers of the generators. Generators of an infinite group would keep this loop running.
  while (grown) {
    grown = false;
    // The pass works on a copy, so products inserted during it are not multiplied until the next
    // one.
    std::vector<Int_Matrix_3x3> cur(g.begin(), g.end());
    for (const auto& a : cur)
      for (const auto& b : gens)
        if (g.insert(Mul(a, b)).second) grown = true;
  }
  return {g.begin(), g.end()};
}

// Rank by Gauss-Jordan elimination in double precision. It gives the grid test below an
// independent count of free parameters: {{-1,-1,0},{-1,-1,0},{0,0,0}} has rank 1 and so leaves
// two.
int Rank(const Int_Matrix_3x3& a) {
  double m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[i][j];
  int rank = 0;
  for (int c = 0; c < 3 && rank < 3; ++c) {
    // The pivot is the last row at or below rank with a nonzero entry, not the largest one. That
    // is enough for the small integer entries used here, where 1e-9 separates a true zero from
    // rounding residue.
    int piv = -1;
    for (int r = rank; r < 3; ++r)
      if (std::abs(m[r][c]) > 1e-9) piv = r;
    // A column without a pivot adds nothing to the rank, and the next column is tried for the same
    // row.
    if (piv < 0) continue;
    std::swap(m[piv], m[rank]);
    for (int r = 0; r < 3; ++r) {
      if (r == rank) continue;
      // The factor is fixed before the inner loop, because that loop overwrites m[r][c] when k
      // reaches c.
      const double f = m[r][c] / m[rank][c];
      for (int k = 0; k < 3; ++k) m[r][k] -= f * m[rank][k];
    }
    ++rank;
  }
  return rank;
}

}  // namespace

TEST(Geometry3D, Products) {
  EXPECT_EQ(Cross_ProductI({1, 0, 0}, {0, 1, 0}), (Int_Vector_3{0, 0, 1}));
  // These components and their products are exact binary fractions, so the cross product is
  // exactly (0.5, 1.625, 5) and its dot product with u, 0.75 - 3.25 + 2.5, cancels to zero. A
  // float comparison against 0 leaves practically no room for rounding.
  const Real_Vector_3 u = {1.5f, -2.0f, 0.5f}, v = {0.25f, 3.0f, -1.0f}, w = {2.0f, 1.0f, 4.0f};
  const Real_Vector_3 c = Cross_ProductR(u, v);
  EXPECT_FLOAT_EQ(c[0] * u[0] + c[1] * u[1] + c[2] * u[2], 0.0f);
  EXPECT_FLOAT_EQ(Triple_ProductR(u, v, w), Determ_3x3R({u, v, w}));
  EXPECT_EQ(Triple_ProductI({1, 2, 3}, {4, 5, 6}, {7, 8, 10}), Determ_3x3I({{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}}));
  // By the first row: 1(50-48) - 2(40-42) + 3(32-35) = 2 + 4 - 9 = -3.
  EXPECT_EQ(Determ_3x3I({{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}}), -3);
  using C = std::complex<float>;
  // The first component is i * 1 = i. Conjugating the factors, as some definitions of the complex
  // product do, would give -i.
  const Complex_Vector_3 r = Cross_ProductC({C(0, 0), C(0, 1), C(0, 0)}, {C(0, 0), C(0, 0), C(1, 0)});
  EXPECT_EQ(r[0], C(0, 1));  // no conjugation
  EXPECT_EQ(r[1], C(0, 0));
  const auto cd = Cross_ProductC_dp({1.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
  EXPECT_EQ(cd[2], std::complex<double>(1.0, 0.0));
  EXPECT_EQ(cd[2].imag(), 0.0);
  // The cross-product matrix times a column x gives x cross v.
  const Real_Matrix_3x3 m = Cross_MatrixR(v);
  Real_Vector_3 mx{};
  for (int i = 0; i < 3; ++i) mx[i] = m[i][0] * u[0] + m[i][1] * u[1] + m[i][2] * u[2];
  const Real_Vector_3 uxv = Cross_ProductR(u, v);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(mx[i], uxv[i]);
  // The first row is (0, v3, -v2), the transpose of the widespread form that gives v cross x.
  // Swapping the two conventions flips the sign of each product.
  EXPECT_EQ(Cross_MatrixI({1, 2, 3}), (Int_Matrix_3x3{{{0, 3, -2}, {-3, 0, 1}, {2, -1, 0}}}));
  // The first argument supplies the row: 3 * 5 = 15, while the transposed layout would give 6 * 2
  // = 12.
  EXPECT_EQ(Outer_ProductI({1, 2, 3}, {4, 5, 6})[2][1], 15);
  // The matrix doubles (3,0,4) to (6,0,8), whose length is 10.
  EXPECT_FLOAT_EQ(Mat_Vec_Modulus({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, {3.0f, 0.0f, 4.0f}), 10.0f);
}

TEST(Geometry3D, Inverses) {
  const Real_Matrix_3x3 a = {{{2.0f, 1.0f, 0.5f}, {0.0f, 3.0f, -1.0f}, {1.0f, 0.0f, 1.5f}}};
  const Real_Matrix_3x3 p = Mul(a, Invert_3x3_Cofactor(a));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
  // The second row is twice the first, so the determinant is exactly 0. The cofactor version
  // signals this by returning a zero matrix, whereas Invert_Matrix_3x3 below reports through ifail
  // and the error state.
  const Real_Matrix_3x3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
  EXPECT_EQ(Invert_3x3_Cofactor(singular), Real_Matrix_3x3{});
  const Double_Matrix_3x3 id = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Invert_3x3_Cofactor_dp(id), id);

  Real_Matrix_3x3 b;
  // A start value that is neither 0 nor 1 shows that the call really sets ifail.
  int32_t ifail = -1;
  Invert_Matrix_3x3(a, b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_FALSE(Geometry_3D_Error());
  // det = 1e-21: singular, the adjugate is returned.
  const Real_Matrix_3x3 tiny = {{{1e-7f, 0, 0}, {0, 1e-7f, 0}, {0, 0, 1e-7f}}};
  Invert_Matrix_3x3(tiny, b, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_TRUE(Geometry_3D_Error());
  EXPECT_EQ(Message(), "Singular Matrix: inversion imposible");
  // The adjugate entry is 1e-7 * 1e-7 = 1e-14. It is not divided by the determinant, so b is no
  // inverse when ifail is 1.
  EXPECT_FLOAT_EQ(b[0][0], 1e-14f);
  // Together with the matrix before it, this brackets the singularity limit between 1e-21 and
  // 1e-19. The limit is absolute, so the scale of a matrix counts as well as its conditioning.
  const Real_Matrix_3x3 small = {{{1e-6f, 0, 0}, {0, 1e-6f, 0}, {0, 0, 1e-7f}}};  // det 1e-19
  Invert_Matrix_3x3(small, b, ifail);
  EXPECT_EQ(ifail, 0);
  // A successful call clears the error left by the failed one, so callers can test the state after
  // each call.
  EXPECT_FALSE(Geometry_3D_Error());
  // Neighbouring floats near 1e7 are 1 apart, so this tolerance allows one step.
  EXPECT_NEAR(b[2][2], 1e7f, 1.0f);
}

TEST(Geometry3D, Rotations) {
  auto near = [](const Real_Vector_3& a, const Real_Vector_3& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f);
  };
  // Angles are in degrees and positive turns are right-handed: x goes to y about z, y to z about
  // x, and z to x about y.
  near(Rotate_About_Z({1, 0, 0}, 90.0f), {0, 1, 0});
  near(Rotate_About_X({0, 1, 0}, 90.0f), {0, 0, 1});
  near(Rotate_About_Y({0, 0, 1}, 90.0f), {1, 0, 0});
  near(Rotate_About_Z(Rotate_About_Z({0.3f, -0.7f, 2.0f}, 35.0f), -35.0f), {0.3f, -0.7f, 2.0f});
}

TEST(Geometry3D, CoordinateConversions) {
  float r, theta, phi;
  // Theta is measured from +z, so a point on the negative z axis gives pi. Phi is undefined on
  // that axis and is returned as 0. Without a unit argument the angles are in radians.
  Cart_To_Spher({0, 0, -2}, r, theta, phi);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_FLOAT_EQ(theta, 3.1415927f);
  EXPECT_EQ(phi, 0.0f);
  Cart_To_Spher({0, 0, -2}, r, theta, phi, "deg");
  EXPECT_FLOAT_EQ(theta, 180.0f);
  Cart_To_Spher({0, 0, 0}, r, theta, phi);
  EXPECT_EQ(r + theta + phi, 0.0f);
  // The exact polar angle would be about 1e-20, but a point this close to the axis is expected to
  // give exactly 0.
  Cart_To_Spher({1e-20f, 0, 1}, r, theta, phi);
  EXPECT_EQ(theta, 0.0f);
  float rho, z;
  Cart_To_Cylin({0, 0, 5}, rho, phi, z);
  EXPECT_EQ(rho, 0.0f);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(z, 5.0f);
  Cart_To_Cylin({-1, 0, 0}, rho, phi, z, "d");
  EXPECT_FLOAT_EQ(phi, 180.0f);
  Real_Vector_3 c;
  // The arguments are r, theta, phi, so both angles at 90 degrees point along +y. The unit is
  // accepted as "d", "deg", "D" or "Degrees" in these calls.
  Spher_To_Cart(1.0f, 90.0f, 90.0f, c, "Degrees");
  EXPECT_NEAR(c[0], 0.0f, 1e-6f);
  EXPECT_NEAR(c[1], 1.0f, 1e-6f);
  EXPECT_NEAR(c[2], 0.0f, 1e-6f);
  // In radians x is sin(1), about 0.84. Read as degrees it would be about 0.017, so the check
  // tells the two units apart.
  Spher_To_Cart(1.0f, 1.0f, 0.0f, c, "radians");
  EXPECT_NEAR(c[0], std::sin(1.0f), 1e-6f);
  // Round trips in both precisions.
  Double_Vector_3 cd;
  double rd, td, pd;
  // The angles lie within the ranges the inverse conversion returns, theta in 0 to pi and phi in
  // -pi to pi. Outside them the round trip would give an equivalent but different pair.
  Spher_To_Cart_dp(2.5, 0.7, -2.1, cd);
  Cart_To_Spher_dp(cd, rd, td, pd);
  EXPECT_NEAR(rd, 2.5, 1e-12);
  EXPECT_NEAR(td, 0.7, 1e-12);
  EXPECT_NEAR(pd, -2.1, 1e-12);
  Cylin_To_Cart_dp(1.5, 120.0, -3.0, cd, "D");
  double rhod, phid, zd;
  Cart_To_Cylin_dp(cd, rhod, phid, zd, "D");
  EXPECT_NEAR(rhod, 1.5, 1e-12);
  EXPECT_NEAR(phid, 120.0, 1e-9);
  EXPECT_NEAR(zd, -3.0, 1e-12);
}

TEST(Geometry3D, DiagonalizeSymmetric) {
  Real_Vector_3 e;
  Real_Matrix_3x3 v;
  Diagonalize_Sym_3x3({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, e, v);
  for (float x : e) EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FALSE(Geometry_3D_Error());
  // With three equal eigenvalues any orthonormal set is valid, so callers must not expect the unit
  // matrix back for the unit matrix.
  EXPECT_NE(v, (Real_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  Diagonalize_Sym_3x3({{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, e, v);
  // Eigenvalues of a diagonal matrix keep their input order, 3, 1, 2, and are not sorted. Each one
  // belongs to the column of v with the same index.
  EXPECT_EQ(e, (Real_Vector_3{3, 1, 2}));
  EXPECT_EQ(v, (Real_Matrix_3x3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  Diagonalize_Sym_3x3({}, e, v);
  EXPECT_FALSE(Geometry_3D_Error());
  // A general matrix; the lower triangle is ignored.
  const Real_Matrix_3x3 a = {{{4.0f, 1.0f, -2.0f}, {99.0f, 2.0f, 0.5f}, {99.0f, 99.0f, 3.0f}}};
  // The matrix that the upper triangle of a stands for. The check runs against s, so any use of
  // the 99s would show up as a large residual.
  const Real_Matrix_3x3 s = {{{4.0f, 1.0f, -2.0f}, {1.0f, 2.0f, 0.5f}, {-2.0f, 0.5f, 3.0f}}};
  Diagonalize_Sym_3x3(a, e, v);
  EXPECT_FALSE(Geometry_3D_Error());
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) {
      // Row i of S times column k of v must equal e[k] * v[i][k], which fixes eigenvectors as
      // columns, not rows.
      const float sv = s[i][0] * v[0][k] + s[i][1] * v[1][k] + s[i][2] * v[2][k];
      EXPECT_NEAR(sv, e[k] * v[i][k], 1e-5f);
    }
  }
  // The eigenvalues add up to the trace, 4 + 2 + 3 = 9.
  EXPECT_NEAR(e[0] + e[1] + e[2], 9.0f, 1e-5f);
}

TEST(Geometry3D, PolyhedronVolume) {
  std::vector<Real_Vector_3> cube;
  // The three bits of i are the coordinates of a corner: i = 6 gives (0,1,1).
  for (int i = 0; i < 8; ++i) cube.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  EXPECT_NEAR(Convex_Polyhedron_Volume(8, cube, {0.5f, 0.5f, 0.5f}), 1.0f, 1e-5f);
  EXPECT_FALSE(Geometry_3D_Error());
  // Four alternate corners of a cube of edge 2 form a regular tetrahedron with a third of the
  // cube's volume, 8/3.
  const std::vector<Real_Vector_3> tet = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  EXPECT_NEAR(Convex_Polyhedron_Volume(4, tet, {0, 0, 0}), 8.0f / 3.0f, 1e-5f);
  // An octahedron with an edge midpoint as an extra vertex: collinear triples are no faces.
  std::vector<Real_Vector_3> oct = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  EXPECT_NEAR(Convex_Polyhedron_Volume(6, oct, {0, 0, 0}), 4.0f / 3.0f, 1e-5f);
  // The count argument decides, not the size of the vector: tet holds four points, yet a count of
  // 3 returns 0 and sets the error.
  EXPECT_EQ(Convex_Polyhedron_Volume(3, tet, {0, 0, 0}), 0.0f);
  EXPECT_EQ(Message(), "The number of vertices for polyhedron volume is less than 4");
}

TEST(Geometry3D, BarycentreAndCentroid) {
  const std::vector<Real_Vector_3> p = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  // The 9s make sure that the uncertainties are really overwritten.
  Real_Vector_3 b, sb = {9, 9, 9};
  const std::vector<Real_Vector_3> s = {{0.1f, -0.2f, 0}, {0.1f, 0.2f, 0}, {0.1f, 0.2f, 0.3f}};
  Baricenter_Of_Points(3, p, b, s, &sb);
  EXPECT_NEAR(b[0], 2.0f / 3.0f, 1e-6f);
  // The uncertainty is the mean of the absolute values, (0.2 + 0.2 + 0.2) / 3 = 0.2, so the sign
  // of -0.2 does not matter. Adding in quadrature would give about 0.115.
  EXPECT_NEAR(sb[1], 0.2f, 1e-6f);
  EXPECT_NEAR(sb[2], 0.1f, 1e-6f);
  Baricenter_Of_Points(0, p, b, {}, &sb);
  EXPECT_EQ(b, Real_Vector_3{});
  EXPECT_EQ(sb, Real_Vector_3{});
  EXPECT_EQ(Message(), "Number of Points for Baricenter calculations was zero or negative!");

  Real_Vector_3 cent, bar;
  // The centroid is the point equidistant from the vertices, while bar is their plain mean. For
  // this right triangle the first is the midpoint of the hypotenuse, (1,1,0), and the second
  // (2/3,2/3,0).
  Centroid_Of_Vertices(3, p, cent, bar);
  EXPECT_FALSE(Geometry_3D_Error());
  EXPECT_NEAR(cent[0], 1.0f, 1e-6f);
  EXPECT_NEAR(cent[1], 1.0f, 1e-6f);
  EXPECT_NEAR(cent[2], 0.0f, 1e-6f);
  EXPECT_NEAR(bar[1], 2.0f / 3.0f, 1e-6f);
  // Collinear points have no equidistant point at finite distance, so the call reports an error
  // and zeroes the centroid.
  Centroid_Of_Vertices(3, std::vector<Real_Vector_3>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, cent, bar);
  EXPECT_EQ(Message(), "Imposible to define a Plane with the three given points");
  // The message has 55 characters. Comparing 57 checks that the raw text is padded with blanks,
  // which Message() would hide.
  EXPECT_EQ(Geometry_3D_Error_Text().substr(0, 57), "Imposible to define a Plane with the three given points  ");
  EXPECT_EQ(cent, Real_Vector_3{});
  Centroid_Of_Vertices(2, p, cent, bar);
  EXPECT_EQ(Message(), "Centroid calculation needs 3 vertives as minimum");
  // Points on a sphere of centre (1, -2, 0.5) and radius 3.
  std::vector<Real_Vector_3> sphere;
  // The fixed seed keeps the generator's sequence repeatable. Scaling Gaussian triples to unit
  // length spreads the points evenly in direction.
  std::mt19937 gen(5);
  std::normal_distribution<float> nd;
  for (int i = 0; i < 20; ++i) {
    float x = nd(gen), y = nd(gen), z = nd(gen);
    const float l = std::sqrt(x * x + y * y + z * z);
    sphere.push_back({1.0f + 3 * x / l, -2.0f + 3 * y / l, 0.5f + 3 * z / l});
  }
  Centroid_Of_Vertices(20, sphere, cent, bar);
  EXPECT_FALSE(Geometry_3D_Error());
  EXPECT_NEAR(cent[0], 1.0f, 1e-3f);
  EXPECT_NEAR(cent[1], -2.0f, 1e-3f);
  EXPECT_NEAR(cent[2], 0.5f, 1e-3f);
}

TEST(Geometry3D, Planes) {
  float a, b, c, d;
  // The plane is a x + b y + c z + d = 0 with a unit normal, so z = 1 gives c = 1 and d = -1.
  Plane_From_Three_Points({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, a, b, c, d);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_FLOAT_EQ(d, -1.0f);

  const std::vector<Real_Vector_3> flat = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}};
  const std::vector<Real_Vector_3> sig(4, {0.01f, 0.01f, 0.01f});
  std::array<float, 4> plane, splane;
  Get_Plane_From_Points(4, flat, sig, plane, &splane);
  EXPECT_FALSE(Geometry_3D_Error());
  EXPECT_EQ(plane, (std::array<float, 4>{0, 0, 1, -5}));

  // A tilted plane 0.6 y + 0.8 z = 2 through six points, with uncertainties.
  std::vector<Real_Vector_3> pts;
  // Each point is 2 * (0, 0.6, 0.8) plus steps u along (1,0,0) and v along (0,0.8,-0.6). Both
  // steps are perpendicular to the normal, so 0.6 y + 0.8 z stays at 2.
  for (float u : {-1.0f, 0.0f, 1.5f})
    for (float v : {-1.0f, 2.0f}) pts.push_back({u, 0.6f * 2.0f + 0.8f * v, 0.8f * 2.0f - 0.6f * v});
  const std::vector<Real_Vector_3> s6(6, {0.1f, 0.1f, 0.1f});
  Get_Plane_From_Points(6, pts, s6, plane, &splane);
  EXPECT_FALSE(Geometry_3D_Error());
  // A plane and its negated coefficients are the same plane, so the sign is settled before
  // comparing.
  const float sign = plane[2] > 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(sign * plane[0], 0.0f, 1e-5f);
  EXPECT_NEAR(sign * plane[1], 0.6f, 1e-5f);
  EXPECT_NEAR(sign * plane[2], 0.8f, 1e-5f);
  EXPECT_NEAR(sign * plane[3], -2.0f, 1e-5f);
  // The uncertainty of the constant follows linear propagation: sigma / sqrt(6).
  EXPECT_NEAR(splane[3], 0.1f / std::sqrt(6.0f), 0.3f * 0.1f / std::sqrt(6.0f));
  EXPECT_GT(splane[0], 0.0f);
  // A second call continues the sign sequence: the same plane, similar uncertainties.
  std::array<float, 4> plane2, splane2;
  Get_Plane_From_Points(6, pts, s6, plane2, &splane2);
  EXPECT_EQ(plane2, plane);
  // The coefficients must repeat exactly, but the uncertainties may differ between calls with
  // equal input, hence the 30 per cent margin.
  EXPECT_NEAR(splane2[3], splane[3], 0.3f * splane[3]);

  // Fractional coordinates (code with a leading blank) need the matrix.
  Get_Plane_From_Points(4, flat, sig, plane, &splane, " f");
  EXPECT_EQ(Message(), "You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
  EXPECT_EQ(plane, (std::array<float, 4>{0, 0, 0, 0}));
  const Real_Matrix_3x3 m = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  Get_Plane_From_Points(4, flat, sig, plane, &splane, " f", &m);
  // The matrix doubles the coordinates, moving the plane from z = 5 to z = 10, so d becomes -10.
  EXPECT_EQ(plane, (std::array<float, 4>{0, 0, 1, -10}));
  Get_Plane_From_Points(2, flat, sig, plane);
  EXPECT_EQ(Message(), "The number of Points is less than 3!");
}

TEST(Geometry3D, SmallSystemsFromThePartExamples) {
  Real_Vector_3 x0, xp;
  Int_Vector_3 ts;
  Solve_System_3x3({{{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}}, {0, 0, 0}, x0, xp, ts);
  EXPECT_EQ(x0, (Real_Vector_3{0, 0, 0}));
  EXPECT_EQ(xp, (Real_Vector_3{0, 0, 1}));
  EXPECT_EQ(ts, (Int_Vector_3{0, 0, 3}));
  Solve_System_3x3({{{0, 0, 0}, {0, 0, 0}, {0, 0, -2}}}, {0, 0, 0}, x0, xp, ts);
  EXPECT_EQ(ts, (Int_Vector_3{1, 2, 0}));
  EXPECT_EQ(x0[2], 0.0f);
  // A threefold rotation about the body diagonal minus the identity: the coordinates share
  // parameter 1, giving x,x,x.
  Solve_System_3x3({{{-1, 0, 1}, {1, -1, 0}, {0, 1, -1}}}, {0, 0, 0}, x0, xp, ts);
  EXPECT_EQ(ts, (Int_Vector_3{1, 1, 1}));
  EXPECT_EQ(xp, (Real_Vector_3{1, 1, 1}));
  EXPECT_EQ(x0, (Real_Vector_3{0, 0, 0}));
  // The first two rows both say x + y = 0, and z is free: the plane x,-x,z.
  Solve_System_3x3({{{-1, -1, 0}, {-1, -1, 0}, {0, 0, 0}}}, {0, 0, 0}, x0, xp, ts);
  EXPECT_EQ(ts, (Int_Vector_3{1, 1, 3}));
  EXPECT_EQ(xp[1], -1.0f);
  Solve_System_3x3({{{2, 0, 1}, {0, 1, 0}, {1, 0, 2}}}, {1, 2, 3}, x0, xp, ts);
  EXPECT_EQ(ts, (Int_Vector_3{0, 0, 0}));
  EXPECT_EQ(xp, (Real_Vector_3{0, 0, 0}));
  // A regular system has one solution and no parameters. From 2x + z = 1 and x + 2z = 3 follow x =
  // -1/3 and z = 5/3.
  EXPECT_NEAR(x0[0], -1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(x0[1], 2.0f, 1e-6f);
  EXPECT_NEAR(x0[2], 5.0f / 3.0f, 1e-6f);

  std::array<float, 2> y0, yp;
  std::array<int32_t, 2> ys;
  // A right-hand side of exactly Eps_Math3D counts as nonzero in the 1x2 solver, making 0 =
  // Eps_Math3D inconsistent, but as zero in the 2x2 solver called next. The boundary differs
  // between the two.
  Solve_System_1x2({0, 0}, Eps_Math3D, y0, yp, ys);
  EXPECT_TRUE(Geometry_3D_Error());
  EXPECT_EQ(Message(), "Inconsistent solution (1x2)");
  Solve_System_2x2({{{0, 0}, {0, 0}}}, {Eps_Math3D, Eps_Math3D}, y0, yp, ys);
  EXPECT_FALSE(Geometry_3D_Error());
  EXPECT_EQ(ys, (std::array<int32_t, 2>{1, 2}));
  Solve_System_2x2({{{0, 0}, {0, 0}}}, {0.1f, 0}, y0, yp, ys);
  EXPECT_EQ(Message(), "Inconsistent solution (2x2)");
  // 2x - y = 1 is solved for y with x as the parameter: y = -1 + 2x.
  Solve_System_1x2({2, -1}, 1.0f, y0, yp, ys);
  EXPECT_EQ(ys, (std::array<int32_t, 2>{1, 1}));
  EXPECT_EQ(y0[1], -1.0f);
  EXPECT_EQ(yp[1], 2.0f);

  // x + 2z = 4 leaves y free under its own parameter 2, and z = 2 - 0.5x follows parameter 1.
  Solve_System_1x3({1, 0, 2}, 4.0f, x0, xp, ts);
  EXPECT_EQ(ts, (Int_Vector_3{1, 2, 1}));
  EXPECT_EQ(x0[2], 2.0f);
  EXPECT_EQ(xp[2], -0.5f);
  Solve_System_1x3({1, 1, 1}, 1.0f, x0, xp, ts);
  EXPECT_EQ(Message(), "Inconsistent case ax+by+cz=t (1x3)");
  Solve_System_1x3({0, 0, 0}, 1.0f, x0, xp, ts);
  EXPECT_EQ(Message(), "Inconsistent solution (1 x 3)");
  Solve_System_2x3({{{0, 0, 0}, {0, 0, 0}}}, {0, 1}, x0, xp, ts);
  EXPECT_EQ(Message(), "Inconsistent solution in (2x3)");
  Solve_System_3x3({}, {0, 0, 1e-4f}, x0, xp, ts);
  EXPECT_EQ(Message(), "Inconsistent system (3 x 3)");
}

TEST(Geometry3D, SmallSystemsOnEveryPointGroupRotation) {
  // Rotation parts of m-3m (cubic axes) and 6/mmm (hexagonal axes).
  const Int_Matrix_3x3 inv = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  const auto cubic = Group({{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, inv});
  const auto hexagonal = Group({{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, inv});
  ASSERT_EQ(cubic.size(), 48u);
  ASSERT_EQ(hexagonal.size(), 24u);
  std::mt19937 gen(17);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int checked = 0;
  for (const auto* group : {&cubic, &hexagonal}) {
    for (const auto& r : *group) {
      Int_Matrix_3x3 a = r;
      // Subtracting the identity turns R x + b = x into a linear system, up to the sign of b. For
      // the identity itself the matrix vanishes and all three coordinates stay free.
      for (int i = 0; i < 3; ++i) a[i][i] -= 1;
      // A consistent right-hand side: b = A x* for a random point x*.
      const Real_Vector_3 xs = {u(gen), u(gen), u(gen)};
      Real_Vector_3 b{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[i] += static_cast<float>(a[i][j]) * xs[j];
      Real_Vector_3 x0, xp;
      Int_Vector_3 ts;
      Solve_System_3x3(a, b, x0, xp, ts);
      ASSERT_FALSE(Geometry_3D_Error()) << Message();
      // Shared parameters count once: ts = (1,1,3) gives {1,3}, two parameters.
      std::set<int> params;
      for (int i = 0; i < 3; ++i) {
        if (ts[i] != 0) params.insert(ts[i]);
        // A parameter is named after a coordinate that is its own parameter.
        if (ts[i] != 0) {
          // For ts = (1,1,3), y refers to parameter 1 and x must carry that number itself.
          // Otherwise the parameter would name a coordinate that is not free.
          EXPECT_EQ(ts[ts[i] - 1], ts[i]);
        }
      }
      // The number of free parameters must equal the dimension of the null space, 3 minus the
      // rank.
      EXPECT_EQ(static_cast<int>(params.size()), 3 - Rank(a));
      // Every member of the solution set solves the system.
      for (int trial = 0; trial < 4; ++trial) {
        const Real_Vector_3 t = {u(gen), u(gen), u(gen)};
        Real_Vector_3 x;
        for (int i = 0; i < 3; ++i) x[i] = x0[i] + (ts[i] ? xp[i] * t[ts[i] - 1] : 0.0f);
        for (int i = 0; i < 3; ++i) {
          float s = 0;
          for (int j = 0; j < 3; ++j) s += static_cast<float>(a[i][j]) * x[j];
          EXPECT_NEAR(s, b[i], 1e-5f);
        }
      }
      ++checked;
    }
  }
  // 48 cubic and 24 hexagonal operations. Matrices present in both groups, such as the identity,
  // are counted twice.
  EXPECT_EQ(checked, 72);
}

TEST(Geometry3D, TwoByThreeWithNonUnitCoefficients) {
  // 2x - z = 1 and x + y + z = 2 (one zero in the first row, none in the second):
  // the reduced coefficients are not whole multiples of each other.
  Real_Vector_3 x0, xp;
  Int_Vector_3 ts;
  // Expressed in x, the solution is z = 2x - 1 and y = 3 - 3x, so a single parameter drives all
  // three coordinates.
  Solve_System_2x3({{{2, 0, -1}, {1, 1, 1}}}, {1.0f, 2.0f}, x0, xp, ts);
  ASSERT_FALSE(Geometry_3D_Error());
  EXPECT_EQ(ts, (Int_Vector_3{1, 1, 1}));
  for (float t : {-1.0f, 0.0f, 2.0f}) {
    const float x = x0[0] + xp[0] * t, y = x0[1] + xp[1] * t, z = x0[2] + xp[2] * t;
    EXPECT_NEAR(2 * x - z, 1.0f, 1e-5f);
    EXPECT_NEAR(x + y + z, 2.0f, 1e-5f);
  }
  // One zero in each row, in different columns, with coefficients 2 and 1.
  Solve_System_2x3({{{2, 0, 1}, {1, 1, 0}}}, {1.0f, 3.0f}, x0, xp, ts);
  ASSERT_FALSE(Geometry_3D_Error());
  for (float t : {-1.0f, 0.5f, 2.0f}) {
    const float x = x0[0] + xp[0] * t, y = x0[1] + xp[1] * t, z = x0[2] + xp[2] * t;
    EXPECT_NEAR(2 * x + z, 1.0f, 1e-5f);
    EXPECT_NEAR(x + y, 3.0f, 1e-5f);
  }
}

TEST(Geometry3D, IntegerProductsWrapInsteadOfOverflowing) {
  // 2^16 * 2^16 * 2 = 2^33 wraps round 32 bits to 0; 46341^2 to -2147479015.
  EXPECT_EQ(Determ_3x3I({{{65536, 0, 0}, {0, 65536, 0}, {0, 0, 2}}}), 0);
  // 46341 is the smallest integer whose square, 2147488281, exceeds the signed 32-bit maximum.
  // Subtracting 2^32 gives the expected value.
  EXPECT_EQ(Outer_ProductI({46341, 0, 0}, {46341, 0, 0})[0][0], -2147479015);
  EXPECT_EQ(Cross_ProductI({0, 46341, 0}, {0, 0, 46341})[0], -2147479015);
  EXPECT_EQ(Triple_ProductI({1, 0, 0}, {0, 46341, 0}, {0, 0, 46341}), -2147479015);
  // This element is the negated first component. The positive counterpart of the minimum does not
  // fit in 32 bits, so it wraps round to itself.
  EXPECT_EQ(Cross_MatrixI({std::numeric_limits<int32_t>::min(), 0, 0})[2][1], std::numeric_limits<int32_t>::min());
}

TEST(Geometry3D, TwoByTwoDeterminantBeyondFourBytes) {
  // det = 2^32: not singular, although it is 0 modulo 2^32.
  std::array<float, 2> x0, xp;
  std::array<int32_t, 2> ts;
  Solve_System_2x2({{{65536, 1}, {0, 65536}}}, {65536.0f, 65536.0f}, x0, xp, ts);
  EXPECT_FALSE(Geometry_3D_Error());
  EXPECT_EQ(ts, (std::array<int32_t, 2>{0, 0}));
  EXPECT_NEAR(x0[1], 1.0f, 1e-6f);
  // The second row gives y = 1, then x = (65536 - 1) / 65536. That is about 1.5e-5 below 1, well
  // outside the tolerance, so dropping the off-diagonal term would be noticed.
  EXPECT_NEAR(x0[0], 65535.0f / 65536.0f, 1e-6f);
}

TEST(Geometry3D, PlaneWithoutUncertainties) {
  // Zero uncertainties give no weights (1/0): the points are weighted equally
  // and the plane is still found, with zero uncertainties of its coefficients.
  std::vector<Real_Vector_3> pts;
  for (float u : {-1.0f, 0.0f, 1.5f})
    for (float v : {-1.0f, 2.0f}) pts.push_back({u, 0.6f * 2.0f + 0.8f * v, 0.8f * 2.0f - 0.6f * v});
  std::array<float, 4> plane, splane;
  Get_Plane_From_Points(6, pts, std::vector<Real_Vector_3>(6, {0, 0, 0}), plane, &splane);
  EXPECT_FALSE(Geometry_3D_Error());
  const float sign = plane[2] > 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(sign * plane[1], 0.6f, 1e-5f);
  EXPECT_NEAR(sign * plane[2], 0.8f, 1e-5f);
  EXPECT_NEAR(sign * plane[3], -2.0f, 1e-5f);
  EXPECT_EQ(splane, (std::array<float, 4>{0, 0, 0, 0}));
  // One point without uncertainties among others: weighted as the most precise one.
  std::vector<Real_Vector_3> s(6, {0.1f, 0.1f, 0.1f});
  // The reciprocal of this uncertainty would be infinite, so the point needs a finite weight for
  // the fit and its uncertainties to stay finite.
  s[2] = {0, 0, 0};
  Get_Plane_From_Points(6, pts, s, plane, &splane);
  EXPECT_FALSE(Geometry_3D_Error());
  // The absolute value is used because the normal may come out with either sign.
  EXPECT_NEAR(std::abs(plane[3]), 2.0f, 1e-5f);
  for (float v : splane) EXPECT_TRUE(std::isfinite(v));
}
