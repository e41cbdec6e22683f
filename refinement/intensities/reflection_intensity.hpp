// reflection_intensity.hpp
// The calculated intensity of one reflection of an integrated-intensity phase, before scale
// and extinction: the structure-factor routine of the phase's kind (crystal, rigid body,
// symmetry modes, magnetic, superspace, flipping ratio), averaged over magnetic domains or
// chiralities where the phase has them, with the derivatives of the domain populations and
// of the chiral fraction, and the magnetic part kept where the listings read it.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/run_fwd.hpp"

namespace ks {

/// Unit of the magnetic-domain file (the job code and "_mdom.hkl") that the run set-up opens.
inline constexpr int Magnetic_Domain_Unit = 30;

/// Intensity I of reflection r of phase `phase` in pattern `pattern` (nsym operators, nat
/// atoms after `offset` atoms of the earlier phases, centring code cen) at the integer
/// indices hkl, the scattering vector H and s2 = (sin(theta)/lambda)^2. The structural
/// derivatives and those of the domain populations and the chiral fraction are added to
/// DERIV; the magnetic part goes to BK(MaxPOINT - MaxREFLX + r, pattern). A routine that is
/// not in this build sets Intensities_Error and gives 0.
void CALC_REFL_INTENS(Run_Type& run, std::int32_t pattern, std::int32_t r, std::int32_t phase, std::int32_t nsym,
                      std::int32_t nat, std::int32_t offset, std::int32_t cen, const std::array<std::int32_t, 3>& hkl,
                      const std::array<float, 3>& H, float s2, float& I);

}  // namespace ks
