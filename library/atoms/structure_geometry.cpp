// structure_geometry.cpp
// Elementary measures of a structure: distances, angles and torsion angles,
// with and without standard deviations, and two reductions.
#include "library/atoms/structure_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "library/atoms/atom_records_internal.hpp"
#include "library/atoms/structure_geometry_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {


/// u . (g v) over n components, g read where it has elements.
float Metric_Product(std::span<const float> u, std::span<const float> v, const Real_Matrix_Type& g, std::size_t n) {
  float s = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float gv = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
      // Elements outside g count as zero: a 2 x 2 metric with vectors of three components simply
      // drops the third.
      if (static_cast<int32_t>(i) < g.Rows && static_cast<int32_t>(j) < g.Columns)
        gv += g(static_cast<int32_t>(i), static_cast<int32_t>(j)) * v[j];
    }
    s += u[i] * gv;
  }
  return s;
}

/// A point (r, theta, phi) with the angles in degrees, in Cartesian coordinates.
Atom_Vector Spherical_Point(const Atom_Vector& p) {
  // Theta is measured from the z axis and phi from x in the xy plane: (2, 90, 0) becomes (2, 0, 0)
  // up to rounding.
  const float st = Sin_Deg_sp(p[1]);
  return {p[0] * st * Cos_Deg_sp(p[2]), p[0] * st * Sin_Deg_sp(p[2]), p[0] * Cos_Deg_sp(p[1])};
}

}  // namespace

// No lattice translation is applied: 0.05 and 0.95 along a 10 A axis are 9 A apart. A caller that
// wants the nearest image must shift a point first, as the peak matching does.
float Distance_Fractional(const Atom_Vector& x1, const Atom_Vector& x2, const Cell_Type& cell) {
  return Mat_Vec_Modulus(cell.Cr_Orth_cel, Sub(x2, x1));
}

// The coordinates are subtracted in double precision, so close points keep their digits.
double Distance_Fractional(const std::array<double, 3>& x1, const std::array<double, 3>& x2, const Cell_Type& cell) {
  return Mat_Vec_Modulus_dp(cell.Cr_Orth_cel, Sub(x2, x1));
}

// Only the first letter of the mode counts, in either case, and an empty mode means Cartesian. An
// unknown letter returns 0, the same value as for coinciding points.
float Distance_Cartesian_Spherical(const Atom_Vector& p1, const Atom_Vector& p2, std::string_view mode) {
  const char m = mode.empty() ? 'C' : mode[0];
  if (m == 'C' || m == 'c') return Norm(Sub(p2, p1));
  if (m == 'S' || m == 's') return Norm(Sub(Spherical_Point(p2), Spherical_Point(p1)));
  return 0.0f;
}

// A null g means orthonormal axes; otherwise lengths and product all go through the same metric.
// If the spans differ in length, the extra components of the longer one are ignored.
float Angle_Between_Vectors(std::span<const float> u, std::span<const float> v, const Real_Matrix_Type* g) {
  const std::size_t n = std::min(u.size(), v.size());
  float uu = 0.0f, vv = 0.0f, uv = 0.0f;
  if (g) {
    uu = Metric_Product(u, u, *g, n);
    vv = Metric_Product(v, v, *g, n);
    uv = Metric_Product(u, v, *g, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      uu += u[i] * u[i];
      vv += v[i] * v[i];
      uv += u[i] * v[i];
    }
  }
  // Rounding or a metric that is not positive definite can make a square negative; the bound keeps
  // NaN out of the length test below.
  const float mu = std::sqrt(std::max(uu, 0.0f));
  const float mv = std::sqrt(std::max(vv, 0.0f));
  // A vector of almost no length has no direction, so the angle is given as 0 and the divisions
  // are skipped.
  if (mu < 1.0e-5f || mv < 1.0e-5f) return 0.0f;
  return Acos_Deg_sp(uv / mu / mv);
}

// Copies the integers to float vectors that live until the call returns, as the spans only refer
// to them. Without g, (1, 1, 0) and (1, 0, 0) give 45 degrees.
float Angle_Between_Vectors(std::span<const int32_t> u, std::span<const int32_t> v, const Real_Matrix_Type* g) {
  std::vector<float> ru(u.begin(), u.end()), rv(v.begin(), v.end());
  return Angle_Between_Vectors(std::span<const float>(ru), std::span<const float>(rv), g);
}

// The points must be Cartesian, as no cell is involved, and in chain order, as the differences are
// the successive bonds.
float Torsion_Angle(const Atom_Vector& p1, const Atom_Vector& p2, const Atom_Vector& p3, const Atom_Vector& p4) {
  return Torsion_Angle(Sub(p2, p1), Sub(p3, p2), Sub(p4, p3));
}

// The size of the angle is that between the normals of the planes (b1, b2) and (b2, b3); the arc
// cosine has no sign, so that comes from e3 along b2.
float Torsion_Angle(const Atom_Vector& b1, const Atom_Vector& b2, const Atom_Vector& b3) {
  const Atom_Vector e1 = Cross_ProductR(b1, b2);
  const Atom_Vector e2 = Cross_ProductR(b2, b3);
  const Atom_Vector e3 = Cross_ProductR(e1, e2);
  const float s = Dot(e3, b2) < 0.0f ? -1.0f : 1.0f;
  const float m1 = Norm(e1), m2 = Norm(e2);
  // Parallel neighbouring bonds span no plane and their cross product vanishes. The result is then
  // 0, which a caller cannot tell from a true zero torsion.
  if (m1 < 1.0e-5f || m2 < 1.0e-5f) return 0.0f;
  return -s * Acos_Deg_sp(Dot(e1, e2) / m1 / m2);
}

// Adds the variances of both positions and of the six cell parameters as independent terms. With a
// 10 A orthogonal axis, a difference of 0.1 along it, s2 = 0.001 and the other sigmas zero, d is 1
// and sd is 0.01.
void Distance_And_Sigma(const Cell_Type& cell, const Orth_Derivatives& DerM, const Atom_Vector& x1,
                        const Atom_Vector& x2, const Atom_Vector& s1, const Atom_Vector& s2, float& d, float& sd) {
  const Geometry_Matrix& M = cell.Cr_Orth_cel;
  const Atom_Vector delta = Sub(x2, x1);
  const Atom_Vector xc = Multiply(M, delta);
  d = Norm(xc);
  std::array<float, 6> t{};
  // t[k] is d times the derivative of d by cell parameter k: lengths at 0 to 2, angles at 3 to 5.
  // The common factor d is divided out once at the end.
  for (int k = 0; k < 6; ++k) {
    Atom_Vector dk{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) dk[i] += DerM[i][j][k] * delta[j];
    t[k] = Dot(xc, dk);
  }
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Also d times a derivative, here by fractional coordinate i. Moving x1 changes only its sign,
    // so one gi serves both points once squared.
    const float gi = M[0][i] * xc[0] + M[1][i] * xc[1] + M[2][i] * xc[2];
    sum += (gi * s2[i]) * (gi * s2[i]) + (gi * s1[i]) * (gi * s1[i]);
  }
  for (int k = 0; k < 3; ++k) sum += (t[k] * cell.Cell_Len_Sig[k]) * (t[k] * cell.Cell_Len_Sig[k]);
  for (int k = 0; k < 3; ++k) {
    // The angle sigmas are stored in degrees and go into the sum in radians.
    const double a = static_cast<double>(t[3 + k]) * cell.Cell_Ang_Sig[k] * Deg_To_Rad;
    sum = static_cast<float>(sum + a * a);
  }
  // Coinciding points have no defined direction: their sigma is reported as 0.
  sd = d > 0.0f ? std::sqrt(sum) / d : 0.0f;
}

// The angle is the one at xb. It is worked out from the three distances alone, and on failure both
// outputs stay 0 with the module error set.
void Angle_And_Sigma(const Cell_Type& cell, const Orth_Derivatives& DerM, const Atom_Vector& xa,
                     const Atom_Vector& xb, const Atom_Vector& xc, const Atom_Vector& sa, const Atom_Vector& sb,
                     const Atom_Vector& sc, float& angle, float& sigma) {
  Clear_Structure_Geometry_Error();
  angle = 0.0f;
  sigma = 0.0f;
  float r_ab = 0, s_ab = 0, r_cb = 0, s_cb = 0, r_ac = 0, s_ac = 0;
  Distance_And_Sigma(cell, DerM, xa, xb, sa, sb, r_ab, s_ab);
  Distance_And_Sigma(cell, DerM, xc, xb, sc, sb, r_cb, s_cb);
  Distance_And_Sigma(cell, DerM, xa, xc, sa, sc, r_ac, s_ac);
  // These lengths are divisors below, so the test must come before the cosine.
  if (r_ab <= 1.0e-4f || r_cb <= 1.0e-4f || r_ac <= 1.0e-4f) {
    Set_Structure_Geometry_Error("Some of the distances between atoms are zero! ");
    return;
  }
  // The cosine rule divided through by both sides: 3, 4 and 5 give (0.75 + 1.3333 - 2.0833) / 2 =
  // 0, hence 90 degrees.
  const float c = (r_ab / r_cb + r_cb / r_ab - r_ac * r_ac / r_ab / r_cb) * 0.5f;
  angle = Acos_Deg_sp(c);
  const float t1 = s_ac * r_ac / r_ab / r_cb, t2 = s_ab / r_ab, t3 = s_cb / r_cb;
  sigma = static_cast<float>(std::sqrt(t1 * t1 + t2 * t2 + t3 * t3) * Rad_To_Deg);
}

// Takes fractional positions and their sigmas; the sigmas of the cell are not used. The outputs
// are set only after the last check, so each error return leaves them at 0.
void Torsion_And_Sigma(const Cell_Type& cell, const Atom_Vector& x1, const Atom_Vector& x2, const Atom_Vector& x3,
                       const Atom_Vector& x4, const Atom_Vector& s1, const Atom_Vector& s2, const Atom_Vector& s3,
                       const Atom_Vector& s4, float& tau, float& sigma) {
  Clear_Structure_Geometry_Error();
  tau = 0.0f;
  sigma = 0.0f;
  const Geometry_Matrix& M = cell.Cr_Orth_cel;
  Geometry_Matrix abs_m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) abs_m[i][j] = std::fabs(M[i][j]);
  // Replaces the three sigmas of a point by one isotropic value in angstrom. Absolute matrix
  // elements keep contributions in an oblique cell from cancelling. Sigmas of 0.001 in an
  // orthogonal 10 A cell give 0.01.
  auto iso_sigma = [&](const Atom_Vector& s) {
    const Atom_Vector q = Multiply(abs_m, s);
    return std::sqrt(Dot(q, q) / 3.0f);
  };
  const float q1 = iso_sigma(s1), q2 = iso_sigma(s2), q3 = iso_sigma(s3), q4 = iso_sigma(s4);
  const Atom_Vector X1 = Multiply(M, x1), X2 = Multiply(M, x2), X3 = Multiply(M, x3), X4 = Multiply(M, x4);
  // b2 runs backwards, from point 3 to point 2, so c1 and c2 are directly the cosines of the bond
  // angles at points 2 and 3. Turning it round would change signs in all the formulas below.
  const Atom_Vector b1 = Sub(X2, X1), b2 = Sub(X2, X3), b3 = Sub(X4, X3);
  const float l1 = Norm(b1), l2 = Norm(b2), l3 = Norm(b3);
  if (l1 <= 1.0e-4f || l2 <= 1.0e-4f || l3 <= 1.0e-4f) {
    Set_Structure_Geometry_Error("Some of the distances between atoms are zero! ");
    return;
  }
  const char* problem = "Problem in Torsion and Sigma routine!. Please check!";
  const Atom_Vector u1 = {b1[0] / l1, b1[1] / l1, b1[2] / l1};
  const Atom_Vector u2 = {b2[0] / l2, b2[1] / l2, b2[2] / l2};
  const Atom_Vector u3 = {b3[0] / l3, b3[1] / l3, b3[2] / l3};
  const float c1 = Dot(u1, u2), c2 = Dot(u2, u3);
  // Within about 0.8 degrees of a straight or folded bond angle the plane is undefined and the
  // sines used as divisors approach zero.
  if (std::fabs(c1) > 0.9999f || std::fabs(c2) > 0.9999f) {
    Set_Structure_Geometry_Error(problem);
    return;
  }
  const float sn1 = std::sqrt(1.0f - c1 * c1), sn2 = std::sqrt(1.0f - c2 * c2);
  if (std::fabs(sn1 * sn2) < 1.0e-5f) {
    Set_Structure_Geometry_Error(problem);
    return;
  }
  const Atom_Vector W = Cross_ProductR(u2, u1);
  const Atom_Vector V = Cross_ProductR(u3, u2);
  // W and V have lengths sn1 and sn2, which the division removes. Having both cosine and sine lets
  // atan2 give the sign and stay accurate near 0 and 180 degrees.
  const float cos_tau = Dot(V, W) / (sn1 * sn2);
  const float sin_part = Dot(u3, W) / (sn1 * sn2);
  float t = static_cast<float>(std::atan2(sin_part, cos_tau) * Rad_To_Deg);
  if (t > 180.0f) t -= 360.0f;
  // For the outer points, the sigma is divided by the distance from the central bond line: 0.015
  // over 1.5 A is 0.01 radian. T2 and T3 weigh the inner points, which move both planes.
  const float T1 = q1 / (l1 * sn1), T2 = (l2 - l1 * c1) / (l1 * sn1), T3 = (l2 - l3 * c2) / (l3 * sn2),
              T4 = q4 / (l3 * sn2), k1 = c1 / sn1, k2 = c2 / sn2;
  const float var = T1 * T1 + (q2 / l2) * (q2 / l2) * (k2 * (k2 - 2.0f * T2 * cos_tau) + T2 * T2) +
                    (q3 / l2) * (q3 / l2) * (k1 * (k1 - 2.0f * T3 * cos_tau) + T3 * T3) + T4 * T4;
  // The bracketed forms cannot be negative in exact arithmetic; this keeps a rounding error from
  // reaching the square root.
  if (var < 0.0f) {
    Set_Structure_Geometry_Error(problem);
    return;
  }
  tau = t;
  sigma = static_cast<float>(std::sqrt(static_cast<double>(var)) * Rad_To_Deg);
}

// Brings an angle into -pi to pi. std::fmod keeps the sign of its argument, so 6 pi is added
// first, which covers x down to -6 pi. An x of 4 comes back as about -2.283.
float Reduce_Angle_Radians(float x) {
  constexpr long double two_pi = 2.0 * std::numbers::pi;
  constexpr long double six_pi = 6.0 * std::numbers::pi;
  const long double y = std::fmod(static_cast<long double>(x) + six_pi, two_pi);
  return static_cast<float>(y > static_cast<long double>(std::numbers::pi) ? y - two_pi : y);
}

// The lambda picks the scalar overload, which the bare function name could not do. An empty span
// gives an empty vector.
std::vector<float> Reduce_Angle_Radians(std::span<const float> x) {
  std::vector<float> r(x.size());
  std::transform(x.begin(), x.end(), r.begin(), [](float a) { return Reduce_Angle_Radians(a); });
  return r;
}

// The shift by 10 makes the argument positive before truncation, so x must not be below -10 for a
// result in 0 to 1, 1 excluded: -0.25 becomes 9.75 and then 0.75.
float Reduce_Mod_One_Scalar(float x) {
  const float y = x + 10.0f;
  return y - std::trunc(y);
}

}  // namespace orvl
