// command_line.cpp
// The command line of obtaris and its instruction file.
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

std::string Join_Arguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& a : arguments) {
    if (!line.empty()) line += ' ';
    line += a.find(' ') != std::string::npos ? "\"" + a + "\"" : a;
  }
  return line;
}

void Reset_Instruction_Settings(Run_Settings_Type& s) {
  const Run_Settings_Type d;
  s.instrm_name = d.instrm_name;
}

void Process_Command_Line(Obtaris_Run_Type& run, const std::string&, int32_t& error) {
  Reset_Instruction_Settings(run.Run_Settings);
  error = 1;
}

void Read_Instruction(Obtaris_Run_Type& run) { run.Command_Line.clear(); }

std::string Reader_Key(const std::string&) { return ""; }

}  // namespace obtaris
