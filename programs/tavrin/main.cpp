// main.cpp
// Entry point of the structure optimiser tavrin: one run on the QKD file named by the
// command line (or asked for), then the closing prompt.
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "programs/finish_prompt/finish_prompt.hpp"
#include "programs/tavrin/tavrin.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (argc > 1) args.emplace_back(argv[1]);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { orvl::Write_Record(orvl::Std_Output_Unit, message); };
  end.Finish = [](bool prompt) {
    if (prompt) prompt::FINISH_PROMPT();
  };
  end.Repeat_Library_Errors = true;
  return orvl::Program_Main(
      [&] {
        orvl::Refuse_Names_Too_Long(args);
        if (tavrin::Run_Tavrin(args) < 0) return 0;
        orvl::Mark_Run_Complete();
        prompt::FINISH_PROMPT();
        return 0;
      },
      end);
}
