// structure_files_molecules.cpp
// Molecular crystals from structure files: the MOLE and MOLEX blocks of a QKD
// phase with the XYZ_FRAME lines that place them, and the entry point that reads
// a whole file into a Molecular_Crystal_Type.
#include <algorithm>

#include "library/atoms/structure_geometry.hpp"
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_range.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

/// A line that opens (or names) a molecule: not blank, not a comment, holding MOLE.
bool Is_Molecule_Line(const std::string& line) {
  const char first = Char_At(line, 1);
  return first != ' ' && first != '!' && Upper_Case(line).find("MOLE") != std::string::npos;
}

/// Places and orients the molecule by the three points of an XYZ_FRAME line; a line
/// whose points cannot be read, or do not span a frame, is ignored.
void Apply_Frame(const std::string& line, const Cell_Type& cell, Molecule_Type& molecule) {
  std::array<float, 9> p{};
  if (List_Read(Columns(line, 10, line.size()), p) != Iostat_OK) return;
  const Atom_Vector p1{p[0], p[1], p[2]}, p2{p[3], p[4], p[5]}, p3{p[6], p[7], p[8]};
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  if (!Get_Frame_From_Three_Points(p1, p2, p3, cell.Cr_Orth_cel, phi, theta, chi, nullptr, "D")) return;
  molecule.Orient_Angles = {phi, theta, chi};
  molecule.Centre = p3;
  Set_Euler_Matrix(molecule.Angle_Convention, phi, theta, chi, molecule.Orient_Matrix);
  molecule.In_Crystal = true;
  molecule.Orient_Matrix_Set = true;
}

}  // namespace

void Read_QKD_Molecules(const std::vector<std::string>& lines, int32_t n_lines, Molecular_Crystal_Type& crystal,
                        std::optional<int32_t> phase) {
  const int32_t n = Line_Range(lines, 1, n_lines).Last();
  const Phase_Range range = QKD_Phase_Range(lines, n, phase.value_or(1));
  const int32_t first = range[0], last = range[1];

  int32_t count = 0;
  for (int32_t i = first; i <= last; ++i)
    if (Is_Molecule_Line(Line_Of(lines, i))) ++count;
  if (count == 0) return;

  crystal.Mol.assign(static_cast<std::size_t>(count), Molecule_Type{});
  for (Molecule_Type& m : crystal.Mol) Init_Molecule(m);
  crystal.N_Mol = count;

  int32_t i = first;
  for (int32_t k = 1; k <= count; ++k) {
    int32_t j = i;
    while (j <= last && !Is_Molecule_Line(Line_Of(lines, j))) ++j;
    if (j > last) continue;
    Molecule_Type& molecule = crystal.Mol[Slot(k)];
    // The block reader examines lines from the index it is given: the molecule's own line.
    int32_t current = j;
    Read_Molecule_Lines(lines, current, last, molecule);
    if (Molecules_Error()) Set_Formats_Error(Molecules_Error_Text());
    else Clear_Formats_Error();
    if (Formats_Error()) {
      crystal.N_Mol = k - 1;
      crystal.Mol.resize(static_cast<std::size_t>(k - 1));
      return;
    }
    i = current + 1;
    for (int32_t l = i; l <= last; ++l) {
      const std::string& line = Line_Of(lines, l);
      if (Upper_Head(line, 9) == "XYZ_FRAME") {
        Apply_Frame(line, crystal.Cell, molecule);
        i = l + 1;
        break;
      }
      if (Upper_Head(line, 4) == "MOLE") {
        i = l;
        break;
      }
    }
  }
}

void Readn_Set_Molecular_Crystal(const std::string& file_name, Molecular_Crystal_Type& crystal,
                                 std::optional<std::string_view> mode, std::optional<int32_t> phase,
                                 Job_Information_Type* job, File_Lines_Type* file_lines,
                                 std::optional<std::string_view> car_type) {
  Clear_Formats_Error();
  if (job) *job = Job_Information_Type{};
  crystal = Molecular_Crystal_Type{};

  std::vector<std::string> lines;
  if (!Get_Working_Lines(file_name, file_lines, lines)) return;
  const auto n = static_cast<int32_t>(lines.size());

  Atom_Site_List_Type atoms;
  const std::string kind = Lower_Head(mode ? *mode : std::string_view(), 3);
  if (kind == "cif") {
    Read_CIF_Phase(lines, n, crystal.Cell, crystal.SpG, atoms, car_type, phase);
  } else if (kind == "pcr") {
    Read_PCR_Phase(lines, n, crystal.Cell, crystal.SpG, atoms, car_type, phase);
  } else if (kind == "shx") {
    Read_SHELX_Phase(lines, n, crystal.Cell, crystal.SpG, atoms, car_type);
  } else {
    Read_QKD_Phase(lines, n, crystal.Cell, crystal.SpG, atoms, car_type, phase, job);
    Read_QKD_Molecules(lines, n, crystal, phase);
  }

  if (Formats_Error()) return;
  crystal.N_Free = atoms.Atom_Count;
  if (crystal.N_Free >= 1) crystal.Free_Atoms = atoms.Atoms;
  const Cell_Vector& abc = crystal.Cell.Cell_Len;
  if (abc[0] > 0.0f && abc[1] > 0.0f && abc[2] > 0.0f)
    for (Molecule_Type& m : crystal.Mol) m.In_Crystal = true;
}

}  // namespace orvl
