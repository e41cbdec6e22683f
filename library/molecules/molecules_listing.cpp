// molecules_listing.cpp
// The listing of one molecule: its name, kind and size, the placement and
// thermal-motion tensors of a molecule placed in a crystal, the atom table with
// the refinement codes that are set, the geometrical centre and the matrix of
// its orientation.
#include <cmath>
#include <string>
#include <string_view>

#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace molecules_detail;

namespace {

constexpr double Deg_To_Rad = 0.017453292519943295;
// The label is 43 characters wide, like the labels of the centre, the angles and the T and L
// tensors, so each code is printed right under its value. A change in one label has to keep that
// width.
constexpr std::string_view Codes_Label = "                         Refinement codes: ";

/// The kind letter in upper case, blank when none is set.
char Kind_Of(const Molecule_Type& m) {
  // Only the first letter counts, so "fractional" and "F" give the same kind. The blank returned
  // for an empty kind leads to the default cases of the two switches below.
  return m.Coordinates_Type.empty() ? ' ' : Upper_Case(m.Coordinates_Type.substr(0, 1))[0];
}

std::string Description_Line(char kind) {
  const std::string head = "            Type of Molecular description: ";
  switch (kind) {
    case 'C': return head + "CARTESIAN COORDINATES";
    case 'F': return head + "FRACTIONAL COORDINATES";
    case 'S': return head + "SPHERICAL COORDINATES";
    case 'Z': return head + "Z-MATRIX";
    default: return head + "UNKNOWN ";
  }
}

/// The column head of the atom table; the placed molecule's head adds Biso and Occ.
std::string Column_Head(char kind, bool placed) {
  // The five heads are each 61 characters long with N1 at the same place, which keeps the Biso and
  // Occ titles in position for every kind. An unknown kind still gets a neutral head, because the
  // table is written for it as well.
  std::string head;
  switch (kind) {
    case 'C': head = "Atom    Type        XC          YC          ZC    N1  N2  N3 "; break;
    case 'F': head = "Atom    Type        X           Y           Z     N1  N2  N3 "; break;
    case 'S': head = "Atom    Type    distance      Theta       Phi     N1  N2  N3 "; break;
    case 'Z': head = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 "; break;
    default: head = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 "; break;
  }
  if (placed) head += "     Biso        Occ ";
  return head;
}

void Write_Placement(int32_t unit, const Molecule_Type& m) {
  Unit_Write(unit, "(a,3f11.5)", "         Fractional coordinates of centre: ", m.Centre);
  Unit_Write(unit, "(a,3f11.5)", Codes_Label, m.Centre_Codes);
  // Only an exact "E" selects the Euler label; an empty or lower-case convention is listed as
  // polar.
  const std::string_view label = m.Angle_Convention == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                                           : "   Orientation POLAR angles (PHI,THE,CHI): ";
  // The stored angles are in degrees and are repeated in radians on the same line: 90 is followed
  // by 1.57080.
  const std::array<double, 3> radians = {m.Orient_Angles[0] * Deg_To_Rad, m.Orient_Angles[1] * Deg_To_Rad,
                                         m.Orient_Angles[2] * Deg_To_Rad};
  Unit_Write(unit, "(a,3f11.5,a,3f9.5,a)", label, m.Orient_Angles, " (radians:", radians, ")");
  Unit_Write(unit, "(a,3f11.5)", Codes_Label, m.Orient_Codes);

  // Padding lets the three letters be tested by place even when the text is shorter. The place
  // matters: "TL" lists the T and L tensors, while a lone "S" stands in the place of the T and
  // lists nothing.
  const std::string tls = Pad_Text(m.TLS_Kind, Molecule_TLS_Kind_Length);
  if (tls[0] == 'T') {
    Unit_Write(unit, "(a,6f11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", m.T_Tensor);
    Unit_Write(unit, "(a,6f11.5)", Codes_Label, m.T_Codes);
  }
  if (tls[1] == 'L') {
    Unit_Write(unit, "(a,6f11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", m.L_Tensor);
    Unit_Write(unit, "(a,6f11.5)", Codes_Label, m.L_Codes);
  }
  if (tls[2] == 'S') {
    // The S tensor is listed with all nine components, not six as for T and L. Its codes therefore
    // stand to the right of the values in each row instead of on a line below.
    constexpr std::string_view rows[3] = {"       S-tensor             (S11,S12,S13): ",
                                          "     + Refinement codes     (S21,S22,S23): ",
                                          "                            (S31,S32,S33): "};
    for (std::size_t r = 0; r < 3; ++r)
      Unit_Write(unit, "(a,3f11.5,5x,3f11.5)", rows[r], m.S_Tensor[r], m.S_Codes[r]);
  }
}

// The size alone decides, so a negative code counts as set; anything up to 1.0e-5 either way
// counts as none.
bool Code_Is_Set(float code) { return std::fabs(code) > 1.0e-5f; }

/// The atom table; the sums of the coordinates of the atoms that count for the centre.
Mol_Vector Write_Atoms(int32_t unit, const Molecule_Type& m) {
  Mol_Vector sums{};
  // Arrays that do not match N_Atoms cannot be walked together, so the table body is left out and
  // the sums stay zero. Write_Molecule makes the same check before it shows a centre.
  if (!Atom_Arrays_Fit(m)) return sums;
  // Atoms of these species stand for no atom and stay out of the centre.
  const std::string skipped = m.In_Crystal ? "ZE" : "DU";
  for (std::size_t i = 0; i < m.Atom_Coords.size(); ++i) {
    const std::string label = Pad_Text(m.Atom_Name[i], Molecule_Atom_Name_Length);
    const std::string species = Pad_Text(m.Atom_Species[i], Molecule_Species_Length);
    // The placed form adds Biso and Occ to the line, matching the two titles that Column_Head
    // appends under the same flag.
    if (m.In_Crystal) {
      Unit_Write(unit, "(t29,a,2x,a,3f12.5,3i4,2f12.5)", label, species, m.Atom_Coords[i], m.Atom_Connect[i],
                 m.Atom_Biso[i], m.Atom_Occ[i]);
    } else {
      Unit_Write(unit, "(t29,a,2x,a,3f12.5,3i4)", label, species, m.Atom_Coords[i], m.Atom_Connect[i]);
    }
    // Both sides are padded to the same length, so a species stored with or without trailing
    // blanks compares equal. The comparison is case-sensitive: "Du" is not skipped.
    if (species != Pad_Text(skipped, Molecule_Species_Length))
      for (std::size_t k = 0; k < 3; ++k) sums[k] += m.Atom_Coords[i][k];
    if (!m.In_Crystal) continue;
    const auto& codes = m.Atom_Coord_Codes[i];
    // One set code is enough to print the whole line, with the unset ones shown by their stored
    // values. The 12 blanks in the format step over the three 4-wide reference columns, which have
    // no codes.
    if (Code_Is_Set(codes[0]) || Code_Is_Set(codes[1]) || Code_Is_Set(codes[2]) || Code_Is_Set(m.Atom_Biso_Code[i]) ||
        Code_Is_Set(m.Atom_Occ_Code[i]))
      Unit_Write(unit, "(t41,3f12.5,12x,2f12.5)", codes, m.Atom_Biso_Code[i], m.Atom_Occ_Code[i]);
  }
  return sums;
}

}  // namespace

// The parts are written in a fixed order, and the placement block appears only for a molecule in a
// crystal. The record itself is not changed.
void Write_Molecule(const Molecule_Type& molecule, std::optional<int32_t> unit_given) {
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  const std::string name = Trim_Text(molecule.Molecule_Name);
  const char kind = Kind_Of(molecule);
  Write_Record(unit, "");
  Write_Record(unit, "");
  Write_Record(unit, " =>  MOLECULE of name :  " + name);
  Write_Record(unit, Description_Line(kind));
  Unit_Write(unit, "(a,i3)", "                          Number of atoms: ", molecule.N_Atoms);
  if (molecule.In_Crystal) Write_Placement(unit, molecule);
  Unit_Write(unit, "(t29,a)", Column_Head(kind, molecule.In_Crystal));

  // One pass both prints the atoms and adds up their coordinates, so this call must come before
  // the centre is worked out. The sums are used only for Cartesian and fractional kinds, since
  // adding distances and angles gives no position.
  Mol_Vector centre = Write_Atoms(unit, molecule);
  // A molecule without atoms has no centre to show.
  if ((kind == 'C' || kind == 'F') && molecule.N_Atoms > 0 && Atom_Arrays_Fit(molecule)) {
    const auto n = static_cast<float>(molecule.N_Atoms);
    for (auto& c : centre) c /= n;
    Write_Record(unit, "");
    Write_Record(unit, "");
    Unit_Write(unit, "(a,3f10.5)", "  => Geometrical centre of molecule ( " + name + " ):", centre);
  }
  Write_Record(unit, "");
  // The matrix is listed for every kind, also for a molecule that is not placed in a crystal, and
  // is shown as stored rather than rebuilt from the angles.
  Write_Record(unit, "  => Euler Matrix of molecule ( " + name + " ):");
  for (const auto& row : molecule.Orient_Matrix) Unit_Write(unit, "(t29,3f10.5)", row);
}

}  // namespace orvl
