// listed_operators.cpp
// The symmetry block of a phase whose group has no tabulated symbol: its operators written
// out, as the symmetry reader takes them back.
#include <algorithm>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

namespace {

/// The Laue class of a group: its rotations and their negatives.
std::vector<orvl::Int_Matrix_3x3> Laue_Rotations(const orvl::Space_Group_Type& g) {
  std::vector<orvl::Int_Matrix_3x3> list;
  for (const orvl::Sym_Op_Type& op : g.Sym_Ops)
    for (const std::int32_t sign : {1, -1}) {
      orvl::Int_Matrix_3x3 r = op.Rotation;
      for (auto& row : r)
        for (auto& v : row) v *= sign;
      if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
    }
  std::sort(list.begin(), list.end());
  return list;
}

/// The symbol of the lattice and Laue class of `group`, when a symbol of them builds that
/// Laue class on the group's axes (a trigonal -3m has two orientations); the lattice and -1
/// otherwise.
std::string Reflection_Symbol(const std::string& letter, const orvl::Space_Group_Type& group) {
  static const std::pair<const char*, const char*> laue_symbols[] = {
      {"2/m", " 1 2/m 1"}, {"mmm", " m m m"}, {"4/m", " 4/m"},     {"4/mmm", " 4/m m m"}, {"-3", " -3"},
      {"-3m", " -3 m"}, {"-3m", " -3 m 1"},  {"-3m", " -3 1 m"}, {"-3m1", " -3 m 1"}, {"-31m", " -3 1 m"},   {"6/m", " 6/m"},
      {"6/mmm", " 6/m m m"}, {"m-3", " m -3"}, {"m-3m", " m -3 m"}};
  const std::string laue = orvl::Trim_Text(group.Laue_Class);
  const std::vector<orvl::Int_Matrix_3x3> wanted = Laue_Rotations(group);
  for (const auto& [key, text] : laue_symbols) {
    if (laue != key) continue;
    orvl::Space_Group_Type g;
    orvl::Set_SpaceGroup(letter + text, g);
    if (!orvl::Symmetry_Error() && g.Multiplicity > 0 && Laue_Rotations(g) == wanted) return letter + text;
  }
  return letter + " -1";
}

/// True when the centring translations of the group are those of the lattice `letter`.
bool Centring_Of_Letter(const std::string& letter, const orvl::Space_Group_Type& group) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup(letter + " 1", g);
  const bool same =
      !orvl::Symmetry_Error() && g.Num_Lattice == group.Num_Lattice &&
      std::is_permutation(g.Centring_Vectors.begin(), g.Centring_Vectors.end(), group.Centring_Vectors.begin(),
                          group.Centring_Vectors.end(), [](const orvl::Real_Vector_3& a, const orvl::Real_Vector_3& b) {
                            return orvl::Is_Lattice_Vector({a[0] - b[0], a[1] - b[1], a[2] - b[2]}, "P");
                          });
  return same;
}

}  // namespace

void Set_Listed_Operators(Phase_Data_Type& d, const orvl::Space_Group_Type& group) {
  Phase_Items_Type& it = d.Items;
  std::string letter = orvl::Trim_Text(group.Lattice_Letter).substr(0, 1);
  // A centring without a letter of its own is written out with the other operators.
  const bool lettered = letter.size() == 1 && std::string("PABCIRF").find(letter) != std::string::npos &&
                        Centring_Of_Letter(letter, group);
  if (!lettered) letter = "P";
  const std::int32_t lattice = lettered ? std::max(group.Num_Lattice, 1) : 1;
  const std::int32_t count = std::min<std::int32_t>(group.Multiplicity / lattice, N_EQ);
  it.Isy = Symmetry_Input::Magnetic_Operators;
  it.Nsym = count;
  it.Cen = 1;
  it.Laue = static_cast<Laue_Class>(orvl::Laue_Class_Number(group.Laue_Class));
  it.Ireps = 0;
  it.N_Symmetry_Lines = std::min<std::int32_t>(count, static_cast<std::int32_t>(d.Symmetry_Lines.size()));
  for (std::int32_t k = 0; k < it.N_Symmetry_Lines; ++k)
    d.Symmetry_Lines[static_cast<std::size_t>(k)] = "SYMM " + orvl::Trim_Text(group.Op_Texts[static_cast<std::size_t>(k)]);
  d.Space_Group_Symbol = Reflection_Symbol(letter, group);
  d.Space_Group = group;
}

}  // namespace ks
