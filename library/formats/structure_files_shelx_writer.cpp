// structure_files_shelx_writer.cpp
// SHELX instruction files for a Patterson or direct-methods solution or for a
// least-squares refinement, with the cell, lattice type and symmetry of the
// structure.
#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

constexpr int32_t SHELX_Unit = 61;
constexpr std::size_t Operator_Text_Length = 50;

/// The SHELX lattice number of a Bravais-lattice letter.
int32_t Lattice_Number(std::string_view letter) {
  static constexpr std::string_view letters = "PIRFABC";
  const std::size_t at = letter.empty() ? std::string_view::npos : letters.find(letter[0]);
  return at == std::string_view::npos ? 1 : static_cast<int32_t>(at) + 1;
}

}  // namespace

namespace {

/// Closes the unit of a file written here; a file whose records did not all reach it
/// (a full disk) is an error naming it, as one that could not be opened.
void Close_Written_File(int32_t unit, const std::string& file_name) {
  if (Close_Unit(unit) != Iostat_OK) Set_Formats_Error("Error writing the file: " + Trim_Text(file_name));
}

}  // namespace

void Write_SHELX_Template(const std::string& File_Name, int32_t Job_Code, std::string_view Title, float Wavelength,
                          int32_t Z_Formula, const Cell_Type& cell, const Space_Group_Type& group,
                          const Atom_Site_List_Type& atoms) {
  int32_t unit = Unit_Of_File(File_Name);
  if (unit >= 0)
    Close_Unit(unit);
  else
    unit = SHELX_Unit;
  if (Open_Unit(unit, File_Name, Unit_Status::Replace, Unit_Action::Write, Unit_Position::Rewind) != Iostat_OK) {
    Set_Formats_Error("Error opening the file: " + Trim_Text(File_Name));
    return;
  }
  Write_Record(unit, "TITL " + Trim_Text(Title));
  Write_Record(unit, Fortran_Write("(a,f8.5,3f9.4,3f7.3)", "CELL ", Wavelength, cell.Cell_Len, cell.Cell_Ang));
  Write_Record(unit, Fortran_Write("(a,i3,a,3f8.4,3f7.3)", "ZERR ", Z_Formula, "     ", cell.Cell_Len_Sig,
                                   cell.Cell_Ang_Sig));
  const int32_t lattice = Lattice_Number(group.Lattice_Letter);
  switch (group.Centric_Code) {
    case 2: Write_Record(unit, Fortran_Write("(a,i2)", "LATT ", lattice)); break;
    case 1: Write_Record(unit, Fortran_Write("(a,i2)", "LATT ", -lattice)); break;
    default:
      Write_Record(unit, " ERROR: Origin not at -1 ");
      Close_Written_File(unit, File_Name);
      return;
  }
  const int32_t reduced = std::min<int32_t>(group.Num_Ops, static_cast<int32_t>(group.Op_Texts.size()));
  for (int32_t k = 2; k <= reduced; ++k)
    Write_Record(unit, "SYMM " + Upper_Case(Pad_Text(group.Op_Texts[Slot(k)], Operator_Text_Length)));
  Write_Record(unit, "SFAC ");
  Write_Record(unit, "UNIT ");
  switch (Job_Code) {
    case 0: Write_Record(unit, "PATT "); break;
    case 1: Write_Record(unit, "TREF "); break;
    case 2: {
      for (std::string_view line : {"L.S. 10", "FVAR 1.0", "WGHT 0.2", "FMAP 2"}) Write_Record(unit, line);
      const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(atoms.Atom_Count, 0)), atoms.Atoms.size());
      for (std::size_t i = 0; i < n; ++i) {
        const Atom_Site_Type& a = atoms.Atoms[i];
        Write_Record(unit, Pad_Text(a.Label, 4) + Fortran_Write("(i3,4f11.5)", 0, a.Pos, a.Occ + 10.0f));
      }
      break;
    }
    default: break;
  }
  Write_Record(unit, "HKLF 4");
  Write_Record(unit, "END ");
  // Closed here, so that the file is complete on disk when the routine returns.
  Close_Written_File(unit, File_Name);
}

}  // namespace orvl
