// Fuzz target: a refinement control file read as a structure source.
#include "fuzz/fuzz_input.hpp"
#include "library/formats/structure_files.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  File_Lines_Type file = orvl_fuzz::File_Lines_Of(data, size);
  if (file.Line_Count == 0) return 0;
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Readn_Set_Crystal_Structure("", cell, group, atoms, "PCR", orvl_fuzz::Phase_Of(data, size), nullptr, &file);
  return 0;
}
