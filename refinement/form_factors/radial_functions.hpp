// radial_functions.hpp
// Radial integrals <jL>(Q) = ∫ R²(r) jL(Qr) r² dr of an atomic density for the even orders
// L = 0, 2, 4, 6, on a hydrogen-like, a Slater-type or a tabulated radial function, with
// their derivatives with respect to the radial parameter. Entry k of a result holds order
// L = 2(k-1): <j0>, <j2>, <j4>, <j6>.
#pragma once
#include <cstdint>
#include <span>

#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Bohr radius in ångström.
inline constexpr float BOHR_RADIUS = 0.52917725f;

/// <j2i> (i = 0 … Lmax/2) of the hydrogen-like density R_nl² with effective charge Zeff, and
/// d<j2i>/dZeff. Q = 4π sinθ/λ. Both arrays are zeroed over their whole extent first; n ≤ l
/// or Zeff ≤ 0 is a fatal input error (WRITE_MESSAGE_STOP). The factorials are formed in
/// double precision, so every n up to the range of the closed-form integrals is valid.
void HYDROGEN_JL(const Messages_Type& messages, std::int32_t n, std::int32_t l, std::int32_t Lmax, float Zeff,
                 float Q, std::span<float> jl, std::span<float> djl);

/// <j2i> of the normalised Slater-type density N² r^(2n) e^(-2 zeta r) and d<j2i>/dzeta.
/// A non-positive zeta is not checked. The closed-form integral covers L ≤ 2n + 1; higher
/// orders are 0.
void SLATER_JL(std::int32_t n, std::int32_t Lmax, float zeta, float Q, std::span<float> jl, std::span<float> djl);

/// <j0> … <j6> (as far as jl reaches, at most 4 entries) of magnetic species `species` of the
/// species slots of one pattern, from its four groups of seven coefficients (A, a, B, b, C, c,
/// D) in positions 1-7, 8-14, 15-21, 22-28; <j2>, <j4>, <j6> carry the factor s2 =
/// (sinθ/λ)². djl is all zero: the tabulated forms have no radial parameter. A species
/// outside the slots stops the run, naming the table.
void ANALYTIC_JL(const Species_Slots_Type& slots, std::int32_t species, float s2, std::span<float> jl,
                 std::span<float> djl);

}  // namespace ks
