// structure_geometry_rotations.cpp
// Rotation matrices built from angles, and the angle conventions, frames,
// axes and angles taken back out of orthogonal matrices.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "library/atoms/atom_records_internal.hpp"
#include "library/atoms/structure_geometry.hpp"
#include "library/atoms/structure_geometry_internal.hpp"

namespace orvl {

namespace {


constexpr float Pi_sp = 3.1415927f;

bool In_Degrees(std::string_view option) { return !option.empty() && (option[0] == 'D' || option[0] == 'd'); }

/// The angle in radians: converted in double precision when the option asks for degrees.
float To_Radians(float angle, std::string_view option) {
  return In_Degrees(option) ? static_cast<float>(angle * Deg_To_Rad) : angle;
}

float From_Radians(float angle, std::string_view option) {
  return In_Degrees(option) ? static_cast<float>(angle * Rad_To_Deg) : angle;
}

/// True when Mt M differs from the identity by at most 5e-5 in summed absolute elements.
bool Is_Orthogonal(const Geometry_Matrix& M) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float p = 0.0f;
      for (int k = 0; k < 3; ++k) p += M[k][i] * M[k][j];
      s += std::fabs(p - (i == j ? 1.0f : 0.0f));
    }
  return s <= 5.0e-5f;
}

/// arccos of a value that rounding may have pushed just outside [-1, 1].
float Safe_Acos(float x) { return std::acos(std::clamp(x, -1.0f, 1.0f)); }

Atom_Vector Normalised(const Atom_Vector& v) {
  const float n = Norm(v);
  // A zero vector stays zero; the frame built from it then fails the orthogonality test.
  return n > 0.0f ? Atom_Vector{v[0] / n, v[1] / n, v[2] / n} : v;
}

Geometry_Matrix Identity(float sign = 1.0f) {
  return {{{sign, 0.0f, 0.0f}, {0.0f, sign, 0.0f}, {0.0f, 0.0f, sign}}};
}

}  // namespace

Geometry_Matrix Rotation_Matrix_X(float angle, std::string_view option) {
  const float a = To_Radians(angle, option), c = std::cos(a), s = std::sin(a);
  return {{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

Geometry_Matrix Rotation_Matrix_Y(float angle, std::string_view option) {
  const float a = To_Radians(angle, option), c = std::cos(a), s = std::sin(a);
  return {{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

Geometry_Matrix Rotation_Matrix_Z(float angle, std::string_view option) {
  const float a = To_Radians(angle, option), c = std::cos(a), s = std::sin(a);
  return {{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

Geometry_Matrix Euler_Rotation_Matrix(float alpha, float beta, float gamma, std::string_view option) {
  const float a = To_Radians(alpha, option), b = To_Radians(beta, option), g = To_Radians(gamma, option);
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g),
              sg = std::sin(g);
  return {{{ca * cb * cg - sa * sg, -ca * cb * sg - sa * cg, ca * sb},
           {sa * cb * cg + ca * sg, -sa * cb * sg + ca * cg, sa * sb},
           {-sb * cg, sb * sg, cb}}};
}

void Rotation_Matrix_XYZ(const Atom_Vector& angles, Geometry_Matrix& R) {
  const float c1 = Cos_Deg_sp(angles[0]), s1 = Sin_Deg_sp(angles[0]);
  const float c2 = Cos_Deg_sp(angles[1]), s2 = Sin_Deg_sp(angles[1]);
  const float c3 = Cos_Deg_sp(angles[2]), s3 = Sin_Deg_sp(angles[2]);
  R = {{{c2 * c3, -c2 * s3, s2},
        {c1 * s3 + s1 * s2 * c3, c1 * c3 - s1 * s2 * s3, -s1 * c2},
        {s1 * s3 - c1 * s2 * c3, s1 * c3 + c1 * s2 * s3, c1 * c2}}};
}

bool Get_PhiTheChi(const Geometry_Matrix& M, float& phi, float& theta, float& chi, std::string_view option) {
  if (!Is_Orthogonal(M)) {
    Set_Structure_Geometry_Error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
    return false;
  }
  float p = 0.0f, t = 0.0f, c = 0.0f;
  // With theta at 0 or 180 degrees only one turn about z is defined; it is given to chi, with
  // its sign, so that the three angles rebuild the matrix.
  if (std::fabs(M[2][2] - 1.0f) < 1.0e-5f) {
    c = std::atan2(M[1][0], M[1][1]);
  } else if (std::fabs(M[2][2] + 1.0f) < 1.0e-5f) {
    t = Pi_sp;
    c = std::atan2(M[1][0], M[1][1]);
  } else {
    t = Safe_Acos(M[2][2]);
    p = std::atan2(M[1][2], M[0][2]);
    c = std::atan2(M[2][1], -M[2][0]);
  }
  phi = From_Radians(p, option);
  theta = From_Radians(t, option);
  chi = From_Radians(c, option);
  return true;
}

bool Get_OmegaChiPhi(const Geometry_Matrix& M, float& omega, float& chi, float& phi, std::string_view option) {
  if (!Is_Orthogonal(M)) {
    Set_Structure_Geometry_Error(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
    return false;
  }
  float o = 0.0f, c = 0.0f, p = 0.0f;
  if (std::fabs(M[2][2] - 1.0f) < 1.0e-5f) {
    p = std::atan2(M[0][1], M[0][0]);
  } else if (std::fabs(M[2][2] + 1.0f) < 1.0e-5f) {
    c = Pi_sp;
    p = std::atan2(-M[0][1], M[0][0]);
  } else {
    o = std::atan2(-M[1][2], M[0][2]);
    c = std::atan2(std::sqrt(M[2][0] * M[2][0] + M[2][1] * M[2][1]), M[2][2]);
    p = std::atan2(-M[2][1], -M[2][0]);
  }
  omega = From_Radians(o, option);
  chi = From_Radians(c, option);
  phi = From_Radians(p, option);
  return true;
}

bool Get_Frame_From_Three_Points(const Atom_Vector& p1, const Atom_Vector& p2, const Atom_Vector& p0,
                                 const Geometry_Matrix& T, float& phi, float& theta, float& chi, Geometry_Matrix* R,
                                 std::string_view option) {
  const Atom_Vector z = Normalised(Multiply(T, Sub(p1, p0)));
  const Atom_Vector yp = Normalised(Multiply(T, Sub(p2, p0)));
  const Atom_Vector y = Normalised(Cross_ProductR(z, yp));
  const Atom_Vector x = Cross_ProductR(y, z);
  Geometry_Matrix frame{};
  for (int i = 0; i < 3; ++i) {
    frame[i][0] = x[i];
    frame[i][1] = y[i];
    frame[i][2] = z[i];
  }
  if (R) *R = frame;
  return Get_PhiTheChi(frame, phi, theta, chi, option);
}

void Get_Rotation_Between_Vectors(const Atom_Vector& u, const Atom_Vector& v, Geometry_Matrix& R, Atom_Vector* axis,
                                  float* angle) {
  if (angle) *angle = 0.0f;
  if (axis) *axis = {0.0f, 0.0f, 0.0f};
  auto largest = [](const Atom_Vector& w) {
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(w[i]) > std::fabs(w[k])) k = i;
    return k;
  };
  const int iu = largest(u), iv = largest(v);
  bool parallel = false;
  if (iu == iv) {
    if (std::fabs(v[iv]) <= 1.0e-5f) {
      parallel = true;
    } else {
      const float f = u[iu] / v[iv];
      parallel = true;
      for (int k = 0; k < 3; ++k)
        if (std::fabs(u[k] - f * v[k]) > 1.0e-5f) parallel = false;
    }
  }
  if (parallel) {
    R = Identity(u[iu] * v[iv] < 0.0f ? -1.0f : 1.0f);
    return;
  }
  const float nu = Norm(u), nv = Norm(v);
  if (nu <= 0.0f || nv <= 0.0f) {
    // A zero vector has no direction to turn to: no rotation.
    R = Identity();
    return;
  }
  const Atom_Vector n = Cross_ProductR(u, v);
  const float a = Acos_Deg_sp(Dot(u, v) / nu / nv);
  R = Rotation_Matrix_Axis(n, a);
  if (angle) *angle = a;
  if (axis) *axis = n;
}

void Get_Axis_Angle_From_Rotation(const Geometry_Matrix& M, Atom_Vector& axis, float& angle) {
  const float c = std::clamp((M[0][0] - 1.0f + M[1][1] + M[2][2]) * 0.5f, -1.0f, 1.0f);
  angle = Acos_Deg_sp(c);
  if (std::fabs(std::fabs(angle) - 180.0f) < 0.001f) {
    // M = 2 n n^T - I: the diagonal gives the sizes of the components of sqrt(2) n and the
    // row of the largest one their signs (a smaller component's row holds only noise when
    // that component is 0). The first component is then made non-negative.
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (M[i][i] > M[k][k]) k = i;
    for (int j = 0; j < 3; ++j) {
      const float size = std::sqrt(std::max(M[j][j] + 1.0f, 0.0f));
      axis[j] = j == k || M[k][j] >= 0.0f ? size : -size;
    }
    if (axis[0] < 0.0f) axis = {-axis[0], -axis[1], -axis[2]};
  } else {
    // M - M^T holds 2 sin(angle) n in its lower-left elements (M32 - M23, M13 - M31,
    // M21 - M12): the axis about which M turns counter-clockwise by the angle.
    axis = {M[2][1] - M[1][2], M[0][2] - M[2][0], M[1][0] - M[0][1]};
  }
}

}  // namespace orvl
