// main.cpp
// Entry point of the console refinement program ks2k.
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "refinement/main/main_program.hpp"

int main(int argc, char** argv) {
  // A library routine that could not go on has written its report: its status is the exit
  // status; the run's own stops are turned into a status by the run driver.
  return orvl::Console_Main(argc, argv, [](const std::vector<std::string>& args) { return ks::KS2K_PROGRAM(args); });
}
