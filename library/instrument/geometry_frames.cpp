// geometry_frames.cpp
// Rotation matrices of the goniometer circles, the conversions of a scattering
// vector between their frames, d-spacings, the B matrix and angle reduction.
#include <cmath>
#include <numbers>

#include "library/instrument/diffractometer_geometry.hpp"

namespace orvl {
namespace {

constexpr float To_Rad = std::numbers::pi_v<float> / 180.0f;

float Sind(float x) { return std::sin(x * To_Rad); }
float Cosd(float x) { return std::cos(x * To_Rad); }
// Degree arc sine; a value beyond +-1 gives +-90.
float Asind(float x) { return x >= 1.0f ? 90.0f : (x <= -1.0f ? -90.0f : std::asin(x) / To_Rad); }

Geometry_Vector Apply(const Geometry_Matrix& m, const Geometry_Vector& v) {
  return {Dot(m[0], v), Dot(m[1], v), Dot(m[2], v)};
}
// The transpose of a rotation is its inverse, so this undoes Apply with the same matrix.
Geometry_Vector Apply_Transposed(const Geometry_Matrix& m, const Geometry_Vector& v) {
  return Apply(Transposed(m), v);
}
Geometry_Matrix Phi_Of(float a) {
  Geometry_Matrix m;
  Phi_Matrix(a, m);
  return m;
}
Geometry_Matrix Chi_Of(float a) {
  Geometry_Matrix m;
  Chi_Matrix(a, m);
  return m;
}

}  // namespace

void Chi_Matrix(float chi, Geometry_Matrix& m) {
  // At chi = 90 the z axis is carried onto x. The formulas that read angles back out of a setting
  // matrix rely on the signs of this and the phi matrix.
  const float c = Cosd(chi), s = Sind(chi);
  m = {{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

void Phi_Matrix(float phi, Geometry_Matrix& m) {
  // At phi = 90 the y axis is carried onto x, and x onto -y.
  const float c = Cosd(phi), s = Sind(phi);
  m = {{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

void Psi_Matrix(float psi, Geometry_Matrix& m) {
  // At psi = 90 the y axis is carried onto z, the opposite handedness to the phi matrix about its
  // own axis.
  const float c = Cosd(psi), s = Sind(psi);
  m = {{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

void Get_Z3_From_Z1(const Geometry_Vector& z1, float chi, float phi, Geometry_Vector& z3) {
  // Phi acts first because its circle sits nearest the crystal; the two rotations do not commute,
  // so Get_Z1_From_Z3 undoes chi before phi.
  z3 = Apply(Chi_Of(chi), Apply(Phi_Of(phi), z1));
}

void Get_Z1_From_Z3(const Geometry_Vector& z3, float chi, float phi, Geometry_Vector& z1) {
  z1 = Apply_Transposed(Phi_Of(phi), Apply_Transposed(Chi_Of(chi), z3));
}

void Get_Z3_From_Z4(const Geometry_Vector& z4, float omega, Geometry_Vector& z3) {
  z3 = Apply_Transposed(Phi_Of(omega), z4);
}

void Get_Z4_From_Z3(const Geometry_Vector& z3, float omega, Geometry_Vector& z4) { z4 = Apply(Phi_Of(omega), z3); }

void Get_Z1_From_Z4(const Geometry_Vector& z4, float omega, float chi, float phi, Geometry_Vector& z1) {
  Geometry_Vector z3;
  Get_Z3_From_Z4(z4, omega, z3);
  Get_Z1_From_Z3(z3, chi, phi, z1);
}

void Get_Z4_From_Z1(const Geometry_Vector& z1, float omega, float chi, float phi, Geometry_Vector& z4) {
  Geometry_Vector z3;
  Get_Z3_From_Z1(z1, chi, phi, z3);
  Get_Z4_From_Z3(z3, omega, z4);
}

void Get_Z4_From_Gam_Nu(float wave, float gamma, float nu, Geometry_Vector& z4) {
  const float cn = Cosd(nu);
  // The unit vector of the diffracted beam less that of the incident beam (0, 1, 0), over the
  // wavelength, which must not be zero. For wave 1, gamma 90 and nu 0 it is (1, -1, 0), of length
  // 1.414 = 2 sin 45.
  z4 = {Sind(gamma) * cn / wave, (Cosd(gamma) * cn - 1.0f) / wave, Sind(nu) / wave};
}

void Get_Z3_From_Gam_Om_Nu(float wave, float gamma, float omega, float nu, Geometry_Vector& z3) {
  Geometry_Vector z4;
  Get_Z4_From_Gam_Nu(wave, gamma, nu, z4);
  Get_Z3_From_Z4(z4, omega, z3);
}

void Get_Z1_From_Gam_Om_Chi_Phi(float wave, float gamma, float omega, float chi, float phi, Geometry_Vector& z1) {
  // Get_Z4_From_Gam_Nu with nu = 0 put in.
  const Geometry_Vector z4{Sind(gamma) / wave, (Cosd(gamma) - 1.0f) / wave, 0.0f};
  Get_Z1_From_Z4(z4, omega, chi, phi, z1);
}

void Get_Z1_From_Chi_Phi_Gam_Om_Nu(float wave, float chi, float phi, float gamma, float omega, float nu,
                                   Geometry_Vector& z1) {
  Geometry_Vector z4;
  Get_Z4_From_Gam_Nu(wave, gamma, nu, z4);
  Get_Z1_From_Z4(z4, omega, chi, phi, z1);
}

void Get_Z1_From_Tth_Om_Chi_Phi(float wave, float tth, float omega, float chi, float phi, Geometry_Vector& z1) {
  const float theta = 0.5f * tth;
  const float q = 2.0f * Sind(theta) / wave;
  // The offset from the bisecting position. At omega = theta it is zero and z1 reduces to q (cos
  // phi cos chi, sin phi cos chi, sin chi). The result is that of Get_Z1_From_Gam_Om_Chi_Phi with
  // gamma = tth, multiplied out.
  const float a = omega - theta;
  const float ca = Cosd(a), sa = Sind(a), cc = Cosd(chi), sc = Sind(chi), cp = Cosd(phi), sp = Sind(phi);
  z1 = {q * (cp * cc * ca - sp * sa), q * (sp * cc * ca + cp * sa), q * sc * ca};
}

void Get_Dspacing_Theta_From_Cell(float wave, const Vector_3<float>& hkl, const std::array<float, 6>& cell, float& d,
                                  float& theta, int32_t& ierr) {
  const float x = hkl[0] / cell[0], y = hkl[1] / cell[1], w = hkl[2] / cell[2];
  const float ca = Cosd(cell[3]), cb = Cosd(cell[4]), cg = Cosd(cell[5]);
  // The squared volume of a cell with these angles and unit edges; it is zero when the three axes
  // lie in one plane, and q could not be formed. The edges themselves must be non-zero.
  const float den = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  d = 0.0f;
  theta = 0.0f;
  if (den == 0.0f) {
    ierr = -1;
    return;
  }
  // q is 1/d^2 from the direct cell. For a cubic cell of edge 4 and hkl (2, 0, 0), x = 0.5 and q =
  // 0.25, so d = 2; with wave 2, s = 0.5 and theta = 30.
  const float q = (x * x * (1.0f - ca * ca) + y * y * (1.0f - cb * cb) + w * w * (1.0f - cg * cg) +
                   2.0f * x * y * (ca * cb - cg) + 2.0f * x * w * (ca * cg - cb) + 2.0f * y * w * (cb * cg - ca)) /
                  den;
  if (q <= 0.0f) {
    ierr = 1;
    d = q;
    return;
  }
  d = 1.0f / std::sqrt(q);
  const float s = wave / (2.0f * d);
  // d is already set here, so a reflection beyond the limit still returns its spacing.
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    return;
  }
  ierr = 0;
  theta = Asind(s);
}

void Get_Dspacing_Theta_From_Z(float wave, const Geometry_Vector& z, float& d, float& theta, int32_t& ierr) {
  const float n = Norm(z);
  d = theta = 0.0f;
  // Tested before the division, so a vanishing vector returns d = 0 and not an infinite spacing.
  if (n <= 1.0e-4f) {
    ierr = 1;
    return;
  }
  d = 1.0f / n;
  const float s = 0.5f * wave * n;
  if (std::fabs(s) <= 1.0f) {
    ierr = 0;
    theta = Asind(s);
  } else {
    ierr = 2;
  }
}

void Get_B_Matrix(const Cell_Type& cell, Geometry_Matrix& b) {
  const auto& r = cell.Rec_Len;
  const auto& ra = cell.Rec_Ang;
  // Upper triangular because x is taken along a* and y in the plane of a* and b*, which leaves z
  // along the direct axis c; that is why the last element is 1/c. A cubic cell of edge 4 gives
  // 0.25 on the diagonal and, but for rounding, zero elsewhere.
  b = {{{r[0], r[1] * Cosd(ra[2]), r[2] * Cosd(ra[1])},
        {0.0f, r[1] * Sind(ra[2]), -r[2] * Sind(ra[1]) * Cosd(cell.Cell_Ang[0])},
        {0.0f, 0.0f, 1.0f / cell.Cell_Len[2]}}};
}

void Normalize_Vector(Geometry_Vector& v, int32_t& ierr) {
  const float n2 = Dot(v, v);
  // The squared length is tested, so a vector so short that its square underflows to zero also
  // counts as zero.
  if (n2 <= 0.0f) {
    ierr = -1;
    return;
  }
  const float n = std::sqrt(n2);
  v = {v[0] / n, v[1] / n, v[2] / n};
  ierr = 0;
}

float Reduce_Angle_180(float angle) {
  // Whole turns removed at once (exact in floating point), so that a huge angle
  // does not loop; the result equals repeated subtraction or addition of 360.
  float r = std::fmod(angle, 360.0f);
  // fmod keeps the sign of the angle and leaves less than one turn, so a single correction is
  // enough: 270 becomes -90, -270 becomes 90, and 540 leaves 180, which stays.
  if (r > 180.0f) r -= 360.0f;
  if (r < -180.0f) r += 360.0f;
  return r;
}

float Reduce_Angle(float angle) {
  // The half turn added before truncation picks the nearest whole number of turns: 190 gives
  // trunc(370/360) = 1 and so -170. The branch for negative angles mirrors this, because trunc
  // rounds toward zero.
  if (angle >= 0.0f) return angle - 360.0f * std::trunc((angle + 180.0f) / 360.0f);
  return angle - 360.0f * std::trunc((angle - 180.0f) / 360.0f);
}

}  // namespace orvl
