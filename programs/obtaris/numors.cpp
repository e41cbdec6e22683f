// numors.cpp
// The numors of one instruction: located, extracted, read.
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

void Set_Archiver_Command(Obtaris_Run_Type& run, std::optional<std::string> command) {
  run.Archiver_Command = command ? *command : Default_Archiver_Command;
}

void Read_Instruction_Numors(Obtaris_Run_Type& run) { run.N_Numors = 0; }

}  // namespace obtaris
