// main.cpp
// tessivar: irreducible representations of the little group of k and basis functions of
// magnetic and displacive modes. Usage: tessivar [file code]
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/tessivar/tessivar.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return orvl::Program_Main([&] {
    orvl::Refuse_Names_Too_Long(args);
    return tessivar::Tessivar_Main(args);
  });
}
