// little_group_irreps.cpp
// The irreps of the little group of k by Zak's method: along the chain of generators, each
// irrep of the subgroup H is either extended to the next group (when it is its own conjugate
// under g, giving p irreps of the same dimension) or induced together with its conjugates
// (one irrep of p times its dimension). A lattice translation t acts as exp(2 pi i k.t).
#include "programs/tessivar/little_group/little_group.hpp"

#include <cmath>

namespace tessivar {

namespace {

// Climbs from the unit irrep of the trivial group to the irreps of Gk, one generator at a time.
// Each step reads the irreps of H from set s, writes those of the larger group into set s2 and
// then swaps the sets. The conjugation tables of the step come first; they decide by characters
// which irreps g maps onto each other, and Extend_Irrep or Induce_Irrep then builds the matrices
// coset by coset. Op_Work is scratch shared by these stages, so its positions and the order of the
// calls matter. Elements are matched by rotation, and the translations left over become phases.
int32_t Nearest_Integer(float x) { return static_cast<int32_t>(std::lround(x)); }

/// g^-1: the adjugate of R over det R, translation -R^-1 t.
Seitz_Matrix Seitz_Inverse(const Seitz_Matrix& g) {
  const auto& m = g.M;
  const int32_t det = Seitz_Determinant(g);
  // The division by det below is exact in integers only for determinant 1 or -1.
  if (det != 1 && det != -1)
    throw Tessivar_Error("A generator of the little group has a rotation of determinant " +
                         std::to_string(det));
  Seitz_Matrix inv;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices carry the sign of each cofactor, and taking the rows from j and the columns
      // from i transposes at the same time. For i = 0, j = 1 this gives m[2][1] m[0][2] - m[2][2]
      // m[0][1].
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv.M[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  // Uses the finished inverse rotation, so it must follow the loop above.
  for (int i = 0; i < 3; ++i) {
    int32_t t = 0;
    for (int q = 0; q < 3; ++q) t -= inv.M[i][q] * m[q][3];
    inv.M[i][3] = t;
  }
  inv.M[3][3] = 1;
  return inv;
}

/// The last element of H (1 .. order) with the rotation of List(pos); none is an error.
int32_t Element_With_Rotation(const Operator_List& Gk, int32_t order, const Operator_List& List,
                              int32_t pos, const std::string& what) {
  int32_t found = 0;
  for (int32_t v = 1; v <= order; ++v)
    if (Op_Block_Equal(3, List, pos, Gk, v)) found = v;
  if (found == 0)
    throw Tessivar_Error("No element of the subgroup has the rotation of " + what +
                         ": the element list is not a group");
  return found;
}

// One step of the chain, from H of order H to a group p times larger by the generator of step pos.
// i_p is the element of H with the rotation of g^p, and phi the phase of the translation by which
// g^p differs from it.
struct Step_Type {
  int32_t pos = 0, H = 0, p = 0, s = 0, s2 = 0, i_p = 0;
  float phi = 0.0f;
};

// For d = 2 and 3, finds the element of H that has the rotation of g^-(d-1) h_i g^(d-1), and the
// phase of the translation between the two. Op_Work(1) must already hold g^-1.
void Conjugation_Tables(Little_Group_Work_Type& w, const std::array<float, 3>& K,
                        const Operator_List& Gk, const Step_Type& st, int32_t gpos) {
  auto& ow = w.Op_Work;
  for (int32_t d = 2; d <= st.p; ++d) {
    if (d == 3) {
      // Position 0 receives g^-2 and position 49 g^2. The conjugates use 47 - i, that is 46 down
      // to 23 for up to 24 elements, clear of both and of the scratch position 48.
      Op4_Product(ow, 1, ow, 1, ow, 0);
      Op4_Product(Gk, gpos, Gk, gpos, ow, 49);
    }
    for (int32_t i = 1; i <= st.H; ++i) {
      if (d == 2) {
        Op4_Product(Gk, i, Gk, gpos, ow, 48);
        Op4_Product(ow, 1, ow, 48, ow, 47 - i);
      } else {
        Op4_Product(ow, 0, Gk, i, ow, 48);
        Op4_Product(ow, 48, ow, 49, ow, 47 - i);
      }
      w.Conj_Index(d, i) = Element_With_Rotation(Gk, st.H, ow, 47 - i,
                                                 "the conjugate of element " + std::to_string(i));
    }
    // Must run inside the pass for d, because the next d overwrites the same conjugates. Rounding
    // can give 24, for example from 23.9999; the code that reads the table reduces its sums modulo
    // 24.
    for (int32_t v = 1; v <= st.H; ++v)
      w.Conj_Phase(d, v) = Nearest_Integer(Phase_K_Dot_T(K, ow, 47 - v, Gk, w.Conj_Index(d, v)));
  }
}

// True when irrep e has at each tested element the character that l has at the conjugate element,
// including the translation phase.
bool Is_Conjugate(const Little_Group_Work_Type& w, const Numbered_Table<int32_t, 1>& L,
                  const Step_Type& st, int32_t c, int32_t l, int32_t e) {
  const int32_t s = st.s;
  auto test = [&](int32_t el) {
    const int32_t T = w.Conj_Index(c, el);
    if (std::fabs(w.Char_Mod(e, el, s) - w.Char_Mod(l, T, s)) >= Char_Tolerance) return false;
    // A zero character has no meaningful phase, so equal moduli settle it.
    if (std::fabs(w.Char_Mod(l, T, s)) < Char_Tolerance) return true;
    float x = std::fmod(static_cast<float>(w.Conj_Phase(c, el)) + 24.0f + w.Char_Phase(l, T, s), 24.0f);
    // Phases are cyclic: a sum of 23.99995 counts as 0 and so matches a phase of 0.
    if (24.0f - x < Char_Tolerance) x = 0.0f;
    return std::fabs(x - w.Char_Phase(e, el, s)) < Char_Tolerance;
  };
  // A character of dimension 1 is the representation itself and multiplies, so the identity and
  // the earlier generators L(0) .. L(pos - 1) decide for all of H. Traces of larger matrices do
  // not multiply, so every element is compared.
  if (w.Irrep_Dim(l, s) == 1) {
    for (int32_t q = 0; q < st.pos; ++q)
      if (!test(L(q))) return false;
  } else {
    for (int32_t el = 1; el <= st.H; ++el)
      if (!test(el)) return false;
  }
  return true;
}

// Numbers the next irrep of the set being built. Both limits are tested before the count changes.
int32_t New_Irrep(Little_Group_Work_Type& w, int32_t s2, int32_t dim) {
  const int32_t m = w.Num_Irreps(s2) + 1;
  if (m > Max_Set_Irreps)
    throw Tessivar_Error("More than " + std::to_string(Max_Set_Irreps) +
                         " irreps in a group of the chain of the little group");
  if (dim > Max_Set_Dim)
    throw Tessivar_Error("An irrep of dimension " + std::to_string(dim) + " in the chain of the " +
                         "little group: at most " + std::to_string(Max_Set_Dim) + " is possible");
  w.Num_Irreps(s2) = m;
  w.Irrep_Dim(m, s2) = dim;
  return m;
}

void Store_Polar(Little_Group_Work_Type& w, int32_t a, int32_t b, int32_t m, int32_t e, int32_t s,
                 std::complex<float> z) {
  Polar_Form_24(z, w.Irrep_Mod(a, b, m, e, s), w.Irrep_Phase(a, b, m, e, s));
}

// Builds p irreps of the same dimension by giving g the matrix U times a phase eps. The coset c H
// is filled from the one before it as D(g) D(g^(c-1) h), which relies on Gk listing g^c h_el at
// position c H + el.
void Extend_Irrep(Little_Group_Work_Type& w, const Numbered_Table<int32_t, 1>& L,
                  const Step_Type& st, int32_t l) {
  const int32_t s = st.s, s2 = st.s2, H = st.H, p = st.p;
  const int32_t d = w.Irrep_Dim(l, s);
  int32_t a0 = 1, b0 = 1;
  float psi = 0.0f;
  // In dimension 1 all matrices commute, so U = 1 serves, with entry (1, 1) and psi = 0 as
  // initialised. At the first step H is trivial and this branch is taken, so the equations below
  // have at least one generator.
  if (d == 1) {
    w.Inter_Mod(1, 1) = 1.0f;
    w.Inter_Phase(1, 1) = 0.0f;
  } else {
    Intertwining_Matrix(w, st.pos - 1, d, l, L, s, p, a0, b0, psi);
  }
  // U^p is proportional to the matrix of g^p, so one entry fixes the phase between them; (a0, b0)
  // is one where U^p is not zero.
  const float theta = w.Irrep_Phase(a0, b0, l, st.i_p, s);
  for (int32_t j = 1; j <= p; ++j) {
    const int32_t m = New_Irrep(w, s2, d);
    // From p eps + psi = theta + phi modulo 24, which has p solutions 24 / p apart. With p = 2 and
    // theta = psi = 0, phi = 0 gives 0 and 12, the factors 1 and -1; phi = 12 gives 6 and 18, the
    // factors i and -i.
    const float eps = (theta + 24.0f * static_cast<float>(j - 1) - psi + st.phi) / static_cast<float>(p);
    for (int32_t el = 1; el <= H; ++el) {
      w.Char_Mod(m, el, s2) = w.Char_Mod(l, el, s);
      w.Char_Phase(m, el, s2) = w.Char_Phase(l, el, s);
      for (int32_t a = 1; a <= d; ++a)
        for (int32_t b = 1; b <= d; ++b) {
          w.Irrep_Mod(a, b, m, el, s2) = w.Irrep_Mod(a, b, l, el, s);
          w.Irrep_Phase(a, b, m, el, s2) = w.Irrep_Phase(a, b, l, el, s);
        }
      // Reads the previous coset of the new irrep m, so the copy of H above must be complete for
      // this element.
      for (int32_t c = 1; c <= p - 1; ++c) {
        const int32_t prev = (c - 1) * H + el, cur = c * H + el;
        std::complex<float> trace = 0.0f;
        for (int32_t a = 1; a <= d; ++a)
          for (int32_t b = 1; b <= d; ++b) {
            std::complex<float> sum = 0.0f;
            for (int32_t q = 1; q <= d; ++q)
              sum += From_Polar_24(w.Inter_Mod(a, q) * w.Irrep_Mod(q, b, m, prev, s2),
                                   w.Inter_Phase(a, q) + eps + w.Irrep_Phase(q, b, m, prev, s2));
            Store_Polar(w, a, b, m, cur, s2, sum);
            if (a == b) trace += sum;
          }
        Polar_Form_24(trace, w.Char_Mod(m, cur, s2), w.Char_Phase(m, cur, s2));
      }
    }
  }
}

// Joins l and its conjugates into one irrep of dimension p d. Elements of H are block diagonal,
// and g shifts the blocks cyclically, with the matrix of g^p in the corner. For p = 2, g is ((0,
// C), (1, 0)), whose square is C on both diagonal blocks.
void Induce_Irrep(Little_Group_Work_Type& w, const Step_Type& st, int32_t l) {
  const int32_t s = st.s, s2 = st.s2, H = st.H, p = st.p;
  const int32_t d = w.Irrep_Dim(l, s);
  if (d > Max_Inter_Dim)
    throw Tessivar_Error("Cannot induce from an irrep of dimension " + std::to_string(d) +
                         ": at most " + std::to_string(Max_Inter_Dim) + " is possible");
  const int32_t D = p * d;
  for (int32_t a = 1; a <= d; ++a)
    for (int32_t b = 1; b <= d; ++b)
      w.Corner_Matrix(a, b) =
          From_Polar_24(w.Irrep_Mod(a, b, l, st.i_p, s), w.Irrep_Phase(a, b, l, st.i_p, s) + st.phi);
  const int32_t m = New_Irrep(w, s2, D);
  for (int32_t el = 1; el <= H; ++el) {
    // Conjugate 1 is the element itself without a phase, so the loop over c below treats l like
    // the others.
    w.Conj_Index(1, el) = el;
    w.Conj_Phase(1, el) = 0;
    std::complex<float> trace = 0.0f;
    for (int32_t a = 1; a <= D; ++a)
      for (int32_t b = 1; b <= D; ++b) {
        // Set s2 may still hold an irrep of an earlier step, and the blocks off the diagonal must
        // be zero.
        w.Irrep_Mod(a, b, m, el, s2) = 0.0f;
        w.Irrep_Phase(a, b, m, el, s2) = 0.0f;
      }
    for (int32_t c = 1; c <= p; ++c) {
      const int32_t t = w.Conj_Index(c, el);
      const float cp = static_cast<float>(w.Conj_Phase(c, el));
      for (int32_t a = 1; a <= d; ++a)
        for (int32_t b = 1; b <= d; ++b) {
          const int32_t A = (c - 1) * d + a, B = (c - 1) * d + b;
          w.Irrep_Mod(A, B, m, el, s2) = w.Irrep_Mod(a, b, l, t, s);
          w.Irrep_Phase(A, B, m, el, s2) = std::fmod(w.Irrep_Phase(a, b, l, t, s) + cp + 24.0f, 24.0f);
          if (a == b) trace += From_Polar_24(w.Irrep_Mod(A, B, m, el, s2), w.Irrep_Phase(A, B, m, el, s2));
        }
    }
    Polar_Form_24(trace, w.Char_Mod(m, el, s2), w.Char_Phase(m, el, s2));
    for (int32_t c = 1; c <= p - 1; ++c) {
      const int32_t prev = (c - 1) * H + el, cur = c * H + el;
      // For c from 1 to p - 1 the shift leaves no block on the diagonal, so the trace is exactly
      // zero and need not be summed.
      w.Char_Mod(m, cur, s2) = 0.0f;
      w.Char_Phase(m, cur, s2) = 0.0f;
      for (int32_t b = 1; b <= D; ++b) {
        // Block row r of the previous element moves to block row r + 1; block row 1 is the
        // corner block of g times block row p.
        for (int32_t a = 1; a <= d; ++a) {
          std::complex<float> sum = 0.0f;
          for (int32_t q = 1; q <= d; ++q)
            sum += w.Corner_Matrix(a, q) * From_Polar_24(w.Irrep_Mod((p - 1) * d + q, b, m, prev, s2),
                                                         w.Irrep_Phase((p - 1) * d + q, b, m, prev, s2));
          Store_Polar(w, a, b, m, cur, s2, sum);
        }
        for (int32_t r = 1; r <= p - 1; ++r)
          for (int32_t a = 1; a <= d; ++a)
            Store_Polar(w, r * d + a, b, m, cur, s2,
                        From_Polar_24(w.Irrep_Mod((r - 1) * d + a, b, m, prev, s2),
                                      w.Irrep_Phase((r - 1) * d + a, b, m, prev, s2)));
      }
    }
  }
}

}  // namespace

void Little_Group_Irreps(Little_Group_Work_Type& w, const std::array<float, 3>& K,
                         const Numbered_Table<int32_t, 1>& L, int32_t n_steps, int32_t N,
                         int32_t n_gen, const Operator_List& Gk, int32_t& n_reached, int32_t& set) {
  // Seeds set 1 with the unit irrep on which the first step builds.
  w.Irrep_Dim(1, 1) = 1;
  w.Char_Mod(1, 1, 1) = 1.0f;
  w.Char_Phase(1, 1, 1) = 0.0f;
  w.Num_Irreps(1) = 1;
  w.Op_Work.Clear();
  set = 1;
  if (n_gen == 0) {
    n_reached = 1;
    return;
  }
  if (n_steps < 1) return;
  if (N < 1 || N > Max_Group_Ops)
    throw Tessivar_Error("The little group has " + std::to_string(N) + " elements: at most " +
                         std::to_string(Max_Group_Ops) + " are possible");
  Step_Type st;
  st.s = 1;
  st.s2 = 2;
  for (int32_t pos = 1; pos <= n_steps; ++pos) {
    st.pos = pos;
    w.Num_Irreps(st.s2) = 0;
    // The coset of a generator starts right after the group before it. Starts 2, 3, 5 with N = 12
    // give steps from 1 to 2, 2 to 4 and 4 to 12, the last with p = 3.
    st.H = L(pos) - 1;
    const int32_t G = pos < n_steps ? L(pos + 1) - 1 : N;
    n_reached = G;
    // The lower bound on H is tested first, which keeps the divisions from meeting zero.
    if (st.H < 1 || st.H > Max_Subgroup || G % st.H != 0 || (G / st.H != 2 && G / st.H != 3))
      throw Tessivar_Error("Step " + std::to_string(pos) + " of the chain of the little group " +
                           "goes from order " + std::to_string(st.H) + " to " + std::to_string(G) +
                           ": only steps of index 2 or 3 are possible");
    st.p = G / st.H;
    const int32_t gpos = L(pos);
    w.Op_Work(1) = Seitz_Inverse(Gk(gpos));
    for (int32_t l = 1; l <= w.Num_Irreps(st.s); ++l) w.Irrep_Open(l) = 1;
    Conjugation_Tables(w, K, Gk, st, gpos);
    // Irreps are taken in order, so an open l is the lowest of its orbit; the rest of the orbit is
    // closed here and skipped later.
    for (int32_t l = 1; l <= w.Num_Irreps(st.s); ++l) {
      if (w.Irrep_Open(l) == 0) continue;
      for (int32_t c = 2; c <= st.p; ++c) {
        int32_t found = 0;
        // The search may start at l, since lower irreps belong to orbits already handled. It
        // includes l itself, which is how a self-conjugate irrep is found.
        for (int32_t e = l; e <= w.Num_Irreps(st.s); ++e)
          if (w.Irrep_Dim(e, st.s) == w.Irrep_Dim(l, st.s) && Is_Conjugate(w, L, st, c, l, e)) {
            w.Irrep_Open(e) = 0;
            found = e;
          }
        if (found == 0)
          throw Tessivar_Error("No irrep of the subgroup is conjugate to irrep " + std::to_string(l) +
                               " at step " + std::to_string(pos) + " of the chain of the little group");
        w.Conj_Irrep(c) = found;
      }
      auto& ow = w.Op_Work;
      // Leaves g^p in position 48 for either index: g^2 goes there directly for p = 2, while for p
      // = 3 it goes to 47 and is multiplied by g once more. Position 48 is scratch in
      // Conjugation_Tables, so this has to come after that call.
      Op4_Product(Gk, gpos, Gk, gpos, ow, 50 - st.p);
      if (st.p == 3) Op4_Product(Gk, gpos, ow, 47, ow, 48);
      st.i_p = Element_With_Rotation(Gk, st.H, ow, 48, "the power " + std::to_string(st.p) +
                                                           " of generator " + std::to_string(pos));
      st.phi = Phase_K_Dot_T(K, ow, 48, Gk, st.i_p);
      // The index is prime, so an orbit has either 1 or p members, and the first conjugate alone
      // decides, even for p = 3.
      if (w.Conj_Irrep(2) == l) Extend_Irrep(w, L, st, l);
      else Induce_Irrep(w, st, l);
    }
    // The group just built becomes the H of the next step, and the old set is overwritten there.
    std::swap(st.s, st.s2);
    set = st.s;
  }
}

}  // namespace tessivar
