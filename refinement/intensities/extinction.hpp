// extinction.hpp
// Extinction of integrated intensities: the factor y (0 < y <= 1) of a reflection under the
// phase's extinction model (SHELX-like isotropic and anisotropic, Becker-Coppens with a
// Gaussian or a Lorentzian mosaic), with its derivatives with respect to the refined
// extinction parameters, and the Becker-Coppens factor from explicit arguments.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/extinction/becker_coppens.hpp"

namespace ks {

/// Stores in CORR(r, K) the extinction factor of reflection r of phase ph in pattern K
/// times its multiplier, and in DERIV, at the parameter number of each refined extinction
/// parameter, FF (dy/dp) / y. H is the scattering vector, s2 = (sin(theta)/lambda)^2 and
/// lambda the wavelength of the reflection; FF(r, K) must hold its squared structure factor.
/// A reflection beyond the limiting sphere keeps the multiplier alone and leaves a warning
/// in EXTINCTION_WARNING_TEXT.
void EXTINCTION_CORR(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq, Main_State_Type& main_state,
                     std::int32_t K, std::int32_t r, std::int32_t ph, const std::array<float, 3>& H, float s2,
                     float lambda);

/// The extinction factor y of the isotropic (model 1) and anisotropic (model 4) models of
/// phase ph in pattern K for a reflection of squared structure factor ff at the scattering
/// vector H, s2 = (sin(theta)/lambda)^2 and wavelength lambda, with dy/dp of the first Used
/// extinction parameters in Dy. Used is 0 (y = 1) for the other models and beyond the
/// limiting sphere, where the warning is left in EXTINCTION_WARNING_TEXT. A negative
/// isotropic parameter is replaced by 1.0E-5 in the store.
struct Extinction_Factor_Type {
  float Y = 1.0f;
  std::array<float, 6> Dy{};
  std::int32_t Used = 0;
};
Extinction_Factor_Type SHELX_EXTINCTION(Model_Type& model, Main_State_Type& main_state, std::int32_t K, std::int32_t ph, const std::array<float, 3>& H,
                                        float s2, float lambda, float ff);

}  // namespace ks
