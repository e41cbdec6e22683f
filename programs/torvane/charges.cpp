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
#include "library/text/cif_tokens.hpp"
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

/// The charge of a value of the oxidation numbers, a number in any form of CIF ("2", "+2",
/// "'-2'", "2.0e+00"), 0 when there is none or it is "?" or "."; `bad` is the value when it is
/// not finite or begins as a number but is none.
float Charge_Of(std::string_view charge, std::string& bad) {
  const CIF_Number_Type q = Read_CIF_Number(charge);
  if (q.Kind == CIF_Number_Kind::Number) return q.Value;
  if (q.Kind == CIF_Number_Kind::Not_Finite) bad = charge;
  if (q.Kind == CIF_Number_Kind::Not_A_Number) bad = First_Damaged_Value_Word(charge, 1);
  return 0.0f;
}

/// The charge on a line that follows the name of the oxidation numbers outside a loop: its
/// value after the symbol.
float Row_Charge(const std::string& row, std::string& bad) {
  std::size_t at = 0;
  std::string_view symbol, charge;
  if (!Next_CIF_Value(row, at, symbol) || !Next_CIF_Value(row, at, charge)) return 0.0f;
  return Charge_Of(charge, bad);
}

/// The charges of the oxidation numbers given outside a loop: the lines of data (not of text
/// fields, comments nor blank lines) after the line that begins with the name, taken by their
/// place; `m` of them at most. False when no line begins with the name.
bool Charges_After_Name(const std::vector<std::string>& lines, std::size_t n_lines, std::size_t m,
                        std::vector<float>& charges, std::string& fault) {
  std::size_t header = 0;
  CIF_Text_Fields fields;
  for (; header < n_lines; ++header)
    if (fields.Next(lines[header]) == CIF_Text_Fields::Kind::Data &&
        CIF_Name_Begins(Adjusted(lines[header]), Oxidation_Header))
      break;
  if (header == n_lines) return false;
  std::size_t v = 0;
  for (std::size_t i = header + 1; v < m && i < n_lines; ++i) {
    if (fields.Next(lines[i]) != CIF_Text_Fields::Kind::Data || CIF_Line_Data(lines[i]).empty()) continue;
    std::string bad;
    charges[v++] = Row_Charge(Adjusted(lines[i]), bad);
    if (!bad.empty()) {
      fault = Not_A_Number_Text("The oxidation number", bad, static_cast<int64_t>(i + 1));
      return true;
    }
  }
  return true;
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
  const std::vector<std::string>& lines = run.Cif_Lines.Text_Lines;
  const std::vector<std::string_view> views(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n_lines));
  CIF_Window w;
  const CIF_Loop* loop = Scan_To_Loop_With(views, Oxidation_Header, w);
  // The items of one atom type given as pairs are the one row of its loop. A name alone on
  // its line is followed by rows of symbols and charges, read below.
  if (loop && loop->pairs) {
    const auto column = static_cast<std::size_t>(loop->Column(Oxidation_Header));
    if (loop->names[column].line != loop->values[column].line) loop = nullptr;
  }
  if (loop) {
    // The rows are taken by position: the v-th row of the loop is the v-th symbol.
    const int32_t column = loop->Column(Oxidation_Header);
    for (std::size_t v = 0; v < m && v < loop->Rows(); ++v) {
      const CIF_Token& value = loop->At(v, column);
      std::string bad;
      run.Symbol_Charges[v] = Charge_Of(value.text, bad);
      if (!bad.empty()) return Not_A_Number_Text("The oxidation number", bad, value.line);
    }
  } else {
    std::string fault;
    if (!Charges_After_Name(lines, n_lines, m, run.Symbol_Charges, fault)) return {};
    if (!fault.empty()) return fault;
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
