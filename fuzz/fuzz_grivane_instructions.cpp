// Fuzz target: the instruction file of the space-group checker grivane, and the command
// argument split into folder, instruction file and code name.
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "programs/grivane/grivane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = orvl_fuzz::Lines_Of(data, size);
  gv::Grivane_Type g;
  gv::Checker_Message_Type message;
  gv::Reset_Check_Settings(g);
  (void)gv::Read_Instruction_Lines(lines, "fuzz.qkd", g, message);
  if (!lines.empty()) (void)gv::Split_Command_Argument(lines[0]);
  return 0;
}
