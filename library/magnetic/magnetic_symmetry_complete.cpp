// magnetic_symmetry_complete.cpp
// A magnetic space group given as a flat list of operators (as magnetic CIF files give
// it) brought to the canonical form of the module: identity first, centring translations
// and anti-translations extracted, kind and centrosymmetry found, a reduced set isolated
// and the list rebuilt from it in a fixed order with regenerated texts.
#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/magnetic/magnetic_symmetry_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace magnetic_detail;

namespace {

constexpr float Zero_Tolerance = 0.0001f;

bool Is_Zero(const Real_Vector_3& t) { return Abs_Sum(t) < Zero_Tolerance; }

/// One operator with all four of its entries.
struct Operator {
  Sym_Op_Type Op;
  MSym_Op_Type Mag;
  std::string Text, Mag_Text;
};

Operator Get(const Magnetic_Space_Group_Type& g, std::size_t i) {
  return {g.Sym_Ops[i], g.MSym_Ops[i], g.Sym_Op_Texts[i], g.MSym_Op_Texts[i]};
}

void Put(Magnetic_Space_Group_Type& g, std::size_t i, const Operator& o) {
  g.Sym_Ops[i] = o.Op;
  g.MSym_Ops[i] = o.Mag;
  g.Sym_Op_Texts[i] = o.Text;
  g.MSym_Op_Texts[i] = o.Mag_Text;
}

int32_t Sign(const MSym_Op_Type& m) { return Nint(m.Phase); }

/// Puts `exact` at position `to`, the operator held there going to position `from`.
void Exchange(Magnetic_Space_Group_Type& g, std::size_t to, std::size_t from, const Operator& exact) {
  Put(g, from, Get(g, to));
  Put(g, to, exact);
}

}  // namespace

bool Is_Translation_In_List(const Real_Vector_3& v, std::span<const Real_Vector_3> list, int32_t n, int32_t& index) {
  index = 0;
  if (Is_Integral_Vector(v)) return true;
  const int32_t m = std::min(n, static_cast<int32_t>(list.size()));
  for (int32_t i = 1; i <= m; ++i) {
    if (Is_Integral_Vector(Sub(list[Slot(i)], v))) {
      index = i;
      return true;
    }
  }
  return false;
}

void Complete_Magnetic_Group_From_Operators(Magnetic_Space_Group_Type& g) {
  const int32_t n = std::min({g.Multiplicity, static_cast<int32_t>(g.Sym_Ops.size()),
                              static_cast<int32_t>(g.MSym_Ops.size()), static_cast<int32_t>(g.Sym_Op_Texts.size()),
                              static_cast<int32_t>(g.MSym_Op_Texts.size())});
  const std::size_t N = static_cast<std::size_t>(std::max(n, 0));
  g.Group_Kind = 1;

  // Order by the size of the translations; operators of equal size keep their order.
  {
    std::vector<float> key(N);
    for (std::size_t i = 0; i < N; ++i) key[i] = Abs_Sum(g.Sym_Ops[i].Translation);
    std::vector<std::size_t> order(N);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
    std::vector<Operator> sorted;
    sorted.reserve(N);
    for (std::size_t i : order) sorted.push_back(Get(g, i));
    for (std::size_t i = 0; i < N; ++i) Put(g, i, sorted[i]);
  }

  // The identity first: an operator x,y,z with a zero translation and no time inversion.
  auto is_identity = [&](std::size_t i) {
    return g.Sym_Ops[i].Rotation == Identity_3 && Is_Zero(g.Sym_Ops[i].Translation) && Sign(g.MSym_Ops[i]) > 0;
  };
  if (N == 0 || !is_identity(0)) {
    std::size_t j = 1;
    while (j < N && !is_identity(j)) ++j;
    if (j >= N) {
      Set_Magnetic_Symmetry_Error("The identity operator is not provided in the mCIF file");
      return;
    }
    Exchange(g, 0, j, {{Identity_3, {0, 0, 0}}, {Identity_3, 1.0f}, "x,y,z", "mx,my,mz"});
  }
  // The inversion with time inversion at the origin second.
  for (std::size_t j = 1; j < N; ++j) {
    if (g.Sym_Ops[j].Rotation == Minus_Identity_3 && Is_Zero(g.Sym_Ops[j].Translation) && g.MSym_Ops[j].Phase < 0.0f) {
      Exchange(g, 1, j, {{Minus_Identity_3, {0, 0, 0}}, {Minus_Identity_3, -1.0f}, "-x,-y,-z", "-mx,-my,-mz"});
      break;
    }
  }

  Magnetic_Symmetry_Error_Record.Flag = false;
  std::vector<bool> marked(N, false);
  std::vector<Real_Vector_3> centrings, antis;
  for (std::size_t j = 1; j < N; ++j) {
    if (Sign(g.MSym_Ops[j]) < 0) g.Group_Kind = 3;
    if (g.Sym_Ops[j].Rotation != Identity_3) continue;
    (Sign(g.MSym_Ops[j]) == 1 ? centrings : antis).push_back(g.Sym_Ops[j].Translation);
    marked[j] = true;
  }
  const int32_t nL = static_cast<int32_t>(centrings.size()), nA = static_cast<int32_t>(antis.size());
  g.Lattice_Vectors.assign(1, Real_Vector_3{});
  g.Lattice_Vectors.insert(g.Lattice_Vectors.end(), centrings.begin(), centrings.end());
  g.N_Lattice_Vectors = nL + 1;
  if (nA > 0) {
    g.Group_Kind = 4;
    g.Anti_Lattice_Vectors = antis;
    g.N_Anti_Lattice_Vectors = nA;
  }
  auto centring = [&](const Real_Vector_3& t) {
    int32_t index = 0;
    return Is_Translation_In_List(t, centrings, nL, index);
  };
  auto anti = [&](const Real_Vector_3& t) {
    int32_t index = 0;
    return Is_Translation_In_List(t, antis, nA, index);
  };

  // Inversions without (P) and with (Q) time inversion.
  std::vector<std::size_t> P, Q;
  for (std::size_t j = 1; j < N; ++j)
    if (g.Sym_Ops[j].Rotation == Minus_Identity_3) (Sign(g.MSym_Ops[j]) == 1 ? P : Q).push_back(j);
  bool centric_origin = false;
  std::size_t inversion = 0;  // position of the inversion operator, 0 for none
  for (std::size_t j : P) {
    if (Is_Zero(g.Sym_Ops[j].Translation)) {
      marked[j] = true;
      centric_origin = true;
      inversion = j;
      break;
    }
  }
  const int32_t f = centric_origin ? 2 : 1;
  if (!centric_origin && !P.empty()) inversion = P.front();
  // -1' is the product of -1 and an anti-translation only when -1 itself is in the group.
  if (centric_origin)
    for (std::size_t j : Q)
      if (centring(g.Sym_Ops[j].Translation) || anti(g.Sym_Ops[j].Translation)) marked[j] = true;

  // Pairwise reduction: operator k goes when an earlier operator j (from the second) has
  // the same rotation and a translation differing by a centring or an anti-translation,
  // or, in a group centric at the origin, the opposite rotation and the translation of
  // its product with the inversion. Only operators of equal or opposite rotations are
  // compared: they are found by their rotation.
  const Real_Vector_3 tc = inversion > 0 ? g.Sym_Ops[inversion].Translation : Real_Vector_3{};
  std::map<Int_Matrix_3x3, std::vector<std::size_t>> by_rotation;
  for (std::size_t j = 1; j < N; ++j) by_rotation[g.Sym_Ops[j].Rotation].push_back(j);
  for (std::size_t k = 2; k < N; ++k) {
    if (marked[k]) continue;
    const Sym_Op_Type& b = g.Sym_Ops[k];
    for (std::size_t j : by_rotation[b.Rotation]) {
      if (j >= k) break;
      const Real_Vector_3 d = Sub(b.Translation, g.Sym_Ops[j].Translation);
      if (centring(d) || anti(d)) {
        marked[k] = true;
        break;
      }
    }
    if (marked[k] || !centric_origin) continue;
    const auto opposite = by_rotation.find(Negated(b.Rotation));
    if (opposite == by_rotation.end()) continue;
    for (std::size_t j : opposite->second) {
      if (j >= k) break;
      const Real_Vector_3 d = Sub(Sub(tc, b.Translation), g.Sym_Ops[j].Translation);
      const bool same = Sign(g.MSym_Ops[k]) == Sign(g.MSym_Ops[j]);
      if (same ? centring(d) : anti(d)) {
        marked[k] = true;
        break;
      }
    }
  }

  std::vector<Operator> reduced;
  for (std::size_t j = 0; j < N; ++j)
    if (!marked[j]) reduced.push_back(Get(g, j));
  const int32_t m0 = static_cast<int32_t>(reduced.size());
  g.N_Reduced_Ops = m0;
  const int32_t expected = (nA + 1 + nL) * f * m0;
  if (expected != n) {
    Set_Magnetic_Symmetry_Error(Fortran_Write("(2(a,i4))", " Warning! Multip=", n, " Calculated Multip: ", expected));
    return;
  }

  // Rebuild: reduced set, inversion images, anti-translated and centred copies.
  std::vector<Operator> ops = reduced;
  if (centric_origin) {
    g.Centred = 2;
    g.Centrosymmetry_Text = "Centric (-1 at origin)";
    for (const Operator& r : reduced) {
      Operator o = r;
      o.Op.Rotation = Negated(r.Op.Rotation);
      const Real_Vector_3& t = r.Op.Translation;
      o.Op.Translation = Reduce_Mod_One(Real_Vector_3{-t[0], -t[1], -t[2]});
      ops.push_back(o);
    }
  } else if (inversion > 0) {
    g.Centred = 0;
    g.Centrosymmetry_Text = "Centric (-1 not at origin)";
    g.Centre_Coord = {0.5f * tc[0], 0.5f * tc[1], 0.5f * tc[2]};
  } else {
    g.Centred = 1;
    g.Centrosymmetry_Text = "Acentric";
  }
  const std::size_t m1 = ops.size();
  for (const Real_Vector_3& a : antis)
    for (std::size_t i = 0; i < m1; ++i) {
      Operator o = ops[i];
      o.Op.Translation = Reduce_Mod_One(Add(ops[i].Op.Translation, a));
      o.Mag.Rot = Negated(ops[i].Mag.Rot);
      o.Mag.Phase = -ops[i].Mag.Phase;
      ops.push_back(o);
    }
  for (const Real_Vector_3& c : centrings)
    for (std::size_t i = 0; i < m1; ++i) {
      Operator o = ops[i];
      o.Op.Translation = Reduce_Mod_One(Add(ops[i].Op.Translation, c));
      ops.push_back(o);
    }
  if (static_cast<int32_t>(ops.size()) != n) {
    Set_Magnetic_Symmetry_Error(
        Fortran_Write("(2(a,i3))", " => Problem! the multiplicity ", n,
                      " has not been recovered, value of ng=", static_cast<int32_t>(ops.size())));
    return;
  }
  for (std::size_t i = 0; i < N; ++i) {
    Operator& o = ops[i];
    Magnetic_Op_Texts(o.Op.Rotation, o.Mag.Rot, o.Op.Translation, true, o.Text, o.Mag_Text);
    Put(g, i, o);
  }
}

}  // namespace orvl
