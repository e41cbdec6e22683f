// engine_internal.hpp
// Helpers shared by the sources of the layer-diffraction engine: console lines and the
// small geometric steps that several routines repeat.
#pragma once
#include <cmath>
#include <ostream>
#include <string>

#include "library/text/fortran_format.hpp"
#include "programs/stravel/engine/layer_engine.hpp"

namespace stravel::detail {

/// The amplitude of the explicit layer sequence at (h, k, l) for the form factors f.
Complex Sequence_Amplitude(Layer_Engine_State& st, const Layer_Vector& f, int32_t h, int32_t k, double l);

/// Writes one console line.
inline void Say(Layer_Engine_State& st, const std::string& line) { *st.console << line << '\n'; }

/// One formatted console line.
template <class... A>
void Say_Format(Layer_Engine_State& st, std::string_view format, const A&... args) {
  Say(st, orvl::Fortran_Write(format, args...));
}

/// Rounds to the nearest integer, halves away from zero.
inline int64_t Nint(double x) { return static_cast<int64_t>(std::llround(x)); }

/// The first word of a text (up to its first blank).
inline std::string First_Word(const std::string& text) {
  return text.substr(0, static_cast<size_t>(WORD_LENGTH(text)));
}

/// The number of layers of an explicit sequence or a finite crystal, rounded.
inline int32_t Layer_Count(const Layer_Engine_State& st) { return static_cast<int32_t>(Nint(st.l_cnt)); }

/// The l at which the rod (h, k) reaches the Bragg angle theta (radians).
inline double L_At_Theta(const Layer_Engine_State& st, int32_t h, int32_t k, double theta) {
  const double q = 2.0 * std::sin(theta) / st.wavelength;
  const double hk = st.s_hh * h * h + st.s_kk * k * k + st.s_hk * h * k;
  return std::sqrt(std::max(0.0, (q * q - hk) / st.s_ll));
}

/// The Bragg angle (radians) of the point (h, k, l).
inline double Theta_At(const Layer_Engine_State& st, int32_t h, int32_t k, double l) {
  return std::asin(st.wavelength * std::sqrt(Q2_At(st, h, k, l)) * 0.5);
}

/// The X-ray polarisation factor (1 + cos^2 2theta)/2 of the Bragg angle theta.
inline double Polarisation(double theta) {
  const double c = std::cos(2.0 * theta);
  return 0.5 * (1.0 + c * c);
}

}  // namespace stravel::detail
