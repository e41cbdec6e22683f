// hkl_utilities_generation.cpp
// Generation of reflection lists between two limits of sin(theta)/lambda, and the
// magnetic reflections of a magnetic space group.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/reflections/hkl_utilities_internal.hpp"

namespace orvl {

using namespace hkl_detail;

namespace {

/// Largest index bound a scan accepts; larger bounds (or non-finite limits) give no
/// reflections instead of overflowing the index arithmetic.
constexpr double Max_Index_Bound = 1.0e6;

struct Shell {
  float smin = 0.0f;
  float smax = 0.0f;
};

/// The shell of the sorted generators: limits in either order, d-spacings with code "r".
bool Shell_Of_Values(float value1, float value2, std::string_view code, Shell& shell) {
  float lo = std::min(value1, value2), hi = std::max(value1, value2);
  if (!code.empty() && (code[0] == 'r' || code[0] == 'R')) {
    if (!(lo > 0.0f)) return false;  // a zero or negative d-spacing has no shell
    const float smin = 1.0f / (2.0f * hi), smax = 1.0f / (2.0f * lo);
    lo = smin;
    hi = smax;
  }
  shell = {lo, hi};
  return std::isfinite(lo) && std::isfinite(hi);
}

/// (hmax, kmax, lmax) = NINT(2 a SMax + 1) and its companions; false when out of range.
bool Index_Maxima(const Cell_Type& cell, float smax, Hkl_Vector& maxima) {
  for (std::size_t i = 0; i < 3; ++i) {
    const float v = 2.0f * cell.Cell_Len[i] * smax + 1.0f;
    if (!std::isfinite(v) || std::fabs(v) > Max_Index_Bound) return false;
    maxima[i] = static_cast<int32_t>(Nint(v));
  }
  return true;
}

/// Lower index bounds of the number-driven generators; `run_set_up` selects the
/// variant of Gen_Hkl_Arrays_Ext_B.
Hkl_Vector Lower_Bounds(const Space_Group_Type& group, bool friedel, const Hkl_Vector& mx, bool run_set_up) {
  const int32_t n = group.Number;
  // On rhombohedral axes the asymmetric unit is no octant of the index box.
  if (Rhombohedral_Axes(group)) return Negated(mx);
  if (n < 1 || n > 230) {
    // The -31m and -3m tests keep reflections with l < 0, so such a group is scanned as
    // the tabulated groups of these classes are.
    const Laue_Test test = Laue_Test_Of_Text(group.Laue_Class);
    if (test == Laue_Test::Trigonal_31m || test == Laue_Test::Trigonal_3m) return {0, 0, -mx[2]};
    return {-mx[0], -mx[1], 0};
  }
  if (n == 1) return {-mx[0], -mx[1], (friedel || run_set_up) ? 0 : -mx[2]};
  if (n == 2) return {-mx[0], -mx[1], 0};
  if (n <= 15) {
    const char axis = Unique_Axis_Letter(group.Setting_Choice, run_set_up);
    if (axis == 'b' || axis == 'c') return {-mx[0], 0, 0};
    if (axis == 'a') return {0, -mx[1], 0};
    return run_set_up ? Hkl_Vector{-mx[0], 0, 0} : Hkl_Vector{0, 0, 0};
  }
  if (n >= 143 && n <= 148) return {0, -mx[1], 0};
  // The -31m and -3m regions hold (h, 0, l) with l of either sign.
  const Laue_Test test = Laue_Test_Of_Number(n);
  if (test == Laue_Test::Trigonal_31m || test == Laue_Test::Trigonal_3m) return {0, 0, -mx[2]};
  return {0, 0, 0};
}

struct Found {
  Hkl_Vector h;
  int32_t mult;
  float s;
};

/// The largest of the equivalents h.R of h (and of their mates -h.R with `mates`) when h is
/// it, else (0, 0, 0): the asymmetric unit of any group, in any cell.
Hkl_Vector Largest_Equivalent(const Hkl_Vector& h, const Space_Group_Type& group, bool mates) {
  const std::size_t n = Ops_Count(group.Multiplicity, group.Sym_Ops.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Hkl_Vector k = Hkl_Times_Rot(h, group.Sym_Ops[i].Rotation);
    if (k > h || (mates && Negated(k) > h)) return {0, 0, 0};
  }
  return h;
}

/// True when the asymmetric unit of the group's Laue class, with the lower bounds of the
/// index box, holds one reflection of each set of equivalents and mates (tried on the
/// indices up to 3): false for a group written in another cell than its conventional one.
bool Laue_Asu_Holds(const Space_Group_Type& group) {
  constexpr int32_t Reach = 3;
  // The box of the scan reaches beyond every image of the indices tried.
  const Hkl_Vector mx{1000, 1000, 1000};
  const Hkl_Vector mn = Lower_Bounds(group, true, mx, true);
  const std::size_t n = Ops_Count(group.Multiplicity, group.Sym_Ops.size());
  std::vector<Hkl_Vector> members;
  for (int32_t h = -Reach; h <= Reach; ++h)
    for (int32_t k = -Reach; k <= Reach; ++k)
      for (int32_t l = -Reach; l <= Reach; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        members.clear();
        for (std::size_t i = 0; i < n; ++i) {
          const Hkl_Vector m = Hkl_Times_Rot({h, k, l}, group.Sym_Ops[i].Rotation);
          members.push_back(m);
          members.push_back(Negated(m));
        }
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        int32_t kept = 0;
        for (const Hkl_Vector& m : members) {
          bool inside = true;
          for (std::size_t c = 0; c < 3; ++c) inside = inside && m[c] >= mn[c] && m[c] <= mx[c];
          if (inside && Hkl_In_Asu(m, group) == m) ++kept;
        }
        if (kept != 1) return false;
      }
  return true;
}

/// The scan of the number-driven generators: calls `keep` for each accepted reflection
/// in scan order, at most `max_ref` times. Returns false when the maximum was reached.
template <class Keep>
bool Scan_By_Number(const Cell_Type& cell, const Space_Group_Type& group, bool friedel, const Shell& shell,
                    bool run_set_up, int64_t max_ref, Keep keep) {
  Hkl_Vector mx{};
  if (!Index_Maxima(cell, shell.smax, mx)) return true;
  // A group whose operators are given in another cell than the one its Laue class's
  // asymmetric unit is drawn for: each set of equivalents is represented by its largest
  // member, over the whole box.
  const bool by_orbit = !Laue_Asu_Holds(group);
  const Hkl_Vector mn = by_orbit ? Negated(mx) : Lower_Bounds(group, friedel, mx, run_set_up);
  // Without Friedel's law the box of P1 holds every mate itself; in every other group
  // the box and the asymmetric unit hold one reflection of each pair of mates, so the
  // mate is added after it unless the group makes the two equivalent.
  const bool add_mates = !friedel && !run_set_up && group.Number != 1;
  int64_t count = 0;
  for (int32_t h = mn[0]; h <= mx[0]; ++h)
    for (int32_t k = mn[1]; k <= mx[1]; ++k)
      for (int32_t l = mn[2]; l <= mx[2]; ++l) {
        const Hkl_Vector hkl{h, k, l};
        if (h == 0 && k == 0 && l == 0) continue;
        const float s = Hkl_Sinth_Lambda(hkl, cell);
        if (s > shell.smax || s < shell.smin) continue;
        // The asymmetric unit first: it rejects all but one of each set of equivalents
        // cheaply, and absence holds for all members of a set or none.
        const Hkl_Vector a =
            by_orbit ? Largest_Equivalent(hkl, group, friedel || run_set_up || add_mates) : Hkl_In_Asu(hkl, group);
        if (a == Hkl_Vector{0, 0, 0}) continue;
        if (Is_Hkl_Absent(hkl, group)) continue;
        // The Friedel mate lies in the asymmetric unit, the reflection itself does not.
        if (a == Negated(hkl) && (friedel || run_set_up || add_mates)) continue;
        if (++count > max_ref) return false;
        const int32_t mult = Hkl_Multiplicity(a, group, friedel);
        keep(Found{hkl, mult, s});
        const Hkl_Vector mate = Negated(hkl);
        if (!add_mates || Hkl_Equiv(hkl, mate, group, false)) continue;
        if (++count > max_ref) return false;
        keep(Found{mate, mult, s});
      }
  return true;
}

/// The reflections of the sorted generators, in ascending s unless `no_order`.
std::vector<Found> Sorted_Reflections(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                                      float value1, float value2, std::string_view code, int64_t max_ref,
                                      bool no_order, bool* check_ok) {
  if (check_ok) *check_ok = true;
  std::vector<Found> found;
  Shell shell;
  if (!Shell_Of_Values(value1, value2, code, shell)) return found;
  const bool complete = Scan_By_Number(cell, group, friedel, shell, false, max_ref,
                                       [&](const Found& f) { found.push_back(f); });
  if (!complete && check_ok) *check_ok = false;
  if (no_order || found.size() < 2) return found;
  std::vector<float> s(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) s[i] = found[i].s;
  std::vector<int32_t> index;
  SORT(std::span<const float>(s), static_cast<int32_t>(s.size()), index);
  std::vector<Found> sorted;
  sorted.reserve(found.size());
  for (int32_t i : index) sorted.push_back(found[Slot(i)]);
  return sorted;
}

/// A valid loop nesting (a permutation of 1, 2, 3), or the default (3, 2, 1).
Hkl_Loop_Order Valid_Order(const std::optional<Hkl_Loop_Order>& ord) {
  if (ord) {
    Hkl_Loop_Order o = *ord;
    std::sort(o.begin(), o.end());
    if (o == Hkl_Loop_Order{1, 2, 3}) return *ord;
  }
  return {3, 2, 1};
}

/// The scan of the box generators: every non-absent reflection of the box and shell,
/// in the nesting of `ord`, at most `max_ref` of them.
template <class Keep>
void Scan_Box(const Cell_Type& cell, const Space_Group_Type& group, float smin, float smax,
              const std::optional<Hkl_Loop_Order>& ord, const std::optional<Hkl_Limits>& hlim, int64_t max_ref,
              Keep keep) {
  Hkl_Vector sphere{};
  const bool bounded = Index_Maxima(cell, smax, sphere);
  std::array<int64_t, 3> lo{}, hi{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (hlim) {
      lo[i] = (*hlim)[i][0];
      hi[i] = (*hlim)[i][1];
      // No reflection with |h| > 2 a SMax lies in the sphere, so a given box is cut to
      // the sphere's box: same reflections, and a huge box cannot stall the scan.
      if (bounded) {
        lo[i] = std::max<int64_t>(lo[i], -sphere[i]);
        hi[i] = std::min<int64_t>(hi[i], sphere[i]);
      }
    } else {
      if (!bounded) return;
      lo[i] = -sphere[i];
      hi[i] = sphere[i];
    }
  }
  const Hkl_Loop_Order o = Valid_Order(ord);
  const std::size_t inner = Slot(o[0]), middle = Slot(o[1]), outer = Slot(o[2]);
  int64_t count = 0;
  Hkl_Vector hkl{};
  for (int64_t a = lo[outer]; a <= hi[outer]; ++a) {
    hkl[outer] = static_cast<int32_t>(a);
    for (int64_t b = lo[middle]; b <= hi[middle]; ++b) {
      hkl[middle] = static_cast<int32_t>(b);
      for (int64_t c = lo[inner]; c <= hi[inner]; ++c) {
        hkl[inner] = static_cast<int32_t>(c);
        if (hkl == Hkl_Vector{0, 0, 0}) continue;
        const float s = Hkl_Sinth_Lambda(hkl, cell);
        if (s > smax || s < smin) continue;
        if (Is_Hkl_Absent(hkl, group)) continue;
        if (++count > max_ref) return;
        keep(Found{hkl, Hkl_Multiplicity(hkl, group, false), s});
      }
    }
  }
}

/// Writes H, Mult and S of a found reflection into a record.
template <class Record>
void Store(Record& r, const Found& f) {
  r.H = f.h;
  r.Mult = f.mult;
  r.S = f.s;
}

template <class Record>
void Store_All(const std::vector<Found>& found, std::span<Record> reflex, int32_t& num_ref) {
  num_ref = static_cast<int32_t>(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) Store(reflex[i], found[i]);
}

void Fill_List(Hkl_List_Type& list, const std::vector<Found>& found) {
  Init_Hkl_List(list);
  list.NRef = static_cast<int32_t>(found.size());
  list.Ref.resize(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) Store(list.Ref[i], found[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Number-driven generators
// ---------------------------------------------------------------------------
void Gen_Hkl_Arrays(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1, float Value2,
                    std::string_view Code, int32_t& Num_Ref, std::span<Hkl_Refl_Short_Type> Reflex, bool No_Order,
                    bool* Check_Ok) {
  std::fill(Reflex.begin(), Reflex.end(), Hkl_Refl_Short_Type{});
  Store_All(Sorted_Reflections(cell, group, Friedel, Value1, Value2, Code, static_cast<int64_t>(Reflex.size()),
                               No_Order, Check_Ok),
            Reflex, Num_Ref);
}

void Gen_Hkl_Arrays_Ext(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1,
                        float Value2, std::string_view Code, int32_t& Num_Ref, std::span<Hkl_Refl_Type> Reflex,
                        bool No_Order, bool* Check_Ok) {
  Store_All(Sorted_Reflections(cell, group, Friedel, Value1, Value2, Code, static_cast<int64_t>(Reflex.size()),
                               No_Order, Check_Ok),
            Reflex, Num_Ref);
}

void Gen_Hkl_List(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1, float Value2,
                  std::string_view Code, int32_t MaxRef, Hkl_List_Type& list, bool No_Order, bool* Check_Ok) {
  Init_Hkl_List(list);
  Fill_List(list, Sorted_Reflections(cell, group, Friedel, Value1, Value2, Code, std::max<int64_t>(MaxRef, 0),
                                     No_Order, Check_Ok));
}

void Gen_Hkl_Arrays_Ext_B(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1,
                          float Value2, int32_t& Num_Ref, std::span<Hkl_Refl_Short_Type> Reflex) {
  std::fill(Reflex.begin(), Reflex.end(), Hkl_Refl_Short_Type{});
  Num_Ref = 0;
  Shell shell;
  if (!Shell_Of_Values(Value1, Value2, "s", shell)) return;
  Scan_By_Number(cell, group, Friedel, shell, true, static_cast<int64_t>(Reflex.size()),
                 [&](const Found& f) { Store(Reflex[static_cast<std::size_t>(Num_Ref++)], f); });
}

// ---------------------------------------------------------------------------
// Box generators
// ---------------------------------------------------------------------------
void Gen_Hkl_Arrays_Box(const Cell_Type& cell, const Space_Group_Type& group, float SMin, float SMax,
                        int32_t& Num_Ref, std::span<Hkl_Refl_Short_Type> Reflex, std::optional<Hkl_Loop_Order> Ord,
                        std::optional<Hkl_Limits> Hlim) {
  std::fill(Reflex.begin(), Reflex.end(), Hkl_Refl_Short_Type{});
  Num_Ref = 0;
  Scan_Box(cell, group, SMin, SMax, Ord, Hlim, static_cast<int64_t>(Reflex.size()),
           [&](const Found& f) { Store(Reflex[static_cast<std::size_t>(Num_Ref++)], f); });
}

void Gen_Hkl_List_Box(const Cell_Type& cell, const Space_Group_Type& group, float SMin, float SMax,
                      int32_t& Num_Ref, Hkl_List_Type& list, std::optional<Hkl_Loop_Order> Ord,
                      std::optional<Hkl_Limits> Hlim) {
  Init_Hkl_List(list);
  Num_Ref = 0;
  Hkl_Vector mx{};
  std::vector<Found> found;
  if (Index_Maxima(cell, SMax, mx)) {
    // Capacity of the sphere box, also when explicit limits are given.
    int64_t capacity = 1;
    for (int32_t m : mx) capacity *= std::max<int64_t>(2 * static_cast<int64_t>(m) + 1, 0);
    Scan_Box(cell, group, SMin, SMax, Ord, Hlim, capacity, [&](const Found& f) { found.push_back(f); });
  }
  Fill_List(list, found);
  Num_Ref = list.NRef;
}

// ---------------------------------------------------------------------------
// Magnetic reflections
// ---------------------------------------------------------------------------
bool Is_Hkl_Absent_MagGroup(const Hkl_Vector& h, const Magnetic_Space_Group_Type& group) {
  const std::size_t m = Ops_Count(group.Multiplicity, group.Sym_Ops.size());
  for (std::size_t i = 0; i < m; ++i) {
    if (Hkl_Times_Rot(h, group.Sym_Ops[i].Rotation) != h) continue;
    const float x = Dot(h, group.Sym_Ops[i].Translation);
    if (std::fabs(x - static_cast<float>(Nint(x))) > Hkl_Tolerance) return true;
  }
  return false;
}

bool Is_Mag_Hkl_Absent(const Hkl_Vector& h, const Magnetic_Space_Group_Type& group) {
  constexpr float Two_Pi = 6.283185307179586f;
  switch (group.Group_Kind) {
    case 1:
    case 3: {
      const std::size_t m =
          std::min(Ops_Count(group.Multiplicity, group.Sym_Ops.size()), group.MSym_Ops.size());
      int64_t sum = 0;
      for (std::size_t i = 0; i < m; ++i) {
        if (Hkl_Times_Rot(h, group.Sym_Ops[i].Rotation) != h) continue;
        const int64_t c = Nint(std::cos(Two_Pi * Dot(h, group.Sym_Ops[i].Translation)));
        const Int_Matrix_3x3& r = group.MSym_Ops[i].Rot;
        sum += c * (r[0][0] + r[1][1] + r[2][2]);
      }
      return sum == 0;
    }
    case 2: return true;
    case 4: {
      const std::size_t n = Ops_Count(group.N_Anti_Lattice_Vectors, group.Anti_Lattice_Vectors.size());
      if (n == 0) return true;
      bool present = false;
      for (std::size_t i = 0; i < n; ++i)
        if (Nint(std::cos(Two_Pi * Dot(h, group.Anti_Lattice_Vectors[i]))) == -1) present = true;
      return !present;
    }
    default: return false;
  }
}

bool Hkl_Equiv_MagGroup(const Hkl_Vector& h, const Hkl_Vector& k, const Magnetic_Space_Group_Type& group) {
  const std::size_t n = Ops_Count(group.N_Reduced_Ops, group.Sym_Ops.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Hkl_Vector g = Hkl_Times_Rot(h, group.Sym_Ops[i].Rotation);
    if (k == g || k == Negated(g)) return true;
  }
  return false;
}

int32_t Hkl_Multiplicity_MagGroup(const Hkl_Vector& h, const Magnetic_Space_Group_Type& group) {
  const std::size_t n = Ops_Count(group.N_Reduced_Ops, group.Sym_Ops.size());
  if (n < 2) return 2;
  std::vector<Hkl_Vector> list{h};
  for (std::size_t i = 1; i < n; ++i) {
    const Hkl_Vector g = Hkl_Times_Rot(h, group.Sym_Ops[i].Rotation);
    bool listed = false;
    for (const Hkl_Vector& e : list)
      if (g == e || g == Negated(e)) listed = true;
    if (!listed) list.push_back(g);
  }
  return 2 * static_cast<int32_t>(list.size());
}

void Gen_Mag_Reflections(const Cell_Type& cell, const Magnetic_Space_Group_Type& group, float SMax,
                         int32_t& Num_Ref, std::vector<Hkl_Refl_Short_Type>& Reflex) {
  Reflex.clear();
  Num_Ref = 0;
  Hkl_Vector mx{};
  if (!Index_Maxima(cell, SMax, mx)) return;

  // 1-2. The whole box, without centring absences of the second lattice translation.
  const bool centred = group.N_Lattice_Vectors >= 2 && group.Lattice_Vectors.size() >= 2;
  std::vector<Hkl_Vector> hkl;
  std::vector<float> s;
  for (int32_t h = -mx[0]; h <= mx[0]; ++h)
    for (int32_t k = -mx[1]; k <= mx[1]; ++k)
      for (int32_t l = -mx[2]; l <= mx[2]; ++l) {
        const Hkl_Vector v{h, k, l};
        if (h == 0 && k == 0 && l == 0) continue;
        const float sv = Hkl_Sinth_Lambda(v, cell);
        if (sv > SMax) continue;
        if (centred && Nint(2.0f * Dot(v, group.Lattice_Vectors[1])) % 2 != 0) continue;
        hkl.push_back(v);
        s.push_back(sv);
      }
  const std::size_t n = hkl.size();

  // 3. Ascending s.
  std::vector<int32_t> index;
  if (n > 0) SORT(std::span<const float>(s), static_cast<int32_t>(n), index);
  std::vector<Hkl_Vector> sorted_h(n);
  std::vector<float> sorted_s(n);
  for (std::size_t i = 0; i < n; ++i) {
    sorted_h[i] = hkl[Slot(index[i])];
    sorted_s[i] = s[Slot(index[i])];
  }

  // 4-5. Families of equivalent reflections among equal s, and their representatives.
  std::vector<int64_t> family(n, -1);
  struct Family {
    Hkl_Vector h;
    float s;
  };
  std::vector<Family> families;
  for (std::size_t i = 0; i < n; ++i) {
    if (family[i] >= 0) continue;
    const int64_t f = static_cast<int64_t>(families.size());
    family[i] = f;
    std::size_t last = i;
    for (std::size_t j = i + 1; j < n && std::fabs(sorted_s[j] - sorted_s[i]) <= 1.0e-6f; ++j) {
      if (family[j] < 0 && Hkl_Equiv_MagGroup(sorted_h[i], sorted_h[j], group)) {
        family[j] = f;
        last = j;
      }
    }
    std::size_t best = i;
    int32_t best_positive = -1;
    for (std::size_t j = i; j <= last; ++j) {
      if (family[j] != f) continue;
      const int32_t positive = (sorted_h[j][0] > 0) + (sorted_h[j][1] > 0) + (sorted_h[j][2] > 0);
      if (positive > best_positive) {
        best_positive = positive;
        best = j;
      }
    }
    Hkl_Vector rep = sorted_h[best];
    if (rep[0] < 0) rep = Negated(rep);
    families.push_back({rep, sorted_s[best]});
  }

  // 6-7. Classification and output.
  for (const Family& f : families) {
    int32_t kind = 2;
    if (Is_Hkl_Absent_MagGroup(f.h, group)) {
      if (Is_Mag_Hkl_Absent(f.h, group)) continue;
      kind = 1;
    } else if (Is_Mag_Hkl_Absent(f.h, group)) {
      kind = 0;
    }
    Reflex.push_back({f.h, Hkl_Multiplicity_MagGroup(f.h, group), f.s, kind});
  }
  Num_Ref = static_cast<int32_t>(Reflex.size());
}

}  // namespace orvl
