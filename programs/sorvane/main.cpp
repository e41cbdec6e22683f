// main.cpp
// Entry point of sorvane, the single-crystal data reduction: the run of the instruction file
// named on the command line (or of the console dialogue) and the closing wait.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "programs/sorvane/sorvane.hpp"
#include "library/text/text_lines.hpp"

int main(int argc, char** argv) {
  sorvane::Sorvane_Run_Type run;
  run.Console_In = &std::cin;
  run.Screen = &std::cout;
  return orvl::Console_Main(argc, argv, [&](const std::vector<std::string>& args) {
    sorvane::Run_Sorvane(run, args.empty() ? "" : args[0]);
    orvl::Mark_Run_Complete();
    // The prompt waits on its line, which a message after it (an interrupt) ends first.
    (void)orvl::Write_Partial(orvl::Std_Output_Unit, "  => Press <cr> to finish ....");
    (void)orvl::Flush_Unit(orvl::Std_Output_Unit);
    orvl::Wait_For_Enter(std::cin);
    return 0;
  });
}
