// rational_groups_subgroups.cpp
// Subgroups of a group of rational operators, each built by the group constructors:
// from one or two reduced operators extended by the centre and the centring
// translations, or from combinations of the group's own generators; and the equality
// of two groups.
#include <algorithm>

#include "library/text/fixed_text.hpp"
#include "refinement/rational_groups/rational_groups.hpp"

namespace ks {

namespace {

/// Symbol of operator number i (from 0) of g, whole and trimmed ("" when absent): a symbol
/// cut to a fixed length would be read again as another operator.
std::string Symbol_Of(const SPG_TYPE& g, std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(g.Op_Symb.size())) return std::string();
  return orvl::Trim_Text(g.Op_Symb[static_cast<std::size_t>(i)]);
}

/// Block length of the canonical list and the symbols of the centre and of the pure
/// centring translations (every translation gets room, however many there are).
struct Group_Layout {
  std::int32_t N = 0;
  bool Centric = false;
  std::string Centre;
  std::vector<std::string> Translations;
};

Group_Layout Layout_Of(const SPG_TYPE& g) {
  Group_Layout l;
  l.N = g.NumOps;
  l.Centric = g.Centred != 1;
  const std::int32_t nc = l.Centric ? 2 * l.N : l.N;
  if (l.Centric) l.Centre = Symbol_Of(g, l.N);
  for (std::int32_t k = 1; k <= g.Num_Lat; ++k) l.Translations.push_back(Symbol_Of(g, k * nc));
  return l;
}

void Reset_Records(std::vector<SPG_TYPE>& subgroups) {
  for (auto& s : subgroups) s = SPG_TYPE{};
}

}  // namespace

bool Equal_Groups(const GROUP_TYPE& a, const GROUP_TYPE& b) {
  if (a.Multip != b.Multip) return false;
  if (a.Multip < 2) return true;
  const std::int32_t na = std::min<std::int32_t>(a.Multip, static_cast<std::int32_t>(a.Op.size()));
  const std::int32_t nb = std::min<std::int32_t>(b.Multip, static_cast<std::int32_t>(b.Op.size()));
  for (std::int32_t i = 1; i < na; ++i) {
    bool found = false;
    for (std::int32_t k = 1; k < nb && !found; ++k)
      found = Equal_Symm_Oper(a.Op[static_cast<std::size_t>(i)], b.Op[static_cast<std::size_t>(k)]);
    if (!found) return false;
  }
  return true;
}

void Get_SubGroups(const SPG_TYPE& g, std::vector<SPG_TYPE>& subgroups, std::int32_t& n_sub,
                   std::optional<std::int32_t> index, orvl::Logical_Matrix_Type* member) {
  Reset_Records(subgroups);
  const Group_Layout layout = Layout_Of(g);
  const std::int32_t n = layout.N;
  const std::int32_t capacity = static_cast<std::int32_t>(subgroups.size());
  n_sub = 0;

  const auto keep_if_new = [&]() {
    if (Rational_Groups_Error()) return;
    const SPG_TYPE& candidate = subgroups[static_cast<std::size_t>(n_sub)];
    for (std::int32_t k = 0; k < n_sub; ++k)
      if (Equal_Groups(candidate, subgroups[static_cast<std::size_t>(k)])) return;
    ++n_sub;
  };
  // One try, built by `build` into the next free record; false once the list is full
  // (n_sub is then its size).
  const auto try_candidate = [&](const auto& build) {
    if (n_sub + 1 > capacity) {
      n_sub = capacity;
      return false;
    }
    build(subgroups[static_cast<std::size_t>(n_sub)]);
    keep_if_new();
    return true;
  };
  const auto try_gens = [&](const std::vector<std::string>& gens) {
    return try_candidate([&gens](SPG_TYPE& record) { Group_Constructor_Gen(gens, record); });
  };
  const auto try_text = [&](const std::string& text) {
    return try_candidate([&text](SPG_TYPE& record) { Group_Constructor_Str(text, record); });
  };

  for (std::int32_t i = 1; i < n; ++i)
    if (!try_gens({Symbol_Of(g, i)})) return;
  if (n >= 3)
    for (std::int32_t i = 1; i < n - 1; ++i)
      for (std::int32_t j = i + 1; j < n; ++j)
        if (!try_gens({Symbol_Of(g, i), Symbol_Of(g, j)})) return;
  if (layout.Centric && n_sub > 0) {
    const std::int32_t n_start = n_sub;
    for (std::int32_t k = 0; k < n_start; ++k)
      if (!try_text(orvl::Trim_Text(subgroups[static_cast<std::size_t>(k)].Generators_List) + ";" + layout.Centre))
        return;
  }
  if (!layout.Translations.empty() && n_sub > 0) {
    for (const std::string& t : layout.Translations) {
      const std::int32_t n_start = n_sub;
      for (std::int32_t k = 0; k < n_start; ++k)
        if (!try_text(orvl::Trim_Text(subgroups[static_cast<std::size_t>(k)].Generators_List) + ";" + t)) return;
    }
  }

  if (member) {
    *member = orvl::Logical_Matrix_Type(g.Multip, capacity, 0);
    const std::int32_t ng = std::min<std::int32_t>(g.Multip, static_cast<std::int32_t>(g.Op_Symb.size()));
    for (std::int32_t i = 0; i < n_sub; ++i) {
      const SPG_TYPE& s = subgroups[static_cast<std::size_t>(i)];
      const std::int32_t ns = std::min<std::int32_t>(s.Multip, static_cast<std::int32_t>(s.Op_Symb.size()));
      // An ordered scan: each operator of g is sought after the last one matched.
      std::int32_t p = 0;
      for (std::int32_t k = 0; k < ng && p < ns; ++k)
        for (std::int32_t q = p; q < ns; ++q)
          if (g.Op_Symb[static_cast<std::size_t>(k)] == s.Op_Symb[static_cast<std::size_t>(q)]) {
            (*member)(k, i) = 1;
            p = q + 1;
            break;
          }
    }
  }

  if (index) {
    std::vector<SPG_TYPE> kept;
    for (std::int32_t i = 0; i < n_sub; ++i) {
      const SPG_TYPE& s = subgroups[static_cast<std::size_t>(i)];
      if (s.Multip != 0 && g.Multip / s.Multip == *index) kept.push_back(s);
    }
    n_sub = static_cast<std::int32_t>(kept.size());
    for (std::int32_t i = 0; i < n_sub; ++i) subgroups[static_cast<std::size_t>(i)] = std::move(kept[static_cast<std::size_t>(i)]);
  }
}

void Get_SubGroups_From_Gens(const SPG_TYPE& g, std::vector<SPG_TYPE>& subgroups, std::int32_t& n_sub,
                             std::optional<std::int32_t> index) {
  Reset_Records(subgroups);
  n_sub = 0;
  if (orvl::Len_Trim(g.Generators_List) == 0) {
    Set_Rational_Groups_Error(" A list of the generators of the main group is needed!");
    return;
  }
  const Group_Layout layout = Layout_Of(g);
  SYMM_OPER_TYPE centre;
  if (layout.Centric && layout.N < static_cast<std::int32_t>(g.Op.size()))
    centre = g.Op[static_cast<std::size_t>(layout.N)];

  std::int32_t d = 0, n_gen = 0;
  std::vector<std::string> gens;
  Get_Generators_From_Str(g.Generators_List, d, n_gen, gens);
  std::vector<std::string> texts;
  for (const std::string& symbol : gens) {
    const SYMM_OPER_TYPE w = Symm_Oper_From_Symb(symbol);
    if (Rational_Groups_Error()) continue;
    if (Is_Inversion_Oper(w) || Is_Translation_Oper(w)) continue;
    texts.push_back(orvl::Trim_Text(symbol));
    if (layout.Centric && centre.Matrix.Rows == w.Matrix.Rows)
      texts.push_back(orvl::Trim_Text(Get_Symb_From_Oper(Multiply_Symm_Oper(w, centre), "xyz")));
  }
  const std::size_t m = texts.size();

  // The list of combinations is sized to what they are, extensions included.
  std::vector<std::string> combinations;
  for (std::size_t i = 0; i + 2 < m; ++i)
    for (std::size_t j = i + 1; j + 1 < m; ++j)
      for (std::size_t k = j + 1; k < m; ++k) combinations.push_back(texts[i] + ";" + texts[j] + ";" + texts[k]);
  for (std::size_t i = 0; i + 1 < m; ++i)
    for (std::size_t j = i + 1; j < m; ++j) combinations.push_back(texts[i] + ";" + texts[j]);
  for (std::size_t i = 0; i < m; ++i) combinations.push_back(texts[i]);
  const std::size_t c0 = combinations.size();
  if (c0 > 0)
    for (const std::string& t : layout.Translations)
      for (std::size_t c = 0; c < c0; ++c) combinations.push_back(combinations[c] + ";" + t);

  const std::int32_t capacity = static_cast<std::int32_t>(subgroups.size());
  for (const std::string& text : combinations) {
    if (n_sub == capacity) break;
    SPG_TYPE& candidate = subgroups[static_cast<std::size_t>(n_sub)];
    Group_Constructor_Str(text, candidate, "xyz");
    if (Rational_Groups_Error()) continue;
    if (index && (candidate.Multip == 0 || g.Multip / candidate.Multip != *index)) continue;
    bool repeated = false;
    for (std::int32_t u = 0; u < n_sub && !repeated; ++u)
      repeated = Equal_Groups(candidate, subgroups[static_cast<std::size_t>(u)]);
    if (!repeated) ++n_sub;
  }
}

}  // namespace ks
