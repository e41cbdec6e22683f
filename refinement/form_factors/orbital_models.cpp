// orbital_models.cpp
// Orbital form-factor models: the density of one orbital expanded in real harmonics by the
// real Gaunt coefficients, transformed term by term with the radial integrals.
#include "refinement/form_factors/orbital_models.hpp"

#include <algorithm>
#include <cmath>

#include "refinement/form_factors/radial_functions.hpp"
#include "refinement/form_factors/orbital_density.hpp"
#include "refinement/form_factors/real_gaunt.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

// Computes the form factor of a single p, d or f orbital and its derivatives with respect to the
// model slots. ORBITAL_FORM_FACTOR reads amplitudes and phases through Orbital_Components,
// normalises them, obtains the radial integrals, and lets Orbital_Density combine them with the
// harmonics in the scattering direction. The three named models differ just in the order l they
// pass. Slot numbers count from 1 while the derivative vectors count from 0, hence the - 1 in the
// indices.
constexpr std::int32_t Max_Components = 7;  // 2l + 1 for l = 3
constexpr std::int32_t Max_K = 13;          // density harmonics of order 6

/// <j0> … <j2l> and their derivatives by the radial model of the atom.
void Radial_Integrals(std::int32_t l, const Model_Context_Type& context, const Model_Atom_Type& atom, float s2,
                      float Q, std::span<float> jl, std::span<float> djl) {
  // The sign and size of this integer choose the radial function. For l = 2, -4 gives a Slater
  // function with n = 4, 2 gives the tabulated integrals and 3 a hydrogen-like function with n =
  // 3. The last branch thus meets the n > l that HYDROGEN_JL demands.
  const std::int32_t radial = atom.Frame[1];
  const float zeff = atom.P(Zeff_Slot(l));
  if (radial < 0) {
    SLATER_JL(-radial, 2 * l, zeff, Q, jl, djl);
  } else if (radial <= l) {
    ANALYTIC_JL(context.Slots, atom.Mag_Species, s2, jl, djl);
  } else {
    HYDROGEN_JL(context.Messages, radial, l, 2 * l, zeff, Q, jl, djl);
  }
}


}  // namespace

Orbital_Density_Type Orbital_Density(std::int32_t l, const std::array<float, 7>& u, const std::array<float, 7>& phi,
                                     const orvl::Harmonic_Vector& uQ, const std::array<float, 4>& jl) {
  // The density harmonics at uQ, per order L = 2, 4, 6 (index L/2).
  std::array<std::array<float, Max_K>, 4> y{};
  // Harmonics are evaluated once per order, since several Gaunt entries share one. Row 0 of y
  // stays zero because S[0] is formed separately below.
  for (std::int32_t L = 2; L <= 2 * l; L += 2)
    for (std::int32_t K = 0; K <= 2 * L; ++K) {
      const Harmonic_Index h = Density_Harmonic(L, K);
      y[L / 2][K] = orvl::Real_Spher_Harmonic(h.L, h.M, h.Kind, uQ);
    }
  Orbital_Density_Type d;
  // With normalised amplitudes S[0] is 0.28209478² = 0.0795775, so 4π S[0] is 1 and the order-zero
  // term of F becomes occupancy times <j0>.
  for (std::int32_t k = 0; k < 2 * l + 1; ++k) d.S[0] += u[k] * u[k];
  d.S[0] *= Y00_VALUE * Y00_VALUE;
  for (const Real_Gaunt_Entry& e : Real_Gaunt_Entries(l)) {
    const std::int32_t i = e.i - 1, j = e.j - 1;
    const float G = static_cast<float>(e.G);
    const float yv = y[e.L / 2][e.K];
    // The sign and <jL> go into the gradients but not into S, because the caller combines S once
    // with jl and once with djl.
    const float w = Order_Sign(e.L) * jl[e.L / 2] * G * yv;
    if (i == j) {
      d.S[e.L / 2] += u[i] * u[i] * G * yv;
      d.G[i] += 2.0f * u[i] * w;
      continue;
    }
    // A cross term enters twice: 2 u_i u_j cos(phi_i - phi_j) G.
    const float c = std::cos(phi[i] - phi[j]);
    const float s = std::sin(phi[i] - phi[j]);
    d.S[e.L / 2] += 2.0f * u[i] * u[j] * c * G * yv;
    d.G[i] += 2.0f * u[j] * c * w;
    d.G[j] += 2.0f * u[i] * c * w;
    // The two phase derivatives are equal and opposite, so shifting both phases together changes
    // nothing.
    d.Gp[i] -= 2.0f * u[i] * u[j] * s * w;
    d.Gp[j] += 2.0f * u[i] * u[j] * s * w;
  }
  return d;
}

float Orbital_Components(Model_Atom_Type& atom, std::span<const std::int32_t> amplitude,
                         std::span<const std::int32_t> phase, std::span<float> a, std::span<float> phi, float& F,
                         float& Fim, std::span<float> dF, std::span<float> dFim) {
  float norm2 = 0.0f;
  for (std::size_t k = 0; k < amplitude.size(); ++k) {
    a[k] = atom.P(amplitude[k]);
    norm2 += a[k] * a[k];
    phi[k] = 0.0f;
    // Slot 0 means no phase; P(0) would index before the start of the array.
    if (phase[k] == 0) continue;
    // Taken by reference, so the reduced phase is stored in the atom itself.
    float& p = atom.P(phase[k]);
    p = Reduce_Phase(p);
    phi[k] = p * DEG_TO_RAD;
  }
  // Cleared before the norm is tested, so a return on zero norm leaves zeros and no stale values.
  F = 0.0f;
  Fim = 0.0f;
  Clear(dF);
  Clear(dFim);
  const float norm = std::sqrt(norm2);
  // The threshold protects the caller's division by the norm; the exact 0 returned is what the
  // caller compares with.
  if (norm <= 1.0e-5f) {
    ERROR_REPORT("Zero norm of an orbital, nothing is calculated");
    return 0.0f;
  }
  return norm;
}

// Component 1 has an amplitude but no phase, so later components take pairs of slots: 21 and 22
// for k = 2, 23 and 24 for k = 3. The radial parameter follows the last pair, in slot 25, 29 or 33
// for l = 1, 2 or 3.
std::int32_t Amplitude_Slot(std::int32_t k) { return k == 1 ? 20 : 17 + 2 * k; }
std::int32_t Phase_Slot_Of(std::int32_t k) { return k == 1 ? 0 : 18 + 2 * k; }
std::int32_t Zeff_Slot(std::int32_t l) { return 19 + 2 * (2 * l + 1); }

float Reduce_Phase(float degrees) { return std::fmod(degrees, 360.0f); }

void ORBITAL_FORM_FACTOR(std::int32_t l, const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                         const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF,
                         std::span<float> dFim) {
  const bool derivatives = dF.size() >= static_cast<std::size_t>(NAT_P);
  const std::int32_t nc = 2 * l + 1;
  // Q = 4π sinθ/λ, while s2 is the square of sinθ/λ: s2 = 0.25 gives Q = 6.283.
  const float Q = static_cast<float>(12.566370614359172 * std::sqrt(static_cast<double>(s2)));

  std::array<std::int32_t, Max_Components> amplitude_slots{}, phase_slots{};
  for (std::int32_t k = 1; k <= nc; ++k) {
    amplitude_slots[k - 1] = Amplitude_Slot(k);
    phase_slots[k - 1] = Phase_Slot_Of(k);
  }
  std::array<float, Max_Components> a{}, phi{};
  const float norm = Orbital_Components(atom, std::span(amplitude_slots.data(), nc), std::span(phase_slots.data(), nc),
                                        a, phi, F, Fim, dF, dFim);
  if (norm == 0.0f) return;
  std::array<float, Max_Components> u{};
  for (std::int32_t k = 0; k < nc; ++k) u[k] = a[k] / norm;

  std::array<float, 4> jl{}, djl{};
  // The spans hold l + 1 entries, for orders 0, 2, … 2l; their length also limits how many orders
  // ANALYTIC_JL fills.
  Radial_Integrals(l, context, atom, s2, Q, std::span<float>(jl.data(), l + 1), std::span<float>(djl.data(), l + 1));

  const Orbital_Density_Type d = Orbital_Density(l, u, phi, uQ, jl);
  const auto& S = d.S;
  const auto& g = d.G;
  const auto& gp = d.Gp;
  float T = 0.0f;
  for (std::int32_t L = 0; L <= 2 * l; L += 2) T += Order_Sign(L) * jl[L / 2] * S[L / 2];
  const float occ = atom.P(19);
  F = FOUR_PI * occ * T;
  if (!derivatives) return;

  // Slot 19 multiplies the whole result, so its derivative is F without the occupancy and stays
  // defined when the occupancy is 0.
  dF[18] = FOUR_PI * T;
  float gu = 0.0f;
  // Component of the gradient along u. Scaling all amplitudes together leaves F unchanged, so this
  // part is subtracted below; the order-zero term lies wholly along u, which is why
  // Orbital_Density may omit it from G.
  for (std::int32_t i = 0; i < nc; ++i) gu += g[i] * u[i];
  for (std::int32_t k = 1; k <= nc; ++k) {
    dF[Amplitude_Slot(k) - 1] = FOUR_PI * occ * (g[k - 1] - u[k - 1] * gu) / norm;
    // gp is per radian but the slot is in degrees. Component 1 is skipped because its phase slot 0
    // would give index -1.
    if (k > 1) dF[Phase_Slot_Of(k) - 1] = FOUR_PI * occ * DEG_TO_RAD * gp[k - 1];
  }
  float dT = 0.0f;
  for (std::int32_t L = 0; L <= 2 * l; L += 2) dT += Order_Sign(L) * djl[L / 2] * S[L / 2];
  // The angular sums do not depend on the radial parameter, so djl simply replaces jl; with
  // tabulated integrals this derivative is 0.
  dF[Zeff_Slot(l) - 1] = FOUR_PI * occ * dT;
}

void DIPO_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF,
                      std::span<float> dFim) {
  ORBITAL_FORM_FACTOR(1, context, atom, s2, uQ, F, Fim, dF, dFim);
}

void QUAD_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF,
                      std::span<float> dFim) {
  ORBITAL_FORM_FACTOR(2, context, atom, s2, uQ, F, Fim, dF, dFim);
}

void HXAP_FORM_FACTOR(const Model_Context_Type& context, Model_Atom_Type& atom, float s2,
                      const orvl::Harmonic_Vector& uQ, float& F, float& Fim, std::span<float> dF,
                      std::span<float> dFim) {
  ORBITAL_FORM_FACTOR(3, context, atom, s2, uQ, F, Fim, dF, dFim);
}

}  // namespace ks
