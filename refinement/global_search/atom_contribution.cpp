// atom_contribution.cpp
// The intensity of one reflection of a phase of independent atoms without derivatives, the
// innermost routine of the global searches: the real scattering factors come precomputed
// from the VAR table of the annealed range, everything is single precision.
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/global_search/global_search.hpp"

namespace ks {
namespace {

constexpr float Two_Pi = 6.2831855f;

// Guards the array indices used below; when it fails, STFAC_ATOM_CONTRIB returns with an intensity
// of 0. The reflection number is not tested here but where it is used.
bool Arguments_In_Range(const Patterns_Type& patterns, std::int32_t p, std::int32_t phase, std::int32_t nat,
                        std::int32_t offset) {
  return p >= 1 && p <= NPATT && phase >= 1 && phase <= NPHT && nat >= 0 && offset >= 0 && offset + nat <= NATS &&
         patterns.VAR.Allocated();
}

/// Row of VAR column 1 holding atom i at reflection r of a table that starts at `first`; 0
/// when it lies outside the table.
std::int64_t Var_Row(const Patterns_Type& patterns, std::int32_t first, std::int32_t r, std::int32_t nat, std::int32_t i) {
  // The table runs backwards from reflection `first`, with nat rows for each. With first = 10, r =
  // 8, nat = 5 and i = 2 the row is 2 * 5 + 2 = 12. The product is formed in 64 bits, so a long
  // table cannot overflow it.
  const std::int64_t row = static_cast<std::int64_t>(first - r) * nat + i;
  return row >= 1 && row <= patterns.VAR.Extent(0) ? row : 0;
}

}  // namespace

// Four sums are kept apart: Ar and Br hold the real scattering factor with the cosine and sine
// parts, Ai and Bi the imaginary one with the same parts. The structure factor is then (Ar - Bi) +
// i (Br + Ai).
void STFAC_ATOM_CONTRIB(const Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections_record,
                        const Structure_Factors_State_Type& structure_factors, std::int32_t pattern, std::int32_t first,
                        std::int32_t refl, std::int32_t phase, std::int32_t nsym, std::int32_t nat, std::int32_t offset,
                        std::int32_t cen, const std::array<float, 3>& h, float s2, float& intensity) {
  intensity = 0.0f;
  if (!Arguments_In_Range(patterns, pattern, phase, nat, offset)) return;
  Reflections_Type& reflections = reflections_record;
  const Phase_Data_Type& ph = model.Phase_Data_Set(phase);
  const auto& ops = ph.Space_Group.Sym_Ops;
  const std::int32_t n_ops = std::min<std::int32_t>(nsym, static_cast<std::int32_t>(ops.size()));
  const Species_Slots_Type& species = structure_factors.SPECIES_SLOTS(pattern);
  // For any other cen the sine sums stay 0, as the contributions of x and -x cancel them about a
  // centre at the origin.
  const bool acentric = cen == 1;
  float Ar = 0.0f, Ai = 0.0f, Br = 0.0f, Bi = 0.0f;
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t a = offset + i;
    auto value = [&](std::int32_t slot) { return model.ATOM_PARAMS(a, slot).Value; };
    const float x[3] = {value(Atom_Slot::X), value(Atom_Slot::Y), value(Atom_Slot::Z)};
    const float b11 = value(Atom_Slot::Beta11), b22 = value(Atom_Slot::Beta22), b33 = value(Atom_Slot::Beta33),
                b12 = value(Atom_Slot::Beta12), b13 = value(Atom_Slot::Beta13), b23 = value(Atom_Slot::Beta23);
    // The isotropic factor does not depend on the operator, so it is taken once per atom, outside
    // the operator loop.
    const float T = std::exp(-value(Atom_Slot::Biso) * s2);
    float C = 0.0f, S = 0.0f;
    for (std::int32_t j = 0; j < n_ops; ++j) {
      const auto& op = ops[static_cast<std::size_t>(j)];
      float hr[3];
      // The index is multiplied from the left, h R, so that hr . x equals h . (R x) and the atom
      // need not be moved. For a rotation diag(-1, -1, 1), h = (1, 2, 3) becomes (-1, -2, 3).
      for (int m = 0; m < 3; ++m)
        hr[m] = h[0] * static_cast<float>(op.Rotation[0][m]) + h[1] * static_cast<float>(op.Rotation[1][m]) +
                h[2] * static_cast<float>(op.Rotation[2][m]);
      // The anisotropic factor changes with the rotated index and must stay inside the loop. The
      // mixed terms count twice because each is stored once for two symmetric elements; with all
      // betas 0, Tj is 1.
      const float Tj = std::exp(-(b11 * hr[0] * hr[0] + b22 * hr[1] * hr[1] + b33 * hr[2] * hr[2] +
                                  2.0f * b12 * hr[0] * hr[1] + 2.0f * b13 * hr[0] * hr[2] + 2.0f * b23 * hr[1] * hr[2]));
      const float ht = h[0] * static_cast<float>(op.Translation[0]) + h[1] * static_cast<float>(op.Translation[1]) +
                       h[2] * static_cast<float>(op.Translation[2]);
      const float phi = Two_Pi * (ht + hr[0] * x[0] + hr[1] * x[1] + hr[2] * x[2]);
      C += Tj * std::cos(phi);
      if (acentric) S += Tj * std::sin(phi);
    }
    const float w = value(Atom_Slot::Occ) * T;
    const std::int64_t row = Var_Row(patterns, first, refl, nat, i);
    // An atom without a table row gets a real factor of 0, while its imaginary part is still
    // added.
    const float f = row != 0 ? patterns.VAR(row, 1) : 0.0f;
    // The species number may carry a sign, which plays no part here. A number outside 1 to N_SPE
    // gives no imaginary part.
    const std::int32_t k = std::abs(model.Atom_Pattern_Items(a, 1, pattern).I);
    const float f2 = k >= 1 && k <= N_SPE ? species.Fpp(k) : 0.0f;
    Ar += f * w * C;
    Ai += f2 * w * C;
    if (acentric) {
      Br += f * w * S;
      Bi += f2 * w * S;
    }
  }
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(phase, pattern).Items;
  // ASFA and BSFA are read or written only if both exist and this reflection and pattern lie
  // inside them.
  const bool stored = reflections.ASFA.Allocated() && reflections.BSFA.Allocated() && refl >= 1 &&
                      refl <= reflections.ASFA.Extent(0) && pattern <= reflections.ASFA.Extent(1);
  if (pp.Irf == Reflection_List::File_Structure_Factors || pp.Irf == Reflection_List::Integrated_Partial) {
    // The stored parts are the structure factor of the rest of the phase.
    if (stored) {
      Ar += reflections.ASFA(refl, pattern);
      Br += reflections.BSFA(refl, pattern);
    }
  } else if (stored) {
    // The total goes to the arrays as one complex number, so a later call for the same reflection
    // overwrites it. In the branch above they are only read, which keeps the fixed part intact
    // between calls.
    reflections.ASFA(refl, pattern) = Ar - Bi;
    reflections.BSFA(refl, pattern) = Br + Ai;
  }
  float I = Ar * Ar + Br * Br + Ai * Ai + Bi * Bi;
  // Single-crystal data: the exact |F(h)|^2 rather than the mean of h and -h.
  if (Is_Integrated_List(pp.Irf) && Is_Separate_Reflections(pp.INT_DATA_TYPE)) I += 2.0f * (Br * Ai - Bi * Ar);
  intensity = static_cast<float>(ph.Items.Multiplicity_3) * I;
}

}  // namespace ks
