// standard_settings.cpp
// Error state, rotation order and power sum, standard symbols and the lattice vectors
// perpendicular to a rotation axis.
#include "refinement/settings/standard_settings.hpp"

#include <array>
#include <iostream>

#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

namespace {
constexpr std::string_view Rotation_Order_Message =
    "Error in Get_Rotation_Order. Rotation matrix is not an allowed crystallographic rotation";
}  // namespace

void Get_Rotation_Order(const Rational_Matrix_Type& w, std::int32_t& n) {
  Clear_Standard_Settings_Error();
  // The trace of a proper rotation is 1 + 2 cos(angle) in whatever basis, so it gives the order by
  // itself: 3, -1, 0, 1 and 2 stand for orders 1, 2, 3, 4 and 6.
  const std::int32_t order = Order_From_Trace(orvl::Trace(w));
  if (order == 0) {
    Set_Standard_Settings_Error(Rotation_Order_Message);
    return;
  }
  n = order;
}

void Get_Rotation_Power_Sum(const Rational_Matrix_Type& w, Rational_Matrix_Type& u) {
  // n stays 0 when no order is found; the loop below then does not run, u is w itself, and the
  // error state remains set.
  std::int32_t n = 0;
  Get_Rotation_Order(w, n);
  u = w;
  Rational_Matrix_Type p = w;
  // At each pass p becomes w to the power k + 1. For a fourfold rotation about c the sum is zero
  // except for a 4 in the last diagonal place, so only the axis direction is left.
  for (std::int32_t k = 1; k < n; ++k) {
    p = orvl::Rational_Matrix_Product(p, w);
    for (std::size_t e = 0; e < u.Elements.size(); ++e) u.Elements[e] = orvl::Rational_Add(u.Elements[e], p.Elements[e]);
  }
}

void Get_HM_Standard(std::int32_t num_spg, std::string& symbol) {
  if (num_spg < 1 || num_spg > 230) {
    std::cout << "Error in Get_HM_Standard subroutine: numSpg out of range\n";
    return;
  }
  orvl::Set_Spgr_Info_Table();
  const auto n_rows = static_cast<std::int32_t>(orvl::Spgr_Info_Table.size());
  for (std::int32_t row = 1; row <= n_rows; ++row) {
    if (orvl::Spgr_Info_Row(row).Number != num_spg) continue;
    const std::string& hm = orvl::Spgr_Info_Row(row).HM_Symbol;
    // A first record that names a setting choice is followed by the standard one.
    const bool qualified = hm.find(':') != std::string::npos;
    symbol = orvl::Pad_Text(qualified && row < n_rows ? orvl::Spgr_Info_Row(row + 1).HM_Symbol : hm, 12);
    return;
  }
}

// ---------------------------------------------------------------------------
// Lattice vectors perpendicular to a rotation axis
// ---------------------------------------------------------------------------
void Get_Primitive_Integer_Vector(std::span<RATIONAL> v) {
  // A zero vector must leave here: it stays integral after any division, and the loop over the
  // primes would never end.
  if (v.empty() || orvl::Rational_Is_Zero_Vector(v)) return;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The denominator is copied because the loop below changes v[i], and it is read after the
    // earlier multiplications: (1/2, 1/3, 0) becomes (1, 2/3, 0) and then (3, 2, 0).
    const std::int64_t d = v[i].Denominator;
    for (RATIONAL& x : v) x = orvl::Int_Multiply_Rational(d, x);
  }
  static constexpr std::array<std::int64_t, 25> primes = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                                                          43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};
  for (const std::int64_t p : primes) {
    // The same prime is tried until it fails, to remove its powers: (4, 8, 0) goes to (2, 4, 0)
    // and then to (1, 2, 0).
    for (;;) {
      std::vector<RATIONAL> w(v.begin(), v.end());
      for (RATIONAL& x : w) x = orvl::Rational_Divide(x, Q(p));
      if (!orvl::Rational_Is_Integer_Vector(w)) break;
      std::copy(w.begin(), w.end(), v.begin());
    }
  }
}

void Get_Vectors_Perpendicular_To_Rotation_Axis(const Rational_Matrix_Type& w, Rational_Matrix_Type& v) {
  Rational_Matrix_Type proper;
  if (!Proper_Rotation(w, proper)) {
    Set_Standard_Settings_Error(
        "Error in Get_Vectors_Perpendicular_To_Rotation_Axis subroutine. Determinant is not +-1");
    return;
  }
  // A trace that gives no order leaves u = proper, of rank 3, and ends with the rank message.
  Rational_Matrix_Type u;
  // The power sum sends vectors of the plane perpendicular to the axis to zero, so its rows are
  // multiples of one row r, and the plane is r . x = 0.
  Get_Rotation_Power_Sum(proper, u);
  orvl::Rational_Row_Echelon(u);
  std::int32_t rank = 0;
  orvl::Rational_Rank(u, rank);
  if (rank != 1) {
    Set_Standard_Settings_Error(
        "Error in Get_Vectors_Perpendicular_To_Rotation_Axis subroutine. Rank of matrix U is not one");
    return;
  }
  std::array<RATIONAL, 3> r{};
  for (std::int32_t i = 0; i < 3; ++i) {
    std::array<RATIONAL, 3> row = {u(i, 0), u(i, 1), u(i, 2)};
    if (!orvl::Rational_Is_Zero_Vector(row)) {
      r = row;
      break;
    }
  }
  const RATIONAL &a = r[0], &b = r[1], &c = r[2];
  std::int32_t zeros = 0;
  for (const RATIONAL& x : r) zeros += x == 0 ? 1 : 0;
  using V3 = std::array<RATIONAL, 3>;
  std::array<V3, 4> t{};
  if (zeros == 0) {
    // Solves a x1 + b x2 + c x3 = 0 for x3; c is not zero in this branch. For r = (1, 1, 2), x =
    // (1, 0) gives x3 = -1/2.
    const auto third = [&](std::int64_t x1, std::int64_t x2) { return -((a * x1 + b * x2) / c); };
    t = {V3{Q(1), Q(0), third(1, 0)}, V3{Q(0), Q(1), third(0, 1)}, V3{Q(1), Q(1), third(1, 1)},
         V3{Q(1), Q(-1), third(1, -1)}};
  } else if (zeros == 1) {
    // The axis belonging to the zero component lies in the plane and is the first vector. The
    // second solves the equation for the other two, and the last two are their sum and difference.
    if (a == 0) {
      const RATIONAL z = -(b / c);
      t = {V3{Q(1), Q(0), Q(0)}, V3{Q(0), Q(1), z}, V3{Q(1), Q(1), z}, V3{Q(-1), Q(1), z}};
    } else if (b == 0) {
      const RATIONAL z = -(a / c);
      t = {V3{Q(0), Q(1), Q(0)}, V3{Q(1), Q(0), z}, V3{Q(1), Q(1), z}, V3{Q(1), Q(-1), z}};
    } else {
      const RATIONAL y = -(a / b);
      t = {V3{Q(0), Q(0), Q(1)}, V3{Q(1), y, Q(0)}, V3{Q(1), y, Q(1)}, V3{Q(1), y, Q(-1)}};
    }
  } else if (a != 0) {
    t = {V3{Q(0), Q(1), Q(0)}, V3{Q(0), Q(0), Q(1)}, V3{Q(0), Q(1), Q(1)}, V3{Q(0), Q(1), Q(-1)}};
  } else if (b != 0) {
    t = {V3{Q(1), Q(0), Q(0)}, V3{Q(0), Q(0), Q(1)}, V3{Q(1), Q(0), Q(1)}, V3{Q(1), Q(0), Q(-1)}};
  } else {
    t = {V3{Q(1), Q(0), Q(0)}, V3{Q(0), Q(1), Q(0)}, V3{Q(1), Q(1), Q(0)}, V3{Q(1), Q(-1), Q(0)}};
  }
  // v is first written here, after the last failure return, so a caller keeps its old matrix on
  // error.
  v = Rational_Matrix_Type(3, 4);
  for (std::int32_t m = 0; m < 4; ++m) {
    for (std::int32_t i = 0; i < 3; ++i) v(i, m) = t[static_cast<std::size_t>(m)][static_cast<std::size_t>(i)];
    // Each column is scaled by itself, so the third need not be the sum of the first two: r = (1,
    // 1, 2) gives (2, 0, -1), (0, 2, -1) and (1, 1, -1).
    Get_Primitive_Integer_Vector(v.Column(m));
  }
}

}  // namespace ks
