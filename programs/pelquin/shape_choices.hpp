// shape_choices.hpp
// The editor's lists of peak shapes, built from the shape table: the list of a pattern (which
// the pages of a phase in a pattern show too) and the profile list of a resolution file. Each
// shape's row gives its item, its texts and the lists that offer it, so that a shape added to
// the table is in the lists without a line here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/peak_shape_kinds.hpp"

namespace pelquin {

// The functions that give an item or an entry are used in constant expressions: they ask for
// a shape's row by its position (ks::Is_Known_Shape, ks::Shape_Row), never by comparing its
// address with null, which a build with the sanitizers cannot fold.

/// The row of the shape at item `item` (from 1) of a pattern's list; null for no item.
constexpr const ks::Peak_Shape_Row* Shape_At_Choice(std::int32_t item) {
  for (const ks::Peak_Shape_Row& r : ks::Peak_Shape_Rows)
    if (r.Choice.Item == item) return &r;
  return nullptr;
}

/// The item of a pattern's list that shows shape `s`; 0 for a code no row names.
constexpr std::int32_t Choice_Of_Shape(ks::Peak_Shape s) {
  return ks::Is_Known_Shape(s) ? ks::Shape_Row(s).Choice.Item : 0;
}

/// The same list on the page of a phase in a pattern: a shape a phase may not choose has its
/// text there but no code, so that its item stores nothing (null) and its code selects nothing (0).
constexpr const ks::Peak_Shape_Row* Phase_Shape_At_Choice(std::int32_t item) {
  const ks::Peak_Shape_Row* r = Shape_At_Choice(item);
  return r != nullptr && r->Choice.Phase ? r : nullptr;
}
constexpr std::int32_t Phase_Choice_Of_Shape(ks::Peak_Shape s) {
  return ks::Is_Known_Shape(s) && ks::Shape_Row(s).Choice.Phase ? ks::Shape_Row(s).Choice.Item : 0;
}

/// The row of entry `entry` (from 1) of the profile list of a resolution file: the shapes the
/// list has, in the order of a pattern's list; null for no entry.
constexpr const ks::Peak_Shape_Row* Shape_At_Resolution_Entry(std::int32_t entry) {
  std::int32_t k = 0;
  for (std::int32_t item = 1; item <= static_cast<std::int32_t>(ks::Peak_Shape_Count); ++item) {
    const ks::Peak_Shape_Row* r = Shape_At_Choice(item);
    if (r->Choice.Resolution && ++k == entry) return r;
  }
  return nullptr;
}

/// The entry of shape `s` in the profile list of a resolution file; 0 when the list has none.
constexpr std::int32_t Resolution_Entry_Of_Shape(ks::Peak_Shape s) {
  if (!ks::Is_Known_Shape(s) || !ks::Shape_Row(s).Choice.Resolution) return 0;
  std::int32_t k = 0;
  for (std::int32_t item = 1; item <= ks::Shape_Row(s).Choice.Item; ++item)
    if (Shape_At_Choice(item)->Choice.Resolution) ++k;
  return k;
}

/// The texts of a pattern's list, item by item.
std::vector<std::string> Shape_Choice_Texts();
/// The texts of the profile list of a resolution file, entry by entry.
std::vector<std::string> Resolution_Shape_Texts();

}  // namespace pelquin
