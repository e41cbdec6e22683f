// energy_profile.hpp
// The profile of an energy-dispersive pattern (abscissa in keV): once per cycle and
// reflection its energy, Gaussian and Lorentzian widths, shape value, intensity and the
// partial derivatives of these with respect to the refined parameters (YCALC_ENERGY); at
// each point the general peak shapes of the reflections within the window, the derivative
// vector and the point's least-squares sums (DERIV_ENERGY).
//
// The records are those of the time-of-flight profile; the quantities of a reflection are
// read here as: position, HG^2 (in Q_Sig2), the Lorentzian width (Q_Gam) and the shape
// value eta or m (Q_Alpha).
#pragma once
#include <cstdint>

#include "refinement/dims/run_fwd.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace ks {

/// The point-independent terms of reflection r (1-based) of an energy-dispersive pattern.
void Ycalc_Energy(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t r);

/// The profile of point i at energy e from reflections first..last (0: none); returns yc
/// and writes YC(i, pat). A reflection farther than Wdt widths from the point adds nothing.
float Deriv_Energy(const TOF_Pattern_Type& p, TOF_Context_Type& ctx, std::int32_t i, float e, std::int32_t first,
                   std::int32_t last);

/// The shape values of the energy profile in the slot of a reflection of phase `ph` at
/// energy `pos` (REFS position): eta rises with the energy for the pseudo-Voigt; the other
/// shapes take their shape parameter, the split pseudo-Voigt one for each side (Shape1 below
/// the peak, Etar0 above it).
void Energy_Slot_Shape(TOF_Slot_Type& sd, const CW_Phase_Type& ph, float pos);

/// The shape values a point of an energy-dispersive pattern hands the peak shape of the
/// slot's reflection (Args must hold its width). The split pseudo-Voigt has the one width H
/// of the energy profile on both sides, so its normaliser counts both halves.
void Energy_Shape_Values(const TOF_Slot_Type& sd, Profile_Context_Type& pc);

/// The entries on the store for the single-threaded cycle and its one context.
void YCALC_ENERGY(Run_Type& run, std::int32_t r, std::int32_t pat, std::int32_t& negative_hg,
                  std::int32_t& negative_hl);
void DERIV_ENERGY(Run_Type& run, std::int32_t i, std::int32_t pat, float e, std::int32_t first, std::int32_t last);

}  // namespace ks
