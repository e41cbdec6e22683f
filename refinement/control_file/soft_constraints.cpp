// soft_constraints.cpp
// The soft distance, angle and moment constraints of a phase, their labels bound to rows
// of the atom table.
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

using namespace pcr;

/// Binds the labels of constraints 1..count to the atoms of the phase: a later atom with a
/// matching label replaces an earlier binding until every position of a constraint is bound.
template <class C>
void Bind_Labels(Model_Type& model, std::int32_t phase, std::int32_t count, std::array<C, NCONST>& table) {
  constexpr std::size_t n = std::tuple_size_v<decltype(C::Label)>;
  std::vector<std::array<bool, n>> bound(static_cast<std::size_t>(count), std::array<bool, n>{});
  std::int32_t base = 0;
  for (std::int32_t p = 1; p < phase; ++p) base += model.NATM(p);
  for (std::int32_t j = 1; j <= model.NATM(phase); ++j) {
    const std::string label = orvl::Pad_Text(model.Atom_Data_Set(base + j).Label, 6);
    for (std::int32_t i = 0; i < count; ++i) {
      auto& b = bound[static_cast<std::size_t>(i)];
      bool all = true;
      for (bool f : b) all = all && f;
      if (all) continue;
      C& c = table[static_cast<std::size_t>(i)];
      for (std::size_t k = 0; k < n; ++k)
        if (orvl::Pad_Text(c.Label[k], 6) == label) {
          c.Atom[k] = base + j;
          b[k] = true;
        }
    }
  }
}

/// Reads `count` constraints of one group with `read`, trims their labels and replaces a
/// sigma below `floor` by `replacement`; then binds their labels. False on a line error.
template <class C, class R>
bool Read_Group(Model_Type& model, std::int32_t phase, std::int32_t count, std::array<C, NCONST>& table, R read,
                float floor, float replacement) {
  for (std::int32_t i = 0; i < count; ++i) {
    C& c = table[static_cast<std::size_t>(i)];
    if (!read(c)) return false;
    for (auto& l : c.Label) l = orvl::Trim_Text(l);
    if (c.Sigma < floor) c.Sigma = replacement;
  }
  if (count > 0) Bind_Labels(model, phase, count, table);
  return true;
}

/// A symmetry code of a restraint selects one of 36 rotations (negative: times the
/// inversion); any other value is an error of the line just read.
bool Symmetry_Code_Valid(Read_State_Type& read, std::int32_t code) {
  if (code != 0 && code >= -36 && code <= 36) return true;
  Content_Error(read, " The symmetry code " + std::to_string(code) +
                         " of a soft constraint must lie between -36 and 36 and not be 0");
  return false;
}

}  // namespace

void READ_SOFT_CONSTRAINTS(Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  const auto distance = [&](Soft_Distance_Type& c) {
    return Read_Fields(read_state, "66ifffff", orvl::Fixed(c.Label[0], 6), orvl::Fixed(c.Label[1], 6), c.ITnum, c.Translation,
                       c.Distance, c.Sigma) &&
           Symmetry_Code_Valid(read_state, c.ITnum);
  };
  const auto angle = [&](Soft_Angle_Type& c) {
    return Read_Fields(read_state, "444iiffffffff", orvl::Fixed(c.Label[0], 4), orvl::Fixed(c.Label[1], 4),
                       orvl::Fixed(c.Label[2], 4), c.ITnum, c.Translation, c.Angle, c.Sigma) &&
           Symmetry_Code_Valid(read_state, c.ITnum[0]) && Symmetry_Code_Valid(read_state, c.ITnum[1]);
  };
  if (!Read_Group(model, phase, it.Dis, d.Soft_Distance, distance, 1.0e-8f, 1.0e-5f) ||
      !Read_Group(model, phase, it.Ang, d.Soft_Angle, angle, 1.0e-7f, 1.0e-4f))
    return;
  for (std::int32_t i = 0; i < it.Mom; ++i) {
    Soft_Moment_Type& c = d.Soft_Moment[static_cast<std::size_t>(i)];
    if (!Read_Fields(read_state, "6ff", orvl::Fixed(c.Label, 6), c.Moment, c.Sigma)) return;
    if (!(c.Sigma > 0.0f)) {
      Content_Error(read_state, " The sigma of a soft moment constraint must be positive");
      return;
    }
    c.Label = orvl::Trim_Text(c.Label);
  }
}

}  // namespace ks
