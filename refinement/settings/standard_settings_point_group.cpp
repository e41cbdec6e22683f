// standard_settings_point_group.cpp
// Rotations of a given order, rotation axes and sense, and the crystallographic point
// group and Laue class of a group of exact operators.
#include <array>
#include <utility>

#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

// Finds rotations of the given order, proper or improper, from determinant and trace. Column 0 of
// idx holds the position counted from 1 and column 1 the determinant; rows from count onwards
// carry no result. The error flag is cleared on entry, so a caller must look at an earlier error
// before calling. On failure count keeps the hits made so far.
void Get_Rotations(const std::vector<SYMM_OPER_TYPE>& ops, std::int32_t n, std::int32_t order, std::int32_t& count,
                   orvl::Int_Matrix_Type& idx) {
  Clear_Standard_Settings_Error();
  count = 0;
  n = std::min(n, static_cast<std::int32_t>(ops.size()));
  idx = orvl::Int_Matrix_Type(std::max(n, 0), 2);
  const std::int64_t wanted = Trace_Of_Order(order);
  for (std::int32_t i = 0; i < n; ++i) {
    const Rational_Matrix_Type w = Rotation_Block(ops[static_cast<std::size_t>(i)].Matrix);
    const RATIONAL d = orvl::Rational_Determinant(w);
    if (!Has_Integer_Value(d)) {
      Set_Standard_Settings_Error("Error in Get_Rotations. Determinant is not an integer.");
      return;
    }
    const std::int64_t dn = Integer_Value(d);
    const RATIONAL t = orvl::Trace(w);
    if (!Has_Integer_Value(t)) {
      Set_Standard_Settings_Error("Error in Get_Rotations. Trace is not an integer.");
      return;
    }
    const std::int64_t tn = Integer_Value(t);
    // A rotoinversion is minus a proper rotation, so determinant and trace both change sign. For
    // order 2 the wanted trace is -1; the mirror diag(1, 1, -1) has determinant -1 and trace 1,
    // and is accepted by the second half.
    if ((dn == 1 && tn == wanted) || (dn == -1 && tn == -wanted)) {
      idx(count, 0) = i + 1;
      idx(count, 1) = static_cast<std::int32_t>(dn);
      ++count;
    }
  }
}

// Solves (U - I) v = 0 for the proper part U of w by elimination and back substitution. The result
// is scaled to coprime integers with a fixed sign, so axes can be compared component by component.
// On error axis is left untouched.
void Get_Rotation_Axis(const Rational_Matrix_Type& w, std::vector<RATIONAL>& axis) {
  Rational_Matrix_Type u;
  if (!Proper_Rotation(w, u)) {
    Set_Standard_Settings_Error("Error in Get_Rotation_Axis subroutine. Determinant is not +-1");
    return;
  }
  for (std::int32_t i = 0; i < 3; ++i) u(i, i) = orvl::Rational_Subtract_Int(u(i, i), 1);
  orvl::Rational_Row_Echelon(u);
  std::int32_t rank = 0;
  orvl::Rational_Rank(u, rank);
  // A true rotation fixes one line, which makes the rank two. The identity fixes everything, gives
  // rank 0 and is refused here.
  if (rank != 2) {
    Set_Standard_Settings_Error("Error in Get_Rotation_Axis subroutine. Rank of matrix U is not two");
    return;
  }
  // Rows ordered by their number of leading zeros.
  std::array<std::int32_t, 3> zeros{};
  // The bound is tested before the element is read, so a zero row stops at 3 without reading past
  // its end.
  for (std::int32_t i = 0; i < 3; ++i)
    while (zeros[static_cast<std::size_t>(i)] < 3 && u(i, zeros[static_cast<std::size_t>(i)]) == 0)
      ++zeros[static_cast<std::size_t>(i)];
  const auto swap_rows = [&](std::int32_t a, std::int32_t b) {
    for (std::int32_t j = 0; j < 3; ++j) std::swap(u(a, j), u(b, j));
    std::swap(zeros[static_cast<std::size_t>(a)], zeros[static_cast<std::size_t>(b)]);
  };
  // Back substitution below expects leading zeros to grow from row to row, with the zero row last.
  // The counts are swapped along with the rows to stay in step.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::int32_t i = 0; i < 2; ++i)
      if (zeros[static_cast<std::size_t>(i) + 1] < zeros[static_cast<std::size_t>(i)]) {
        swap_rows(i, i + 1);
        swapped = true;
      }
  }
  const auto& e = u;
  RATIONAL x = Q(0), y = Q(0), z = Q(0);
  // z is a free unknown, set to 1, unless some row has its first nonzero entry in the third
  // column, which forces z to 0.
  if (e(2, 2) != 0)
    z = Q(0);
  else if (e(1, 2) != 0 && e(1, 1) == 0)
    z = Q(0);
  else
    z = Q(1);
  if (e(1, 1) != 0) {
    // The second row fixes y from z, then the first row fixes x.
    y = -(e(1, 2) * z / e(1, 1));
    x = e(0, 0) == 0 ? Q(1) : -((e(0, 1) * y + e(0, 2) * z) / e(0, 0));
  } else if (e(0, 1) == 0) {
    // Here z is 0 and the first row does not involve y, so y is free. For a twofold along b, U - I
    // = diag(-2, 0, -2): the sorted rows start in columns one and three, giving (0, 1, 0).
    y = Q(1);
    x = -((e(0, 1) * y + e(0, 2) * z) / e(0, 0));
  } else {
    // The first row links x and y; x is set to 1 and y follows. If e(0, 0) is 0 as well, y becomes
    // 0 and the axis is a.
    x = Q(1);
    y = -((e(0, 0) * x + e(0, 2) * z) / e(0, 1));
  }
  std::array<RATIONAL, 3> v = {x, y, z};
  Get_Primitive_Integer_Vector(v);
  // Fixes the sign by making the last nonzero component positive: (1, -1, 0) becomes (-1, 1, 0).
  // The axis literals in Get_Generators are written in this form.
  for (std::int32_t i = 2; i >= 0; --i) {
    if (v[static_cast<std::size_t>(i)] == 0) continue;
    if (v[static_cast<std::size_t>(i)] < 0)
      for (RATIONAL& c : v) c = orvl::Rational_Negate(c);
    break;
  }
  axis.assign(v.begin(), v.end());
}

// The sense is the sign of the determinant of the columns v, u and W u, where u is a vector off
// the axis. For twofolds this is zero, so they yield false.
bool Has_Positive_Rotation_Sense(const Rational_Matrix_Type& w, std::span<const RATIONAL> v) {
  if (v.size() < 3) return false;
  // An improper operator is judged by its proper part.
  const Rational_Matrix_Type p = orvl::Rational_Determinant(w) < 0 ? Negated(w) : w;
  const RATIONAL x = v[0], y = v[1], z = v[2];
  // With the axis along a, the vector a cannot serve as u, so b is used and the determinant is x
  // p(2, 1). If that is not positive, the last line evaluates to 0 > 0, which is false.
  if (y == 0 && z == 0 && x * p(2, 1) > 0) return true;
  // Uses a as u. For the fourfold about c with p(1, 0) = 1 and z = 1 the value is 1; its inverse
  // gives -1.
  return p(1, 0) * z - p(2, 0) * y > 0;
}

// ---------------------------------------------------------------------------
// Point group and Laue class
// ---------------------------------------------------------------------------
namespace {

/// Result of a search of the representatives for rotations of one order.
struct Search_Type {
  std::int32_t Count = 0;
  orvl::Int_Matrix_Type Idx;
  /// Whether the first k operators were found (lists that are not groups may have fewer).
  bool Has(std::int32_t k) const { return Count >= k; }
  /// Determinant recorded for the k-th operator found (from 1); read only when Has(k).
  std::int32_t Det(std::int32_t k) const { return Idx(k - 1, 1); }
};

// Hits keep the order of the representatives, so Det(1) belongs to the first one in the list.
Search_Type Search(const std::vector<SYMM_OPER_TYPE>& reps, std::int32_t order) {
  Search_Type s;
  Get_Rotations(reps, static_cast<std::int32_t>(reps.size()), order, s.Count, s.Idx);
  return s;
}

/// The point-group symbol from the class counts and the representatives; empty when no
/// row of the decision applies, also when a row needs an operator the search did not find.
std::string Decide_Point_Group(const std::vector<SYMM_OPER_TYPE>& reps, bool acentric, std::int32_t three,
                               std::int32_t four, std::int32_t two, std::int32_t six) {
  const auto n = static_cast<std::int32_t>(reps.size());
  // The tests run from cubic downwards because the counts overlap. Point group 6, for instance,
  // has two rotations of order 3 as well as two of order 6, so six must be tested before three.
  if (three == 8) {
    if (n == 12) return acentric ? "23" : "m-3";
    if (n != 24) return "";
    if (!acentric) return "m-3m";
    const Search_Type s = Search(reps, 4);
    if (s.Count != 6) return "";
    // In either group the six operators of order 4 share one determinant, so the first one
    // decides.
    return s.Det(1) == 1 ? "432" : s.Det(1) == -1 ? "-43m" : "";
  }
  if (six == 2) {
    if (n != 6 && n != 12) return "";
    if (!acentric) return n == 6 ? "6/m" : "6/mmm";
    const Search_Type s = Search(reps, 6);
    if (!s.Has(1)) return "";
    if (n == 6) return s.Det(1) == 1 ? "6" : "-6";
    if (s.Det(1) == -1) return "-6m2";
    if (s.Det(1) != 1) return "";
    const Search_Type s2 = Search(reps, 2);
    // One of the seven operators of order 2 is the twofold along c, which is proper in both
    // groups. Looking at two of them makes sure a lateral one is seen; the same reasoning applies
    // to the five in 4mm and 422.
    return s2.Count == 7 && (s2.Det(1) == -1 || s2.Det(2) == -1) ? "6mm" : "622";
  }
  if (three == 2) {
    if (n == 3) return acentric ? "3" : "-3";
    if (n != 6) return "";
    if (!acentric) return "-3m";
    const Search_Type s = Search(reps, 2);
    if (s.Count != 3) return "";
    return s.Det(1) == 1 ? "32" : s.Det(1) == -1 ? "3m" : "";
  }
  if (four == 2) {
    if (n != 4 && n != 8) return "";
    if (!acentric) return n == 4 ? "4/m" : "4/mmm";
    const Search_Type s = Search(reps, 4);
    if (s.Count != 2) return "";
    if (s.Det(1) == -1) return n == 4 ? "-4" : "-4m2";
    if (s.Det(1) != 1) return "";
    if (n == 4) return "4";
    const Search_Type s2 = Search(reps, 2);
    return s2.Count == 5 && (s2.Det(1) == -1 || s2.Det(2) == -1) ? "4mm" : "422";
  }
  if (two == 3) {
    if (!acentric) return "mmm";
    const Search_Type s = Search(reps, 2);
    if (!s.Has(2)) return "";
    // Two of the three operators in mm2 are mirrors, so at least one appears among the first two.
    return s.Det(2) == -1 || (s.Count == 3 && s.Det(1) == -1) ? "mm2" : "222";
  }
  if (two == 1) {
    if (!acentric) return "2/m";
    const Search_Type s = Search(reps, 2);
    if (!s.Has(1)) return "";
    return s.Det(1) == 1 ? "2" : "m";
  }
  return acentric ? "1" : "-1";
}

}  // namespace

// Reduces the group to one representative for each pair W, -W, ignoring translations, counts them
// by order and lets Decide_Point_Group name the result. Point_Group is empty after a failure.
void Identify_Crystallographic_Point_Group(SPG_TYPE& g) {
  Clear_Standard_Settings_Error();
  g.Point_Group.clear();
  // An anti-centre counts as a centre here, so such a group receives a centrosymmetric symbol.
  const bool acentric = g.Centred == 1 && g.Anti_Centred == 1;
  // The number of representatives to expect. With Multip 32, three centring vectors and a centre
  // it is 32 / 4 / 2 = 4.
  std::int32_t limit = g.Multip / (g.Num_Lat + g.Num_aLat + 1);
  if (!acentric) limit /= 2;
  limit = std::max(limit, 0);

  std::vector<SYMM_OPER_TYPE> reps;
  std::vector<Rational_Matrix_Type> blocks;
  reps.reserve(static_cast<std::size_t>(limit));
  std::int32_t three = 0, four = 0, two = 0, six = 0;
  const std::int32_t multip = std::min(g.Multip, static_cast<std::int32_t>(g.Op.size()));
  for (std::int32_t i = 0; i < multip; ++i) {
    const SYMM_OPER_TYPE& op = g.Op[static_cast<std::size_t>(i)];
    const Rational_Matrix_Type w = Rotation_Block(op.Matrix);
    const RATIONAL d = orvl::Rational_Determinant(w);
    if (!Has_Integer_Value(d)) {
      Set_Standard_Settings_Error("Error in Identify_Crystallographic_Point_Group. Determinant is not an integer.");
      return;
    }
    const Rational_Matrix_Type minus_w = Negated(w);
    bool known = false;
    for (const Rational_Matrix_Type& b : blocks)
      if (orvl::Rational_Matrices_Equal(w, b) || orvl::Rational_Matrices_Equal(minus_w, b)) {
        known = true;
        break;
      }
    if (known) continue;
    // More distinct rotations than the limit means that Multip, the lattice counts and the
    // operators disagree.
    if (static_cast<std::int32_t>(reps.size()) + 1 > limit) {
      Set_Standard_Settings_Error("Error in Get_Crystallographic_Point_Group. nRepSymOp > numops");
      return;
    }
    reps.push_back(op);
    blocks.push_back(w);
    const RATIONAL t = orvl::Trace(w);
    if (!Has_Integer_Value(t)) {
      Set_Standard_Settings_Error("Error in Get_Point_Group. Trace is not an integer.");
      return;
    }
    const std::int64_t tn = Integer_Value(t);
    const std::int64_t at = tn < 0 ? -tn : tn;
    const std::int64_t dn = Integer_Value(d);
    // Multiplying by the determinant removes the effect of an inversion. Order 4 gives dn * tn =
    // 1, for -4 as (-1)(-1); order 2 gives -1, for a mirror as (-1)(1). The identity has |trace| 3
    // and is not counted.
    if (tn == 0)
      ++three;
    else if (at == 1 && dn * tn == 1)
      ++four;
    else if (at == 1)
      ++two;
    else if (at == 2)
      ++six;
  }
  g.Point_Group = Decide_Point_Group(reps, acentric, three, four, two, six);
  if (orvl::Len_Trim(g.Point_Group) == 0) {
    g.Point_Group.clear();
    Set_Standard_Settings_Error("Error in Identify_Crystallographic_Point_Group_Basic. Unable to identify point group");
  }
}

// Needs Point_Group to be set first by Identify_Crystallographic_Point_Group. An empty or unlisted
// symbol sets the error and leaves Laue_Class unchanged.
void Identify_Laue_Class(SPG_TYPE& g) {
  // The left-hand spellings have to agree with those returned by Decide_Point_Group, as the lookup
  // compares whole strings; a change there needs the same change here.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 32> table = {{
      {"1", "-1"},        {"-1", "-1"},      {"2", "2/m"},       {"m", "2/m"},       {"2/m", "2/m"},
      {"222", "mmm"},     {"mm2", "mmm"},    {"mmm", "mmm"},     {"4", "4/m"},       {"-4", "4/m"},
      {"4/m", "4/m"},     {"422", "4/mmm"},  {"4mm", "4/mmm"},   {"-4m2", "4/mmm"},  {"4/mmm", "4/mmm"},
      {"3", "-3"},        {"-3", "-3"},      {"32", "-3m"},      {"3m", "-3m"},      {"-3m", "-3m"},
      {"6", "6/m"},       {"-6", "6/m"},     {"6/m", "6/m"},     {"622", "6/mmm"},   {"6mm", "6/mmm"},
      {"-6m2", "6/mmm"},  {"6/mmm", "6/mmm"}, {"23", "m-3"},     {"m-3", "m-3"},     {"432", "m-3m"},
      {"-43m", "m-3m"},   {"m-3m", "m-3m"},
  }};
  const std::string pg = orvl::Trim_Text(g.Point_Group);
  for (const auto& [point_group, laue] : table)
    if (pg == point_group) {
      g.Laue_Class.assign(laue);
      return;
    }
  Set_Standard_Settings_Error("Error in Identify_Laue_Class. Inconsistent crystallographic point group.");
}

}  // namespace ks
