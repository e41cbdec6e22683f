// main.cpp
// Entry point of the stacking-fault program stravel: one run on the file named by the
// command line (or asked for), ended by the closing prompt; a stop of the run shows its
// message and the prompt and ends with a non-zero status, and an interruption says so.
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "library/text/console_io.hpp"
#include "library/text/program_stop.hpp"
#include "programs/stravel/stravel_run.hpp"

namespace {

/// An interruption from the keyboard is said before it ends the program by its signal, as
/// it always did (status 130 in a shell): a signal handler can only write the text at once.
extern "C" void Say_Interruption(int signal) {
  static constexpr char text[] =
      "\n => Run interrupted by SIGINT: stravel stopped before the end of the run, and the files it was writing "
      "may be incomplete\n";
  (void)!::write(STDOUT_FILENO, text, sizeof text - 1);
  // The action is the default one again (SA_RESETHAND): the signal ends the program once
  // this handler returns.
  (void)::raise(signal);
}

void Say_Interruptions() {
  struct sigaction action{};
  action.sa_handler = Say_Interruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  (void)::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  Say_Interruptions();
  // The run's record is made inside the run, so that memory that runs out there (a limit of
  // the address space) is said as the run's, never an abort.
  return orvl::Console_Main(
      argc, argv,
      [&](const std::vector<std::string>& args) {
        const auto run = std::make_unique<stravel::Stravel_Run_Type>();
        return stravel::Run_Stravel(*run, args);
      },
      orvl::Console_End(orvl::FINISH_PROMPT));
}
