// main.cpp
// Entry point of brimsel, the converter of the molecules of a QKD file into rigid-body blocks
// for the refinement program's control file. It never waits at its end.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/brimsel/brimsel.hpp"

int main(int argc, char** argv) {
  brimsel::Brimsel_Run_Type run;
  return orvl::Console_Main(argc, argv, [&](const std::vector<std::string>& args) {
    return brimsel::Run_Brimsel(run, args, std::cout, std::cin);
  });
}
