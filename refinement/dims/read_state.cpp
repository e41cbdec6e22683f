// read_state.cpp
// The control-file reader's error state.
#include "refinement/dims/read_state.hpp"

#include "library/math/error_state.hpp"

namespace ks {

namespace {

/// The reader's error flag and text as one error state, its text cut to 512 characters.
orvl::Error_State PCR_Error_State(Read_State_Type& read) {
  return {read.PCR_Error, read.PCR_Error_Text, PCR_Error_Text_Length, orvl::Error_Text_Rule::Cut};
}

}  // namespace

void Clear_Read_State(Read_State_Type& read) {
  read.LINE_READ_STATUS = 0;
  read.LINE_READ_MESSAGES = {};
  PCR_Error_State(read).Clear();
}

void Set_Read_Error(Read_State_Type& read, std::int32_t status, std::string_view line) {
  read.LINE_READ_STATUS = status;
  read.LINE_READ_MESSAGES.Line.emplace_back(line.substr(0, 132));
  read.LINE_READ_MESSAGES.Nlines = static_cast<std::int32_t>(read.LINE_READ_MESSAGES.Line.size());
}

void Set_PCR_Error(Read_State_Type& read, std::string_view text) { PCR_Error_State(read).Set(text); }

}  // namespace ks
