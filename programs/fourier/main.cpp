// main.cpp
// Entry point of the console Fourier-map program fourier.
#include <iostream>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/fourier/fourier_run.hpp"

int main(int argc, char** argv) {
  return orvl::Console_Main(argc, argv, [](const std::vector<std::string>& args) { return fr::Run_Fourier(args, std::cin); });
}
