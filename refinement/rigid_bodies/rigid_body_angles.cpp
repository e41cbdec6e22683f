// rigid_body_angles.cpp
// Unit changes of the rigid-body angles.
#include "refinement/rigid_bodies/rigid_body_angles.hpp"

#include "library/math/general_maths.hpp"
#include "refinement/dims/model_items.hpp"

namespace ks {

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

void Convert_Rigid_Body_Angles(Run_Type& run, std::int32_t row, bool group_first, std::int32_t kind, bool to_degrees) {
  for (std::int32_t slot : Rigid_Body_Angle_Slots(group_first, kind)) {
    float& v = run.Store.ATOM_PARAMS(row, slot).Value;
    v = to_degrees ? Rigid_Body_Angle_In_Degrees(v) : Rigid_Body_Angle_In_Radians(v);
  }
}

}  // namespace ks
