// Fuzz target: a SHELX .ins/.res file read as a structure, then written as an
// instruction file and read again.
#include <unistd.h>

#include "fuzz/fuzz_input.hpp"
#include "library/formats/structure_files.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  File_Lines_Type file = orvl_fuzz::File_Lines_Of(data, size);
  if (file.Line_Count == 0) return 0;
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Readn_Set_Crystal_Structure("", cell, group, atoms, "SHX", std::nullopt, nullptr, &file);
  if (group.Multiplicity > 0) {
    static const std::string path = "/tmp/orvl_fuzz_shx_" + std::to_string(getpid()) + ".ins";
    Write_SHELX_Template(path, 2, "fuzz", 0.71073f, 4, cell, group, atoms);
    Readn_Set_Crystal_Structure(path, cell, group, atoms, "SHX");
  }
  return 0;
}
