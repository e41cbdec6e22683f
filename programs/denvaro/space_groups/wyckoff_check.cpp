// wyckoff_check.cpp
// A check of the built-in Wyckoff table against the operators: the special positions of a
// group are derived from the fixed points of its operators and counted against the table;
// when the counts differ both lists go to Wyckoff_Positions.inf and to the log.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/denvaro/space_groups/space_group_input.hpp"
#include "programs/denvaro/space_groups/space_groups_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// Derives the special positions of a space group from its operators and sets their number against
// the stored table. The check fills one list in two passes: first the loci fixed by single
// operators, then isolated points on the lines found so far, so the second pass depends on the
// first. A locus travels as numbers while it is solved and as a 40-character text while it is
// compared and stored. The verdict rests on the number of orbits alone, not on their contents.
constexpr std::size_t Max_Orbits = 26;
constexpr std::size_t Max_Points = 48;

/// A fixed-point locus: coordinate i is Ts[i] + Xm[i] times parameter Ix[i] (0: fixed).
struct Locus {
  Real_Vector_3 Ts{};
  Real_Vector_3 Xm{};
  Int_Vector_3 Ix{};
};

// Adding 10 before cutting off the whole part wraps negative coordinates upward: -0.25 becomes
// 9.75 and then 0.75. This holds down to -10; a lower value would not be lifted above 0.
float Frac(float v) { return v + 10.0f - std::trunc(v + 10.0f); }

std::string Text_Of(const Locus& l) {
  std::string text;
  Location_Text(l.Ts, l.Xm, l.Ix, text);
  // Blanks go out and padding comes in so that equal loci give equal strings; Is_Stored pads the
  // stored points to the same 40 characters.
  std::erase(text, ' ');
  return Pad_Text(text, 40);
}

// Free coordinates get multiplier 1 and constant 0; a single free coordinate is named
// after its own axis.
void Normalize_Locus(Locus& l) {
  int free = 0, last = -1;
  for (int i = 0; i < 3; ++i) {
    if (l.Ix[i] == 0) continue;
    l.Xm[i] = 1.0f;
    l.Ts[i] = 0.0f;
    ++free;
    last = i;
  }
  // With two or three free coordinates the parameter numbers are kept, because they tell which
  // coordinates move together, as in x,x,z.
  if (free == 1) {
    l.Ix[last] = last + 1;
    l.Xm[last] = 1.0f;
  }
}

// The constant part, coefficients and parameter indices of a position text.
Locus Position_Text_To_Vectors(const std::string& text) {
  Locus l;
  Int_Matrix_3x3 m{};
  Read_Sym_Op_Text(text, 1, m, l.Ts, false);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (m[i][j] != 0) {
        // A coordinate holds one parameter, so in a row with several coefficients the last one
        // wins. Rows (1,0,0), (2,0,0), (0,0,0) give Ix 1,1,0 and Xm 1,2,0.
        l.Ix[i] = j + 1;
        l.Xm[i] = static_cast<float>(m[i][j]);
      }
  return l;
}

struct Derived_List {
  Wyckoff_Type Wyckoff;
  bool Full = false;  // an orbit was left out: the record holds 26
};

// Looks through every point of each orbit, not just the first, so an equivalent of a known
// position is recognised as well.
bool Is_Stored(const Derived_List& d, const std::string& text) {
  for (int32_t k = 0; k < d.Wyckoff.Num_Orbits; ++k) {
    const auto& o = d.Wyckoff.Orbits[k];
    for (int32_t p = 0; p < o.Num_Points; ++p)
      if (Pad_Text(o.Points[p], 40) == text) return true;
  }
  return false;
}

// Adds without looking for duplicates; both passes test the locus before they call this.
void Append_Orbit(const Space_Group_Type& group, const std::string& text, Derived_List& d) {
  // A full record keeps its 26 orbits and raises the flag, and the later comparison then works
  // with 26.
  if (static_cast<std::size_t>(d.Wyckoff.Num_Orbits) >= Max_Orbits) {
    d.Full = true;
    return;
  }
  int32_t count = 0;
  std::vector<std::string> list(Max_Points, std::string(40, ' '));
  Related_Op_Texts(group, Trim_Text(text), count, list);
  auto& o = d.Wyckoff.Orbits[d.Wyckoff.Num_Orbits++];
  o.Num_Points = std::min<int32_t>(count, Max_Points);
  for (int32_t p = 0; p < o.Num_Points; ++p) o.Points[p] = list[p];
  // Centring copies are counted in: 4 points in a group with 2 lattice points give 8.
  o.Multiplicity = group.Num_Lattice * o.Num_Points;
}

bool Free_Pattern_Equal(const Int_Vector_3& a, const Int_Vector_3& b) {
  for (int i = 0; i < 3; ++i)
    if ((a[i] != 0) != (b[i] != 0)) return false;
  return true;
}

// Numeric comparison of a locus with one or two free coordinates against every stored position.
bool Matches_Numerically(const Derived_List& d, const Locus& j) {
  const int free = static_cast<int>(std::count_if(j.Ix.begin(), j.Ix.end(), [](int32_t v) { return v != 0; }));
  if (free != 1 && free != 2) return false;
  for (int32_t k = 0; k < d.Wyckoff.Num_Orbits; ++k) {
    const auto& o = d.Wyckoff.Orbits[k];
    for (int32_t p = 0; p < o.Num_Points; ++p) {
      const Locus q = Position_Text_To_Vectors(o.Points[p]);
      Real_Vector_3 fixed = q.Ts;
      // The candidate has been normalised and has 0 in its free coordinates, so the stored
      // constants there are cleared first: x,1/4,0 then matches a stored x+1/2,1/4,0.
      for (int i = 0; i < 3; ++i)
        if (j.Ix[i] != 0) fixed[i] = 0.0f;
      if (Equal_Int_Vectors_N(j.Ix, q.Ix, 3) && Equal_Real_Vectors_N(j.Ts, fixed, 3)) return true;
      // Here the stored constants stay as they are, but it is enough that the same coordinates are
      // free, whatever parameter or multiplier they carry.
      if (Equal_Real_Vectors_N(j.Ts, q.Ts, 3) && Free_Pattern_Equal(j.Ix, q.Ix)) return true;
    }
  }
  return false;
}

// Tries the locus as given, then moved by each centring vector, by text first and by numbers last.
// An empty list accepts anything.
bool Is_New(const Space_Group_Type& group, const Derived_List& d, const Locus& k) {
  if (d.Wyckoff.Num_Orbits == 0) return true;
  if (Is_Stored(d, Text_Of(k))) return false;
  const bool point = k.Ix == Int_Vector_3{0, 0, 0};
  for (int32_t c = 0; c < group.Num_Lattice; ++c) {
    const Real_Vector_3& lv = group.Centring_Vectors[c];
    Locus a = k;
    for (int i = 0; i < 3; ++i) a.Ts[i] = Frac(k.Ts[i] + lv[i]);
    Normalize_Locus(a);
    if (Is_Stored(d, Text_Of(a))) return false;
    if (!point) {
      Locus b = k;
      for (int i = 0; i < 3; ++i) {
        // A line or plane is also tried inverted through the origin: constant 1/4 with multiplier
        // 1 becomes 3/4 with multiplier -1 for a zero vector.
        b.Ts[i] = Frac(lv[i] - k.Ts[i]);
        b.Xm[i] = -k.Xm[i];
      }
      if (Is_Stored(d, Text_Of(b))) return false;
      Normalize_Locus(b);
      if (Is_Stored(d, Text_Of(b))) return false;
    }
    if (Matches_Numerically(d, a)) return false;
  }
  return true;
}

// Step 1: the fixed-point loci of the rotations, rotoinversions, reflections and the inversion.
void Candidates_From_Operators(const Space_Group_Type& group, Derived_List& d) {
  // Operator 1 is the identity, which fixes every point and would give no special position.
  for (int32_t n = 2; n <= group.Multiplicity; ++n) {
    const Sym_Op_Type& op = group.Sym_Ops[Slot(n)];
    std::string symbol;
    Symmetry_Symbol_Of_Op(op, symbol);
    symbol = Strip_Text(symbol);
    // Translations, glide planes and screw axes move every point, so they have no locus. The first
    // two show by their first letter, a screw by the bracketed translation in its symbol.
    if (symbol.empty() || std::string_view("tabcdng").find(symbol[0]) != std::string_view::npos ||
        symbol.find('(') != std::string::npos)
      continue;
    Int_Matrix_3x3 a = op.Rotation;
    for (int i = 0; i < 3; ++i) a[i][i] -= 1;
    // The three bits of the counter run through the lattice translations 0 or 1 along each axis; 5
    // gives (1,0,1).
    for (int cell = 0; cell < 8; ++cell) {
      const Real_Vector_3 lattice{float(cell >> 2 & 1), float(cell >> 1 & 1), float(cell & 1)};
      Real_Vector_3 b;
      // A fixed point obeys R x + t + L = x, so (R - 1) x = -(t + L). For -x,-y,-z and L = (1,0,0)
      // the first row reads -2x = -1, which puts the point at x = 1/2.
      for (int i = 0; i < 3; ++i) b[i] = -(op.Translation[i] + lattice[i]);
      Locus k;
      Solve_System_3x3(a, b, k.Ts, k.Xm, k.Ix);
      if (Geometry_3D_Error()) continue;  // no fixed point for this lattice translation
      for (auto& t : k.Ts) t = Frac(t);
      Normalize_Locus(k);
      if (Is_New(group, d, k)) Append_Orbit(group, Text_Of(k), d);
    }
  }
}

// Step 2: special points on the special lines found so far, sampled at multiples of 1/8.
void Points_On_Lines(const Space_Group_Type& group, Derived_List& d) {
  // The count is taken before the loop, so points appended below are not scanned as lines
  // themselves.
  const int32_t lines = d.Wyckoff.Num_Orbits;
  for (int32_t k = 0; k < lines; ++k) {
    const auto orbit = d.Wyckoff.Orbits[k];
    if (orbit.Multiplicity == 1) continue;
    Locus l = Position_Text_To_Vectors(orbit.Points[0]);
    // Just one moving coordinate is accepted; a diagonal such as x,x,x is passed over.
    if (std::count_if(l.Ix.begin(), l.Ix.end(), [](int32_t v) { return v != 0; }) != 1) continue;
    const int f = static_cast<int>(std::find_if(l.Ix.begin(), l.Ix.end(), [](int32_t v) { return v != 0; }) - l.Ix.begin());
    Real_Vector_3 p = l.Ts;
    for (int s = 0; s < 8; ++s) {
      p[f] = s * 0.125f;
      int32_t c = 0;
      for (int32_t n = 1; n <= group.Multiplicity; ++n) {
        Real_Vector_3 image = Apply_Sym_Op(group.Sym_Ops[Slot(n)], p);
        for (auto& v : image) v = Frac(v);
        if (Equal_Real_Vectors_N(image, p, 3)) ++c;
      }
      // The operators that leave the point in place divide the multiplicity. With 8 operators and
      // a line of multiplicity 4, a point fixed by 4 has multiplicity 2 and is kept, one fixed by
      // 2 has 4 and is not special on that line.
      if (c == 0 || group.Multiplicity / c >= orbit.Multiplicity) continue;
      const Locus point{p, {}, {}};
      const std::string t = Text_Of(point);
      if (Is_Stored(d, t)) continue;
      bool known = false;
      for (int32_t cv = 0; cv < group.Num_Lattice && !known; ++cv) {
        Locus moved = point;
        for (int i = 0; i < 3; ++i) moved.Ts[i] = Frac(p[i] + group.Centring_Vectors[cv][i]);
        known = Is_Stored(d, Text_Of(moved));
      }
      if (!known) Append_Orbit(group, t, d);
    }
  }
}

}  // namespace

void Check_Wyckoff_Positions(Calculator_Type& calc, const Space_Group_Type& group) {
  const int unit = Find_Free_Unit_Number();
  const bool refused = Output_Refused(calc, "Wyckoff_Positions.inf");
  const bool file_open =
      !refused && unit >= 0 && Open_Unit(unit, "Wyckoff_Positions.inf", Unit_Status::Replace, Unit_Action::Write) == Iostat_OK;
  // A refused file is left out here, so this message stands for a failed opening. The derivation
  // goes on without the file, and the log can still take both lists.
  if (!file_open && !refused) {
    Screen(" => The file Wyckoff_Positions.inf cannot be created: " + Fortran_Io_Message());
    calc.Write_Failed = true;
  }
  Derived_List derived;
  Candidates_From_Operators(group, derived);
  Points_On_Lines(group, derived);
  if (derived.Full) Screen(" => More than 26 special positions are derived: the first 26 are compared");
  if (group.Wyckoff.Read().Num_Orbits != derived.Wyckoff.Num_Orbits) {
    if (file_open) {
      Write_Wyckoff(group.Wyckoff.Read(), group.HM_Symbol, unit);
      Write_Wyckoff(derived.Wyckoff, group.HM_Symbol, unit);
    }
    if (calc.Log_Open) {
      Write_Wyckoff(group.Wyckoff.Read(), group.HM_Symbol, calc.Log_Unit);
      Write_Wyckoff(derived.Wyckoff, group.HM_Symbol, calc.Log_Unit);
    }
  }
  // Closing is checked as well, since a write can fail as late as that.
  if (file_open && Close_Unit(unit) != Iostat_OK) {
    Screen(" => " + Fortran_Io_Message());
    calc.Write_Failed = true;
  }
}

void Menu_Spgr_Wyckoff(Calculator_Type& calc) {
  Set_Spgr_Info_Table();
  while (!calc.Input_Ended) {
    Clear_Screen();
    Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "             Wyckoff Information ",
            "        ===========================", " ", " "});
    Space_Group_Type group;
    const Group_Answer got = Ask_Space_Group(calc, " Space Group (HM/Hall/Num): ", 40, group);
    if (got == Group_Answer::Leave) return;
    // Only this answer repeats the loop; a group that was read ends the screen after one check.
    if (got == Group_Answer::Again) continue;
    Check_Wyckoff_Positions(calc, group);
    Screen(" ");
    Wait(calc);
    return;
  }
}

void Menu_Spgr_Wyckoff_List(Calculator_Type& calc) {
  Set_Spgr_Info_Table();
  Clear_Screen();
  Screen({" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "             Wyckoff Information ",
          "         ===========================", " "});
  Log(calc, {" ", "             Wyckoff Information ", "         ===========================", " "});
  Screen(" ");
  const int unit = Find_Free_Unit_Number();
  // A missing list is reported; it is not created.
  if (const int ios = Open_Unit(unit, "itgen.spg", Unit_Status::Old, Unit_Action::Read); ios != Iostat_OK) {
    Screen({" ", " " + Open_Failure_Text(ios, "The file ITGEN.SPG is not present or some problems are present"), " "});
    Wait(calc);
    return;
  }
  std::string line;
  while (Read_Record(unit, line) == Iostat_OK) {
    // A NUL byte would cut the symbol: the list is read no further.
    if (const std::string problem = Text_Line_Problem(line, 0, false); !problem.empty()) {
      Screen(" => Line " + std::to_string(Unit_Record_Number(unit)) + " of itgen.spg cannot be read: " + problem);
      break;
    }
    // Padding makes the two cuts below valid on short lines, as substr throws when it starts
    // beyond the end.
    line = Pad_Text(line, 40);
    if (line.substr(0, 4) != "SPGR") continue;
    const std::string symbol = Pad_Text(line.substr(11), 40);
    Screen(" Grupo Espacial: " + symbol);
    Space_Group_Type group;
    Set_SpaceGroup(Strip_Text(symbol), group);
    Check_Wyckoff_Positions(calc, group);
  }
  Close_Unit(unit);
  Screen(" ");
  Wait(calc);
}

}  // namespace dv
