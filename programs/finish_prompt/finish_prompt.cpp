// finish_prompt.cpp
// The closing prompt of the console programs.
#include "programs/finish_prompt/finish_prompt.hpp"

#include <string>

#include "library/text/file_units.hpp"

namespace prompt {

void FINISH_PROMPT() {
  orvl::Write_Record(orvl::Std_Output_Unit, "");
  orvl::Write_Record(orvl::Std_Output_Unit, Finish_Prompt_Text);
  std::string line;
  orvl::Read_Record(orvl::Std_Input_Unit, line);
}

}  // namespace prompt
