// magnetic_symmetry_shubnikov.cpp
// Shubnikov groups from their symbols (a Hermann-Mauguin symbol whose elements combined
// with time inversion carry a prime) and their report.
#include <algorithm>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

// The symbol is padded to this width before it is scanned, so text beyond 50 characters plays no
// part in the group.
constexpr std::size_t Symbol_Length = 50;
// Primes beyond the tenth still leave the unprimed symbol, but their elements are not stored and
// so flag no operator.
constexpr std::size_t Max_Primed = 10;

/// One primed element of the symbol: its text, its position in the symbol (0 before the
/// first blank, then 1, 2, 3) and whether an operator has taken it.
struct Primed_Element {
  std::string Text;
  int32_t Position = 0;
  bool Assigned = false;
};

bool One_Of(const std::string& e, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return e == n; });
}

/// Whether the primed element `e` at position `p` of the symbol is the operator whose
/// symmetry-element symbol is `s`, in the crystal system `sys` (its first four letters).
bool Matches(const std::string& sys, const std::string& e, int32_t p, const std::string& s) {
  if (e.empty()) return false;
  if (e[0] == '-') {
    // For "-3" the text looked for is "-3+", so the inverse rotation, written with "-3-", does not
    // take the prime. The cubic system has several threefold axes, and asking for "x,x,x" settles
    // on one of them.
    if (!Contains(s, e.substr(0, 2) + "+")) return false;
    return sys != "Cubi" || Contains(s, "x,x,x");
  }
  // From here on mostly the first character is compared, so "2" and "21" both look for a "2"; the
  // position in the symbol then decides which axis is meant.
  const std::string first = e.substr(0, 1);
  const bool has_first = Contains(s, first);
  const bool rotation2 = One_Of(e, {"2", "21"});
  const bool plane = One_Of(e, {"m", "a", "b", "c", "d", "n"});
  if (sys == "Mono") return has_first;
  if (sys == "Orth") {
    static constexpr std::array<std::string_view, 3> axes{"x", "y", "z"};
    if (p < 1 || p > 3) return false;
    if (rotation2) return has_first && Contains(s, axes[Slot(p)]);
    // A plane is recognised by the coordinate missing from its symbol. The plane normal to x reads
    // "m 0,y,z", so an "m" at position 1 takes it and refuses "m x,0,z", which contains "x".
    if (plane) return has_first && !Contains(s, axes[Slot(p)]);
    return false;
  }
  // Tetragonal, trigonal and hexagonal planes: the axes of the three positions.
  static constexpr std::array<std::string_view, 3> planes{"z", "x", "-x"};
  if (sys == "Tetr") {
    if (One_Of(e, {"4", "41", "42", "43"})) return Contains(s, "4+");
    // Position 1 has no case here because an axis along z is written as a fourfold one in the
    // symbol. Position 2 accepts an axis with "x", position 3 one with "-x", such as "2 x,-x,0".
    if (rotation2) return has_first && ((p == 2 && Contains(s, "x")) || (p == 3 && Contains(s, "-x")));
    if (plane) return p >= 1 && p <= 3 && has_first && !Contains(s, planes[Slot(p)]);
    return false;
  }
  const bool hexagonal = sys == "Hexa";
  // The trigonal system is named "Trigonal" by the space-group module.
  if (sys == "Rhom" || sys == "Trig" || hexagonal) {
    if (!hexagonal && One_Of(e, {"3", "31", "32"})) return Contains(s, "3+");
    if (hexagonal && One_Of(e, {"6", "61", "62", "63", "64", "65"})) return Contains(s, "6+");
    // The comma matters: "2 x,0,0" contains "x,0" and fits position 2, while "2 x,-x,0" contains
    // "-x" and fits position 3.
    if (rotation2) return has_first && ((p == 2 && Contains(s, "x,0")) || (p == 3 && Contains(s, "-x")));
    if (One_Of(e, {"m", "c"})) return p >= 1 && p <= 3 && has_first && !Contains(s, planes[Slot(p)]);
    return false;
  }
  if (sys == "Cubi") {
    if (One_Of(e, {"4", "41", "42", "43"})) return Contains(s, "4+") && Contains(s, "z");
    if (e == "3") return Contains(s, "3+") && Contains(s, "x,x,x");
    // Several equivalent twofold axes exist in a cubic group; the one along z stands for position
    // 1 and one with "-x" for position 3.
    if (rotation2) return has_first && ((p == 1 && Contains(s, "z")) || (p == 3 && Contains(s, "-x")));
    if (plane) return has_first && ((p == 1 && Contains(s, "x,y,0")) || (p == 3 && Contains(s, "x,x,z")));
  }
  return false;
}

}  // namespace

// The primes are stripped from the symbol, the plain remainder builds the ordinary space group,
// and the primed elements are then matched against its operators to put -1 into Time_Inversion.
// Elements are matched through the text of the symmetry symbols, so this depends on the exact
// wording that Symmetry_Symbol_From_Text produces. Both output arguments are overwritten, whatever
// they held before.
void Set_Shubnikov_Group(std::string_view symbol, Shubnikov_Group_Type& group, MagSymm_k_Type& structure) {
  group = Shubnikov_Group_Type{};
  std::string sym = Pad_Text(Trim_Text(Adjust_Left(Cut(symbol, Symbol_Length))), Symbol_Length);
  const std::size_t length = Len_Trim(sym);

  // Blanks (positions from 1): at most three separate the parts of the symbol.
  std::array<std::size_t, 3> b{length, length, length};
  for (std::size_t i = 0, k = 0; i < length && k < 3; ++i)
    if (sym[i] == ' ') b[k++] = i + 1;
  // The lattice letter before the first blank keeps its case, since everything after it is
  // compared with lower-case element names.
  if (b[0] < length) sym = sym.substr(0, b[0] - 1) + Lower_Case(sym.substr(b[0] - 1));
  group.Shubnikov_Symbol = Trim_Text(sym);

  std::string unprimed;
  std::vector<Primed_Element> primed;
  for (std::size_t i = 0; i < length; ++i) {
    if (sym[i] != '\'') {
      unprimed += sym[i];
      continue;
    }
    // Walk back from the prime over at most four characters, stopping at a blank or a slash. In "P
    // 2/m'" this gives "m", not "2/m".
    std::size_t start = i;
    while (start > 0 && i - start < 4 && sym[start - 1] != ' ' && sym[start - 1] != '/') --start;
    Primed_Element e;
    e.Text = sym.substr(start, i - start);
    const std::size_t pos = i + 1;
    // In "P n' m a" the blanks stand at 2, 5 and 7 and the prime at 4; 4 is past 2 but not past 5,
    // so the position is 1.
    e.Position = pos > b[2] ? 3 : pos > b[1] ? 2 : pos > b[0] ? 1 : 0;
    if (primed.size() < Max_Primed) primed.push_back(e);
  }
  unprimed = Cut(unprimed, 20);
  // Characters between the lattice letter and the first blank are dropped, because the space-group
  // symbol has a single lattice letter: "P2a m m m" becomes "P m m m".
  if (const std::size_t blank = unprimed.find(' '); blank != std::string::npos && blank >= 2)
    unprimed = unprimed.substr(0, 1) + unprimed.substr(blank);

  Set_SpaceGroup(unprimed, group.Space_Group);
  group.Time_Inversion.fill(1);
  const Space_Group_Type& sg = group.Space_Group;
  // The smallest of the three counts bounds the loops, so neither the operator texts nor
  // Time_Inversion is indexed past its end.
  const int32_t n = std::min({sg.Multiplicity, static_cast<int32_t>(sg.Op_Texts.size()), Max_Shubnikov_Ops});
  for (Primed_Element& e : primed) {
    if (e.Text != "-1" || e.Assigned) continue;
    e.Assigned = true;
    // A primed inversion is not searched for by symbol: it goes to the operator right after the
    // Num_Ops reduced ones. Marking the element as assigned keeps it out of the matching below,
    // even when that operator does not exist.
    const int32_t k = sg.Num_Ops + 1;
    if (k >= 1 && k <= n) group.Time_Inversion[Slot(k)] = -1;
  }
  const std::string system = Cut(sg.Crystal_System, 4);
  // Operator 1, the identity, keeps +1. Each element is given to the first operator that fits it
  // and each operator takes at most one element, so the order of both lists decides the result.
  // Operators without a match stay at +1.
  for (int32_t t = 2; t <= n; ++t) {
    if (std::all_of(primed.begin(), primed.end(), [](const Primed_Element& e) { return e.Assigned; })) break;
    std::string s;
    Symmetry_Symbol_From_Text(sg.Op_Texts[Slot(t)], s);
    s = Trim_Text(s);
    for (Primed_Element& e : primed) {
      if (e.Assigned || !Matches(system, e.Text, e.Position, s)) continue;
      e.Assigned = true;
      group.Time_Inversion[Slot(t)] = -1;
      break;
    }
  }
  INIT_MAGSYMM_K_TYPE(structure);
}

// Group data go out as fixed-width label and value lines, followed by the centring vectors and the
// operators. Nothing in the group is changed.
void Write_Shubnikov_Group_Info(const Shubnikov_Group_Type& group, int32_t unit) {
  const Space_Group_Type& g = group.Space_Group;
  auto text = [&](std::string_view label, std::string_view value, std::size_t width) {
    Unit_Write(unit, "(a,a)", label, Pad_Text(value, width));
  };
  auto number = [&](std::string_view label, int32_t value) { Unit_Write(unit, "(a,i3)", label, value); };
  Unit_Write(unit, "(/,/,a)", "        Information on Space Group: ");
  Unit_Write(unit, "(a,/)", "        --------------------------- ");
  text(" =>       Shubnikov Symbol: ", group.Shubnikov_Symbol, 50);
  number(" =>  Number of Space group: ", g.Number);
  text(" => Hermann-Mauguin Symbol: ", g.HM_Symbol, 20);
  text(" =>            Hall Symbol: ", g.Hall_Symbol, 16);
  text(" =>   Table Setting Choice: ", g.Setting_Choice, 5);
  text(" =>           Setting Type: ", g.Setting_Type, 90);
  text(" =>         Crystal System: ", g.Crystal_System, 12);
  text(" =>             Laue Class: ", g.Laue_Class, 5);
  text(" =>            Point Group: ", g.Point_Group, 5);
  text(" =>        Bravais Lattice: ", g.Lattice_Letter, 1);
  text(" =>         Lattice Symbol: ", g.Lattice_Symbol, 2);
  number(" => Reduced Number of S.O.: ", g.Num_Ops);
  number(" =>   General multiplicity: ", g.Multiplicity);
  text(" =>         Centrosymmetry: ", g.Centrosymmetry, 80);
  number(" => Generators (exc. -1&L): ", g.Num_Generators);
  static constexpr std::array<std::string_view, 3> axes{" <= x <= ", " <= y <= ", " <= z <= "};
  for (std::size_t i = 0; i < 3; ++i)
    Unit_Write(unit, "(a,f6.3,a,f6.3)", i == 0 ? std::string(" =>        Asymmetric unit: ") : std::string(28, ' '),
               g.Asym_Unit[0][i], axes[i], g.Asym_Unit[1][i]);
  // The position of the centre is printed for code 0 alone; other codes produce no line.
  if (g.Centric_Code == 0) {
    std::string centre;
    Fraction_Vector_Text_OneDigit(g.Centre_Coord, centre);
    Unit_Write(unit, "(a,a)", " =>              Centre at: ", Trim_Text(centre));
  }
  if (Trim_Text(g.Lattice_Letter) == "Z") {
    number(" => Non-conventional Centring vectors:", g.Num_Lattice);
  } else {
    // The first centring vector is left out of this count, as it is out of the columns below: with
    // Num_Lattice equal to 4, three vectors are announced.
    number(" => Centring vectors:", g.Num_Lattice - 1);
  }
  const std::size_t nl = std::min(static_cast<std::size_t>(std::max(g.Num_Lattice, 1)), g.Centring_Vectors.size());
  Write_Vector_Columns(unit, " => Latt(",
                       nl > 1 ? std::span<const Real_Vector_3>(g.Centring_Vectors).subspan(1, nl - 1)
                              : std::span<const Real_Vector_3>());
  Unit_Write(unit, "(/,a,/)", " => List of all Symmetry Operators and Symmetry Symbols");
  // The multiplicity may not exceed the texts that are stored, hence the smaller of the two.
  const int32_t n = std::min(g.Multiplicity, static_cast<int32_t>(g.Op_Texts.size()));
  for (int32_t j = 1; j <= n; ++j) {
    std::string s;
    Symmetry_Symbol_From_Text(g.Op_Texts[Slot(j)], s);
    Unit_Write(unit, "(a,a,a)",
               Pad_To_Column(Fortran_Write("(a,i3,a)", " => SYMM(", j, "): ") + Trim_Text(g.Op_Texts[Slot(j)]), 50),
               "Symbol: ", Trim_Text(s));
  }
}

}  // namespace orvl
