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

}  // namespace ks
