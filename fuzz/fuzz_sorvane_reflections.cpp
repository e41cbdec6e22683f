// Fuzz target: the reflection file of the data reduction sorvane in each of its eleven
// layouts. The first byte chooses the layout (and whether a propagation vector and an index
// transformation are given); the rest is the file.
#include <sstream>

#include "fuzz/fuzz_input.hpp"
#include "library/math/general_maths.hpp"
#include "programs/sorvane/sorvane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int layout = data[0] % 11;
  std::vector<std::string> red = {"TITLE fuzz", "INPFIL fuzz.hkl", "OUTFIL fuzz", "CELL 5.1 6.2 7.3 90 95 90",
                                  "WAVE 0.9", "HKL_T " + std::to_string(layout)};
  if (data[0] & 0x10) red.push_back("KVEC 0.5 0 0.25");
  if (data[0] & 0x20) red.push_back("TRANS 0 1 0 -1 0 0 0 0 2");
  sorvane::Sorvane_Run_Type run;
  std::ostringstream screen;
  run.Screen = &screen;
  orvl::Set_Tolerance_sp(0.01f);
  try {
    sorvane::Read_Instructions(run, red, "fuzz.red");
    sorvane::Read_Reflections(run, orvl_fuzz::Lines_Of(data + 1, size - 1));
  } catch (const sorvane::Sorvane_Error&) {
  }
  return 0;
}
