// rational_groups_closure.cpp
// Whole groups from generators: the closure of a generator set with its multiplication
// table, the reduction of a closed list into centring translations, anti-translations,
// centre, anti-centre, magnetic type and reduced set, and the group constructors.
#include <algorithm>
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"
#include "refinement/rational_groups/rational_groups_internal.hpp"

namespace ks {

namespace {

using orvl::Rational_From_Int8_Pair;
using rational_groups_detail::Int_Field;

/// A square table of the closure that grows with the operator list: entries (i, j) with
/// i, j below its extent, 0-based.
template <class T>
struct Growing_Table {
  // Allocated side length, usually larger than the number of operators listed; it is also the
  // stride of Data, so it may change only together with a rebuilt Data.
  std::int32_t Extent = 0;
  std::vector<T> Data;
  T& operator()(std::int32_t i, std::int32_t j) {
    // Entries lie column by column and nothing is checked: with Extent 32, (3, 2) is element 3 + 2
    // * 32 = 67. An index at or beyond Extent would land in another column or past the end.
    return Data[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(Extent)];
  }
  void Grow(std::int32_t extent) {
    if (extent <= Extent) return;
    // A larger extent changes the stride, so entries have to be copied one by one to keep their
    // (i, j); resizing Data in place would scramble them. New entries start at T{}, that is zero,
    // which the closure reads as not done.
    std::vector<T> data(static_cast<std::size_t>(extent) * static_cast<std::size_t>(extent), T{});
    for (std::int32_t j = 0; j < Extent; ++j)
      for (std::int32_t i = 0; i < Extent; ++i)
        data[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(extent)] =
            (*this)(i, j);
    Data = std::move(data);
    Extent = extent;
  }
};

/// A key of the value of an operator: equal operators have equal keys, so that the search
/// of the closure compares matrices only where the keys agree.
std::uint64_t Operator_Key(const SYMM_OPER_TYPE& op) {
  std::uint64_t h = op.Time_Inv > 0 ? 0x9e3779b97f4a7c15ull : 0xc2b2ae3d27d4eb4full;
  for (const RATIONAL& x : op.Matrix.Elements) {
    // Reducing first gives 2/4 and 1/2 the same key; without it equal operators could differ in
    // key and the closure would list both.
    const RATIONAL r = x.Denominator == 1 ? x : orvl::Rational_Reduce(x);
    h ^= static_cast<std::uint64_t>(r.Numerator) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(r.Denominator) + 0x7f4a7c159e3779b9ull + (h << 6) + (h >> 2);
  }
  return h;
}

std::string Max_Order_Message(std::int32_t n_max) {
  return "Max_Order (" + Int_Field(n_max, 5) + ") reached! The provided generators may not form a group!";
}

/// Sign of the determinant of the leading (at most 3 x 3) rotation block.
std::int32_t Rotation_Determinant(const Rational_Matrix_Type& m) {
  // The last row and column hold the translation part, so a 4 x 4 matrix gives its full 3 x 3
  // rotation; of a larger matrix only the first three coordinates count. With no rotation part the
  // result is 1.
  const std::int32_t k = std::min(3, m.Rows - 1);
  if (k <= 0) return 1;
  Rational_Matrix_Type block(k, k);
  for (std::int32_t j = 0; j < k; ++j)
    for (std::int32_t i = 0; i < k; ++i) block(i, j) = m(i, j);
  // The determinant itself is returned, not just its sign, so that the caller can refuse a
  // generator of determinant 2.
  return orvl::Rational_To_Int(Rational_Det_Expansion(block));
}

// The translation part is the last column without its bottom element; it is empty for a matrix
// with fewer than two rows.
std::vector<RATIONAL> Translation_Of(const SYMM_OPER_TYPE& op) {
  const std::int32_t n = op.Matrix.Rows - 1;
  std::vector<RATIONAL> t(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = op.Matrix(i, n);
  return t;
}

// Sum of the absolute components, so opposite signs do not cancel: (1/2, -1/2, 0) weighs 1. It
// ranks inversions by distance from the origin and, below 0.001, stands for no translation.
float Translation_Weight(const SYMM_OPER_TYPE& op) {
  float w = 0.0f;
  for (const RATIONAL& x : Translation_Of(op)) w += std::fabs(orvl::Rational_To_Real(x));
  return w;
}

// An inversion x -> -x + t leaves the point t/2 fixed, so halving its translation gives the
// position of the centre: t = (1/2, 0, 0) puts it at (1/4, 0, 0).
std::vector<RATIONAL> Half_Of(const std::vector<RATIONAL>& t) {
  std::vector<RATIONAL> h(t.size());
  const RATIONAL half = Rational_From_Int8_Pair(1, 2);
  for (std::size_t i = 0; i < t.size(); ++i) h[i] = orvl::Rational_Multiply(t[i], half);
  return h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Closure
// ---------------------------------------------------------------------------
void Generate_Group_From_Gens(std::int32_t n_gen, std::vector<SYMM_OPER_TYPE>& ops, std::int32_t& order,
                              orvl::Int_Matrix_Type* table) {
  if (table) *table = orvl::Int_Matrix_Type();
  // The size of ops is the limit of the closure, not the number of operators in it: the caller
  // sizes the list beforehand and fills the first n_gen places. Place 0 must be the identity,
  // because its products are filled in below without being formed. The given entries should be
  // distinct, since they are listed as they stand and a repeated one would be counted twice.
  const std::int32_t n_max = static_cast<std::int32_t>(ops.size());
  // Errors of earlier calls are dropped here, so a caller has to test for them before starting the
  // closure.
  Clear_Rational_Groups_Error();
  if (n_gen <= 0) {
    order = n_gen;
    return;
  }
  if (n_gen > n_max) {
    // More given entries than the list holds: the list is full before any product.
    Set_Rational_Groups_Error(Max_Order_Message(n_max));
    order = n_max;
    if (table) *table = orvl::Int_Matrix_Type(n_max, n_max);
    return;
  }
  for (std::int32_t i = 0; i < n_gen; ++i) {
    SYMM_OPER_TYPE& g = ops[static_cast<std::size_t>(i)];
    g.Rot_Det = Rotation_Determinant(g.Matrix);
    // Only an isometry, with or without time inversion, generates a finite group: the powers
    // of any other operator grow without bound.
    const bool isometry = g.Rot_Det == 1 || g.Rot_Det == -1;
    if (!isometry || (g.Time_Inv != 1 && g.Time_Inv != -1)) {
      Set_Rational_Groups_Error("The generator " + Int_Field(i + 1, 3) + " is not a symmetry operation: " +
                                (isometry ? "its time inversion" : "the determinant of its rotation part") +
                                " is not 1 or -1");
      order = n_gen;
      return;
    }
  }

  // The product and done tables only ever hold pairs of listed operators, so they grow
  // with the list instead of taking n_max x n_max from the start.
  Growing_Table<std::int32_t> product;
  Growing_Table<std::uint8_t> done;
  const auto grow = [&](std::int32_t m) {
    // The extent at least doubles, which keeps copying rare: 32, 64, 128 and so on, cut off at
    // n_max. The cut still covers m, because the list never grows beyond n_max.
    const std::int32_t extent = std::min(n_max, std::max({m, 2 * product.Extent, 32}));
    const std::int32_t old = product.Extent;
    product.Grow(extent);
    done.Grow(extent);
    // Products with the identity are known without forming them.
    for (std::int32_t j = old; j < extent; ++j) {
      // Entries of product are operator numbers from 1, while i and j count from 0; hence j + 1,
      // and 0 means that no product is recorded.
      product(0, j) = j + 1;
      product(j, 0) = j + 1;
      done(0, j) = 1;
      done(j, 0) = 1;
    }
  };
  grow(n_gen);

  // keys[k] belongs to ops[k] for every listed operator, so each operator appended below must
  // append its key as well.
  std::vector<std::uint64_t> keys(static_cast<std::size_t>(n_gen));
  for (std::int32_t i = 0; i < n_gen; ++i) keys[static_cast<std::size_t>(i)] = Operator_Key(ops[static_cast<std::size_t>(i)]);

  std::int32_t m = n_gen;
  bool overflow = false;
  while (m > 0 && !overflow) {
    // A pass combines only the operators known at its start; those it finds wait for the next
    // pass. From the identity and a fourfold rotation R without translation, the first pass adds
    // R^2, the second R^3, and the third finds nothing new, which leaves order 4.
    const std::int32_t m0 = m;
    // Growing between passes is enough: i and j stay below m0, and operators added during a pass
    // appear in the table only as values, not as indices.
    if (m0 > product.Extent) grow(m0);
    for (std::int32_t i = 0; i < m0 && !overflow; ++i) {
      for (std::int32_t j = 0; j < m0; ++j) {
        // Pairs settled in an earlier pass, and those with the identity, are not multiplied again.
        if (done(i, j)) continue;
        SYMM_OPER_TYPE p = Multiply_Symm_Oper(ops[static_cast<std::size_t>(i)], ops[static_cast<std::size_t>(j)]);
        done(i, j) = 1;
        // The first listed operator equal to the product (linear search, keys first).
        const std::uint64_t key = Operator_Key(p);
        std::int32_t hit = -1;
        // The search runs to m and not to m0, so that an operator added earlier in the same pass
        // is found and not listed a second time.
        for (std::int32_t k = 0; k < m; ++k)
          if (keys[static_cast<std::size_t>(k)] == key && Equal_Symm_Oper(ops[static_cast<std::size_t>(k)], p)) {
            hit = k;
            break;
          }
        if (hit >= 0) {
          product(i, j) = hit + 1;
          continue;
        }
        // The product is new but no place is left. The break leaves only the inner loop; the flag
        // ends the two outer ones.
        if (m == n_max) {
          overflow = true;
          break;
        }
        ops[static_cast<std::size_t>(m)] = std::move(p);
        keys.push_back(key);
        ++m;
        // m has already been raised, so it is the number, counted from 1, of the operator just
        // stored.
        product(i, j) = m;
      }
    }
    // A pass without a new operator means that all products of listed operators are listed: the
    // set is closed.
    if (m == m0) break;
  }

  // After an overflow some pairs are still open, and m can exceed the extent because the table was
  // not grown again; the extent is therefore tested before done is read.
  bool exhausted = true;
  for (std::int32_t j = 0; j < m && exhausted; ++j)
    for (std::int32_t i = 0; i < m; ++i)
      if (i >= done.Extent || j >= done.Extent || !done(i, j)) {
        exhausted = false;
        break;
      }
  if (!exhausted)
    Set_Rational_Groups_Error("Table of SSG operators not exhausted! Increase the expected order of the group!");
  // Reaching the limit is an error even if the set happens to be closed: a list of 8 places
  // reports a group of order 8. The order and the table are still handed back.
  if (m == n_max) Set_Rational_Groups_Error(Max_Order_Message(n_max));

  order = m;
  if (table) {
    *table = orvl::Int_Matrix_Type(m, m);
    for (std::int32_t j = 0; j < m; ++j)
      for (std::int32_t i = 0; i < m; ++i)
        if (i < product.Extent && j < product.Extent) (*table)(i, j) = product(i, j);
  }
}

// ---------------------------------------------------------------------------
// Reduction
// ---------------------------------------------------------------------------
void Reduce_Group_Table(std::int32_t m, std::vector<SYMM_OPER_TYPE>& ops, Group_Reduction_Type& r) {
  r = Group_Reduction_Type();
  // Expects a closed list, such as the closure produces; the coset marking and the rebuilt list
  // below rely on every product being present.
  m = std::min<std::int32_t>(m, static_cast<std::int32_t>(ops.size()));
  if (m <= 0) return;
  const std::int32_t d = ops[0].Matrix.Rows;
  const std::int32_t n = d - 1;
  // Both matrices get m columns, as many as there could be translations; only the first Num_Lat
  // and Num_aLat columns carry values.
  r.Latt = Rational_Matrix_Type(n, m);
  r.aLatt = Rational_Matrix_Type(n, m);
  r.Centre_coord.assign(static_cast<std::size_t>(std::max(n, 0)), Rational_From_Int8_Pair(0, 1));
  r.Anti_Centre_coord = r.Centre_coord;
  const auto op = [&ops](std::int32_t j) -> SYMM_OPER_TYPE& { return ops[static_cast<std::size_t>(j)]; };

  // The sort changes the positions, so operator numbers in a table from the closure no longer
  // apply to this list. Afterwards place 0 is taken to be the identity, which is why the searches
  // start at 1.
  Sort_Oper(m, ops, "det");
  std::vector<float> weight(static_cast<std::size_t>(m));
  // The weights share the index of the sorted list and must be computed after the sort.
  for (std::int32_t j = 0; j < m; ++j) weight[static_cast<std::size_t>(j)] = Translation_Weight(op(j));
  std::vector<std::uint8_t> marked(static_cast<std::size_t>(m), 0);

  SYMM_OPER_TYPE time_inversion;
  Allocate_Symm_Oper(d, time_inversion);
  time_inversion.Time_Inv = -1;
  for (std::int32_t j = 1; j < m; ++j)
    if (Equal_Symm_Oper(op(j), time_inversion)) {
      // With pure time inversion in the group, every operator occurs with both signs of Time_Inv.
      // Marking all the negative ones keeps one of each pair.
      r.MagType = 2;
      for (std::int32_t k = 1; k < m; ++k)
        if (op(k).Time_Inv < 0) marked[static_cast<std::size_t>(k)] = 1;
      break;
    }

  // Centring translations, and the centre: of several inversions the first with the
  // smallest translation.
  std::vector<SYMM_OPER_TYPE> centrings;
  std::int32_t centre = -1;
  float smallest = 1.0e8f;
  for (std::int32_t j = 1; j < m; ++j) {
    if (marked[static_cast<std::size_t>(j)]) continue;
    if (Is_Translation_Oper(op(j))) {
      for (std::int32_t i = 0; i < n; ++i) r.Latt(i, r.Num_Lat) = op(j).Matrix(i, n);
      ++r.Num_Lat;
      centrings.push_back(op(j));
      marked[static_cast<std::size_t>(j)] = 1;
    } else if (Is_Inversion_Oper(op(j))) {
      // Every inversion is marked, also those not chosen as centre: two inversions differ by a
      // translation, so the others come back as products of the centre with the centrings.
      marked[static_cast<std::size_t>(j)] = 1;
      if (weight[static_cast<std::size_t>(j)] < smallest) {
        smallest = weight[static_cast<std::size_t>(j)];
        centre = j;
      }
    }
  }
  SYMM_OPER_TYPE c;
  if (centre >= 0) {
    // A copy is needed because ops is compacted and sorted again below; from then on centre only
    // tells whether an inversion was found and is no longer a valid index.
    c = op(centre);
    r.Centre_coord = Half_Of(Translation_Of(c));
    // 2 stands for a centre at the origin, 0 for one elsewhere.
    r.Centred = weight[static_cast<std::size_t>(centre)] < 0.001f ? 2 : 0;
  }

  // Every other member of the coset of an unmarked operator is marked.
  const auto mark_later = [&](std::int32_t j, const SYMM_OPER_TYPE& p) {
    for (std::int32_t k = j + 1; k < m; ++k)
      if (!marked[static_cast<std::size_t>(k)] && Equal_Symm_Oper(op(k), p)) marked[static_cast<std::size_t>(k)] = 1;
  };
  // The first unmarked operator of each coset stays as its representative and only later ones are
  // marked. The last operator has none after it, so the loop stops before it.
  for (std::int32_t j = 1; j + 1 < m; ++j) {
    if (marked[static_cast<std::size_t>(j)]) continue;
    if (r.MagType == 2) {
      const SYMM_OPER_TYPE p = Multiply_Symm_Oper(op(j), time_inversion);
      for (std::int32_t k = j + 1; k < m; ++k)
        if (Equal_Symm_Oper(op(k), p)) marked[static_cast<std::size_t>(k)] = 1;
    }
    // With centrings and a centre, the coset of an operator g holds g, g c, and g l and g l c for
    // each centring l. One centring thus gives four members, of which three are marked.
    if (r.Num_Lat >= 1 && centre >= 0) {
      const SYMM_OPER_TYPE p = Multiply_Symm_Oper(op(j), c);
      for (const SYMM_OPER_TYPE& l : centrings) {
        const SYMM_OPER_TYPE q = Multiply_Symm_Oper(op(j), l);
        const SYMM_OPER_TYPE q2 = Multiply_Symm_Oper(q, c);
        mark_later(j, p);
        mark_later(j, q);
        mark_later(j, q2);
      }
    } else if (r.Num_Lat >= 1) {
      for (const SYMM_OPER_TYPE& l : centrings) mark_later(j, Multiply_Symm_Oper(op(j), l));
    } else if (centre >= 0) {
      mark_later(j, Multiply_Symm_Oper(op(j), c));
    }
  }

  // This runs over the full list, marked operators included, and so has to come before the
  // compaction overwrites it.
  bool any_time_inverted = false;
  for (std::int32_t j = 0; j < m; ++j) {
    if (op(j).Time_Inv < 0) any_time_inverted = true;
    if (j == 0 || op(j).Time_Inv != -1) continue;
    SYMM_OPER_TYPE plain = op(j);
    // The test for a translation is made on a copy with time inversion removed, so that only the
    // matrix decides.
    plain.Time_Inv = 1;
    if (!Is_Translation_Oper(plain)) continue;
    for (std::int32_t i = 0; i < n; ++i) r.aLatt(i, r.Num_aLat) = op(j).Matrix(i, n);
    ++r.Num_aLat;
  }
  if (r.Num_aLat >= 1 && r.MagType != 2)
    r.MagType = 4;
  else if (r.MagType != 2 && any_time_inverted)
    r.MagType = 3;

  // Place 0 is never marked, so the identity stays in the reduced set.
  std::vector<SYMM_OPER_TYPE> reduced;
  for (std::int32_t j = 0; j < m; ++j)
    if (!marked[static_cast<std::size_t>(j)]) reduced.push_back(op(j));
  r.NumOps = static_cast<std::int32_t>(reduced.size());
  for (std::int32_t j = 0; j < r.NumOps; ++j) op(j) = std::move(reduced[static_cast<std::size_t>(j)]);
  Sort_Oper(r.NumOps, ops, "tim");

  // The order must be the product of its factors: 4 reduced operators, one centring besides the
  // identity and a centre give 4 * 2 * 2 = 16, and pure time inversion doubles that to 32. The
  // rebuilding below writes without a bounds check and relies on this agreement with m.
  const std::int32_t f = (r.Centred == 1 ? 1 : 2) * (r.MagType == 2 ? 2 : 1);
  const std::int64_t expected = static_cast<std::int64_t>(r.NumOps) * (r.Num_Lat + 1) * f;
  if (expected != m) {
    Set_Rational_Groups_Error(" Warning! Multip=" + Int_Field(m, 4) + " Calculated Multip: " + Int_Field(expected, 4));
    return;
  }

  // The list is rebuilt in blocks: reduced operators, their products with the centre, the same for
  // each centring, then all of it time-inverted. In the example of 16, places 0-3 are the reduced
  // set, 4-7 involve the centre and 8-15 the centring.
  std::int32_t k = r.NumOps;
  if (centre >= 0)
    for (std::int32_t j = 0; j < r.NumOps; ++j) op(k++) = Multiply_Symm_Oper(op(j), c);
  // The block length is fixed here, since k moves on while the copies are appended.
  const std::int32_t b = k;
  for (const SYMM_OPER_TYPE& l : centrings)
    for (std::int32_t j = 0; j < b; ++j) op(k++) = Multiply_Symm_Oper(l, op(j));
  if (r.MagType == 2) {
    // k must stay fixed during this loop, as it is both the length of the source and the offset of
    // the copies; it is doubled afterwards.
    for (std::int32_t j = 0; j < k; ++j) op(k + j) = Multiply_Symm_Oper(time_inversion, op(j));
    k *= 2;
  }
  if (k != m)
    Set_Rational_Groups_Error(" => Problem! the multiplicity " + Int_Field(m, 4) +
                              " has not been recovered, value of ng=" + Int_Field(k, 4));

  // Unlike the centre, the anti-centre is the first time-inverted inversion in the rebuilt order,
  // whatever its translation.
  for (std::int32_t j = 0; j < k; ++j) {
    if (op(j).Time_Inv != -1) continue;
    SYMM_OPER_TYPE plain = op(j);
    plain.Time_Inv = 1;
    if (!Is_Inversion_Oper(plain)) continue;
    r.Anti_Centre_coord = Half_Of(Translation_Of(op(j)));
    r.Anti_Centred = Translation_Weight(op(j)) < 0.001f ? 2 : 0;
    break;
  }
}

// ---------------------------------------------------------------------------
// Constructors
// ---------------------------------------------------------------------------
namespace {

/// Steps common to both constructors, from the accepted generators on.
void Build_Group(const std::vector<std::string>& accepted, std::int32_t d, SPG_TYPE& grp, std::string_view str_code) {
  grp.Generators_List.clear();
  for (const std::string& g : accepted) grp.Generators_List += orvl::Trim_Text(g) + ";";
  if (!grp.Generators_List.empty()) grp.Generators_List.pop_back();

  // The work list holds Max_Group_Order operators: the largest group accepted has one
  // operator less (a full list is reported as an overflow).
  const std::int32_t n_max = std::max(Max_Group_Order, 0);
  const std::int32_t n_gen = static_cast<std::int32_t>(accepted.size());
  // One place is needed for the identity in front of the generators.
  if (n_gen + 1 > n_max) {
    Set_Rational_Groups_Error(Max_Order_Message(n_max));
    return;
  }
  std::vector<SYMM_OPER_TYPE> ops(static_cast<std::size_t>(n_max));
  // The closure expects the identity in place 0, so the generators start at place 1.
  Allocate_Symm_Oper(d, ops[0]);
  for (std::int32_t i = 0; i < n_gen; ++i) {
    SYMM_OPER_TYPE& op = ops[static_cast<std::size_t>(i + 1)];
    op.Matrix = Rational_Matrix_Type(d, d);
    Get_Mat_From_Symb_Op(accepted[static_cast<std::size_t>(i)], op.Matrix, &op.Time_Inv);
    // This has to be tested inside the loop: the closure clears the error state, and a symbol that
    // could not be read would go unnoticed.
    if (Rational_Groups_Error()) return;
  }

  std::int32_t m = 0;
  Generate_Group_From_Gens(n_gen + 1, ops, m, nullptr);
  if (Rational_Groups_Error()) return;
  Group_Reduction_Type r;
  Reduce_Group_Table(m, ops, r);
  if (Rational_Groups_Error()) return;

  const std::string letters = orvl::Equal_Text(str_code, "xyz") ? std::string("xyz") : orvl::Trim_Text(str_code);
  // Up to here only Generators_List of grp has been changed; the results are stored once closure
  // and reduction have passed without an error.
  grp.Multip = m;
  grp.Op_Dim = d;
  // The work list is cut from n_max places to the m operators found before it is moved into grp.
  ops.resize(static_cast<std::size_t>(m));
  grp.Op = std::move(ops);
  grp.Op_Symb.assign(static_cast<std::size_t>(m), std::string());
  for (std::int32_t i = 0; i < m; ++i)
    grp.Op_Symb[static_cast<std::size_t>(i)] = Get_Symb_From_Oper(grp.Op[static_cast<std::size_t>(i)], letters);
  const std::int32_t n = d - 1;
  // Trims a translation matrix from the m columns of the reduction to those in use.
  const auto first_columns = [n](const Rational_Matrix_Type& src, std::int32_t count) {
    Rational_Matrix_Type out(n, count);
    for (std::int32_t j = 0; j < count; ++j)
      for (std::int32_t i = 0; i < n; ++i) out(i, j) = src(i, j);
    return out;
  };
  if (r.Num_Lat > 0) grp.Centring_Translations = first_columns(r.Latt, r.Num_Lat);
  if (r.Num_aLat > 0) grp.Anti_Translations = first_columns(r.aLatt, r.Num_aLat);
  grp.Centre_coord = r.Centre_coord;
  grp.Anti_Centre_coord = r.Anti_Centre_coord;
  grp.NumOps = r.NumOps;
  grp.Centred = r.Centred;
  grp.Anti_Centred = r.Anti_Centred;
  grp.MagType = r.MagType;
  grp.Num_Lat = r.Num_Lat;
  grp.Num_aLat = r.Num_aLat;
}

}  // namespace

void Group_Constructor_Str_Core(std::string_view gen_string, SPG_TYPE& grp, std::string_view str_code) {
  std::int32_t d = 0, n = 0;
  std::vector<std::string> gens, accepted;
  // The dimension d comes from the generator string here, whereas the constructor from a list of
  // symbols has to find it itself.
  Get_Generators_From_Str(gen_string, d, n, gens);
  if (Rational_Groups_Error()) return;
  Check_Generators(gens, accepted);
  if (Rational_Groups_Error()) return;
  Build_Group(accepted, d, grp, str_code);
}

void Group_Constructor_Gen_Core(const std::vector<std::string>& gens, SPG_TYPE& grp, std::string_view str_code) {
  std::vector<std::string> accepted;
  Check_Generators(gens, accepted);
  if (Rational_Groups_Error()) return;
  // With every generator dropped, the group of the identity of the first given symbol.
  std::int32_t d = 0;
  if (!accepted.empty()) {
    // The first accepted symbol sets the dimension for all of them.
    d = Get_Dimension_From_Symb_Op(accepted.front());
  } else {
    for (const std::string& g : gens)
      if (orvl::Len_Trim(g) > 0) {
        d = Get_Dimension_From_Symb_Op(g);
        break;
      }
  }
  // d includes the translation column, so 2 is the smallest usable value, with a single
  // coordinate. It stays 0 when the list is empty or holds only blank symbols.
  if (d < 2) {
    Set_Rational_Groups_Error("Error in Group_Constructor_Gen. No generator symbol given");
    return;
  }
  Build_Group(accepted, d, grp, str_code);
}

}  // namespace ks
