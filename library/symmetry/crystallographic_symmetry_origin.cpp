// crystallographic_symmetry_origin.cpp
// The tabulated setting that a group becomes when only its origin is moved: a group read
// from the operators of a structure file whose origin lies elsewhere than the table's
// (P 32 2 1 with its origin at z = 1/3) is recognised, with the shift that takes its
// positions to the table's origin.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

/// Shifts are tried in 24ths of the edges: every shift between the origins of two
/// settings of one group is a multiple of 1/24 (1/8, 1/6, 1/4, 1/3, ...).
constexpr int32_t Shift_Steps = 24;
/// Translations that differ by less than this (modulo 1) are the same.
constexpr float Translation_Tolerance = 1.0e-3f;

/// The translations of a group's operators, one list per rotation.
using Translations_By_Rotation = std::vector<std::pair<Int_Matrix_3x3, std::vector<Real_Vector_3>>>;

Translations_By_Rotation By_Rotation(const Space_Group_Type& g) {
  Translations_By_Rotation list;
  for (int32_t k = 1; k <= g.Multiplicity && Slot(k) < g.Sym_Ops.size(); ++k) {
    const Sym_Op_Type& op = g.Sym_Ops[Slot(k)];
    auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == op.Rotation; });
    if (entry == list.end()) {
      list.push_back({op.Rotation, {}});
      entry = list.end() - 1;
    }
    entry->second.push_back(op.Translation);
  }
  return list;
}

bool Same_Modulo_One(const Real_Vector_3& a, const Real_Vector_3& b) {
  for (int c = 0; c < 3; ++c) {
    float d = a[c] - b[c];
    d -= std::round(d);
    if (std::fabs(d) > Translation_Tolerance) return false;
  }
  return true;
}

/// True when the two groups hold the same rotations, each as often.
bool Same_Rotations(const Translations_By_Rotation& a, const Translations_By_Rotation& b) {
  if (a.size() != b.size()) return false;
  for (const auto& entry : a) {
    const auto& rotation = entry.first;
    const auto& translations = entry.second;
    const auto other = std::find_if(b.begin(), b.end(), [&rotation](const auto& e) { return e.first == rotation; });
    if (other == b.end() || other->second.size() != translations.size()) return false;
  }
  return true;
}

/// True when moving every position x to x + s takes each operator (R, t) of `from`,
/// which becomes (R, t + s - R s), to an operator of `to`.
bool Shift_Maps(const Translations_By_Rotation& from, const Translations_By_Rotation& to, const Real_Vector_3& s) {
  for (const auto& entry : from) {
    const auto& r = entry.first;
    const auto& translations = entry.second;
    const auto target = std::find_if(to.begin(), to.end(), [&r](const auto& e) { return e.first == r; });
    if (target == to.end()) return false;
    Real_Vector_3 moved_by{};
    for (int i = 0; i < 3; ++i) {
      moved_by[i] = s[i];
      for (int j = 0; j < 3; ++j) moved_by[i] -= static_cast<float>(r[i][j]) * s[j];
    }
    for (const Real_Vector_3& t : translations) {
      const Real_Vector_3 moved{t[0] + moved_by[0], t[1] + moved_by[1], t[2] + moved_by[2]};
      const bool found = std::any_of(target->second.begin(), target->second.end(),
                                     [&](const Real_Vector_3& u) { return Same_Modulo_One(moved, u); });
      if (!found) return false;
    }
  }
  return true;
}

/// The lattice letter of a settings row: the first letter of its Hall symbol.
char Row_Lattice_Letter(int32_t row) {
  const std::string hall = Trim_Text(Spgr_Info_Row(row).Hall_Symbol);
  const std::size_t k = hall.find_first_not_of("- ");
  return k == std::string::npos ? ' ' : orvl::Upper_Char(hall[k]);
}

/// The shift that takes `group` to the tabulated group of `row`, when there is one.
std::optional<Real_Vector_3> Shift_To_Row(const Translations_By_Rotation& given, int32_t multiplicity, int32_t row) {
  Space_Group_Type tabulated;
  Set_SpaceGroup(Trim_Text(Spgr_Info_Row(row).Hall_Symbol), tabulated, std::nullopt, std::nullopt, "HAL");
  if (Symmetry_Error() || tabulated.Multiplicity != multiplicity) return std::nullopt;
  const Translations_By_Rotation target = By_Rotation(tabulated);
  if (!Same_Rotations(given, target)) return std::nullopt;
  for (int32_t i = 0; i < Shift_Steps; ++i)
    for (int32_t j = 0; j < Shift_Steps; ++j)
      for (int32_t k = 0; k < Shift_Steps; ++k) {
        const Real_Vector_3 s{static_cast<float>(i) / Shift_Steps, static_cast<float>(j) / Shift_Steps,
                              static_cast<float>(k) / Shift_Steps};
        if (Shift_Maps(given, target, s)) return s;
      }
  return std::nullopt;
}

}  // namespace

Origin_Shift_Type Tabulated_Origin_Shift(const Space_Group_Type& group) {
  const Error_Kept_In_Scope kept(Symmetry_Error_Record);
  Origin_Shift_Type result;
  if (group.Multiplicity < 1 || group.Lattice_Letter.empty()) return result;
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  const char letter = orvl::Upper_Char(group.Lattice_Letter[0]);
  const std::string point_group = Trim_Text(group.Point_Group);
  const Translations_By_Rotation given = By_Rotation(group);
  // The rows without a suffix first: the second origin and the hexagonal axes, as a symbol
  // without a suffix names them.
  for (const bool suffixed : {false, true}) {
    for (int32_t row = 1; row <= Spgr_Info_Count; ++row) {
      const Spgr_Setting_Type& e = Spgr_Info_Row(row);
      if ((Trim_Text(e.HM_Symbol).find(':') != std::string::npos) != suffixed) continue;
      if (Row_Lattice_Letter(row) != letter) continue;
      std::string row_point_group;
      Point_Group_Symbol(e.PG_Index, row_point_group);
      if (Trim_Text(row_point_group) != point_group) continue;
      if (const auto s = Shift_To_Row(given, group.Multiplicity, row)) {
        result.Row = row;
        result.Shift = *s;
        return result;
      }
    }
  }
  return result;
}

}  // namespace orvl
