// rigid_body_derivatives.cpp
// The derivatives the rigid-body structure factors take of the group geometry: an atom's
// position in a rotated group by the angles and its spherical coordinates, a TLS atom's
// temperature-factor exponent by the 21 tensor components, and the positions of a Z-matrix
// molecule by the internal coordinates of each of its atoms (forward-mode derivatives of the
// same placement that builds the molecule).
#include <cmath>

#include "refinement/rigid_bodies/rigid_body_structure.hpp"

namespace ks {

void ROT_MATRIX_DERIV(float Theta, float Phi, float Chi, float r, float theta, float phi, std::array<float, 18>& d) {
  const float c1 = std::cos(Theta), s1 = std::sin(Theta);
  const float c2 = std::cos(Phi), s2 = std::sin(Phi);
  const float c3 = std::cos(Chi + phi), s3 = std::sin(Chi + phi);
  const float c5 = std::cos(theta), s5 = std::sin(theta);
  const auto at = [&d](int i, int j) -> float& { return d[static_cast<std::size_t>((j - 1) * 6 + i - 1)]; };
  // The unit vector R u and its derivatives by Theta, Phi, the summed azimuth and theta.
  const float u[3] = {c2 * c5 * s1 - s2 * s3 * s5 + c1 * c2 * c3 * s5, c2 * s3 * s5 + c5 * s1 * s2 + c1 * c3 * s2 * s5,
                      c1 * c5 - c3 * s1 * s5};
  const float du_theta[3] = {c2 * c5 * c1 - s1 * c2 * c3 * s5, c5 * c1 * s2 - s1 * c3 * s2 * s5, -s1 * c5 - c3 * c1 * s5};
  const float du_phi[3] = {-s2 * c5 * s1 - c2 * s3 * s5 - c1 * s2 * c3 * s5, -s2 * s3 * s5 + c5 * s1 * c2 + c1 * c3 * c2 * s5,
                           0.0f};
  const float du_az[3] = {-s2 * c3 * s5 - c1 * c2 * s3 * s5, c2 * c3 * s5 - c1 * s3 * s2 * s5, s3 * s1 * s5};
  const float du_polar[3] = {-c2 * s5 * s1 - s2 * s3 * c5 + c1 * c2 * c3 * c5, c2 * s3 * c5 - s5 * s1 * s2 + c1 * c3 * s2 * c5,
                             -c1 * s5 - c3 * s1 * c5};
  for (int j = 1; j <= 3; ++j) {
    const auto k = static_cast<std::size_t>(j - 1);
    at(1, j) = r * du_theta[k];
    at(2, j) = r * du_phi[k];
    at(3, j) = r * du_az[k];
    at(4, j) = u[k];
    at(5, j) = r * du_polar[k];
    at(6, j) = r * du_az[k];
  }
  at(2, 3) = 0.0f;
}

void TLS_BETA_DERIV(const std::array<float, 3>& h, const orvl::Real_Matrix_3x3& P, float x, float y, float z,
                    std::array<float, 21>& out) {
  constexpr float pi2 = 9.869604f;
  const float tpi2 = 2.0f * pi2, fpi2 = 4.0f * pi2;
  const std::array<float, 3> q = orvl::Multiply(P, h);
  // v = r x q: the L and S terms of q^T U q are those of T with v in place of q.
  const std::array<float, 3> v{y * q[2] - z * q[1], z * q[0] - x * q[2], x * q[1] - y * q[0]};
  const auto six = [&](const std::array<float, 3>& a, std::size_t first) {
    out[first + 0] = -tpi2 * a[0] * a[0];
    out[first + 1] = -tpi2 * a[1] * a[1];
    out[first + 2] = -tpi2 * a[2] * a[2];
    out[first + 3] = -fpi2 * a[0] * a[1];
    out[first + 4] = -fpi2 * a[0] * a[2];
    out[first + 5] = -fpi2 * a[1] * a[2];
  };
  six(q, 0);
  six(v, 6);
  const auto dS = [&](int i, int j) { return -fpi2 * v[static_cast<std::size_t>(i - 1)] * q[static_cast<std::size_t>(j - 1)]; };
  // S22 follows S11 and S33 as the set-up keeps it.
  out[12] = dS(1, 1) - dS(2, 2);
  out[13] = 0.0f;
  out[14] = dS(3, 3) - dS(2, 2);
  out[15] = dS(1, 2);
  out[16] = dS(1, 3);
  out[17] = dS(2, 3);
  out[18] = dS(2, 1);
  out[19] = dS(3, 1);
  out[20] = dS(3, 2);
}

namespace {

/// A value and its derivative with respect to one internal coordinate.
struct Dual {
  double v = 0.0, d = 0.0;
};
Dual operator+(Dual a, Dual b) { return {a.v + b.v, a.d + b.d}; }
Dual operator-(Dual a, Dual b) { return {a.v - b.v, a.d - b.d}; }
Dual operator*(Dual a, Dual b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
Dual operator/(Dual a, Dual b) { return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)}; }
Dual Sin(Dual a) { return {std::sin(a.v), std::cos(a.v) * a.d}; }
Dual Cos(Dual a) { return {std::cos(a.v), -std::sin(a.v) * a.d}; }
Dual Sqrt(Dual a) { return {std::sqrt(a.v), a.v > 0.0 ? a.d / (2.0 * std::sqrt(a.v)) : 0.0}; }
Dual Abs(Dual a) { return a.v < 0.0 ? Dual{-a.v, -a.d} : a; }

using Dual3 = std::array<Dual, 3>;
Dual3 Sub(const Dual3& a, const Dual3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Dual3 Cross(const Dual3& a, const Dual3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Dual Length(const Dual3& a) { return Sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

/// The placement of Mol_Zmatrix_To_Cartesian in radians: atom i from its distance, bond
/// angle and torsion to the atoms A, B, C it refers to.
Dual3 Place(const Dual3& q, const Dual3& a, const Dual3& b, const Dual3& c) {
  const Dual3 ab = Sub(b, a);
  const Dual lab = Length(ab);
  const Dual3 w = Cross(ab, Sub(c, b));
  const Dual lw = Length(w);
  if (lab.v < 1.0e-5 || lw.v < 1.0e-10) return q;
  const Dual ct = Cos(q[1]);
  const Dual st = Abs(Sin(q[1]));
  const Dual along = q[0] * ct;
  const Dual in_plane = q[0] * st * Cos(q[2]);
  const Dual sign{q[2].v < 0.0 ? -1.0 : 1.0, 0.0};
  const Dual normal = q[0] * st * Abs(Sin(q[2])) * sign;
  Dual3 u, n;
  for (std::size_t k = 0; k < 3; ++k) {
    u[k] = ab[k] / lab;
    n[k] = w[k] / lw;
  }
  const Dual3 m = Cross(n, u);
  Dual3 x;
  for (std::size_t k = 0; k < 3; ++k) x[k] = a[k] + along * u[k] + in_plane * m[k] + normal * n[k];
  return x;
}

/// The positions of all atoms with the derivative seeded at coordinate p of atom k (k = 0:
/// no seed).
std::vector<Dual3> Positions(const std::vector<std::array<float, 3>>& q, const std::vector<std::array<std::int32_t, 3>>& conn,
                             std::size_t k, std::size_t p) {
  const std::size_t n = q.size();
  std::vector<Dual3> x(n);
  const auto coord = [&](std::size_t i, std::size_t j) { return Dual{q[i][j], (k == i + 1 && p == j) ? 1.0 : 0.0}; };
  const auto ref = [&](std::size_t i, std::size_t j) -> std::int32_t { return i < conn.size() ? conn[i][j] : 0; };
  constexpr double deg = 180.0 / M_PI;
  if (n >= 2) x[1] = {coord(1, 0), Dual{}, Dual{}};
  if (n >= 3) {
    const Dual d = coord(2, 0), t = coord(2, 1);
    if (ref(2, 0) == 1)
      x[2] = {d * Cos(t), d * Sin(t), Dual{}};
    else
      x[2] = {x[1][0] + d * Cos(Dual{M_PI, 0.0} - t), d * Sin(Dual{M_PI, 0.0} - t), Dual{}};
  }
  for (std::size_t i = 3; i < n; ++i) {
    const Dual3 qi{coord(i, 0), coord(i, 1), coord(i, 2)};
    const std::int32_t a = ref(i, 0), b = ref(i, 1), c = ref(i, 2);
    const auto is_atom = [n](std::int32_t r) { return r >= 1 && static_cast<std::size_t>(r) <= n; };
    if (!is_atom(a) || !is_atom(b) || !is_atom(c)) {
      // An atom without its three references keeps its internal coordinates as they are
      // written (angles in degrees), as the molecule's conversion leaves it.
      x[i] = {qi[0], qi[1] * Dual{deg, 0.0}, qi[2] * Dual{deg, 0.0}};
      continue;
    }
    x[i] = Place(qi, x[static_cast<std::size_t>(a - 1)], x[static_cast<std::size_t>(b - 1)], x[static_cast<std::size_t>(c - 1)]);
  }
  return x;
}

}  // namespace

Zmatrix_Positions_Type Zmatrix_Position_Jacobian(const std::vector<std::array<float, 3>>& q,
                                                 const std::vector<std::array<std::int32_t, 3>>& conn) {
  const std::size_t n = q.size();
  Zmatrix_Positions_Type z;
  z.Position.resize(n);
  z.Jacobian.assign(3 * n * n, {0.0, 0.0, 0.0});
  const std::vector<Dual3> x0 = Positions(q, conn, 0, 0);
  for (std::size_t i = 0; i < n; ++i) z.Position[i] = {x0[i][0].v, x0[i][1].v, x0[i][2].v};
  for (std::size_t k = 1; k <= n; ++k)
    for (std::size_t p = 0; p < 3; ++p) {
      const std::vector<Dual3> x = Positions(q, conn, k, p);
      // Only atom k and the atoms after it can move.
      for (std::size_t i = k - 1; i < n; ++i)
        z.Jacobian[(3 * (k - 1) + p) * n + i] = {x[i][0].d, x[i][1].d, x[i][2].d};
    }
  return z;
}

}  // namespace ks
