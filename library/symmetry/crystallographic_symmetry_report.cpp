// crystallographic_symmetry_report.cpp
// The report of a space group that the listings carry (symbols, classification,
// lattice, asymmetric unit, centring vectors, operators with their symmetry symbols)
// and the report of its special Wyckoff positions.
#include <algorithm>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

// The two widths belong together: a line is two columns, and Two_Column_Lines writes the second
// item at offset Column_Width. Items longer than one column are cut, so that they cannot run into
// their neighbour.
constexpr std::size_t Column_Width = 50;
constexpr std::size_t Line_Width = 100;
/// Lines of the buffer in which the reduced operator list is laid out.
constexpr std::size_t Max_Report_Lines = 192;
// Write_Wyckoff takes the letter by place in the printed order, place 1 being a, so the table
// serves up to 26 positions.
constexpr std::string_view Site_Letters = "abcdefghijklmnopqrstuvwxyz";

/// The items two to a line, odd ones in columns 1-50 and even ones in 51-100, each line
/// 100 characters wide. A line follows an even item, so an even count ends with a blank
/// line and no item gives one. With a limit, the line of that number closes the list.
std::vector<std::string> Two_Column_Lines(std::span<const std::string> items, std::size_t max_lines = 0) {
  std::vector<std::string> lines(1, std::string(Line_Width, ' '));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i].substr(0, std::min(items[i].size(), Column_Width));
    // As many characters are replaced as are put in, which keeps the line at 100 characters.
    lines.back().replace(i % 2 == 0 ? 0 : Column_Width, item.size(), item);
    if (i % 2 == 1) lines.emplace_back(Line_Width, ' ');
    // The check follows the opening of a new line, so the closing line holds the notice and no
    // items. With a limit of 3, items 1-4 fill two lines and the notice becomes the third, even if
    // there is no fifth item.
    if (max_lines > 0 && lines.size() == max_lines) {
      lines.back() = Pad_Text("   <= Maximum number of lines exhausted!", Line_Width);
      break;
    }
  }
  return lines;
}

std::string Vector_Text(const Real_Vector_3& v) {
  std::string t;
  Fraction_Vector_Text_OneDigit(v, t);
  return Trim_Text(t);
}

void Line(int32_t unit, std::string_view label, std::string_view value) {
  Unit_Write(unit, "(a,a)", label, Trim_Text(value));
}

void Line(int32_t unit, std::string_view label, int32_t value) { Unit_Write(unit, "(a,i3)", label, value); }

void Write_Asymmetric_Unit(int32_t unit, const Space_Group_Type& g) {
  static constexpr std::string_view axes[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  // The 29 blanks equal the length of the label on the first line, so the limits of y and z stand
  // under those of x.
  const std::string indent(29, ' ');
  for (std::size_t i = 0; i < 3; ++i)
    Unit_Write(unit, "(a,f6.3,a,f6.3)", i == 0 ? std::string(" =>         Asymmetric unit: ") : indent,
               g.Asym_Unit[0][i], axes[i], g.Asym_Unit[1][i]);
}

void Write_Centring_Vectors(int32_t unit, const Space_Group_Type& g) {
  if (g.Lattice_Letter == "Z") {
    Line(unit, " => Non-conventional Centring vectors:", g.Num_Lattice);
  } else {
    Line(unit, " => Centring vectors:", g.Num_Lattice - 1);
  }
  // Raising the count to 1 and capping it at the array size keeps the subspan within bounds.
  // Element 0 is left out of the list, so a Num_Lattice of 4 lists three vectors, numbered from 1;
  // with n at 1 or less the list is empty.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(g.Num_Lattice, 1)), g.Centring_Vectors.size());
  const std::span<const Real_Vector_3> others =
      n > 1 ? std::span<const Real_Vector_3>(g.Centring_Vectors).subspan(1, n - 1) : std::span<const Real_Vector_3>();
  Write_Vector_Columns(unit, " => Latt(", others);
}

std::string Operator_Item(int32_t i, std::string_view text) {
  return Fortran_Write("(a,i3,a)", " => SYMM(", i, "): ") + Trim_Text(text);
}

void Write_All_Operators(int32_t unit, const Space_Group_Type& g) {
  Unit_Write(unit, "(/,a,/)", " => List of all Symmetry Operators and Symmetry Symbols");
  const int32_t n = std::min(g.Multiplicity, static_cast<int32_t>(g.Op_Texts.size()));
  for (int32_t i = 1; i <= n; ++i) {
    std::string symbol;
    Symmetry_Symbol_From_Text(g.Op_Texts[Slot(i)], symbol);
    // Padding the operator to column 50 lines up the symbols, whatever the length of the operator
    // texts.
    Unit_Write(unit, "(a,a,a)", Pad_To_Column(Operator_Item(i, g.Op_Texts[Slot(i)]), 50), "Symbol: ", Trim_Text(symbol));
  }
  // The Wyckoff positions follow only in this full listing, and only when the group has orbits;
  // the reduced listing does not print them.
  if (g.Wyckoff.Read().Num_Orbits != 0) Write_Wyckoff(g.Wyckoff.Read(), g.HM_Symbol, unit);
}

void Write_Reduced_Operators(int32_t unit, const Space_Group_Type& g) {
  Unit_Write(unit, "(/,a)", " => List of S.O. without inversion and lattice centring translations");
  // The reduced set is read as the first Num_Ops texts, so Op_Texts must hold those operators
  // ahead of the ones made by inversion and centring.
  const int32_t n = std::min(g.Num_Ops, static_cast<int32_t>(g.Op_Texts.size()));
  std::vector<std::string> items;
  for (int32_t i = 1; i <= n; ++i) items.push_back(Operator_Item(i, g.Op_Texts[Slot(i)]));
  for (const auto& line : Two_Column_Lines(items, Max_Report_Lines)) Write_Record(unit, Trim_Text(line));
}

/// The lines of one Wyckoff position: three points a line, the multiplicity and the
/// site letter on the first.
void Write_Position(int32_t unit, const Wyck_Pos_Type& pos, char letter) {
  const int32_t points = std::clamp(pos.Num_Points, 0, static_cast<int32_t>(pos.Points.size()));
  for (int32_t first = 1; first <= points; first += 3) {
    std::array<std::string, 3> p;
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t k = first + j;
      // Places beyond the last point become blanks, so four points give one full line and a second
      // line with a single entry.
      p[static_cast<std::size_t>(j)] = Pad_Text(k <= points ? pos.Points[Slot(k)] : std::string(), 40);
    }
    if (first == 1) {
      // Each point is padded to 40 columns but the tab stops are 20 apart, so a later point
      // overwrites the tail of the one before it. Only the third can show more than 20 characters.
      Unit_Write(unit, "(a,i3,t15,a,t30,a,t50,a,t70,a)", "    ", pos.Multiplicity,
                 Pad_Text(std::string(1, letter), 12), p[0], p[1], p[2]);
    } else {
      Unit_Write(unit, "(t30,a,t50,a,t70,a)", p[0], p[1], p[2]);
    }
  }
  Write_Record(unit, " ");
}

}  // namespace

void Write_Vector_Columns(int32_t unit, std::string_view label, std::span<const Real_Vector_3> vectors) {
  std::vector<std::string> items;
  for (std::size_t j = 0; j < vectors.size(); ++j)
    items.push_back(Fortran_Write("(a,i2,a)", label, static_cast<int32_t>(j + 1), "): ") + Vector_Text(vectors[j]));
  // Lines go out untrimmed at full width and without a limit. An empty list still writes one blank
  // line, because Two_Column_Lines starts with one.
  for (const auto& line : Two_Column_Lines(items)) Write_Record(unit, line);
}

void Write_Wyckoff(const Wyckoff_Type& wyckoff, std::string_view hm_symbol, int32_t unit, bool Sort_By_Points) {
  const int32_t n = std::clamp(wyckoff.Num_Orbits, 0, static_cast<int32_t>(wyckoff.Orbits.size()));
  // Without orbits nothing is written, not even the heading.
  if (n == 0) return;
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  // The identity order stands when no sorting is asked for; otherwise SORT_INT_INDEX fills it from
  // the point counts, and the orbits themselves are not moved.
  for (int32_t k = 1; k <= n; ++k) order[Slot(k)] = k;
  if (Sort_By_Points) {
    std::vector<int32_t> points(static_cast<std::size_t>(n));
    for (int32_t k = 1; k <= n; ++k) points[Slot(k)] = wyckoff.Orbits[Slot(k)].Num_Points;
    SORT_INT_INDEX(points, n, order);
  }
  Unit_Write(unit, "(/,a,a)", " => Special Wyckoff Positions for ", Trim_Text(hm_symbol));
  Write_Record(unit, " ");
  Write_Record(unit, "    Multp     Site        Representative Coordinates (centring translations excluded)");
  // Places run downwards, so three orbits print as c, b, a. The letter goes with the place and not
  // with the orbit, which means that sorting can change the letter an orbit receives.
  for (int32_t place = n; place >= 1; --place)
    Write_Position(unit, wyckoff.Orbits[Slot(order[Slot(place)])], Site_Letters[Slot(place)]);
}

void Write_SpaceGroup_Info(const Space_Group_Type& g, int32_t unit, bool Full) {
  Unit_Write(unit, "(/,/,a)", "        Information on Space Group: ");
  Unit_Write(unit, "(a,/)", "        --------------------------- ");
  Line(unit, " =>   Number of Space group: ", g.Number);
  Line(unit, " =>  Hermann-Mauguin Symbol: ", g.HM_Symbol);
  Line(unit, " =>             Hall Symbol: ", g.Hall_Symbol);
  // A text of fewer than two characters counts as not given, so its line is left out; the setting
  // choice below is treated alike.
  if (Len_Trim(g.Generalized_Hall_Symbol) >= 2) Line(unit, " => Generalized Hall Symbol: ", g.Generalized_Hall_Symbol);
  if (Len_Trim(g.Setting_Choice) >= 2) Line(unit, " =>    Table Setting Choice: ", g.Setting_Choice);
  Line(unit, " =>            Setting Type: ", g.Setting_Type);
  Line(unit, " =>          Crystal System: ", g.Crystal_System);
  Line(unit, " =>              Laue Class: ", g.Laue_Class);
  Line(unit, " =>             Point Group: ", g.Point_Group);
  Unit_Write(unit, "(a,a)", " =>         Bravais Lattice: ", g.Lattice_Letter);
  Line(unit, " =>          Lattice Symbol: ", g.Lattice_Symbol);
  Line(unit, " =>  Reduced Number of S.O.: ", g.Num_Ops);
  Line(unit, " =>    General multiplicity: ", g.Multiplicity);
  Line(unit, " =>          Centrosymmetry: ", g.Centrosymmetry);
  Line(unit, " =>  Generators (exc. -1&L): ", g.Num_Generators);
  Write_Asymmetric_Unit(unit, g);
  if (g.Centric_Code == 0) Line(unit, " =>               Centre at: ", Vector_Text(g.Centre_Coord));
  // Non-conventional centring is listed even in the short report, since the letter "Z" alone does
  // not say which vectors apply.
  if (g.Lattice_Letter == "Z" || Full) Write_Centring_Vectors(unit, g);
  if (Full) {
    Write_All_Operators(unit, g);
  } else {
    Write_Reduced_Operators(unit, g);
  }
}

}  // namespace orvl
