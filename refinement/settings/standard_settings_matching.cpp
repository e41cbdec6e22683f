// standard_settings_matching.cpp
// Generators in the standard order of a Laue class, the origin shift between two lists of
// generators, and the matching of a group against the standard space groups.
#include <array>
#include <iostream>
#include <optional>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/settings/standard_settings.hpp"
#include "refinement/settings/standard_settings_internal.hpp"

namespace ks {

using namespace standard_settings_detail;

namespace {

using Axis = std::array<std::int64_t, 3>;

// Compares exactly, with no rescaling and no change of sign. It relies on Get_Rotation_Axis giving
// coprime integers whose last nonzero component is positive, so {-1, 1, 0} can match while {1, -1,
// 0} cannot. A vector left empty by a failed axis search compares as false.
bool Same_Axis(const std::vector<RATIONAL>& a, const Axis& v) {
  if (a.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (a[i] != Q(v[i])) return false;
  return true;
}

/// The first operator of the given order whose axis is one of `axes` (and that turns in the
/// positive sense about it when asked); its index in ops, or nothing.
std::optional<std::size_t> Search(const std::vector<SYMM_OPER_TYPE>& ops, std::int32_t n, std::int32_t order,
                                  std::initializer_list<Axis> axes, bool positive_sense) {
  // Get_Rotations also accepts rotoinversions, so an operator of determinant -1 can be returned
  // here.
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  Get_Rotations(ops, n, order, count, idx);
  for (std::int32_t k = 0; k < count; ++k) {
    // Get_Rotations stores positions counted from 1, hence the subtraction before indexing ops.
    const auto i = static_cast<std::size_t>(idx(k, 0) - 1);
    const Rational_Matrix_Type w = Rotation_Block(ops[i].Matrix);
    // Declared afresh in each pass: Get_Rotation_Axis leaves its output alone on failure, and an
    // axis kept from the pass before could then match by mistake.
    std::vector<RATIONAL> axis;
    Get_Rotation_Axis(w, axis);
    bool along = false;
    for (const Axis& v : axes) along = along || Same_Axis(axis, v);
    if (along && (!positive_sense || Has_Positive_Rotation_Sense(w, axis))) return i;
  }
  return std::nullopt;
}

/// All operators of order 2 along c or b, in list order.
std::vector<std::size_t> Twofold_Along_C_Or_B(const std::vector<SYMM_OPER_TYPE>& ops, std::int32_t n) {
  std::int32_t count = 0;
  orvl::Int_Matrix_Type idx;
  Get_Rotations(ops, n, 2, count, idx);
  std::vector<std::size_t> found;
  // The scan stops at two hits, since the mmm branch of Get_Generators takes found[0] and found[1]
  // and nothing more.
  for (std::int32_t k = 0; k < count && found.size() < 2; ++k) {
    const auto i = static_cast<std::size_t>(idx(k, 0) - 1);
    std::vector<RATIONAL> axis;
    Get_Rotation_Axis(Rotation_Block(ops[i].Matrix), axis);
    if (Same_Axis(axis, {0, 0, 1}) || Same_Axis(axis, {0, 1, 0})) found.push_back(i);
  }
  return found;
}

// Returns void so that Get_Generators can report and leave in one statement. In the places where
// it is called n_gen is still 0, so the caller sees no generators together with the error.
void Missing_Generator(std::string_view laue) {
  Set_Standard_Settings_Error("Error in Get_Generators. The operators lack the principal rotation of the Laue class " +
                              orvl::Trim_Text(laue));
}

}  // namespace

// Picks at most three generators: principal rotation, secondary rotation, centre. Their order
// matters, because Partners and Get_Origin_Shift pair generators by position. gen comes back with
// three slots, of which just the first n_gen are filled.
void Get_Generators(std::string_view laue, const std::vector<SYMM_OPER_TYPE>& ops, std::int32_t n,
                    std::vector<SYMM_OPER_TYPE>& gen, std::int32_t& n_gen) {
  gen.assign(3, SYMM_OPER_TYPE{});
  for (SYMM_OPER_TYPE& g : gen) g.Matrix = Rational_Matrix_Type(4, 4);
  n_gen = 0;
  Clear_Standard_Settings_Error();
  n = std::min(n, static_cast<std::int32_t>(ops.size()));
  const Rational_Matrix_Type unit = orvl::Rational_Unit_Matrix(3);
  std::optional<std::size_t> centre;
  // The centre is recognised by its rotation part alone; its translation may be anything, as the
  // origin need not lie on the centre.
  for (std::int32_t i = 0; i < n && !centre; ++i)
    if (orvl::Rational_Matrices_Equal(Negated(Rotation_Block(ops[static_cast<std::size_t>(i)].Matrix)), unit))
      centre = static_cast<std::size_t>(i);

  // Principal and secondary generators; a principal search that finds nothing leaves the
  // group without its first generator and is refused, rather than giving an unset slot.
  std::optional<std::size_t> first, second;
  // With a centre present, first stays empty and the centre is the one generator. Without it the
  // identity is used, so that the list has one entry for Get_Origin_Shift, which refuses an empty
  // one.
  if (Laue_Is(laue, {"-1"})) {
    if (!centre) {
      std::int32_t count = 0;
      orvl::Int_Matrix_Type idx;
      Get_Rotations(ops, n, 1, count, idx);
      if (count > 0) first = static_cast<std::size_t>(idx(0, 0) - 1);
      if (!first) return Missing_Generator(laue);
    }
  } else if (Laue_Is(laue, {"2/m"})) {
    std::int32_t count = 0;
    orvl::Int_Matrix_Type idx;
    Get_Rotations(ops, n, 2, count, idx);
    if (count == 0) return Missing_Generator(laue);
    first = static_cast<std::size_t>(idx(0, 0) - 1);
  } else if (Laue_Is(laue, {"mmm"})) {
    const std::vector<std::size_t> found = Twofold_Along_C_Or_B(ops, n);
    if (found.size() < 2) return Missing_Generator(laue);
    first = found[0];
    second = found[1];
  } else if (Laue_Is(laue, {"4/m", "4/mmm"})) {
    // The positive sense picks one of the two fourfold rotations about c, so that two lists of the
    // same group give the same generator. Twofolds are searched without it, since their sense test
    // yields false.
    first = Search(ops, n, 4, {{0, 0, 1}}, true);
    // May find nothing, as in 4/m, which has no twofold along a. The check further down tests
    // first alone, so a missing secondary generator is accepted here and in the trigonal,
    // hexagonal and cubic branches.
    second = Search(ops, n, 2, {{1, 0, 0}}, false);
  } else if (Laue_Is(laue, {"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"})) {
    first = Search(ops, n, 3, {{0, 0, 1}}, true);
    second = Search(ops, n, 2, {{1, 1, 0}, {-1, 1, 0}}, false);
  } else if (Laue_Is(laue, {"6/m", "6/mmm"})) {
    first = Search(ops, n, 6, {{0, 0, 1}}, true);
    second = Search(ops, n, 2, {{-1, 1, 0}}, false);
  } else if (Laue_Is(laue, {"m3", "m-3", "m3m", "m-3m"})) {
    first = Search(ops, n, 4, {{0, 0, 1}}, true);
    // m-3 has no fourfold rotation, so the twofold along c takes its place as principal generator.
    if (!first) first = Search(ops, n, 2, {{0, 0, 1}}, false);
    second = Search(ops, n, 3, {{1, 1, 1}}, true);
  } else {
    Set_Standard_Settings_Error("Error in Match_Shubnikov_Group. Unknown Laue class");
    return;
  }
  // Class -1 is exempt because its first is rightly empty when a centre was found.
  if (!first && !Laue_Is(laue, {"-1"})) return Missing_Generator(laue);
  for (const std::optional<std::size_t>& k : {first, second, centre})
    if (k) gen[static_cast<std::size_t>(n_gen++)] = ops[*k];
}

// Finds the origin shift v that turns the translations of a into those of b, modulo the lattice
// spanned by the columns of p. For a rotation W it solves (W - I) v = t_b - t_a for all generators
// at once. Both lists must hold equal rotation parts at equal positions, as W is read from b
// alone. On failure found is false and shift is left as it was.
void Get_Origin_Shift(const std::vector<SYMM_OPER_TYPE>& a, const std::vector<SYMM_OPER_TYPE>& b, std::int32_t n_gen,
                      const Rational_Matrix_Type& p, std::vector<RATIONAL>& shift, bool& found) {
  found = false;
  n_gen = std::min({n_gen, static_cast<std::int32_t>(a.size()), static_cast<std::int32_t>(b.size())});
  // An empty system has no diagonal to read; a singular basis no lattice.
  if (n_gen <= 0 || orvl::Rational_Determinant(p) == 0) return;
  // The basis is widened to 4 x 4 with zero translation so that it can multiply whole operators.
  Rational_Matrix_Type m = orvl::Rational_Unit_Matrix(4);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) m(i, j) = p(i, j);
  Rational_Matrix_Type minv;
  orvl::Rational_Gauss_Jordan_Inverse(m, minv);
  const std::int32_t rows = 3 * n_gen;
  Rational_Matrix_Type s(rows, 3);
  std::vector<RATIONAL> rhs(static_cast<std::size_t>(rows));
  for (std::int32_t i = 0; i < n_gen; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    // Both operators are rewritten in the primitive basis, where lattice vectors are exactly the
    // integer vectors; "modulo the lattice" then becomes "modulo 1" in each row.
    const Rational_Matrix_Type bp = orvl::Rational_Matrix_Product(minv, orvl::Rational_Matrix_Product(b[ui].Matrix, m));
    const Rational_Matrix_Type ap = orvl::Rational_Matrix_Product(minv, orvl::Rational_Matrix_Product(a[ui].Matrix, m));
    const std::int32_t last = bp.Columns - 1;
    for (std::int32_t c = 0; c < 3; ++c) {
      const std::int32_t r = 3 * i + c;
      // Each generator fills three rows. For an inversion with t_a = (1/2, 0, 0), t_b = 0 and p
      // the unit matrix, the first row reads -2 x = -1/2, which gives x = 1/4.
      rhs[static_cast<std::size_t>(r)] = bp(c, last) - ap(c, last);
      for (std::int32_t k = 0; k < 3; ++k) s(r, k) = bp(c, k) - Q(c == k ? 1 : 0);
    }
  }
  // The coefficients are integers in a primitive basis of the lattice; anything else has
  // no solution modulo that lattice.
  orvl::Int_Matrix_Type si(rows, 3);
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t k = 0; k < 3; ++k) {
      if (!Has_Integer_Value(s(r, k))) return;
      si(r, k) = static_cast<std::int32_t>(Integer_Value(s(r, k)));
    }
  // Integral transforms D = U S V keep the congruences modulo integers.
  orvl::Int_Matrix_Type d, u, v;
  // U and V are integer matrices with integer inverses. Multiplying by U therefore maps integer
  // vectors to integer vectors, and the system splits into independent rows d(j, j) y_j = g_j
  // modulo 1.
  orvl::Integer_SmithNormalForm(si, d, u, v);
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t k = 0; k < 3; ++k)
      if (r != k && d(r, k) != 0) return;
  // g is U times the right-hand side.
  std::vector<RATIONAL> g(static_cast<std::size_t>(rows), Q(0));
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t k = 0; k < rows; ++k)
      if (u(r, k) != 0) g[static_cast<std::size_t>(r)] = g[static_cast<std::size_t>(r)] + rhs[static_cast<std::size_t>(k)] * u(r, k);
  std::vector<RATIONAL> y(3, Q(0));
  for (std::int32_t j = 0; j < 3; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    // A zero diagonal leaves y_j free, as along a polar axis. The row then holds only if g_j is
    // already an integer, and y_j stays 0.
    if (d(j, j) == 0) {
      if (!Has_Integer_Value(g[uj])) return;
    } else {
      // Other solutions differ by multiples of 1/d; one is enough, since the caller needs some
      // valid shift, not all.
      y[uj] = g[uj] / d(j, j);
    }
  }
  // Rows past the third have no unknown left in them, so they are pure consistency conditions
  // between the generators.
  for (std::size_t r = 3; r < g.size(); ++r)
    if (!Has_Integer_Value(g[r])) return;
  Rational_Matrix_Type vq(3, 3);
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) vq(i, j) = Q(v(i, j));
  // V leads from y back to primitive coordinates, and p from there to the basis in which the
  // operators were given.
  shift = orvl::Rational_Matrix_Vector_Product(p, orvl::Rational_Matrix_Vector_Product(vq, y));
  found = true;
}

// ---------------------------------------------------------------------------
// Matching against the standard space groups
// ---------------------------------------------------------------------------
namespace {

// The defaults describe an empty range: a loop from 0 to -1 does not run, and Last > 0 serves as
// the test for a known class.
struct Crystal_System_Range {
  std::int32_t First = 0, Last = -1;
  const char* Name = "";
};

Crystal_System_Range Space_Group_Range(std::string_view laue) {
  if (Laue_Is(laue, {"-1"})) return {1, 2, "triclinic"};
  if (Laue_Is(laue, {"2/m"})) return {3, 15, "monoclinic"};
  if (Laue_Is(laue, {"mmm"})) return {16, 74, "orthorhombic"};
  if (Laue_Is(laue, {"4/m", "4/mmm"})) return {75, 142, "tetragonal"};
  if (Laue_Is(laue, {"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"})) return {143, 167, "trigonal"};
  if (Laue_Is(laue, {"6/m", "6/mmm"})) return {168, 194, "hexagonal"};
  if (Laue_Is(laue, {"m3", "m-3", "m3m", "m-3m"})) return {195, 230, "cubic"};
  return {};
}

/// The group in one candidate setting: its operators carried into the setting, its reduced
/// operator count, its centre code and lattice letter, and the change of basis Y from the
/// given setting.
struct Candidate_Setting_Type {
  // Keeps the order of the given group's operators, centring copies included.
  std::vector<SYMM_OPER_TYPE> Op;
  std::int32_t NumOps = 0;
  // The value 1 means no centre; Match_Space_Group compares just this distinction with the
  // standard group.
  std::int32_t Centred = 0;
  char Lattice_Letter = ' ';
  Rational_Matrix_Type Y;
};

/// Operator of dimension 4 from the rotation block and translation of an operator of any
/// dimension (the first three coordinates).
Rational_Matrix_Type Operator_4(const Rational_Matrix_Type& x) {
  Rational_Matrix_Type o = orvl::Rational_Unit_Matrix(4);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) o(i, j) = x(i, j);
    o(i, 3) = x(i, x.Columns - 1);
  }
  return o;
}

// Builds the setting with basis Y = P M A and carries each operator over as T^-1 O T, with T the
// augmented Y. The origin is not moved here; that is left to Get_Origin_Shift.
Candidate_Setting_Type Candidate(const SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& m,
                                 const Rational_Matrix_Type& a) {
  Candidate_Setting_Type c;
  // Dividing by the number of lattice and anti-lattice translations, plus one for the zero vector,
  // leaves one operator per coset. With Multip 8, one centring vector and a centre, q = 4 and
  // NumOps = 2.
  const std::int32_t q = g.Multip / (g.Num_Lat + g.Num_aLat + 1);
  // If there is no ordinary centre, the anti-centre code decides, so an anti-centre halves the
  // count just as a centre does.
  c.Centred = g.Centred == 1 ? g.Anti_Centred : g.Centred;
  c.NumOps = c.Centred == 1 ? q : q / 2;
  const Rational_Matrix_Type x = orvl::Rational_Matrix_Product(m, a);
  c.Y = orvl::Rational_Matrix_Product(p, x);
  const Rational_Matrix_Type t = Augmented(c.Y);
  Rational_Matrix_Type tinv;
  orvl::Rational_Gauss_Jordan_Inverse(t, tinv);
  const std::int32_t multip = std::min(g.Multip, static_cast<std::int32_t>(g.Op.size()));
  c.Op.resize(static_cast<std::size_t>(multip));
  for (std::int32_t i = 0; i < multip; ++i) {
    const SYMM_OPER_TYPE& op = g.Op[static_cast<std::size_t>(i)];
    SYMM_OPER_TYPE& o = c.Op[static_cast<std::size_t>(i)];
    o.Time_Inv = op.Time_Inv;
    o.Rot_Det = op.Rot_Det;
    o.Matrix = orvl::Rational_Matrix_Product(tinv, orvl::Rational_Matrix_Product(Operator_4(op.Matrix), t));
  }
  std::string letter = " ";
  // The letter is read from M A, without P.
  Get_Lattice_Type_from_M(x, letter);
  c.Lattice_Letter = letter.empty() ? ' ' : letter[0];
  return c;
}

/// A standard group in rational form: its operators (4 x 4), generators in the standard
/// order of its Laue class and its primitive basis, built once per group.
struct Standard_Group_Type {
  std::vector<SYMM_OPER_TYPE> Gen;
  std::int32_t N_Gen = 0;
  Rational_Matrix_Type Ps;
};

// Turns the tabulated group into exact rationals and derives from it what the origin search needs.
// A false result means the error flag is set.
bool Build_Standard_Group(const orvl::Space_Group_Type& spg, Standard_Group_Type& s) {
  std::vector<SYMM_OPER_TYPE> list(static_cast<std::size_t>(spg.Multiplicity));
  for (std::size_t j = 0; j < list.size(); ++j) {
    Allocate_Symm_Oper(4, list[j]);
    const orvl::Sym_Op_Type& op = spg.Sym_Ops[j];
    for (std::int32_t r = 0; r < 3; ++r) {
      const auto ur = static_cast<std::size_t>(r);
      for (std::int32_t c = 0; c < 3; ++c) list[j].Matrix(r, c) = orvl::Rational_From_Int(op.Rotation[ur][static_cast<std::size_t>(c)]);
      list[j].Matrix(r, 3) = orvl::Rational_From_Real(op.Translation[ur]);
    }
  }
  Get_Generators(orvl::Pad_Text(spg.Laue_Class, 5), list, spg.Multiplicity, s.Gen, s.N_Gen);
  if (Standard_Settings_Error()) return false;
  SPG_TYPE gs;
  gs.Multip = spg.Multiplicity;
  gs.Op = list;
  // Num_Lattice includes the zero translation and Num_Lat does not. Hence the minus one here and
  // the j + 1 below, which skips the first centring vector.
  gs.Num_Lat = spg.Num_Lattice - 1;
  gs.Centring_Translations = Rational_Matrix_Type(3, std::max(gs.Num_Lat, 0));
  for (std::int32_t j = 0; j < gs.Num_Lat; ++j)
    for (std::int32_t i = 0; i < 3; ++i)
      gs.Centring_Translations(i, j) =
          orvl::Rational_From_Real(spg.Centring_Vectors[static_cast<std::size_t>(j + 1)][static_cast<std::size_t>(i)]);
  Get_P_Matrix(gs, s.Ps);
  return !Standard_Settings_Error();
}

/// The operators of the candidate with the rotation parts of the generators, in their
/// order; fewer than the generators when one has no partner.
std::vector<SYMM_OPER_TYPE> Partners(const Candidate_Setting_Type& c, const Standard_Group_Type& s) {
  // Translations are ignored here. Taking the first operator with the right rotation is enough,
  // because its centring copies differ by lattice vectors, which Get_Origin_Shift disregards.
  std::vector<SYMM_OPER_TYPE> matched;
  for (std::int32_t k = 0; k < s.N_Gen; ++k) {
    const Rational_Matrix_Type w = Rotation_Block(s.Gen[static_cast<std::size_t>(k)].Matrix);
    for (const SYMM_OPER_TYPE& op : c.Op)
      if (orvl::Rational_Matrices_Equal(Rotation_Block(op.Matrix), w)) {
        matched.push_back(op);
        break;
      }
  }
  return matched;
}

}  // namespace

// Tries the standard groups of the crystal system in ascending number, each against all candidate
// settings, and stops at the first that an origin shift can bring into agreement. Number, symbol
// and transformation are written to g together on success; otherwise g keeps its values and the
// error is set.
void Match_Space_Group(SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& m,
                       const std::vector<Rational_Matrix_Type>& a, std::int32_t n, bool verbose) {
  const Crystal_System_Range range = Space_Group_Range(g.Laue_Class);
  if (verbose && range.Last > 0)
    std::cout << "         => Matching representation against standard crystallographic " << range.Name
              << " space groups...\n";
  n = std::min(n, static_cast<std::int32_t>(a.size()));
  std::vector<Candidate_Setting_Type> candidates;
  // Candidates do not depend on the standard group, so they are computed once, before the loop
  // over numbers.
  for (std::int32_t k = 0; k < n && range.Last > 0; ++k)
    candidates.push_back(Candidate(g, p, m, a[static_cast<std::size_t>(k)]));

  orvl::Space_Group_Type spg;
  for (std::int32_t number = range.First; number <= range.Last; ++number) {
    std::string symbol;
    Get_HM_Standard(number, symbol);
    orvl::Reset_Space_Group(spg);
    orvl::Set_SpaceGroup(symbol, spg);
    // Built on first need, since most of its cost is wasted if the cheap comparisons of count,
    // letter and centre reject each candidate.
    std::optional<Standard_Group_Type> standard;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const Candidate_Setting_Type& c = candidates[k];
      const char letter = spg.Lattice_Letter.empty() ? ' ' : spg.Lattice_Letter[0];
      if (spg.Num_Ops != c.NumOps || letter != c.Lattice_Letter || (spg.Centric_Code == 1) != (c.Centred == 1))
        continue;
      if (!standard) {
        standard.emplace();
        if (!Build_Standard_Group(spg, *standard)) return;
      }
      const std::vector<SYMM_OPER_TYPE> matched = Partners(c, *standard);
      // A generator without a partner would shift the later ones out of position, so the setting
      // is dropped.
      if (static_cast<std::int32_t>(matched.size()) != standard->N_Gen) continue;
      if (verbose)
        std::cout << "            Trying to match space group " << orvl::Pad_Text(spg.HM_Symbol, 20) << "setting "
                  << orvl::Fortran_Write("(i2)", static_cast<std::int32_t>(k + 1));
      std::vector<RATIONAL> shift;
      bool found = false;
      // The candidate is passed first and the standard group second, so the shift leads from the
      // candidate's origin to the standard one.
      Get_Origin_Shift(matched, standard->Gen, standard->N_Gen, standard->Ps, shift, found);
      if (!found) {
        if (verbose) std::cout << "        Failed\n";
        continue;
      }
      // The shift is in coordinates of the candidate setting; multiplying by Y expresses it in the
      // given setting.
      const std::string setting = Setting_Symbol(c.Y, orvl::Rational_Matrix_Vector_Product(c.Y, shift));
      if (verbose)
        std::cout << "        Done!\n"
                  << "            Original setting --> Standard crystallographic setting: " << setting << '\n';
      g.Space_Group_Number = spg.Number;
      g.Space_Group_Symbol = orvl::Pad_Text(spg.HM_Symbol, 20);
      g.To_Standard_Space_Group = setting;
      return;
    }
  }
  // Also reached for an unknown Laue class, whose empty range skips the loop.
  Set_Standard_Settings_Error("Unable to indentify the space group");
}

}  // namespace ks
