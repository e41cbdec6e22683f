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
#include "refinement/window/window_messages.hpp"

namespace ql {

/// True when the run plays a script of events: KIT_BACKEND=headless, or a KIT_SCRIPT
/// without KIT_BACKEND.
inline bool Headless_Run() {
  const std::string backend = kit::Environment_Variable("KIT_BACKEND");
  return backend == "headless" || (backend.empty() && !kit::Environment_Variable("KIT_SCRIPT").empty());
}

/// Starts the kit, runs `run` and returns its status; a failure of the kit ends the run
/// with status 1 and its message on the error stream.
template <class Run>
int Calculator_Main(int argc, char** argv, const char* name, const kit::Resources_Type& resources, Run run) {
  const std::vector<std::string> arguments(argv, argv + argc);
  int status = 0;
  try {
    kit::Start_Kit_From_Environment(arguments);
    kit::Use_Resources(resources);
    status = run();
  } catch (const ks::Window_Stop& stop) {
    status = stop.Status;
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
    status = 1;
  }
  if (kit::Kit_Started()) {
    if (Headless_Run())
      for (const std::string& line : kit::Headless_Record()) std::cout << "record: " << line << "\n";
    kit::Close_Kit();
  }
  return status;
}

}  // namespace ql
