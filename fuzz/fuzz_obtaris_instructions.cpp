// Fuzz target: an obtaris instruction file, its instructions assembled line by line (with "&"
// continuations, comments and blank lines ending the list) and each parsed as a command line.
// A read that cannot go on ends the program through its closing prompt, never by a crash.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "programs/obtaris/obtaris.hpp"
#include "fuzz/fuzz_scratch.hpp"

namespace {

const std::string& File_Name() {
  static const std::string name = orvl_fuzz::Scratch_File("fuzz_obtaris_instructions.txt");
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  {
    std::ofstream out(File_Name(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  obtaris::Obtaris_Run_Type run;
  std::ostringstream screen;
  std::istringstream console;
  run.Screen = &screen;
  run.Console = &console;
  run.Instruction_File_Mode = true;
  run.instruction_file = File_Name();
  run.Instructions.open(File_Name());
  try {
    for (int32_t n = 0; n < 1000; ++n) {
      obtaris::Read_Instruction(run);
      if (run.Command_Line.empty()) break;
      int32_t error = 0;
      obtaris::Process_Command_Line(run, run.Command_Line, error);
      run.Command_Line.clear();
      run.First_Instruction = false;
    }
  } catch (const obtaris::Obtaris_End&) {
  }
  return 0;
}
