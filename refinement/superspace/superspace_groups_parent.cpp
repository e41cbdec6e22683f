// superspace_groups_parent.cpp
// Three-dimensional groups from superspace groups and from several space groups: the
// parent space group of a superspace group (its generators cut to their first three
// coordinates), the space group of the operators that several space groups share, and
// that of the little groups of several propagation vectors.
#include <algorithm>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

namespace {

inline constexpr std::size_t Max_Common_Operators = 192;
inline constexpr std::size_t Common_Symbol_Length = 40;
inline constexpr std::size_t Parent_Symbol_Length = 50;

/// A generator cut before its fourth coordinate and closed by the time item 1: from
/// x1,x2,x3+1/2,-x4,-1 the text x1,x2,x3+1/2,1. The cut is made after the third comma, so a
/// fourth coordinate that is not x4 (x5 in a (3+2)-dimensional group) is cut as well. A
/// generator without the additional coordinates becomes "1", which the constructor refuses.
std::string Parent_Generator(const std::string& gen, std::string_view pattern) {
  std::size_t third = std::string::npos;
  for (std::size_t p = 0, commas = 0; p < gen.size(); ++p)
    if (gen[p] == ',' && ++commas == 3) {
      third = p;
      break;
    }
  if (gen.find(pattern) == std::string::npos || third == std::string::npos) return "1";
  // The time inversion |tau| is 1 for every valid generator, and 1 when it is missing.
  std::int32_t tau = 1;
  const std::size_t last_comma = gen.rfind(',');
  std::int32_t v = 0;
  if (orvl::List_Read(std::string_view(gen).substr(last_comma + 1), v) == orvl::Iostat_OK && v != 0) tau = std::abs(v);
  return gen.substr(0, third + 1) + std::to_string(tau % 10);
}

/// The text of an operator without its time item (up to its last comma).
std::string Without_Time_Item(const std::string& symbol) {
  const std::string s = orvl::Trim_Text(symbol);
  const std::size_t c = s.rfind(',');
  return c == std::string::npos ? s : s.substr(0, c);
}

/// The group of the operators that every group of the list has, comparing symbol texts;
/// a symbol of the reference that some group lacks is reported on standard output.
void Intersect_By_Symbols(std::span<const orvl::Space_Group_Type> groups, orvl::Space_Group_Type& result) {
  orvl::Reset_Space_Group(result);
  if (groups.empty()) return;
  std::vector<std::int32_t> multiplicities;
  for (const auto& g : groups) multiplicities.push_back(g.Multiplicity);
  const auto ref = static_cast<std::size_t>(orvl::Min_Location_Int(multiplicities) - 1);
  const orvl::Space_Group_Type& reference = groups[ref];
  std::vector<std::string> list{"x,y,z"};
  const auto has = [](const orvl::Space_Group_Type& g, const std::string& text) {
    if (g.Multiplicity < 2) return false;
    const auto n = std::min(static_cast<std::size_t>(g.Multiplicity), g.Op_Texts.size());
    for (std::size_t t = 1; t < n; ++t)
      if (orvl::Trim_Text(g.Op_Texts[t]) == text) return true;
    return false;
  };
  const auto n_ref = std::min(static_cast<std::size_t>(std::max(reference.Multiplicity, 0)), reference.Op_Texts.size());
  for (std::size_t s = 1; s < n_ref && list.size() < Max_Common_Operators; ++s) {
    const std::string entry = orvl::Trim_Text(reference.Op_Texts[s].substr(0, std::min(reference.Op_Texts[s].size(), Common_Symbol_Length)));
    bool common = true;
    for (std::size_t j = 0; j < groups.size() && common; ++j)
      if (j != ref) common = has(groups[j], entry);
    if (common) {
      list.push_back(entry);
    } else {
      orvl::Write_Record(6, "  Operator: " + entry + "  Discarded  ng=" +
                                orvl::Fortran_Write("(i3)", static_cast<std::int32_t>(list.size())));
    }
  }
  orvl::Set_SpaceGroup(" ", result, std::span<const std::string>(list), static_cast<std::int32_t>(list.size()), "GEN");
}

}  // namespace

void Get_Parent_SpaceGroup(const SPG_TYPE& ssg, orvl::Space_Group_Type& spg) {
  orvl::Reset_Space_Group(spg);
  std::int32_t d = 0, n_gen = 0;
  std::vector<std::string> gens;
  Get_Generators_From_Str(orvl::Trim_Text(ssg.Generators_List), d, n_gen, gens);
  if (Rational_Groups_Error()) return;
  if (n_gen < 1 || gens.empty()) {
    Set_Rational_Groups_Error("Error in Get_Parent_SpaceGroup: the superspace group has no generators");
    return;
  }
  const std::string_view pattern = gens[0].find("x1") != std::string::npos ? "x4" : "t";
  std::string list;
  for (std::int32_t i = 0; i < n_gen && static_cast<std::size_t>(i) < gens.size(); ++i)
    list += orvl::Trim_Text(Parent_Generator(orvl::Trim_Text(gens[static_cast<std::size_t>(i)]), pattern)) + ";";

  SUPERSPACEGROUP_TYPE w;
  Group_Constructor_Str(list, w);
  if (Rational_Groups_Error()) return;

  spg.Num_Generators = n_gen;
  spg.Num_Lattice = w.Num_Lat + 1;
  spg.Centring_Vectors.assign(static_cast<std::size_t>(spg.Num_Lattice), orvl::Real_Vector_3{});
  for (std::int32_t j = 0; j < w.Num_Lat && j < w.Centring_Translations.Columns; ++j)
    for (std::int32_t r = 0; r < 3; ++r)
      spg.Centring_Vectors[static_cast<std::size_t>(j + 1)][static_cast<std::size_t>(r)] =
          orvl::Rational_To_Real(w.Centring_Translations(r, j));
  spg.Num_Ops = w.NumOps;
  spg.Centric_Code = w.Centred;
  // The text that goes with the code, as the keyword set-up writes it.
  spg.Centrosymmetry = w.Centred == 1 ? "Acentric" : "Centrosymmetric";
  for (std::size_t r = 0; r < 3 && r < w.Centre_coord.size(); ++r)
    spg.Centre_Coord[r] = orvl::Rational_To_Real(w.Centre_coord[r]);
  spg.Multiplicity = w.Multip;
  const auto m = static_cast<std::size_t>(std::max(w.Multip, 0));
  spg.Sym_Ops.assign(m, orvl::Sym_Op_Type{});
  spg.Op_Texts.assign(m, std::string());
  for (std::size_t i = 0; i < m && i < w.Op.size(); ++i) {
    if (i < w.Op_Symb.size()) spg.Op_Texts[i] = Without_Time_Item(w.Op_Symb[i]).substr(0, Parent_Symbol_Length);
    const Rational_Matrix_Type& mat = w.Op[i].Matrix;
    for (std::int32_t r = 0; r < 3; ++r) {
      for (std::int32_t c = 0; c < 3; ++c)
        spg.Sym_Ops[i].Rotation[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
            orvl::Rational_To_Int(mat(r, c));
      spg.Sym_Ops[i].Translation[static_cast<std::size_t>(r)] = orvl::Rational_To_Real(mat(r, 3));
    }
  }
}

void Common_SpaceGroup(std::span<const orvl::Space_Group_Type> groups, orvl::Space_Group_Type& result) {
  Intersect_By_Symbols(groups, result);
}

void Common_Kvector_Group(const orvl::Space_Group_Type& parent, std::int32_t nk, const orvl::Real_Matrix_Type& vectors) {
  Clear_Superspace_Groups_Error();
  const std::int32_t n = std::min(nk, vectors.Columns);
  if (n < 1) return;
  std::vector<orvl::Space_Group_Type> groups(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    orvl::Group_k_Type gk;
    const orvl::Real_Vector_3 k{vectors(0, i), vectors(1, i), vectors(2, i)};
    orvl::Build_Group_k(k, parent, gk, true);
    orvl::Space_Group_Of_Group_k(gk, groups[static_cast<std::size_t>(i)], true);
    orvl::Write_SpaceGroup_Info(groups[static_cast<std::size_t>(i)], 6, true);
  }
  orvl::Space_Group_Type result;
  if (n > 1) {
    Intersect_By_Symbols(groups, result);
  } else {
    result = groups[0];
  }
  orvl::Write_SpaceGroup_Info(result, 6, true);
}

}  // namespace ks
