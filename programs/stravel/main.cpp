// main.cpp
// Entry point of the stacking-fault program stravel: one run on the file named by the
// command line (or asked for), ended by the closing prompt; a stop of the run shows its
// message and the prompt and ends with a non-zero status.
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/finish_prompt/finish_prompt.hpp"
#include "programs/stravel/stravel_run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto run = std::make_unique<stravel::Stravel_Run_Type>();
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cout << message << '\n'; };
  end.Finish = [](bool prompt) {
    if (prompt) prompt::FINISH_PROMPT();
  };
  end.Repeat_Library_Errors = true;
  return orvl::Program_Main([&] { return stravel::Run_Stravel(*run, args); }, end);
}
