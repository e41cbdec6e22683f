// Fuzz target: the satellite file of the propagation-vector search, its echo, and the
// metric and parent reflections it leads to.
#include <sstream>

#include "fuzz/fuzz_input.hpp"
#include "programs/dunvarel/dunvarel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  dunvarel::Dunvarel_Run_Type run;
  try {
    dunvarel::Read_Sat_Lines(run, orvl_fuzz::Lines_Of(data, size), "fuzz.sat");
    std::ostringstream kup;
    dunvarel::Write_Sat_Echo(run, kup);
    dunvarel::Prepare_Parents(run, kup);
  } catch (const dunvarel::Dunvarel_Error&) {
  }
  return 0;
}
