// molecules_crystal.cpp
// The molecular crystal as a whole: the reader of a free-atom block of keyword
// input, the table of free atoms, the report of the crystal (cell, space group,
// free atoms and molecules) and the reset of the record.
#include <algorithm>
#include <string>
#include <vector>

#include "library/molecules/molecules.hpp"
#include "library/molecules/molecules_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace molecules_detail;

namespace {

// Leading blanks count towards this width, because Next_Line cuts the record before it shifts the
// text left. A line indented by 10 blanks keeps at most 70 characters of text, and a word beyond
// column 80 is not seen at all.
constexpr std::size_t Free_Atom_Buffer = 80;
constexpr std::size_t Free_Atom_Label_Length = 6;
constexpr int32_t Free_Atom_Numbers = 5;

/// The next line of the unit, left-adjusted and cut to the buffer; false at the
/// end of the file or on a read failure.
bool Next_Line(int32_t unit, std::string& buffer) {
  std::string raw;
  // On failure the buffer keeps the text of the previous line, so callers go by the return value
  // and not by the buffer.
  if (Read_Record(unit, raw) != Iostat_OK) return false;
  buffer = Trim_Text(Adjust_Left(raw.substr(0, std::min(raw.size(), Free_Atom_Buffer))));
  return true;
}


/// The numbers of an atom line beyond the first five are not read.
int32_t Atom_Numbers(const Line_Numbers& n) { return std::min(n.count, Free_Atom_Numbers); }

/// Lines 1 to 6 of the free-atom table.
void Write_Free_Atoms(const std::vector<Atom_Site_Type>& atoms, int32_t n_atoms, int32_t unit) {
  // The count is held to the records that exist: a count of 10 over 4 records lists 4, and a
  // negative count lists none. The heading is written in either case.
  const int32_t n = std::clamp<int64_t>(n_atoms, 0, static_cast<int64_t>(atoms.size()));
  Write_Record(unit, " ");
  Unit_Write(unit, "(a,i4)", " => Number of Free Atoms: ", n);
  Write_Record(unit, " ");
  Unit_Write(unit, "(t5,a)", " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  Unit_Write(unit, "(t5,a)", std::string(68, '='));
  for (int32_t i = 0; i < n; ++i) {
    const Atom_Site_Type& a = atoms[static_cast<std::size_t>(i)];
    // Occ is printed before Biso here, while an input line of the block gives Biso as its fourth
    // number and Occ as its fifth.
    Unit_Write(unit, "(t5,a,t16,a,t21,5f11.4)", Pad_Text(a.Label, Atom_Label_Length),
               Pad_Text(a.Chem_Symbol, Atom_Chem_Length), a.Pos, a.Occ, a.Biso);
  }
}

}  // namespace

// Reading starts at the current position of the unit and ends after the last atom or its codes.
// Failures are reported through the module's error state alone, and atoms stored before a failure
// stay in the array.
void Read_Free_Atom_Block(int32_t unit, std::vector<Atom_Site_Type>& atoms, int32_t& n_free) {
  Clear_Molecules_Error();
  std::string line;
  // Four characters in any case decide, so "Atoms 12" opens the block as well as "ATOM 12". Lines
  // before it, blank ones included, are passed over.
  do {
    if (!Next_Line(unit, line)) {
      Set_Molecules_Error("Atoms Information not found in file! ");
      return;
    }
  } while (Upper_Case(line.substr(0, 4)) != "ATOM");

  Cut_First_Word(line);
  const Line_Numbers count = Read_Numbers(line);
  // With the keyword cut off, exactly one number may remain: "ATOM 12" is accepted, "ATOM" or
  // "ATOM 12 3" is refused.
  if (count.count != 1) {
    Set_Molecules_Error("Number of Free atoms not found in file! ");
    return;
  }
  const int32_t n = count.integer[0];
  // The count is handed back before the later checks. After an error it may therefore exceed the
  // number of atoms filled, and the error state has to be looked at first.
  n_free = n;
  // A count of zero or less is a valid empty block: no error is set and the array is left alone.
  if (n < 1) return;
  // The array is not resized here; the caller sizes it beforehand. Records beyond the count keep
  // their contents.
  if (static_cast<std::size_t>(n) > atoms.size()) {
    Set_Molecules_Error("The free atoms array holds " + std::to_string(atoms.size()) + " records, fewer than the " +
                        std::to_string(n) + " atoms of the block ");
    return;
  }

  for (int32_t i = 1; i <= n; ++i) {
    Atom_Site_Type& a = atoms[Slot(i)];
    if (!Next_Line(unit, line)) {
      Set_Molecules_Error("Free atoms Information was incomplete ");
      return;
    }
    std::string word;
    int32_t remaining = 0;
    // Each cut shortens the line, so the label and then the species are gone before the numbers
    // are read. Digits in a label such as C1 thus cannot be taken for a coordinate.
    Cut_First_Word(line, remaining, word);
    a.Label = Trim_Text(word).substr(0, Free_Atom_Label_Length);
    Cut_First_Word(line, remaining, word);
    a.Chem_Symbol = Trim_Text(Trim_Text(word).substr(0, Molecule_Species_Length).substr(0, Atom_Chem_Length));

    // The upper-case copy lets "vary" match in any case, and the text from that word on is dropped
    // before the numbers are read. After label and species, "0.1 0.2 0.3 1.5 vary" gives a
    // position, Biso 1.5 and the default Occ 1.0, and a codes line is then expected.
    std::string rest = Upper_Case(line);
    const std::size_t vary = rest.find("VARY");
    const bool codes_follow = vary != std::string::npos;
    if (codes_follow) rest = rest.substr(0, vary);
    const Line_Numbers v = Read_Numbers(rest);
    const int32_t count_read = Atom_Numbers(v);
    // The position is taken whole or not at all: two numbers give the default vector, not a partly
    // filled one.
    a.Pos = count_read >= 3 ? Atom_Vector{v.r(1), v.r(2), v.r(3)} : Atom_Vector{};
    a.Biso = count_read >= 4 ? v.r(4) : 0.0f;
    a.Occ = count_read >= 5 ? v.r(5) : 1.0f;
    // Without VARY the next record is already the next atom, and the multipliers keep the values
    // they had.
    if (!codes_follow) continue;

    // Lines opening with '!' are passed over only between an atom line and its codes. Elsewhere in
    // the block the next record is taken as an atom line.
    do {
      if (!Next_Line(unit, line)) {
        Set_Molecules_Error("Error reading the refinement codes of free atoms ");
        return;
      }
    } while (!line.empty() && line[0] == '!');
    const Line_Numbers codes = Read_Numbers(line);
    // Three codes belong to the position, five add Biso and then Occ. With three, the Biso and Occ
    // multipliers are left as they were.
    if (codes.count != 3 && codes.count != 5) {
      Set_Molecules_Error("Error reading the refinement codes of free atoms  ");
      return;
    }
    a.Pos_Multiplier = {codes.r(1), codes.r(2), codes.r(3)};
    if (codes.count == 5) {
      a.Biso_Multiplier = codes.r(4);
      a.Occ_Multiplier = codes.r(5);
    }
  }
}

void List_Free_Atoms(const std::vector<Atom_Site_Type>& atoms, int32_t n_atoms, std::optional<int32_t> unit) {
  Write_Free_Atoms(atoms, n_atoms, unit.value_or(Std_Output_Unit));
}

void Report_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::optional<int32_t> unit_given) {
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  Write_Record(unit, "");
  Write_Record(unit, "");
  Write_Record(unit, "      Molecular Crystal Information  ");
  Write_Record(unit, "      ----------------------------- ");
  Write_Record(unit, " ");
  Write_Cell_Info(crystal.Cell, unit);
  Write_Record(unit, " ");
  Write_Record(unit, " ");
  Write_SpaceGroup_Info(crystal.SpG, unit);
  Write_Record(unit, " ");
  if (crystal.N_Free > 0) {
    Write_Record(unit, " ");
    Write_Free_Atoms(crystal.Free_Atoms, crystal.N_Free, unit);
    Write_Record(unit, " ");
  }
  // As in the free-atom table, the stated count cannot lead past the molecules actually stored.
  const int32_t n_mol = std::clamp<int64_t>(crystal.N_Mol, 0, static_cast<int64_t>(crystal.Mol.size()));
  for (int32_t i = 0; i < n_mol; ++i) {
    Write_Record(unit, " ");
    Write_Molecule(crystal.Mol[static_cast<std::size_t>(i)], unit);
    Write_Record(unit, " ");
  }
}

void Reset_Molecular_Crystal(Molecular_Crystal_Type& crystal, std::optional<int32_t> n_free,
                             std::optional<int32_t> n_mol) {
  // The whole record goes back to its defaults first, so cell and space group are lost too. An
  // absent, zero or negative count then leaves its list in the default state, while a positive one
  // sets count and list size together.
  crystal = Molecular_Crystal_Type{};
  if (n_mol && *n_mol > 0) {
    crystal.N_Mol = *n_mol;
    crystal.Mol.assign(static_cast<std::size_t>(*n_mol), Molecule_Type{});
    for (auto& m : crystal.Mol) Init_Molecule(m);
  }
  if (n_free && *n_free > 0) {
    crystal.N_Free = *n_free;
    crystal.Free_Atoms.assign(static_cast<std::size_t>(*n_free), Atom_Site_Type{});
    for (auto& a : crystal.Free_Atoms) Init_Atom(a);
  }
}

}  // namespace orvl
