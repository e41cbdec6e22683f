// cw_fast_profile.hpp
// The point routines of the optimised constant-wavelength calculation modes: the modes 1
// and 5 (neutrons and X-rays, every phase of shape 5, 7 or 12) and the pseudo-Voigt modes
// 10 and above (every phase of shape 7). The reflection terms of these modes are those of
// Ycalc_CW, which for the phases they admit does no more than they need. At a point they
// sum the reflections with the shapes the mode allows, without a dispatch over every shape,
// take the Thompson-Cox-Hastings width derivatives once per reflection, and end the point
// as the general routine does (background derivatives, weight, least-squares sums), so
// that they give its intensities and derivatives.
#pragma once
#include <cstdint>

#include "refinement/profile/cw_profile.hpp"

namespace ks {

/// The point routine of the modes 1 and 5, as Deriv_CW: the profile of point i at abscissa
/// x from reflections first..last (0: none). A phase of a shape other than 5, 7 or 12 ends
/// the run with " Illegal profile function request".
float Deriv_CW_Fast(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
                    std::int32_t last);

/// The point routine of the pseudo-Voigt modes, as Deriv_CW, for phases of shape 7. An
/// effective D_L below 1e-5 is taken as 0 with the kernel's second option, for that
/// reflection only.
float Deriv_CW_PV(const CW_Pattern_Type& p, CW_Context_Type& ctx, std::int32_t i, float x, std::int32_t first,
                  std::int32_t last);

/// A point routine of constant-wavelength patterns.
using CW_Point_Routine_Type = float (*)(const CW_Pattern_Type&, CW_Context_Type&, std::int32_t, float, std::int32_t,
                                        std::int32_t);

/// The point routine of calculation mode `calc_mode`: Deriv_CW_Fast for 1 and 5,
/// Deriv_CW_PV for 10 and above, Deriv_CW otherwise.
CW_Point_Routine_Type CW_Point_Routine(std::int32_t calc_mode);

}  // namespace ks
