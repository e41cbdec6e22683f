// magnetic_space_group_report.cpp
// The report of a magnetic space group.
#include "library/magnetic/magnetic_space_group_report.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

// The two helpers write one record each, a label followed by its value, so the padding inside the
// labels is what lines up the report.
void Line(int32_t unit, std::string_view label, std::string_view value) { Unit_Write(unit, "(a,a)", label, value); }
void Line_I3(int32_t unit, std::string_view label, int32_t value) { Unit_Write(unit, "(a,i3)", label, value); }

/// The first n vectors of a list, n limited to what the list holds.
std::span<const Real_Vector_3> First_Vectors(const std::vector<Real_Vector_3>& v, int32_t n) {
  // A negative n is raised to 0 before the cast, which would otherwise turn it into a huge count.
  // With n = 5 and three vectors held, three are returned. The span refers to the caller's vector
  // and must not outlive it.
  return std::span<const Real_Vector_3>(v).first(std::min(static_cast<std::size_t>(std::max(n, 0)), v.size()));
}

void Write_Header(int32_t u, const Magnetic_Space_Group_Type& g) {
  // Each slash ends a record, so two blank lines come before the title; the slash after the
  // underline leaves one behind it.
  Unit_Write(u, "(/,/,a)", "        Information on Magnetic Space Group: ");
  Unit_Write(u, "(a,/)", "        ------------------------------------ ");
  Unit_Write(u, "(a,i4)", " =>              Shubnikov Number: ", g.Shubnikov_Number);
  Line(u, " =>                    BNS Number: ", Trim_Text(g.BNS_Number));
  Line(u, " =>                     OG Number: ", Trim_Text(g.OG_Number));
  Line(u, " =>                    BNS Symbol: ", Trim_Text(g.BNS_Symbol));
  Line(u, " =>                     OG Symbol: ", Trim_Text(g.OG_Symbol));
  Line_I3(u, " =>        Type of Magnetic group: ", g.Group_Kind);
  Line_I3(u, " =>           Parent group number: ", g.Parent_Number);
  Line(u, " =>           Parent group Symbol: ", Trim_Text(g.Parent_Symbol));
  Line(u, " =>   Magnetic point group Symbol: ", Trim_Text(g.Mag_Point_Group));
  Line(u, " =>    Transformation   to parent: ", Trim_Text(g.Trn_To_Parent));
  Line(u, " =>    Transformation from parent: ", Trim_Text(g.Trn_From_Parent));
  Line(u, " =>    Transformation to standard: ", Trim_Text(g.Trn_To_Standard));
  Line(u, " =>  Transformation from standard: ", Trim_Text(g.Trn_From_Standard));
  Line(u, " =>                Crystal system: ", Pad_Text(g.Crystal_System, 12));
  Line(u, " =>                  Lattice type: ", Pad_Text(g.Lattice_Type, 3));
  Line(u, " =>           Lattice type Symbol: ", Pad_Text(g.Lattice_Symbol, 4));
  // The zero translation is counted among the lattice vectors but is no centring, hence one less;
  // the lower limit keeps an unset count of 0 from printing as -1.
  Line_I3(u, " =>    Number of centring vectors: ", std::max(g.N_Lattice_Vectors - 1, 0));
  Line_I3(u, " =>   Number of anti-translations: ", g.N_Anti_Lattice_Vectors);
  Line_I3(u, " => Number of reduced set of S.O.: ", g.N_Reduced_Ops);
  Line_I3(u, " =>         General Multiplicitiy: ", g.Multiplicity);
  Line_I3(u, " =>                       Centred: ", g.Centred);
  // The position of the centre is written only for the value 0 of Centred.
  if (g.Centred == 0) {
    std::string centre;
    Fraction_Vector_Text_OneDigit(g.Centre_Coord, centre);
    Line(u, " =>                     Centre at: ", Trim_Text(centre));
  }
  Line(u, " =>                Centrosymmetry: ", Pad_Text(g.Centrosymmetry_Text, 80));
  Line_I3(u, " =>        Generators (exc. -1&L): ", g.N_Generators);
}

// Writes operator i, counted from 1. Sym_Ops and MSym_Ops are indexed without a check, so the
// caller must keep i within both lists.
void Write_Operator(int32_t u, const Magnetic_Space_Group_Type& g, int32_t i) {
  const std::size_t k = Slot(i);
  std::string symbol;
  // The list of texts may be shorter than the list of operators; the element symbol is then left
  // empty.
  if (k < g.Sym_Op_Texts.size()) Symmetry_Symbol_From_Text(g.Sym_Op_Texts[k], symbol);
  std::string text;
  MagSym_Op_To_Text(g.Sym_Ops[k].Rotation, g.MSym_Ops[k].Rot, g.Sym_Ops[k].Translation, text, true);
  text = Trim_Text(text.substr(0, std::min<std::size_t>(text.size(), 80)));
  // A negative phase marks an operator combined with time inversion, shown by a prime on its
  // symbol.
  if (g.MSym_Ops[k].Phase < 0.0f) {
    // The prime follows the first word of the element symbol.
    symbol = Trim_Text(Adjust_Left(symbol));
    // The prime takes the place of the first blank, so "m x,y,0" becomes "m'x,y,0"; a symbol of
    // one word, such as "1", gets it at the end.
    const std::size_t blank = symbol.find(' ');
    if (blank == std::string::npos) symbol += "'";
    else symbol[blank] = '\'';
  }
  // Padding the operator to column 60 lines up the symbols that follow.
  Unit_Write(u, "(a,a,a)", Pad_To_Column(Fortran_Write("(a,i3,a)", " => SYMM(", i, "): ") + text, 60), "Symbol: ",
             Trim_Text(symbol));
}

}  // namespace

void Write_MagSpaceGroup_Info(const Magnetic_Space_Group_Type& group, int32_t Unit, bool All_Ops) {
  const Magnetic_Space_Group_Type& g = group;
  Write_Header(Unit, g);
  if (g.Group_Kind == 2)
    Unit_Write(Unit, "(/,a)",
               " =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with TimeReversal = +1");
  // A count of 1 is the zero translation alone, so there is nothing to list.
  if (g.N_Lattice_Vectors > 1) {
    Line_I3(Unit, " => Centring vectors:", g.N_Lattice_Vectors - 1);
    const auto all = First_Vectors(g.Lattice_Vectors, g.N_Lattice_Vectors);
    // The first vector, the zero translation, is left out, in keeping with the count less one
    // above. The test for empty is needed because subspan(1) of an empty span is undefined.
    Write_Vector_Columns(Unit, " => Latt(", all.empty() ? all : all.subspan(1));
  }
  if (g.N_Anti_Lattice_Vectors > 0) {
    Write_Record(Unit, "");
    Line_I3(Unit, " => Anti-Centring vectors:", g.N_Anti_Lattice_Vectors);
    // This list is written from its first vector, as its count includes no zero translation to
    // skip.
    Write_Vector_Columns(Unit, " => aLatt(", First_Vectors(g.Anti_Lattice_Vectors, g.N_Anti_Lattice_Vectors));
  }
  const int32_t listed = All_Ops ? g.Multiplicity : g.N_Reduced_Ops;
  // The heading goes by the number of operators, not by All_Ops: when the reduced set is already
  // the whole group, it is announced as the full list.
  if (listed == g.Multiplicity) {
    Unit_Write(Unit, "(/,a,/)", " => List of all Symmetry Operators and Symmetry Symbols");
  } else {
    Unit_Write(Unit, "(/,a,/)", " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
  }
  // The count is cut to the shorter of the two operator lists, which Write_Operator relies on; a
  // record with a multiplicity but no operators lists none.
  const int32_t n = std::min({listed, static_cast<int32_t>(g.Sym_Ops.size()), static_cast<int32_t>(g.MSym_Ops.size())});
  for (int32_t i = 1; i <= n; ++i) Write_Operator(Unit, g, i);
}

}  // namespace orvl
