// main.cpp
// Entry point of the console Fourier-map program fourier.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/fourier/fourier_run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return orvl::Program_Main([&] {
    orvl::Refuse_Names_Too_Long(args);
    return fr::Run_Fourier(args, std::cin);
  });
}
