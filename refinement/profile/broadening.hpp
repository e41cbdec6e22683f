// broadening.hpp
// The sample's contribution to the width and position of a peak: anisotropic microstrain
// (a squared Gaussian width), crystallite size (a Lorentzian width) and the anisotropic
// peak shift, each with its derivatives with respect to the model's coefficients, in
// their control-file order (21 at most).
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/profile/profile_settings.hpp"

namespace ks {

using Model_Derivs_Type = std::array<float, 21>;

/// One reflection as the broadening models see it.
struct Broadening_Reflection_Type {
  float H = 0.0f, K = 0.0f, L = 0.0f;  ///< real indices
  float Q = 0.0f;                      ///< 1/d^2
  std::int32_t Ihkl = 0;               ///< propagation-vector number (0: main reflection)
  float Phasen = 0.0f;                 ///< phase angle of the structure factor
};

/// Data-type factors of the three models (F of the strain, P of the size, b of the shift).
float Strain_Factor(X_Unit uni, float dtt1_fix);
float Size_Factor(X_Unit uni, float lambda, float dtt1_fix, float glb2);
float Shift_Factor(X_Unit uni, float x, float q, float dtt1_fix, float glb2);

/// Strain term E of the squared Gaussian width; `c` holds coefficients 1..15 at c[0..14].
float Strain_Value(const Phase_Settings_Type& ph, const std::array<float, 15>& c, float f,
                   const Broadening_Reflection_Type& r, Model_Derivs_Type* d);

/// Size term of the Lorentzian width; `c` holds coefficients 1..9.
float Size_Value(const Phase_Settings_Type& ph, const std::array<float, 9>& c, float p,
                 const Broadening_Reflection_Type& r, Model_Derivs_Type* d);

/// Peak shift; `shift1` is Shift1, `c` the coefficients 1..21; `tan_theta` serves ModS 2.
float Shift_Value(const Phase_Settings_Type& ph, float shift1, const std::array<float, 21>& c, float b,
                  float tan_theta, const Broadening_Reflection_Type& r, Model_Derivs_Type* d);

/// The three routines on the store: reflection i of pattern pat, phase ph; G is the
/// quadratic form of the reciprocal metric; x is tan(theta), d or 1/d by the data type.
void STRAIN(const Limits_Type& limits, const Model_Type& model, std::int32_t pat, std::int32_t i, float h, float k, float l, std::int32_t ph, float& e,
            float q, const std::array<std::array<float, 3>, 3>& g, Model_Derivs_Type* d = nullptr);
void SIZE_BROADENING(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections,
                     std::int32_t pat, std::int32_t i, std::int32_t w, float h, float k, float l, std::int32_t ph,
                     float& size, float q, const std::array<std::array<float, 3>, 3>& g,
                     Model_Derivs_Type* d = nullptr);
void PEAK_SHIFT(const Limits_Type& limits, const Model_Type& model, const Reflections_Type& reflections,
                std::int32_t pat, std::int32_t i, std::int32_t w, float h, float k, float l, std::int32_t ph, float x,
                float& s, float q, const std::array<std::array<float, 3>, 3>& g, Model_Derivs_Type* d = nullptr);

/// Scalar product of two reciprocal vectors in the quadratic form G (upper triangle).
float Reciprocal_Dot(const std::array<std::array<float, 3>, 3>& g, const std::array<float, 3>& a,
                     const std::array<float, 3>& b);

/// cos^2 of the angle between the reflection x (|x|^2 = q) and the axis u, both measured in G:
/// the cell the cycles refine, not the one the control file gave; 0 for a null vector.
float Cos2_To_Axis(const std::array<std::array<float, 3>, 3>& g, const std::array<float, 3>& x, float q,
                   const std::array<float, 3>& u);

}  // namespace ks
