// bvs_energy_calc_internal.hpp
// What the sources of the bond-valence module share and its users do not see.
#pragma once
#include <string>
#include <string_view>
#include "library/math/error_state.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"

namespace orvl::bvs_detail {

/// The trimmed text of a reference index (the number itself outside the list).
std::string Reference_Text(int32_t ref);
/// The d0, B0, reference and radius records of every cation-anion pair of the species; a
/// pair without parameters is said to be missing.
void Pair_Parameters(const BVS_Atom_List_Type& a, int32_t lun);

/// A slot of a soft-table row without parameters: d0 and B0 both (about) zero.
inline bool Soft_Slot_Empty(const SoftBVS_Par_Type& row, std::size_t slot) {
  return row.R0[slot] + row.B0[slot] < 1.0e-5f;
}
/// True when no slot of a soft-table row holds parameters.
bool Soft_Row_Empty(const SoftBVS_Par_Type& row);
/// True when the published soft compilation gives parameters for entry `entry` (from 1)
/// with anion slot `slot` (from 1), whether or not this build holds them.
bool Soft_Slot_Published(int32_t entry, int32_t slot);
/// What a refusal adds when `table` has the cation or pair but holds none of its
/// parameters in this build.
inline std::string Not_In_This_Build(std::string_view table) {
  return " (the " + std::string(table) + " holds no parameters for it in this build)";
}

/// A pair of the tables without usable bond-valence parameters: no d0 (the built-in tables
/// lack the pair and no user line gave it) or no B0.
inline bool Missing_Pair(float d0, float b0) { return !(d0 > 0.0f) || !(b0 > 0.0f); }

/// The bond tolerance of a list: Tol percent as a fraction, 0.2 when it is 0.1 percent or less.
inline float Bond_Tolerance(float tol_percent) {
  const float t = tol_percent * 0.01f;
  return static_cast<double>(t) <= 0.001 ? 0.2f : t;
}

/// Like charges repel, opposite ones bond; a zero charge counts as positive.
inline bool Like_Charges(const Atom_Site_Type& a, const Atom_Site_Type& b) {
  return (a.Charge < 0.0f) == (b.Charge < 0.0f);
}

}  // namespace orvl::bvs_detail
