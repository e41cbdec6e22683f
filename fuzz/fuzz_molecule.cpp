// Fuzz target: MOLE/MOLEX blocks read one after the other from lines in memory,
// each molecule read then listed as atoms in every description (which runs the
// conversions between them) with its formula; and the same bytes read as a
// free-atom block from a file.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fuzz/fuzz_input.hpp"
#include "library/molecules/molecules.hpp"
#include "library/text/file_units.hpp"
#include "fuzz/fuzz_scratch.hpp"

using namespace orvl;

namespace {

const Cell_Type& Fuzz_Cell() {
  static const Cell_Type cell = [] {
    Cell_Type c;
    Set_Cell_Metrics({6.1f, 7.3f, 8.9f}, {81.5f, 97.2f, 112.8f}, c, "AB");
    return c;
  }();
  return cell;
}

void Convert_Every_Way(const Molecule_Type& molecule) {
  for (const char* kind : {"C", "F", "S", "Z"}) {
    Atom_Site_List_Type atoms;
    Clear_Molecules_Error();
    Molecule_to_Atom_List(molecule, atoms, kind, &Fuzz_Cell());
    if (!Molecules_Error() && atoms.Atom_Count != molecule.N_Atoms) __builtin_trap();
  }
  std::string formula;
  float weight = 0.0f;
  Get_Chemical_Formula(molecule, formula, &weight);
}

void Read_Free_Atoms(const uint8_t* data, std::size_t size) {
  static const std::string path = orvl_fuzz::Scratch_File("fuzz_molecule_free_atoms.txt");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const int unit = Find_Free_Unit_Number();
  if (Open_Unit(unit, path, Unit_Status::Old, Unit_Action::Read) != Iostat_OK) return;
  std::vector<Atom_Site_Type> atoms(8);
  int32_t n = 0;
  Read_Free_Atom_Block(unit, atoms, n);
  Close_Unit(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = orvl_fuzz::Lines_Of(data, size);
  const auto n = static_cast<int32_t>(lines.size());
  int32_t index = 1;
  for (int k = 0; k < 16 && index <= n; ++k) {
    Molecule_Type molecule;
    const int32_t before = index;
    Read_Molecule_Lines(lines, index, n, molecule);
    if (index < before) __builtin_trap();  // the reader must never go back
    if (!Molecules_Error() && molecule.N_Atoms <= 64) Convert_Every_Way(molecule);
    ++index;
  }
  Read_Free_Atoms(data, size);
  return 0;
}
