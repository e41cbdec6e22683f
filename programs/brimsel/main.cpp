// main.cpp
// Entry point of brimsel, the converter of the molecules of a QKD file into rigid-body blocks
// for the refinement program's control file. It never waits at its end.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/brimsel/brimsel.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  brimsel::Brimsel_Run_Type run;
  return orvl::Program_Main([&] {
    orvl::Refuse_Names_Too_Long(args);
    return brimsel::Run_Brimsel(run, args, std::cout, std::cin);
  });
}
