// group_listings.cpp
// quillon's listings of one magnetic group: its summary with the setting and the centring
// and anti-centring vectors, its operators with time inversion and element symbols, and
// the data base's full report of a group.
#include <cmath>

#include "kit/dialogs.hpp"
#include "library/metrics/magnetic_group_data.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/quillon/quillon.hpp"

namespace ql {

using namespace orvl;

namespace {

constexpr std::size_t Symbol_Length = 80;
// Report records are brought to this length before Append_Line, which drops the trailing blanks
// again.
constexpr std::size_t Report_Line_Length = 180;

/// The element symbol with a prime after its first word.
std::string Primed(const std::string& symbol) {
  // The padding gives a one-word symbol a blank to find. The prime goes in front of the first
  // blank: "2 0,0,z" becomes "2' 0,0,z", and "m" becomes "m'" once trimmed.
  const std::string s = Pad_Text(symbol, Symbol_Length);
  const std::size_t blank = s.find(' ');
  return Trim_Text(Pad_Text(s.substr(0, blank) + "' " + s.substr(blank + 1), Symbol_Length));
}

/// The text of a heading: CR LF, the title, CR LF, a rule, and two line ends.
std::string Heading(std::string_view title, std::string_view rule) {
  const std::string first = std::string(Line_End) + std::string(title) + std::string(Line_End);
  return Trim_Text(first) + std::string(rule) + std::string(Line_End) + std::string(Line_End);
}

}  // namespace

void Show_Magnetic_Group(Quillon_Type& q) {
  const Magnetic_Space_Group_Type& g = q.Kept_Group;
  // The field calls below name a field but no dialog, so the main dialog must be selected first.
  kit::Select_Dialog(Main_Dialog);
  kit::Put_Integer(Number_Field, g.Shubnikov_Number);
  kit::Put_Text(BNS_Symbol_Field, Trim_Text(g.BNS_Symbol));
  kit::Put_Text(OG_Symbol_Field, Trim_Text(g.OG_Symbol));
  kit::Put_Text(Crystal_System_Field, Trim_Text(g.Crystal_System));
  kit::Put_Text(Point_Group_Field, Trim_Text(g.Mag_Point_Group));
  kit::Put_Text(Lattice_Type_Field, Trim_Text(g.Lattice_Type));
  kit::Put_Integer(Multiplicity_Field, g.Multiplicity);
  kit::Put_Text(Centrosymmetry_Field, Trim_Text(g.Centrosymmetry_Text));

  Start_Listing(q.Output, std::string(Line_End) + "Setting: " + Trim_Text(g.Trn_From_Standard) +
                              std::string(Line_End) + std::string(Line_End));
  // Positions count from 1 and Slot turns them into indexes. The first vector is left out and the
  // numbering shifted: with N_Lattice_Vectors = 4, entries 2 to 4 appear as # 1 to # 3, and with 1
  // nothing is listed. The size test stops the loop if the count exceeds what is stored.
  for (int32_t k = 2; k <= g.N_Lattice_Vectors && Slot(k) < g.Lattice_Vectors.size(); ++k)
    Append_Line(q.Output, Vector_Line("   Lattice centring vector # ", k - 1, g.Lattice_Vectors[Slot(k)]));
  // No entry is skipped here, so the number shown is the position itself.
  for (int32_t k = 1; k <= g.N_Anti_Lattice_Vectors && Slot(k) < g.Anti_Lattice_Vectors.size(); ++k)
    Append_Line(q.Output, Vector_Line("   Anti-centring vector # ", k, g.Anti_Lattice_Vectors[Slot(k)]));
  Show_Listing(q.Output);
}

void List_Magnetic_Operators(Quillon_Type& q) {
  const Magnetic_Space_Group_Type& g = q.Kept_Group;
  Start_Listing(q.Output, Heading(" Full List of Symmetry Operators and Symbols of Group: " + Trim_Text(g.BNS_Symbol),
                                  " " + std::string(66, '=')));
  // A negative multiplicity is raised to 0 before the cast, which would otherwise make it a huge
  // unsigned count. Taking the least of the three keeps `i` inside both arrays; 0 lists the
  // heading alone.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(g.Multiplicity, 0)), g.Sym_Op_Texts.size(),
                                  g.MSym_Ops.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& text = g.Sym_Op_Texts[i];
    const float inversion = g.MSym_Ops[i].Phase;
    std::string symbol = Element_Symbol(text);
    // A negative Phase marks an operator with time inversion, and its symbol gets the prime.
    if (inversion < 0.0f) symbol = Primed(symbol);
    // Rounding comes before the conversion because a plain cast would turn -0.9999 into 0. The
    // two-column format gives "x,y,z, 1" or "x,y,z,-1".
    const std::string with_inversion =
        Trim_Text(text) + "," + Fortran_Write("(i2)", static_cast<int32_t>(std::lround(inversion)));
    Append_Operator_Line(q.Output, Operator_Line(static_cast<int32_t>(i) + 1, with_inversion, symbol));
  }
  Show_Listing(q.Output);
}

// `number` must be a valid data-base position, since it indexes the number table unchecked. The
// unit stays open for the caller to close.
void Show_Full_Information(Quillon_Type& q, int32_t number, int unit) {
  Start_Listing(q.Output, Heading(" Full information on Magnetic Space Group: " +
                                      Pad_Text(BNS_Number_Text[Slot(number)], Magnetic_Number_Text_Length),
                                  " " + std::string(49, '=')));
  // Writing the report leaves the unit at its end, so without the rewind no record would be read.
  // The loop then stops at the first status that is not Iostat_OK, be it the end of the file or an
  // error.
  Rewind_Unit(unit);
  for (std::string line; Read_Record(unit, line) == Iostat_OK;)
    Append_Line(q.Output, Pad_Text(line, Report_Line_Length));
  Show_Listing(q.Output);
}

}  // namespace ql
