// geometry_azimuth.cpp
// Settings of a reflection turned about its scattering vector (the azimuth
// psi), the setting that puts a direct axis in the detector's plane, and scans
// of settings along a rotation about a laboratory axis.
#include <cmath>
#include <cstdio>

#include "library/atoms/structure_geometry.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {
namespace {

// Omega Chi Phi, the matrix of a setting.
Geometry_Matrix Setting_Matrix(float omega, float chi, float phi) {
  // Phi_Matrix serves for omega too, since both circles turn about z with the same sense. The
  // product takes z1 straight to z4, as Get_Z4_From_Z1 does in steps.
  Geometry_Matrix o, c, p;
  Phi_Matrix(omega, o);
  Chi_Matrix(chi, c);
  Phi_Matrix(phi, p);
  return Multiply(o, Multiply(c, p));
}

// The frames of z1 about its reference and of z4 about the laboratory z; false
// (ierr set) when either cannot be built.
bool Psi_Frames(const Geometry_Vector& h, const Geometry_Vector& z1, const Geometry_Vector& z4,
                const Geometry_Matrix& ub, Geometry_Matrix& t1, Geometry_Matrix& t2, int32_t& ierr) {
  Geometry_Vector r, e;
  // The first column of t1 lies along z1 and that of t2 along z4, so a rotation about the first
  // axis of either frame is a turn in psi.
  Psi_Reference_Vectors(h, ub, r, e, ierr);
  if (ierr != 0) return false;
  // Orthonormal_Frame overwrites both vectors it is given, so it works on copies of z1 and z4.
  Geometry_Vector p1 = z1, p2 = z4;
  Orthonormal_Frame(p1, r, t1, ierr);
  if (ierr != 0) return false;
  Orthonormal_Frame(p2, e, t2, ierr);
  return ierr == 0;
}

}  // namespace

void Psi_Reference_Vectors(const Geometry_Vector& h, const Geometry_Matrix& m, Geometry_Vector& r,
                           Geometry_Vector& e, int32_t& ierr) {
  if (std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) < 0.0001f) {
    ierr = -1;
    return;
  }
  ierr = 0;
  // The cross product is (k, -h, 0), so the test looks at |h| + |k|: (0, 0, 2) takes the (0, 1, 0)
  // reference, (1, 0, 0) keeps (0, 0, 1). Without the switch the reference would be parallel to h
  // and no frame could be built.
  const Geometry_Vector c = Cross(h, Geometry_Vector{0.0f, 0.0f, 1.0f});
  const bool along_c = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) <= 0.0001f;
  r = Multiply(m, along_c ? Geometry_Vector{0.0f, 1.0f, 0.0f} : Geometry_Vector{0.0f, 0.0f, 1.0f});
  e = {0.0f, 0.0f, 1.0f};
}

void Get_Angles_For_Psi(const Geometry_Vector& h, const Geometry_Vector& z1, float psi, const Geometry_Matrix& ub,
                        float& omega, float& chi, float& phi, int32_t& ierr) {
  Geometry_Vector z4;
  // z4 must be taken from the incoming setting before the angles are overwritten.
  Get_Z4_From_Z1(z1, omega, chi, phi, z4);
  Geometry_Matrix t1, t2, p;
  if (!Psi_Frames(h, z1, z4, ub, t1, t2, ierr)) return;
  Psi_Matrix(psi, p);
  // Read from the right: into the frame of z1, turned by psi about its first axis, out into the
  // frame of z4. That axis is the scattering vector itself, so z1 lands on the same z4 for every
  // psi and keeps diffracting.
  const Geometry_Matrix r = Multiply(t2, Multiply(p, Transposed(t1)));
  // In Omega Chi Phi the last column is (cos omega sin chi, -sin omega sin chi, cos chi) and the
  // last row starts -sin chi cos phi, -sin chi sin phi. Taking the positive root for sin chi puts
  // chi between 0 and 180.
  if (std::fabs(r[2][2]) < 1.0f) {
    omega = Atan2_Deg_sp(-r[1][2], r[0][2]);
    chi = Atan2_Deg_sp(std::sqrt(r[0][2] * r[0][2] + r[1][2] * r[1][2]), r[2][2]);
    phi = Atan2_Deg_sp(-r[2][1], -r[2][0]);
    return;
  }
  // chi at 0 or 180: omega and phi turn about one axis, omega taken from z4.
  omega = Atan2_Deg_sp(-z4[1], z4[0]) + 90.0f;
  // The atan2 below yields omega + phi at chi 0 and omega - phi at chi 180, so s restores the sign
  // of phi once omega is subtracted.
  const float s = r[2][2] < 0.0f ? -1.0f : 1.0f;
  chi = r[2][2] > 0.0f ? 0.0f : 180.0f;
  phi = Reduce_Angle((Atan2_Deg_sp(r[0][1], r[1][1]) - omega) * s);
}

void Get_Psi_From_Angles(const Geometry_Vector& h, const Geometry_Vector& z1, float omega, float chi, float phi,
                         const Geometry_Matrix& ub, float& psi, int32_t& ierr) {
  Geometry_Vector z4;
  Get_Z4_From_Z1(z1, omega, chi, phi, z4);
  Geometry_Matrix t1, t2;
  if (!Psi_Frames(h, z1, z4, ub, t1, t2, ierr)) return;
  // The inverse of the product in Get_Angles_For_Psi: what remains is the Psi_Matrix of the
  // setting, with cos psi at [1][1] and -sin psi at [1][2].
  const Geometry_Matrix a = Multiply(Transposed(t2), Multiply(Setting_Matrix(omega, chi, phi), t1));
  psi = Atan2_Deg_sp(-a[1][2], a[1][1]);
}

void Get_Axis_Setting(float wave, const Geometry_Vector& z1, const Geometry_Matrix& ub, Geometry_Vector& uvw,
                      float& psi, float& chi, float& phi, float& gamma, float& omega, float& nu, int32_t& ierr) {
  const auto fail = [&](int32_t code) {
    ierr = code;
    psi = chi = phi = gamma = omega = nu = 0.0f;
  };
  // The columns of UB are a*, b*, c*, so those of its inverse transpose are a, b, c, and m is the
  // direct axis in the z1 frame.
  Geometry_Vector m = Multiply(Invert_3x3_Cofactor(Transposed(ub)), uvw);
  const float m2 = Dot(m, m);
  // Written as a negated comparison so that a NaN length is refused as well.
  if (!(m2 > 0.0f)) return fail(-1);
  m = {m[0] / std::sqrt(m2), m[1] / std::sqrt(m2), m[2] / std::sqrt(m2)};
  float t = Dot(z1, m);
  if (t < 0.0f) {
    m = {-m[0], -m[1], -m[2]};
    t = -t;
    uvw = {-uvw[0], -uvw[1], -uvw[2]};
  }
  const float len = Norm(z1);
  if (len <= 0.0001f) return fail(1);
  if (std::fabs(wave * len / 2.0f) > 1.0f) return fail(2);
  const float theta = Asin_Deg_sp(wave * len / 2.0f);
  // With omega = gamma the axis lies at (cos gamma, -sin gamma, 0) in the laboratory,
  // perpendicular to the diffracted beam at any nu. Its product with z4 is then sin gamma / wave,
  // hence sin gamma = wave t.
  const float u = wave * t;
  if (u > 1.0f) return fail(-1);
  const float g = Asin_Deg_sp(u);
  gamma = std::fabs(theta) <= 45.0f ? g : 180.0f - g;
  if (u < 1.0f) {
    // From cos 2theta = cos gamma cos nu. For theta 30 and u 0.5, gamma is 30, x is 0.5 / 0.866 =
    // 0.577 and nu 54.7. At u = 1 cos gamma vanishes, so that case skips the division.
    const float x = Cos_Deg_sp(2.0f * theta) / Cos_Deg_sp(gamma);
    if (std::fabs(x) > 1.0f) return fail(-2);
    nu = Acos_Deg_sp(x);
  } else {
    nu = 0.0f;
  }
  // This setting carries m onto the x axis of the z3 frame, which leaves a turn about m free to
  // bring z1 into place.
  Get_Equatorial_Chi_Phi(m, chi, phi);
  omega = gamma;
  float psi0 = 0.0f;
  Get_Psi_From_Angles(uvw, m, omega, chi, phi, ub, psi0, ierr);
  if (ierr != 0) return fail(ierr);
  Geometry_Vector s3, z4, v;
  Get_Z3_From_Z1(z1, chi, phi, s3);
  Get_Z4_From_Gam_Nu(wave, gamma, nu, z4);
  Get_Z3_From_Z4(z4, omega, v);
  // Both vectors have the same component along x, so the angle between their y, z parts is the
  // turn still needed, added to the azimuth psi0 of the starting setting. uvw serves as h in both
  // psi calls and so fixes the same zero.
  psi = Reduce_Angle(Atan2_Deg_sp(v[2], v[1]) + psi0 - Atan2_Deg_sp(s3[2], s3[1]));
  Get_Angles_For_Psi(uvw, m, psi, ub, omega, chi, phi, ierr);
  if (ierr != 0) fail(ierr);
}

void Scan_Rotation_About_Vector(const Geometry_Vector& v, float alpha, float start, float end, int32_t n,
                                const std::array<std::array<float, 3>, 2>& limits, std::vector<float>& angle,
                                std::vector<float>& omega, std::vector<float>& chi, std::vector<float>& phi,
                                std::vector<bool>& ok, Geometry_Matrix* r0) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  angle.assign(count, 0.0f);
  omega.assign(count, 0.0f);
  chi.assign(count, 0.0f);
  phi.assign(count, 0.0f);
  ok.assign(count, false);
  // One step leaves a single cleared entry, none or a negative count leaves empty arrays, and r0
  // is not written.
  if (n < 2) return;  // no step can be defined
  const float step = (end - start) / static_cast<float>(n - 1);
  const Geometry_Vector e{0.0f, Sin_Deg_sp(alpha), Cos_Deg_sp(alpha)};
  Geometry_Matrix rot;
  Get_Rotation_Between_Vectors(v, e, rot);
  if (r0 != nullptr) *r0 = rot;
  const Real_Matrix_Type lim(std::array<std::array<float, 3>, 2>{limits});
  for (std::size_t i = 0; i < count; ++i) {
    const float a = start + static_cast<float>(i) * step;
    // rot acts first and brings v onto e, so the turn about e leaves v there at every step.
    const Geometry_Matrix p = Multiply(Rotation_Matrix_Axis(e, a), rot);
    float w = 0.0f, c = 0.0f, f = 0.0f;
    if (!Get_OmegaChiPhi(p, w, c, f, "D")) {
      std::printf("%s\n", Trim_Text(Structure_Geometry_Error_Text()).c_str());
      continue;
    }
    // Stored before the limits are tested, so that a refused step still shows its first setting.
    omega[i] = w;
    chi[i] = c;
    phi[i] = f;
    if (Within_Limits_Real(3, lim, std::array<float, 3>{w, c, f})) {
      angle[i] = a;
      ok[i] = true;
      continue;
    }
    // The same orientation reached the other way round: (30, 40, 100) becomes (-150, -40, -80).
    const std::array<float, 3> other{Reduce_Angle_180(w + 180.0f), Reduce_Angle_180(-c), Reduce_Angle_180(f + 180.0f)};
    if (Within_Limits_Real(3, lim, other)) {
      omega[i] = other[0];
      chi[i] = other[1];
      phi[i] = other[2];
      angle[i] = a;
      ok[i] = true;
    }
  }
}

}  // namespace orvl
