// superspace_groups_reflections.cpp
// Superspace reflections h k l m1 ... md of a modulated phase: sin(theta)/lambda, the lattice,
// nuclear and magnetic absence tests, multiplicities and equivalence under the group, and
// the generation of the main and satellite reflections up to their limits, ordered and
// merged for powder data.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

namespace {

/// Nearest integer of a fraction; the entries of a rotation block are mostly whole numbers.
std::int32_t Nearest_Int(const RATIONAL& q) {
  // A whole number is taken straight from its numerator; only a true fraction goes through the
  // general conversion.
  return q.Denominator == 1 ? static_cast<std::int32_t>(q.Numerator) : orvl::Rational_To_Int(q);
}

/// Most indices of a reflection: operators have at most Max_Symbol_Axes + 1 rows.
inline constexpr std::size_t Max_Indices = Max_Symbol_Axes;
using Block = std::array<std::int32_t, Max_Indices * Max_Indices>;
/// An image h.R: its first D entries.
struct Image {
  // The array has a fixed size, so no memory is allocated per operator; only the first d entries
  // count, and span() gives just those to the comparisons.
  std::array<std::int32_t, Max_Indices> v{};
  std::size_t d = 0;
  std::span<const std::int32_t> span() const { return {v.data(), d}; }
};

/// The D x D integer block R (column by column) of an operator of dimension D + 1; false
/// when the operator has another dimension.
bool Integer_Block(const SYMM_OPER_TYPE& op, std::size_t d, Block& r) {
  // The size test comes first because r has room for Max_Indices squared entries and the loops
  // index the matrix by d. Callers skip an operator that fails, so it adds nothing to their test.
  if (d > Max_Indices || op.Matrix.Rows != static_cast<std::int32_t>(d) + 1 || op.Matrix.Columns != op.Matrix.Rows)
    return false;
  // Column c lies at r[c * d] to r[c * d + d - 1], the layout that Row_Times reads and that puts
  // the diagonal at r[i * d + i].
  for (std::size_t c = 0; c < d; ++c)
    for (std::size_t i = 0; i < d; ++i)
      r[c * d + i] = Nearest_Int(op.Matrix(static_cast<std::int32_t>(i), static_cast<std::int32_t>(c)));
  return true;
}

/// h.R, component c = sum over r of h(r) R(r, c).
void Row_Times(std::span<const std::int32_t> h, const Block& r, Image& out) {
  // The image has as many entries as h, so r must have been filled by Integer_Block with the same
  // d.
  const std::size_t d = h.size();
  out.d = d;
  for (std::size_t c = 0; c < d; ++c) {
    std::int32_t s = 0;
    for (std::size_t i = 0; i < d; ++i) s += h[i] * r[c * d + i];
    out.v[c] = s;
  }
}

/// h.t with t the translation column of the operator, in single precision.
float Phase_Of(std::span<const std::int32_t> h, const Rational_Matrix_Type& m) {
  // The translation is the last column of the augmented matrix. The rows are not checked here;
  // callers first pass the operator through Integer_Block, which ensures h.size() + 1 rows.
  const std::int32_t last = m.Columns - 1;
  float p = 0.0F;
  for (std::size_t i = 0; i < h.size(); ++i)
    p += static_cast<float>(h[i]) * orvl::Rational_To_Real(m(static_cast<std::int32_t>(i), last));
  return p;
}

/// h.t with t column j of a translation table, in single precision.
float Phase_Of_Column(std::span<const std::int32_t> h, const Rational_Matrix_Type& t, std::int32_t j) {
  // Unlike Phase_Of, this stops at the last row of the table, so indices beyond it add nothing to
  // the phase.
  float p = 0.0F;
  for (std::size_t i = 0; i < h.size() && static_cast<std::int32_t>(i) < t.Rows; ++i)
    p += static_cast<float>(h[i]) * orvl::Rational_To_Real(t(static_cast<std::int32_t>(i), j));
  return p;
}

/// Nearest integer of cos(2 pi p), the cosine formed in double precision and kept single.
std::int32_t Cosine_Sign(float p) {
  // The result is 1, 0 or -1: a phase of 0 or 1 gives 1, 1/2 gives -1 and 1/4 gives 0.
  const auto c = static_cast<float>(std::cos(2.0 * std::numbers::pi * static_cast<double>(p)));
  return static_cast<std::int32_t>(std::lround(c));
}

bool Equal_Vectors(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool Equal_Negated(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != -b[i]) return false;
  return true;
}

/// Number of operators used by the equivalence of two reflections.
std::int32_t Equivalence_Count(const SPG_TYPE& g) {
  // The loops that use this count read the operators from the front of Op, so the count relies on
  // their order there. With Centred other than 1, NumOps = 4 and Multip = 16 give 8; with Multip =
  // 4 they give 4.
  const std::int32_t n = g.Centred == 1 ? g.NumOps : std::min(2 * g.NumOps, g.Multip);
  return std::clamp(n, 0, static_cast<std::int32_t>(g.Op.size()));
}

std::int32_t Operator_Count(const SPG_TYPE& g) {
  // Counts the whole group, centring included, where Equivalence_Count takes the reduced part. The
  // clamp keeps loops inside Op and turns a negative Multip into no operators.
  return std::clamp(g.Multip, 0, static_cast<std::int32_t>(g.Op.size()));
}

/// The candidate table of the generation: D indices per entry, its sin(theta)/lambda and kind.
struct Candidates {
  // Entry i owns hkl[i * d] to hkl[i * d + d - 1]. The number of entries is read from s, so hkl
  // and s must grow and shrink together. The kinds are filled in only once the absences have been
  // tested.
  std::size_t d = 3;
  std::vector<std::int32_t> hkl;
  std::vector<float> s;
  std::vector<std::int32_t> kind;
  std::size_t size() const { return s.size(); }
  std::span<const std::int32_t> h(std::size_t i) const { return {hkl.data() + i * d, d}; }
};

/// Steps shared by both entries: the candidates within their limits, without the zero
/// entry and the absent ones, ordered when asked.
Candidates Generate_Candidates(const orvl::Cell_Type& cell, float smax, bool mag,
                               const MODULATION_VECTORS_TYPE* modulation, bool ordered, const SPG_TYPE* group) {
  Candidates t;
  const auto bound = [&](int axis) {
    // An index h cannot exceed the cell length times 2 sin(theta)/lambda, whatever the cell
    // angles; the added 1 covers rounding. A length of 5 with smax = 0.5 gives 5 * 2 * 0.5 + 1 =
    // 6.
    return static_cast<std::int64_t>(std::lround(cell.Cell_Len[static_cast<std::size_t>(axis)] * 2.0F * smax + 1.0F));
  };
  const std::int64_t hmax = bound(0), kmax = bound(1), lmax = bound(2);
  const std::int32_t nk = modulation ? std::max(modulation->Num_Vectors, 0) : 0;
  const std::int32_t nq = modulation ? std::max(modulation->Num_Q_Coeff, 0) : 0;
  // The width follows the number of vectors even when no q-coefficients can be used, so main
  // reflections also carry nk trailing zeros.
  t.d = 3 + static_cast<std::size_t>(nk);
  // Room for every main reflection of the index box and 2 nq satellites of each: the table
  // never fills, also when the record has vectors but no q-coefficient set.
  const std::int64_t box = (2 * hmax + 1) * (2 * kmax + 1) * (2 * lmax + 1);
  // With index limits of 2 on each axis the box has 125 entries, and one q-coefficient set raises
  // the capacity to 375.
  const std::int64_t capacity = std::max<std::int64_t>(box, 0) * (1 + 2 * static_cast<std::int64_t>(nq));
  t.s.reserve(static_cast<std::size_t>(capacity));
  t.hkl.reserve(static_cast<std::size_t>(capacity) * t.d);
  // The largest limit of all the vectors applies to every satellite. With an empty Sintl_Max the
  // start value stays, and since sin(theta)/lambda is not negative no satellite is accepted.
  float slimit = -std::numeric_limits<float>::max();
  if (modulation)
    for (float v : modulation->Sintl_Max) slimit = std::max(slimit, v);

  std::vector<std::int32_t> cand(t.d, 0);
  // Position of 0 0 0 in the table, or -1 while it has not been stored.
  std::int64_t zero = -1;
  bool full = false;
  const auto append = [&](float s) {
    // A refused entry also sets full, which ends the enclosing loops; the break at the call leaves
    // only the innermost one.
    if (static_cast<std::int64_t>(t.size()) >= capacity) {
      full = true;
      return false;
    }
    t.hkl.insert(t.hkl.end(), cand.begin(), cand.end());
    t.s.push_back(s);
    return true;
  };
  for (std::int64_t h = -hmax; h <= hmax && !full; ++h)
    for (std::int64_t k = -kmax; k <= kmax && !full; ++k)
      for (std::int64_t l = -lmax; l <= lmax && !full; ++l) {
        cand[0] = static_cast<std::int32_t>(h);
        cand[1] = static_cast<std::int32_t>(k);
        cand[2] = static_cast<std::int32_t>(l);
        // Only the first three entries of cand are written in this loop, so the satellite indices
        // stay zero, and the call without vectors uses h k l alone.
        const float s = SSG_Reflection_Sintl(cand, cell);
        if (s > smax) continue;
        if (!append(s)) break;
        // The zero entry is stored for now because its satellites, such as 0 0 0 1, are real
        // reflections and are built from it below.
        if (s < 1.0e-5F) zero = static_cast<std::int64_t>(t.size()) - 1;
      }
  // These size checks protect the reads of Q_Coeff(v, j) below and of the vector columns in
  // SSG_Reflection_Sintl.
  const bool coefficients = modulation && nq > 0 && nk > 0 && modulation->Q_Coeff.Rows >= nk &&
                            modulation->Q_Coeff.Columns >= nq && modulation->Vectors.Columns >= nk;
  if (coefficients && !full) {
    // The number of main reflections is fixed before satellites are appended to the same table;
    // otherwise satellites would get satellites of their own.
    const std::size_t mains = t.size();
    for (std::int32_t j = 0; j < nq && !full; ++j)
      for (std::size_t i = 0; i < mains && !full; ++i)
        for (int sign : {-1, 1}) {
          std::copy_n(t.hkl.begin() + static_cast<std::ptrdiff_t>(i * t.d), 3, cand.begin());
          // Each coefficient column gives two satellites: (1, 0) on the main reflection 2 0 0
          // gives 2 0 0 -1 0 and 2 0 0 1 0.
          for (std::int32_t v = 0; v < nk; ++v) cand[3 + static_cast<std::size_t>(v)] = sign * modulation->Q_Coeff(v, j);
          const float s = SSG_Reflection_Sintl(cand, cell, nk, &modulation->Vectors);
          if (s > slimit) continue;
          if (!append(s)) break;
        }
  }
  // Removed only after the satellites are made. The position is still valid because they were
  // appended behind the main reflections.
  if (zero >= 0) {
    const auto z = static_cast<std::size_t>(zero);
    t.hkl.erase(t.hkl.begin() + static_cast<std::ptrdiff_t>(z * t.d),
                t.hkl.begin() + static_cast<std::ptrdiff_t>((z + 1) * t.d));
    t.s.erase(t.s.begin() + static_cast<std::ptrdiff_t>(z));
  }

  // Absences, the survivors kept in order.
  Candidates kept;
  kept.d = t.d;
  kept.hkl.reserve(t.hkl.size());
  kept.s.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto h = t.h(i);
    // Kind 0 is a reflection that only passes the nuclear test, or any reflection when no group is
    // given; 1 is magnetic only and 2 is both. One that fails both tests is dropped.
    std::int32_t kind = 0;
    if (group) {
      // A reflection absent by centring is dropped before the magnetic test, so it cannot come
      // back as a magnetic one.
      if (group->Num_Lat != 0 && Centring_Absent_SSG(h, group->Centring_Translations, group->Num_Lat)) continue;
      const bool nuc = Nuclear_Absent_SSG(h, *group);
      // For MagType 2, MH_ABSENT_SSG returns true for every reflection, so leaving the test out
      // gives the same kinds.
      const bool magnetic_test = mag && group->MagType != 2;
      if (nuc) {
        if (!magnetic_test || MH_ABSENT_SSG(h, *group)) continue;
        kind = 1;
      } else if (magnetic_test) {
        kind = MH_ABSENT_SSG(h, *group) ? 0 : 2;
      }
    }
    kept.hkl.insert(kept.hkl.end(), h.begin(), h.end());
    kept.s.push_back(t.s[i]);
    kept.kind.push_back(kind);
  }
  if (!ordered) return kept;

  // Positions are sorted instead of entries, so that indices, sin(theta)/lambda and kind move
  // together. The stable sort keeps the generation order among equal values.
  std::vector<std::size_t> order(kept.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return kept.s[a] < kept.s[b]; });
  Candidates sorted;
  sorted.d = kept.d;
  sorted.hkl.reserve(kept.hkl.size());
  for (std::size_t i : order) {
    const auto h = kept.h(i);
    sorted.hkl.insert(sorted.hkl.end(), h.begin(), h.end());
    sorted.s.push_back(kept.s[i]);
    sorted.kind.push_back(kept.kind[i]);
  }
  return sorted;
}

/// Merges the equivalents of an ordered table (Friedel mates always accepted) into one
/// representative each: the member with most positive indices, sign changed when its first
/// index is negative.
Candidates Powder_Merge(const Candidates& t, const SPG_TYPE& group) {
  const std::size_t n = t.size();
  // A label is the position of the first member of the entry's set, or -1 while it has none.
  std::vector<std::int64_t> label(n, -1);
  std::vector<std::size_t> first, last;
  const std::int32_t neq = Equivalence_Count(group);
  Block r{};
  Image image;
  for (std::size_t i = 0; i < n; ++i) {
    if (label[i] >= 0) continue;
    first.push_back(i);
    last.push_back(i);
    label[i] = static_cast<std::int64_t>(i);
    const auto hi = t.h(i);
    // Equivalents have the same sin(theta)/lambda, so in an ordered table the scan can stop at the
    // first entry that differs by more than 0.0001. On an unordered table it would miss
    // equivalents.
    for (std::size_t j = i + 1; j < n && std::fabs(t.s[j] - t.s[i]) <= 0.0001F; ++j) {
      const auto hj = t.h(j);
      for (std::int32_t k = 0; k < neq; ++k) {
        if (!Integer_Block(group.Op[static_cast<std::size_t>(k)], t.d, r)) continue;
        Row_Times(hi, r, image);
        if (Equal_Vectors(hj, image.span()) || Equal_Negated(hj, image.span())) {
          label[j] = static_cast<std::int64_t>(i);
          // Keeps the far end of the set, so that the second pass scans just first to last.
          last.back() = j;
          break;
        }
      }
    }
  }
  Candidates out;
  out.d = t.d;
  for (std::size_t g = 0; g < first.size(); ++g) {
    std::size_t best = first[g];
    std::int64_t best_positive = -1;
    for (std::size_t j = first[g]; j <= last[g]; ++j) {
      // Other sets with nearly the same sin(theta)/lambda can lie between the first and last
      // member, so the label decides who belongs.
      if (label[j] != static_cast<std::int64_t>(first[g])) continue;
      const auto h = t.h(j);
      const auto positive = std::count_if(h.begin(), h.end(), [](std::int32_t v) { return v > 0; });
      // The strict comparison keeps the earliest member on a tie.
      if (positive > best_positive) {
        best_positive = positive;
        best = j;
      }
    }
    const auto h = t.h(best);
    // If -1 2 1 wins with two positive indices, it is written as 1 -2 -1.
    const std::int32_t sign = h[0] < 0 ? -1 : 1;
    for (std::int32_t v : h) out.hkl.push_back(sign * v);
    out.s.push_back(t.s[best]);
    out.kind.push_back(t.kind[best]);
  }
  return out;
}

/// The output elements of the table.
void Fill_List(const Candidates& t, const MODULATION_VECTORS_TYPE* modulation, const SPG_TYPE* group,
               std::vector<SREFLECT_TYPE>& list) {
  list.assign(t.size(), SREFLECT_TYPE{});
  const std::int32_t nk = modulation ? modulation->Num_Vectors : 0;
  const std::int32_t nq = modulation ? modulation->Num_Q_Coeff : 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    SREFLECT_TYPE& ref = list[i];
    const auto h = t.h(i);
    ref.Indices.assign(h.begin(), h.end());
    // With these sizes confirmed, h[3 + v] exists as well, because Generate_Candidates made each
    // entry 3 + nk long.
    if (modulation && nq > 0 && nk > 0 && modulation->Q_Coeff.Rows >= nk && modulation->Q_Coeff.Columns >= nq) {
      for (std::int32_t j = 0; j < nq; ++j) {
        bool same = true;
        // Magnitudes are compared, so the satellites at +q and -q get the same set number. Numbers
        // count from 1, the first matching set wins, and a reflection without a match keeps the
        // default.
        for (std::int32_t v = 0; v < nk && same; ++v)
          same = std::abs(modulation->Q_Coeff(v, j)) == std::abs(h[3 + static_cast<std::size_t>(v)]);
        if (same) {
          ref.Harmonic_Set = j + 1;
          break;
        }
      }
    }
    ref.Sintl = t.s[i];
    // Friedel mates are always counted here; without a group the multiplicity is 1.
    ref.Multiplicity = group ? Multiplicity_SSG(h, *group, true) : 1;
    ref.Scatter_Kind = t.kind[i];
  }
}

}  // namespace

float SSG_Reflection_Sintl(std::span<const std::int32_t> h, const orvl::Cell_Type& cell, std::optional<std::int32_t> nk,
                           const orvl::Real_Matrix_Type* vectors) {
  // Missing indices count as zero, so a short h is accepted.
  float x = h.size() > 0 ? static_cast<float>(h[0]) : 0.0F;
  float y = h.size() > 1 ? static_cast<float>(h[1]) : 0.0F;
  float z = h.size() > 2 ? static_cast<float>(h[2]) : 0.0F;
  if (nk && vectors && *nk > 0) {
    // With fewer than four indices the limit is zero or negative and no vector is added.
    const std::int32_t n = std::min({*nk, vectors->Columns, static_cast<std::int32_t>(h.size()) - 3});
    for (std::int32_t i = 0; i < n; ++i) {
      const auto m = static_cast<float>(h[3 + static_cast<std::size_t>(i)]);
      // The position is h k l plus each satellite index times its vector: 1 0 0 1 with the vector
      // (0, 0, 0.5) gives (1, 0, 0.5).
      x += m * (*vectors)(0, i);
      y += m * (*vectors)(1, i);
      z += m * (*vectors)(2, i);
    }
  }
  const auto& gr = cell.GR;
  // The squared length from the metric tensor, read from its upper triangle with the cross terms
  // doubled. Half its root is 1/(2d): gr[0][0] = 0.04 and h = 1 0 0 give 0.5 * 0.2 = 0.1.
  const float q = gr[0][0] * x * x + gr[1][1] * y * y + gr[2][2] * z * z +
                  2.0F * (gr[0][1] * x * y + gr[0][2] * x * z + gr[1][2] * y * z);
  return 0.5F * std::sqrt(q);
}

bool Centring_Absent_SSG(std::span<const std::int32_t> h, const Rational_Matrix_Type& translations,
                         std::int32_t n_trans) {
  if (n_trans < 1 || translations.Columns < 1) return false;
  const float p = Phase_Of_Column(h, translations, 0);
  return std::lround(2.0F * p) % 2 != 0;
}

bool Nuclear_Absent_SSG(std::span<const std::int32_t> h, const SPG_TYPE& group) {
  Block r{};
  Image image;
  for (std::int32_t k = 0; k < Operator_Count(group); ++k) {
    const SYMM_OPER_TYPE& op = group.Op[static_cast<std::size_t>(k)];
    if (!Integer_Block(op, h.size(), r)) continue;
    Row_Times(h, r, image);
    // Only an operator that maps h onto itself can force an absence: the structure factor then
    // equals itself times a phase factor, and must vanish unless h.t is whole.
    if (!Equal_Vectors(h, image.span())) continue;
    const float p = Phase_Of(h, op.Matrix);
    // With a translation of 1/2 along the third axis, 0 0 3 has p = 1.5 and is absent, while 0 0 2
    // has p = 1 and is present. The tolerance absorbs single-precision error from fractions such
    // as 1/3.
    if (std::fabs(p - static_cast<float>(std::lround(p))) > 0.0002F) return true;
  }
  return false;
}

bool MH_ABSENT_SSG(std::span<const std::int32_t> h, const SPG_TYPE& group) {
  switch (group.MagType) {
    case 2:
      return true;
    case 1:
    case 3: {
      std::int64_t sum = 0;
      Block r{};
      Image image;
      const std::size_t d = h.size();
      for (std::int32_t k = 0; k < Operator_Count(group); ++k) {
        const SYMM_OPER_TYPE& op = group.Op[static_cast<std::size_t>(k)];
        if (!Integer_Block(op, d, r)) continue;
        Row_Times(h, r, image);
        if (!Equal_Vectors(h, image.span())) continue;
        const std::int32_t n = Cosine_Sign(Phase_Of(h, op.Matrix));
        std::int64_t trace = 0;
        for (std::size_t i = 0; i < d; ++i) trace += r[i * d + i];
        sum += n * trace;
      }
      return sum == 0;
    }
    case 4: {
      if (group.Num_aLat < 1) return true;
      bool absent = true;
      const std::int32_t n = std::min(group.Num_aLat, group.Anti_Translations.Columns);
      // One anti-translation with a phase of half an odd number is enough to keep the reflection:
      // for (0, 0, 1/2), odd l is present and even l absent.
      for (std::int32_t j = 0; j < n; ++j)
        if (Cosine_Sign(Phase_Of_Column(h, group.Anti_Translations, j)) == -1) absent = false;
      return absent;
    }
    default:
      return false;
  }
}

// Counts the distinct images of h under the reduced operators, taking h and -h as one, then
// doubles once for the mates. A twofold axis along the third direction maps 1 2 3 to -1 -2 3, so m
// = 2, or 4 with Friedel; 0 0 3 maps onto itself and gives 1, or 2.
std::int32_t Multiplicity_SSG(std::span<const std::int32_t> h, const SPG_TYPE& group, bool friedel) {
  std::int32_t m = 1;
  if (group.NumOps >= 2) {
    std::vector<Image> seen(1);
    seen[0].d = h.size();
    std::copy_n(h.begin(), std::min(h.size(), Max_Indices), seen[0].v.begin());
    Block r{};
    Image image;
    const std::int32_t n = std::min(group.NumOps, static_cast<std::int32_t>(group.Op.size()));
    // The loop starts at 1 because h itself is already in seen; the first operator is taken to be
    // the identity.
    for (std::int32_t k = 1; k < n; ++k) {
      if (!Integer_Block(group.Op[static_cast<std::size_t>(k)], h.size(), r)) continue;
      Row_Times(h, r, image);
      const bool known = std::any_of(seen.begin(), seen.end(), [&](const Image& s) {
        return Equal_Vectors(s.span(), image.span()) || Equal_Negated(s.span(), image.span());
      });
      if (known) continue;
      ++m;
      seen.push_back(image);
    }
  }
  // Applied once even when both conditions hold, since either one already brings in the negated
  // images.
  if (friedel || group.Centred == 2) m *= 2;
  return m;
}

bool Equiv_SSG_Reflections(std::span<const std::int32_t> h1, std::span<const std::int32_t> h2, const SPG_TYPE& group,
                           std::optional<bool> friedel) {
  Block r{};
  Image image;
  for (std::int32_t k = 0; k < Equivalence_Count(group); ++k) {
    if (!Integer_Block(group.Op[static_cast<std::size_t>(k)], h1.size(), r)) continue;
    Row_Times(h1, r, image);
    // h2 may be shorter than h1, and then only the leading indices are compared: three indices
    // test h k l and ignore the satellite part. A longer h2 is never equivalent.
    if (h2.size() > image.d) continue;
    const auto lead = image.span().first(h2.size());
    if (Equal_Vectors(h2, lead)) return true;
    if (friedel.value_or(false) && Equal_Negated(h2, lead)) return true;
  }
  return false;
}

// The order of the arguments matters: b may be longer than a, but not shorter. An empty a matches
// anything.
bool Equal_Leading_Ints(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  if (b.size() < a.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin());
}

void Gen_SSG_Reflections(const orvl::Cell_Type& cell, float smax, std::int32_t& n, std::vector<SREFLECT_TYPE>& list,
                         bool mag, const MODULATION_VECTORS_TYPE* modulation, bool ordering, const SPG_TYPE* group,
                         bool powder) {
  list.clear();
  // Powder_Merge needs the table in order, so powder forces the sort even when ordering is false.
  // Without a group, powder still sorts but merges nothing.
  Candidates t = Generate_Candidates(cell, smax, mag, modulation, ordering || powder, group);
  if (group && powder) t = Powder_Merge(t, *group);
  Fill_List(t, modulation, group, list);
  n = static_cast<std::int32_t>(list.size());
}

void Gen_SSG_Reflection_List(const orvl::Cell_Type& cell, float smax, SREFLECT_LIST_TYPE& result, bool mag,
                             const MODULATION_VECTORS_TYPE* modulation, bool ordering, const SPG_TYPE* group) {
  // The whole record is reset first, so nothing from an earlier call remains. Equivalents are not
  // merged here, unlike in Gen_SSG_Reflections with powder set.
  result = SREFLECT_LIST_TYPE{};
  const Candidates t = Generate_Candidates(cell, smax, mag, modulation, ordering, group);
  Fill_List(t, modulation, group, result.Refs);
  result.Num_Refs = static_cast<std::int32_t>(result.Refs.size());
}

}  // namespace ks
