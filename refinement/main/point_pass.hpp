// point_pass.hpp
// The per-point pass of a cycle: for every point of a profile pattern the reflections that
// reach it are brought up to date once, then the point's calculated intensity, its
// derivatives and its terms of the normal equations are computed by the profile routines of
// the pattern's data type and calculation mode. The points are shared out among the threads
// of the run; each thread adds to a normal matrix of its own, and the shares are summed
// into RJAC and VX at the end of the pattern.
#pragma once
#include <cstdint>

namespace ks {

/// The pass over the points of a constant-wavelength pattern; the flags come back set to
/// true when a reflection had a negative Gaussian or Lorentzian width.
void CALC_POINTS_CW(std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian);
/// The pass over the points of a time-of-flight pattern.
void CALC_POINTS_TOF(std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian);
/// The pass over the points of an energy-dispersive pattern.
void CALC_POINTS_ENERGY(std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian);

/// The cycle's handling of pattern `pat`: the message " Calculation for pattern:", the pass
/// of the pattern's abscissa unit and the warnings of negative widths; `negative_width`
/// comes back true when either width was negative somewhere in the pattern.
void Calc_Pattern_Points(std::int32_t pat, bool& negative_width);

}  // namespace ks
