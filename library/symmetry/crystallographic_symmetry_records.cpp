// crystallographic_symmetry_records.cpp
// The module error state, the operator utilities of the records, the lattice
// centrings, rotation types and the multiplication table, and the shared helpers
// on integer matrices and operators in twelfths.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace symmetry_detail {

void Set_Error_Flag_Only() { Symmetry_Error_Record.Set_Flag_Only(); }

Int_Matrix_3x3 Identity_3x3() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

Int_Matrix_3x3 Negated(const Int_Matrix_3x3& a) {
  Int_Matrix_3x3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = -a[i][j];
  return r;
}

bool Equal_Rotations(const Int_Matrix_3x3& a, const Int_Matrix_3x3& b) { return a == b; }
bool Is_Identity(const Int_Matrix_3x3& r) { return r == Identity_3x3(); }
bool Is_Minus_Identity(const Int_Matrix_3x3& r) { return r == Negated(Identity_3x3()); }
bool Is_Zero(const Int_Matrix_3x3& r) { return r == Int_Matrix_3x3{}; }

int32_t Determinant(const Int_Matrix_3x3& r) { return Determ_3x3I(r); }

int32_t Trace(const Int_Matrix_3x3& r) { return Trace_Int_Matrix(Int_Matrix_Type(r)); }

Real_Matrix_3x3 To_Real(const Int_Matrix_3x3& r) {
  Real_Matrix_3x3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[i][j]);
  return m;
}

std::array<int32_t, 3> Twelfths(const Real_Vector_3& t) {
  return {Nint(12.0f * t[0]), Nint(12.0f * t[1]), Nint(12.0f * t[2])};
}

bool Whole_Twelfths(const Real_Vector_3& t) {
  for (const float c : t) {
    if (!std::isfinite(c)) return false;
    const float spacing = std::nextafter(std::fabs(c), std::numeric_limits<float>::infinity()) - std::fabs(c);
    const double x = 12.0 * static_cast<double>(c);
    if (std::fabs(x - std::nearbyint(x)) > 12.0 * static_cast<double>(std::max(Symmetry_Tolerance, spacing))) return false;
  }
  return true;
}

std::string Not_Twelfths_Text(std::string_view routine) {
  return " A translation of the operators is not a multiple of 1/12 on: " + std::string(routine);
}

std::array<int32_t, 3> Mod12(const std::array<int32_t, 3>& t) {
  std::array<int32_t, 3> r{};
  for (int i = 0; i < 3; ++i) r[i] = ((t[i] % 12) + 12) % 12;
  return r;
}

namespace {

/// a[i] b[j] summed over the three terms of a row-by-column product, or false when a
/// term or the sum does not fit in 32 bits.
bool Checked_Dot(const std::array<int32_t, 3>& row, const std::array<int32_t, 3>& column, int32_t& sum) {
  sum = 0;
  for (int k = 0; k < 3; ++k) {
    int32_t term = 0;
    if (__builtin_mul_overflow(row[k], column[k], &term) || __builtin_add_overflow(sum, term, &sum)) return false;
  }
  return true;
}

/// True when every element lies in -2^14..2^14: then no product of two of them, nor a
/// sum of three such products, leaves 32 bits. Written out: the compiler keeps the loop.
bool Small_Elements(const Int_Matrix_3x3& m) {
  constexpr uint32_t limit = 1u << 14;
  const auto out = [](int32_t x) { return static_cast<uint32_t>(x) + limit > 2 * limit; };
  return !(out(m[0][0]) | out(m[0][1]) | out(m[0][2]) | out(m[1][0]) | out(m[1][1]) | out(m[1][2]) | out(m[2][0]) |
           out(m[2][1]) | out(m[2][2]));
}

bool Checked_Multiply(const Int_Matrix_3x3& a, const Int_Matrix_3x3& b, Int_Matrix_3x3& r) {
  // Rotations of groups have elements of a few units: their product needs no check.
  if (Small_Elements(a) && Small_Elements(b)) {
    r = Rotation_Product(a, b);
    return true;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!Checked_Dot(a[i], {b[0][j], b[1][j], b[2][j]}, r[i][j])) return false;
  return true;
}

}  // namespace

std::optional<Seitz12> Checked_Product(const Seitz12& a, const Seitz12& b) {
  Seitz12 p;
  const auto small = [](const std::array<int32_t, 3>& t) {
    constexpr uint32_t limit = 1u << 14;
    return static_cast<uint32_t>(t[0]) + limit <= 2 * limit && static_cast<uint32_t>(t[1]) + limit <= 2 * limit &&
           static_cast<uint32_t>(t[2]) + limit <= 2 * limit;
  };
  if (Small_Elements(a.R) && Small_Elements(b.R) && small(a.T) && small(b.T)) {
    // No product or sum of elements within 2^14 leaves 32 bits.
    p.R = Rotation_Product(a.R, b.R);
    for (int i = 0; i < 3; ++i) p.T[i] = a.R[i][0] * b.T[0] + a.R[i][1] * b.T[1] + a.R[i][2] * b.T[2] + a.T[i];
    return p;
  }
  if (!Checked_Multiply(a.R, b.R, p.R)) return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    int32_t rt = 0;
    if (!Checked_Dot(a.R[i], b.T, rt) || __builtin_add_overflow(rt, a.T[i], &p.T[i])) return std::nullopt;
  }
  return p;
}

bool Equal_Seitz(const Seitz12& a, const Seitz12& b) { return a.R == b.R && a.T == b.T; }

std::optional<int64_t> Checked_Determinant(const Int_Matrix_3x3& r) {
  // Expansion along the first row; every product and sum is checked.
  const auto minor = [&](int i, int j, int64_t& m) {
    const int64_t a = static_cast<int64_t>(r[1][i]) * r[2][j];
    const int64_t b = static_cast<int64_t>(r[1][j]) * r[2][i];
    return !__builtin_sub_overflow(a, b, &m);
  };
  const std::array<std::array<int, 2>, 3> columns = {{{1, 2}, {0, 2}, {0, 1}}};
  int64_t d = 0;
  for (int k = 0; k < 3; ++k) {
    int64_t m = 0, term = 0;
    if (!minor(columns[k][0], columns[k][1], m) || __builtin_mul_overflow(static_cast<int64_t>(r[0][k]), m, &term))
      return std::nullopt;
    if (k == 1 ? __builtin_sub_overflow(d, term, &d) : __builtin_add_overflow(d, term, &d)) return std::nullopt;
  }
  return d;
}

int32_t Crystallographic_Order(const Int_Matrix_3x3& r) {
  const std::optional<int64_t> d = Checked_Determinant(r);
  if (!d || (*d != 1 && *d != -1)) return 0;
  // An integer 3 x 3 matrix of finite order has order 1, 2, 3, 4 or 6.
  Int_Matrix_3x3 power = r;
  for (int32_t n = 1; n <= 6; ++n) {
    if (power == Identity_3x3()) return n == 5 ? 0 : n;
    if (n < 6 && !Checked_Multiply(Int_Matrix_3x3(power), r, power)) return 0;
  }
  return 0;
}

Centring12 Centring_Of_Letter(char letter) {
  Centring12 c;
  c.Letter = letter;
  switch (letter) {
    case 'A': c.Vectors = {{0, 6, 6}}; break;
    case 'B': c.Vectors = {{6, 0, 6}}; break;
    case 'C': c.Vectors = {{6, 6, 0}}; break;
    case 'I': c.Vectors = {{6, 6, 6}}; break;
    case 'R': c.Vectors = {{8, 4, 4}, {4, 8, 8}}; break;
    case 'F': c.Vectors = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}}; break;
    default: c.Letter = (letter == 'Z') ? 'Z' : 'P'; break;
  }
  return c;
}

namespace {

std::array<int32_t, 3> Minus(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

int32_t Sum3(const std::array<int32_t, 3>& a) { return a[0] + a[1] + a[2]; }

}  // namespace

void Reduce_By_Centring(std::array<int32_t, 3>& t, const Centring12& c) {
  switch (c.Letter) {
    case 'A':
      if (t[1] >= 6 && t[2] >= 6) t = Minus(t, {0, 6, 6});
      break;
    case 'B':
      if (t[0] >= 6 && t[2] >= 6) t = Minus(t, {6, 0, 6});
      break;
    case 'C':
      if (t[0] >= 6 && t[1] >= 6) t = Minus(t, {6, 6, 0});
      break;
    case 'I':
      if (t[0] >= 6 && t[1] >= 6 && t[2] >= 6) t = Minus(t, {6, 6, 6});
      break;
    case 'R':
      if (t[0] >= 4 && t[0] < 8 && t[1] >= 8 && t[2] >= 8) {
        t = Minus(t, {4, 8, 8});
      } else if (t[0] >= 8 && t[1] >= 4 && t[2] >= 4) {
        t = Minus(t, {8, 4, 4});
      }
      break;
    case 'F':
      if (t[1] < 6 && t[0] >= 6 && t[2] >= 6) {
        t = Minus(t, {6, 0, 6});
      } else if (t[1] >= 6) {
        if (t[2] >= 6) {
          t = Minus(t, {0, 6, 6});
        } else if (t[0] >= 6) {
          t = Minus(t, {6, 6, 0});
        }
      }
      break;
    case 'Z': {
      // A user centring: the representative with the smallest components among the
      // translations that differ from t by a centring vector.
      std::array<int32_t, 3> best = t;
      for (const auto& v : c.Vectors) {
        const auto w = Mod12(Minus(t, v));
        if (Sum3(w) < Sum3(best) || (Sum3(w) == Sum3(best) && w < best)) best = w;
      }
      t = best;
      break;
    }
    default:
      break;
  }
}

namespace {

/// True when m, of the rotation of p, stands for p in a list modulo the centring: the
/// same translation, or one that differs from p's (or, for a lettered centring, sums with
/// it) by a whole or a centring translation.
bool Same_Listed12(const Seitz12& p, const Seitz12& m, const Centring12& c) {
  if (p.T == m.T) return true;
  if (c.Vectors.empty()) return false;
  const auto diff = Mod12(Minus(p.T, m.T));
  std::array<int32_t, 3> sum{};
  for (int i = 0; i < 3; ++i) sum[i] = p.T[i] + m.T[i];
  const auto s = Mod12(sum);
  const bool with_sum = c.Letter != 'Z';  // user centrings compare differences only
  if (diff == std::array<int32_t, 3>{} || (with_sum && s == std::array<int32_t, 3>{})) return true;
  for (const auto& v : c.Vectors) {
    if (diff == Mod12(v) || (with_sum && s == Mod12(v))) return true;
  }
  return false;
}

/// The operators of a list being closed, filed by rotation, so that a product is compared
/// only with the operators of its own rotation; the answer is In_List12's.
class Rotation_Index {
 public:
  explicit Rotation_Index(const std::vector<Seitz12>& list) : list_(list) {
    std::size_t size = 64;
    while (size < 4 * list.size()) size *= 2;
    heads_.assign(size, -1);
    for (std::size_t k = 0; k < list.size(); ++k) Add(k);
  }
  /// Files the operator k of the list (the next one not yet filed).
  void Add(std::size_t k) {
    if (4 * (k + 1) > heads_.size()) {
      // Grown past a quarter full: filed anew in a table twice as large.
      heads_.assign(2 * heads_.size(), -1);
      next_.clear();
      for (std::size_t i = 0; i < k; ++i) File(i);
    }
    File(k);
  }
  bool Holds(const Seitz12& p, const Centring12& c) const {
    for (int32_t k = heads_[Slot_Of(p.R)]; k >= 0; k = next_[static_cast<std::size_t>(k)]) {
      const Seitz12& m = list_[static_cast<std::size_t>(k)];
      if (m.R == p.R && Same_Listed12(p, m, c)) return true;
    }
    return false;
  }

 private:
  std::size_t Slot_Of(const Int_Matrix_3x3& r) const {
    uint64_t h = 0;
    for (const auto& row : r)
      for (int32_t e : row) h = (h ^ static_cast<uint32_t>(e)) * 0x100000001B3ULL;
    return static_cast<std::size_t>(h ^ (h >> 29)) & (heads_.size() - 1);
  }
  void File(std::size_t k) {
    const std::size_t h = Slot_Of(list_[k].R);
    next_.push_back(heads_[h]);
    heads_[h] = static_cast<int32_t>(k);
  }
  const std::vector<Seitz12>& list_;
  std::vector<int32_t> heads_;
  std::vector<int32_t> next_;  // the next operator filed in the same slot, per operator
};

}  // namespace

bool In_List12(const Seitz12& p, const std::vector<Seitz12>& list, const Centring12& c) {
  for (const auto& m : list)
    if (p.R == m.R && Same_Listed12(p, m, c)) return true;
  return false;
}

Closure_Result Close_List12(std::vector<Seitz12>& list, const Centring12& c, std::size_t capacity) {
  if (list.size() <= 1) return Closure_Result::Closed;
  for (const auto& op : list)
    if (Crystallographic_Order(op.R) == 0) return Closure_Result::Not_Crystallographic;
  Rotation_Index index(list);
  bool added = true;
  // The pairs of operators that an earlier pass has multiplied gave products that the
  // list holds since: each pass multiplies only the pairs that involve a newer operator.
  std::size_t done = 0;
  while (added) {
    added = false;
    const std::size_t n0 = list.size();
    for (std::size_t i = 0; i < n0; ++i) {
      for (std::size_t j = std::max(i, done); j < n0; ++j) {
        std::optional<Seitz12> p = Checked_Product(list[i], list[j]);
        if (!p) return Closure_Result::Not_Crystallographic;
        p->T = Mod12(p->T);
        Reduce_By_Centring(p->T, c);
        // A product already listed has a listed, crystallographic rotation.
        if (index.Holds(*p, c)) continue;
        // Rotations of a space group multiply to rotations of the group: a product that
        // is none means the operators generate no finite group, and their products would
        // grow without bound.
        if (Crystallographic_Order(p->R) == 0) return Closure_Result::Not_Crystallographic;
        if (list.size() >= capacity) return Closure_Result::Too_Many;
        list.push_back(*p);
        index.Add(list.size() - 1);
        added = true;
      }
    }
    done = n0;
  }
  return Closure_Result::Closed;
}

bool Has_Pure_Translation(const std::vector<Seitz12>& list) {
  return std::any_of(list.begin() + (list.empty() ? 0 : 1), list.end(), [](const Seitz12& s) { return Is_Identity(s.R); });
}

bool Same_Coset12(const Seitz12& p, const std::vector<Seitz12>& list, const Centring12& c) {
  for (const auto& m : list) {
    if (m.R != p.R) continue;
    const std::array<int32_t, 3> d = Mod12(Minus(p.T, m.T));
    if (d == std::array<int32_t, 3>{}) return true;
    for (const auto& v : c.Vectors)
      if (d == Mod12(v)) return true;
  }
  return false;
}

bool Inversion_Normalises(const Seitz12& inversion, const std::vector<std::array<int32_t, 3>>& others,
                          const std::vector<Seitz12>& list, const Centring12& c) {
  const Seitz12 identity{Identity_3x3(), {0, 0, 0}};
  const auto translation_between = [&](const std::array<int32_t, 3>& t) {
    const Seitz12 p{Identity_3x3(), Mod12(Minus(inversion.T, t))};
    return Same_Coset12(p, {identity}, c);
  };
  const auto not_closed = [] {
    Set_Symmetry_Error(Not_Closed_Text);
    return false;
  };
  for (const auto& t : others)
    if (!translation_between(t)) return not_closed();
  for (const auto& g : list) {
    if (Is_Minus_Identity(g.R) && !translation_between(g.T)) return not_closed();
    const std::optional<Seitz12> ig = Checked_Product(inversion, g);
    const std::optional<Seitz12> igi = ig ? Checked_Product(*ig, inversion) : std::nullopt;
    if (!igi) {
      Set_Symmetry_Error(Not_Crystallographic_Text);
      return false;
    }
    Seitz12 conjugate = *igi;
    conjugate.T = Mod12(conjugate.T);
    if (!Same_Coset12(conjugate, list, c)) return not_closed();
  }
  return true;
}

void Lattice_Marks::Mark(const std::array<int32_t, 3>& t12) {
  static constexpr std::array<std::array<int32_t, 3>, 6> table = {
      {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
  bool* flags[6] = {&a, &b, &c, &i, &r, &r};
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (Equal_Int_Vectors_N(t12, table[k], 3)) {
      *flags[k] = true;
      return;
    }
  }
  unrecognised = true;
}

char Lattice_Marks::Letter() const {
  if (unrecognised) return 'Z';
  if (static_cast<int>(a) + static_cast<int>(b) + static_cast<int>(c) >= 2) return 'F';
  char letter = 'P';
  if (a) letter = 'A';
  if (b) letter = 'B';
  if (c) letter = 'C';
  if (i) letter = 'I';
  if (r) letter = 'R';
  return letter;
}

}  // namespace symmetry_detail

using namespace symmetry_detail;

// ---------------------------------------------------------------------------
// Error state and operator utilities
// ---------------------------------------------------------------------------
Real_Vector_3 Apply_Sym_Op(const Sym_Op_Type& op, const Real_Vector_3& x) { return Operator_Image(op, x); }

bool Equal_Sym_Ops(const Sym_Op_Type& a, const Sym_Op_Type& b) {
  if (a.Rotation != b.Rotation) return false;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a.Translation[i] - b.Translation[i]) > Symmetry_Tolerance) return false;
  return true;
}

bool Equal_Sym_Ops_Mod_Lattice(const Sym_Op_Type& a, const Sym_Op_Type& b, std::string_view lattice) {
  Real_Vector_3 d{};
  for (int i = 0; i < 3; ++i) d[i] = a.Translation[i] - b.Translation[i];
  return Is_Lattice_Vector(d, lattice) && a.Rotation == b.Rotation;
}

Sym_Op_Type Product_Sym_Op(const Sym_Op_Type& a, const Sym_Op_Type& b) {
  Sym_Op_Type p;
  p.Rotation = Multiply(a.Rotation, b.Rotation);
  p.Translation = Multiply(a.Rotation, b.Translation);
  for (int i = 0; i < 3; ++i) p.Translation[i] += a.Translation[i];
  return p;
}

Sym_Op_Type Product_Sym_Op_Reduced(const Sym_Op_Type& a, const Sym_Op_Type& b, bool reduce) {
  Sym_Op_Type p = Product_Sym_Op(a, b);
  if (reduce) p.Translation = Reduced(p.Translation);
  return p;
}

bool Is_New_Sym_Op(const Sym_Op_Type& op, int32_t n, std::span<const Sym_Op_Type> list) {
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), list.size());
  for (std::size_t i = 0; i < count; ++i)
    if (Equal_Sym_Ops(op, list[i])) return false;
  return true;
}

bool Has_Hexagonal_Rotations(int32_t n, std::span<const Int_Matrix_3x3> rotations) {
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), rotations.size());
  for (std::size_t k = 1; k < count; ++k) {
    for (int col = 0; col < 2; ++col) {
      const auto& r = rotations[k];
      if (std::abs(r[0][col]) + std::abs(r[1][col]) + std::abs(r[2][col]) > 1) return true;
    }
  }
  return false;
}

bool Is_Xyz_Letter(std::string_view text) {
  const std::string t = Trim_Text(text);
  return t.size() == 1 && std::string_view("xXyYzZ").find(t[0]) != std::string_view::npos;
}

bool Equal_SpaceGroups(const Space_Group_Type& a, const Space_Group_Type& b) {
  if (a.Multiplicity == 0 || b.Multiplicity == 0 || a.Multiplicity != b.Multiplicity) return false;
  return Equal_String_Sets(a.Op_Texts, static_cast<int32_t>(a.Op_Texts.size()), b.Op_Texts,
                           static_cast<int32_t>(b.Op_Texts.size()));
}

void Allocate_Vector_List(Vector_List_Type& list, int32_t n, bool four) {
  list = Vector_List_Type{};
  list.Vectors = Real_Matrix_Type(four ? 4 : 3, std::max(n, 0));
  list.Count = n;
  list.Tag = 0;
}

// ---------------------------------------------------------------------------
// Lattice centring
// ---------------------------------------------------------------------------
namespace {

/// The lattice letter of a symbol: its first character that is neither blank nor "-".
char Lattice_Letter_Of(std::string_view symbol) {
  for (char ch : Trim_Text(symbol))
    if (ch != ' ' && ch != '-') return ch;
  return ' ';
}

template <std::size_t N>
void Set_Current_Lattice(char letter, int32_t index, const std::array<Real_Vector_3, N>& columns) {
  Current_Lattice_Letter = std::string(1, letter);
  Current_Lattice_Index = index;
  Current_Num_Lattice = static_cast<int32_t>(N);
  for (std::size_t k = 0; k < N; ++k) Current_Centring_Vectors[k] = columns[k];
}

void Lattice_Centring_Common(std::string_view symbol, const int32_t* n, std::span<const Real_Vector_3> vectors) {
  Clear_Symmetry_Error();
  const char letter = Lattice_Letter_Of(symbol);
  Current_Num_Lattice = 1;
  Current_Centring_Vectors[0] = {0, 0, 0};
  const float third = 1.0f / 3.0f, two_thirds = 2.0f / 3.0f;
  switch (letter) {
    case 'P': case 'p':
      Set_Current_Lattice<1>('P', 1, {{{0, 0, 0}}});
      return;
    case 'A': case 'a':
      Set_Current_Lattice('A', 2, Centring_Table_A);
      return;
    case 'B': case 'b':
      Set_Current_Lattice('B', 3, Centring_Table_B);
      return;
    case 'C': case 'c':
      Set_Current_Lattice('C', 4, Centring_Table_C);
      return;
    case 'I': case 'i':
      Set_Current_Lattice('I', 5, Centring_Table_I);
      return;
    case 'R': case 'r':
      Set_Current_Lattice<3>('R', 6, {{{0, 0, 0}, {two_thirds, third, third}, {third, two_thirds, two_thirds}}});
      return;
    case 'F': case 'f':
      // Stored in the order C, B, A: not the order of Centring_Table_F.
      Set_Current_Lattice<4>('F', 7, {{{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}}});
      return;
    case 'Z': case 'z': case 'X': case 'x': {
      if (n == nullptr) {
        Current_Lattice_Letter = std::string(1, letter);
        Set_Symmetry_Error("Unconventional Lattice Symbol Z needs centring vectors");
        return;
      }
      const int32_t count = std::max(*n, 0);
      if (count + 1 > Max_Centring_Vectors || static_cast<std::size_t>(count) > vectors.size()) {
        Current_Lattice_Letter = std::string(1, letter);
        Set_Symmetry_Error("Too many centring vectors for the unconventional lattice Z");
        return;
      }
      Current_Lattice_Letter = "Z";
      Current_Lattice_Index = 8;
      Current_Num_Lattice = count + 1;
      for (int32_t k = 0; k < count; ++k) Current_Centring_Vectors[static_cast<std::size_t>(k) + 1] = vectors[static_cast<std::size_t>(k)];
      return;
    }
    default:
      Current_Lattice_Letter = std::string(1, letter);
      Set_Symmetry_Error(std::string("Wrong Lattice Symbol ") + letter);
      return;
  }
}

}  // namespace

void Lattice_Centring_Vectors(std::string_view symbol) { Lattice_Centring_Common(symbol, nullptr, {}); }

void Lattice_Centring_Vectors(std::string_view symbol, int32_t n, std::span<const Real_Vector_3> vectors) {
  Lattice_Centring_Common(symbol, &n, vectors);
}

namespace {

float Abs_Difference(const Real_Vector_3& a, const Real_Vector_3& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

bool Equal_Centring(const Real_Vector_3& a, const Real_Vector_3& b) { return Abs_Difference(a, b) < Centring_Tolerance; }

bool Is_Zero_Centring(const Real_Vector_3& a) { return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]) < Centring_Tolerance; }

/// The largest of nint(1/c) over the components c of v, a negligible component counting
/// 0: a vector whose components are all negative gives a negative bound (no multiples).
int32_t Largest_Inverse(const Real_Vector_3& v) {
  int32_t k = 0;
  bool first = true;
  for (float c : v) {
    const int32_t value = std::fabs(c) > Centring_Tolerance ? Nint(1.0f / c) : 0;
    k = first ? value : std::max(k, value);
    first = false;
  }
  return k;
}

template <std::size_t N>
bool Matches_One_Of(const Real_Vector_3& v, const std::array<Real_Vector_3, N>& table) {
  for (std::size_t k = 1; k < N; ++k)
    if (Equal_Centring(v, table[k])) return true;
  return false;
}

/// The completion of a list of non-zero vectors under addition modulo whole translations;
/// false as soon as the completed list would exceed `capacity`.
bool Complete_Centring_List(std::vector<Real_Vector_3>& list, std::size_t capacity) {
  // Passes over the pairs i <= j of sums k vi + l vj, k and l up to the largest inverse
  // component of each vector, until a pass appends nothing. A vector with a small
  // component has many multiples: they fill the room at once, and the completion stops
  // at the first vector that does not fit instead of trying every remaining sum.
  bool added = true;
  while (added) {
    added = false;
    const std::size_t n0 = list.size();
    for (std::size_t i = 0; i < n0; ++i) {
      const std::size_t ni = list.size();
      for (std::size_t j = i; j < ni; ++j) {
        const Real_Vector_3 vi = list[i], vj = list[j];
        const int32_t ki = Largest_Inverse(vi), kj = Largest_Inverse(vj);
        for (int32_t k = 0; k <= ki; ++k) {
          for (int32_t l = 0; l <= kj; ++l) {
            Real_Vector_3 w{};
            for (int c = 0; c < 3; ++c) w[c] = static_cast<float>(k) * vi[c] + static_cast<float>(l) * vj[c];
            w = Reduced(w);
            if (Is_Zero_Centring(w) || w[0] > 0.9994f || w[1] > 0.9994f || w[2] > 0.9994f) continue;
            if (std::any_of(list.begin(), list.end(), [&](const Real_Vector_3& u) { return Equal_Centring(u, w); }))
              continue;
            if (list.size() >= capacity) return false;
            list.push_back(w);
            added = true;
          }
        }
      }
    }
  }
  return true;
}

}  // namespace

void Lattice_Type_From_Centring(int32_t& n, std::vector<Real_Vector_3>& vectors, std::string& letter) {
  letter = "P";
  n = std::min(n, static_cast<int32_t>(vectors.size()));
  if (n <= 0) return;
  const std::size_t capacity = std::max(vectors.size(), static_cast<std::size_t>(Max_Centring_Vectors));
  for (int32_t i = 0; i + 1 < n; ++i) {
    const auto& vi = vectors[static_cast<std::size_t>(i)];
    if (vi[0] + vi[1] + vi[2] < Centring_Tolerance) continue;
    for (int32_t j = i + 1; j < n; ++j)
      if (Equal_Centring(vectors[static_cast<std::size_t>(j)], vi)) vectors[static_cast<std::size_t>(j)] = {0, 0, 0};
  }
  std::vector<Real_Vector_3> list;
  for (int32_t i = 0; i < n; ++i)
    if (!Is_Zero_Centring(vectors[static_cast<std::size_t>(i)])) list.push_back(vectors[static_cast<std::size_t>(i)]);

  // A list that does not close within the room is no lattice: it is left as far as
  // it was completed, and the letter says Z.
  const bool closed = Complete_Centring_List(list, capacity);
  n = static_cast<int32_t>(list.size());
  if (vectors.size() < list.size()) vectors.resize(list.size());
  std::copy(list.begin(), list.end(), vectors.begin());

  const auto all_of = [&](auto pred) { return std::all_of(list.begin(), list.end(), pred); };
  if (!closed) {
    letter = "Z";
  } else if (n == 0) {
    letter = "P";
  } else if (n == 1) {
    const auto& v = list[0];
    if (Equal_Centring(v, Centring_Table_I[1])) letter = "I";
    else if (Equal_Centring(v, Centring_Table_A[1])) letter = "A";
    else if (Equal_Centring(v, Centring_Table_B[1])) letter = "B";
    else if (Equal_Centring(v, Centring_Table_C[1])) letter = "C";
    else letter = "Z";
  } else if (n == 2) {
    letter = all_of([](const Real_Vector_3& v) { return Matches_One_Of(v, Centring_Table_R); }) ? "R" : "Z";
  } else if (n == 3) {
    letter = all_of([](const Real_Vector_3& v) { return Matches_One_Of(v, Centring_Table_F); }) ? "F" : "Z";
  } else {
    letter = "Z";
  }
}

namespace {

template <std::size_t N>
std::span<const Real_Vector_3> Non_Zero_Vectors(const std::array<Real_Vector_3, N>& table) {
  return std::span<const Real_Vector_3>(table).subspan(1);
}

}  // namespace

Lattice_Test symmetry_detail::Lattice_Test_Of(std::string_view letter) {
  const std::string_view l = letter.substr(0, Len_Trim(letter));
  if (l == "A" || l == "a") return {Non_Zero_Vectors(Centring_Table_A)};
  if (l == "B" || l == "b") return {Non_Zero_Vectors(Centring_Table_B)};
  if (l == "C" || l == "c") return {Non_Zero_Vectors(Centring_Table_C)};
  if (l == "I" || l == "i") return {Non_Zero_Vectors(Centring_Table_I)};
  if (l == "R" || l == "r") return {Non_Zero_Vectors(Centring_Table_R)};
  if (l == "F" || l == "f") return {Non_Zero_Vectors(Centring_Table_F)};
  if (l == "Z") {
    // The current lattice of the module: the vectors after the zero one.
    const std::size_t n = static_cast<std::size_t>(std::clamp<int32_t>(Current_Num_Lattice, 1, Max_Centring_Vectors));
    return {std::span<const Real_Vector_3>(Current_Centring_Vectors).subspan(1, n - 1)};
  }
  return {};
}

bool Is_Lattice_Vector(const Real_Vector_3& t, std::string_view letter) {
  return Is_Lattice_Vector(t, Lattice_Test_Of(letter));
}

// ---------------------------------------------------------------------------
// Rotation types, multiplication table, character tests
// ---------------------------------------------------------------------------
int32_t Rotation_Type(const Int_Matrix_3x3& r) {
  const int32_t d = Determinant(r);
  const int32_t t = Trace(r);
  if (d == 1) {
    switch (t) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  if (d == -1) {
    switch (t) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

void Multiplication_Table(const Space_Group_Type& group, std::vector<std::vector<int32_t>>& table,
                          bool Primitive_Only) {
  std::string lattice = group.Lattice_Letter;
  // Counted in 64 bits: twice a record's Num_Ops may lie beyond the 32-bit range.
  int64_t count = group.Centric_Code == 1 ? int64_t{group.Num_Ops} : 2 * int64_t{group.Num_Ops};
  if (Primitive_Only) {
    lattice = "P";
    count = group.Multiplicity;
  }
  const auto n = static_cast<int32_t>(std::min(count, static_cast<int64_t>(group.Sym_Ops.size())));
  for (auto& row : table) std::fill(row.begin(), row.end(), 0);
  if (n < 1) return;
  // The table must hold n x n entries: it is enlarged where the caller made it smaller.
  if (table.size() < static_cast<std::size_t>(n)) table.resize(static_cast<std::size_t>(n));
  for (auto& row : table)
    if (row.size() < static_cast<std::size_t>(n)) row.resize(static_cast<std::size_t>(n), 0);

  const auto& ops = group.Sym_Ops;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const Sym_Op_Type p = Product_Sym_Op(ops[static_cast<std::size_t>(i)], ops[static_cast<std::size_t>(j)]);
      int32_t found = 0;
      for (int32_t k = 0; k < n && found == 0; ++k) {
        const auto& ok = ops[static_cast<std::size_t>(k)];
        Real_Vector_3 d{};
        for (int c = 0; c < 3; ++c) d[c] = p.Translation[c] - ok.Translation[c];
        if (Is_Lattice_Vector(d, lattice) && p.Rotation == ok.Rotation) found = k + 1;
      }
      if (found == 0) {
        Set_Symmetry_Error(" Problems constructing the multiplication Table of the space group: " +
                           Trim_Text(group.HM_Symbol));
        return;
      }
      table[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = found;
    }
  }
}

bool Is_Digit_1_To_6(std::string_view text) {
  const std::string t = Trim_Text(text);
  return t.size() == 1 && t[0] >= '1' && t[0] <= '6';
}

bool Is_Digit(std::string_view text) { return std::string_view("0123456789").find(text) != std::string_view::npos; }

}  // namespace orvl
