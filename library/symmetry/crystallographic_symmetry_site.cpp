// crystallographic_symmetry_site.cpp
// Site symmetry of a point: its multiplicity and occupancy factor, its orbit (with
// the operator that produced each point), its stabilizer, the partition of its
// orbit under a subgroup, a site just off its special position put on it, and the
// lattice letter of a list of centring vectors.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

/// Largest sum of absolute components of R x + t + L - x for which (R, t + L) fixes x.
constexpr float Stabilizer_Tolerance = 0.0004f;

/// Number of operators of the group that can be applied (the record may be short).
int32_t Operator_Count(const Space_Group_Type& group) {
  return std::min(group.Multiplicity, static_cast<int32_t>(group.Sym_Ops.size()));
}

Real_Vector_3 Difference(const Real_Vector_3& a, const Real_Vector_3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

/// Image of x by operator k, reduced to [0,1) unless `reduce` is false.
Real_Vector_3 Image(const Space_Group_Type& group, int32_t k, const Real_Vector_3& x, bool reduce) {
  const Real_Vector_3 y = Operator_Image(group.Sym_Ops[Slot(k)], x);
  return reduce ? Reduced(y) : y;
}

/// The positions found by Primitive_Count, filed by their first coordinate modulo 1 in
/// equal slices, so that an image is compared only with the positions that can match it.
/// Whether two positions match stays the lattice test's answer: a position p that passes
/// it against an image y differs from y by an integral vector, or by a centring vector's
/// plus an integral one, within the test's tolerance. Each position is therefore filed
/// under its own value and under its value less each centring vector's, and an image is
/// looked for once, in the slice of its value and the next one.
///
/// When every coordinate is small (all images are, the first position may not be), the
/// rounding of the test's differences is far below the widening of the tolerance, and a
/// filed value also keeps its other two coordinates modulo 1: an entry whose value is
/// farther from the image than that in any coordinate cannot pass the test, and the test
/// is run only for the others. Otherwise a position is filed once per slice, by its first
/// coordinate only.
class Found_Positions {
 public:
  static constexpr int Slices = 64;

  /// False when the slices cannot serve: a coordinate that is not finite, or a tolerance
  /// that reaches across a slice.
  bool Usable(const Real_Vector_3& x, float tolerance) const {
    return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]) && tolerance >= 0.0f &&
           Reach(tolerance) < 0.5 / Slices;
  }
  /// Starts a search from the position x, which is filed first.
  void Start(const Real_Vector_3& x, float tolerance, std::span<const Real_Vector_3> shifts) {
    reach_ = Reach(tolerance);
    shifts_ = shifts;
    first_.fill(-1);
    points_.clear();
    entries_.clear();
    near_ = std::fabs(x[0]) < Small && std::fabs(x[1]) < Small && std::fabs(x[2]) < Small;
    Add(x);
  }
  void Add(const Real_Vector_3& p) {
    points_.push_back(p);
    const auto point = static_cast<int32_t>(points_.size()) - 1;
    if (near_) {
      const std::array<double, 3> f{Fraction(static_cast<double>(p[0])), Fraction(static_cast<double>(p[1])),
                                    Fraction(static_cast<double>(p[2]))};
      File(Slice_Of(f[0]), point, {static_cast<float>(f[1]), static_cast<float>(f[2])});
      for (const Real_Vector_3& c : shifts_) File_Near(point, f, c);
      return;
    }
    const int own = Slice_Of(Fraction(static_cast<double>(p[0])));
    File(own, point, {});
    for (const Real_Vector_3& c : shifts_) {
      const int s = Slice_Of(Fraction(static_cast<double>(p[0]) - static_cast<double>(c[0])));
      if (s != own) File(s, point, {});
    }
  }
  int32_t Count() const { return static_cast<int32_t>(points_.size()); }
  /// True when every coordinate of the first position is small.
  bool Near() const { return near_; }

  /// A position that passes `same` against y, an image as Reduced leaves it (each
  /// coordinate in (-1,1)); null when none does.
  template <class Same>
  const Real_Vector_3* Any_Near(const Real_Vector_3& y, Same same) const {
    // The fractions as Fraction takes them, for a value in (-1,1) and a reach below 1.
    double f = static_cast<double>(y[0]);
    if (f < 0.0) f += 1.0;
    double below = f - reach_, above = f + reach_;
    if (below < 0.0) below += 1.0;
    if (above >= 1.0) above -= 1.0;
    const int low = Slice_Of(below), high = Slice_Of(above);
    if (const Real_Vector_3* p = In_Slice(low, y, same)) return p;
    return high != low ? In_Slice(high, y, same) : nullptr;
  }

 private:
  /// Coordinates below which a position is filed by all three.
  static constexpr float Small = 16.0f;
  struct Entry {
    int32_t point;
    int32_t next;
    std::array<float, 2> rest;  // the second and third coordinates modulo 1, when near_
  };
  /// The tolerance widened by far more than the rounding of the test's differences.
  static double Reach(float tolerance) { return static_cast<double>(tolerance) + 1.0e-4; }
  /// v - floor(v); the whole part of a value well inside the range of a 64-bit integer
  /// taken by conversion, which is exact and costs a few instructions where floor
  /// costs a call's worth.
  static double Fraction(double v) {
    if (!(std::fabs(v) < 4.0e15)) return v - std::floor(v);
    double whole = static_cast<double>(static_cast<int64_t>(v));
    if (whole > v) whole -= 1.0;
    return v - whole;
  }
  static int Slice_Of(double f) { return std::clamp(static_cast<int>(f * Slices), 0, Slices - 1); }
  /// For a in [0,1] and b in (-1,1), never more than the distance of a and b modulo 1.
  static double Apart(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
  }

  void File(int s, int32_t point, std::array<float, 2> rest) {
    entries_.push_back({point, first_[static_cast<std::size_t>(s)], rest});
    first_[static_cast<std::size_t>(s)] = static_cast<int32_t>(entries_.size()) - 1;
  }
  /// Files a position less the centring vector c under all three of its coordinates, from
  /// the position's coordinates modulo 1 (f).
  void File_Near(int32_t point, const std::array<double, 3>& f, const Real_Vector_3& c) {
    const auto at = [&](std::size_t i) {
      double v = f[i] - static_cast<double>(c[i]);
      if (v < 0.0) v += 1.0;
      return v >= 0.0 && v < 1.0 ? v : Fraction(v);
    };
    File(Slice_Of(at(0)), point, {static_cast<float>(at(1)), static_cast<float>(at(2))});
  }
  template <class Same>
  const Real_Vector_3* In_Slice(int s, const Real_Vector_3& y, Same same) const {
    for (int32_t k = first_[static_cast<std::size_t>(s)]; k >= 0; k = entries_[static_cast<std::size_t>(k)].next) {
      const Entry& e = entries_[static_cast<std::size_t>(k)];
      if (near_ && (Apart(e.rest[0], y[1]) > reach_ || Apart(e.rest[1], y[2]) > reach_)) continue;
      const Real_Vector_3& p = points_[static_cast<std::size_t>(e.point)];
      if (same(p, y)) return &p;
    }
    return nullptr;
  }

  double reach_ = 0.0;
  bool near_ = false;
  std::span<const Real_Vector_3> shifts_;
  std::array<int32_t, Slices> first_{};
  std::vector<Real_Vector_3> points_;
  std::vector<Entry> entries_;
};

/// The operators of a centred group are mostly built as a first block followed by one
/// copy of it per centring vector: the same rotation, the translation moved by the vector.
/// The image of x by such a copy is the image by its original moved by the vector, to
/// within far less than the lattice test's tolerance (x small, the move checked to
/// 1.0e-5): when the original's image was filed as a new position, the copy's image passes
/// the test against it (the lattice holds the opposite of each of its vectors), so it is
/// known without being made.
class Centring_Copies {
 public:
  /// Ready for the n operators of the group; false when no operator can be taken so, as
  /// when the group has fewer operators than lattice translations (none read, say).
  bool Start(const Space_Group_Type& group, int32_t n, std::span<const Real_Vector_3> centring, float tolerance) {
    lattice_ = centring;
    const auto l = static_cast<int32_t>(centring.size()) + 1;
    block_ = 0;
    if (l < 2 || n < l || n % l != 0 || !(tolerance >= 1.0e-4f)) return false;
    for (const Real_Vector_3& c : centring) {
      const Real_Vector_3 minus{-c[0], -c[1], -c[2]};
      if (std::none_of(centring.begin(), centring.end(), [&](const Real_Vector_3& v) { return Close(v, minus); }))
        return false;
    }
    block_ = n / l;
    filed_.assign(static_cast<std::size_t>(block_) + 1, 0);
    // The point itself stands for the image by the first operator when that is the identity.
    const Sym_Op_Type& first = group.Sym_Ops[0];
    filed_[1] = Is_Identity(first.Rotation) && Close(first.Translation, {0.0f, 0.0f, 0.0f});
    return true;
  }
  /// The image by operator k (k > 1) is new and filed.
  void Filed(int32_t k) {
    if (k <= block_) filed_[static_cast<std::size_t>(k)] = 1;
  }
  /// True when operator k copies an operator of the first block whose image was filed.
  bool Known(const Space_Group_Type& group, int32_t k) const {
    if (k <= block_) return false;
    const int32_t base = (k - 1) % block_ + 1;
    if (!filed_[static_cast<std::size_t>(base)]) return false;
    const Sym_Op_Type& copy = group.Sym_Ops[Slot(k)];
    const Sym_Op_Type& original = group.Sym_Ops[Slot(base)];
    if (!(copy.Rotation == original.Rotation)) return false;
    const Real_Vector_3& c = lattice_[static_cast<std::size_t>((k - 1) / block_ - 1)];
    return Close(copy.Translation,
                 {original.Translation[0] + c[0], original.Translation[1] + c[1], original.Translation[2] + c[2]});
  }

 private:
  /// Equal modulo 1 within 1.0e-5 in every component.
  static bool Close(const Real_Vector_3& a, const Real_Vector_3& b) {
    for (int i = 0; i < 3; ++i) {
      const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
      if (!(std::fabs(d - std::nearbyint(d)) <= 1.0e-5)) return false;
    }
    return true;
  }
  std::span<const Real_Vector_3> lattice_;
  int32_t block_ = 0;
  std::vector<char> filed_;
};

/// Site counts by the stabiliser, where they are sure to be the counts of distinct
/// images. Let D(v) be the distance of v to the lattice of the group's letter as the
/// lattice test measures it (the largest component off a lattice vector), and rho the
/// largest sum of absolute elements of a row of a rotation. When the operators form the
/// group modulo the integral lattice and their rotations map that lattice onto itself,
/// the images g x and h x differ by R_h (m x - x) plus a lattice vector, m the operator
/// h^-1 g: their distance lies between D(m x - x) / rho and rho D(m x - x). So when no
/// operator moves x by a distance between tolerance / (2 rho) and 2 rho tolerance, two
/// images pass the test exactly when h^-1 g is in the stabiliser S (the operators that
/// move x by less), S is a subgroup, the positions found are the cosets of S, and their
/// count is n / |S|. Else the images are compared.
class Stabiliser_Count {
 public:
  /// The count of distinct images of x, or 0 when it is not told so. x is small (each
  /// coordinate below 64 in size, so that rounding stays far below the margins).
  int32_t Count(const Real_Vector_3& x, const Space_Group_Type& group, const Lattice_Test& lattice, float tolerance) {
    if (!Same_Group(group)) Learn(group, lattice);
    if (!usable_ || !(tolerance > 0.0f)) return 0;
    const float fixed = tolerance / (2.0f * spread_), moved = 2.0f * spread_ * tolerance;
    int32_t stabiliser = 0;
    for (const Real_Operator& op : block_) {
      // x - (R x + t), with R x summed as Operator_Image sums it.
      const auto row = [&](std::size_t i) {
        float s = 0.0f;
        s += op[3 * i] * x[0];
        s += op[3 * i + 1] * x[1];
        s += op[3 * i + 2] * x[2];
        return x[i] - (s + op[9 + i]);
      };
      switch (Move_Of({row(0), row(1), row(2)}, lattice, fixed, moved)) {
        case Move::Fixes: ++stabiliser; break;
        case Move::Moves: break;
        case Move::Near: return 0;
      }
    }
    // Each centred copy of the first block moves x as its original does.
    const auto n = static_cast<int32_t>(ops_.size());
    stabiliser *= n / static_cast<int32_t>(block_.size());
    return n % stabiliser == 0 ? n / stabiliser : 0;
  }

 private:
  /// A rotation (by rows) and translation in single precision.
  using Real_Operator = std::array<float, 12>;
  enum class Move { Fixes, Moves, Near };

  /// |c - nearest integer| for |c| below 2^22, without a call: the rounding constant
  /// 1.5 x 2^23 leaves c rounded to an integer.
  static float Off(float c) {
    constexpr float Rounding = 12582912.0f;
    return std::fabs(c - ((c + Rounding) - Rounding));
  }
  static float Off_Integral(const Real_Vector_3& v) { return std::max(Off(v[0]), std::max(Off(v[1]), Off(v[2]))); }
  /// Whether D(v) is at most `fixed`, at least `moved`, or between: D(v) is the least over
  /// the lattice's vectors c of the largest component of v - c off an integer, so each
  /// vector is left at its first component that is off by `moved` or more.
  static Move Move_Of(const Real_Vector_3& v, const Lattice_Test& lattice, float fixed, float moved) {
    bool near = false;
    const auto against = [&](float a, float b, float c) {
      const float o0 = Off(a);
      if (!(o0 < moved)) return false;
      const float o1 = Off(b);
      if (!(o1 < moved)) return false;
      const float o2 = Off(c);
      if (!(o2 < moved)) return false;
      if (std::max(o0, std::max(o1, o2)) <= fixed) return true;
      near = true;
      return false;
    };
    if (against(v[0], v[1], v[2])) return Move::Fixes;
    for (const Real_Vector_3& c : lattice.centring)
      if (against(c[0] - v[0], c[1] - v[1], c[2] - v[2])) return Move::Fixes;
    return near ? Move::Near : Move::Moves;
  }
  static float Distance(const Real_Vector_3& v, const Lattice_Test& lattice) {
    float d = Off_Integral(v);
    for (const Real_Vector_3& c : lattice.centring) d = std::min(d, Off_Integral(Difference(c, v)));
    return d;
  }
  bool Same_Group(const Space_Group_Type& group) const {
    static_assert(std::is_trivially_copyable_v<Sym_Op_Type> &&
                  sizeof(Sym_Op_Type) == sizeof(Int_Matrix_3x3) + sizeof(Real_Vector_3));
    return group.Sym_Ops.size() == ops_.size() && group.Multiplicity == static_cast<int32_t>(ops_.size()) &&
           group.Lattice_Letter == letter_ &&
           (ops_.empty() || std::memcmp(ops_.data(), group.Sym_Ops.data(), ops_.size() * sizeof(Sym_Op_Type)) == 0);
  }
  /// Whether the counts of the group can be told so: a full record, the identity first,
  /// a lattice letter of the conventional centrings, each rotation mapping that lattice
  /// onto itself. The first block of the operators is kept, in single precision: the
  /// others, when they are its centred copies in the order of the lattice's vectors, move
  /// x as their originals do.
  void Learn(const Space_Group_Type& group, const Lattice_Test& lattice) {
    letter_ = group.Lattice_Letter;
    ops_ = group.Sym_Ops;
    block_.clear();
    usable_ = false;
    spread_ = 1.0f;
    const std::size_t n = ops_.size();
    const std::string_view l = std::string_view(letter_).substr(0, Len_Trim(letter_));
    if (n == 0 || group.Multiplicity != static_cast<int32_t>(n) ||
        (l != "P" && l != "A" && l != "B" && l != "C" && l != "I" && l != "R" && l != "F"))
      return;
    if (!Is_Identity(ops_[0].Rotation) || Off_Integral(ops_[0].Translation) != 0.0f) return;
    const std::size_t copies = lattice.centring.size() + 1;
    std::size_t block = n;
    if (copies > 1 && n % copies == 0) {
      block = n / copies;
      for (std::size_t k = block; k < n && block < n; ++k) {
        const Sym_Op_Type& copy = ops_[k];
        const Sym_Op_Type& original = ops_[k % block];
        const Real_Vector_3& c = lattice.centring[k / block - 1];
        const Real_Vector_3 moved{original.Translation[0] + c[0] - copy.Translation[0],
                                  original.Translation[1] + c[1] - copy.Translation[1],
                                  original.Translation[2] + c[2] - copy.Translation[2]};
        if (!(copy.Rotation == original.Rotation) || !(Off_Integral(moved) <= 1.0e-5f)) block = n;
      }
    }
    // The rotations of the copies are those of the block.
    for (std::size_t k = 0; k < block; ++k) {
      const Sym_Op_Type& op = ops_[k];
      Real_Operator real{};
      for (std::size_t i = 0; i < 3; ++i) {
        float sum = 0.0f;
        for (std::size_t j = 0; j < 3; ++j) {
          real[3 * i + j] = static_cast<float>(op.Rotation[i][j]);
          sum += std::fabs(real[3 * i + j]);
        }
        spread_ = std::max(spread_, sum);
        real[9 + i] = op.Translation[i];
      }
      for (const Real_Vector_3& c : lattice.centring)
        if (!(Distance(Operator_Image({op.Rotation, {}}, c), lattice) <= 1.0e-5f)) return;
      block_.push_back(real);
    }
    usable_ = spread_ <= 64.0f;
  }

  std::vector<Sym_Op_Type> ops_;
  std::string letter_;
  bool usable_ = false;
  std::vector<Real_Operator> block_;
  float spread_ = 1.0f;
};

/// Number of positions of x that differ by no lattice translation of the group: the
/// count in the primitive cell.
int32_t Primitive_Count(const Real_Vector_3& x, const Space_Group_Type& group) {
  const Lattice_Test lattice = Lattice_Test_Of(group.Lattice_Letter);
  const auto same = [&](const Real_Vector_3& p, const Real_Vector_3& y) {
    return Is_Lattice_Vector(Difference(p, y), lattice);
  };
  const int32_t n = Operator_Count(group);
  // Kept between the calls of a thread: the count is asked of every atom of a structure.
  thread_local Found_Positions found;
  thread_local Centring_Copies copies;
  const float tolerance = Get_Tolerance_sp();
  if (!found.Usable(x, tolerance)) {
    std::vector<Real_Vector_3> listed{x};
    for (int32_t k = 2; k <= n; ++k) {
      const Real_Vector_3 y = Image(group, k, x, true);
      if (std::none_of(listed.begin(), listed.end(), [&](const Real_Vector_3& p) { return same(p, y); }))
        listed.push_back(y);
    }
    return static_cast<int32_t>(listed.size());
  }
  thread_local Stabiliser_Count stabiliser;
  if (std::fabs(x[0]) < 64.0f && std::fabs(x[1]) < 64.0f && std::fabs(x[2]) < 64.0f) {
    if (const int32_t count = stabiliser.Count(x, group, lattice, tolerance); count > 0) return count;
  }
  found.Start(x, tolerance, lattice.centring);
  const bool centred = found.Near() && copies.Start(group, n, lattice.centring, tolerance);
  for (int32_t k = 2; k <= n; ++k) {
    if (centred && copies.Known(group, k)) continue;
    const Real_Vector_3 y = Reduced(Operator_Image(group.Sym_Ops[Slot(k)], x));
    if (found.Any_Near(y, same)) continue;
    found.Add(y);
    if (centred) copies.Filed(k);
  }
  return found.Count();
}

/// The orbit of x: the point itself first, then the new images in operator order. An
/// image is known when its difference to a listed point passes `same`.
template <class Same>
void Build_Orbit(const Real_Vector_3& x, const Space_Group_Type& group, bool reduce, Same same,
                 std::vector<Real_Vector_3>& orbit, std::vector<int32_t>* op_index) {
  orbit.assign(1, x);
  if (op_index != nullptr) op_index->assign(1, 1);
  const int32_t n = Operator_Count(group);
  for (int32_t k = 2; k <= n; ++k) {
    const Real_Vector_3 y = Image(group, k, x, reduce);
    const bool known = std::any_of(orbit.begin(), orbit.end(),
                                   [&](const Real_Vector_3& p) { return same(Difference(p, y)); });
    if (known) continue;
    orbit.push_back(y);
    if (op_index != nullptr) op_index->push_back(k);
  }
}

void Site_Orbit_Common(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Mult,
                       std::vector<Real_Vector_3>& Orbit, std::vector<int32_t>* Op_Index, bool Primitive,
                       bool Origin_Centred, bool No_Reduction) {
  const std::string letter = Primitive ? group.Lattice_Letter : std::string("P");
  const auto same = [&](const Real_Vector_3& d) {
    return Is_Lattice_Vector(d, group.Lattice_Letter) && Is_Lattice_Vector(d, letter);
  };
  Build_Orbit(x, group, !No_Reduction, same, Orbit, Op_Index);
  Mult = static_cast<int32_t>(Orbit.size());
  if (Origin_Centred) {
    for (auto& p : Orbit)
      for (float& c : p)
        if (c >= 0.5f) c -= 1.0f;
  }
}

}  // namespace

int32_t Site_Multiplicity(const Real_Vector_3& x, const Space_Group_Type& group) {
  const Tolerance_Guard guard(Site_Tolerance);
  return Primitive_Count(x, group) * group.Num_Lattice;
}

float Site_Occ_Factor(const Real_Vector_3& x, const Space_Group_Type& group) {
  const Tolerance_Guard guard(Site_Tolerance);
  const int32_t m = Primitive_Count(x, group);
  // A record without operators has no general multiplicity to divide by.
  if (group.Multiplicity <= 0) return 0.0f;
  return static_cast<float>(m * group.Num_Lattice) / static_cast<float>(group.Multiplicity);
}

void Site_Orbit(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Mult, std::vector<Real_Vector_3>& Orbit,
                bool Primitive, bool Origin_Centred, bool No_Reduction) {
  Site_Orbit_Common(x, group, Mult, Orbit, nullptr, Primitive, Origin_Centred, No_Reduction);
}

void Site_Orbit(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Mult, std::vector<Real_Vector_3>& Orbit,
                std::vector<int32_t>& Op_Index, bool Primitive, bool Origin_Centred, bool No_Reduction) {
  Site_Orbit_Common(x, group, Mult, Orbit, &Op_Index, Primitive, Origin_Centred, No_Reduction);
}

void Site_Stabilizer(const Real_Vector_3& x, const Space_Group_Type& group, int32_t& Order,
                     std::vector<int32_t>& Stab_Ops, std::vector<Real_Vector_3>& Stab_Trans) {
  Stab_Ops.assign(1, 1);
  Stab_Trans.assign(1, Real_Vector_3{0, 0, 0});
  const int32_t n = Operator_Count(group);
  for (int l1 = -1; l1 <= 1; ++l1) {
    for (int l2 = -1; l2 <= 1; ++l2) {
      for (int l3 = -1; l3 <= 1; ++l3) {
        const Real_Vector_3 l{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)};
        for (int32_t k = 2; k <= n; ++k) {
          const Real_Vector_3 y = Apply_Sym_Op(group.Sym_Ops[Slot(k)], x);
          float sum = 0.0f;
          for (int i = 0; i < 3; ++i) sum += std::fabs(y[i] + l[i] - x[i]);
          if (sum > Stabilizer_Tolerance) continue;
          Stab_Ops.push_back(k);
          Stab_Trans.push_back(l);
        }
      }
    }
  }
  Order = static_cast<int32_t>(Stab_Ops.size());
}

void Site_Orbit_Ops(const Real_Vector_3& x, const Space_Group_Type& group, std::span<const int32_t> Sub_Ops,
                    int32_t& Mult, std::vector<Real_Vector_3>& Orbit, std::vector<int32_t>& Sub_Orbit,
                    bool Conventional, bool No_Reduction) {
  const std::string letter = Conventional ? std::string("P") : group.Lattice_Letter;
  const auto same = [&](const Real_Vector_3& d) { return Is_Lattice_Vector(d, letter); };
  Build_Orbit(x, group, !No_Reduction, same, Orbit, nullptr);
  Mult = static_cast<int32_t>(Orbit.size());

  Sub_Orbit.assign(Orbit.size(), 0);
  const int32_t n = Operator_Count(group);
  const std::size_t entries = std::min(Sub_Ops.size(), static_cast<std::size_t>(std::max(group.Multiplicity, 0)));
  int32_t s = 1;
  for (std::size_t i = 0; i < Orbit.size(); ++i) {
    if (Sub_Orbit[i] != 0) continue;
    const Real_Vector_3 r = Orbit[i];
    for (std::size_t k = 0; k < entries && Sub_Ops[k] != 0; ++k) {
      // Operator numbers outside the group are not applied.
      if (Sub_Ops[k] < 1 || Sub_Ops[k] > n) continue;
      const Real_Vector_3 y = Image(group, Sub_Ops[k], r, !No_Reduction);
      for (std::size_t j = 0; j < Orbit.size(); ++j) {
        if (Sub_Orbit[j] == 0 && same(Difference(Orbit[j], y))) {
          Sub_Orbit[j] = s;
          break;
        }
      }
    }
    ++s;
  }
}

namespace {

/// Copies whose occupancies sum to at most this many atoms are a split site, kept as it
/// is: the sum of a site split over n copies, written as occupancies rounded up (0.334 of
/// three copies, 0.17 of six) or refined a little above 1/n, exceeds one atom by a few
/// hundredths.
constexpr double Split_Site_Atoms = 1.05;

/// Copies closer than this (A) are one position already, which the multiplicity counts
/// once: a site exactly on its special position, its copies apart by the rounding of the
/// arithmetic alone.
constexpr double Same_Position_Distance = 1.0e-6;

/// The mean of the near copies is the special position when each operator that brought a
/// copy near moves the mean by less than this (A): the rounding of a mean of at most 192
/// copies stays far below, and a mean off the operator's symmetry element (copies near
/// only by a rounding of their coordinates) far above.
constexpr double Kept_Mean_Distance = 1.0e-4;

/// The coordinates of x' - x that tell the operators of a kind (Settling_Kinds_Of) differ by
/// whole cells and the rounding of the arithmetic: widened far beyond that.
constexpr double Kind_Translation_Spread = 1.0e-4;
/// Coordinates below this keep the rounding of a move far below that spread.
constexpr double Kind_Coordinates = 1.0e6;

/// The nearest whole number to v, halves to even, for |v| below 2^51: two additions where
/// std::round costs a call. Other values through std::round.
inline double Nearest_Whole(double v) {
  constexpr double Rounding = 6755399441055744.0;  // 1.5 x 2^52
  if (!(std::fabs(v) < 2251799813685248.0)) return std::round(v);  // 2^51
  return (v + Rounding) - Rounding;
}

/// For each axis, the square of the largest fractional component of a difference shorter
/// than `distance` (A): the length of the reciprocal axis (a row of the inverse of
/// `cr_orth`) times the distance, widened a thousandth against rounding. Infinite for a
/// singular or unset matrix, which then bounds nothing.
Double_Vector_3 Fractional_Reach_Squared(const Real_Matrix_3x3& cr_orth, double distance) {
  Double_Vector_3 reach;
  reach.fill(std::numeric_limits<double>::infinity());
  const Double_Vector_3 a{cr_orth[0][0], cr_orth[1][0], cr_orth[2][0]};
  const Double_Vector_3 b{cr_orth[0][1], cr_orth[1][1], cr_orth[2][1]};
  const Double_Vector_3 c{cr_orth[0][2], cr_orth[1][2], cr_orth[2][2]};
  const double volume = Triple(a, b, c);
  const double scale = 1.002 * distance * distance / (volume * volume);
  if (!(volume != 0.0) || !std::isfinite(scale)) return reach;
  const std::array<Double_Vector_3, 3> reciprocal{Cross(b, c), Cross(c, a), Cross(a, b)};
  for (std::size_t i = 0; i < 3; ++i) reach[i] = scale * Dot(reciprocal[i], reciprocal[i]);
  return reach;
}

/// The difference d from x to the copy of x by `op` nearest it (each fractional component
/// reduced to -1/2..1/2) and its length (A); infinite, d unfinished, when a component's
/// square is beyond `reach`, so that the copy stands at Special_Position_Distance or
/// farther. The image is made a component at a time and the first component beyond ends
/// the test: most operators take a site far from itself along the first axis already.
inline double Nearest_Copy_Distance(const Sym_Op_Type& op, const Double_Vector_3& x, const Double_Vector_3& reach,
                                    const Real_Matrix_3x3& cr_orth, Double_Vector_3& d) {
  for (std::size_t i = 0; i < 3; ++i) {
    const double v = Operator_Image_Component(op, x, i) - x[i];
    d[i] = v - Nearest_Whole(v);
    if (!(d[i] * d[i] <= reach[i])) return std::numeric_limits<double>::infinity();
  }
  // The copy of a site on its special position by an operator of its site symmetry.
  if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) return 0.0;
  return Mat_Vec_Modulus_dp(cr_orth, d);
}

}  // namespace

Settling_Kinds_Type Settling_Kinds_Of(const Space_Group_Type& group) {
  Settling_Kinds_Type kinds;
  const int32_t n = std::max(Operator_Count(group), 0);
  kinds.Operators = n;
  // A record of more operators than a group has: every one tested alone.
  if (n > Settling_Kinds_Type::Most_Operators) return kinds;
  // The kinds found, in an open table keyed by coordinate, row and translation, at most half
  // full.
  struct Kind_Slot {
    bool used;
    uint32_t row;  // the coordinate and the row
    double translation;
    int32_t kind;
  };
  constexpr std::size_t Most_Slots = 2 * Settling_Kinds_Type::Most_Operators;
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(n)) slots *= 2;
  std::array<Kind_Slot, Most_Slots> table;
  std::fill_n(table.begin(), slots, Kind_Slot{false, 0, 0.0, 0});
  const auto add = [](Settling_Kinds_Type::Operator_Set& set, int32_t k) {
    set[static_cast<std::size_t>(k - 1) / 64] |= uint64_t{1} << (static_cast<std::size_t>(k - 1) % 64);
  };
  for (int32_t k = 2; k <= n; ++k) {
    const Sym_Op_Type& op = group.Sym_Ops[Slot(k)];
    std::size_t i = 0;
    double translation = 0.0;
    for (; i < 3; ++i) {
      // Modulo whole cells; the translations of a group mostly lie in the cell already.
      const double t = op.Translation[i];
      translation = t >= 0.0 && t < 1.0 ? t : t - std::floor(t);
      const std::array<int32_t, 3>& r = op.Rotation[i];
      if (translation != 0.0 || r[0] != static_cast<int32_t>(i == 0) || r[1] != static_cast<int32_t>(i == 1) ||
          r[2] != static_cast<int32_t>(i == 2))
        break;
    }
    const std::array<int32_t, 3>& r = op.Rotation[std::min<std::size_t>(i, 2)];
    // The identity again, or a row of coefficients beyond a byte: the operator is tested alone.
    if (i == 3 || std::any_of(r.begin(), r.end(), [](int32_t c) { return c < -127 || c > 127; })) {
      add(kinds.Alone, k);
      continue;
    }
    const uint32_t row = static_cast<uint32_t>(i) << 24 | static_cast<uint32_t>(r[0] + 128) << 16 |
                         static_cast<uint32_t>(r[1] + 128) << 8 | static_cast<uint32_t>(r[2] + 128);
    const uint64_t bits = std::bit_cast<uint64_t>(translation);
    std::size_t at = static_cast<std::size_t>(((row ^ bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL) >> 40) & (slots - 1);
    while (table[at].used && !(table[at].row == row && table[at].translation == translation)) at = (at + 1) & (slots - 1);
    if (!table[at].used) {
      table[at] = {true, row, translation, static_cast<int32_t>(kinds.Moves.size())};
      Settling_Kinds_Type::Kind_Move& move = kinds.Moves.emplace_back();
      move.Coordinate = static_cast<int32_t>(i);
      for (std::size_t j = 0; j < 3; ++j) move.Row[j] = static_cast<double>(r[j]) - (j == i ? 1.0 : 0.0);
      move.Translation = op.Translation[i];
      kinds.Ops.emplace_back();
    }
    add(kinds.Ops[static_cast<std::size_t>(table[at].kind)], k);
  }
  return kinds;
}

Site_Settling_Type Settle_Near_Special_Position(Real_Vector_3& position, float occupancy, const Space_Group_Type& group,
                                                const Real_Matrix_3x3& cr_orth) {
  return Settle_Near_Special_Position(position, occupancy, group, cr_orth, Settling_Kinds_Of(group));
}

Site_Settling_Type Settle_Near_Special_Position(Real_Vector_3& position, float occupancy, const Space_Group_Type& group,
                                                const Real_Matrix_3x3& cr_orth, const Settling_Kinds_Type& kinds) {
  Site_Settling_Type s;
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(group.Multiplicity, 0)), group.Sym_Ops.size());
  // Even every copy near could not hold more than one atom between them.
  if (!(static_cast<double>(occupancy) * static_cast<double>(n) > Split_Site_Atoms)) return s;
  // Kinds of other operators than the group's are made anew.
  if (static_cast<std::size_t>(kinds.Operators) != n)
    return Settle_Near_Special_Position(position, occupancy, group, cr_orth, Settling_Kinds_Of(group));
  const Double_Vector_3 x{position[0], position[1], position[2]};
  // The sites of a structure share its cell: the reach of the last cell is kept.
  thread_local Real_Matrix_3x3 reach_cell{};
  thread_local Double_Vector_3 reach{}, kind_reach{};
  thread_local bool reach_made = false;
  if (!reach_made || std::memcmp(&reach_cell, &cr_orth, sizeof cr_orth) != 0) {
    reach = Fractional_Reach_Squared(cr_orth, Special_Position_Distance);
    for (std::size_t i = 0; i < 3; ++i) kind_reach[i] = std::sqrt(reach[i]) + Kind_Translation_Spread;
    std::memcpy(&reach_cell, &cr_orth, sizeof cr_orth);
    reach_made = true;
  }
  // The operators that may take x near itself (their indices, in order): those of the kinds
  // whose first operator moves it by less than the limit along the coordinate that tells the
  // kind, give or take the spread of the translations of a kind, and those of no kind. None
  // for a site far from every special position.
  thread_local std::vector<std::size_t> candidates;
  candidates.clear();
  // Coordinates far beyond a cell (or not finite) would round their moves beyond the spread:
  // every operator is tested for them.
  const bool in_reach = std::fabs(x[0]) < Kind_Coordinates && std::fabs(x[1]) < Kind_Coordinates &&
                        std::fabs(x[2]) < Kind_Coordinates;
  if (in_reach && n <= static_cast<std::size_t>(Settling_Kinds_Type::Most_Operators)) {
    Settling_Kinds_Type::Operator_Set near = kinds.Alone;
    for (std::size_t f = 0; f < kinds.Moves.size(); ++f) {
      const Settling_Kinds_Type::Kind_Move& m = kinds.Moves[f];
      const double v = m.Row[0] * x[0] + m.Row[1] * x[1] + m.Row[2] * x[2] + m.Translation;
      if (std::fabs(v - Nearest_Whole(v)) > kind_reach[static_cast<std::size_t>(m.Coordinate)]) continue;
      for (std::size_t w = 0; w < near.size(); ++w) near[w] |= kinds.Ops[f][w];
    }
    for (std::size_t w = 0; w < near.size(); ++w)
      for (uint64_t bits = near[w]; bits != 0; bits &= bits - 1)
        candidates.push_back(64 * w + static_cast<std::size_t>(std::countr_zero(bits)));
  } else {
    for (std::size_t k = 1; k < n; ++k) candidates.push_back(k);
  }
  if (candidates.empty()) return s;
  // The operators (after the identity) that take x near itself: those that leave it in
  // place (`fixing`, its site symmetry) and those that move it by less than the limit
  // (`apart`).
  int32_t fixing = 0, apart = 0;
  double closest = Special_Position_Distance;
  for (const std::size_t k : candidates) {
    Double_Vector_3 d{};
    const double distance = Nearest_Copy_Distance(group.Sym_Ops[k], x, reach, cr_orth, d);
    if (distance >= Special_Position_Distance) continue;
    if (distance < Same_Position_Distance) {
      ++fixing;
    } else {
      ++apart;
      closest = std::min(closest, distance);
    }
  }
  if (apart == 0) return s;
  // Each position the near operators reach is reached by as many of them as leave x in
  // place: the positions they hold are their count over the order of the site symmetry.
  const int32_t near = 1 + fixing + apart;
  const double positions = static_cast<double>(near) / (1 + fixing);
  if (static_cast<double>(occupancy) * positions <= Split_Site_Atoms) return s;
  // Their mean: x and all their copies.
  Double_Vector_3 sum = x;
  for (const std::size_t k : candidates) {
    Double_Vector_3 d{};
    if (Nearest_Copy_Distance(group.Sym_Ops[k], x, reach, cr_orth, d) >= Special_Position_Distance) continue;
    for (std::size_t i = 0; i < 3; ++i) sum[i] += x[i] + d[i];
  }
  Double_Vector_3 mean;
  for (std::size_t i = 0; i < 3; ++i) mean[i] = sum[i] / near;
  // The mean is the special position when every operator that took x near itself, or left
  // it in place, keeps it.
  Double_Vector_3 everywhere;
  everywhere.fill(std::numeric_limits<double>::infinity());
  for (const std::size_t k : candidates) {
    Double_Vector_3 d{};
    if (Nearest_Copy_Distance(group.Sym_Ops[k], x, reach, cr_orth, d) >= Special_Position_Distance) continue;
    if (Nearest_Copy_Distance(group.Sym_Ops[k], mean, everywhere, cr_orth, d) > Kept_Mean_Distance) return s;
  }
  const Real_Vector_3 settled{static_cast<float>(mean[0]), static_cast<float>(mean[1]), static_cast<float>(mean[2])};
  // Copies that the multiplicity already counts as one position (coordinates rounded as
  // written, 0.3333 for 1/3) are left as they are.
  if (Site_Multiplicity(settled, group) >= Site_Multiplicity(position, group)) return s;
  s.moved = Mat_Vec_Modulus_dp(cr_orth, Sub(mean, x));
  s.copies_apart = closest;
  position = settled;
  return s;
}

void Lattice_Letter_From_Vectors(int32_t n, std::span<const Real_Vector_3> vectors, std::string& letter) {
  Lattice_Marks marks;
  const std::size_t m = std::min(static_cast<std::size_t>(std::max(n, 0)), vectors.size());
  for (std::size_t k = 0; k < m; ++k) marks.Mark(Twelfths(vectors[k]));
  // Vectors outside the reference list are ignored: the letter is never Z.
  marks.unrecognised = false;
  letter = std::string(1, marks.Letter());
}

}  // namespace orvl
