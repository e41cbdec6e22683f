// space_group_input.cpp
// The question for a space group.
#include "programs/denvaro/space_groups/space_group_input.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "library/text/fixed_text.hpp"

namespace dv {

// Reads the groups and generators that the space-group screens work from and turns unusable input
// into a result the caller can act on. Messages and waits happen here, so a caller only has to
// leave or ask again. The end of the input is kept apart from a typing mistake, because asking
// again after it would bring no answer.
Group_Answer Ask_Space_Group(Calculator_Type& calc, std::string_view prompt, std::size_t length,
                             orvl::Space_Group_Type& group) {
  std::string answer;
  if (!Ask(calc, prompt, length, answer) || answer.empty()) return Group_Answer::Leave;
  orvl::Set_SpaceGroup(answer, group);
  if (orvl::Symmetry_Error()) {
    Show_Error(calc, orvl::Symmetry_Error_Text());
    return calc.Input_Ended ? Group_Answer::Leave : Group_Answer::Again;
  }
  return Group_Answer::Built;
}

std::vector<std::string> Split_Generator_String(std::string_view text, std::size_t length, std::size_t max_count,
                                                bool skip_blank_last) {
  std::vector<std::string> gens;
  std::string rest = orvl::Trim_Text(text);
  for (auto semicolon = rest.find(';'); semicolon != std::string::npos; semicolon = rest.find(';')) {
    // Pieces beyond the maximum are dropped without a message.
    if (gens.size() == max_count) return gens;
    gens.push_back(orvl::Pad_Text(rest.substr(0, semicolon), length));
    rest = rest.substr(semicolon + 1);
  }
  // "x,y,z;-x,-y,z;" gives three generators, the last one blank, or two with skip_blank_last.
  if (gens.size() < max_count && !(skip_blank_last && orvl::Len_Trim(rest) == 0))
    gens.push_back(orvl::Pad_Text(rest, length));
  return gens;
}

Generator_Answer Ask_Generator(Calculator_Type& calc, int32_t i, std::string& generator) {
  constexpr std::size_t Generator_Length = 30;
  Prompt(" -> Give the generator number " + std::to_string(i) + ": ");
  std::string line;
  // The whole line is read, not just 30 characters, so that an operator that is too long can be
  // noticed and refused.
  if (!Read_Answer(calc, std::string::npos, line)) return Generator_Answer::Ended;
  const std::string text = orvl::Strip_Text(line);
  if (text.size() > Generator_Length) {
    const bool waited = Show_Error(calc, " => The operator is longer than " + std::to_string(Generator_Length) +
                                             " characters: " + text);
    return waited ? Generator_Answer::Too_Long : Generator_Answer::Ended;
  }
  generator = orvl::Pad_Text(text, Generator_Length);
  return Generator_Answer::Read;
}

bool Ask_Generator_Count(Calculator_Type& calc, std::string_view prompt, int32_t& count) {
  for (;;) {
    std::array<int32_t, 1> n{};
    if (!Ask_Integers(calc, prompt, n)) return false;
    // Zero is passed on, and the caller decides what it means.
    if (n[0] >= 0) {
      count = std::min(n[0], 10);
      return true;
    }
    Screen(" => The number of generators cannot be negative");
  }
}

}  // namespace dv
