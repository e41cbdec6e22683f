// directions.cpp
// Directions carried between the direct lattice, the reciprocal lattice and the Cartesian
// frame of the current cell, and the angles between them.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/denvaro/geometry/geometry_menu.hpp"

namespace dv {

using namespace orvl;

namespace {

// The lattice that typed indices belong to. It selects both the "D" or "R" conversion to Cartesian
// axes and the metric tensor, GD or GR, that leads to the other space.
enum class Space { Direct, Reciprocal };

// One direction in its three descriptions. Make_Direction derives the last three fields from Typed
// and the cell, so they hold only together and for that cell.
struct Direction {
  Cell_Vector Typed{};      // the components as typed
  Cell_Vector Cartesian{};  // in the frame of the cell
  Cell_Vector Other{};      // the components in the other space (metric tensor times the typed ones)
  float Length = 0.0f;      // Cartesian length
};

// The plain root of the sum of squares is a length only for Cartesian components; lattice
// components must go through Cart_Vector first.
float Norm(const Cell_Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Matrix times column vector. The sum is accumulated in r, which therefore has to start at zero.
Cell_Vector Times(const Cell_Matrix& m, const Cell_Vector& v) {
  Cell_Vector r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += m[i][j] * v[j];
  return r;
}

// Divides by f, so f must not be zero; the caller rejects directions of almost no length
// beforehand.
Cell_Vector Scaled(const Cell_Vector& v, float f) { return {v[0] / f, v[1] / f, v[2] / f}; }

// For a cubic cell of edge 4, the direct direction [1 0 0] gets the Cartesian length 4, and GD
// turns its components into (16,0,0) in the reciprocal space.
Direction Make_Direction(const Cell_Type& cell, const std::array<double, 3>& typed, Space space) {
  Direction d;
  for (int i = 0; i < 3; ++i) d.Typed[i] = static_cast<float>(typed[static_cast<std::size_t>(i)]);
  d.Cartesian = Cart_Vector(space == Space::Direct ? "D" : "R", d.Typed, cell);
  d.Other = Times(space == Space::Direct ? cell.GD : cell.GR, d.Typed);
  d.Length = Norm(d.Cartesian);
  return d;
}

std::string Triple(const Cell_Vector& v, std::string_view format) { return Fortran_Write(format, v[0], v[1], v[2]); }

struct Screen_Frame {
  std::string Title;
  std::string Underline;
};

// Clear, title block; false when the screen is to be left (no cell).
bool Begin_Pass(Calculator_Type& calc, const Screen_Frame& f) {
  // The screen is cleared and titled before the cell is checked, so that a refusal appears below
  // the title and is not wiped out.
  Clear_Screen();
  Screen({" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", f.Title, f.Underline, " ", " "});
  return !Refuse_Without_Cell(calc);
}

Screen_Frame Frame(std::string_view title, std::size_t equals) { return {std::string(title), " " + std::string(equals, '=')}; }

// The result: title block and lines to the log, the lines and an empty line to the screen, a wait.
bool Show_Result(Calculator_Type& calc, const Screen_Frame& f, const std::vector<std::string>& lines) {
  // The title goes to the log only here, together with a result, so passes that are refused or
  // abandoned leave no empty heading in it.
  Log(calc, {" ", f.Title, f.Underline, " "});
  for (const auto& l : lines) Log(calc, l);
  for (const auto& l : lines) Screen(l);
  Screen(" ");
  return Wait(calc);
}

// What distinguishes one angle screen from another. The menus fill it by position, so the order of
// the fields matters. A mixed screen must have the reciprocal direction as First, because
// Angle_Screen_Run chooses its column layout from First alone.
struct Angle_Screen {
  std::string_view Title;
  std::size_t Equals;
  Space First, Second;
  std::string_view Prompt1, Prompt2;
  std::string_view Header, Label1, Label2, Angle_Text;
};

// Gives the angle and its supplement, since a direction and its opposite describe the same line:
// 45 is followed by 135. Angle_Text carries each screen's own wording and spacing between the two
// numbers.
std::string Angle_Line(const Angle_Screen& s, float angle) {
  return "     Angle:" + Fortran_Write("(f10.5)", angle) + std::string(s.Angle_Text) + Fortran_Write("(f10.5)", 180.0f - angle);
}

// Runs any of the three angle screens: two sets of indices are read, both become Direction values,
// the angle comes from their scalar product, and a table of two rows with the angle line goes to
// Show_Result.
void Angle_Screen_Run(Calculator_Type& calc, const Angle_Screen& s) {
  const Screen_Frame f = Frame(s.Title, s.Equals);
  while (!calc.Input_Ended) {
    if (!Begin_Pass(calc, f)) return;
    std::array<double, 3> a{}, b{};
    Indices_Answer got = Ask_Indices(calc, s.Prompt1, std::span<double>(a));
    if (got == Indices_Answer::Leave) return;
    if (got == Indices_Answer::Again) continue;
    got = Ask_Indices(calc, s.Prompt2, std::span<double>(b));
    if (got == Indices_Answer::Leave) return;
    // A retry at the second question starts the whole pass again, so the first direction has to be
    // typed once more.
    if (got == Indices_Answer::Again) continue;
    const Direction d1 = Make_Direction(calc.Current_Cell, a, s.First);
    const Direction d2 = Make_Direction(calc.Current_Cell, b, s.Second);
    // This test must come before the cosine, which divides by both lengths.
    if (d1.Length < 1.0e-5f || d2.Length < 1.0e-5f) {
      Screen(" -> One of the directions is [0 0 0] ... retry!");
      if (!Wait(calc)) return;
      continue;
    }
    // A reciprocal and a direct direction meet through their typed components; two of a
    // kind through their Cartesian vectors.
    const bool mixed = s.First != s.Second;
    // The sum of h times u is a scalar product without any metric tensor because the two bases are
    // dual; it relies on a reciprocal lattice scaled so that a*.a = 1. In a cubic cell of edge 4,
    // (1 1 0)* and [1 0 0] give 1 / 0.35355 / 4 = 0.70711, which is 45 degrees.
    const Cell_Vector& u = mixed ? d1.Typed : d1.Cartesian;
    const Cell_Vector& v = mixed ? d2.Typed : d2.Cartesian;
    // For parallel directions rounding can carry the quotient slightly beyond 1 or -1, where the
    // arc cosine is undefined; the clamp keeps it in range.
    const float c = std::clamp((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / d1.Length / d2.Length, -1.0f, 1.0f);
    const float angle = Acos_Deg_sp(c);
    std::vector<std::string> lines{std::string(s.Header)};
    if (s.First == Space::Direct) {  // both direct: the reciprocal components wider, without blanks after
      // The loop goes over pointers to the two directions, so comparing the address with &d1 tells
      // which label belongs to the row.
      for (const auto* d : {&d1, &d2})
        lines.push_back(std::string(d == &d1 ? s.Label1 : s.Label2) + Triple(d->Typed, "(3f8.4)") + "  " +
                        Triple(d->Cartesian, "(3f8.4)") + "  " + Triple(d->Other, "(3f9.3)"));
    } else {
      // Reciprocal first: h, hc, GR h; a direct second direction is written GD u, uc, u.
      lines.push_back(std::string(s.Label1) + Triple(d1.Typed, "(3f8.4)") + "  " + Triple(d1.Cartesian, "(3f8.4)") +
                      "  " + Triple(d1.Other, "(3f8.4)") + "  ");
      // The columns are headed reciprocal, Cartesian, direct. A direct second direction has its
      // reciprocal components in Other, so the two ends are exchanged to stay under the right
      // headings; a reciprocal one keeps the order of the first row.
      const Cell_Vector& left = mixed ? d2.Other : d2.Typed;
      const Cell_Vector& right = mixed ? d2.Typed : d2.Other;
      lines.push_back(std::string(s.Label2) + Triple(left, "(3f8.4)") + "  " + Triple(d2.Cartesian, "(3f8.4)") + "  " +
                      Triple(right, "(3f8.4)") + "  ");
    }
    lines.push_back(Angle_Line(s, angle));
    if (!Show_Result(calc, f, lines)) return;
  }
}

// Serves both conversions; `direct` picks the texts and the space in which each length is
// measured. Nothing is printed for a zero direction, which goes back to the question after a wait.
void Unit_Vector_Screen(Calculator_Type& calc, Space space) {
  const bool direct = space == Space::Direct;
  const Screen_Frame f =
      Frame(direct ? "     Direction in direct space => unitary direction in reciprocal space"
                   : "     Direction in reciprocal space => unitary direction in direct space",
            75);
  while (!calc.Input_Ended) {
    if (!Begin_Pass(calc, f)) return;
    std::array<double, 3> a{};
    const Indices_Answer got =
        Ask_Indices(calc, direct ? " => Enter the [uvw] indices of direction (<cr> for exit): "
                                 : " => Enter the [hkl]* indices of direction (<cr> for exit): ",
                    std::span<double>(a));
    if (got == Indices_Answer::Leave) return;
    if (got == Indices_Answer::Again) continue;
    const Direction d = Make_Direction(calc.Current_Cell, a, space);
    if (d.Length < 1.0e-5f) {
      Screen(" -> The directions is [0 0 0] ... retry!");
      if (!Wait(calc)) return;
      continue;
    }
    // Other holds components in the opposite space, so its length is taken with the opposite
    // letter: "R" for a direction typed in direct space. It must not be measured like the typed
    // components.
    const float other_length = Norm(Cart_Vector(direct ? "R" : "D", d.Other, calc.Current_Cell));
    // Each description is divided by its own length. In a cubic cell of edge 4, [1 0 0] gives the
    // unit vector [0.25 0 0], the Cartesian vector [1 0 0] and, from (16,0,0) of length 4, the
    // reciprocal vector [4 0 0]*.
    const std::vector<std::string> lines =
        direct ? std::vector<std::string>{"                        [uvw] : [" + Triple(d.Typed, "(3f9.4)") +
                                              "]  -> Unit vector: [" + Triple(Scaled(d.Typed, d.Length), "(3f9.4)") + "]",
                                          "   Cartesian Unit vector[uvw]c: [" +
                                              Triple(Scaled(d.Cartesian, d.Length), "(3f9.4)") + "]",
                                          "  Reciprocal Unit vector[hkl]*: [" +
                                              Triple(Scaled(d.Other, other_length), "(3f9.4)") + "]*"}
               : std::vector<std::string>{"                        [hkl]*: [" + Triple(d.Typed, "(3f9.4)") +
                                              "]  -> Unit vector: [" + Triple(Scaled(d.Typed, d.Length), "(3f9.4)") + "]",
                                          "   Cartesian Unit vector[hkl]c: [" +
                                              Triple(Scaled(d.Cartesian, d.Length), "(3f9.4)") + "]",
                                          "      Direct Unit vector[uvw] : [" +
                                              Triple(Scaled(d.Other, other_length), "(3f9.4)") + "]"};
    if (!Show_Result(calc, f, lines)) return;
  }
}

}  // namespace

// Two direct directions: the cosine comes from the Cartesian vectors, and the rows run direct,
// Cartesian, reciprocal, as the header does.
void Menu_Geom_Angle_Direct(Calculator_Type& calc) {
  Angle_Screen_Run(calc, {"     Angle between two directions in direct space", 52, Space::Direct, Space::Direct,
                          " => Enter the [uvw] indices of the  first direction (<cr> for exit): ",
                          " => Enter the [uvw] indices of the second direction (<cr> for exit): ",
                          "               Direct space[A]         Cartesian components[e]    Reciprocal Components[A*]",
                          "     First:", "    Second:", " degrees  or  180-Angle:"});
}

// With both directions reciprocal, the Other column holds direct components obtained through GR,
// hence the last heading.
void Menu_Geom_Angle_Recip(Calculator_Type& calc) {
  Angle_Screen_Run(calc, {"     Angle between two directions in reciprocal space", 55, Space::Reciprocal,
                          Space::Reciprocal, " => Enter the [hkl]* indices of the  first direction (<cr> for exit): ",
                          " => Enter the [hkl]* indices of the second direction (<cr> for exit): ",
                          "             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]",
                          "     First:", "    Second:", " degrees  or  180-Angle: "});
}

// The only mixed screen. The prompts, the labels and the order of the two spaces belong together:
// exchanging the spaces alone would select the layout meant for two direct directions.
void Menu_Geom_Angle_Recip_Direct(Calculator_Type& calc) {
  Angle_Screen_Run(calc, {"     Angle between two directions one in reciprocal space and the other in direct space", 91,
                          Space::Reciprocal, Space::Direct,
                          " => Enter the [hkl]* indices of the reciprocal direction (<cr> for exit): ",
                          " => Enter the [uvw]  indices of the   direct   direction (<cr> for exit): ",
                          "             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]",
                          "  h- First:", "  u-Second:", " degrees  or 180-Angle:"});
}

void Menu_Geom_Direct_To_Recip(Calculator_Type& calc) { Unit_Vector_Screen(calc, Space::Direct); }

void Menu_Geom_Recip_To_Direct(Calculator_Type& calc) { Unit_Vector_Screen(calc, Space::Reciprocal); }

}  // namespace dv
