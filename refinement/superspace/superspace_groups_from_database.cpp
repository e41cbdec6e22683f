// superspace_groups_from_database.cpp
// A superspace group record from a group of the superspace data base: its operators in the
// standard setting, extended by the centring translations of its Bravais class.
#include <algorithm>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

namespace {

using orvl::Rational_From_Int8_Pair;
using orvl::Rational_Reduce;

inline constexpr std::size_t Axis_Labels_Length = 15;
inline constexpr std::string_view Identity_Setting = "a,b,c;0,0,0";

/// The coordinate names of the symbols: the first 15 characters of the labels, "xyz" without.
std::string Symbol_Letters(std::optional<std::string_view> axis_labels) {
  const std::string labels = orvl::Trim_Text(orvl::Pad_Text(axis_labels.value_or("xyz"), Axis_Labels_Length));
  // Labels that are all blank count as missing, so the symbol writer is not handed an empty set of
  // names.
  return labels.empty() ? std::string("xyz") : labels;
}

/// "Centrosymmetric with centre at : " and the centre coordinates.
std::string Centre_Text(const std::vector<RATIONAL>& centre) {
  std::string s = "Centrosymmetric with centre at : ";
  for (std::size_t i = 0; i < centre.size(); ++i) {
    if (i > 0) s += ',';
    s += orvl::Trim_Text(orvl::Rational_To_Text(Rational_Reduce(centre[i])));
  }
  return s;
}

/// Fills the centre of symmetry from the first operator whose rotation block is -I.
void Set_Centre(SUPERSPACEGROUP_TYPE& g, std::int32_t n_ops) {
  // Op_Dim counts the homogeneous row and column too, so n is the size of the rotation block and
  // also the index of the translation column.
  const std::int32_t n = g.Op_Dim - 1;
  for (std::int32_t j = 0; j < n_ops; ++j) {
    const Rational_Matrix_Type& m = g.Op[static_cast<std::size_t>(j)].Matrix;
    bool minus_identity = true;
    for (std::int32_t r = 0; r < n && minus_identity; ++r)
      for (std::int32_t s = 0; s < n && minus_identity; ++s)
        minus_identity = orvl::Rational_Equal(m(r, s), Rational_From_Int8_Pair(r == s ? -1 : 0, 1));
    // The first match ends the search; without one, the acentric values that the caller set
    // beforehand stay in force.
    if (!minus_identity) continue;
    RATIONAL sum = Rational_From_Int8_Pair(0, 1);
    for (std::int32_t r = 0; r < n; ++r) sum = sum + m(r, n);
    if (orvl::Rational_Equal(sum, Rational_From_Int8_Pair(0, 1))) {
      g.Centred = 2;
      g.Centrosymmetry = orvl::Pad_Text("Centrosymmetric with centre at origin", Centrosymmetry_Length);
    } else {
      g.Centred = 0;
      // An inversion x -> -x + t leaves x = t/2 fixed, so a translation of 1/2 puts the centre at
      // 1/4. Centre_coord must already hold n entries, and Centre_Text reads them just after.
      for (std::int32_t r = 0; r < n; ++r) g.Centre_coord[static_cast<std::size_t>(r)] = Rational_Reduce(m(r, n) / 2);
      g.Centrosymmetry = orvl::Pad_Text(Centre_Text(g.Centre_coord), Centrosymmetry_Length);
    }
    return;
  }
}

}  // namespace

// Builds the record in a fixed order: tables, sizes, texts, centring translations, base operators,
// centre, then the centred copies. Failures are reported through Set_Superspace_Groups_Error(),
// which Build_Group tests after the call; on an early return the group is left reset.
void Set_SSG_From_Database(std::string_view db_folder, std::int32_t num, SUPERSPACEGROUP_TYPE& group, bool& ok,
                           std::string& mess, std::optional<std::string_view> axis_labels) {
  group = SUPERSPACEGROUP_TYPE{};
  Init_Group(static_cast<SPG_TYPE&>(group));
  // Taken before loading, so that tables loaded by someone else are kept and only those read here
  // are released, on failure as well as at the end.
  const bool read_here = !SSG_Tables_Loaded;
  if (read_here) {
    Load_SSG_Group(db_folder, num, ok, mess);
    if (!ok) {
      Set_Superspace_Groups_Error(mess);
      Release_SSG_Tables();
      return;
    }
  } else if (num < 1 || num > SSG_Tables.Num_Groups) {
    Set_Superspace_Groups_Error("Error in ssg_datafile: group number " + std::to_string(num) +
                                " not in the loaded database");
    return;
  }
  // A reference into the shared tables, not a copy: nothing may be read through it after
  // Release_SSG_Tables().
  const SSG_Tables_Type& t = SSG_Tables;
  const auto gi = static_cast<std::size_t>(num - 1);
  const std::int32_t c = t.Group_Class[gi];
  const auto ci = static_cast<std::size_t>(c - 1);
  // Three space dimensions, d internal ones and one for the translation column: d = 1 gives dim =
  // 5.
  const std::int32_t d = t.Class_Nq[ci], dim = d + 4, n_ops = t.Group_Nops[gi], n_cen = t.Class_Ncentring[ci];
  const std::int32_t multip = n_ops * std::max(1, n_cen);
  const std::string letters = Symbol_Letters(axis_labels);

  // Room for the centred copies is taken now, because the extension below writes by index: 8
  // operators with 2 centring vectors need 16 places.
  Allocate_Group(dim, multip, group);
  group.Standard_Setting = true;
  group.SSG_Symbol = orvl::Pad_Text(t.Group_Symbol[gi], SSG_Symbol_Length);
  group.Bravais_Class_Symbol = orvl::Pad_Text(t.Class_Symbol[ci], Bravais_Class_Symbol_Length);
  group.SSG_Number_Label = orvl::Pad_Text(t.Group_Label[gi], SSG_Number_Label_Length);
  // The parent symbol is the text before the parenthesis: "Pnma(00g)0s0" gives "Pnma". Without a
  // parenthesis it stays blank.
  const std::size_t paren = group.SSG_Symbol.find('(');
  group.Parent_Group_Symbol =
      orvl::Pad_Text(paren == std::string::npos ? "" : group.SSG_Symbol.substr(0, paren), Parent_Group_Symbol_Length);
  group.Transf_From_Parent = orvl::Pad_Text(Identity_Setting, SSG_Transformation_Length);
  group.Transf_To_Standard = orvl::Pad_Text(Identity_Setting, SSG_Transformation_Length);
  group.Centrosymmetry = orvl::Pad_Text("Acentric", Centrosymmetry_Length);
  group.Num_Q_Vectors = d;
  group.Parent_Group_Number = t.Group_Parent[gi];
  group.Bravais_Class_Number = c;

  // The zero vector is in the table's count but not in Num_Lat.
  group.Num_Lat = n_cen - 1;
  const char first = group.SSG_Symbol[0];
  // A symbol that begins with P although its class has centring translations gets Z, so the letter
  // does not claim a primitive lattice.
  group.Lattice_Symbol[0] = (group.Num_Lat > 0 && first == 'P') ? 'Z' : first;
  group.MagType = 1;
  group.Centred = 1;
  group.Num_aLat = 0;
  group.NumOps = n_ops;
  group.Multip = multip;

  const std::int32_t n = d + 3;
  const std::vector<std::int32_t>& cen = t.Class_Centring[ci];
  if (group.Num_Lat >= 1) {
    group.Centring_Translations = Rational_Matrix_Type(n, group.Num_Lat);
    for (std::int32_t l = 0; l < group.Num_Lat; ++l) {
      const auto v = static_cast<std::size_t>((l + 1) * dim);  // the zero vector comes first
      // Each vector takes dim integers, n numerators and then their common denominator: 1 1 0 0 2
      // with dim = 5 reads as 1/2, 1/2, 0, 0.
      for (std::int32_t i = 0; i < n; ++i)
        group.Centring_Translations(i, l) =
            Rational_Reduce(Rational_From_Int8_Pair(cen[v + static_cast<std::size_t>(i)], cen[v + static_cast<std::size_t>(n)]));
    }
  }
  group.Q_Vectors = orvl::Real_Matrix_Type(3, d, 0.0F);
  group.Centre_coord.assign(static_cast<std::size_t>(n), Rational_From_Int8_Pair(0, 1));

  const std::vector<std::int32_t>& ops = t.Group_Ops[gi];
  const auto dd = static_cast<std::size_t>(dim * dim);
  for (std::int32_t j = 0; j < n_ops; ++j) {
    Rational_Matrix_Type& m = group.Op[static_cast<std::size_t>(j)].Matrix;
    const std::size_t base = static_cast<std::size_t>(j) * dd;
    // The last element of the matrix doubles as the common denominator, so dividing by it also
    // turns that corner into 1.
    const std::int32_t den = ops[base + dd - 1];
    for (std::int32_t s = 0; s < dim; ++s)
      for (std::int32_t r = 0; r < dim; ++r)
        m(r, s) = Rational_Reduce(Rational_From_Int8_Pair(ops[base + static_cast<std::size_t>(r + s * dim)], den));
    group.Op_Symb[static_cast<std::size_t>(j)] = Get_Symb_From_Rational_Mat(m, letters);
  }
  // Must follow the acentric defaults, which it overwrites, and the sizing of Centre_coord, which
  // it fills.
  Set_Centre(group, n_ops);

  std::int32_t k = n_ops;
  // Block l of the copies starts at n_ops * (l + 1) and keeps the order of the base operators.
  // With 8 operators, copy j = 3 for l = 0 lands at index 11.
  for (std::int32_t l = 0; l < group.Num_Lat; ++l) {
    SYMM_OPER_TYPE tr;
    Allocate_Symm_Oper(dim, tr);
    // Only the translation column is filled, so the product with a base operator (R, t) keeps R
    // and has the translation R c + t.
    for (std::int32_t i = 0; i < n; ++i) tr.Matrix(i, n) = group.Centring_Translations(i, l);
    for (std::int32_t j = 0; j < n_ops && k < multip; ++j)
      group.Op[static_cast<std::size_t>(k++)] = Multiply_Symm_Oper(group.Op[static_cast<std::size_t>(j)], tr);
  }
  if (k != group.Multip) Set_Superspace_Groups_Error("Error extending the symmetry operators for a centred cell");
  // For a centrosymmetric group NumOps leaves out the half related by the inversion, 8 becoming 4,
  // while Multip still counts every operator.
  if (group.Centred == 0 || group.Centred == 2) group.NumOps = n_ops / 2;
  // Runs over the whole list because the centred copies get their symbols only here.
  for (std::int32_t j = 0; j < group.Multip; ++j)
    group.Op_Symb[static_cast<std::size_t>(j)] =
        Get_Symb_From_Rational_Mat(group.Op[static_cast<std::size_t>(j)].Matrix, letters);
  if (read_here) Release_SSG_Tables();
}

}  // namespace ks
