// Fuzz target: a refinement control file read as a structure source.
#include "fuzz/fuzz_input.hpp"
#include "library/formats/structure_files.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  orvl_fuzz::Structure_Read s;
  orvl_fuzz::Read_Structure(data, size, "PCR", orvl_fuzz::Phase_Of(data, size), s);
  return 0;
}
