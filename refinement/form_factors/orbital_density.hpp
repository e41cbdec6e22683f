// orbital_density.hpp
// Shared steps of the orbital form-factor models: the harmonic terms of the density of one
// orbital of order l and their gradients, the sign i^L of each order, and the clearing of a
// derivative vector.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "library/reflections/harmonics.hpp"
#include "refinement/form_factors/orbital_models.hpp"

namespace ks {

inline constexpr float Y00_VALUE = 0.28209478f;

/// i^L for even L: (-1)^(L/2).
inline float Order_Sign(std::int32_t L) { return (L / 2) % 2 == 0 ? 1.0f : -1.0f; }

inline void Clear(std::span<float> d) { std::fill(d.begin(), d.end(), 0.0f); }

/// S[L/2] = Σ_M A_LM y_LM(uQ) (L = 0: Σ u² Y00²) of the density |Σ_k u_k e^{iφ_k} y_k|²,
/// and the gradients of Σ_{L≥2} σ_L <jL> S_L with respect to the normalised amplitudes (G)
/// and to the phases in radians (Gp).
struct Orbital_Density_Type {
  std::array<float, 4> S{};
  std::array<float, 7> G{}, Gp{};
};
Orbital_Density_Type Orbital_Density(std::int32_t l, const std::array<float, 7>& u, const std::array<float, 7>& phi,
                                     const orvl::Harmonic_Vector& uQ, const std::array<float, 4>& jl);

/// The first steps of an orbital model: the amplitudes of slots `amplitude` into a, the
/// phases of slots `phase` (0: none, phase 0) reduced modulo 360, stored back and in
/// radians into phi; F, Fim and the derivative vectors zeroed. Returns the norm of the
/// amplitudes, or 0 after the message on a zero norm.
float Orbital_Components(Model_Atom_Type& atom, std::span<const std::int32_t> amplitude,
                         std::span<const std::int32_t> phase, std::span<float> a, std::span<float> phi, float& F,
                         float& Fim, std::span<float> dF, std::span<float> dFim);

}  // namespace ks
