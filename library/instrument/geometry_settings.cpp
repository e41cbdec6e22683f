// geometry_settings.cpp
// Setting angles: the bisecting four-circle setting of a scattering vector,
// the wavelength and detector angles of a Laue spot, and the conversions
// between bisecting four-circle and normal-beam settings.
#include <algorithm>
#include <cmath>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/instrument/instrument.hpp"
#include "library/math/general_maths.hpp"

namespace orvl {
namespace {

// Zero counts as positive, so multiplying by this sign never wipes out an angle.
float Sign_Of(float a) { return a < 0.0f ? -1.0f : 1.0f; }

}  // namespace

// On the vertical axis phi is undefined and is set to 0, with chi at +90 or -90; a zero vector
// gives chi = 90. Elsewhere chi is the elevation above the XY plane, between -90 and 90.
void Get_Equatorial_Chi_Phi(const Geometry_Vector& z, float& chi, float& phi) {
  if (z[0] == 0.0f && z[1] == 0.0f) {
    phi = 0.0f;
    chi = z[2] >= 0.0f ? 90.0f : -90.0f;
    return;
  }
  phi = Atan2_Deg_sp(z[1], z[0]);
  chi = Atan2_Deg_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]));
}

// The vector length gives sin(theta) = wave * len / 2: wave = 1 and len = 1 give theta 30, tth 60
// and omega 30. ierr is 1 for a vector too short to have a direction and 2 beyond the Bragg limit,
// with all four angles left at 0.
void Get_Bisecting_Angles(float wave, const Geometry_Vector& z1, float& tth, float& omega, float& chi, float& phi,
                          int32_t& ierr) {
  tth = omega = chi = phi = 0.0f;
  const float len = Norm(z1);
  if (len <= 0.0001f) {
    ierr = 1;
    return;
  }
  const float s = wave * len / 2.0f;
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    return;
  }
  ierr = 0;
  const float theta = Asin_Deg_sp(s);
  tth = 2.0f * theta;
  omega = theta;
  Get_Equatorial_Chi_Phi(z1, chi, phi);
}

void Get_Wave_Gam_Nu_From_Z4(const Geometry_Vector& z4, float& wave, float& gamma, float& nu, int32_t& ierr) {
  const float len2 = Dot(z4, z4);
  // The incident beam runs along +Y, so a diffracting vector must have a negative Y component;
  // otherwise the wavelength would not be positive.
  if (-2.0f * z4[1] <= 0.0f || len2 <= 0.0f) {
    wave = gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  // Elastic scattering requires wave * len2 = -2 * z4[1]. For z4 = (1, -1, 0) this gives wave = 1,
  // and the lines below then yield nu = 0 and gamma = 90.
  wave = -2.0f * z4[1] / len2;
  const float s = wave * z4[2];
  if (std::fabs(s) > 1.0f) {
    gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  if (std::fabs(s) == 1.0f) {
    nu = 90.0f;
    gamma = 0.0f;
    return;
  }
  nu = Asin_Deg_sp(s);
  const float cnu = std::sqrt(1.0f - s * s);
  const float sg = wave * z4[0] / cnu;
  if (std::fabs(sg) > 1.0f) {
    gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  // Sine and cosine of gamma carry the same positive divisor, so the two-argument arc tangent
  // finds the right quadrant even beyond 90 degrees.
  gamma = Atan2_Deg_sp(sg, (wave * z4[1] + 1.0f) / cnu);
}

// The omega argument is ignored because the setting is taken as bisecting, omega = tth / 2. ierr
// tells which step had no solution: 1 for nu, 2 for gamma, 3 for omega_nb. With tth = 60 and chi =
// 0 the result is nu = 0, gamma = 60 and omega_nb = phi + 30.
void Four_Circle_To_Normal_Beam(float tth, float /*omega*/, float chi, float phi, float& gamma, float& omega_nb,
                                float& nu, int32_t& ierr) {
  ierr = 0;
  const float st = Sin_Deg_sp(tth / 2.0f);
  const float snu = 2.0f * Sin_Deg_sp(chi) * st;
  if (std::fabs(snu) > 1.0f) {
    ierr = 1;
    return;
  }
  nu = std::fabs(Asin_Deg_sp(snu)) * Sign_Of(chi);
  // Follows from cos(tth) = cos(gamma) cos(nu), which Normal_Beam_To_Four_Circle uses in the other
  // direction.
  const float x = Cos_Deg_sp(tth) / Cos_Deg_sp(nu);
  if (std::fabs(x) > 1.0f) {
    ierr = 2;
    return;
  }
  gamma = Acos_Deg_sp(x) * Sign_Of(tth);
  const float sn = Sin_Deg_sp(nu);
  const float m = 2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn);
  // The test is negated so that the NaN from 0 / 0 at tth = 0 is also reported.
  if (!(std::fabs(m) <= 1.0f)) {
    ierr = 3;
    return;
  }
  omega_nb = phi - (Acos_Deg_sp(m) - 90.0f) * Sign_Of(tth);
}

// Inverse of Four_Circle_To_Normal_Beam for a bisecting setting. tth must not be zero, since chi
// divides by sin(omega).
void Normal_Beam_To_Four_Circle(float gamma, float omega_nb, float nu, float& tth, float& omega, float& chi,
                                float& phi) {
  tth = Acos_Deg_sp(Cos_Deg_sp(gamma) * Cos_Deg_sp(nu)) * Sign_Of(gamma);
  omega = tth / 2.0f;
  const float so = Sin_Deg_sp(omega), sn = Sin_Deg_sp(nu);
  chi = std::fabs(Asin_Deg_sp(sn / (2.0f * so))) * Sign_Of(nu);
  const float m = 2.0f * so * so / std::sqrt(4.0f * so * so - sn * sn);
  phi = (Acos_Deg_sp(m) - 90.0f) * Sign_Of(gamma) + omega_nb;
}

}  // namespace orvl

namespace orvl {

void Get_Normal_Beam_Angles(float wave, const Geometry_Vector& z, float& gamma, float& omega, float& nu,
                            int32_t& ierr) {
  gamma = omega = nu = 0.0f;
  const float len = Norm(z);
  const float s = wave * len / 2.0f;
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1]);
  // The order matters: length and Bragg limit are tested first, so -1 means a valid reflection
  // lying on the omega axis, which no omega rotation can move.
  ierr = len <= 0.0001f ? 1 : (std::fabs(s) > 1.0f ? 2 : (r <= 1e-10f ? -1 : 0));
  if (ierr != 0) return;
  // x is the sine of the angle by which the in-plane part of z must point against the beam. Above
  // 1 the reflection cannot reach the Ewald sphere by turning omega alone.
  const float x = 2.0f * s * s / (r * wave);
  if (x > 1.0f) {
    ierr = -2;
    return;
  }
  const float a = Atan2_Deg_sp(z[1], -z[0]), b = Asin_Deg_sp(x);
  float omega0 = -b - a;
  Geometry_Vector v;
  Get_Z4_From_Z3(z, omega0, v);
  // Two omega positions satisfy the condition, mirror images in X. If the first has X <= 0,
  // turning by twice its angle from -Y gives the other: (-0.866, -0.5) lies 60 degrees away, so
  // the step is 120.
  if (v[0] <= 0.0f) omega0 -= 2.0f * Atan2_Deg_sp(-v[0], -v[1]);
  omega = Reduce_Angle(omega0);
  // Rotation about Z leaves z[2] unchanged, so nu does not depend on omega.
  nu = Asin_Deg_sp(wave * z[2]);
  gamma = Acos_Deg_sp(Cos_Deg_sp(2.0f * Asin_Deg_sp(s)) / Cos_Deg_sp(nu));
}

void Get_Normal_Beam_Angles_Chi_Phi(float wave, const Geometry_Vector& z1, float chi, float phi, float& gamma,
                                    float& omega, float& nu, int32_t& ierr) {
  Geometry_Vector z3;
  Get_Z3_From_Z1(z1, chi, phi, z3);
  Get_Normal_Beam_Angles(wave, z3, gamma, omega, nu, ierr);
}

}  // namespace orvl

namespace orvl {

// Here nu is prescribed and chi is adjusted to reach it. When ierr is nonzero the four output
// angles stay 0, as phi is assigned only at the end.
void Get_Angles_For_Nu(float wave, const Geometry_Vector& z1, float nu, float& chi, float& phi, float& gamma,
                       float& omega, int32_t& ierr) {
  chi = phi = gamma = omega = 0.0f;
  float elevation = 0.0f, phi1 = 0.0f;
  Get_Equatorial_Chi_Phi(z1, elevation, phi1);
  const float len = Norm(z1);
  const float s = wave * len / 2.0f;
  ierr = len <= 0.0001f ? 1 : (std::fabs(s) > 1.0f ? 2 : 0);
  if (ierr != 0) return;
  const float theta = Asin_Deg_sp(s);
  const float cnu = Cos_Deg_sp(nu);
  if (std::fabs(cnu) > 0.0001f) {
    const float x = Cos_Deg_sp(2.0f * theta) / cnu;
    if (std::fabs(x) > 1.0f) {
      ierr = -2;
      return;
    }
    gamma = Acos_Deg_sp(x);
    Geometry_Vector z4;
    Get_Z4_From_Gam_Nu(wave, gamma, nu, z4);
    omega = Atan2_Deg_sp(-z4[1], z4[0]);
    // The arc sine is the elevation the vector must have in the diffracting position; chi tilts it
    // there from its present elevation.
    chi = Reduce_Angle(elevation - Asin_Deg_sp(wave * z4[2] / (2.0f * Sin_Deg_sp(theta))));
  } else if (theta > 44.99f && theta < 45.01f) {
    chi = Reduce_Angle(elevation - 45.0f * (nu >= 0.0f ? 1.0f : -1.0f));
    gamma = 90.0f;
    omega = 90.0f;
  } else {
    ierr = -1;
    return;
  }
  phi = phi1;
}

}  // namespace orvl

namespace orvl {
namespace {

// phi into [-180, 180] by one turn at most, as the angle limits expect.
float One_Turn_180(float a) {
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  return a;
}

}  // namespace

// Omitted arguments fall back to the current orientation and instrument, but the angle limits come
// from Current_Instrument even when the others are given. ierr = 1 covers both the Bragg limit and
// a tth outside its limits; chi, phi and omega are not checked against theirs.
void Get_Angles_From_Hkl(const Geometry_Vector& hkl, float& tth, float& omega, float& chi, float& phi, int32_t& ierr,
                         std::optional<float> wave, const Geometry_Matrix* ub, std::optional<int32_t> geom_code) {
  const float lambda = wave.value_or(Current_Orientation.wave);
  const Geometry_Matrix& m = ub != nullptr ? *ub : Current_Orientation.ub;
  const int32_t code = geom_code.value_or(Current_Instrument.geom_code);
  const auto& limits = Current_Instrument.ang_limits;
  const float chi_max = std::min(limits[2][1], code == 2 ? 200.0f : 170.0f);

  const Geometry_Vector z = Multiply(m, hkl);
  const float s = lambda * Norm(z) / 2.0f;
  if (std::fabs(s) > 1.0f) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const float theta = Asin_Deg_sp(s);
  omega = theta;
  tth = 2.0f * theta;
  if (tth < std::max(limits[0][0], 0.0f) || tth > std::min(limits[0][1], 180.0f)) {
    ierr = 1;
    return;
  }
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1]);
  switch (code) {
    case 1:
    case 2: {
      float c = Atan2_Deg_sp(z[2], r);
      float p = Atan2_Deg_sp(z[1], z[0]);
      if (code == 2) {
        // Code 2 reaches the same vector from the other side: chi 30, phi 40 becomes chi 150, phi
        // 220, which One_Turn_180 brings to -140.
        p += 180.0f;
        c = 180.0f - c;
      }
      phi = One_Turn_180(p);
      const float n = One_Turn_180(c);
      // When chi may exceed 180, a wrapped value is put back if that fits the limit: with chi_max
      // = 200, 190 wraps to -170 and returns to 190, while 210 stays at -150.
      chi = (chi_max > 180.0f && n < chi_max - 360.0f && n >= -180.0f) ? n + 360.0f : n;
      break;
    }
    case 3:
      chi = -90.0f;
      phi = -Atan2_Deg_sp(z[0], z[1]);
      // With chi fixed at -90 omega has to supply the tilt, so the elevation of the vector enters
      // here instead of in chi.
      omega = theta + 90.0f - Atan2_Deg_sp(z[2], r);
      break;
    case 4:
      chi = 90.0f;
      phi = Atan2_Deg_sp(z[0], -z[1]);
      omega = theta + Atan2_Deg_sp(-r, z[2]);
      break;
    default:
      break;
  }
}

// branch is expected to be 1 or -1 and selects the sign of gamma; 0 is replaced by 1 in the
// caller's variable. The angles are returned as gamma, omega, nu, theta.
void Get_Normal_Beam_Angles_From_Hkl(float wave, const Geometry_Matrix& ub, const Geometry_Vector& hkl,
                                     int32_t& branch, std::array<float, 4>& angles, int32_t& ierr,
                                     const std::array<float, 3>* offsets, std::optional<int32_t> up_down) {
  angles = {0.0f, 0.0f, 0.0f, 0.0f};
  const float sigma = static_cast<float>(up_down.value_or(1));
  if (branch == 0) branch = 1;
  const float n = static_cast<float>(branch);
  const Geometry_Vector z = Multiply(ub, hkl);
  const float len = Norm(z);
  if (len < 1.0e-6f) {
    ierr = 4;
    return;
  }
  const float s = wave * len / 2.0f;
  if (std::fabs(s) > 1.0f) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const float theta = Asin_Deg_sp(s);
  const float r2 = z[0] * z[0] + z[1] * z[1];
  const float u = z[2] * sigma * wave;
  // A vector almost parallel to the omega axis is refused because omega would be undefined.
  if (!(std::fabs(u) <= 1.0f && r2 >= 1.0e-5f)) {
    ierr = 2;
    return;
  }
  const float cnu = std::sqrt(1.0f - u * u);
  // Law of cosines in the horizontal plane for cos(gamma): wave = 1 and z = (1, 0, 0) give c =
  // 0.5, gamma = 60 and, through f and g, omega = 30.
  const float c = ((1.0f - wave * wave * r2) + cnu * cnu) / (2.0f * cnu);
  if (std::fabs(c) > 1.0f) {
    ierr = 3;
    return;
  }
  const float f = n * n * cnu * std::sqrt(1.0f - c * c);
  const float g = 1.0f - cnu * c;
  // a and b are the cosine and sine parts of a sum of two angles, that of z in its plane and that
  // of (f, g), so their arc tangent is omega directly.
  const float a = z[0] * f - z[1] * g;
  const float b = n * (z[1] * f + z[0] * g);
  angles = {n * Acos_Deg_sp(c), Atan2_Deg_sp(b, a), Asin_Deg_sp(u), n * theta};
  // The offsets apply to gamma, omega and nu; theta is left as computed.
  if (offsets != nullptr)
    for (int k = 0; k < 3; ++k) angles[k] += (*offsets)[k];
}

}  // namespace orvl
