// standard_settings_quasi_standard.cpp
// From the primitive basis to a quasi-standard basis along the symmetry axes of the Laue
// class (the (M',0) matrix), its correction to the standard basis (the (Mc,0) matrix), and
// the settings of a Laue class that keep its axes.
#include <array>
#include <iostream>
#include <optional>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

namespace {

using Vector = std::vector<RATIONAL>;

const char* Order_Name(std::int32_t order) {
  switch (order) {
    case 2: return "twofold";
    case 3: return "threefold";
    default: return "fourfold";
  }
}

void Write_Axis(const Vector& axis) {
  std::cout << "                Axis direction in the primitive setting: [";
  for (std::size_t i = 0; i < 3; ++i)
    std::cout << (i ? "," : "") << orvl::Fortran_Write("(i2)", static_cast<std::int32_t>(axis[i].Numerator));
  std::cout << "]\n";
}

/// The rotation block of operator `number` (from 1) in the basis of p.
Rational_Matrix_Type Rotation_In_Basis(const SPG_TYPE& g, std::int32_t number, const Rational_Matrix_Type& p,
                                       const Rational_Matrix_Type& pinv) {
  const Rational_Matrix_Type w = Rotation_Block(g.Op[static_cast<std::size_t>(number - 1)].Matrix);
  return orvl::Rational_Matrix_Product(pinv, orvl::Rational_Matrix_Product(w, p));
}

void Set_Column(Rational_Matrix_Type& m, std::int32_t j, std::span<const RATIONAL> v) {
  for (std::int32_t i = 0; i < 3; ++i) m(i, j) = v[static_cast<std::size_t>(i)];
}

/// The rotations of the given order of g; false, with the error state set, when there is
/// none (the operators do not agree with their Laue class) or when Get_Rotations failed.
bool Rotations_Of_Order(const SPG_TYPE& g, std::int32_t order, std::int32_t& count, orvl::Int_Matrix_Type& idx) {
  const std::int32_t n = std::min(g.Multip, static_cast<std::int32_t>(g.Op.size()));
  Get_Rotations(g.Op, n, order, count, idx);
  if (Standard_Settings_Error()) return false;
  if (count == 0) {
    Set_Standard_Settings_Error("Error in Get_Mp_Matrix. The group has no " + std::string(Order_Name(order)) +
                                " axis required by its Laue class " + orvl::Trim_Text(g.Laue_Class));
    return false;
  }
  return true;
}

/// The principal rotation of the given order, in the primitive basis, and its axis c;
/// negated first when improper and `proper` is asked.
bool Principal_Axis(const SPG_TYPE& g, std::int32_t order, bool proper, const Rational_Matrix_Type& p,
                    const Rational_Matrix_Type& pinv, Rational_Matrix_Type& w, Vector& c) {
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  if (!Rotations_Of_Order(g, order, count, idx)) return false;
  w = Rotation_In_Basis(g, idx(0, 0), p, pinv);
  if (proper && idx(0, 1) == -1) w = Negated(w);
  Get_Rotation_Axis(w, c);
  return !Standard_Settings_Error();
}

/// Step of the classes with a principal axis and twofold axes: the first twofold axis not
/// collinear with c.
bool Secondary_Axis(const SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& pinv,
                    const Vector& c, Vector& t, bool verbose) {
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  if (!Rotations_Of_Order(g, 2, count, idx)) return false;
  for (std::int32_t k = 0; k < count; ++k) {
    Get_Rotation_Axis(Rotation_In_Basis(g, idx(k, 0), p, pinv), t);
    if (Standard_Settings_Error()) return false;
    if (!orvl::Rational_Vectors_Collinear(t, c, 3)) {
      if (verbose) Write_Axis(t);
      return true;
    }
  }
  Set_Standard_Settings_Error(
      "Error in Get_Mprime_Matrix. Unable to find a second rotation axis linearly independent from the first");
  return false;
}

/// Mp = [t, w t, c] for the classes with a principal and a secondary axis.
bool Principal_And_Secondary(const SPG_TYPE& g, std::int32_t order, bool proper, const Rational_Matrix_Type& p,
                             const Rational_Matrix_Type& pinv, Rational_Matrix_Type& mp, bool verbose) {
  if (verbose) std::cout << "            Searching for the " << Order_Name(order) << " axis...\n";
  Rational_Matrix_Type w;
  Vector c, t;
  if (!Principal_Axis(g, order, proper, p, pinv, w, c)) return false;
  if (verbose) {
    Write_Axis(c);
    std::cout << "            Searching for the twofold axis...\n";
  }
  if (!Secondary_Axis(g, p, pinv, c, t, verbose)) return false;
  mp = Rational_Matrix_Type(3, 3);
  Set_Column(mp, 0, t);
  Set_Column(mp, 1, orvl::Rational_Matrix_Vector_Product(w, t));
  Set_Column(mp, 2, c);
  return true;
}

bool One_Principal_Axis(const SPG_TYPE& g, std::int32_t order, const Rational_Matrix_Type& p,
                        const Rational_Matrix_Type& pinv, Rational_Matrix_Type& mp, bool verbose) {
  if (verbose) std::cout << "            Searching for the " << Order_Name(order) << " axis...\n";
  Rational_Matrix_Type w;
  Vector c;
  if (!Principal_Axis(g, order, false, p, pinv, w, c)) return false;
  if (verbose) {
    Write_Axis(c);
    std::cout << "            Searching for lattice vectors perpendicular to the rotation axis. Building the complete "
                 "basis...\n";
  }
  Rational_Matrix_Type v;
  Get_Vectors_Perpendicular_To_Rotation_Axis(w, v);
  if (Standard_Settings_Error()) return false;
  Vector a, b;
  Build_Complete_Basis(w, v, c, a, b);
  if (Standard_Settings_Error()) return false;
  mp = Rational_Matrix_Type(3, 3);
  Set_Column(mp, 0, a);
  Set_Column(mp, 1, b);
  Set_Column(mp, 2, c);
  return true;
}

bool Orthorhombic_Axes(const SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& pinv,
                       Rational_Matrix_Type& mp, bool verbose) {
  if (verbose) std::cout << "            Searching for the three twofold axis...\n";
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  if (!Rotations_Of_Order(g, 2, count, idx)) return false;
  Rational_Matrix_Type axes(3, 3);
  std::int32_t m = 0;
  for (std::int32_t k = 0; k < count && m < 3; ++k) {
    Vector a;
    Get_Rotation_Axis(Rotation_In_Basis(g, idx(k, 0), p, pinv), a);
    if (Standard_Settings_Error()) return false;
    bool known = false;
    for (std::int32_t j = 0; j < m && !known; ++j) known = orvl::Rational_Vectors_Collinear(a, axes.Column(j), 3);
    if (known) continue;
    Set_Column(axes, m++, a);
    if (verbose) Write_Axis(a);
  }
  if (m < 3) {
    Set_Standard_Settings_Error(
        "Error in Get_Mp_Matrix. The group has fewer than three twofold axes required by its Laue class");
    return false;
  }
  mp = axes;
  return true;
}

/// Whether the cubic trial basis mp turns every integral threefold rotation of g (given
/// setting) into one along a body diagonal (all components +-1).
bool Cubic_Trial_Passes(const SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& mp,
                        const orvl::Int_Matrix_Type& idx, std::int32_t count) {
  const Rational_Matrix_Type t = orvl::Rational_Matrix_Product(p, mp);
  if (orvl::Rational_Determinant(t) == 0) return false;
  Rational_Matrix_Type tinv;
  orvl::Rational_Gauss_Jordan_Inverse(t, tinv);
  for (std::int32_t k = 0; k < count; ++k) {
    const Rational_Matrix_Type w = Rotation_Block(g.Op[static_cast<std::size_t>(idx(k, 0) - 1)].Matrix);
    const Rational_Matrix_Type r = orvl::Rational_Matrix_Product(tinv, orvl::Rational_Matrix_Product(w, t));
    if (!orvl::Rational_Is_Integer_Matrix(r)) continue;
    Vector x;
    Get_Rotation_Axis(r, x);
    for (const RATIONAL& e : x)
      if (orvl::Rational_Abs(e) != 1) return false;
  }
  return true;
}

bool Cubic_Axes(const SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& pinv,
                Rational_Matrix_Type& mp, bool verbose) {
  if (verbose) std::cout << "            Searching for the four threefold axes...\n";
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  if (!Rotations_Of_Order(g, 3, count, idx)) return false;
  std::vector<Vector> axes;
  bool all_unit = true;
  for (std::int32_t k = 0; k < count; ++k) {
    Vector x;
    Get_Rotation_Axis(Rotation_In_Basis(g, idx(k, 0), p, pinv), x);
    if (Standard_Settings_Error()) return false;
    bool known = false;
    for (const Vector& a : axes) known = known || orvl::Rational_Vectors_Collinear(x, a, 3);
    if (known) continue;
    axes.push_back(x);
    if (verbose) Write_Axis(x);
    for (const RATIONAL& e : x) all_unit = all_unit && orvl::Rational_Abs(e) == 1;
  }
  // Without four distinct threefold axes the sign trials below would read axes that do
  // not exist.
  if (axes.size() != 4) {
    Set_Standard_Settings_Error("Error in Get_Mp_Matrix. The group has not the four threefold axes of a cubic group");
    return false;
  }
  if (all_unit) {
    mp = orvl::Rational_Unit_Matrix(3);
    return true;
  }
  Rational_Matrix_Type trial(3, 3);
  for (std::int32_t s2 : {1, -1})
    for (std::int32_t s3 : {1, -1})
      for (std::int32_t s4 : {1, -1}) {
        const std::array<std::int32_t, 3> signs = {s2, s3, s4};
        for (std::int32_t j = 0; j < 3; ++j)
          for (std::int32_t i = 0; i < 3; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            trial(i, j) = (axes[0][ui] + axes[static_cast<std::size_t>(j + 1)][ui] * signs[static_cast<std::size_t>(j)]) / 2;
          }
        if (!orvl::Rational_Is_Integer_Matrix(trial))
          for (RATIONAL& e : trial.Elements) e = orvl::Rational_Reduce(e * 2);
        if (Cubic_Trial_Passes(g, p, trial, idx, count)) {
          Clear_Standard_Settings_Error();
          mp = trial;
          return true;
        }
      }
  Set_Standard_Settings_Error(
      "Error in Get_Mp_Matrix: Unable to build a standard setting for the cubic crystal system...");
  return false;
}

Rational_Matrix_Type Rows(const std::array<std::array<std::int64_t, 3>, 3>& rows) {
  Rational_Matrix_Type m(3, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) m(i, j) = Q(rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
  return m;
}

Rational_Matrix_Type Inverse_Of_Rows(const std::array<std::array<std::int64_t, 3>, 3>& rows) {
  Rational_Matrix_Type inv;
  orvl::Rational_Gauss_Jordan_Inverse(Rows(rows), inv);
  return inv;
}

using Rows_Type = std::array<std::array<std::int64_t, 3>, 3>;

/// An integral basis k1, k2 of the lattice plane perpendicular to the axis of the proper
/// integral rotation w: the kernel of w + w^2 + ... + w^n, from its Smith form.
bool Plane_Lattice_Basis(const Rational_Matrix_Type& w, Vector& k1, Vector& k2) {
  Rational_Matrix_Type u;
  Get_Rotation_Power_Sum(w, u);
  orvl::Int_Matrix_Type ui(3, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) {
      if (!Has_Integer_Value(u(i, j))) return false;
      ui(i, j) = static_cast<std::int32_t>(Integer_Value(u(i, j)));
    }
  orvl::Int_Matrix_Type d, p, q;
  orvl::Integer_SmithNormalForm(ui, d, p, q);
  std::vector<Vector> kernel;
  for (std::int32_t j = 0; j < 3; ++j) {
    bool zero = true;
    for (std::int32_t i = 0; i < 3; ++i) zero = zero && d(i, j) == 0;
    if (zero) kernel.push_back({Q(q(0, j)), Q(q(1, j)), Q(q(2, j))});
  }
  if (kernel.size() != 2) return false;
  k1 = kernel[0];
  k2 = kernel[1];
  return true;
}

}  // namespace

void Build_Complete_Basis(const Rational_Matrix_Type& w, const Rational_Matrix_Type& v, std::span<const RATIONAL> c,
                          std::vector<RATIONAL>& a, std::vector<RATIONAL>& b) {
  Clear_Standard_Settings_Error();
  Rational_Matrix_Type proper;
  if (!Proper_Rotation(w, proper)) {
    Set_Standard_Settings_Error(
        "Error in Get_Vectors_Perpendicular_To_Rotation_Axis subroutine. Determinant is not +-1");
    return;
  }
  std::int32_t n = 0;
  Get_Rotation_Order(proper, n);
  if (Standard_Settings_Error() || n == 1) return;
  const auto det_of = [&](std::span<const RATIONAL> x, std::span<const RATIONAL> y) {
    Rational_Matrix_Type m(3, 3);
    Set_Column(m, 0, x);
    Set_Column(m, 1, y);
    Set_Column(m, 2, c);
    return orvl::Rational_Abs(orvl::Rational_Determinant(m));
  };
  std::optional<RATIONAL> best;
  if (n == 2) {
    static constexpr std::array<std::array<std::int32_t, 2>, 6> pairs = {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
    for (const auto& [i, j] : pairs) {
      const RATIONAL d = det_of(v.Column(i), v.Column(j));
      if (!best || d < *best) {
        best = d;
        a.assign(v.Column(i).begin(), v.Column(i).end());
        b.assign(v.Column(j).begin(), v.Column(j).end());
      }
    }
  } else {
    for (std::int32_t j = 0; j < 4; ++j) {
      const Vector u = orvl::Rational_Matrix_Vector_Product(proper, v.Column(j));
      const RATIONAL d = det_of(v.Column(j), u);
      if (!best || d < *best) {
        best = d;
        a.assign(v.Column(j).begin(), v.Column(j).end());
        b = u;
      }
    }
  }
  // The four candidates need not hold a basis of the lattice plane perpendicular to the
  // axis; a larger cell than the smallest one gives centrings that no lattice letter names.
  // A basis of that plane, the integral kernel of the power sum, then takes their place.
  Vector k1, k2;
  if (!Plane_Lattice_Basis(proper, k1, k2)) return;
  const Vector kb = n == 2 ? k2 : orvl::Rational_Matrix_Vector_Product(proper, k1);
  if (det_of(k1, kb) < *best) {
    a = k1;
    b = kb;
  }
}

void Get_Mp_Matrix(const SPG_TYPE& g, const Rational_Matrix_Type& p, Rational_Matrix_Type& mp, bool verbose) {
  if (orvl::Rational_Determinant(p) == 0) {
    Set_Standard_Settings_Error("Error in Get_Mp_Matrix. The primitive basis is singular");
    return;
  }
  Rational_Matrix_Type pinv;
  orvl::Rational_Gauss_Jordan_Inverse(p, pinv);
  if (verbose) {
    std::cout << "         => Constructing (M',0) matrix....\n"
              << "            This matrix transforms the primitive basis in a basis with vectors along the symmetry "
                 "axes of the Laue class\n"
              << "            Laue Class: " << g.Laue_Class << '\n';
  }
  const std::string_view laue = g.Laue_Class;
  bool done = true;
  if (Laue_Is(laue, {"-1"})) {
    mp = orvl::Rational_Unit_Matrix(3);
  } else if (Laue_Is(laue, {"2/m", "4/m", "-3", "-3 R", "6/m"})) {
    const std::int32_t order = Laue_Is(laue, {"2/m"}) ? 2 : Laue_Is(laue, {"4/m"}) ? 4 : 3;
    done = One_Principal_Axis(g, order, p, pinv, mp, verbose);
  } else if (Laue_Is(laue, {"4/mmm"})) {
    done = Principal_And_Secondary(g, 4, false, p, pinv, mp, verbose);
  } else if (Laue_Is(laue, {"-3m", "-3m R", "-3m1", "-31m", "6/mmm"})) {
    done = Principal_And_Secondary(g, 3, true, p, pinv, mp, verbose);
  } else if (Laue_Is(laue, {"mmm"})) {
    done = Orthorhombic_Axes(g, p, pinv, mp, verbose);
  } else if (Laue_Is(laue, {"m3", "m-3", "m3m", "m-3m"})) {
    done = Cubic_Axes(g, p, pinv, mp, verbose);
  }
  if (!done) return;
  Set_Right_Handed_Basis(mp);
  if (verbose)
    std::cout << "            Primitive setting --> Quasi-Standard setting transformation: "
              << Setting_Symbol(mp) << '\n';
}

void Set_Right_Handed_Basis(Rational_Matrix_Type& a) {
  if (!(orvl::Rational_Determinant(a) < 0)) return;
  for (std::int32_t i = 0; i < 3; ++i) std::swap(a(i, 0), a(i, 1));
}

void Get_Mc_Matrix(std::string_view laue, const Rational_Matrix_Type& mp, Rational_Matrix_Type& mc, bool verbose) {
  if (verbose)
    std::cout << "         => Constructing (Mc,0) matrix....\n"
              << "            This matrix corrects (M',0) if (M',0) does not bring the system to a standard setting\n";
  const auto letter_of_mp = [&](std::string& letter) {
    Get_Lattice_Type_from_M(mp, letter);
    return !Standard_Settings_Error();
  };
  static const Rows_Type identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  static const Rows_Type minus_ab = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  static const Rows_Type hexagonal_h = {{{1, 1, 0}, {-1, 2, 0}, {0, 0, 1}}};
  Rational_Matrix_Type result = Rows(identity);
  std::string letter = " ";
  if (Laue_Is(laue, {"2/m"})) {
    result = Inverse_Of_Rows({{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}});
  } else if (Laue_Is(laue, {"4/m", "4/mmm"})) {
    if (!letter_of_mp(letter)) return;
    if (letter == "C")
      result = Inverse_Of_Rows({{{1, 1, 0}, {1, -1, 0}, {0, 0, -1}}});
    else if (letter == "F")
      result = Inverse_Of_Rows({{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}});
  } else if (Laue_Is(laue, {"-3", "-3 R"})) {
    if (!letter_of_mp(letter)) return;
    if (letter == "S") result = Rows(minus_ab);
  } else if (Laue_Is(laue, {"-3m", "-3m R", "-3m1", "-31m"})) {
    if (!letter_of_mp(letter)) return;
    if (letter == "S")
      result = Rows(minus_ab);
    else if (letter == "H")
      result = Inverse_Of_Rows(hexagonal_h);
  } else if (Laue_Is(laue, {"6/mmm"})) {
    if (!letter_of_mp(letter)) return;
    if (letter == "H") result = Inverse_Of_Rows(hexagonal_h);
  }
  mc = result;
  if (verbose)
    std::cout << "            Quasi-standard setting --> Standard setting transformation: "
              << Setting_Symbol(mc) << '\n';
}

void Get_Alternative_Settings(std::string_view laue, std::vector<Rational_Matrix_Type>& list, std::int32_t& n) {
  // The inverses of the cell choices of the monoclinic class (a and c exchanged, b kept up
  // to its sign), of the axis orders of the orthorhombic class and of a quarter turn about
  // c for m-3, every one of determinant +1.
  static const std::vector<Rows_Type> monoclinic = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   {{{0, 0, -1}, {0, 1, 0}, {1, 0, -1}}}, {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},  {{{-1, 0, 0}, {0, -1, 0}, {-1, 0, 1}}}, {{{1, 0, -1}, {0, -1, 0}, {0, 0, -1}}}};
  static const std::vector<Rows_Type> orthorhombic = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},  {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},  {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}};
  static const std::vector<Rows_Type> cubic = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                               {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}};
  static const std::vector<Rows_Type> other = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  const std::vector<Rows_Type>& table = Laue_Is(laue, {"2/m"})   ? monoclinic
                                        : Laue_Is(laue, {"mmm"}) ? orthorhombic
                                        : Laue_Is(laue, {"m-3"}) ? cubic
                                                                 : other;
  n = static_cast<std::int32_t>(table.size());
  if (list.size() < table.size()) list.resize(table.size());
  for (std::size_t k = 0; k < table.size(); ++k) list[k] = Rows(table[k]);
}

void Get_Setting_Matrices(std::string_view laue, std::vector<Rational_Matrix_Type>& s, std::int32_t& n) {
  // Columns are the new basis vectors: a,b,c; c,b,-a-c; -a-c,b,a; c,-b,a; -a-c,-b,c;
  // a,-b,-a-c for the monoclinic class, the cyclic and odd orders of the axes for the
  // orthorhombic one, -a,-b,c for the trigonal ones and the quarter turn b,-a,c for the
  // cubic classes without fourfold axes, whose glide planes of Pa-3 and Ia-3 it exchanges.
  // Every one keeps the handedness.
  static const std::vector<Rows_Type> monoclinic = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   {{{0, 0, -1}, {0, 1, 0}, {1, 0, -1}}}, {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},  {{{-1, 0, 0}, {0, -1, 0}, {-1, 0, 1}}}, {{{1, 0, -1}, {0, -1, 0}, {0, 0, -1}}}};
  static const std::vector<Rows_Type> orthorhombic = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},  {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},  {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
      {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}};
  static const std::vector<Rows_Type> trigonal = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                                  {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
  static const std::vector<Rows_Type> cubic = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                               {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}};
  static const std::vector<Rows_Type> other = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  const std::vector<Rows_Type>& table = Laue_Is(laue, {"2/m"})                                         ? monoclinic
                                        : Laue_Is(laue, {"mmm"})                                       ? orthorhombic
                                        : Laue_Is(laue, {"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"}) ? trigonal
                                        : Laue_Is(laue, {"m3", "m-3"})                                 ? cubic
                                                                                                       : other;
  n = static_cast<std::int32_t>(table.size());
  if (s.size() < table.size()) s.resize(table.size());
  for (std::size_t k = 0; k < table.size(); ++k) s[k] = Rows(table[k]);
}

}  // namespace ks
