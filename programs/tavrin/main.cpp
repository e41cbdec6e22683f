// main.cpp
// Entry point of the structure optimiser tavrin: one run on the QKD file named by the
// command line (or asked for), then the closing prompt.
#include <exception>
#include <string>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "programs/finish_prompt/finish_prompt.hpp"
#include "programs/tavrin/tavrin.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (argc > 1) args.emplace_back(argv[1]);
  try {
    if (tavrin::Run_Tavrin(args) < 0) return 0;
    prompt::FINISH_PROMPT();
    return 0;
  } catch (const tavrin::Tavrin_Stop& stop) {
    orvl::Write_Record(orvl::Std_Output_Unit, stop.what());
    if (stop.prompt) prompt::FINISH_PROMPT();
    return stop.status;
  } catch (const std::exception& e) {
    orvl::Write_Record(orvl::Std_Output_Unit, std::string(" => ") + e.what());
    prompt::FINISH_PROMPT();
    return 1;
  }
}
