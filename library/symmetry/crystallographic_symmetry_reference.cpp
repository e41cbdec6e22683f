// crystallographic_symmetry_reference.cpp
// The reference operations of the cubic (m-3m) and hexagonal (6/mmm) holohedries
// with their symbols and labels, look-ups of rotations among them, the crystal system
// of a list of rotations and the lattice letter of a list of centring vectors.
#include <algorithm>
#include <cmath>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

using namespace symmetry_detail;

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------
namespace {
// Entry order here fixes the numbering of the symbol and label tables: 1-24 are the proper
// rotations and entry i+24 is minus entry i, so 2 is (-x,-y, z) and 26 is ( x, y,-z).
// Proper_Rotations turns the first 24 into matrices, Lookup finds a matrix as a signed index, and
// Entry_Of_Index turns that index into a table row. A text moved here must be moved in the same
// way in the tables that share the numbering.
constexpr std::array<std::string_view, 48> Ref_Jones_Cubic_Data = {{
    "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)",
    "( z, x, y)", "( z,-x,-y)", "(-z,-x, y)", "(-z, x,-y)",
    "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)",
    "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)",
    "( x, z,-y)", "(-x, z, y)", "(-x,-z,-y)", "( x,-z, y)",
    "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
    "(-x,-y,-z)", "( x, y,-z)", "( x,-y, z)", "(-x, y, z)",
    "(-z,-x,-y)", "(-z, x, y)", "( z, x,-y)", "( z,-x, y)",
    "(-y,-z,-x)", "( y,-z, x)", "(-y, z, x)", "( y, z,-x)",
    "(-y,-x, z)", "( y, x, z)", "(-y, x,-z)", "( y,-x,-z)",
    "(-x,-z, y)", "( x,-z,-y)", "( x, z, y)", "(-x, z,-y)",
    "(-z,-y, x)", "(-z, y,-x)", "( z,-y,-x)", "( z, y, x)",
}};

// The hexagonal half pairs at a distance of 12: entry 2, (-y, x-y, z), is undone in sign by entry
// 14, (y,-x+y,-z). Each text is 14 characters wide, against 10 in the cubic table, and
// Reference_Seitz_Text cuts out the inner part by these fixed widths, so the padding blanks must
// stay.
constexpr std::array<std::string_view, 24> Ref_Jones_Hex_Data = {{
    "( x  ,   y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x  ,  -y, z)",
    "(   y,-x+y, z)", "( x-y, x  , z)", "(   y, x  ,-z)", "( x-y,  -y,-z)",
    "(-x  ,-x+y,-z)", "(  -y,-x  ,-z)", "(-x+y,   y,-z)", "( x  , x-y,-z)",
    "(-x  ,  -y,-z)", "(   y,-x+y,-z)", "( x-y, x  ,-z)", "( x  ,   y,-z)",
    "(  -y, x-y,-z)", "(-x+y,-x  ,-z)", "(  -y,-x  , z)", "(-x+y,   y, z)",
    "( x  , x-y, z)", "(   y, x  , z)", "( x-y,  -y, z)", "(-x  ,-x+y, z)",
}};

}  // namespace

// The constexpr arrays exist beside these because a merely const array of class type cannot be
// read in a constant expression, which Proper_Rotations needs.
const std::array<std::string_view, 48> Ref_Jones_Cubic = Ref_Jones_Cubic_Data;
const std::array<std::string_view, 24> Ref_Jones_Hex = Ref_Jones_Hex_Data;

// Rows 1-48 follow the cubic table and rows 49-72 the hexagonal one, so hexagonal entry k sits at
// row 48+k. For example, row 16 is the fourfold rotation (-y, x, z) and row 50 the threefold
// rotation (-y, x-y, z).
const std::array<std::string_view, 72> Ref_Element_Symbols = {{
    "  1           ", "  2 ( 0, 0, z)", "  2 ( 0, y, 0)", "  2 ( x, 0, 0)",
    " 3+ ( x, x, x)", " 3+ (-x, x,-x)", " 3+ ( x,-x,-x)", " 3+ (-x,-x, x)",
    " 3- ( x, x, x)", " 3- ( x,-x,-x)", " 3- (-x,-x, x)", " 3- (-x, x,-x)",
    "  2 ( x, x, 0)", "  2 ( x,-x, 0)", " 4- ( 0, 0, z)", " 4+ ( 0, 0, z)",
    " 4- ( x, 0, 0)", "  2 ( 0, y, y)", "  2 ( 0, y,-y)", " 4+ ( x, 0, 0)",
    " 4+ ( 0, y, 0)", "  2 ( x, 0, x)", " 4- ( 0, y, 0)", "  2 (-x, 0, x)",
    " -1           ", "  m ( x, y, 0)", "  m ( x, 0, z)", "  m ( 0, y, z)",
    "-3+ ( x, x, x)", "-3+ (-x, x,-x)", "-3+ ( x,-x,-x)", "-3+ (-x,-x, x)",
    "-3- ( x, x, x)", "-3- ( x,-x,-x)", "-3- (-x,-x, x)", "-3- (-x, x,-x)",
    "  m ( x,-x, z)", "  m ( x, x, z)", "-4- ( 0, 0, z)", "-4+ ( 0, 0, z)",
    "-4- ( x, 0, 0)", "  m ( x, y,-y)", "  m ( x, y, y)", "-4+ ( x, 0, 0)",
    "-4+ ( 0, y, 0)", "  m (-x, y, x)", "-4- ( 0, y, 0)", "  m ( x, y, x)",
    "  1           ", " 3+ ( 0, 0, z)", " 3- ( 0, 0, z)", "  2 ( 0, 0, z)",
    " 6- ( 0, 0, z)", " 6+ ( 0, 0, z)", "  2 ( x, x, 0)", "  2 ( x, 0, 0)",
    "  2 ( 0, y, 0)", "  2 ( x,-x, 0)", "  2 ( x,2x, 0)", "  2 (2x, x, 0)",
    " -1           ", "-3+ ( 0, 0, z)", "-3- ( 0, 0, z)", "  m ( x, y, 0)",
    "-6- ( 0, 0, z)", "-6+ ( 0, 0, z)", "  m ( x,-x, z)", "  m ( x,2x, z)",
    "  m (2x, x, z)", "  m ( x, x, z)", "  m ( x, 0, z)", "  m ( 0, y, z)",
}};

// Rows follow the cubic operation table, while the number in a label is the position of the same
// operation in Reference_Op_Texts. Row 9, ( y, z, x), carries h5, and the fifth text there is
// "y,z,x".
const std::array<std::string_view, 48> Ref_H_Labels_Cubic = {{
    " h1", " h4", " h3", " h2", " h9", "h10", "h12", "h11",
    " h5", " h7", " h6", " h8", "h16", "h13", "h15", "h14",
    "h20", "h18", "h17", "h19", "h24", "h23", "h22", "h21",
    "h25", "h28", "h27", "h26", "h33", "h34", "h36", "h35",
    "h29", "h31", "h30", "h32", "h40", "h37", "h39", "h38",
    "h44", "h42", "h41", "h43", "h48", "h47", "h46", "h45",
}};

// These rows start again at 1, so a combined entry number must be lowered by 48 before it is used
// here.
const std::array<std::string_view, 24> Ref_H_Labels_Hex = {{
    " h1", " h3", " h5", " h4", " h6", " h2", "h11", " h9",
    " h7", " h8", "h12", "h10", "h13", "h15", "h17", "h16",
    "h18", "h14", "h23", "h21", "h19", "h20", "h24", "h22",
}};

// Rows 1-48 hold the same numbers as Ref_H_Labels_Cubic without the letter; the numbering begins
// again at 1 in row 49 for the hexagonal operations.
const std::array<std::string_view, 72> Ref_Index_Texts = {{
    " 1", " 4", " 3", " 2", " 9", "10", "12", "11", " 5", " 7", " 6", " 8",
    "16", "13", "15", "14", "20", "18", "17", "19", "24", "23", "22", "21",
    "25", "28", "27", "26", "33", "34", "36", "35", "29", "31", "30", "32",
    "40", "37", "39", "38", "44", "42", "41", "43", "48", "47", "46", "45",
    " 1", " 3", " 5", " 4", " 6", " 2", " 9", " 7", "11", "12", "10", " 8",
    "13", "15", "17", "16", "18", "14", "21", "19", "23", "24", "22", "20",
}};

// Rows keep the combined 1-72 order of Ref_Element_Symbols. The cubic texts are padded with six
// blanks to the 19 characters of the hexagonal ones, so both kinds fill the same width in a
// listing.
const std::array<std::string_view, 72> Ref_Magnetic_Symbols = {{
    "( Mx, My, Mz)      ", "(-Mx,-My, Mz)      ", "(-Mx, My,-Mz)      ",
    "( Mx,-My,-Mz)      ", "( Mz, Mx, My)      ", "( Mz,-Mx,-My)      ",
    "(-Mz,-Mx, My)      ", "(-Mz, Mx,-My)      ", "( My, Mz, Mx)      ",
    "(-My, Mz,-Mx)      ", "( My,-Mz,-Mx)      ", "(-My,-Mz, Mx)      ",
    "( My, Mx,-Mz)      ", "(-My,-Mx,-Mz)      ", "( My,-Mx, Mz)      ",
    "(-My, Mx, Mz)      ", "( Mx, Mz,-My)      ", "(-Mx, Mz, My)      ",
    "(-Mx,-Mz,-My)      ", "( Mx,-Mz, My)      ", "( Mz, My,-Mx)      ",
    "( Mz,-My, Mx)      ", "(-Mz, My, Mx)      ", "(-Mz,-My,-Mx)      ",
    "(-Mx,-My,-Mz)      ", "( Mx, My,-Mz)      ", "( Mx,-My, Mz)      ",
    "(-Mx, My, Mz)      ", "(-Mz,-Mx,-My)      ", "(-Mz, Mx, My)      ",
    "( Mz, Mx,-My)      ", "( Mz,-Mx, My)      ", "(-My,-Mz,-Mx)      ",
    "( My,-Mz, Mx)      ", "(-My, Mz, Mx)      ", "( My, Mz,-Mx)      ",
    "(-My,-Mx, Mz)      ", "( My, Mx, Mz)      ", "(-My, Mx,-Mz)      ",
    "( My,-Mx,-Mz)      ", "(-Mx,-Mz, My)      ", "( Mx,-Mz,-My)      ",
    "( Mx, Mz, My)      ", "(-Mx, Mz,-My)      ", "(-Mz,-My, Mx)      ",
    "(-Mz, My,-Mx)      ", "( Mz,-My,-Mx)      ", "( Mz, My, Mx)      ",
    "( Mx   ,    My, Mz)", "(   -My, Mx-My, Mz)", "(-Mx+My,-Mx   , Mz)",
    "(-Mx   ,   -My, Mz)", "(    My,-Mx+My, Mz)", "( Mx-My, Mx   , Mz)",
    "(    My, Mx   ,-Mz)", "( Mx-My,   -My,-Mz)", "(-Mx   ,-Mx+My,-Mz)",
    "(   -My,-Mx   ,-Mz)", "(-Mx+My,    My,-Mz)", "( Mx   , Mx-My,-Mz)",
    "(-Mx   ,   -My,-Mz)", "(    My,-Mx+My,-Mz)", "( Mx-My, Mx   ,-Mz)",
    "( Mx   ,    My,-Mz)", "(   -My, Mx-My,-Mz)", "(-Mx+My,-Mx   ,-Mz)",
    "(   -My,-Mx   , Mz)", "(-Mx+My,    My, Mz)", "( Mx   , Mx-My, Mz)",
    "(    My, Mx   , Mz)", "( Mx-My,   -My, Mz)", "(-Mx   ,-Mx+My, Mz)",
}};

// Row for row this has the signs and the padding of Ref_Magnetic_Symbols, with D in place of M; a
// change of order in one has to be made in both.
const std::array<std::string_view, 72> Ref_Displacement_Symbols = {{
    "( Dx, Dy, Dz)      ", "(-Dx,-Dy, Dz)      ", "(-Dx, Dy,-Dz)      ",
    "( Dx,-Dy,-Dz)      ", "( Dz, Dx, Dy)      ", "( Dz,-Dx,-Dy)      ",
    "(-Dz,-Dx, Dy)      ", "(-Dz, Dx,-Dy)      ", "( Dy, Dz, Dx)      ",
    "(-Dy, Dz,-Dx)      ", "( Dy,-Dz,-Dx)      ", "(-Dy,-Dz, Dx)      ",
    "( Dy, Dx,-Dz)      ", "(-Dy,-Dx,-Dz)      ", "( Dy,-Dx, Dz)      ",
    "(-Dy, Dx, Dz)      ", "( Dx, Dz,-Dy)      ", "(-Dx, Dz, Dy)      ",
    "(-Dx,-Dz,-Dy)      ", "( Dx,-Dz, Dy)      ", "( Dz, Dy,-Dx)      ",
    "( Dz,-Dy, Dx)      ", "(-Dz, Dy, Dx)      ", "(-Dz,-Dy,-Dx)      ",
    "(-Dx,-Dy,-Dz)      ", "( Dx, Dy,-Dz)      ", "( Dx,-Dy, Dz)      ",
    "(-Dx, Dy, Dz)      ", "(-Dz,-Dx,-Dy)      ", "(-Dz, Dx, Dy)      ",
    "( Dz, Dx,-Dy)      ", "( Dz,-Dx, Dy)      ", "(-Dy,-Dz,-Dx)      ",
    "( Dy,-Dz, Dx)      ", "(-Dy, Dz, Dx)      ", "( Dy, Dz,-Dx)      ",
    "(-Dy,-Dx, Dz)      ", "( Dy, Dx, Dz)      ", "(-Dy, Dx,-Dz)      ",
    "( Dy,-Dx,-Dz)      ", "(-Dx,-Dz, Dy)      ", "( Dx,-Dz,-Dy)      ",
    "( Dx, Dz, Dy)      ", "(-Dx, Dz,-Dy)      ", "(-Dz,-Dy, Dx)      ",
    "(-Dz, Dy,-Dx)      ", "( Dz,-Dy,-Dx)      ", "( Dz, Dy, Dx)      ",
    "( Dx   ,    Dy, Dz)", "(   -Dy, Dx-Dy, Dz)", "(-Dx+Dy,-Dx   , Dz)",
    "(-Dx   ,   -Dy, Dz)", "(    Dy,-Dx+Dy, Dz)", "( Dx-Dy, Dx   , Dz)",
    "(    Dy, Dx   ,-Dz)", "( Dx-Dy,   -Dy,-Dz)", "(-Dx   ,-Dx+Dy,-Dz)",
    "(   -Dy,-Dx   ,-Dz)", "(-Dx+Dy,    Dy,-Dz)", "( Dx   , Dx-Dy,-Dz)",
    "(-Dx   ,   -Dy,-Dz)", "(    Dy,-Dx+Dy,-Dz)", "( Dx-Dy, Dx   ,-Dz)",
    "( Dx   ,    Dy,-Dz)", "(   -Dy, Dx-Dy,-Dz)", "(-Dx+Dy,-Dx   ,-Dz)",
    "(   -Dy,-Dx   , Dz)", "(-Dx+Dy,    Dy, Dz)", "( Dx   , Dx-Dy, Dz)",
    "(    Dy, Dx   , Dz)", "( Dx-Dy,   -Dy, Dz)", "(-Dx   ,-Dx+Dy, Dz)",
}};

// The order here is that of the h numbers, not that of Ref_Jones_Cubic, so an entry number from
// Lookup must not be used as an index. The inversion partner is still 24 places on: 2 is "x,-y,-z"
// and 26 is "-x,y,z".
const std::array<std::string_view, 48> Reference_Op_Texts = {{
    "x,y,z", "x,-y,-z", "-x,y,-z", "-x,-y,z", "y,z,x", "y,-z,-x",
    "-y,z,-x", "-y,-z,x", "z,x,y", "z,-x,-y", "-z,x,-y", "-z,-x,y",
    "-y,-x,-z", "-y,x,z", "y,-x,z", "y,x,-z", "-x,-z,-y", "-x,z,y",
    "x,-z,y", "x,z,-y", "-z,-y,-x", "-z,y,x", "z,-y,x", "z,y,-x",
    "-x,-y,-z", "-x,y,z", "x,-y,z", "x,y,-z", "-y,-z,-x", "-y,z,x",
    "y,-z,x", "y,z,-x", "-z,-x,-y", "-z,x,y", "z,-x,y", "z,x,-y",
    "y,x,z", "y,-x,-z", "-y,x,-z", "-y,-x,z", "x,z,y", "x,-z,-y",
    "-x,z,-y", "-x,-z,y", "z,y,x", "z,-y,-x", "-z,y,-x", "-z,-y,x",
}};

// Runs parallel to Reference_Op_Texts. A trailing -1 marks the inverse rotation: 14, "-y,x,z", is
// 4z and 15, "y,-x,z", is 4z-1. From 25 on, a leading minus or an m marks the operation combined
// with inversion.
const std::array<std::string_view, 48> Reference_Op_Symbols = {{
    "1", "2x", "2y", "2z", "3xyz-1", "3xy-z",
    "3-xyz", "3x-yz", "3xyz", "3x-yz-1", "3xy-z-1", "3-xyz-1",
    "2-xy", "4z", "4z-1", "2xy", "2-yz", "2yz",
    "4x", "4x-1", "2-xz", "4y-1", "2xz", "4y",
    "-1", "mx", "my", "mz", "-3xyz-1", "-3xy-z",
    "-3-xyz", "-3x-yz", "-3xyz", "-3x-yz-1", "-3xy-z-1", "-3-xyz-1",
    "m-xy", "-4z", "-4z-1", "mxy", "m-yz", "myz",
    "-4x", "-4x-1", "m-xz", "-4y-1", "mxz", "-4y",
}};

namespace {

// Only the proper halves are stored, 24 cubic matrices and then 12 hexagonal ones. The improper
// operations need no matrices of their own, because Lookup compares with the negated matrix
// instead.
constexpr std::array<Int_Matrix_3x3, 36> Proper_Rotations() {
  std::array<Int_Matrix_3x3, 36> r{};
  for (std::size_t i = 0; i < 24; ++i) r[i] = Rotation_Of_Text(Ref_Jones_Cubic_Data[i]);
  for (std::size_t i = 0; i < 12; ++i) r[24 + i] = Rotation_Of_Text(Ref_Jones_Hex_Data[i]);
  return r;
}

}  // namespace

// Matrix numbers 1-24 are cubic and 25-36 hexagonal; the ranges passed to Lookup and the
// arithmetic in Entry_Of_Index rest on this split.
const std::array<Int_Matrix_3x3, 36> Ref_Rotations = Proper_Rotations();

// ---------------------------------------------------------------------------
// Look-ups
// ---------------------------------------------------------------------------
namespace {

/// Signed index (+i for matrix i, -i for minus matrix i) of R among matrices ib..ie,
/// proper matches first; 0 when not found.
int32_t Lookup(const Int_Matrix_3x3& r, int32_t ib, int32_t ie) {
  // The range is clipped to the 36 stored matrices, so a caller may pass wider bounds; a range
  // that is empty after clipping gives 0.
  const int32_t first = std::max(ib, 1), last = std::min(ie, 36);
  for (int sigma : {1, -1}) {
    // The lowest number wins when a matrix occurs in both blocks. The identity is both 1 and 25,
    // so a search over 1-36 returns 1, while a search over 25-36 returns 25.
    for (int32_t i = first; i <= last; ++i) {
      const Int_Matrix_3x3& m = Ref_Rotations[Slot(i)];
      if ((sigma == 1 && r == m) || (sigma == -1 && r == Negated(m))) return sigma * i;
    }
  }
  return 0;
}

/// Entry number (1-72) of a signed rotation index.
int32_t Entry_Of_Index(int32_t s) {
  // Each block of proper rows is followed by its improper rows, hence the three offsets: 5 stays
  // 5, -5 becomes 29, 25 becomes 49 and -25 becomes 61. A zero index must be dealt with by the
  // caller beforehand, since it would come out as 24.
  const int32_t a = std::abs(s);
  if (a <= 24) return s > 0 ? a : a + 24;
  return s > 0 ? a + 24 : a + 36;
}

void Not_Found_Error(int32_t ib, int32_t ie) {
  std::string text = " Try to re-write your S.O. using a rotational part";
  // The two exact block ranges name a single space group in the message; another range, such as
  // 1-36, names both.
  if (ib == 1 && ie == 24) text += " identical to a S.O. of the space group P m -3 m";
  else if (ib == 25 && ie == 36) text += " identical to a S.O. of the space group P 6/m m m";
  else text += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  Set_Symmetry_Error(text);
}

/// Entry number of R among the reference rotations of the current axes, 0 with the
/// error state set when it is not there.
int32_t Entry_Of_Current_Axes(const Int_Matrix_3x3& r) {
  Clear_Symmetry_Error();
  // The shared flag Current_Hexagonal picks the block, so the same matrix can give different
  // entries: (-x,-y, z) is entry 2 in the cubic block and entry 52 in the hexagonal one. The flag
  // has to be set for the axes in use before the symbol methods are called.
  const int32_t ib = Current_Hexagonal ? 25 : 1, ie = Current_Hexagonal ? 36 : 24;
  const int32_t s = Lookup(r, ib, ie);
  if (s == 0) {
    Not_Found_Error(ib, ie);
    return 0;
  }
  return Entry_Of_Index(s);
}

}  // namespace

void Rotation_Indices_In_Reference(const Int_Matrix_3x3& r, int32_t ib, int32_t ie, int32_t& ind) {
  Clear_Symmetry_Error();
  // With an empty range no search is made and ind acts as input: a nonzero value is kept as it
  // stands, without an error, while zero falls through to the not-found error below.
  if (ie < ib && ind != 0) return;
  const int32_t s = (ie < ib) ? 0 : Lookup(r, ib, ie);
  if (s != 0) {
    ind = s;
    return;
  }
  ind = 0;
  Not_Found_Error(ib, ie);
}

void Rotation_Element_Symbol(const Int_Matrix_3x3& r, std::string& symb) {
  const int32_t entry = Entry_Of_Current_Axes(r);
  // Entry 0 has no row in the table, so a failed look-up gives an empty symbol and leaves the
  // error state to tell why.
  symb = entry == 0 ? std::string() : std::string(Ref_Element_Symbols[Slot(entry)]);
}

void Rotation_Reference_Symbol(const Int_Matrix_3x3& r, std::string& symb) {
  const int32_t entry = Entry_Of_Current_Axes(r);
  if (entry == 0) {
    symb.clear();
    return;
  }
  // The element symbols share one table of 72 rows but the labels are split in two, hence the
  // shift by 48. For hexagonal axes (-y, x-y, z) is entry 50, which takes the second hexagonal
  // label, h3.
  const std::string_view label = entry <= 48 ? Ref_H_Labels_Cubic[Slot(entry)] : Ref_H_Labels_Hex[Slot(entry - 48)];
  symb = std::string(Ref_Element_Symbols[Slot(entry)]) + " -> " + std::string(label);
}

void Rotation_Magnetic_Symbol(const Int_Matrix_3x3& r, std::string& symb) {
  Clear_Symmetry_Error();
  // Both blocks are searched whatever the current axes are, cubic first, unlike in
  // Entry_Of_Current_Axes. A matrix common to both, such as (-y,-x,-z), is therefore found as 14
  // and not as 34.
  const int32_t s = Lookup(r, 1, 36);
  if (s == 0) {
    Not_Found_Error(1, 36);
    symb.clear();
    return;
  }
  const int32_t entry = Current_Hexagonal ? Entry_Of_Index(s) : (s > 0 ? s : -s + 24);
  symb = std::string(Ref_Magnetic_Symbols[Slot(entry)]);
}

int32_t Reference_Seitz_Text(int32_t k, const Real_Vector_3& t, std::string& text) {
  // The two arrays run in parallel and each text is three characters wide, so with its sign a
  // recognised component fills four columns.
  static constexpr float values[16] = {0.0f,  0.5f,  1.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.75f, 1.0f / 6.0f, 5.0f / 6.0f,
                                       0.125f, 0.375f, 0.625f, 0.875f, 1.0f, 2.0f, 3.0f, 4.0f};
  static constexpr std::string_view texts[16] = {" 0 ", "1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6",
                                                 "1/8", "3/8", "5/8", "7/8", "1  ", "2  ", "3  ", "4  "};
  text.clear();
  const int32_t size = Current_Hexagonal ? 24 : 48;
  // The valid range depends on the axes, 24 or 48; outside it the text stays empty and the length
  // returned is 0.
  if (k < 1 || k > size) return 0;
  if (Current_Hexagonal) {
    text = "{" + std::string(Ref_Jones_Hex[Slot(k)].substr(1, 12)) + "|";
  } else {
    // Dropping the brackets leaves 8 characters here and 12 in the hexagonal case. With three
    // recognised components the full text is thus 23 or 27 characters long.
    text = "{" + std::string(Ref_Jones_Cubic[Slot(k)].substr(1, 8)) + "|";
  }
  for (float c : t) {
    for (std::size_t j = 0; j < 16; ++j) {
      // The size is matched without its sign, which is written separately, so -0.25 gives "-1/4".
      // The break keeps one text per component; a component that matches no value adds nothing,
      // and the result is then shorter.
      if (std::fabs(values[j] - std::fabs(c)) < Symmetry_Tolerance) {
        text += (c < 0.0f ? "-" : " ");
        text += texts[j];
        break;
      }
    }
  }
  text += "}";
  return static_cast<int32_t>(text.size());
}

// ---------------------------------------------------------------------------
// Classification of lists
// ---------------------------------------------------------------------------
void Crystal_System_Of_Rotations(int32_t n, std::span<const Int_Matrix_3x3> rotations, int32_t& system,
                                 std::string& letter) {
  if (n < 1) {
    system = 1;
    letter = "a";
    return;
  }
  static constexpr std::string_view Crystal_Family_Letters = "amothhc";
  // Thirteen counters cover the types -6 to 6, type -6 at index 0 and type 6 at index 12.
  std::array<int32_t, 13> count{};  // by type + 6
  const std::size_t m = std::min(static_cast<std::size_t>(n), rotations.size());
  for (std::size_t i = 0; i < m; ++i) {
    const int32_t type = Rotation_Type(rotations[i]);
    // A matrix of type 0 ends the classification with the error set; system and letter keep
    // whatever the caller had in them.
    if (type == 0) {
      Set_Symmetry_Error(" Axes rotation wrong");
      return;
    }
    ++count[static_cast<std::size_t>(type + 6)];
  }
  const auto c = [&](int type) { return count[static_cast<std::size_t>(type + 6)]; };
  // The counts are compared for equality, so the list must hold each rotation once, without
  // inversion partners or centring copies: the eight operations of mmm have six of type 2 or -2
  // and would fall through to 1. The order of tests matters too. Group 622 also has two threefold
  // rotations, 32 has three twofold ones and 4 has one, so the higher systems must be tried first.
  if (c(3) + c(-3) == 8) system = 7;
  else if (c(6) + c(-6) == 2) system = 6;
  else if (c(3) + c(-3) == 2) system = 5;
  else if (c(4) + c(-4) == 2) system = 4;
  else if (c(2) + c(-2) == 3) system = 3;
  else if (c(2) + c(-2) == 1) system = 2;
  else system = 1;
  // Systems 5 and 6 share the letter h, so the letter alone does not tell them apart.
  letter = std::string(1, Crystal_Family_Letters[Slot(system)]);
}

void Crystal_System_Of_Op_Texts(int32_t n, std::span<const std::string> texts, int32_t& system,
                                std::string& letter) {
  // A negative n is raised to 0 before the cast, which would otherwise turn it into a huge count.
  // An empty list then yields system 1 and letter "a".
  const std::size_t m = std::min(static_cast<std::size_t>(std::max(n, 0)), texts.size());
  std::vector<Int_Matrix_3x3> rotations(m);
  for (std::size_t i = 0; i < m; ++i) Read_Sym_Op_Text(texts[i], 1, rotations[i]);
  Crystal_System_Of_Rotations(static_cast<int32_t>(m), rotations, system, letter);
}

void Lattice_Letter_By_Table(int32_t n, std::span<const Real_Vector_3> vectors, std::string& letter) {
  // Conventional centring needs at most three vectors besides the origin, as in an F lattice, so
  // four or more are taken as "Z" without looking at them.
  if (n >= 4) {
    letter = "Z";
    return;
  }
  Lattice_Marks marks;
  const std::size_t m = std::min(static_cast<std::size_t>(std::max(n, 0)), vectors.size());
  // Each vector is reduced to twelfths, in which halves, thirds and quarters are whole numbers,
  // and noted in marks. The first unrecognised one ends the loop, and Letter then decides from
  // what has been gathered.
  for (std::size_t k = 0; k < m && !marks.unrecognised; ++k) marks.Mark(Twelfths(vectors[k]));
  letter = std::string(1, marks.Letter());
}

}  // namespace orvl
