// peak_functions.hpp
// Special functions and analytic peak shapes of time-of-flight neutron
// patterns: the complementary error function and its derivative, the scaled
// complex exponential integral e^z E1(z), and the back-to-back exponential
// kernels convolved with a Gaussian, with a pseudo-Voigt, and the
// Ikeda-Carpenter moderator function convolved with a pseudo-Voigt. The
// kernels take and return single reals and compute in double precision.
//
// The kernels are pure functions of their arguments: they are called from the
// concurrent per-point loops of the refinement program. Their one switch,
// Lorentzian_Component, is an argument, so that every thread of a parallel
// loop computes with the caller's setting.
#pragma once
#include <complex>

namespace orvl {

/// Partial derivatives of a kernel value.
struct Deriv_TOF_Type {
  float Alfa = 0.0f;    // rise constant alpha
  float Beta = 0.0f;    // decay constant beta
  float Dt = 0.0f;      // offset x of the point from the peak
  float Sigma2 = 0.0f;  // Gaussian variance sigma^2
  float Fwhm = 0.0f;    // Gaussian full width at half maximum H
  float Eta = 0.0f;     // Lorentzian fraction eta
  float Kappa = 0.0f;   // moderator parameter kappa
};

float Erfc_Approx_sp(float x);
double Erfc_Approx_dp(double x);
/// d erfc/dx = -1.128379167096 exp(-x^2).
float Erfc_Deriv_sp(float x);
double Erfc_Deriv_dp(double x);
/// The same by the precision of the argument.
float Erfc_Approx(float x);
double Erfc_Approx(double x);
float Erfc_Deriv(float x);
double Erfc_Deriv(double x);

/// e^z E1(z); 1.0e300 at z = 0.
void Scaled_Complex_E1(std::complex<double>& result, std::complex<double> z);

/// Back-to-back exponentials (alfa, beta) convolved with a Gaussian of variance
/// sigma2, at offset x. The derivative form fills Alfa, Beta, Dt, Sigma2, Fwhm.
void Prof_BackToBack_Gauss(float x, float alfa, float beta, float sigma2, float& value);
void Prof_BackToBack_Gauss(float x, float alfa, float beta, float sigma2, float& value, Deriv_TOF_Type& deriv);

/// Back-to-back exponentials convolved with a pseudo-Voigt of FWHM fwhm and
/// Lorentzian fraction eta. With Lorentzian_Component true the value is
/// (1 - eta) G + eta L; with it false the Gaussian convolution G alone, Eta is
/// 0 and eta is not used. The derivative form fills all fields but Kappa.
void Prof_BackToBack_PVoigt(float x, float alfa, float beta, float fwhm, float eta, bool Lorentzian_Component,
                            float& value);
void Prof_BackToBack_PVoigt(float x, float alfa, float beta, float fwhm, float eta, bool Lorentzian_Component,
                            float& value, Deriv_TOF_Type& deriv);

/// Ikeda-Carpenter moderator function convolved with a pseudo-Voigt; the
/// wavelength is d*f; Lorentzian_Component as for the pseudo-Voigt kernel.
/// The derivative form fills all seven fields.
void Prof_BackToBack_Moderator(float x, float d, float alfa, float beta, float fwhm, float eta, float kappa, float f,
                               bool Lorentzian_Component, float& value);
void Prof_BackToBack_Moderator(float x, float d, float alfa, float beta, float fwhm, float eta, float kappa, float f,
                               bool Lorentzian_Component, float& value, Deriv_TOF_Type& deriv);

}  // namespace orvl
