// Fuzz target: the instruction file of the data reduction sorvane, its twin-law block and the
// set-up of the twin law it describes.
#include <sstream>

#include "fuzz/fuzz_input.hpp"
#include "programs/sorvane/sorvane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  sorvane::Sorvane_Run_Type run;
  std::ostringstream screen;
  run.Screen = &screen;
  try {
    sorvane::Read_Instructions(run, orvl_fuzz::Lines_Of(data, size), "fuzz.red");
    sorvane::Setup_Twin_Law(run);
  } catch (const sorvane::Sorvane_Error&) {
  }
  return 0;
}
