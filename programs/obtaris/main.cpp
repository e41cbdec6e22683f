// main.cpp
// Entry point of obtaris: the arguments of the process go to the run driver, whose status is
// the exit status.
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/obtaris/obtaris.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  obtaris::Obtaris_Run_Type run;
  return orvl::Program_Main([&] {
    orvl::Refuse_Names_Too_Long(arguments);
    return obtaris::Run_Obtaris(run, arguments);
  });
}
