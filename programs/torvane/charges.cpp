// charges.cpp
// What torvane adds to the charges of the bond-valence module: the oxidation numbers of a CIF
// file's "_atom_type_oxidation_number" rows, the mobile ion of the bond-valence-energy map, and
// the _fch.qkd file with the map instructions.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "programs/torvane/torvane.hpp"

namespace torvane {

using namespace orvl;

namespace {

constexpr std::string_view Oxidation_Header = "_atom_type_oxidation_number";
constexpr std::size_t Cif_Line_Length = 132;

/// A CIF line as the search sees it: cut at 132 characters and left-adjusted.
std::string Adjusted(const std::string& line) {
  return Adjust_Left(Pad_Text(line, Cif_Line_Length));
}

/// The charge on a row of the oxidation-number loop: its value after the symbol, a number in
/// any form of CIF ("2", "+2", "'-2'", "2.0e+00"), 0 when there is none or it is "?" or ".";
/// `bad` is that value when it is not finite or begins as a number but is none.
float Row_Charge(const std::string& row, std::string& bad) {
  std::size_t at = 0;
  std::string_view symbol, charge;
  if (!Next_CIF_Value(row, at, symbol) || !Next_CIF_Value(row, at, charge)) return 0.0f;
  const CIF_Number_Type q = Read_CIF_Number(charge);
  if (q.Kind == CIF_Number_Kind::Number) return q.Value;
  if (q.Kind == CIF_Number_Kind::Not_Finite) bad = charge;
  if (q.Kind == CIF_Number_Kind::Not_A_Number) bad = First_Damaged_Value_Word(charge, 1);
  return 0.0f;
}

/// Nearest integer, halves away from zero.
int32_t Nint(float x) { return static_cast<int32_t>(std::lround(x)); }

}  // namespace

std::string Set_Cif_Charges(Torvane_Run_Type& run) {
  const std::size_t n_atoms = run.A.Atoms.size();
  run.Symbols.assign(n_atoms, std::string(4, ' '));
  run.Symbol_Charges.assign(n_atoms, 0.0f);
  std::size_t m = 0;
  std::vector<std::size_t> symbol_of(n_atoms, 0);
  for (std::size_t i = 0; i < n_atoms; ++i) {
    const std::string s = Pad_Text(run.A.Atoms[i].Scat_Symbol, 4);
    std::size_t v = 0;
    while (v < m && run.Symbols[v] != s) ++v;
    if (v == m) run.Symbols[m++] = s;
    symbol_of[i] = v;
  }
  const auto n_lines = static_cast<std::size_t>(
      std::clamp<int64_t>(run.Cif_Lines.Line_Count, 0, static_cast<int64_t>(run.Cif_Lines.Text_Lines.size())));
  std::size_t header = 0;
  while (header < n_lines && !CIF_Name_Begins(Adjusted(run.Cif_Lines.Text_Lines[header]), Oxidation_Header)) ++header;
  if (header == n_lines) return {};
  // The rows are taken by position: the v-th row after the header is the v-th symbol.
  for (std::size_t v = 0; v < m && header + 1 + v < n_lines; ++v) {
    std::string bad;
    run.Symbol_Charges[v] = Row_Charge(Adjusted(run.Cif_Lines.Text_Lines[header + 1 + v]), bad);
    if (!bad.empty()) return Not_A_Number_Text("The oxidation number", bad, static_cast<int64_t>(header + 2 + v));
  }
  for (std::size_t i = 0; i < n_atoms; ++i) run.A.Atoms[i].Charge = run.Symbol_Charges[symbol_of[i]];
  return {};
}

std::string Map_Species(const Atom_Site_List_Type& atoms) {
  const Atom_Site_Type* chosen = nullptr;
  for (const Atom_Site_Type& a : atoms.Atoms) {
    if (a.Charge < 0.0f) continue;
    const std::string s = Pad_Text(a.Chem_Symbol, 2);
    if (s == "Li" || s == "Na" || s == "H ") {
      chosen = &a;
      break;
    }
  }
  if (!chosen) {
    float smallest = 15.0f;
    for (const Atom_Site_Type& a : atoms.Atoms) {
      if (a.Charge < 0.0f || !(a.Charge < smallest)) continue;
      smallest = a.Charge;
      chosen = &a;
    }
  }
  if (!chosen && !atoms.Atoms.empty()) chosen = &atoms.Atoms.front();
  if (!chosen) return std::string(Species_Length, ' ');
  const int32_t q = Nint(chosen->Charge);
  const std::string symbol = Trim_Text(chosen->Chem_Symbol);
  const std::string species =
      q >= 0 ? symbol + "+" + Fortran_Write("(i1)", q) : symbol + Fortran_Write("(i2)", q);
  return Pad_Text(species, Species_Length);
}

void Write_Fch_Qkd(const Torvane_Run_Type& run, int32_t unit) {
  Write_Record(unit, "Title  QKD-file generated from by Torvane");
  Write_QKD(unit, run.Cell, run.SpG, run.A);
  Write_Record(unit, "");
  Write_Record(unit, "!   Valdrin instructions");
  if (run.SoftBVS) Write_Record(unit, "SOFTBVS");
  Write_Record(unit,
               "!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
               "estimation");
  std::array<int32_t, 3> grid{};
  for (std::size_t k = 0; k < 3; ++k) grid[k] = Nint(run.Cell.Cell_Len[k] * 10.0f);
  Unit_Write(unit, "(a,3i5,1x,a6,2f8.2)", "BVEL ", grid, Pad_Text(run.Species, Species_Length), 10.0f, 3.0f);
  Write_Record(unit, "PERCOLATION   3.5");
}

}  // namespace torvane
