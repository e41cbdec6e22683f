// structure_factors_internal.hpp
// Helpers shared by the sources of the structure-factor module.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/math/error_state.hpp"
#include "library/structure_factors/structure_factors.hpp"

namespace orvl {

/// Atoms of a list that hold a record: max(0, min(Atom_Count, records)).
int32_t SF_Atom_Total(const Atom_Site_List_Type& Atm);
/// Reflections of a list that hold a record.
int32_t SF_Reflection_Total(const Hkl_List_Type& Reflex);
/// The radiation code in upper case, three characters, "NEU" taken as "NUC"; "XRA" when absent.
std::string SF_Radiation_Code(std::optional<std::string_view> Mode);
/// Mott-Bethe factor of one table record at s^2 (the neutral-atom limit at s = 0);
/// false for an ion at s = 0.
bool SF_Electron_Factor(const Xray_Coeff_Type& x, float s2, float& fe);

/// Reflection loops shorter than this run on the calling thread: a team costs more
/// than it saves on them. The results are the same either way.
inline constexpr int32_t SF_Parallel_Minimum = 256;

/// 2 pi in double precision: phases are formed as (float)(Two_Pi_SF * (float) argument).
inline constexpr double Two_Pi_SF = 6.283185307179586476925;

/// cos(2 pi t) and sin(2 pi t) of a phase t in cycles. The whole quarter-cycles are taken
/// off exactly in cycles, which leaves an angle within pi/4, whose sine and cosine come from
/// their Taylor series to x^11 and x^12 (error below 1e-11): as exact as single precision
/// can hold them, and several times faster than the library's general sine and cosine.
/// The whole cycles go first (exactly, for any phase below 2^52 cycles), so that the
/// quarter index stays small for any finite phase, however absurd the position.
inline void SF_Cos_Sin_Cycles(double t, float& cosine, float& sine) {
  t -= std::floor(t + 0.5);
  const double q = std::floor(4.0 * t + 0.5);
  const double x = Two_Pi_SF * (t - 0.25 * q);
  const double x2 = x * x;
  const double s = x * (1.0 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 +
                                                                                          x2 * (-1.0 / 39916800))))));
  const double c = 1.0 + x2 * (-0.5 + x2 * (1.0 / 24 + x2 * (-1.0 / 720 + x2 * (1.0 / 40320 +
                                                                                 x2 * (-1.0 / 3628800 +
                                                                                       x2 * (1.0 / 479001600))))));
  // Quarter k turns (c, s) into (c, s), (-s, c), (-c, -s), (s, -c): picked by index, not by
  // branches, since the quarters of successive phases follow no pattern.
  static constexpr double cos_sign[4] = {1.0, -1.0, -1.0, 1.0};
  static constexpr double sin_sign[4] = {1.0, 1.0, -1.0, -1.0};
  const std::size_t k = static_cast<std::size_t>(static_cast<int64_t>(q) & 3);
  const double v[2] = {c, s};
  cosine = static_cast<float>(v[k & 1] * cos_sign[k]);
  sine = static_cast<float>(v[(k & 1) ^ 1] * sin_sign[k]);
}

/// The symmetry sums of one atom at one reflection, A = sum T_k cos(phi_k) and
/// B = sum T_k sin(phi_k), with their derivatives by the position and the betas.
struct SF_Atom_Sums_Type {
  float A = 0, B = 0;
  std::array<float, 3> dA_dx{}, dB_dx{};
  std::array<float, 6> dA_db{}, dB_db{};
};

/// The sums over the operators' h.R (integer or real indices) and h.t. T_k is 1, or the
/// anisotropic factor of an "aniso" atom; a centric group (inversion at the origin) has
/// no sine sums. The derivatives are formed only when `Derivatives` is true.
template <bool Derivatives, class Index_Vector>
void SF_Atom_Sums(const Index_Vector* hr, const float* htr, int32_t nops, const Atom_Site_Type& atom, bool centric,
                  SF_Atom_Sums_Type& s) {
  const bool aniso = atom.Thermal_Kind.rfind("aniso", 0) == 0;
  const std::array<float, 6>& be = atom.Aniso;
  const float two_pi = static_cast<float>(Two_Pi_SF);
  s = SF_Atom_Sums_Type{};
  double sum_a = 0.0, sum_b = 0.0;
  for (int32_t k = 0; k < nops; ++k) {
    const float h = static_cast<float>(hr[k][0]), kk = static_cast<float>(hr[k][1]), l = static_cast<float>(hr[k][2]);
    const std::array<float, 6> q{h * h, kk * kk, l * l, 2.0f * h * kk, 2.0f * h * l, 2.0f * kk * l};
    float t = 1.0f;
    if (aniso) t = std::exp(-(be[0] * q[0] + be[1] * q[1] + be[2] * q[2] + be[3] * q[3] + be[4] * q[4] + be[5] * q[5]));
    const double arg = static_cast<double>(h) * atom.Pos[0] + static_cast<double>(kk) * atom.Pos[1] +
                       static_cast<double>(l) * atom.Pos[2] + static_cast<double>(htr[k]);
    float cosine, sine;
    SF_Cos_Sin_Cycles(arg, cosine, sine);
    const float tc = t * cosine;
    sum_a += tc;
    if (!centric) sum_b += t * sine;
    if constexpr (Derivatives) {
      const float tsin = t * sine;
      const std::array<float, 3> hv{h, kk, l};
      for (std::size_t i = 0; i < 3; ++i) {
        s.dA_dx[i] -= two_pi * hv[i] * tsin;
        if (!centric) s.dB_dx[i] += two_pi * hv[i] * tc;
      }
      if (aniso)
        for (std::size_t m = 0; m < 6; ++m) {
          s.dA_db[m] -= q[m] * tc;
          if (!centric) s.dB_db[m] -= q[m] * tsin;
        }
    }
  }
  s.A = static_cast<float>(sum_a);
  s.B = static_cast<float>(sum_b);
}

}  // namespace orvl
