// resolution_data.hpp
// The values a pattern's instrumental resolution file (.irf) gives: widths, calibration
// constants, look-up table and presence flags, one record per pattern in the profile's
// work arrays (profile_work.hpp).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace ks {

/// Points of the look-up table of one pattern.
inline constexpr std::int32_t IRF_MAX_POINTS = 400;

/// What the resolution file (.irf) of one pattern gave: widths, calibration constants,
/// look-up table and presence flags.
struct Resolution_Data_Type {
  std::string Title;  ///< first line of the file (132 characters)
  /// U V W X Y Z of each wavelength (for Res = -1: U V W eta0 eta1).
  std::array<std::array<float, 6>, 2> Widths{};
  // Calibration (time of flight; the energy constants Zero, StE1, StE2 share the first three).
  float Zero_i = 0.0f, Dtt1_i = 0.0f, Dtt2_i = 0.0f, TwoThetaBank = 0.0f;
  float Zerot_i = 0.0f, Dtt1t_i = 0.0f, Dtt2t_i = 0.0f, xcross_i = 0.0f, wcross_i = 0.0f;
  // Time-of-flight widths and shape.
  float Sig2_i = 0.0f, Sig1_i = 0.0f, Sig0_i = 0.0f;
  float Gamma2_i = 0.0f, Gamma1_i = 0.0f, Gamma0_i = 0.0f;
  float Alpha0_i = 0.0f, Beta0_i = 0.0f, Alpha1_i = 0.0f, Beta1_i = 0.0f;  ///< Beta1_i is Kappa_i for profile 13
  float Alpha0t_i = 0.0f, Beta0t_i = 0.0f, Alpha1t_i = 0.0f, Beta1t_i = 0.0f;
  float Range_First = 0.0f, Range_Last = 0.0f;  ///< TOFRG limits
  /// Look-up table: N points of x (2theta, energy or d) and up to five values: constant
  /// wavelength Gaussian FWHM, Lorentzian FWHM, S_L, D_L; time of flight sigma^2, gamma,
  /// alpha, beta, shift.
  std::int32_t N = 0;
  std::array<std::array<float, IRF_MAX_POINTS>, 6> Table{};
  // Presence flags.
  bool Has_Wave = false, Has_Polarisation = false, Has_Range = false, Has_Cthm = false, Has_Geom = false,
       Has_Asym = false, Has_Sig_Gam = false, Has_Alf_Bet = false, Has_Shift = false;
};

}  // namespace ks
