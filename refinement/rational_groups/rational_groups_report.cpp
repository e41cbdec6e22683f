// rational_groups_report.cpp
// The report of every field of a general group of rational operators.
#include <algorithm>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

namespace ks {

namespace {

using rational_groups_detail::Fraction_Text;
using rational_groups_detail::Int_Field;

/// A label with bracketed entries: at most ten items (entries and the closing "]") on
/// the label's line, the rest ten by ten on the lines that follow.
void Write_Bracketed(int unit, const std::string& label, const std::vector<RATIONAL>& entries) {
  // The closing bracket is counted as an item like the entries. Nine entries and "]" fill the
  // label's line exactly, while a tenth entry leaves "]" at index 10, alone on a second line. With
  // no entries the record is just the label and "]".
  std::vector<std::string> items;
  for (const RATIONAL& x : entries) items.push_back(Fraction_Text(x) + " ");
  items.emplace_back("]");
  std::string line = label;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Without the test on i the label would go out alone, since 0 is also a multiple of ten.
    if (i > 0 && i % 10 == 0) {
      orvl::Write_Record(unit, line);
      line.clear();
    }
    line += items[i];
  }
  // At least one item is still pending here, because a line is flushed only just before an item is
  // added to the next.
  orvl::Write_Record(unit, line);
}

// The row count is held to the matrix, but j is not checked: the caller must pass an existing
// column.
std::vector<RATIONAL> Column_Of(const Rational_Matrix_Type& m, std::int32_t j, std::int32_t rows) {
  std::vector<RATIONAL> v;
  for (std::int32_t i = 0; i < std::min(rows, m.Rows); ++i) v.push_back(m(i, j));
  return v;
}

// A negative n gives an empty list and an n beyond the end gives the whole vector, so the end
// iterator stays in range.
std::vector<RATIONAL> Leading(const std::vector<RATIONAL>& v, std::int32_t n) {
  return std::vector<RATIONAL>(v.begin(), v.begin() + std::min<std::ptrdiff_t>(std::max(n, 0), std::ssize(v)));
}

}  // namespace

void Write_General_Group_Info(const SPG_TYPE& g, int unit) {
  // The order of the operator matrices counts the translation column too, so coordinates and
  // translations have d - 1 entries.
  const std::int32_t d = g.Op_Dim;
  const auto w = [unit](const std::string& s) { orvl::Write_Record(unit, s); };
  w("    General Space Group");
  w("    -------------------");
  w("                  Op-Dimension: " + Int_Field(d, 4));
  w("               Space-Dimension: " + Int_Field(d - 1, 4));
  w("                  Multiplicity: " + Int_Field(g.Multip, 4));
  w("                       MagType: " + Int_Field(g.MagType, 4));
  w("                        NumOps: " + Int_Field(g.NumOps, 4));
  w("                       Centred: " + Int_Field(g.Centred, 4));
  w("                       Num_Lat: " + Int_Field(g.Num_Lat, 4));
  w("                      Num_aLat: " + Int_Field(g.Num_aLat, 4));
  w("  Crystallographic Point group: " + g.Point_Group);
  w("                    Laue class: " + g.Laue_Class);
  w("            Space Group number: " + Int_Field(g.Space_Group_Number, 4));
  w("        Shubnikov Group number: " + Int_Field(g.Shubnikov_Group_Number, 4));
  w("            Space Group symbol: " + g.Space_Group_Symbol);
  w("        Shubnikov Group symbol: " + g.Shubnikov_Group_Symbol);
  w("       To Standard Space Group: " + g.To_Standard_Space_Group);
  w("   To Standard Shubnikov Group: " + g.To_Standard_Shubnikov_Group);
  if (orvl::Len_Trim(g.Generators_List) > 0) w("               Generators List: " + g.Generators_List);
  // The value 1 stands for no centre; with any other value the stored coordinates are printed.
  if (g.Centred == 1)
    w("                  Centre_coord: none!");
  else
    Write_Bracketed(unit, "                  Centre_coord: [ ", Leading(g.Centre_coord, d - 1));
  if (g.Anti_Centred == 1)
    w("             Anti-Centre_coord: none!");
  else
    Write_Bracketed(unit, "             Anti-Centre_coord: [ ", Leading(g.Anti_Centre_coord, d - 1));
  if (g.Num_Lat > 0) {
    w("");
    w("        Centring translations:");
    // The count and the matrix are separate fields, so the smaller one bounds the loop and no
    // missing column is read.
    for (std::int32_t j = 0; j < std::min(g.Num_Lat, g.Centring_Translations.Columns); ++j)
      Write_Bracketed(unit, "             [ ", Column_Of(g.Centring_Translations, j, d - 1));
  }
  if (g.Num_aLat > 0) {
    w("");
    w("            Anti-translations:");
    for (std::int32_t j = 0; j < std::min(g.Num_aLat, g.Anti_Translations.Columns); ++j)
      Write_Bracketed(unit, "             [ ", Column_Of(g.Anti_Translations, j, d - 1));
  }
  w("");
  w("  Complete list of symmetry operators:");
  // The list stops at the shorter of the multiplicity and the stored symbols, so a group without
  // symbols prints only the heading.
  const std::int32_t listed = std::min<std::int32_t>(g.Multip, static_cast<std::int32_t>(g.Op_Symb.size()));
  for (std::int32_t i = 0; i < listed; ++i)
    w(Int_Field(i + 1, 5) + "  ->  " + orvl::Trim_Text(g.Op_Symb[static_cast<std::size_t>(i)]));
}

}  // namespace ks
