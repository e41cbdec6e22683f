// point_pass.hpp
// The per-point pass of a cycle: for every point of a profile pattern the reflections that
// reach it are brought up to date once, then the point's calculated intensity, its
// derivatives and its terms of the normal equations are computed by the profile routines of
// the pattern's data type and calculation mode. The reflections and the points are shared
// out among the threads of the run; the points in a fixed number of chunks that the threads
// take as they come free, each chunk adding to a normal matrix of its own, summed into RJAC
// and VX in chunk order at the end of the pattern, so that the sums do not depend on the
// number of threads.
#pragma once
#include <cstdint>

#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// The pass over the points of constant-wavelength pattern `pat` of the run; the flags come back set to
/// true when a reflection had a negative Gaussian or Lorentzian width.
void CALC_POINTS_CW(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian);
/// The pass over the points of a time-of-flight pattern.
void CALC_POINTS_TOF(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian);
/// The pass over the points of an energy-dispersive pattern.
void CALC_POINTS_ENERGY(Run_Type& run, std::int32_t pat, bool& negative_gaussian, bool& negative_lorentzian);

/// The cycle's handling of pattern `pat`: the message " Calculation for pattern:", the pass
/// of the pattern's abscissa unit and the warnings of negative widths; `negative_width`
/// comes back true when either width was negative somewhere in the pattern.
void Calc_Pattern_Points(Run_Type& run, std::int32_t pat, bool& negative_width);

/// The pair of profile routines (per reflection, per point) of a pattern.
enum class Profile_Pair {
  None,        ///< the points of the pattern are not computed
  CW_General,  ///< YCALC_CW, DERIV_CW
  CW_Fast,     ///< the same routines of the constant-wavelength pass (CALC_POINTS_CW), in its fast mode
  CW_PV,       ///< the same pass, the pseudo-Voigt profile of a sub-block of points at once
  TOF,         ///< YCALC_TOF, DERIV_TOF
  Energy,      ///< YCALC_ENERGY, DERIV_ENERGY
};
/// The pair of a pattern with abscissa unit `uni` and calculation mode `calc_mode`.
Profile_Pair Profile_Pair_Of(X_Unit uni, std::int32_t calc_mode);

}  // namespace ks
