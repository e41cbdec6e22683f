// fit_models.hpp
// The two models of the embedded profile fitting, each a background polyline through the
// fit's background points plus independent peaks: the constant-wavelength model (pseudo-
// Voigt peaks with Caglioti widths, a linear Lorentzian fraction, axial-divergence
// asymmetry and an optional K-alpha doublet) and the time-of-flight model (back-to-back
// exponentials convolved with a pseudo-Voigt, variance quadratic in d^2). Each has its
// per-point profile with analytic derivatives and the residual callback that the
// Levenberg-Marquardt driver calls.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/optimisation/optimization_lsq.hpp"

namespace zv {

inline constexpr int32_t Max_Fit_Model_Peaks = 400;

/// The quantities of one constant-wavelength peak that depend on the parameters alone.
struct CW_Peak_Cache_Type {
  float fwhm1 = 0.0f, eta1 = 0.0f, int1 = 0.0f;
  float dh1_du = 0.0f, dh1_dv = 0.0f, dh1_dw = 0.0f, dh1_dz = 0.0f;
  float deta1_dx = 0.0f;
  float dh1_dp = 0.0f;  ///< derivative of `fwhm1` with respect to the peak position
  float pos2 = 0.0f, fwhm2 = 0.0f, eta2 = 0.0f, int2 = 0.0f;
  float dpos2_dpos1 = 1.0f;
  float dh2_du = 0.0f, dh2_dv = 0.0f, dh2_dw = 0.0f, dh2_dz = 0.0f;
  float deta2_dx = 0.0f;
  float dh2_dp = 0.0f;  ///< derivative of `fwhm2` with respect to the peak position
};

/// The quantities of one time-of-flight peak that depend on the parameters alone.
struct TOF_Peak_Cache_Type {
  float sigma2 = 0.0f;
  float d4 = 0.0f, d2 = 0.0f, one = 0.0f;  ///< factors of dsigma^2 / d(Sig-2, Sig-1, Sig-0)
  float intensity = 0.0f;
};

/// What the models keep between points and between fits: the inputs a run fixes for a fit,
/// the peak caches refreshed at the first point of every sweep, the background under each
/// observation, the standard deviations of the observations, and the progress state.
struct Fit_Model_Type {
  int32_t Nbac = 0;
  std::vector<float> Bgr_X;  ///< abscissae of the background points 1..Nbac
  // Constant wavelength.
  int32_t CW_Wave_Mode = 0;      ///< the doublet is on for 1 and 3
  float CW_Lambda_Ratio = 1.0f;  ///< lambda2 / lambda1
  bool Asym_On = false, Asym_DL_Off = false;
  std::vector<CW_Peak_Cache_Type> CW_Peak_Cache = std::vector<CW_Peak_Cache_Type>(Max_Fit_Model_Peaks);
  float CW_c1 = 1.0f;                     ///< share 1/(1 + ratio) of the K-alpha1 line
  std::vector<float> CW_Point_Background;  ///< background under observation i (from 1 at entry i - 1)
  // Time of flight.
  float D2TOF_Coeff = 0.0f;
  std::vector<TOF_Peak_Cache_Type> TOF_Peak_Cache = std::vector<TOF_Peak_Cache_Type>(Max_Fit_Model_Peaks);
  int32_t TOF_First_Peak = 0;  ///< index of the first peak parameter
  bool Lorentz_On = false;
  // The observations' standard deviations (entry i - 1 for observation i).
  std::vector<float> Sigma;
  /// The lowest chi2 reached: a progress line is written whenever a sweep reaches it.
  /// Kept for the whole run of the program, across fits of both kinds.
  float Lowest_Chi2 = 1.0e30f;
  /// Receives each progress line; none is written without it.
  std::function<void(const std::string&)> Progress;
  orvl::LSQ_Parameter_Vector_Type Work;  ///< the working copy of the vector in the callbacks
};

/// Parameter k (from 1) of a vector.
inline float& Par(orvl::LSQ_Parameter_Vector_Type& v, int32_t k) { return v.value[static_cast<std::size_t>(k - 1)]; }
inline float Par(const orvl::LSQ_Parameter_Vector_Type& v, int32_t k) {
  return v.value[static_cast<std::size_t>(k - 1)];
}
inline float& Der(orvl::LSQ_Parameter_Vector_Type& v, int32_t k) {
  return v.derivative[static_cast<std::size_t>(k - 1)];
}
inline std::int16_t& Code(orvl::LSQ_Parameter_Vector_Type& v, int32_t k) {
  return v.code[static_cast<std::size_t>(k - 1)];
}

/// Peaks of a constant-wavelength vector: (np - Nbac - 6) div 4.
int32_t CW_Used_Peaks(const orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac);
/// Peaks of a time-of-flight vector: (np - Nbac - 1) div 6.
int32_t TOF_Used_Peaks(const orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac);

/// The constant-wavelength names: "Ka2/Ka1-ratio" ... "X-PV", "background_i", and per peak
/// "Bragg_Pos_j", "Intensity_j", "Shf_Gamma_j", "Shf_EtaPV_j"; every other name blank.
void Set_CW_Parameter_Names(orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac, int32_t npeaks);
/// The time-of-flight names: "Global-alpha" ... "Global-eta", "background_i", and per peak
/// "TOF___Pos_k", "Intensity_k", "Shf_Sigma_k", "Shf_Alpha_k", "Shf__Beta_k", "Shf___Eta_k".
void Set_TOF_Parameter_Names(orvl::LSQ_Parameter_Vector_Type& v, int32_t nbac, int32_t npeaks);

/// Refreshes the constant-wavelength peak cache from the vector.
void CW_Refresh_Cache(Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& v);
/// Calculated intensity at 2theta `x` of observation i (from 1; i = 1 refreshes the cache),
/// with every derivative when `with_derivatives` (otherwise they are cleared), and the sum
/// of the peaks alone in `peak_sum`.
void CW_Profile_Point(Fit_Model_Type& m, int32_t i, float x, float& y, orvl::LSQ_Parameter_Vector_Type& v,
                      bool with_derivatives, float* peak_sum = nullptr);

/// Refreshes the time-of-flight peak cache (and the Lorentzian switch) from the vector.
void TOF_Refresh_Cache(Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& v, bool with_derivatives);
/// Calculated intensity at time of flight `x` of observation i (i = 1 refreshes the cache);
/// the derivatives are written only when `with_derivatives`.
void TOF_Profile_Point(Fit_Model_Type& m, int32_t i, float x, float& y, orvl::LSQ_Parameter_Vector_Type& v,
                       bool with_derivatives);

/// Which model a residual callback drives.
enum class Fit_Model_Kind { Constant_Wavelength, Time_Of_Flight };

/// The callback of the Levenberg-Marquardt driver for either model: mode 1 residuals
/// (y - ycalc)/sigma with a progress line at each new lowest chi2, mode 2 the Jacobian
/// -dycalc/dp/sigma of the free parameters; any other mode does nothing.
void Fit_Residuals(Fit_Model_Kind kind, Fit_Model_Type& m, const orvl::LSQ_Parameter_Vector_Type& vector,
                   orvl::LSQ_Observations_Type& obs, orvl::LSQ_Control_Type& control, int32_t mm, int32_t n,
                   std::span<const float> free, std::span<float> residuals, orvl::Real_Matrix_Type& jacobian,
                   int32_t mode);

}  // namespace zv
