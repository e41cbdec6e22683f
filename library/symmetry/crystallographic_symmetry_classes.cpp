// crystallographic_symmetry_classes.cpp
// Laue class and point group of a group from the rotation types of its reduced set,
// the conversions between their symbols and table indices, and the check of generator
// texts for an integral rotation of determinant +1 or -1.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

// ---------------------------------------------------------------------------
// Laue class and point group
// ---------------------------------------------------------------------------
namespace {

/// The symbols of one classification, written into the caller's texts at the end.
struct Class_Symbols {
  std::string laue;
  std::string point_group;
};

/// The rotations of a group, one of each pair R, -R: the reduced set in its order, and
/// the same of a complete list (centring copies and inversion products dropped).
using Rotation_List = std::vector<Int_Matrix_3x3>;

/// Index of the first rotation of type `type`, or -1.
int First_Of_Type(const Rotation_List& rotations, int32_t type) {
  for (std::size_t i = 0; i < rotations.size(); ++i)
    if (Rotation_Type(rotations[i]) == type) return static_cast<int>(i);
  return -1;
}

/// The proper twofold of a twofold or a mirror.
Int_Matrix_3x3 Proper(const Int_Matrix_3x3& r) { return Determinant(r) < 0 ? Negated(r) : r; }

/// Whether the twofolds of a trigonal group lie along the rows of the -31m class: an
/// axis d of a twofold and its image under the threefold differ by three times a lattice
/// row in -31m (d along a - b on hexagonal axes), by a shortest row in -3m1 (d along a).
/// Holds whatever the orientation of the axes.
bool Twofolds_Of_31m(const Rotation_List& rotations) {
  const int three = std::max(First_Of_Type(rotations, 3), First_Of_Type(rotations, -3));
  int two = First_Of_Type(rotations, 2);
  if (two < 0) two = First_Of_Type(rotations, -2);
  if (three < 0 || two < 0) return false;
  const Int_Matrix_3x3 r3 = Proper(rotations[static_cast<std::size_t>(three)]);
  const Int_Matrix_3x3 r2 = Proper(rotations[static_cast<std::size_t>(two)]);
  // R + I maps every vector onto the axis of the twofold: a non-zero column is along it.
  std::array<int32_t, 3> d{};
  for (int j = 0; j < 3 && d == std::array<int32_t, 3>{}; ++j)
    for (int i = 0; i < 3; ++i) d[i] = r2[i][j] + (i == j ? 1 : 0);
  const int32_t g = std::gcd(std::gcd(std::abs(d[0]), std::abs(d[1])), std::abs(d[2]));
  if (g == 0) return false;
  for (int32_t& x : d) x /= g;
  for (int i = 0; i < 3; ++i) {
    int32_t image = 0;
    for (int j = 0; j < 3; ++j) image += r3[i][j] * d[j];
    if ((d[i] - image) % 3 != 0) return false;
  }
  return true;
}

/// Whether the threefold axis of a trigonal group lies along the body diagonal [111] of
/// the cell: the group is then on rhombohedral axes (a = b = c, alpha = beta = gamma).
bool Threefold_Along_Body_Diagonal(const Rotation_List& rotations) {
  const int three = std::max(First_Of_Type(rotations, 3), First_Of_Type(rotations, -3));
  if (three < 0) return false;
  const Int_Matrix_3x3 r = Proper(rotations[static_cast<std::size_t>(three)]);
  // I + R + R^2 maps every vector onto the axis: a non-zero column is along it.
  for (int j = 0; j < 3; ++j) {
    std::array<int32_t, 3> d{};
    for (int i = 0; i < 3; ++i) {
      int32_t r2 = 0;
      for (int k = 0; k < 3; ++k) r2 += r[i][k] * r[k][j];
      d[i] = (i == j ? 1 : 0) + r[i][j] + r2;
    }
    if (d == std::array<int32_t, 3>{}) continue;
    return d[0] != 0 && d[0] == d[1] && d[1] == d[2];
  }
  return false;
}

/// Reference index among the hexagonal entries (k < 0 becoming -k - 12), 0 when not found.
/// A rotation of other axes (a group given in another basis) is no error of the group:
/// only the orientation of its symbol stays undecided.
int32_t Hexagonal_Reference(const Int_Matrix_3x3& r) {
  int32_t k = 0;
  Rotation_Indices_In_Reference(r, 25, 36, k);
  if (k == 0) Clear_Symmetry_Error();
  return k < 0 ? -k - 12 : k;
}

/// Reference index among the cubic entries (k < 0 becoming 24 - k), 0 when not found (as
/// above, without an error).
int32_t Cubic_Reference(const Int_Matrix_3x3& r) {
  int32_t k = 0;
  Rotation_Indices_In_Reference(r, 1, 24, k);
  if (k == 0) Clear_Symmetry_Error();
  return k < 0 ? 24 - k : k;
}

/// The orientation of the first twofold or mirror decides between two point groups; each
/// of the three (two) equivalent axes of one orientation counts, whichever comes first.
bool In_Range(int32_t k, int32_t first, int32_t last) { return k >= first && k <= last; }

void Classify(const Rotation_List& rotations, bool acentric, const std::array<int32_t, 13>& count, Class_Symbols& s) {
  const auto C = [&](int type) { return count[static_cast<std::size_t>(type + 6)]; };
  int32_t total = 0;
  for (int32_t c : count) total += c;
  const auto rotation_of = [&](int i) -> const Int_Matrix_3x3& { return rotations[static_cast<std::size_t>(i)]; };

  if (C(3) + C(-3) == 8) {
    if (total == 12) {
      s.point_group = acentric ? "23" : "m-3";
      s.laue = "m-3";
    } else if (total == 24) {
      if (acentric) {
        if (C(4) == 6) s.point_group = "432";
        if (C(-4) == 6) s.point_group = "-43m";
      } else {
        s.point_group = "m-3m";
      }
      s.laue = "m-3m";
    }
  } else if (C(6) + C(-6) == 2) {
    if (total == 6) {
      if (acentric) {
        if (C(6) == 2) s.point_group = "6";
        if (C(-6) == 2) s.point_group = "-6";
      } else {
        s.point_group = "6/m";
      }
      s.laue = "6/m";
    } else if (total == 12) {
      if (acentric) {
        if (C(-6) == 2) {
          const int i = First_Of_Type(rotations, 2);
          if (i >= 0) s.point_group = In_Range(Hexagonal_Reference(rotation_of(i)), 31, 33) ? "-62m" : "-6m2";
        }
        if (C(6) == 2) {
          if (C(2) == 7) s.point_group = "622";
          if (C(-2) == 6) s.point_group = "6mm";
        }
      } else {
        s.point_group = "6/mmm";
      }
      s.laue = "6/mmm";
    }
  } else if (C(3) + C(-3) == 2) {
    // On rhombohedral axes the classes are "-3 R" and "-3m R"; their lattice has no
    // second orientation of the twofolds.
    const bool rhombohedral = Threefold_Along_Body_Diagonal(rotations);
    if (total == 3) {
      s.point_group = acentric ? "3" : "-3";
      s.laue = rhombohedral ? "-3 R" : "-3";
    } else if (total == 6) {
      // The rows of the twofolds (or of the mirrors' twofolds) decide, in any orientation
      // of the axes: on hexagonal axes with c along the threefold, twofolds along
      // (-y,-x,-z) or mirrors (y,x,z) make 312, 31m and -31m.
      const bool rows_31m = !rhombohedral && Twofolds_Of_31m(rotations);
      if (acentric) {
        if (C(2) == 3) s.point_group = rows_31m ? "312" : "32";
        if (C(-2) == 3) s.point_group = rows_31m ? "31m" : "3m";
      } else {
        s.point_group = rows_31m ? "-31m" : "-3m";
      }
      s.laue = rhombohedral ? "-3m R" : rows_31m ? "-31m" : "-3m1";
    }
  } else if (C(4) + C(-4) == 2) {
    if (total == 4) {
      if (acentric) {
        if (C(4) == 2) s.point_group = "4";
        if (C(-4) == 2) s.point_group = "-4";
      } else {
        s.point_group = "4/m";
      }
      s.laue = "4/m";
    } else if (total == 8) {
      if (acentric) {
        if (C(-4) == 2) {
          const int i = First_Of_Type(rotations, -2);
          if (i >= 0) s.point_group = In_Range(Cubic_Reference(rotation_of(i)), 27, 28) ? "-4m2" : "-42m";
        }
        if (C(4) == 2) {
          if (C(2) == 5) s.point_group = "422";
          if (C(-2) == 4) s.point_group = "4mm";
        }
      } else {
        s.point_group = "4/mmm";
      }
      s.laue = "4/mmm";
    }
  } else if (C(2) + C(-2) == 3) {
    if (acentric) {
      if (C(2) == 3) s.point_group = "222";
      if (C(-2) == 2) {
        const int i = First_Of_Type(rotations, 2);
        if (i >= 0) {
          const int32_t k = Cubic_Reference(rotation_of(i));
          s.point_group = k == 4 ? "2mm" : k == 3 ? "m2m" : "mm2";
        } else {
          s.point_group.clear();
        }
      }
    } else {
      s.point_group = "mmm";
    }
    s.laue = "mmm";
  } else if (C(2) + C(-2) == 1) {
    if (acentric) {
      if (C(2) == 1) s.point_group = "2";
      if (C(-2) == 1) s.point_group = "m";
    } else {
      s.point_group = "2/m";
    }
    s.laue = "2/m";
  } else if (total == 1) {
    s.point_group = acentric ? "1" : "-1";
    s.laue = "-1";
  }
}

}  // namespace

void Laue_And_Point_Group(const Space_Group_Type& group, std::string& laue, std::string& point_group,
                          std::size_t length) {
  point_group.clear();
  laue.clear();
  Clear_Symmetry_Error();
  const int32_t n = std::min(group.Num_Ops, static_cast<int32_t>(group.Sym_Ops.size()));
  if (n <= 0) {
    Set_Symmetry_Error(" No symmetry operators are given");
    return;
  }
  // A complete list of operators (a group built from all its operators keeps them all
  // as its set) holds each rotation once per centring translation, and with the
  // inversion both R and -R: one of each is counted, as in a reduced set.
  Rotation_List rotations;
  std::array<int32_t, 13> count{};  // by type + 6
  for (int32_t i = 0; i < n; ++i) {
    const Int_Matrix_3x3& r = group.Sym_Ops[static_cast<std::size_t>(i)].Rotation;
    const int32_t type = Rotation_Type(r);
    if (type == 0) {
      Set_Symmetry_Error(" Rotation Not Determined");
      return;
    }
    const Int_Matrix_3x3 minus = Negated(r);
    if (std::any_of(rotations.begin(), rotations.end(), [&](const Int_Matrix_3x3& k) { return k == r || k == minus; }))
      continue;
    rotations.push_back(r);
    ++count[static_cast<std::size_t>(type + 6)];
  }
  Class_Symbols s;
  Classify(rotations, group.Centric_Code == 1, count, s);
  point_group = Trim_Text(Pad_Text(s.point_group, length));
  laue = Trim_Text(Pad_Text(s.laue, length));
}

void Laue_Class_Symbol(int32_t index, std::string& text) {
  Clear_Symmetry_Error();
  if (index < 1 || index > static_cast<int32_t>(Laue_Class_Texts.size())) {
    Set_Symmetry_Error(" Laue Number Incorrect");
    return;
  }
  text = std::string(Laue_Class_Texts[Slot(index)]);
}

void Point_Group_Symbol(int32_t index, std::string& text) {
  Clear_Symmetry_Error();
  if (index < 1 || index > 41) {
    Set_Symmetry_Error(" Point Group Number Incorrect");
    return;
  }
  text = std::string(Point_Group_Texts[Slot(index)]);
}

namespace {

template <std::size_t N>
int32_t Position_In(std::string_view symbol, const std::array<std::string_view, N>& table) {
  const std::string key = Pad_Text(Adjust_Left(symbol), 5);
  for (std::size_t i = 0; i < N; ++i)
    if (Pad_Text(table[i], 5) == key) return static_cast<int32_t>(i) + 1;
  return 0;
}

}  // namespace

int32_t Laue_Class_Number(std::string_view symbol) {
  const int32_t i = Position_In(symbol, Laue_Class_Texts);
  if (i == 15) return 13;
  if (i == 16) return 14;
  return i;
}

int32_t Point_Group_Number(std::string_view symbol) {
  const int32_t i = Position_In(symbol, Point_Group_Texts);
  if (i == 40) return 36;
  if (i == 41) return 39;
  if (i == 42) return 23;
  return i;
}

// ---------------------------------------------------------------------------
// Axes of rhombohedral groups and their cells
// ---------------------------------------------------------------------------
namespace {

bool Near(float a, float b) { return std::fabs(a - b) <= 1.0e-4f * std::max(1.0f, std::fabs(a)); }

/// A cell that was given: positive lengths and angles between 0 and 180 degrees.
bool Given_Cell(const std::array<float, 6>& c) {
  for (int i = 0; i < 3; ++i)
    if (!(c[static_cast<std::size_t>(i)] > 0.0f) || !(c[static_cast<std::size_t>(i) + 3] > 0.0f) ||
        !(c[static_cast<std::size_t>(i) + 3] < 180.0f))
      return false;
  return true;
}

/// a = b = c and alpha = beta = gamma.
bool Rhombohedral_Metric(const std::array<float, 6>& c) {
  return Near(c[0], c[1]) && Near(c[0], c[2]) && Near(c[3], c[4]) && Near(c[3], c[5]);
}

/// Whether the group stands on the axes of a rhombohedral lattice: its threefold rotation
/// permutes them (x,y,z to z,x,y or y,z,x). A trigonal group of a hexagonal lattice may
/// have its threefold along a+b+c of a skewed cell (cctbx's P -3 m 1
/// (-a-b+1/12,a+c-1/4,b-1/12)), but never permutes the axes: three axes that a threefold
/// permutes span a cell three times that of a hexagonal lattice, so they are no cell of it.
bool On_Rhombohedral_Axes(const Space_Group_Type& group) {
  for (const Sym_Op_Type& op : group.Sym_Ops) {
    const Int_Matrix_3x3& r = op.Rotation;
    const int32_t trace = r[0][0] + r[1][1] + r[2][2];
    if (trace != 0) continue;
    // A trace of 0 with entries 0 and 1 alone, one 1 in each row and column, off the
    // diagonal: a cyclic permutation of the axes.
    bool permutes = true;
    for (std::size_t i = 0; i < 3 && permutes; ++i) {
      int32_t ones = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        if (r[i][j] == 1) ++ones;
        else if (r[i][j] != 0) permutes = false;
      }
      permutes = permutes && ones == 1;
    }
    if (permutes) return true;
  }
  return false;
}

}  // namespace

bool Rhombohedral_Cell(const std::array<float, 6>& cell) {
  return Given_Cell(cell) && Rhombohedral_Metric(cell) && !Near(cell[3], 90.0f);
}

std::string Rhombohedral_Axes_Conflict(const Space_Group_Type& group, const std::array<float, 6>& cell) {
  // Without a cell there is nothing to compare the axes with.
  if (!Given_Cell(cell)) return {};
  const std::string laue = Trim_Text(group.Laue_Class);
  if ((laue == "-3 R" || laue == "-3m R") && On_Rhombohedral_Axes(group) && !Rhombohedral_Metric(cell))
    return "is on rhombohedral axes, but the cell is not (a = b = c, alpha = beta = gamma)";
  if (Trim_Text(group.Lattice_Letter) == "R" && Rhombohedral_Cell(cell))
    return "is on hexagonal axes, but the cell is rhombohedral (a = b = c, alpha = beta = gamma /= 90)";
  return {};
}

// ---------------------------------------------------------------------------
// Generator checks
// ---------------------------------------------------------------------------
namespace {

bool Has_Letter(std::string_view s) { return s.find_first_of("xyz") != std::string_view::npos; }

/// Removes a constant term at the end or at the front of a component ("x+1/2", "1/2-x").
std::string Without_Constant(std::string c) {
  const std::size_t l0 = c.size();
  for (char sign : {'+', '-'}) {
    if (c.size() != l0) break;
    const std::size_t last = c.rfind(sign);
    if (last == std::string::npos) continue;
    if (!Has_Letter(std::string_view(c).substr(last + 1))) {
      c = c.substr(0, last);
    } else {
      const std::size_t first = c.find(sign);
      if (first >= 1 && !Has_Letter(std::string_view(c).substr(0, first)))
        c = (sign == '+') ? c.substr(first + 1) : c.substr(first);
    }
  }
  return c;
}

std::string_view Element_Symbol(int32_t trace, int32_t det) {
  if (det == 1) {
    switch (trace) {
      case 3: return "1";
      case 2: return "6 or 61,62,...";
      case 1: return "4 or 41,42...";
      case 0: return "3 or 31/32";
      case -1: return "2 or 21";
      default: return {};
    }
  }
  if (det == -1) {
    switch (trace) {
      case 1: return "m or g";
      case 0: return "-3";
      case -1: return "-4";
      case -2: return "-6";
      case -3: return "-1";
      default: return {};
    }
  }
  return {};
}

void Generator_Check(std::string_view gen, bool& ok, std::string* symb) {
  Clear_Symmetry_Error();
  ok = false;
  const std::string text = Trim_Text(gen);
  const std::size_t first = text.find(','), last = text.rfind(',');
  std::array<std::string, 3> parts;
  if (first == std::string::npos) {
    parts[0] = text;
  } else {
    parts[0] = text.substr(0, first);
    parts[1] = (last > first) ? text.substr(first + 1, last - first - 1) : std::string();
    parts[2] = text.substr(last + 1);
  }
  Real_Matrix_3x3 m{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string c = Without_Constant(Trim_Text(Lower_Case(Remove_Blanks(parts[i]))));
    Get_Symbol_Row(c, m[i], {'x', 'y', 'z'});
  }
  float misfit = 0.0f;
  for (const auto& row : m)
    for (float x : row) misfit += std::fabs(x - std::round(x));
  const float det = Determ_3x3R(m);
  if (symb != nullptr) {
    const int32_t trace = Nint(Trace_Real_Matrix(Real_Matrix_Type(m)));
    const std::string_view e = Element_Symbol(trace, Nint(det));
    if (!e.empty()) *symb = std::string(e);
    *symb = Trim_Text(*symb) + "  [undet. loc.]";
  }
  if (misfit > Symmetry_Tolerance) {
    Set_Symmetry_Error("The matrix corresponding to a generator has non-integer values!");
  } else if (std::fabs(std::fabs(det) - 1.0f) > Symmetry_Tolerance) {
    Set_Symmetry_Error(
        "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  } else {
    ok = true;
  }
}

}  // namespace

void Generator_Element_Symbol(std::string_view gen, bool& ok) { Generator_Check(gen, ok, nullptr); }

void Generator_Element_Symbol(std::string_view gen, bool& ok, std::string& symb) { Generator_Check(gen, ok, &symb); }

}  // namespace orvl
