// intensity_corrections.hpp
// The multiplicative intensity correction of a reflection: preferred orientation, the
// overall temperature factor, and by data type the microabsorption and second-wavelength
// ratio (constant wavelength) or the absorption and extinction (time of flight), with the
// derivatives of their parameters.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/profile/profile_settings.hpp"
#include "refinement/profile/profile_store.hpp"

namespace ks {

enum class Data_Kind { Constant_Wavelength, Time_Of_Flight, Energy };

/// A parameter value with its refinement number and multiplier.
struct Refined_Value_Type {
  float Value = 0.0f;
  Param_Ref_Type Ref;
};

/// The parameters of the corrections of one phase in one pattern.
struct Correction_Params_Type {
  Refined_Value_Type Bover, Pref1, Pref2, ExtTOF, Abs1, Abs2;
  std::array<Refined_Value_Type, 5> MD_r, Fraction;
  Refined_Value_Type P0, Cp, Tau, Ratio;  ///< pattern globals
  float Glb9 = 0.0f;                      ///< time of flight: 2 sin(theta) of the bank
  std::array<float, 10> Cyl_Abs_K{};      ///< time of flight: K1..K10 of the cylinder absorption
};
Correction_Params_Type Load_Correction_Params(const Model_Type& model, const Profile_State_Type& profile, std::int32_t ph, std::int32_t pat);

/// One reflection as the corrections see it.
struct Correction_Reflection_Type {
  std::int32_t K = 1;                 ///< wavelength component
  float Q = 0.0f, S2 = 0.0f;          ///< 1/d^2 and (sin theta / lambda)^2
  std::array<float, 3> H{};           ///< indices as reals
  float Sin2 = 0.0f;                  ///< sin^2 theta (constant wavelength)
};

/// The correction of one reflection. `f2` comes in as |F|^2 and leaves as the corrected
/// intensity; when `deriv` is not empty (1-based, entry 0 unused) its entries are
/// multiplied by the correction and the correction parameters' derivatives are added.
/// Models that do not exist for the data type end the run.
float Intensity_Correction(Data_Kind kind, const Pattern_Settings_Type& ps, const Phase_Settings_Type& ph,
                           const Correction_Params_Type& cp, const Correction_Reflection_Type& r, float& f2,
                           std::span<float> deriv);

/// The preferred-orientation factor alone (models 0 to 3) with the derivatives of its
/// parameters: dT/dPref1, dT/dPref2, dT/dr_j, dT/df_j.
struct Texture_Type {
  float T = 1.0f;
  float dG1 = 0.0f, dG2 = 0.0f;
  std::array<float, 5> dR{}, dF{};
};
Texture_Type Texture_Factor(Data_Kind kind, Orientation_Model nor, const Phase_Settings_Type& ph,
                            const Correction_Params_Type& cp, const Correction_Reflection_Type& r);

/// The entries on the store: CORR(i, pat) is written, f2 corrected, and with derivatives
/// DERIV is updated.
void PREF_ORIENT_CW(Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                    const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Profile_State_Type& profile,
                    std::int32_t pat, std::int32_t k, std::int32_t i, std::int32_t ph, float q, float s2,
                    const std::array<float, 3>& h, const std::array<std::array<float, 3>, 3>& g, float sin2, float& f2,
                    std::int32_t derivatives);
void PREF_ORIENT_TOF(Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                     const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Profile_State_Type& profile,
                     std::int32_t pat, std::int32_t i, std::int32_t ph, float q, float s2,
                     const std::array<float, 3>& h, const std::array<std::array<float, 3>, 3>& g, float& f2,
                     std::int32_t derivatives);
void PREF_ORIENT_ENERGY(Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                        const Profile_Work_Type& profile_work, Lsq_Work_Type& lsq, const Profile_State_Type& profile,
                        std::int32_t pat, std::int32_t i, std::int32_t ph, float q, float s2,
                        const std::array<float, 3>& h, const std::array<std::array<float, 3>, 3>& g, float& f2,
                        std::int32_t derivatives);

}  // namespace ks
