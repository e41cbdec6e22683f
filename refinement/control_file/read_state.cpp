// read_state.cpp
// The control-file reader's error state.
#include "refinement/control_file/read_state.hpp"

#include "library/math/error_state.hpp"

namespace ks {

// Transition: bound at start-up, as its flag and text are aliases of the legacy run record.
const orvl::Error_State PCR_Error_State{PCR_Error, PCR_Error_Text, PCR_Error_Text_Length,
                                        orvl::Error_Text_Rule::Cut};

void Clear_Read_State() {
  LINE_READ_STATUS = 0;
  LINE_READ_MESSAGES = {};
  PCR_Error_State.Clear();
}

void Set_Read_Error(std::int32_t status, std::string_view line) {
  LINE_READ_STATUS = status;
  LINE_READ_MESSAGES.Line.emplace_back(line.substr(0, 132));
  LINE_READ_MESSAGES.Nlines = static_cast<std::int32_t>(LINE_READ_MESSAGES.Line.size());
}

void Set_PCR_Error(std::string_view text) { PCR_Error_State.Set(text); }

}  // namespace ks
