// Fuzz target: the .svl input file of the stacking-fault program, read whole (sections,
// keywords, codes lines, fractions, sequences, tables) with its codes numbered and named.
// A stop of the reader (a full list of refined quantities) ends the input; an index outside
// a table of the model is a fault and ends the run as a crash.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>

#include "fuzz/fuzz_input.hpp"
#include "programs/stravel/stacking_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    std::cout.setstate(std::ios::failbit);
    return true;
  }();
  (void)quiet;
  auto model = std::make_unique<stravel::Stacking_Model_Type>();
  bool ok = false;
  try {
    stravel::READ_SVL_LINES(*model, "fuzz.svl", orvl_fuzz::Lines_Of(data, size), ok);
  } catch (const stravel::Stravel_Stop&) {
  }
  return 0;
}
