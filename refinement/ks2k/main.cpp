// main.cpp
// Entry point of the console refinement program ks2k.
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "refinement/main/main_program.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // A library routine that could not go on has written its report: its status is the exit
  // status; the run's own stops are turned into a status by the run driver.
  return orvl::Program_Main([&] {
    orvl::Refuse_Names_Too_Long(args);
    return ks::KS2K_PROGRAM(args);
  });
}
