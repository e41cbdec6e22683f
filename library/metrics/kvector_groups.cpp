// kvector_groups.cpp
// Equivalence of propagation vectors, the little group and star of k, the
// little group as a space group and the propagation-vector report.
#include "library/metrics/kvector_groups.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

/// Tolerance of the image test, that of the reflection utilities.
constexpr float Image_Tolerance = 0.0002f;

/// k.R: the row vector k times the rotation of an operator.
Real_Vector_3 Row_Times_Rotation(const Real_Vector_3& k, const Int_Matrix_3x3& r) {
  Real_Vector_3 v{};
  // k weights the rows of r, so this is the row product and not r times k. With k = (0.5, 0, 0)
  // and a first row (0, -1, 0) the image is (0, -0.5, 0).
  for (int j = 0; j < 3; ++j) v[j] = k[0] * r[0][j] + k[1] * r[1][j] + k[2] * r[2][j];
  return v;
}

Real_Vector_3 Negated(const Real_Vector_3& k) { return {-k[0], -k[1], -k[2]}; }

// Compares component by component and takes out no lattice vector: (0.5, 0, 0) and (-0.5, 0, 0)
// differ here although K_Equiv joins them in a P lattice.
bool Equal_Within(const Real_Vector_3& a, const Real_Vector_3& b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > Image_Tolerance) return false;
  return true;
}

/// Whether the integral vector (h, k, l) is a vector of the reciprocal lattice
/// of `letter`. The components are whole numbers held as reals, so that no
/// vector, however long, overflows an integer sum.
bool Reciprocal_Lattice_Vector(double h, double k, double l, char letter) {
  // std::fmod keeps the sign of x, so an odd negative sum gives -1; comparing with zero serves
  // both signs.
  const auto even = [](double x) { return std::fmod(x, 2.0) == 0.0; };
  switch (orvl::Upper_Char(letter)) {
    case 'P': return true;
    case 'A': return even(k + l);
    case 'B': return even(h + l);
    case 'C': return even(h + k);
    case 'I': return even(h + k + l);
    // (1, 0, 1) gives 0 and is accepted; (1, 0, 0) gives -1 and is refused.
    case 'R': return std::fmod(-h + k + l, 3.0) == 0.0;
    case 'F': return even(k + l) && even(h + l) && even(h + k);
    // An unlisted letter, such as the blank that stands in for an empty lattice, refuses even the
    // zero vector, so with it k is not equivalent to itself.
    default: return false;
  }
}

// The whole-number test comes first, then the centring condition. The rounding between them is
// needed because the parity tests compare exactly and would refuse a real that merely lies near a
// whole number.
bool Lattice_Difference(const Real_Vector_3& d, std::string_view lattice) {
  if (!Is_Integral_Vector(std::span<const float>(d))) return false;
  // Nearest integers, halves away from zero.
  const double h = std::round(static_cast<double>(d[0]));
  const double k = std::round(static_cast<double>(d[1]));
  const double l = std::round(static_cast<double>(d[2]));
  return Reciprocal_Lattice_Vector(h, k, l, lattice.empty() ? ' ' : lattice[0]);
}

/// The rotation of operator `op`; the zero matrix for a number outside the list.
const Int_Matrix_3x3& Rotation_Of(const Space_Group_Type& g, int32_t op) {
  static const Int_Matrix_3x3 none{};
  return op >= 1 && Slot(op) < g.Sym_Ops.size() ? g.Sym_Ops[Slot(op)].Rotation : none;
}

/// The counts of a record bounded by its arrays: a record that Build_Group_k
/// did not make may claim more than they hold.
int32_t Gk_Count(const Group_k_Type& gk) { return std::clamp(gk.Num_Gk_Ops, 0, Max_Coset_Ops); }
int32_t Star_Count(const Group_k_Type& gk) { return std::clamp(gk.Num_Star, 0, Max_Star_Arms); }

std::string Symbol_Of(const Space_Group_Type& g, int32_t op) {
  return Slot(op) < g.Op_Texts.size() ? Trim_Text(g.Op_Texts[Slot(op)]) : std::string();
}

/// The extended little group counts twice the operators of G_k when -k is in
/// the star but not equivalent to k.
int32_t Extended_Count(const Group_k_Type& gk) {
  // The doubling rests on the coset that leads to -k being as large as G_k: 4 operators in G_k
  // give 8.
  return (!gk.Minus_K_Equivalent && gk.Minus_K_In_Star) ? 2 * Gk_Count(gk) : Gk_Count(gk);
}

}  // namespace

bool K_Equiv(const Real_Vector_3& k1, const Real_Vector_3& k2, std::string_view lattice) {
  return Lattice_Difference({k1[0] - k2[0], k1[1] - k2[1], k1[2] - k2[2]}, lattice);
}

bool K_Equiv_Minus_K(const Real_Vector_3& k, std::string_view lattice) {
  return Lattice_Difference({2 * k[0], 2 * k[1], 2 * k[2]}, lattice);
}

void Build_Group_k(const Real_Vector_3& k, const Space_Group_Type& group, Group_k_Type& gk, bool extended) {
  // Clears whatever an earlier call left, since a zero entry later marks the end of a list.
  // Because k and group are references read after this point, neither may refer into gk.
  gk = Group_k_Type{};
  gk.Group = group;
  std::array<int32_t, Max_Star_Arms> filled{};  // entries already in each column
  filled.fill(1);
  gk.Num_Gk_Ops = 1;
  // Operator 1 is taken as the identity, which leaves k unchanged, so the searches below start at
  // operator 2.
  gk.Gk_Ops[0] = 1;
  gk.Coset_Ops[0][0] = 1;
  gk.Num_Star = 1;
  gk.Star_K[0] = k;
  gk.Minus_K_Equivalent = true;

  const std::string_view lattice = group.Lattice_Letter;
  const int32_t nr = group.Num_Ops;
  const auto available = static_cast<int32_t>(group.Sym_Ops.size());
  int32_t last = 0;
  // A group with inversion has -k in the star by itself. Its list is taken as nr operators
  // followed by nr products with the inversion, so operator nr + 1 supplies the image to compare
  // with k.
  if (group.Centric_Code != 1) {
    gk.Minus_K_In_Star = true;
    if (nr + 1 <= available) gk.Minus_K_Equivalent = K_Equiv(Row_Times_Rotation(k, Rotation_Of(group, nr + 1)), k, lattice);
    last = 2 * nr;
  } else {
    // The search ends at the first operator that carries k to -k. It leaves out the identity, so
    // Minus_K_In_Star can be false while Minus_K_Equivalent is true; Write_Group_k therefore tests
    // Minus_K_Equivalent first.
    for (int32_t op = 2; op <= std::min(nr, available) && !gk.Minus_K_In_Star; ++op)
      gk.Minus_K_In_Star = K_Equiv(Row_Times_Rotation(k, Rotation_Of(group, op)), Negated(k), lattice);
    gk.Minus_K_Equivalent = K_Equiv(Negated(k), k, lattice);
    last = nr;
  }
  last = std::min(last, available);

  // Sorts the operators into cosets by the image of k. In a P lattice with k = (0.5, 0, 0), an
  // image (-0.5, 0, 0) differs by a whole vector and goes to G_k, whereas (0, 0.5, 0) differs by
  // halves and opens a second arm.
  for (int32_t op = 2; op <= last; ++op) {
    const Real_Vector_3 v = Row_Times_Rotation(k, Rotation_Of(group, op));
    if (K_Equiv(v, k, lattice)) {
      if (gk.Num_Gk_Ops >= Max_Coset_Ops) continue;
      ++gk.Num_Gk_Ops;
      gk.Gk_Ops[Slot(gk.Num_Gk_Ops)] = op;
      gk.Coset_Ops[Slot(gk.Num_Gk_Ops)][0] = op;
      continue;
    }
    int32_t arm = 0;
    for (int32_t j = 1; j <= gk.Num_Star && arm == 0; ++j)
      if (K_Equiv(v, gk.Star_K[Slot(j)], lattice)) arm = j;
    if (arm > 0) {
      // A reference, so the count in filled grows. It goes on growing past Max_Coset_Ops, where
      // the guard stops the storing but not the counting.
      int32_t& c = filled[Slot(arm)];
      if (c < Max_Coset_Ops) gk.Coset_Ops[Slot(c + 1)][Slot(arm)] = op;
      ++c;
    } else if (gk.Num_Star < Max_Star_Arms) {
      ++gk.Num_Star;
      // The arm keeps the image as computed, not reduced by a lattice vector, and this first
      // operator becomes the representative of its coset. Once the star is full, further new
      // images are dropped.
      gk.Star_K[Slot(gk.Num_Star)] = v;
      gk.Coset_Ops[0][Slot(gk.Num_Star)] = op;
    }
  }

  if (!extended || gk.Minus_K_Equivalent || !gk.Minus_K_In_Star || gk.Num_Star < 2) return;
  for (int32_t j = 2; j <= gk.Num_Star; ++j) {
    // The coset of the arm equivalent to -k is appended behind G_k. Num_Gk_Ops keeps counting G_k
    // alone: with 4 operators there, the added ones take entries 5 to 8.
    if (!K_Equiv(gk.Star_K[Slot(j)], Negated(k), lattice)) continue;
    int32_t n = gk.Num_Gk_Ops;
    for (int32_t i = 1; i <= Max_Coset_Ops && n < Max_Gk_Ops; ++i) {
      const int32_t op = gk.Coset_Ops[Slot(i)][Slot(j)];
      // Operators are numbered from 1, so a zero ends the column.
      if (op == 0) break;
      gk.Gk_Ops[Slot(++n)] = op;
    }
    return;
  }
}

bool Equiv_Under_Group_k(const Real_Vector_3& k, const Real_Vector_3& h, const Group_k_Type& gk,
                         std::optional<bool> extended) {
  if (gk.Num_Gk_Ops <= 0) return false;
  const bool with_minus = extended.value_or(false) && gk.Group.Centric_Code != 2 && gk.Minus_K_Equivalent;
  const auto available = static_cast<int32_t>(gk.Group.Sym_Ops.size());
  for (int32_t i = 1; i <= Gk_Count(gk); ++i) {
    const int32_t op = gk.Gk_Ops[Slot(i)];
    // Skipped because Rotation_Of would return the zero matrix, and its zero image would match any
    // h near zero.
    if (op < 1 || op > available) continue;
    const Real_Vector_3 v = Row_Times_Rotation(k, Rotation_Of(gk.Group, op));
    // A direct comparison: an h that differs from the image by a reciprocal lattice vector does
    // not count as equivalent.
    if (Equal_Within(h, v)) return true;
    if (with_minus && Equal_Within(h, Negated(v))) return true;
  }
  return false;
}

void Space_Group_Of_Group_k(const Group_k_Type& gk, Space_Group_Type& group_out, bool extended) {
  // A reference into gk, read after group_out is reset; group_out must therefore not be gk.Group.
  const Space_Group_Type& g = gk.Group;
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(std::max(g.Multiplicity, 0)) + 2);
  group_out = Space_Group_Type{};
  // Every operator of G_k but the identity: the products with the inversion
  // among them need not follow from the others.
  const int32_t n = Gk_Count(gk);
  for (int32_t i = 2; i <= n; ++i) texts.push_back(Symbol_Of(g, gk.Gk_Ops[Slot(i)]));
  // The second coset lies in entries n + 1 to 2n. A record built without the extension has zeros
  // there, which are skipped.
  if (extended && !gk.Minus_K_Equivalent)
    for (int32_t i = n + 1; i <= 2 * n; ++i)
      if (gk.Gk_Ops[Slot(i)] != 0) texts.push_back(Symbol_Of(g, gk.Gk_Ops[Slot(i)]));
  const std::string_view letter = g.Lattice_Letter;
  const char l = letter.empty() ? ' ' : letter[0];
  // F needs two translations; its third follows, since (1/2, 1/2, 0) + (1/2, 0, 1/2) is (0, 1/2,
  // 1/2) up to a whole translation. For R, twice the given translation yields (1/3, 2/3, 2/3).
  switch (l) {
    case 'A': texts.push_back("x,y+1/2,z+1/2"); break;
    case 'B': texts.push_back("x+1/2,y,z+1/2"); break;
    case 'C': texts.push_back("x+1/2,y+1/2,z"); break;
    case 'I': texts.push_back("x+1/2,y+1/2,z+1/2"); break;
    case 'F':
      texts.push_back("x+1/2,y+1/2,z");
      texts.push_back("x+1/2,y,z+1/2");
      break;
    case 'R': texts.push_back("x+2/3,y+1/3,z+1/3"); break;
    default: break;
  }
  for (auto& t : texts) t = Pad_Text(t, 50);
  Set_SpaceGroup(" ", group_out, std::span<const std::string>(texts), static_cast<int32_t>(texts.size()), "GEN");
}

void Write_Group_k(const Group_k_Type& gk, std::optional<int> unit) {
  const int u = unit.value_or(Std_Output_Unit);
  const Space_Group_Type& g = gk.Group;
  const std::string_view lattice = g.Lattice_Letter;
  const Real_Vector_3& k = gk.Star_K[0];

  Write_Record(u, "");
  Write_Record(u, "      PROPAGATION VECTOR GROUP INFORMATION");
  Write_Record(u, "      ====================================");
  Write_Record(u, "");
  Unit_Write(u, "(a,3f8.4,a)", " => The input propagation vector is: K=(", k[0], k[1], k[2], " )");
  if (gk.Minus_K_Equivalent)
    Write_Record(u, " =>  K .. IS .. equivalent to -K, the extended little group is G(k) ");
  else if (gk.Minus_K_In_Star)
    Write_Record(u, " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) ");
  else
    Write_Record(u, " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) ");
  Write_Record(u, " => The operators following the k-vectors constitute the co-set decomposition G[Gk]");
  Write_Record(u, "    The list of equivalent k-vectors are also given on the right of operators.     ");

  const int32_t n = std::min(Extended_Count(gk), Max_Gk_Ops);
  const std::string opening = " => Numerals of the extended little group operators:  {";
  if (n >= 2) {
    // Numbers and separators alternate after the opening text, as the repeated (i3,a) of the
    // format expects; the last separator closes the brace.
    std::vector<Fortran_Item> items = Fortran_Items(opening);
    for (int32_t i = 1; i <= n; ++i) {
      items.push_back(Fortran_Items(gk.Gk_Ops[Slot(i)])[0]);
      items.push_back(Fortran_Items(std::string_view(i < n ? "," : " }"))[0]);
    }
    for (const auto& r : Fortran_Write_Records_Items("(a,48(i3,a))", items)) Write_Record(u, r);
  } else {
    Unit_Write(u, "(a,i3,a)", opening, gk.Gk_Ops[0], "}");
  }
  Unit_Write(u, "(a,i3,a)", " => The star of K is formed by the following ", gk.Num_Star, " vectors:");
  Write_Record(u, "");

  // Starts at 1 and is capped at 99 below, so that the edit descriptor has a usable width. A
  // longest symbol of 14 characters gives a14.
  std::size_t w = 1;
  for (int32_t op = 1; op <= std::min<int32_t>(g.Multiplicity, static_cast<int32_t>(g.Op_Texts.size())); ++op)
    w = std::max(w, Symbol_Of(g, op).size());
  const std::string continuation = "(a,i3,a,a" + std::to_string(std::min<std::size_t>(w, 99)) + ",a,3f8.4,a)";
  for (int32_t t = 1; t <= Star_Count(gk); ++t) {
    const Real_Vector_3& arm = gk.Star_K[Slot(t)];
    const std::string label = K_Equiv(Negated(k), arm, lattice) ? "  Eqv. -K: " : std::string(11, ' ');
    const int32_t rep = gk.Coset_Ops[0][Slot(t)];
    Write_Record(u, "");
    Unit_Write(u, "(a,a,a,3f8.4,a,i3,a,a)", label, Pad_Text("k_" + std::to_string(t), 4), " = (", arm[0], arm[1],
               arm[2], " )    Op: (", rep, ") ", Symbol_Of(g, rep));
    // Row 1 is the representative already printed with the arm. For the rest the image is computed
    // afresh from k, so it may differ from the arm by a reciprocal lattice vector.
    for (int32_t i = 2; i <= Max_Coset_Ops; ++i) {
      const int32_t op = gk.Coset_Ops[Slot(i)][Slot(t)];
      if (op == 0) break;
      const Real_Vector_3 v = Row_Times_Rotation(k, Rotation_Of(g, op));
      // The symbol as the 50-character field of the group, of which the edit
      // descriptor takes the first w characters.
      Unit_Write(u, continuation, std::string(49, ' ') + "Op: (", op, ") ", Pad_Text(Symbol_Of(g, op), 50), "  -> ( ",
                 v[0], v[1], v[2], " )");
    }
  }
  Write_Record(u, "");
  Write_Record(u, " => G_k has the following symmetry operators: ");
  Write_Record(u, "");
  for (int32_t i = 1; i <= Gk_Count(gk); ++i)
    Unit_Write(u, "(a,i3,a,i3,a,a)", "    ", i, " SYMM(", gk.Gk_Ops[Slot(i)], ") = ", Symbol_Of(g, gk.Gk_Ops[Slot(i)]));
  if (!gk.Minus_K_Equivalent && g.Centric_Code == 1) {
    Write_Record(u, "");
    Write_Record(u, " => The original space group is non-centrosymmetric and K is not equivalent to -K");
    Write_Record(u, "    If the vector k=-K does not appear within the arm of the K-vector, the propagation");
    Write_Record(u, "    vector k=-K should be included in applications where final vector components have ");
    Write_Record(u, "    to be real values.   ");
    Write_Record(u, "");
  }
}

}  // namespace orvl
