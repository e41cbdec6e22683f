// calculator_main.hpp
// The entry point that the two symmetry calculators share: the kit started on the backend
// the environment chooses, the program's resources, its run, and at the end of a headless
// run what a user would have seen (the kit's record) on the standard output. Included by
// the executables alone, which link the kit's backends.
#pragma once
#include <iostream>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/qt.hpp"
#include "kit/resources.hpp"
#include "kit/system.hpp"
#include "library/text/program_stop.hpp"
#include "kit/program_messages.hpp"

namespace ql {

/// True when the run plays a script of events: KIT_BACKEND=headless, or a KIT_SCRIPT
/// without KIT_BACKEND.
inline bool Headless_Run() { return kit::Headless_From_Environment(); }

/// Starts the kit, runs `run` and returns its status through the shared top of main: a
/// stop asked for by a message box ends the run with its status, any other failure (the
/// kit's included) with status 1 and "<name>: <message>" on the error stream.
template <class Run>
int Calculator_Main(int argc, char** argv, const char* name, const kit::Resources_Type& resources, Run run) {
  const std::vector<std::string> arguments(argv, argv + argc);
  orvl::Program_End_Type end;
  end.Say = [](const std::string& message) { std::cerr << message << "\n"; };
  end.Error_Prefix = std::string(name) + ": ";
  end.Repeat_Library_Errors = true;
  const int status = orvl::Program_Main([&] {
    kit::Start_Kit_From_Environment(arguments);
    kit::Use_Resources(resources);
    return run();
  }, end);
  kit::Finish_Kit_From_Environment();
  return status;
}

}  // namespace ql
