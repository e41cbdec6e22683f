// flipping_ratios.hpp
// The flipping ratio R = I+/I- of one polarised-neutron reflection from its nuclear and
// magnetic structure factors, the beam polarisations and the extinction factors of the
// two spin states and of the spin-flip part, with the derivatives of R and of the factors.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/reflection_kinds.hpp"

namespace ks {

/// What the extinction of a flipping ratio reads of the phase, the pattern and the reflection.
struct Flipr_Extinction_Input_Type {
  std::int32_t Model = 0;          ///< Ext_Model of the phase: 1 isotropic, 2/3 Becker-Coppens, 4 anisotropic
  std::array<float, 6> Par{};      ///< extinction parameters, slots 13 to 18 of the phase
  std::array<bool, 2> Refined{};   ///< slots 13 and 14 are refined (Becker-Coppens derivatives)
  Integrated_Data IPow = Integrated_Data::Single_Crystal;  ///< extinction only for separate reflections
  float Lambda = 0.0f;             ///< wavelength of the phase in the pattern
  float Q = 0.0f;                  ///< magnetic interaction factor q of the reflection (GAM)
  std::array<float, 3> Refs{};     ///< items 1 to 3 of the reflection (Becker-Coppens record)
};

/// y+, y- and ysf with their derivatives with respect to the extinction parameters (entry 1
/// the first parameter of the model) and, in D_F, (dy+/dFM_re, dy+/dFM_im, dy-/dFM_re,
/// dy-/dFM_im, dysf/dFM_re, dysf/dFM_im).
struct Flipr_Extinction_Type {
  float Y_Plus = 1.0f, Y_Minus = 1.0f, Y_Sf = 1.0f;
  std::array<float, 6> D_Plus{}, D_Minus{}, D_Sf{}, D_F{};
};

/// The extinction factors of reflection hkl (s2 = (sinθ/λ)²) with nuclear structure factor
/// FN and magnetic structure factor FM; all 1 for (0 0 0), |IPow| > 1 or a model outside 1-4.
Flipr_Extinction_Type FLIPR_EXTINCTION(const Flipr_Extinction_Input_Type& in, const std::array<float, 3>& hkl, float s2,
                                       float FN_re, float FN_im, float FM_re, float FM_im);

/// R and its derivatives with respect to FM (through the factors too, when extinction is
/// applied) and to the three factors, with the sums of the intensities of both states.
struct Flipping_Ratio_Type {
  float R = 1.0f;
  float N = 0.0f, D = 0.0f;
  float A_Plus = 1.0f, B_Plus = 0.0f, A_Minus = 1.0f, B_Minus = 0.0f;
  float dR_dFM_re = 0.0f, dR_dFM_im = 0.0f;
  float dR_dY_Plus = 0.0f, dR_dY_Minus = 0.0f, dR_dY_Sf = 0.0f;
};

/// The ratio of the two intensities; `ext` null: no extinction.
Flipping_Ratio_Type FLIPPING_RATIO(float FN_re, float FN_im, float FM_re, float FM_im, float q, float polarp,
                                   float polarm, const Flipr_Extinction_Type* ext);

/// Phase slot of PHASE_PARAMS that holds the magnetic scale selected by the reflection's integer
/// |ICOD|: 1 to 5 for 1 to 5, 12 for 6, 0 for any other value.
std::int32_t Magnetic_Scale_Slot(std::int32_t icod);

/// Phase angle of FM in radians in [0, 2π) (centric sums: 0 or π).
float Magnetic_Phase(float FM_re, float FM_im, bool centric);

}  // namespace ks
