// main.cpp
// Entry point of the console refinement program ks2k.
#include <string>
#include <vector>

#include "refinement/main/main_program.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ks::KS2K_MAIN(args);
}
