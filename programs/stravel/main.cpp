// main.cpp
// Entry point of the stacking-fault program stravel: one run on the file named by the
// command line (or asked for), ended by the closing prompt; a stop of the run shows its
// message and the prompt and ends with a non-zero status.
#include <exception>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "programs/finish_prompt/finish_prompt.hpp"
#include "programs/stravel/stravel_run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto run = std::make_unique<stravel::Stravel_Run_Type>();
  try {
    return stravel::Run_Stravel(*run, args);
  } catch (const stravel::Stravel_Stop& stop) {
    std::cout << stop.what() << '\n';
    if (stop.finish_prompt) prompt::FINISH_PROMPT();
    return stop.status == 0 ? 1 : stop.status;
  } catch (const stravel::Engine_Stop& stop) {
    // The engine has written its message already.
    if (stop.finish_prompt) prompt::FINISH_PROMPT();
    return stop.status == 0 ? 1 : stop.status;
  } catch (const std::exception& e) {
    std::cout << " => " << e.what() << '\n';
    prompt::FINISH_PROMPT();
    return 1;
  }
}
