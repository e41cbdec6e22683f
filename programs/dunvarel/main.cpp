// main.cpp
// Entry point of dunvarel, the search of the propagation vector of a modulated structure
// from its observed satellites: banner, file names, the run and the closing prompt.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "programs/dunvarel/dunvarel.hpp"
#include "library/text/text_lines.hpp"

namespace {

/// One line of the console; the end of the input gives an empty line.
std::string Ask(const char* prompt) {
  std::cout << prompt << std::flush;
  std::string line;
  if (!orvl::Get_Answer_Line(std::cin, line)) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void Finish() {
  // The prompt waits on its line, which a message after it (an interrupt) ends first.
  std::cout << "\n" << std::flush;
  (void)orvl::Write_Partial(orvl::Std_Output_Unit, " => Press <enter> to finish ");
  (void)orvl::Flush_Unit(orvl::Std_Output_Unit);
  orvl::Wait_For_Enter(std::cin);
}

}  // namespace

int main(int argc, char** argv) {
  orvl::Program_End_Type end;
  // Every stop ends with the line that says errors were found; a run that was complete says
  // only that an interrupt ended its closing prompt.
  end.Finish = [](bool) {
    std::cout << " => Some errors have been found \n";
    Finish();
  };
  return orvl::Console_Main(
      argc, argv,
      [&](const std::vector<std::string>& args) {
        std::cout << "\n\n   *******************************************\n"
                     "   *            PROGRAM DUNVAREL             *\n"
                     "   *******************************************\n"
                     "   (ORVL suite: k-vector search, 2026)     \n\n";
        dunvarel::Dunvarel_Run_Type run;
        if (!args.empty()) {
          dunvarel::Set_File_Names(args[0], run.Input_Name, run.Result_Name);
        } else {
          run.Input_Name = Ask(" => Name of the  input file: ");
          if (run.Input_Name.empty()) run.Input_Name = "dunvarel.sat";
          run.Result_Name = Ask(" => Name of the output file: ");
          if (run.Result_Name.empty()) run.Result_Name = "dunvarel.kup";
        }
        dunvarel::Run_Dunvarel(run, std::cout);
        orvl::Mark_Run_Complete();
        Finish();
        return 0;
      },
      end);
}
