// main.cpp
// Entry point of the console refinement program ks2k.
#include <string>
#include <vector>

#include "library/math/error_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/main/main_program.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  try {
    return ks::KS2K_MAIN(*ks::New_Run(), args);
  } catch (const orvl::Fatal_Library_Error& e) {
    // A library routine that could not go on has written its report.
    return e.Status;
  }
}
