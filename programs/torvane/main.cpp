// main.cpp
// Entry point of torvane, the formal charges of structures by bond valence.
#include <iostream>
#include <string>
#include <vector>

#include "programs/torvane/torvane.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  torvane::Torvane_Run_Type run;
  int status = 0;
  try {
    torvane::Run_Torvane(run, args, std::cout, std::cin);
  } catch (const torvane::Torvane_Error& e) {
    std::cout << e.what() << "\n";
    if (e.Finished_In_Error) std::cout << "\n => PROGRAM TORVANE finished in error!\n";
    status = 1;
  }
  torvane::Finish(run, std::cout, std::cin);
  std::cout << std::flush;
  return status;
}
