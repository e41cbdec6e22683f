// real_gaunt.hpp
// Real Gaunt coefficients G(i, j; LM) = ∫ y_i y_j y_LM dΩ of the library's real spherical
// harmonics, for the products of two orbital components of order l = 1, 2, 3 and the
// density harmonics LM of even order L = 2, ..., 2l. The table is generated.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace ks {

/// One coefficient that is not zero, with i <= j (G is symmetric in i and j).
/// Components i, j: 1 is m = l cosine, 2 m = l sine, ..., 2l-1 m = 1 cosine, 2l m = 1 sine,
/// 2l+1 m = 0. Density harmonic K of order L: 0 is M = 0, 2M-1 M cosine, 2M M sine.
struct Real_Gaunt_Entry {
  std::int32_t l, i, j, L, K;
  double G;
};

extern const std::array<Real_Gaunt_Entry, 156> REAL_GAUNT_TABLE;

/// The entries of orbital order l (1 to 3; empty otherwise).
std::span<const Real_Gaunt_Entry> Real_Gaunt_Entries(std::int32_t l);

/// The real harmonic (order, m, kind) of density harmonic K of order L, kind 1 cosine and
/// -1 sine, as Real_Spher_Harmonic takes them; likewise of orbital component k of order l.
struct Harmonic_Index { std::int32_t L, M, Kind; };
Harmonic_Index Density_Harmonic(std::int32_t L, std::int32_t K);
Harmonic_Index Orbital_Component(std::int32_t l, std::int32_t k);

}  // namespace ks
