// magnetic_symmetry_site.cpp
// Orbits and site stabilizers of points and magnetic atoms in a magnetic space group,
// and the refinement codes of magnetic moments constrained by the site symmetry.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

// Largest sum of the absolute differences of the three fractional coordinates for which a point
// still counts as mapped onto itself.
constexpr float Stabilizer_Tolerance = 0.001f;
// The components have no whole-number ratios (17/7 = 2.43, 17/5 = 3.4, 7/5 = 1.4), so a relation
// found after averaging comes from the site symmetry and not from the start vector. Changing these
// numbers can create false ties in Constrain.
constexpr Real_Vector_3 Moment_Test_Vector = {17.0f, 7.0f, 5.0f};

// Structural and magnetic operators are used in pairs under one number, so the shorter list limits
// both.
int32_t Operator_Count(const Magnetic_Space_Group_Type& g) {
  return std::min({g.Multiplicity, static_cast<int32_t>(g.Sym_Ops.size()), static_cast<int32_t>(g.MSym_Ops.size())});
}

/// The orbit of x; with `m` the moments carried along. Images are matched within the
/// tolerance of the structural multiplicity routines, so that a site a few 1e-6 off a special
/// position has the multiplicity of that position here too.
void Orbit(const Real_Vector_3& x, const Real_Vector_3* m, const Magnetic_Space_Group_Type& g, int32_t& mult,
           std::vector<Real_Vector_3>& orbit, std::vector<Real_Vector_3>* morbit, std::vector<int32_t>* ptr) {
  // The guard has to live as long as the loop below, since the lattice-vector test depends on the
  // tolerance it sets.
  const Tolerance_Guard guard(Site_Tolerance);
  // With a primitive lattice only whole-cell shifts count as repeats, so images made by centring
  // translations remain separate members of the orbit.
  const std::string lattice = "P";
  const int32_t n = Operator_Count(g);
  // The lists get one slot per operator, the largest possible orbit. Entries after mult stay zero,
  // so callers must go by mult and not by the list size.
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1));
  orbit.assign(room, Real_Vector_3{});
  if (morbit) morbit->assign(room, Real_Vector_3{});
  if (ptr) ptr->assign(room, 0);
  mult = 1;
  // The first member is x as given, not reduced to the cell; the later ones are reduced. The
  // comparison ignores whole-cell shifts, so this does not affect the multiplicity.
  orbit[0] = x;
  if (morbit) (*morbit)[0] = *m;
  if (ptr) (*ptr)[0] = 1;
  for (int32_t j = 2; j <= n; ++j) {
    const Real_Vector_3 y = Reduce_Mod_One(Apply_Sym_Op(g.Sym_Ops[Slot(j)], x));
    bool repeat = false;
    // For x = (0.1, 0.2, 0.3) the inversion gives (0.9, 0.8, 0.7), which differs by no whole cell
    // and is added; for the origin it gives the origin again and mult stays 1.
    for (int32_t k = 1; k <= mult && !repeat; ++k) repeat = Is_Lattice_Vector(Sub(orbit[Slot(k)], y), lattice);
    if (repeat) continue;
    ++mult;
    orbit[Slot(mult)] = y;
    // The moment of a new position comes from the first operator that reaches it. Later operators
    // reaching the same position are skipped without comparing their moments.
    if (morbit) (*morbit)[Slot(mult)] = Multiply(g.MSym_Ops[Slot(j)].Rot, *m);
    if (ptr) (*ptr)[Slot(mult)] = j;
  }
}

/// The stabilizer of x: operator numbers and translations, the identity first.
void Stabilizer(const Real_Vector_3& x, const Magnetic_Space_Group_Type& g, int32_t& order, std::vector<int32_t>& ptr,
                std::vector<Real_Vector_3>& trans) {
  const int32_t n = Operator_Count(g);
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1));
  ptr.assign(room, 0);
  trans.assign(room, Real_Vector_3{});
  ptr[0] = 1;
  order = 1;
  if (n < 2) return;
  // One cell in each direction is enough for a coordinate x in [0,1) when rotated components lie
  // between -1 and 1 and translations in [0,1). For x = 0.5 the inversion gives -0.5, and the
  // shift +1 brings it back. A point far outside the cell would need larger shifts.
  for (int32_t t1 = -1; t1 <= 1; ++t1)
    for (int32_t t2 = -1; t2 <= 1; ++t2)
      for (int32_t t3 = -1; t3 <= 1; ++t3) {
        const Real_Vector_3 t{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
        for (int32_t k = 2; k <= n; ++k) {
          // The translation loops are outermost, so the result is ordered by shift first and the
          // operator numbers in ptr are not ascending in general.
          const Real_Vector_3 d = Sub(Add(Apply_Sym_Op(g.Sym_Ops[Slot(k)], x), t), x);
          if (Abs_Sum(d) > Stabilizer_Tolerance || static_cast<std::size_t>(order) >= room) continue;
          ++order;
          ptr[Slot(order)] = k;
          trans[Slot(order)] = t;
        }
      }
}

/// The constraint state of the three components (step 7).
struct Component_Ties {
  std::array<int32_t, 3> P{};          // parameter numbers
  std::array<float, 3> Mult{};         // symbol multipliers
  std::array<std::string, 3> Symbol{"a", "b", "c"};
  // This refers to the caller's moment, so Zero and Tie change that vector at once.
  Real_Vector_3& m;
  explicit Component_Ties(Real_Vector_3& moment) : m(moment) { Mult = {1.0f, 1.0f, 1.0f}; }
  void Zero(int32_t i) {
    P[Slot(i)] = 0;
    m[Slot(i)] = 0.0f;
    Mult[Slot(i)] = 0.0f;
    Symbol[Slot(i)] = "0";
  }
  /// Component j follows component i with factor q.
  void Tie(int32_t j, int32_t i, float q) {
    // Component j takes over the parameter number of i, so both are refined as one parameter; the
    // value of i must be final by then. The symbol is left to the caller.
    P[Slot(j)] = P[Slot(i)];
    m[Slot(j)] = q * m[Slot(i)];
    Mult[Slot(j)] = q;
  }
};

// N holds the averaged test vector in thousandths. Its zeros and equalities are exactly what the
// site symmetry forces, so a zero fixes a component at 0 and an equal or opposite pair is tied.
// For example (0, 0, 5000) leaves only the third component free, and (6000, 6000, 5000) ties the
// second to the first.
void Constrain(const std::array<int32_t, 3>& N, Component_Ties& c) {
  const int32_t N1 = N[0], N2 = N[1], N3 = N[2];
  if (N1 == N2 && N2 == N3) {
    c.Symbol = {"a", "a", "a"};
    if (N1 == 0) {
      for (int32_t i = 1; i <= 3; ++i) c.Zero(i);
    } else {
      c.Tie(2, 1, 1.0f);
      c.Tie(3, 1, 1.0f);
    }
  } else if (N1 == N2) {
    c.Symbol = {"a", "a", "c"};
    if (N1 == 0) {
      c.Zero(1);
      c.Zero(2);
    } else {
      c.Tie(2, 1, 1.0f);
      if (N3 == 0) {
        c.Zero(3);
        c.Symbol = {"a", "a", "0"};
      } else if (N3 == -N1) {
        c.Tie(3, 1, -1.0f);
        c.Symbol = {"a", "a", "-a"};
      }
    }
  } else if (N1 == N3) {
    c.Symbol = {"a", "b", "a"};
    if (N1 == 0) {
      c.Zero(1);
      c.Zero(3);
      c.Symbol = {"0", "b", "0"};
    } else {
      c.Tie(3, 1, 1.0f);
      if (N2 == 0) {
        c.Zero(2);
        c.Symbol = {"a", "0", "a"};
      } else if (N2 == -N1) {
        c.Tie(2, 1, -1.0f);
        c.Symbol = {"a", "-a", "a"};
      }
    }
  } else if (N2 == N3) {
    c.Symbol = {"a", "b", "b"};
    if (N2 == 0) {
      c.Zero(2);
      c.Zero(3);
      c.Symbol = {"a", "0", "0"};
    } else {
      c.Tie(3, 2, 1.0f);
      if (N1 == 0) {
        c.Zero(1);
        c.Symbol = {"0", "b", "b"};
      } else if (N1 == -N2) {
        c.Tie(1, 2, -1.0f);
        c.Symbol = {"-b", "b", "b"};
      }
    }
  } else {
    for (int32_t i = 1; i <= 3; ++i)
      if (N[Slot(i)] == 0) c.Zero(i);
    static constexpr std::array<std::array<int32_t, 2>, 3> pairs{{{1, 2}, {1, 3}, {2, 3}}};
    static constexpr std::array<const char*, 3> letters{"a", "b", "c"};
    // All three values differ here, so each pair is tested for a whole-number ratio, and the
    // component of larger size follows the smaller one. Pairs with a zero are passed over, which
    // also avoids division by zero.
    for (const auto& pr : pairs) {
      const int32_t i = pr[0], j = pr[1];
      const int32_t Ni = N[Slot(i)], Nj = N[Slot(j)];
      if (Ni == 0 || Nj == 0) continue;
      const float r = static_cast<float>(Ni) / static_cast<float>(Nj);
      // The component numbers add up to 6, so the pair 1 and 3 leaves 2.
      const int32_t other = 6 - i - j;
      if (std::fabs(r) < 1.0f) {
        // With Ni = 3500 and Nj = 7000, r is 0.5, q is 2 and 1/r matches it: j becomes twice i
        // with the symbol " 2a" when i is 1.
        const int32_t q = Nj / Ni;
        if (std::fabs(1.0f / r - static_cast<float>(q)) < 0.01f) {
          c.Tie(j, i, static_cast<float>(q));
          c.Symbol[Slot(j)] = Fortran_Write("(i2)", q) + letters[Slot(i)];
          c.Symbol[Slot(other)] = letters[Slot(other)];
        }
      } else {
        const int32_t q = Ni / Nj;
        if (std::fabs(r - static_cast<float>(q)) < 0.01f) {
          c.Tie(i, j, static_cast<float>(q));
          c.Symbol[Slot(i)] = Fortran_Write("(i2)", q) + letters[Slot(j)];
          c.Symbol[Slot(other)] = letters[Slot(other)];
        }
      }
    }
  }
}

}  // namespace

// Overloads of this name and of Magnetic_Atom_Orbit differ only in what they ask Orbit to collect;
// a null pointer switches a list off.
void Magnetic_Site_Orbit(const Real_Vector_3& x, const Magnetic_Space_Group_Type& group, int32_t& mult,
                         std::vector<Real_Vector_3>& orbit) {
  Orbit(x, nullptr, group, mult, orbit, nullptr, nullptr);
}

void Magnetic_Site_Orbit(const Real_Vector_3& x, const Magnetic_Space_Group_Type& group, int32_t& mult,
                         std::vector<Real_Vector_3>& orbit, std::vector<int32_t>& ptr) {
  Orbit(x, nullptr, group, mult, orbit, nullptr, &ptr);
}

void Magnetic_Atom_Orbit(const Real_Vector_3& x, const Real_Vector_3& m, const Magnetic_Space_Group_Type& group,
                         int32_t& mult, std::vector<Real_Vector_3>& orbit, std::vector<Real_Vector_3>& morbit) {
  Orbit(x, &m, group, mult, orbit, &morbit, nullptr);
}

void Magnetic_Atom_Orbit(const Real_Vector_3& x, const Real_Vector_3& m, const Magnetic_Space_Group_Type& group,
                         int32_t& mult, std::vector<Real_Vector_3>& orbit, std::vector<Real_Vector_3>& morbit,
                         std::vector<int32_t>& ptr) {
  Orbit(x, &m, group, mult, orbit, &morbit, &ptr);
}

// The point is passed on unreduced, so it should lie in or next to the unit cell for the shifts of
// one cell to find every operator.
void Get_Magnetic_Stabilizer(const Real_Vector_3& x, const Magnetic_Space_Group_Type& group, int32_t& order,
                             std::vector<int32_t>& ptr, std::vector<Real_Vector_3>& trans) {
  Stabilizer(x, group, order, ptr, trans);
}

// A code is ten times a parameter number plus a multiplier, with a common sign. The numbers are
// unpacked, the test vector is averaged over the stabilizer, Constrain turns the average into
// ties, and the codes are packed again. The moment m is adjusted to the ties and npar grows for
// each newly numbered component.
void Get_Magnetic_Moment_Codes(const Real_Vector_3& x, Real_Vector_3& m, const Magnetic_Space_Group_Type& group,
                               int32_t& npar, std::array<float, 3>& codes, std::optional<int32_t> order,
                               std::optional<std::span<const int32_t>> ptr,
                               std::optional<std::span<const Real_Vector_3>> trans, std::optional<int32_t> unit) {
  Clear_Magnetic_Symmetry_Error();
  Component_Ties ties(m);
  std::array<float, 3> u{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A code of 21.0 gives parameter 2 and multiplier 1. A code below 10 with a multiplier, such
    // as 1.0, has no number yet and receives the next free one.
    ties.P[i] = static_cast<int32_t>(std::fabs(codes[i]) / 10.0f);
    u[i] = std::fmod(codes[i], 10.0f);
    if (ties.P[i] == 0 && std::fabs(u[i]) > 0.01f) ties.P[i] = ++npar;
  }
  // All codes zero means that nothing is refined; the moment then stays as it is, without symmetry
  // constraints.
  if (std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) < 0.01f) return;

  // Reduction into the cell is what allows Stabilizer to look no further than one cell.
  const Real_Vector_3 xr = Reduce_Mod_One(x);
  int32_t n_stab = 1;
  std::vector<int32_t> stab_ops;
  std::vector<Real_Vector_3> stab_trans;
  if (order.has_value() && ptr.has_value() && trans.has_value()) {
    // A stabilizer holds at most one operator per element of the point group.
    n_stab = std::clamp(*order, 1, static_cast<int32_t>(std::min({ptr->size(), trans->size(), std::size_t{48}})));
    stab_ops.assign(ptr->begin(), ptr->begin() + n_stab);
    stab_trans.assign(trans->begin(), trans->begin() + n_stab);
  } else {
    Stabilizer(xr, group, n_stab, stab_ops, stab_trans);
  }

  const int32_t nops = Operator_Count(group);
  if (unit) Unit_Write(*unit, "(a,i3)", " => Magnetic stabilizer without identity, order:", n_stab);
  Real_Vector_3 S = Moment_Test_Vector;
  for (int32_t k = 2; k <= n_stab; ++k) {
    // Numbers supplied by the caller may not fit this group, so those outside the operator list
    // are skipped before indexing.
    const int32_t op = stab_ops[Slot(k)];
    if (op < 1 || op > nops) continue;
    const Real_Vector_3 image = Multiply(group.MSym_Ops[Slot(op)].Rot, Moment_Test_Vector);
    S = Add(S, image);
    if (unit) {
      const std::string sym = Slot(op) < group.Sym_Op_Texts.size() ? Trim_Text(group.Sym_Op_Texts[Slot(op)]) : "";
      const std::string msym = Slot(op) < group.MSym_Op_Texts.size() ? Trim_Text(group.MSym_Op_Texts[Slot(op)]) : "";
      Unit_Write(*unit, "(a,i2,a,t20,a,t55,a,3f8.1)", "     Operator ", k, ": ", sym, msym, image);
    }
  }
  Real_Vector_3 A = Moment_Test_Vector;
  // The mean over all images is unchanged by every operator of the stabilizer, so it shows the
  // allowed moment. A twofold axis along z sends (17, 7, 5) to (-17, -7, 5); the mean is (0, 0,
  // 5), and only the z component survives.
  if (n_stab >= 2)
    for (std::size_t i = 0; i < 3; ++i) A[i] = S[i] / static_cast<float>(n_stab);
  // Rounding to integers removes floating-point noise, so that Constrain can compare for exact
  // equality.
  const std::array<int32_t, 3> N{Nint(1000.0 * A[0]), Nint(1000.0 * A[1]), Nint(1000.0 * A[2])};

  Constrain(N, ties);

  for (std::size_t i = 0; i < 3; ++i) {
    // A component that came in without a multiplier stays unrefined, even when it is tied to a
    // refined one.
    if (std::fabs(u[i]) < 0.01f || ties.Symbol[i] == "0") {
      codes[i] = 0.0f;
      continue;
    }
    // A negative input multiplier keeps its sign; otherwise the sign of the tie decides. Parameter
    // 4 with factor 2 packs to 42, with factor -1 to -41.
    const float s = u[i] < 0.0f ? -1.0f : (ties.Mult[i] < 0.0f ? -1.0f : 1.0f);
    codes[i] = s * (10.0f * static_cast<float>(std::abs(ties.P[i])) + std::fabs(ties.Mult[i]));
  }
  if (unit) {
    Unit_Write(*unit, "(a,3f10.4)", "     Codes on Moments     : ", codes);
    Unit_Write(*unit, "(a,3(a,1x),3f7.3)", "     Codes and multipliers: ", Pad_Text(ties.Symbol[0], 4),
               Pad_Text(ties.Symbol[1], 4), Pad_Text(ties.Symbol[2], 4), ties.Mult);
    Unit_Write(*unit, "(a,3f12.4)", "     Moment_TOT vector    : ", A);
  }
}

}  // namespace orvl
