// rigid_body_angles.cpp
// Unit changes of the rigid-body angles.
#include "refinement/rigid_bodies/rigid_body_angles.hpp"

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"

namespace ks {

// Converts rigid-body angles between radians and degrees and lists the atom slots that hold such
// angles. A row's label decides whether the three orientation slots come first, and its
// internal-coordinate kind decides which internal slots follow.
float Rigid_Body_Angle_In_Degrees(float radians) { return static_cast<float>(radians * orvl::Rad_To_Deg); }
float Rigid_Body_Angle_In_Radians(float degrees) { return static_cast<float>(degrees * orvl::Deg_To_Rad); }

std::vector<std::int32_t> Rigid_Body_Angle_Slots(bool group_first, std::int32_t kind) {
  std::vector<std::int32_t> s;
  if (group_first) s = {Atom_Slot::Theta_RGB, Atom_Slot::Phi_RGB, Atom_Slot::Chi_RGB};
  if (kind == 0 || kind == 3) {
    s.push_back(Atom_Slot::Rgb_Internal + 1);
    s.push_back(Atom_Slot::Rgb_Internal + 2);
  } else if (kind == 2) {
    s.push_back(Atom_Slot::Rgb_Internal + 1);
  }
  return s;
}

std::vector<std::int32_t> Rigid_Atom_Degree_Slots(const Model_Type& model, std::int32_t row) {
  const Atom_Data_Type& a = model.Atom_Data_Set(row);
  const std::string label = orvl::Trim_Text(a.Label);
  // A label such as "C10" passes this test because it holds a 1, but its number is 10, so it opens
  // no group and gets just its internal angles.
  if (a.Items.Vek < 1 || Label_Without_Digits(label)) return {};
  return Rigid_Body_Angle_Slots(Label_Opens_Group(label), a.Items.Mag);
}

}  // namespace ks
