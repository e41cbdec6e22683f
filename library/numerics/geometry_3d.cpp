// geometry_3d.cpp
// Products, determinants, inverses, rotations, coordinate conversions and the
// Jacobi diagonalisation of a symmetric 3x3 matrix.
#include "library/numerics/geometry_3d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d_internal.hpp"

namespace orvl {


namespace {

// Both factors are double, and the conversions below widen the angle before multiplying, so a
// float angle is rounded back to float only once.
constexpr double Deg_To_Rad = 0.017453292519943295;
constexpr double Rad_To_Deg = 57.29577951308232;

// Only the first character counts: "Deg" and "d" give true, " D" gives false. The empty test comes
// first so that mode[0] is not read from the default empty mode.
bool In_Degrees(std::string_view mode) { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }

using geometry_detail::Wrapping_Int;
using Wrapping_Vector = std::array<Wrapping_Int, 3>;
using Wrapping_Matrix = std::array<Wrapping_Vector, 3>;

// Integer vectors and matrices pass through Wrap before a shared template and through Unwrap after
// it, so the sums and products are those of Wrapping_Int and not of int32_t, whose overflow is
// undefined.
Wrapping_Vector Wrap(const Int_Vector_3& v) { return {v[0], v[1], v[2]}; }
Wrapping_Matrix Wrap(const Int_Matrix_3x3& a) { return {Wrap(a[0]), Wrap(a[1]), Wrap(a[2])}; }
Int_Vector_3 Unwrap(const Wrapping_Vector& v) { return {v[0].Value(), v[1].Value(), v[2].Value()}; }
Int_Matrix_3x3 Unwrap(const Wrapping_Matrix& a) { return {Unwrap(a[0]), Unwrap(a[1]), Unwrap(a[2])}; }

// Drops the singular flag, so callers can tell a singular matrix only from the result;
// Invert_Matrix_3x3 reports it through ifail and the error state.
template <typename T>
Matrix_3<T> Cofactor_Inverse(const Matrix_3<T>& a) {
  bool singular = false;
  return Inverse(a, singular);
}

template <typename T>
std::array<std::array<T, 3>, 3> Cross_Matrix(const std::array<T, 3>& v) {
  // For v = (0, 0, 1) the rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 0); applied to x = (1, 0, 0)
  // they give (0, -1, 0), which is x cross v.
  return {{{T(0), v[2], -v[1]}, {-v[2], T(0), v[0]}, {v[1], -v[0], T(0)}}};
}

// Complex elements are multiplied as they are, without conjugating v.
template <typename T>
std::array<std::array<T, 3>, 3> Outer(const std::array<T, 3>& u, const std::array<T, 3>& v) {
  std::array<std::array<T, 3>, 3> m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = u[i] * v[j];
  return m;
}

template <typename T>
void Cylin_Cart(T rho, T phi, T z, std::array<T, 3>& c, std::string_view mode) {
  if (In_Degrees(mode)) phi = static_cast<T>(static_cast<double>(phi) * Deg_To_Rad);
  c = {rho * std::cos(phi), rho * std::sin(phi), z};
}

template <typename T>
void Cart_Cylin(const std::array<T, 3>& c, T& rho, T& phi, T& z, std::string_view mode) {
  const T eps = static_cast<T>(Eps_Math3D);
  // The outputs are written while c is still being read, so rho, phi and z must not refer to
  // elements of c.
  rho = std::sqrt(c[0] * c[0] + c[1] * c[1]);
  // Here the tolerance is a length: with both x and y within it of zero the azimuth is set to 0,
  // while rho keeps its value. At the default 1e-5, x = y = 5e-6 gives phi 0 and rho about
  // 7.07e-6.
  phi = (std::abs(c[1]) > eps || std::abs(c[0]) > eps) ? std::atan2(c[1], c[0]) : T(0);
  z = c[2];
  if (In_Degrees(mode)) phi = static_cast<T>(static_cast<double>(phi) * Rad_To_Deg);
}

template <typename T>
void Spher_Cart(T r, T theta, T phi, std::array<T, 3>& c, std::string_view mode) {
  if (In_Degrees(mode)) {
    theta = static_cast<T>(static_cast<double>(theta) * Deg_To_Rad);
    phi = static_cast<T>(static_cast<double>(phi) * Deg_To_Rad);
  }
  c = {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
}

template <typename T>
void Cart_Spher(const std::array<T, 3>& c, T& r, T& theta, T& phi, std::string_view mode) {
  constexpr double pi = 3.141592653589793;
  const double eps = Eps_Math3D;
  r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (r > T(0)) {
    // Rounding can carry the quotient just past 1 or -1, where acos would return NaN.
    const T q = std::clamp(c[2] / r, T(-1), T(1));
    theta = std::acos(q);
    phi = std::atan2(c[1], c[0]);
    const double th = theta;
    // Here the tolerance is an angle in radians, so this test must precede the conversion to
    // degrees. On the z axis the azimuth has no meaning and is set to 0: (0, 0, -2) gives r = 2, q
    // = -1, theta = pi and phi = 0.
    if (std::abs(th) < eps || std::abs(th - pi) < eps) phi = T(0);
  } else {
    theta = phi = T(0);
  }
  if (In_Degrees(mode)) {
    theta = static_cast<T>(static_cast<double>(theta) * Rad_To_Deg);
    phi = static_cast<T>(static_cast<double>(phi) * Rad_To_Deg);
  }
}

}  // namespace

// Changes the tolerance for the calling thread only, and for every later call there until it is
// set again or reset.
void Set_Eps_Math3D(float eps) { Eps_Math3D = eps; }
void Reset_Eps_Math3D() { Eps_Math3D = Default_Eps_Math3D; }

Int_Vector_3 Cross_ProductI(const Int_Vector_3& u, const Int_Vector_3& v) { return Unwrap(Cross(Wrap(u), Wrap(v))); }
Real_Vector_3 Cross_ProductR(const Real_Vector_3& u, const Real_Vector_3& v) { return Cross(u, v); }
Double_Vector_3 Cross_ProductR_dp(const Double_Vector_3& u, const Double_Vector_3& v) { return Cross(u, v); }
Complex_Vector_3 Cross_ProductC(const Complex_Vector_3& u, const Complex_Vector_3& v) { return Cross(u, v); }
Double_Complex_Vector_3 Cross_ProductC_dp(const Double_Complex_Vector_3& u, const Double_Complex_Vector_3& v) {
  return Cross(u, v);
}

int32_t Triple_ProductI(const Int_Vector_3& u, const Int_Vector_3& v, const Int_Vector_3& w) {
  return Triple(Wrap(u), Wrap(v), Wrap(w)).Value();
}
float Triple_ProductR(const Real_Vector_3& u, const Real_Vector_3& v, const Real_Vector_3& w) {
  return Triple(u, v, w);
}

int32_t Determ_3x3I(const Int_Matrix_3x3& a) { return Determinant(Wrap(a)).Value(); }
float Determ_3x3R(const Real_Matrix_3x3& a) { return Determinant(a); }

Real_Matrix_3x3 Invert_3x3_Cofactor(const Real_Matrix_3x3& a) { return Cofactor_Inverse(a); }
Double_Matrix_3x3 Invert_3x3_Cofactor_dp(const Double_Matrix_3x3& a) { return Cofactor_Inverse(a); }

Int_Matrix_3x3 Cross_MatrixI(const Int_Vector_3& v) { return Unwrap(Cross_Matrix(Wrap(v))); }
Real_Matrix_3x3 Cross_MatrixR(const Real_Vector_3& v) { return Cross_Matrix(v); }
Double_Matrix_3x3 Cross_MatrixR_dp(const Double_Vector_3& v) { return Cross_Matrix(v); }
Complex_Matrix_3x3 Cross_MatrixC(const Complex_Vector_3& v) { return Cross_Matrix(v); }
Double_Complex_Matrix_3x3 Cross_MatrixC_dp(const Double_Complex_Vector_3& v) { return Cross_Matrix(v); }

Int_Matrix_3x3 Outer_ProductI(const Int_Vector_3& u, const Int_Vector_3& v) { return Unwrap(Outer(Wrap(u), Wrap(v))); }
Real_Matrix_3x3 Outer_ProductR(const Real_Vector_3& u, const Real_Vector_3& v) { return Outer(u, v); }
Double_Matrix_3x3 Outer_ProductR_dp(const Double_Vector_3& u, const Double_Vector_3& v) { return Outer(u, v); }
Complex_Matrix_3x3 Outer_ProductC(const Complex_Vector_3& u, const Complex_Vector_3& v) { return Outer(u, v); }
Double_Complex_Matrix_3x3 Outer_ProductC_dp(const Double_Complex_Vector_3& u, const Double_Complex_Vector_3& v) {
  return Outer(u, v);
}

Real_Vector_3 Rotate_About_X(const Real_Vector_3& v, float angle) {
  const float c = Cos_Deg_sp(angle), s = Sin_Deg_sp(angle);
  return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}
// The sine signs are the reverse of those about X and Z because the positive turn about Y runs
// from z to x: with c = 0 and s = 1, (0, 0, 1) becomes (1, 0, 0).
Real_Vector_3 Rotate_About_Y(const Real_Vector_3& v, float angle) {
  const float c = Cos_Deg_sp(angle), s = Sin_Deg_sp(angle);
  return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}
Real_Vector_3 Rotate_About_Z(const Real_Vector_3& v, float angle) {
  const float c = Cos_Deg_sp(angle), s = Sin_Deg_sp(angle);
  return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

float Mat_Vec_Modulus(const Real_Matrix_3x3& m, const Real_Vector_3& v) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float w = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    s += w * w;
  }
  return std::sqrt(s);
}

double Mat_Vec_Modulus_dp(const Real_Matrix_3x3& m, const Double_Vector_3& v) {
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    double c = 0.0;
    // The element is widened before the product, so neither the products nor their sum are rounded
    // to float.
    for (int j = 0; j < 3; ++j) c += static_cast<double>(m[i][j]) * v[j];
    s += c * c;
  }
  return std::sqrt(s);
}

void Cylin_To_Cart(float rho, float phi, float z, Real_Vector_3& c, std::string_view mode) {
  Cylin_Cart(rho, phi, z, c, mode);
}
void Cylin_To_Cart_dp(double rho, double phi, double z, Double_Vector_3& c, std::string_view mode) {
  Cylin_Cart(rho, phi, z, c, mode);
}
void Cart_To_Cylin(const Real_Vector_3& c, float& rho, float& phi, float& z, std::string_view mode) {
  Cart_Cylin(c, rho, phi, z, mode);
}
void Cart_To_Cylin_dp(const Double_Vector_3& c, double& rho, double& phi, double& z, std::string_view mode) {
  Cart_Cylin(c, rho, phi, z, mode);
}
void Spher_To_Cart(float r, float theta, float phi, Real_Vector_3& c, std::string_view mode) {
  Spher_Cart(r, theta, phi, c, mode);
}
void Spher_To_Cart_dp(double r, double theta, double phi, Double_Vector_3& c, std::string_view mode) {
  Spher_Cart(r, theta, phi, c, mode);
}
void Cart_To_Spher(const Real_Vector_3& c, float& r, float& theta, float& phi, std::string_view mode) {
  Cart_Spher(c, r, theta, phi, mode);
}
void Cart_To_Spher_dp(const Double_Vector_3& c, double& r, double& theta, double& phi, std::string_view mode) {
  Cart_Spher(c, r, theta, phi, mode);
}

void Diagonalize_Sym_3x3(const Real_Matrix_3x3& a, Real_Vector_3& e, Real_Matrix_3x3& v) {
  // Clears any earlier message of this thread, so that an error found after the call comes from
  // this diagonalisation.
  Clear_Geometry_3D_Error();
  // Symmetric work matrix from the diagonal and the upper triangle.
  Real_Matrix_3x3 w{};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) w[i][j] = w[j][i] = a[i][j];
  v = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  auto diagonal_sum = [&] { return w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2]; };
  float s_prev = diagonal_sum();
  // Each rotation clears one off-diagonal pair but mixes the other two, so an element cleared
  // earlier can fill again; hence the repeated sweeps.
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    for (const auto& pq : pairs) {
      const int p = pq[0], q = pq[1];
      const float d = w[p][p] - w[q][q];
      float c, s;
      if (std::abs(d) <= 1.0e-7f) {
        // With equal diagonal elements the angle is 45 degrees whatever w[p][q] is. A multiple of
        // the unit matrix therefore also gets rotated vectors in v, not the unit matrix, though
        // they are still orthonormal eigenvectors.
        c = s = 0.70710677f;
      } else if (std::abs(w[p][q]) <= 1.0e-7f) {
        w[p][q] = w[q][p] = 0.0f;
        continue;
      } else {
        // h takes the sign of d, so that c and s solve tan(2 angle) = 2 w[p][q] / d with c at
        // least about 0.707, which keeps the division by c away from zero. For diagonal elements 4
        // and 1 and w[p][q] = 2: d = 3, h = 4, g = 5, c = 0.894, s = 0.447, and the diagonal
        // becomes 5 and 0.
        const float h = 2.0f * w[p][q] * std::abs(d) / d;
        const float g = std::sqrt(d * d + h * h);
        c = std::sqrt((std::abs(d) / g + 1.0f) * 0.5f);
        s = h / (2.0f * c * g);
      }
      // W <- R W R with R = [[c, s], [s, -c]] on the plane (p, q); V <- V R.
      for (int k = 0; k < 3; ++k) {
        // Both old values are saved first, as each new one needs both. This loop forms W R; the
        // next one applies R from the left to that result, so it must follow. R is symmetric and
        // its own inverse, so the eigenvalues are kept.
        const float wkp = w[k][p], wkq = w[k][q];
        w[k][p] = c * wkp + s * wkq;
        w[k][q] = s * wkp - c * wkq;
      }
      for (int k = 0; k < 3; ++k) {
        const float wpk = w[p][k], wqk = w[q][k];
        w[p][k] = c * wpk + s * wqk;
        w[q][k] = s * wpk - c * wqk;
      }
      // The rotation leaves only a small residue here; exact zeros keep it out of the later steps.
      w[p][q] = w[q][p] = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float vkp = v[k][p], vkq = v[k][q];
        // R has determinant -1, so each rotation applied flips the handedness of v; the columns
        // may end as a left-handed set.
        v[k][p] = c * vkp + s * vkq;
        v[k][q] = s * vkp - c * vkq;
      }
    }
    // A rotation moves twice the square of w[p][q] onto the diagonal: in the example above the sum
    // of squares goes from 17 to 25. The sweeps stop once this sum no longer grows by more than
    // about 1e-7 of itself.
    const float t = diagonal_sum();
    // Set before the test, so e holds the latest diagonal on both ways out, including after 50
    // sweeps without convergence.
    e = {w[0][0], w[1][1], w[2][2]};
    // A zero matrix is diagonal already (and 0/0 would never pass the test).
    if (t == 0.0f || 1.0f - s_prev / t <= 1.0e-7f) return;
    s_prev = t;
  }
  Set_Geometry_3D_Error(" Convergence not reached in diagonalization ");
}

void Invert_Matrix_3x3(const Real_Matrix_3x3& a, Real_Matrix_3x3& b, int32_t& ifail) {
  ifail = 0;
  Clear_Geometry_3D_Error();
  // The cofactors and the determinant are taken before b is written, and a is not read afterwards,
  // so b may be the same matrix as a.
  const auto c = Cofactors(a);
  const float det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = c[j][i];
  // b already holds the transposed cofactors at this point, and the return leaves them undivided.
  if (std::abs(det) < 1.0e-20f) {
    ifail = 1;
    Set_Geometry_3D_Error("Singular Matrix: inversion imposible");
    return;
  }
  for (auto& row : b)
    for (float& x : row) x /= det;
}

}  // namespace orvl
