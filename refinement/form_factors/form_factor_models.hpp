// form_factor_models.hpp
// The magnetic form factor of an atom from the model its form-factor label names: the
// spherical form factor from refinable <j0> … <j6> coefficients ("MPOL"), the multipole
// expansion ("MULT"), the hybrid sp-orbital ("DISP") and the single orbitals ("DIPO",
// "QUAD", "HXAP"), with the derivatives with respect to every model slot, in scattering
// units.
#pragma once
#include <cstdint>
#include <span>

#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/orbital_models.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Magnetic scattering constant: the form factors leave the models multiplied by it.
inline constexpr float MAGNETIC_SCATTERING_CONSTANT = 0.269542f;

/// 0.269542 (c0 <j0> + c2 <j2> + c4 <j4> + c6 <j6>) with c0 … c6 in slots 19 to 22 and the
/// tabulated <jL> of magnetic species `species` of the pattern's slots; f_im = 0. When
/// d_re holds NAT_P entries, entries 19 to 22 of the refined coefficients receive
/// 0.269542 <jL>, every other entry 0; d_im is zeroed. A species outside the slots stops
/// the run, naming the table.
void MAG_FORM_FACTOR(const Species_Slots_Type& slots, std::int32_t species, const Model_Atom_Type& atom, float s2,
                     float& f_re, float& f_im, std::span<float> d_re = {}, std::span<float> d_im = {});

/// The multipole expansion to order 4 on Slater-type radial functions (slots 19 to 50, the
/// radial powers in words 1 to 6 of the local-frame record), before the scattering
/// constant: the even orders give the real part, the odd orders the imaginary part.
void MULTIPOLE_FORM_FACTOR(const Model_Atom_Type& atom, float s2, const orvl::Harmonic_Vector& u, float& f_re,
                           float& f_im, std::span<float> d_re = {}, std::span<float> d_im = {});

/// <j1> of the product of the normalised hydrogen-like functions R(ns, 0) with effective
/// charge zs and R(np, 1) with zp, and its derivatives with respect to zp (djl[0]) and zs
/// (djl[1]). n ≤ l or a charge ≤ 0 is a fatal input error.
void SP_CROSS_JL(const Messages_Type& messages, std::int32_t np, std::int32_t ns, float zp, float zs, float Q,
                 float& jl, std::array<float, 2>& djl);

/// The density of one hybrid sp-orbital (slots 19 to 28; |np|, |ns| and the radial model in
/// words 1 to 3 of the local-frame record), before the scattering constant. The phases are
/// reduced modulo 360 and written back; all amplitudes zero: the message "Zero norm of an
/// orbital, nothing is calculated", and every result 0.
void DISP_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& u, float& f_re, float& f_im, std::span<float> d_re = {},
                      std::span<float> d_im = {});

/// The form factor of the model that the atom's label names ("DIPO", "QUAD", "HXAP",
/// "DISP", "MULT", compared exactly) in the direction u of its local frame, times 0.269542,
/// with the derivatives of unrefined slots 19 to 32 cleared. Any other label leaves f_re
/// and f_im as the caller set them, times 0.269542, and the derivatives zero. The model
/// receives the derivative vectors only when both hold NAT_P entries.
void FORM_FACTOR_MODEL(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                       const orvl::Harmonic_Vector& u, float& f_re, float& f_im, std::span<float> d_re = {},
                       std::span<float> d_im = {});

/// The label names one of the five aspherical models.
bool Is_Model_Label(std::string_view label);

}  // namespace ks
