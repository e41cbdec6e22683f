// rational_groups.cpp
// The records of rational operators and groups, the module state, and the elementary
// operations on operators: allocation, reset, equality, product, ordering and predicates.
#include "refinement/rational_groups/rational_groups.hpp"

#include <algorithm>
#include <numeric>

#include "library/text/fixed_text.hpp"

namespace ks {

using orvl::Rational_From_Int8_Pair;

void Allocate_Rational_Work_Matrix(std::int32_t n) {
  const std::int32_t k = std::max(n, 0);
  Identity_Matrix = Rational_Matrix_Type(k, k, Rational_From_Int8_Pair(0, 1));
  for (std::int32_t i = 0; i < k; ++i) Identity_Matrix(i, i) = Rational_From_Int8_Pair(1, 1);
}

void Allocate_Symm_Oper(std::int32_t d, SYMM_OPER_TYPE& op) {
  Allocate_Rational_Work_Matrix(d);
  op.Matrix = Identity_Matrix;
  op.Time_Inv = 1;
  op.Rot_Det = 1;
}

void Allocate_Operators(std::int32_t d, std::int32_t n, std::vector<SYMM_OPER_TYPE>& ops) {
  ops.assign(static_cast<std::size_t>(std::max(n, 0)), SYMM_OPER_TYPE{});
  for (auto& op : ops) Allocate_Symm_Oper(d, op);
  if (n <= 0) Allocate_Rational_Work_Matrix(d);
}

void Allocate_Group(std::int32_t d, std::int32_t multip, GROUP_TYPE& g) {
  Allocate_Operators(d, multip, g.Op);
  g.Multip = multip;
  g.Op_Dim = d;
  g.Op_Symb.assign(static_cast<std::size_t>(std::max(multip, 0)), std::string());
}

void Init_Group(GROUP_TYPE& g) {
  g.Multip = 0;
  g.Op_Dim = 0;
}

void Init_Group(SPG_TYPE& g) {
  Init_Group(static_cast<GROUP_TYPE&>(g));
  g.Space_Group_Number = 0;
  g.Shubnikov_Group_Number = 0;
  g.NumOps = 0;
  g.Centred = 1;
  g.Anti_Centred = 1;
  g.MagType = 0;
  g.Num_Lat = 0;
  g.Num_aLat = 0;
  g.Lattice_Symbol.assign(3, ' ');
  g.Magnetic_Lattice_Type.assign(2, ' ');
  for (std::string* s : {&g.Space_Group_Symbol, &g.Shubnikov_Group_Symbol, &g.Point_Group, &g.Laue_Class,
                         &g.To_Standard_Space_Group, &g.To_Standard_Shubnikov_Group})
    s->assign(31, ' ');
  g.Generators_List.assign(53, ' ');
}

void Init_Rational_Groups(std::optional<std::int32_t> order_limit, std::optional<float> tolerance) {
  Clear_Rational_Groups_Error();
  if (order_limit) Max_Group_Order = *order_limit;
  orvl::Set_Tolerance_sp(tolerance.value_or(0.001f));
}

bool Equal_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
  return a.Time_Inv == b.Time_Inv && orvl::Rational_Matrices_Equal(a.Matrix, b.Matrix);
}

namespace {

/// acc + x*y exactly; whole numbers in 64 bits take the short road, anything else (or an
/// overflow) the reduced rational arithmetic.
void Add_Product(RATIONAL& acc, const RATIONAL& x, const RATIONAL& y) {
  if (x.Denominator == 1 && y.Denominator == 1 && acc.Denominator == 1) {
    std::int64_t product = 0, sum = 0;
    if (!__builtin_mul_overflow(x.Numerator, y.Numerator, &product) &&
        !__builtin_add_overflow(acc.Numerator, product, &sum)) {
      acc.Numerator = sum;
      return;
    }
  }
  // Small fractions (every part below 2^20, as in symmetry operators) in 64 bits.
  constexpr std::int64_t small = std::int64_t{1} << 20;
  const auto is_small = [](const RATIONAL& q) {
    return q.Denominator > 0 && q.Denominator < small && q.Numerator > -small && q.Numerator < small;
  };
  if (is_small(acc) && is_small(x) && is_small(y)) {
    const std::int64_t pn = x.Numerator * y.Numerator, pd = x.Denominator * y.Denominator;
    const std::int64_t n = acc.Numerator * pd + pn * acc.Denominator, d = acc.Denominator * pd;
    const std::int64_t g = std::gcd(n, d);
    acc.Numerator = n / g;
    acc.Denominator = d / g;
    return;
  }
  acc = orvl::Rational_Add(acc, orvl::Rational_Multiply(x, y));
}

/// x - floor(x) of a reduced fraction with a positive denominator, exactly.
void Fractional_Part(RATIONAL& x) {
  if (x.Denominator > 0 && orvl::Rational_Gcd(x.Numerator, x.Denominator) == 1) {
    x.Numerator %= x.Denominator;
    if (x.Numerator < 0) x.Numerator += x.Denominator;
    if (x.Numerator == 0) x.Denominator = 1;
    return;
  }
  orvl::Rational_Reduce_Mod_One(x);
}

}  // namespace

SYMM_OPER_TYPE Multiply_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
  SYMM_OPER_TYPE p;
  // The product of the rows of a by the columns of b, zero terms skipped (most of an
  // operator matrix is zero); every element ends reduced.
  const std::int32_t n = a.Matrix.Rows;
  const std::int32_t inner = std::min(a.Matrix.Columns, b.Matrix.Rows);
  const std::int32_t cols = b.Matrix.Columns;
  p.Matrix = Rational_Matrix_Type(n, cols, Rational_From_Int8_Pair(0, 1));
  for (std::int32_t j = 0; j < cols; ++j)
    for (std::int32_t k = 0; k < inner; ++k) {
      const RATIONAL& y = b.Matrix(k, j);
      if (y.Numerator == 0) continue;
      for (std::int32_t i = 0; i < n; ++i) {
        const RATIONAL& x = a.Matrix(i, k);
        if (x.Numerator != 0) Add_Product(p.Matrix(i, j), x, y);
      }
    }
  // The exact fractional part: the translation lands in [0, 1) whatever its denominator.
  for (std::int32_t i = 0; i + 1 < n && cols == n; ++i) Fractional_Part(p.Matrix(i, n - 1));
  p.Time_Inv = a.Time_Inv * b.Time_Inv;
  p.Rot_Det = a.Rot_Det * b.Rot_Det;
  return p;
}

void Sort_Oper(std::int32_t n, std::vector<SYMM_OPER_TYPE>& ops, std::string_view key) {
  const bool by_time = orvl::Equal_Text(key, "tim");
  const auto key_of = [by_time](const SYMM_OPER_TYPE& op) { return by_time ? op.Time_Inv : op.Rot_Det; };
  const std::int32_t count = std::min<std::int32_t>(n, static_cast<std::int32_t>(ops.size()));
  for (std::int32_t i = 1; i < count; ++i) {
    SYMM_OPER_TYPE held = std::move(ops[static_cast<std::size_t>(i)]);
    const std::int32_t k = key_of(held);
    std::int32_t j = i - 1;
    while (j >= 0 && key_of(ops[static_cast<std::size_t>(j)]) < k) {
      ops[static_cast<std::size_t>(j + 1)] = std::move(ops[static_cast<std::size_t>(j)]);
      --j;
    }
    ops[static_cast<std::size_t>(j + 1)] = std::move(held);
  }
}

namespace {

/// The upper-left m x m block of op's matrix equals sign times the identity.
bool Rotation_Block_Is(const SYMM_OPER_TYPE& op, std::int64_t sign) {
  const std::int32_t m = std::max(op.Matrix.Rows - 1, 0);
  for (std::int32_t j = 0; j < m; ++j)
    for (std::int32_t i = 0; i < m; ++i) {
      const RATIONAL& x = op.Matrix(i, j);
      const std::int64_t want = i == j ? sign : 0;
      if (!orvl::Rational_Equal(x, Rational_From_Int8_Pair(want, 1))) return false;
    }
  return true;
}

}  // namespace

bool Is_Translation_Oper(const SYMM_OPER_TYPE& op) { return op.Time_Inv == 1 && Rotation_Block_Is(op, 1); }

bool Is_Inversion_Oper(const SYMM_OPER_TYPE& op) { return op.Time_Inv == 1 && Rotation_Block_Is(op, -1); }

void Reduce_Translations(Rational_Matrix_Type& m) {
  const std::int32_t n = m.Rows;
  if (m.Columns < n) return;
  // Integral values are recognised whatever their stored form: 0/2 and 4/2 become 0,
  // not 1, and every entry ends in [0, 1).
  for (std::int32_t i = 0; i + 1 < n; ++i)
    if (m(i, n - 1).Denominator != 0) orvl::Rational_Reduce_Mod_One(m(i, n - 1));
}

bool Is_Rational_Lattice_Vector(const std::vector<RATIONAL>& v, const Rational_Matrix_Type& t, std::int32_t n) {
  if (orvl::Rational_Is_Integer_Vector(v)) return true;
  const std::int32_t cols = std::min(n, t.Columns);
  std::vector<RATIONAL> w(v.size());
  for (std::int32_t j = 0; j < cols; ++j) {
    for (std::size_t i = 0; i < v.size(); ++i)
      w[i] = static_cast<std::int32_t>(i) < t.Rows ? orvl::Rational_Subtract(v[i], t(static_cast<std::int32_t>(i), j))
                                                   : v[i];
    if (orvl::Rational_Is_Integer_Vector(w)) return true;
  }
  return false;
}

}  // namespace ks
