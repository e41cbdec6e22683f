// bvs_energy_calc_costs.cpp
// The silent bond-valence cost functions of the structure optimiser: the deviation of
// the bond-valence sums from the charges with a short-range repulsion of like ions,
// or with a Coulomb-plus-repulsion sum.
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/bvs_energy_calc_internal.hpp"

namespace orvl {
namespace {

/// x^18 by repeated squaring.
float Power_18(float x) {
  const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  return x2 * x8 * x8;
}

/// What one atom's neighbour entries give: effective coordination, bond-valence sum,
/// and the like-charge terms through `like`.
template <class Like>
void Neighbour_Pass(const BVS_Atom_List_Type& a, int32_t i, float f, float& e, float& v, Like&& like) {
  const auto& ci = Coordination_Info;
  const Atom_Site_Type& at = BVS_Atom(a, i);
  const int32_t p = Species_Index(at);
  const float ri = Radius_Row(a, p);
  e = v = 0.0f;
  const int32_t count = i <= ci.Atom_Count ? ci.Neighbour_Count[static_cast<std::size_t>(i - 1)] : 0;
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t k = ci.Neighbour_Atom(j - 1, i - 1);
    if (k < 1 || k > a.Natoms) continue;
    const Atom_Site_Type& nb = BVS_Atom(a, k);
    const int32_t q = Species_Index(nb);
    const float rk = Radius_Row(a, q);
    const float d = ci.Neighbour_Distance(j - 1, i - 1);
    if (bvs_detail::Like_Charges(at, nb)) {
      like(at, nb, ri + rk, d);
    } else if (d <= (ri + rk) * f) {
      e += nb.Extra[0];
      v += nb.Extra[0] * std::exp((Table_d0(p - 1, q - 1) - d) / Table_B0(p - 1, q - 1));
    }
  }
}

/// The divisor of the costs; a zero one is reported and leaves the cost at 0.
bool Cell_Atoms_Known(const BVS_Atom_List_Type& a) {
  if (a.Totatoms != 0.0f) return true;
  Set_Bond_Valence_Error(
      " The weighted number of atoms in the cell (Totatoms) is zero: the bond-valence cost is not defined");
  return false;
}

}  // namespace

void Cost_BVS(BVS_Atom_List_Type& a, float& gii, float* erep, bool rms) {
  const float f = 1.0f + bvs_detail::Bond_Tolerance(a.Tol);
  float sabs = 0.0f, ssq = 0.0f, rep = 0.0f;
  for (int32_t i = 1; i <= a.Natoms; ++i) {
    Atom_Site_Type& at = BVS_Atom(a, i);
    if (at.Extra[4] > 0.01f) continue;
    float e = 0.0f, v = 0.0f;
    Neighbour_Pass(a, i, f, e, v, [&rep](const Atom_Site_Type&, const Atom_Site_Type&, float rsum, float d) {
      rep += Power_18(0.8f * rsum / d);
    });
    at.Extra[2] = e;
    const float dev = v - std::fabs(at.Charge);
    const float w = static_cast<float>(at.Mult) * at.Extra[0];
    sabs += std::fabs(dev) * w;
    ssq += dev * dev * w;
  }
  if (erep) *erep = rep;
  gii = 0.0f;
  if (!Cell_Atoms_Known(a)) return;
  gii = rms ? 100.0f * std::sqrt(ssq / a.Totatoms) : 100.0f * sabs / a.Totatoms;
}

void Cost_BVS_CoulombRep(BVS_Atom_List_Type& a, float& gii, float& erep) {
  erep = 0.0f;
  gii = 0.0f;
  const float f = 1.0f + bvs_detail::Bond_Tolerance(a.Tol);
  float sabs = 0.0f;
  for (int32_t i = 1; i <= a.Natoms; ++i) {
    Atom_Site_Type& at = BVS_Atom(a, i);
    float e = 0.0f, v = 0.0f;
    Neighbour_Pass(a, i, f, e, v, [&erep](const Atom_Site_Type& c, const Atom_Site_Type& n, float rsum, float d) {
      erep += c.Charge * n.Charge / d + Power_18(rsum / d);
    });
    at.Extra[2] = e;
    sabs += static_cast<float>(at.Mult) * at.Extra[0] * std::fabs(v - std::fabs(at.Charge));
  }
  if (!Cell_Atoms_Known(a)) return;
  gii = 100.0f * sabs / a.Totatoms;
}

}  // namespace orvl
