// main.cpp
// tessivar: irreducible representations of the little group of k and basis functions of
// magnetic and displacive modes. Usage: tessivar [file code]
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"
#include "programs/tessivar/tessivar.hpp"

int main(int argc, char** argv) {
  return orvl::Console_Main(argc, argv, [](const std::vector<std::string>& args) { return tessivar::Tessivar_Main(args); });
}
