// structure_files_qkd_writer.cpp
// QKD files written on an open unit: header, cell and space group, the atom
// block with anisotropic lines, and the MOLEX blocks of molecular crystals; the
// QKD readers read every line back.
#include <algorithm>
#include <cmath>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace {

// Writes a crystal structure as text records on a unit that the caller has opened. Both Write_QKD
// overloads begin with the same header; a plain atom list then goes through Write_QKD_Atoms, a
// molecular crystal through its free atoms and then its molecules. The two paths share
// Write_Atom_Block, which puts the anisotropic lines of an atom straight after its own line.
// Counts are limited to what the arrays hold before they are indexed, and numbers with a sigma
// pass through Field_Text, so columns keep a fixed width.
constexpr std::size_t Value_Text_Length = 30;
constexpr std::size_t Atom_Field = 14;
constexpr std::size_t Cell_Field = 16;

/// The first `field` characters of the value(sigma) text of a number.
std::string Field_Text(float value, float sigma, std::size_t field) {
  std::string text;
  SetNum_Std(value, sigma, text, Value_Text_Length);
  return Pad_Text(text, field);
}

// Gives 6 x 14 = 84 characters in the stored order of the tensor, which Move_Structure reads for
// beta as 11, 22, 33, 12, 13, 23.
std::string Six_Fields(const Tensor_Six& v, const Tensor_Six& s) {
  std::string line;
  for (std::size_t k = 0; k < 6; ++k) line += Field_Text(v[k], s[k], Atom_Field);
  return line;
}

void Write_Header(int32_t unit, const Cell_Type& cell, const Space_Group_Type& group,
                  std::optional<std::string_view> title) {
  // Only an absent title drops the record; an empty one still writes the keyword.
  if (title) Write_Record(unit, "TITLE " + Trim_Text(*title));
  Write_Record(unit, "!  Automatically generated QKD file (Write_QKD)");
  Write_Record(unit, "!         a               b               c            alpha           beta            gamma");
  std::string line = "Cell ";
  for (std::size_t k = 0; k < 3; ++k) line += Field_Text(cell.Cell_Len[k], cell.Cell_Len_Sig[k], Cell_Field);
  for (std::size_t k = 0; k < 3; ++k) line += Field_Text(cell.Cell_Ang[k], cell.Cell_Ang_Sig[k], Cell_Field);
  Write_Record(unit, line);
  Write_Record(unit, Fortran_Write("(a,i3)", "!     Space Group # ", group.Number));
  // A group without operators (Multiplicity below 1) also takes this path, since it has nothing to
  // write as generators.
  if (HM_Setting_Row(group.HM_Symbol) > 0 || group.Multiplicity < 1) {
    Write_Record(unit, "Spgr  " + Pad_Text(group.HM_Symbol, 20));
    return;
  }
  // A group that no tabulated symbol names is written as generators, which read back: the
  // reduced operators, the inversion and the centring translations.
  Write_Record(unit, "!     Generators of the group (no tabulated symbol names it)");
  // The indices below rely on the order of Op_Texts: reduced operators first, the inversion next,
  // then one block per centring translation. With Num_Ops 4, a centric group, Num_Lattice 2 and
  // Multiplicity 16, the block is 8 and the indices are 0 to 3, 4 and 8.
  const auto reduced = static_cast<std::size_t>(std::max(group.Num_Ops, 1));
  std::vector<std::size_t> generators;
  for (std::size_t k = 0; k < reduced; ++k) generators.push_back(k);
  if (group.Centric_Code != 1) generators.push_back(reduced);
  const std::size_t block = static_cast<std::size_t>(group.Multiplicity / std::max(group.Num_Lattice, 1));
  // Starts at 1 because block 0 is already covered by the reduced operators; the first entry of
  // each later block stands for its centring.
  for (int32_t c = 1; c < group.Num_Lattice; ++c) generators.push_back(static_cast<std::size_t>(c) * block);
  for (const std::size_t k : generators)
    if (k < group.Op_Texts.size()) Write_Record(unit, "GEN " + Trim_Text(group.Op_Texts[k]));
}

// The tensor is written in the kind it is stored in, and a kind other than the three tested writes
// nothing. The converted tensor goes on a "!" line and needs the cell, so a null cell leaves out
// that line alone.
void Write_Aniso_Lines(int32_t unit, const Atom_Site_Type& a, const Cell_Type* cell) {
  if (a.Aniso_Kind == "beta") {
    Write_Record(unit, "Beta   " + Six_Fields(a.Aniso, a.Aniso_Sigma));
    if (cell) Write_Record(unit, "!U_ij  " + Six_Fields(Beta_To_U(a.Aniso, *cell), Beta_To_U(a.Aniso_Sigma, *cell)));
  } else if (a.Aniso_Kind == "u_ij") {
    Write_Record(unit, "U_ij  " + Six_Fields(a.Aniso, a.Aniso_Sigma));
    if (cell) Write_Record(unit, "!Beta  " + Six_Fields(U_To_Beta(a.Aniso, *cell), U_To_Beta(a.Aniso_Sigma, *cell)));
  } else if (a.Aniso_Kind == "b_ij") {
    // Written as the reader takes it back: a B_ij line.
    Write_Record(unit, "B_ij  " + Six_Fields(a.Aniso, a.Aniso_Sigma));
    if (cell) Write_Record(unit, "!Beta  " + Six_Fields(B_To_Beta(a.Aniso, *cell), B_To_Beta(a.Aniso_Sigma, *cell)));
  }
}

/// The atom block: header comment, one line per atom and its anisotropic lines.
void Write_Atom_Block(int32_t unit, const std::vector<Atom_Site_Type>& atoms, int32_t count, const Cell_Type* cell) {
  // A negative count becomes 0 and one beyond the vector becomes its size; the 64-bit type lets
  // both be compared without narrowing.
  const auto n_atoms = static_cast<std::size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(atoms.size())));
  std::size_t longest = 0;
  for (std::size_t i = 0; i < n_atoms; ++i) longest = std::max(longest, Len_Trim(atoms[i].Label));
  // The shift stays 4 less than the label width, so the heading moves with the column: a longest
  // label of 4 gives 1 and 5, one of 8 gives 5 and 9.
  const std::size_t shift = longest < 5 ? 1 : longest - 3;
  const std::size_t width = longest < 5 ? 5 : longest + 1;

  Write_Record(unit, "!     " + std::string(shift, ' ') +
                         "Atom  Type     x/a           y/b           z/c           Biso          Occ           "
                         "Spin    Charge    Info");
  for (std::size_t i = 0; i < n_atoms; ++i) {
    const Atom_Site_Type& a = atoms[i];
    // Padding to the common width comes before the right adjustment, so labels of different
    // lengths end in the same column.
    std::string line = "Atom   " + Adjust_Right(Pad_Text(Trim_Text(a.Label), width)) + "  " +
                       Pad_Text(a.Chem_Symbol, 2) + "   ";
    for (std::size_t k = 0; k < 3; ++k) line += Field_Text(a.Pos[k], a.Pos_Sigma[k], Atom_Field);
    line += Field_Text(a.Biso, a.Biso_Sigma, Atom_Field);
    line += Field_Text(a.Occ, a.Occ_Sigma, Atom_Field);
    line += Fortran_Write("(2f8.2)", a.Moment, a.Charge);
    line += "   # " + Pad_Text(a.Info, Atom_Info_Length);
    Write_Record(unit, line);
    if (a.Thermal_Kind == "aniso") Write_Aniso_Lines(unit, a, cell);
  }
}

/// An integer code of a refinement code held as a real (0 when it is not a number).
int32_t Code_Of(float code) {
  // The bound lies below the largest int32_t (2147483647), so the rounded value fits: 2.5e9 gives
  // 0, as do NaN and the infinities.
  if (!std::isfinite(code) || std::fabs(code) > 2.0e9f) return 0;
  return Nint(code);
}

void Write_Molecule(int32_t unit, const Molecule_Type& m) {
  Write_Record(unit, "");
  const std::string kind = Pad_Text(m.Coordinates_Type, 1);
  Write_Record(unit, Fortran_Write("(a,i3)", "MOLEX  ", m.N_Atoms) + "  " + Trim_Text(m.Molecule_Name) + "  " + kind);
  Write_Record(unit, "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal");
  // The position line must keep its eight words for the reader: a blank convention
  // is written as the polar one, a blank tensor kind as "---" (no tensors).
  const std::string convention = Is_Blank(m.Angle_Convention) ? std::string("P") : Pad_Text(m.Angle_Convention, 1);
  // Padding to three characters makes tls[0] to tls[2] valid below. Letters count by position and
  // in upper case: "TL" writes the T and L tensors and no S.
  const std::string tls = Is_Blank(m.TLS_Kind) ? std::string("---") : Pad_Text(m.TLS_Kind, 3);
  Write_Record(unit, Fortran_Write("(6f11.5)", m.Centre, m.Orient_Angles) + std::string(6, ' ') + convention +
                         std::string(10, ' ') + tls);
  // Centre codes take places 0 to 2 and orientation codes 3 to 5, matching the order of the values
  // on the position line.
  std::array<int32_t, 6> codes{};
  for (std::size_t k = 0; k < 3; ++k) {
    codes[k] = Code_Of(m.Centre_Codes[k]);
    codes[k + 3] = Code_Of(m.Orient_Codes[k]);
  }
  Write_Record(unit, Fortran_Write("(6i10)", codes) + "  " + " ! Refinemencodes");
  // The tensors that the kind announces follow with their codes, as the reader expects them.
  if (tls[0] == 'T') {
    Write_Record(unit, Fortran_Write("(6f11.5)", m.T_Tensor));
    Write_Record(unit, Fortran_Write("(6f11.5)", m.T_Codes));
  }
  if (tls[1] == 'L') {
    Write_Record(unit, Fortran_Write("(6f11.5)", m.L_Tensor));
    Write_Record(unit, Fortran_Write("(6f11.5)", m.L_Codes));
  }
  if (tls[2] == 'S') {
    Write_Record(unit, Fortran_Write("(9f11.5)", m.S_Tensor));
    Write_Record(unit, Fortran_Write("(9f11.5)", m.S_Codes));
  }
  // The kind selects only this heading; the coordinates are written as stored whatever it is. A
  // blank or other letter takes the general heading.
  switch (Upper_Case(kind)[0]) {
    case 'C':
      Write_Record(unit, "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ");
      break;
    case 'F':
      Write_Record(unit, "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ");
      break;
    case 'S':
      Write_Record(unit, "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ");
      break;
    case 'Z':
      Write_Record(unit, "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ");
      break;
    default:
      Write_Record(unit, "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ");
      break;
  }
  const auto n = static_cast<std::size_t>(std::max(m.N_Atoms, 0));
  // Every array is indexed up to n below, so if one is shorter no atom line is written and the
  // block ends at its heading.
  if (m.Atom_Name.size() < n || m.Atom_Species.size() < n || m.Atom_Coords.size() < n || m.Atom_Connect.size() < n ||
      m.Atom_Biso.size() < n || m.Atom_Occ.size() < n)
    return;
  for (std::size_t i = 0; i < n; ++i) {
    Write_Record(unit, Pad_Text(m.Atom_Name[i], Molecule_Atom_Name_Length) + "  " +
                           Pad_Text(m.Atom_Species[i], Molecule_Species_Length) +
                           Fortran_Write("(3f12.5,3i4,2f12.5)", m.Atom_Coords[i], m.Atom_Connect[i], m.Atom_Biso[i],
                                         m.Atom_Occ[i]));
  }
}

}  // namespace

void Write_QKD(int32_t unit, const Cell_Type& cell, const Space_Group_Type& group, const Atom_Site_List_Type& atoms,
               std::optional<std::string_view> title) {
  Write_Header(unit, cell, group, title);
  Write_QKD_Atoms(atoms, unit, &cell);
}

// Free atoms are optional here: without them the molecules follow the header directly, with no "No
// atoms" line.
void Write_QKD(int32_t unit, const Molecular_Crystal_Type& crystal, std::optional<std::string_view> title) {
  Write_Header(unit, crystal.Cell, crystal.SpG, title);
  Write_QKD_Atoms_Molecules(crystal, unit);
}

void Write_QKD_Atoms(const Atom_Site_List_Type& atoms, int32_t unit, const Cell_Type* cell) {
  if (atoms.Atom_Count <= 0) {
    Write_Record(unit, "!  No atoms ...");
    return;
  }
  Write_Atom_Block(unit, atoms.Atoms, atoms.Atom_Count, cell);
}

// Writes the free atoms alone; the molecules of the crystal are left to Write_QKD_Atoms_Molecules.
void Write_QKD_Atoms(const Molecular_Crystal_Type& crystal, int32_t unit) {
  if (crystal.N_Free <= 0) {
    Write_Record(unit, "!  No atoms ...");
    return;
  }
  Write_Atom_Block(unit, crystal.Free_Atoms, crystal.N_Free, &crystal.Cell);
}

void Write_QKD_Atoms_Molecules(const Molecular_Crystal_Type& crystal, int32_t unit) {
  if (crystal.N_Free > 0) Write_Atom_Block(unit, crystal.Free_Atoms, crystal.N_Free, &crystal.Cell);
  // A negative N_Mol counts as 0, and one larger than the vector stops at its last molecule.
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(crystal.N_Mol, 0)), crystal.Mol.size());
  for (std::size_t k = 0; k < n; ++k) Write_Molecule(unit, crystal.Mol[k]);
}

}  // namespace orvl
