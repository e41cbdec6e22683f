// harmonics.hpp
// Angular and radial functions of multipole models: associated Legendre
// functions, real spherical harmonics of a direction or of two angles, the
// density-normalised harmonics of multipole magnetic form factors, the cubic
// harmonics and the harmonics each cubic point group allows, the spherical
// Bessel functions with their derivatives, and the integrals of Slater-type
// radial functions against spherical Bessel functions.
//
// Conventions:
// - P_l^m carries the Condon-Shortley phase; y_lmp = N_lm P_l^m(cos theta) T_m(phi)
//   with T_m = cos(m phi) for p > 0 and sin(m phi) for p <= 0, orthonormal on the
//   unit sphere. Directions are Cartesian; angles are in degrees.
// - The harmonics are single precision with double-precision normalisation; the
//   Bessel functions are double precision.
// - Every function depends only on its arguments and may run concurrently; only
//   pikout_lj_cubic touches the module's error state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/matrix_3d.hpp"

namespace orvl {

using Harmonic_Vector = Vector_3<float>;

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text holds at most 150 characters; blank when there is no error.
inline constexpr std::size_t Harmonics_Error_Text_Length = 150;
inline thread_local Error_Record_Type Harmonics_Error_Record{Harmonics_Error_Text_Length, Error_Text_Rule::Cut};
inline bool Harmonics_Error() { return Harmonics_Error_Record.Flag; }
inline const std::string& Harmonics_Error_Text() { return Harmonics_Error_Record.Text; }
inline void Set_Harmonics_Error(std::string_view message) { Harmonics_Error_Record.Set(message); }
inline void Clear_Harmonics_Error() { Harmonics_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Legendre functions and real spherical harmonics
// ---------------------------------------------------------------------------
/// P_l^m(x); 0 when m < 0, m > l or |x| > 1.
float Assoc_Legendre(int32_t l, int32_t m, float x);
/// y_lmp in the direction u (scaled to unit length unless within 2e-5 of it).
float Real_Spher_Harmonic(int32_t l, int32_t m, int32_t p, const Harmonic_Vector& u);
/// y_lmp at polar angle theta and azimuth phi (degrees).
float Real_Spher_Harmonic_Angles(int32_t l, int32_t m, int32_t p, float theta, float phi);
/// y_lmp(u) times the density-normalisation factor F(l, m, kind); 0 beyond l, m = 10.
float Sym_Adapted_Harmonic(int32_t l, int32_t m, int32_t p, const Harmonic_Vector& u);

// ---------------------------------------------------------------------------
// Cubic harmonics
// ---------------------------------------------------------------------------
/// Cubic harmonic of order l (0 to 20) and kind (1, or any other value for the
/// second combination) in the direction u; 0 for orders outside the table.
float Cubic_Harmonic(int32_t l, int32_t kind, const Harmonic_Vector& u);
/// The same from two angles (degrees), for l up to 10 (0 for higher orders).
float Cubic_Harmonic_Angles(int32_t l, int32_t kind, float theta, float phi);

/// Up to 11 (l, kind) pairs.
using Cubic_Harmonic_Pairs = std::array<std::array<int32_t, 2>, 11>;
/// The (l, kind) pairs allowed by the cubic point group "23", "m3", "432", "-43m" or
/// "m3m" (exact, trailing blanks ignored) and their number, with a short listing on
/// `unit` when it is given and positive. Resets the error state; sets it for any other
/// symbol, leaving `pairs` and `n` unchanged.
void pikout_lj_cubic(std::string_view group, Cubic_Harmonic_Pairs& pairs, int32_t& n,
                     std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Spherical Bessel functions and radial integrals
// ---------------------------------------------------------------------------
/// j_k(x) in sj[k] and j_k'(x) in dj[k] for k = 0 to nm, nm the highest order computed
/// (n, or less when j falls below about 1e-200 before order n). The vectors are
/// enlarged to n + 1 elements when shorter; entries above nm are not written.
void Spher_Bessel_J(int32_t n, double x, int32_t& nm, std::vector<double>& sj, std::vector<double>& dj);
/// Envelope of J_n(x): 0.5 log10(6.28 n) - n log10(1.36 x / n).
double Bessel_Envelope(int32_t n, double x);
/// An order at which J_n(|x|) has fallen to about 10^(-mp).
int32_t Bessel_Start_Order(double x, int32_t mp);
/// A starting order for a backward recurrence that gives orders up to n with about
/// mp significant digits.
int32_t Bessel_Start_Order_Digits(double x, int32_t n, int32_t mp);
/// Integral over r of r^(n+2) exp(-z r) j_l(s r), r from 0 to infinity; 0 when
/// n < -1, l < 0 or l > n + 1. z^2 + s^2 must be positive.
float Slater_Bessel_Integral(int32_t n, int32_t l, float z, float s);

}  // namespace orvl
