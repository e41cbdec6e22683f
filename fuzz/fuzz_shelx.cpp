// Fuzz target: a SHELX .ins/.res file read as a structure, then written as an
// instruction file and read again.
#include <unistd.h>

#include "fuzz/fuzz_input.hpp"
#include "library/formats/structure_files.hpp"
#include "fuzz/fuzz_scratch.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  orvl_fuzz::Structure_Read s;
  if (!orvl_fuzz::Read_Structure(data, size, "SHX", std::nullopt, s)) return 0;
  if (s.group.Multiplicity > 0) {
    static const std::string path = orvl_fuzz::Scratch_File("orvl_fuzz_shx.ins");
    Write_SHELX_Template(path, 2, "fuzz", 0.71073f, 4, s.cell, s.group, s.atoms);
    Readn_Set_Crystal_Structure(path, s.cell, s.group, s.atoms, "SHX");
  }
  return 0;
}
