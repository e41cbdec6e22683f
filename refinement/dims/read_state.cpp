// read_state.cpp
// The control-file reader's error state.
#include "refinement/dims/read_state.hpp"

#include "library/math/error_state.hpp"
#include "library/text/fixed_text.hpp"

namespace ks {

void Clear_Read_State(Read_State_Type& read) {
  read.LINE_READ_STATUS = 0;
  read.LINE_READ_MESSAGES = {};
  read.PCR_Error = false;
  read.PCR_Error_Text.assign(PCR_Error_Text_Length, ' ');
}

void Set_Read_Error(Read_State_Type& read, std::int32_t status, std::string_view line) {
  read.LINE_READ_STATUS = status;
  // A message longer than a line keeps its file and reason: the reason on a line of its own.
  for (std::string& l : orvl::Message_Lines(line, Read_Message_Length)) read.LINE_READ_MESSAGES.Line.push_back(std::move(l));
  read.LINE_READ_MESSAGES.Nlines = static_cast<std::int32_t>(read.LINE_READ_MESSAGES.Line.size());
}

void Set_PCR_Error(Read_State_Type& read, std::string_view text) {
  read.PCR_Error = true;
  read.PCR_Error_Text = orvl::Stored_Error_Text(text, PCR_Error_Text_Length, orvl::Error_Text_Rule::Cut);
}

}  // namespace ks
