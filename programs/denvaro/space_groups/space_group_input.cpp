// space_group_input.cpp
// The question for a space group.
#include "programs/denvaro/space_groups/space_group_input.hpp"

#include <string>

namespace dv {

Group_Answer Ask_Space_Group(Calculator_Type& calc, std::string_view prompt, std::size_t length,
                             orvl::Space_Group_Type& group) {
  std::string answer;
  if (!Ask(calc, prompt, length, answer) || answer.empty()) return Group_Answer::Leave;
  orvl::Set_SpaceGroup(answer, group);
  if (orvl::Symmetry_Error) {
    Show_Error(calc, orvl::Symmetry_Error_Text);
    return calc.Input_Ended ? Group_Answer::Leave : Group_Answer::Again;
  }
  return Group_Answer::Built;
}

}  // namespace dv
