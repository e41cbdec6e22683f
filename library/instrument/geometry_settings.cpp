// geometry_settings.cpp
// Setting angles: the bisecting four-circle setting of a scattering vector,
// the wavelength and detector angles of a Laue spot, and the conversions
// between bisecting four-circle and normal-beam settings.
#include <cmath>

#include "library/instrument/diffractometer_geometry.hpp"
#include "library/math/general_maths.hpp"

namespace orvl {
namespace {

float Sign_Of(float a) { return a < 0.0f ? -1.0f : 1.0f; }

}  // namespace

void Get_Equatorial_Chi_Phi(const Geometry_Vector& z, float& chi, float& phi) {
  if (z[0] == 0.0f && z[1] == 0.0f) {
    phi = 0.0f;
    chi = z[2] >= 0.0f ? 90.0f : -90.0f;
    return;
  }
  phi = Atan2_Deg_sp(z[1], z[0]);
  chi = Atan2_Deg_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]));
}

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
  if (-2.0f * z4[1] <= 0.0f || len2 <= 0.0f) {
    wave = gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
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
  gamma = Atan2_Deg_sp(sg, (wave * z4[1] + 1.0f) / cnu);
}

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
  const float x = Cos_Deg_sp(tth) / Cos_Deg_sp(nu);
  if (std::fabs(x) > 1.0f) {
    ierr = 2;
    return;
  }
  gamma = Acos_Deg_sp(x) * Sign_Of(tth);
  const float sn = Sin_Deg_sp(nu);
  const float m = 2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn);
  if (!(std::fabs(m) <= 1.0f)) {
    ierr = 3;
    return;
  }
  omega_nb = phi - (Acos_Deg_sp(m) - 90.0f) * Sign_Of(tth);
}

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
  ierr = len <= 0.0001f ? 1 : (std::fabs(s) > 1.0f ? 2 : (r <= 1e-10f ? -1 : 0));
  if (ierr != 0) return;
  const float x = 2.0f * s * s / (r * wave);
  if (x > 1.0f) {
    ierr = -2;
    return;
  }
  const float a = Atan2_Deg_sp(z[1], -z[0]), b = Asin_Deg_sp(x);
  float omega0 = -b - a;
  Geometry_Vector v;
  Get_Z4_From_Z3(z, omega0, v);
  if (v[0] <= 0.0f) omega0 -= 2.0f * Atan2_Deg_sp(-v[0], -v[1]);
  omega = Reduce_Angle(omega0);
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
