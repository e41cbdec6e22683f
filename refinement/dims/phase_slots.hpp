// phase_slots.hpp
// The slot numbers of the parameters of a phase in a pattern (PHASE_PARAMS), by name: the
// numbers the control file and the listings give them, and the lines of the control file
// that hold them. The peak-shape table names the slots its shapes show.
#pragma once
#include <array>
#include <cstdint>

namespace ks {

/// Slots of PHASE_PARAMS (one phase in one pattern). Where a slot means something else for
/// time-of-flight or integrated-intensity data, that meaning has a name of its own with the
/// same number (Asy1 and Alph0, U and Sig2, ...).
namespace Phase_Slot {
inline constexpr std::int32_t Scale = 1;  ///< integrated: Sc1
inline constexpr std::int32_t Bov = 2;    ///< integrated: Sc2 or domain fraction 1
inline constexpr std::int32_t U = 3;
inline constexpr std::int32_t V = 4;
inline constexpr std::int32_t W = 5;
inline constexpr std::int32_t Sig2 = 3;  ///< time of flight: Gaussian variances Sig-2, Sig-1, Sig-0
inline constexpr std::int32_t Sig1 = 4;
inline constexpr std::int32_t Sig0 = 5;
inline constexpr std::int32_t Cell = 6;   ///< a, b, c, alpha, beta, gamma: slots 6-11; then G*
inline constexpr std::int32_t Cell_a = 6;
inline constexpr std::int32_t Cell_b = 7;
inline constexpr std::int32_t Cell_c = 8;
inline constexpr std::int32_t Cell_alpha = 9;
inline constexpr std::int32_t Cell_beta = 10;
inline constexpr std::int32_t Cell_gamma = 11;
inline constexpr std::int32_t Pref1 = 12;  ///< integrated: Sc6
inline constexpr std::int32_t Pref2 = 13;  ///< integrated: Ext1 (13-19: Ext1-Ext7)
inline constexpr std::int32_t Ext1 = 13;
inline constexpr std::int32_t Asy1 = 14;
inline constexpr std::int32_t Alph0 = 14;  ///< time of flight: alph0
inline constexpr std::int32_t X = 15;
inline constexpr std::int32_t Y = 16;
inline constexpr std::int32_t Xt = 15;  ///< time of flight: Xt, Yt
inline constexpr std::int32_t Yt = 16;
inline constexpr std::int32_t Shape1 = 17;
inline constexpr std::int32_t ExtTOF = 17;  ///< time of flight: extinction parameter
inline constexpr std::int32_t Str1 = 18;
inline constexpr std::int32_t Str2 = 19;
inline constexpr std::int32_t Str3 = 20;
inline constexpr std::int32_t Str4 = 21;  ///< 18-32: the strain coefficients; from Str4 on after the scale line
inline constexpr std::int32_t Strain_Lorentzian = 33;
inline constexpr std::int32_t GauSiz = 34;
inline constexpr std::int32_t Z1 = 34;  ///< time of flight: Gaussian size
inline constexpr std::int32_t Asy2 = 35;
inline constexpr std::int32_t Beta0 = 35;          ///< time of flight: beta0
inline constexpr std::int32_t X_Lambda_Half = 35;  ///< integrated: x-Lambda/2
inline constexpr std::int32_t Asy3 = 36;
inline constexpr std::int32_t Alph1 = 36;  ///< time of flight: alph1
inline constexpr std::int32_t Asy4 = 37;
inline constexpr std::int32_t Beta1 = 37;  ///< time of flight: beta1 (Kappa with Npr = 13)
inline constexpr std::int32_t Shift1 = 38;
inline constexpr std::int32_t Shift2 = 39;  ///< also the chiral fraction
inline constexpr std::int32_t Shift3 = 40;
inline constexpr std::int32_t S_L = 41;  ///< also Shp1
inline constexpr std::int32_t D_L = 42;  ///< also Shp2
inline constexpr std::int32_t Shp1 = 41;
inline constexpr std::int32_t Shp2 = 42;
inline constexpr std::int32_t TOF_Abs1 = 41;  ///< time of flight: absorption parameters TOF_Abs1, TOF_Abs2
inline constexpr std::int32_t TOF_Abs2 = 42;
inline constexpr std::int32_t U2 = 43;
inline constexpr std::int32_t V2 = 44;
inline constexpr std::int32_t W2 = 45;
inline constexpr std::int32_t Ur = 46;  ///< right side of the split pseudo-Voigt: Ur, Vr, Wr, Etar0, Xr
inline constexpr std::int32_t Vr = 47;
inline constexpr std::int32_t Wr = 48;
inline constexpr std::int32_t Etar0 = 49;
inline constexpr std::int32_t Xr = 50;
inline constexpr std::int32_t Gam2 = 46;  ///< time of flight: Lorentzian Gam-2, Gam-1, Gam-0, LStr, LSiz
inline constexpr std::int32_t Gam1 = 47;
inline constexpr std::int32_t Gam0 = 48;
inline constexpr std::int32_t LStr = 49;
inline constexpr std::int32_t LSiz = 50;
inline constexpr std::int32_t LorSiz = 51;  ///< 51-59: the size coefficients
inline constexpr std::int32_t Z0 = 51;      ///< time of flight: Z0
inline constexpr std::int32_t Alph0t = 60;  ///< time of flight with Npr = 10: alph0t, beta0t, alph1t, beta1t
inline constexpr std::int32_t Beta0t = 61;
inline constexpr std::int32_t Alph1t = 62;
inline constexpr std::int32_t Beta1t = 63;
inline constexpr std::int32_t Shift_Coefficients = 64;  ///< 64-84
/// Laue-class peak-shift models: second order from Shift_Coefficients, fourth order from here.
inline constexpr std::int32_t Shift_Fourth_Order = 70;
/// Multi-axial preferred orientation: MD-r of axis j in MD_r + 2j, its fraction in Fraction + 2j.
inline constexpr std::int32_t MD_r = 83;
inline constexpr std::int32_t Fraction = 84;
inline constexpr std::int32_t Zero_ph = 95;
inline constexpr std::int32_t SyCos_ph = 96;
inline constexpr std::int32_t SySin_ph = 97;
/// Further parameter k of a phase: slot Further + k (98 on).
inline constexpr std::int32_t Further = 97;
/// The 24 slots of the scale factors or domain fractions of integrated patterns, in order.
inline constexpr std::array<std::int32_t, 24> Scale_Factors{1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                                           26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// The slots of the control-file lines of a phase in a pattern, in the order of their
// fields: the reader and the writer of the control file take the lines from here.
/// Scale, Shape1 (time of flight: Extinc), Bov, Str1, Str2, Str3.
inline constexpr std::array<std::int32_t, 6> Scale_Line{Scale, Shape1, Bov, Str1, Str2, Str3};
/// U, V, W, X, Y, GauSiz, LorSiz (time of flight: Sig-2, Sig-1, Sig-0, Xt, Yt, Z1, Z0).
inline constexpr std::array<std::int32_t, 7> Half_Width_Line{U, V, W, X, Y, GauSiz, LorSiz};
/// Integrated intensities: Ext1 to Ext7.
inline constexpr std::array<std::int32_t, 7> Extinction_Line{Ext1,     Ext1 + 1, Ext1 + 2, Ext1 + 3,
                                                             Ext1 + 4, Ext1 + 5, Ext1 + 6};
/// Ur, Vr, Wr, Etar0, Xr (time of flight: Gam-2, Gam-1, Gam-0, LStr, LSiz).
inline constexpr std::array<std::int32_t, 5> Right_Width_Line{Ur, Vr, Wr, Etar0, Xr};
inline constexpr std::array<std::int32_t, 6> Cell_Line{Cell_a, Cell_b, Cell_c, Cell_alpha, Cell_beta, Cell_gamma};
/// Pref1, Pref2, Asy1-Asy4 (time of flight: alph0, beta0, alph1, beta1), then S_L and D_L
/// with Npr = 7.
inline constexpr std::array<std::int32_t, 8> Asymmetry_Line{Pref1, Pref2, Asy1, Asy2, Asy3, Asy4, S_L, D_L};
/// Time of flight with Npr = 10: alph0t, beta0t, alph1t, beta1t.
inline constexpr std::array<std::int32_t, 4> Thermal_Line{Alph0t, Beta0t, Alph1t, Beta1t};
inline constexpr std::array<std::int32_t, 3> Phase_Shift_Line{Zero_ph, SyCos_ph, SySin_ph};
/// U2, V2, W2 of the second wavelength.
inline constexpr std::array<std::int32_t, 3> Lambda2_Line{U2, V2, W2};
/// Integrated intensities: x-Lambda/2 and four slots not used yet.
inline constexpr std::array<std::int32_t, 5> Lambda_Half_Line{X_Lambda_Half, X_Lambda_Half + 1, X_Lambda_Half + 2,
                                                              X_Lambda_Half + 3, X_Lambda_Half + 4};
inline constexpr std::array<std::int32_t, 3> Shift_Line{Shift1, Shift2, Shift3};
}  // namespace Phase_Slot

}  // namespace ks
