// Fuzz target: a QKD file read as a structure with its job and as a molecular
// crystal, then written back and read again.
#include <unistd.h>

#include "fuzz/fuzz_input.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/file_units.hpp"
#include "fuzz/fuzz_scratch.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  File_Lines_Type file = orvl_fuzz::File_Lines_Of(data, size);
  if (file.Line_Count == 0) return 0;
  const int32_t phase = orvl_fuzz::Phase_Of(data, size);

  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
  Job_Information_Type job;
  Readn_Set_Crystal_Structure("", cell, group, atoms, "QKD", phase, &job, &file);

  Molecular_Crystal_Type crystal;
  Readn_Set_Molecular_Crystal("", crystal, "QKD", phase, &job, &file);

  // What was read must write and read back without harm.
  static const std::string path = orvl_fuzz::Scratch_File("orvl_fuzz_qkd.qkd");
  const int unit = Find_Free_Unit_Number();
  if (Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write) == Iostat_OK) {
    Write_QKD(unit, crystal, "fuzz");
    Write_QKD(unit, cell, group, atoms);
    Close_Unit(unit);
    Molecular_Crystal_Type again;
    Readn_Set_Molecular_Crystal(path, again, "QKD");
  }
  return 0;
}
