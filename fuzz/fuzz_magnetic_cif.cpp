// Fuzz target: a magnetic CIF file read into a cell, a magnetic group and magnetic
// atoms, written again and read back; the same lines are also read as the magnetic
// block of a QKD file and as the magnetic-group block of a control file.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fuzz/fuzz_input.hpp"
#include "library/magnetic/magnetic_structure_files.hpp"
#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "fuzz/fuzz_scratch.hpp"

using namespace orvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("orvl_fuzz_mcif.mcif");
  static const std::string copy = orvl_fuzz::Scratch_File("orvl_fuzz_mcif_copy.mcif");
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Cell_Type cell;
  Magnetic_Space_Group_Type group;
  Magnetic_Atom_Site_List_Type atoms;
  Read_Magnetic_CIF_File(path, cell, group, atoms);
  if (!Magnetic_Symmetry_Error()) {
    const int32_t unit = Find_Free_Unit_Number();
    if (Open_Unit(unit, copy, Unit_Status::Replace, Unit_Action::Write) == Iostat_OK) {
      Write_Magnetic_CIF_File(unit, cell, group, atoms);
      Close_Unit(unit);
      Read_Magnetic_CIF_File(copy, cell, group, atoms);
    }
  }

  const File_Lines_Type file = orvl_fuzz::File_Lines_Of(data, size);
  int32_t first = 0, last = 0;
  MagSymm_k_Type structure;
  Shubnikov_Group_Type shubnikov;
  Magnetic_Domain_Type domains;
  READN_SET_MAGNETIC_STRUCTURE_QKD(file, first, last, structure, atoms, &shubnikov, &domains, &cell);
  Set_Magnetic_Group_From_Source(file.Text_Lines, 1, file.Line_Count, group, "pcr");
  return 0;
}
