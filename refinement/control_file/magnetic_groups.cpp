// magnetic_groups.cpp
// The magnetic space group of a phase given by its symbol lines, and the copy of a magnetic
// group into the phase's space group, which the rest of the program works with.
#include <algorithm>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"

namespace ks {

// Flattens a magnetic group into the ordinary space-group record, and builds such a group from a
// phase's stored lines. The builder fills the magnetic group held in the phase record first,
// checks the library's error state, and only then copies it and derives the multiplicity fields.
// The copy starts from a reset record, so nothing of an earlier group survives in it.
void COPY_GROUP_TO_SPACE_GROUP(const orvl::Magnetic_Space_Group_Type& msg, orvl::Space_Group_Type& spg) {
  orvl::Reset_Space_Group(spg);
  spg.Number = msg.Parent_Number;
  spg.HM_Symbol = orvl::Pad_Text(msg.Parent_Symbol, 20);
  spg.Hall_Symbol = std::string(16, ' ');
  spg.Generalized_Hall_Symbol = std::string(90, ' ');
  spg.Crystal_System = orvl::Pad_Text(msg.Crystal_System, 12);
  spg.Lattice_Symbol = orvl::Pad_Text(msg.BNS_Symbol.substr(0, std::min<std::size_t>(2, msg.BNS_Symbol.size())), 2);
  // The lattice letter and the axes follow from the symbol and the operators, as the
  // propagation vectors and the reflection generation need them.
  const std::string bns = orvl::Adjust_Left(msg.BNS_Symbol);
  // Only the first character of the left-adjusted symbol counts, so "C_c" gives "C"; an empty
  // symbol falls back to "P".
  spg.Lattice_Letter = bns.empty() ? std::string("P") : bns.substr(0, 1);
  spg.Setting_Type = orvl::Pad_Text(orvl::Trim_Text(msg.Trn_From_Parent), 90);
  spg.Num_Lattice = msg.N_Lattice_Vectors + msg.N_Anti_Lattice_Vectors;
  spg.Centring_Vectors.clear();
  for (std::int32_t i = 0; i < msg.N_Lattice_Vectors && i < static_cast<std::int32_t>(msg.Lattice_Vectors.size()); ++i)
    spg.Centring_Vectors.push_back(msg.Lattice_Vectors[static_cast<std::size_t>(i)]);
  // Anti-translations go after the ordinary ones in the same list, and nothing in that list marks
  // where they begin.
  for (std::int32_t i = 0;
       i < msg.N_Anti_Lattice_Vectors && i < static_cast<std::int32_t>(msg.Anti_Lattice_Vectors.size()); ++i)
    spg.Centring_Vectors.push_back(msg.Anti_Lattice_Vectors[static_cast<std::size_t>(i)]);
  // Counts the vectors really copied, so the number matches the list even when a source table is
  // shorter than its stated count.
  spg.Num_Lattice = static_cast<std::int32_t>(spg.Centring_Vectors.size());
  spg.Bravais_Text = orvl::Pad_Text(msg.BNS_Symbol, 51);
  spg.Centrosymmetry = orvl::Pad_Text(msg.Centrosymmetry_Text, 80);
  spg.Centric_Code = msg.Centred;
  spg.Centre_Coord = msg.Centre_Coord;
  spg.Num_Ops = msg.N_Reduced_Ops;
  // Bounded by both the operator and the text list, because the copy and the loop below index each
  // of them up to m; a negative count becomes 0.
  const std::int32_t m =
      std::clamp(msg.Multiplicity, 0, static_cast<std::int32_t>(std::min(msg.Sym_Ops.size(), msg.Sym_Op_Texts.size())));
  spg.Multiplicity = m;
  spg.Sym_Ops.assign(msg.Sym_Ops.begin(), msg.Sym_Ops.begin() + m);
  spg.Op_Texts.clear();
  std::vector<orvl::Int_Matrix_3x3> rotations;
  for (std::int32_t i = 0; i < m; ++i) {
    spg.Op_Texts.push_back(orvl::Pad_Text(orvl::Trim_Text(msg.Sym_Op_Texts[static_cast<std::size_t>(i)]), 50));
    rotations.push_back(spg.Sym_Ops[static_cast<std::size_t>(i)].Rotation);
  }
  // Decided from the rotations gathered above, not from the symbol.
  spg.Hexagonal_Axes = orvl::Has_Hexagonal_Rotations(m, rotations);
}

bool Build_Magnetic_Group_From_Lines(Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  // At least one line is passed on, and never more than the table holds, so the range copied next
  // stays inside it.
  const std::int32_t n = std::clamp(it.N_Symmetry_Lines, 1, static_cast<std::int32_t>(d.Symmetry_Lines.size()));
  const std::vector<std::string> lines(d.Symmetry_Lines.begin(), d.Symmetry_Lines.begin() + n);
  // A reference into the phase record: the group built here stays stored with the phase.
  orvl::Magnetic_Space_Group_Type& g = d.Magnetic_Group.Group;
  g = orvl::Magnetic_Space_Group_Type{};
  orvl::Set_Magnetic_Group_From_Source(lines, 1, n, g, "pcr", true);
  // On failure the phase's space group and multiplicity fields keep their former values, but its
  // magnetic group has already been overwritten.
  if (orvl::Magnetic_Symmetry_Error()) {
    pcr::Content_Error(read_state,
                       " " + orvl::Trim_Text(orvl::Magnetic_Symmetry_Error_Text()) + " Phase:" + pcr::I3(phase), 100,
                       false);
    return false;
  }
  COPY_GROUP_TO_SPACE_GROUP(g, d.Space_Group);
  // An uncentred group counts as 1, so the products below do not vanish through it.
  const std::int32_t c = std::max(1, g.Centred);
  const std::int32_t t = g.N_Lattice_Vectors + g.N_Anti_Lattice_Vectors;
  it.Multiplicity_1 = c;
  it.Multiplicity_2 = static_cast<float>(c * t);
  // The square of the value above: with c = 2 and t = 4 the fields are 2, 8 and 64.
  it.Multiplicity_3 = c * c * t * t;
  it.N_Operators = g.N_Reduced_Ops;
  return true;
}

}  // namespace ks
