// geometric_factor.hpp
// The geometric intensity factor of a reflection (Lorentz factor, absorption,
// polarisation and the correction file of the pattern) and the coefficients of the
// cylinder absorption of a time-of-flight bank.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/profile/profile_settings.hpp"

namespace ks {

/// Fills run.Profile.CYL_ABS_K for the sine x of the bank's Bragg angle.
void CYL_ABSORPTION_COEFF(Profile_State_Type& profile, float x);
std::array<float, 10> Cyl_Absorption_Coeff(float x);

/// The geometric factor of a reflection on explicit records: `rmua` holds RMua of the
/// layers 1..phase (multilayer geometries), `glb9` the ninth global parameter; d, s = sin
/// theta, c = cos theta, p = 2theta in degrees (time of flight: Dtt1 d), k the wavelength.
float Geom_Factor(const Pattern_Settings_Type& s, std::span<const float> rmua, float glb9, float d, float sn, float c,
                  float p, std::int32_t k);

/// The same on the store: phase (layer), pattern; result in g.
void REFL_GEOM_FACTOR(const Model_Type& model, const Patterns_Type& patterns, const Profile_Work_Type& profile_work,
                      std::int32_t phase, std::int32_t pat, float d, float s, float c, float p, float& g,
                      std::int32_t k);

}  // namespace ks
