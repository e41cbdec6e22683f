// Fuzz target: a CIF file read block by block and with every item reader, then
// written as structural data and read again.
#include <unistd.h>

#include "fuzz/fuzz_input.hpp"
#include "library/formats/structure_files.hpp"
#include "fuzz/fuzz_scratch.hpp"

using namespace orvl;

// Feeds one input through the structure reader, then the single-item readers, then a write and a
// second read. No result is compared, so only a crash or a sanitizer report marks a failure; input
// refused by the first read ends early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  orvl_fuzz::Structure_Read s;
  if (!orvl_fuzz::Read_Structure(data, size, "CIF", orvl_fuzz::Phase_Of(data, size), s)) return 0;
  Cell_Type& cell = s.cell;
  Space_Group_Type& group = s.group;
  Atom_Site_List_Type& atoms = s.atoms;

  const std::vector<std::string>& lines = s.file.Text_Lines;
  const auto n = static_cast<int32_t>(lines.size());
  // Line numbers count from 1, so the range start to n covers the whole text. start is set back to
  // 1 before each later reader, so that none depends on where the previous call left it.
  int32_t start = 1, count = 0, z = 0;
  float value = 0, sigma = 0;
  std::string text;
  std::vector<std::string> texts;
  std::vector<float> amounts;
  Get_CIF_Wavelength(lines, start, n, value);
  start = 1;
  Get_CIF_Pressure(lines, start, n, value, sigma);
  start = 1;
  Get_CIF_Temperature(lines, start, n, value, sigma);
  start = 1;
  Get_CIF_Z(lines, start, n, z);
  start = 1;
  Get_CIF_Chemical_Name(lines, start, n, text);
  start = 1;
  Get_CIF_Title(lines, start, n, text);
  start = 1;
  Get_CIF_Formula(lines, start, n, count, texts, amounts);
  start = 1;
  Get_CIF_Hall_Symbol(lines, start, n, text);
  start = 1;
  Get_CIF_HM_Symbol(lines, start, n, text);
  start = 1;
  Get_CIF_Symmetry_Operators(lines, start, n, count, texts);

  // Tested after the item readers, so an error still set by then also skips the round trip, as
  // does a structure without atoms.
  if (!Formats_Error() && atoms.Atom_Count > 0) {
    static const std::string path = orvl_fuzz::Scratch_File("orvl_fuzz_cif.cif");
    Write_CIF_Submission_Form(path, 2, "fuzz", cell, group, atoms);
    // Reads back into the same cell, group and atoms that were just written, through references
    // into s.
    Readn_Set_Crystal_Structure(path, cell, group, atoms, "CIF");
  }
  return 0;
}
