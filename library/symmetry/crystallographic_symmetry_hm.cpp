// crystallographic_symmetry_hm.cpp
// The Hermann-Mauguin symbol interpreter: a symbol written with blanks between its
// parts ("P 21/c", "I 41/a m d") is read into a matrix of symmetry directions, checked,
// classified by crystal system and turned into its reduced operator list by fixed
// rules per crystal system that follow the origin conventions of the generator table.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/symmetry/crystallographic_symmetry_internal.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace symmetry_detail;

namespace {

constexpr std::string_view Accepted_Characters = "123456ABCDMNP/- ";
constexpr std::string_view Digit_Characters = "123456";
constexpr std::string_view Plane_Characters = "ABCDMN";

bool Is_Digit_Char(char c) { return Digit_Characters.find(c) != std::string_view::npos; }
bool Is_Plane_Char(char c) { return Plane_Characters.find(c) != std::string_view::npos; }

const std::string Same_Direction = std::string("\r") + " within the same symmetry direction";

}  // namespace

// ---------------------------------------------------------------------------
// Spellings of a symbol
// ---------------------------------------------------------------------------
namespace {

/// The words of a symbol in upper case: subscripts written "4_2" or "4(2)" as digits.
std::vector<std::string> Symbol_Words(std::string_view symbol) {
  std::string text;
  for (char c : Upper_Case(symbol))
    if (c != '_' && c != '(' && c != ')') text += c;
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t j = std::min(text.find(' ', i), text.size());
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

/// "21/c" becomes "c": the plane of an axis-and-plane word (not of "1/a", which is no
/// word of a full symbol).
std::string Plane_Only(const std::string& word) {
  const std::size_t slash = word.find('/');
  return slash == std::string::npos || word[0] == '1' ? word : word.substr(slash + 1);
}

/// The short symbol of a full one ("P 2/m 2/m 2/m" is "P m m m", "F 4/m -3 2/m" is
/// "F m -3 m", "P 63/m 2/m 2/c" is "P 63/m m c"), blanks removed.
std::string Short_Of_Full(const std::vector<std::string>& words) {
  std::string packed = words.empty() ? std::string() : words[0];
  const std::size_t n = words.size();
  const bool cubic = n >= 3 && (words[2] == "-3" || words[2] == "3");
  const bool orthorhombic = n == 4 && words[1][0] == '2';
  for (std::size_t k = 1; k < n; ++k) {
    const bool keep_axis = k == 1 && !cubic && !orthorhombic;
    packed += keep_axis ? words[k] : Plane_Only(words[k]);
  }
  return packed;
}

/// First row of the settings table whose symbol, blanks removed, is `key`; -1 when none.
/// The symbols of the table never change, so their packed forms are indexed once.
int32_t Row_Of_Packed(const std::string& key) {
  static const std::unordered_map<std::string, int32_t> packed = [] {
    std::unordered_map<std::string, int32_t> p;
    // emplace keeps the first row of a symbol.
    for (int32_t row = 1; row <= Spgr_Info_Count; ++row) p.emplace(Trim_Text(Remove_Blanks(Spgr_Info_Row(row).HM_Symbol)), row);
    return p;
  }();
  const auto it = packed.find(key);
  return it == packed.end() ? -1 : it->second;
}

/// Symbols that the settings table writes otherwise: the bca setting of C c c m (No. 66)
/// is B b m b, which the table holds as B A M B.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> Table_Spellings = {{
    {"B B M B", "B A M B"},
}};

}  // namespace

namespace {

/// The spellings of a symbol that the settings table may hold, the suffix code apart, and
/// whether each writes a double glide e as one of its glides.
struct Symbol_Spellings {
  std::string code;
  std::vector<std::string> spellings;
  std::vector<bool> of_double_glide;
};

Symbol_Spellings Spellings_Of(std::string_view symbol) {
  Symbol_Spellings out;
  std::string text(symbol);
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    out.code = Upper_Case(Trim_Text(Remove_Blanks(text.substr(colon + 1))));
    text = text.substr(0, colon);
  }
  const std::vector<std::string> words = Symbol_Words(text);
  if (words.empty() || words[0].empty()) return out;
  std::string packed;
  for (const auto& w : words) packed += w;
  std::vector<std::string>& spellings = out.spellings;
  spellings = {packed, Short_Of_Full(words)};
  out.of_double_glide.assign(spellings.size(), false);
  // The double glide e of the newer symbols ("C m c e") is written a, b or c in the table;
  // it stands only in groups of base-centred lattices.
  const bool base_centred = std::string_view("ABC").find(packed[0]) != std::string_view::npos;
  for (std::size_t k = 0, n = base_centred ? spellings.size() : 0; k < n; ++k) {
    if (spellings[k].find('E', 1) == std::string::npos) continue;
    for (char glide : {'A', 'B', 'C'}) {
      std::string s = spellings[k];
      for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] == 'E') s[i] = glide;
      spellings.push_back(s);
      out.of_double_glide.push_back(true);
    }
  }
  for (std::size_t k = 0, n = spellings.size(); k < n; ++k)
    for (const auto& [symbol_spelling, table_spelling] : Table_Spellings)
      if (spellings[k] == Trim_Text(Remove_Blanks(symbol_spelling))) {
        spellings.emplace_back(Trim_Text(Remove_Blanks(table_spelling)));
        out.of_double_glide.push_back(out.of_double_glide[k]);
      }
  return out;
}

/// The rows the spellings find with the code (or without it, `plain`): the first one
/// that writes no double glide, else every one that writes one, in the table's order.
std::vector<int32_t> Rows_Of_Spellings(const Symbol_Spellings& s, bool plain) {
  std::vector<int32_t> rows;
  for (std::size_t k = 0; k < s.spellings.size(); ++k) {
    const int32_t row = Row_Of_Packed(plain || s.code.empty() ? s.spellings[k] : s.spellings[k] + ":" + s.code);
    if (row <= 0) continue;
    if (!s.of_double_glide[k]) return {row};
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

/// The rows a symbol names (several for a double glide e that names more than one
/// setting, the first of them in the table's order first); none when it names none.
std::vector<int32_t> Rows_Of_Symbol(std::string_view symbol) {
  if (Spgr_Info_Table.empty()) Set_Spgr_Info_Table();
  const Symbol_Spellings s = Spellings_Of(symbol);
  if (s.spellings.empty()) return {};
  std::vector<int32_t> rows = Rows_Of_Spellings(s, false);
  // The second origin choice and hexagonal axes are the settings without a suffix.
  if (rows.empty() && (s.code == "2" || s.code == "H")) rows = Rows_Of_Spellings(s, true);
  return rows;
}

}  // namespace

int32_t HM_Setting_Row(std::string_view symbol) {
  // The table's contents never change once it is filled. A double glide e that names
  // two settings (B b e b: B b c b and B b a b) names the first of the International
  // Tables' order of settings, as cctbx reads it.
  const std::vector<int32_t> rows = Rows_Of_Symbol(symbol);
  return rows.empty() ? -1 : rows.front();
}

std::vector<int32_t> Other_Double_Glide_Rows(std::string_view symbol) {
  std::vector<int32_t> others;
  // Only a spelling with a double glide e names more than one row: a symbol without one
  // (nearly every symbol a file gives) is told by its letters alone.
  if (symbol.find_first_of("eE") == std::string_view::npos) return others;
  const std::vector<int32_t> rows = Rows_Of_Symbol(symbol);
  if (rows.size() < 2) return others;
  // A setting of the same operators (B b c b and B b a b in origin choice 1) is the same
  // group: only those of other operators are another reading of the symbol.
  const auto operators = [](int32_t row) {
    Space_Group_Type g;
    Set_SpaceGroup(Trim_Text(Spgr_Info_Row(row).Hall_Symbol), g, std::nullopt, std::nullopt, "HAL");
    std::vector<std::string> texts(g.Op_Texts.begin(), g.Op_Texts.begin() + std::min<std::ptrdiff_t>(g.Multiplicity, static_cast<std::ptrdiff_t>(g.Op_Texts.size())));
    for (std::string& t : texts) t = Trim_Text(t);
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  const Error_Kept_In_Scope kept(Symmetry_Error_Record);
  const std::vector<std::string> taken = operators(rows.front());
  for (std::size_t k = 1; k < rows.size(); ++k)
    if (operators(rows[k]) != taken) others.push_back(rows[k]);
  return others;
}

std::string symmetry_detail::Symbol_Of_Tables(const std::string& table_symbol) {
  for (const auto& [symbol_spelling, table_spelling] : Table_Spellings)
    if (Upper_Case(Strip_Text(table_symbol)) == table_spelling) return std::string(symbol_spelling);
  return table_symbol;
}

// ---------------------------------------------------------------------------
// Syntax checks
// ---------------------------------------------------------------------------
void Check_HM_Symbol(const HM_Symbol_Matrix& s) {
  // A symbol that passes leaves no text at all.
  Symmetry_Error_Record.Flag = false;
  Symmetry_Error_Record.Text.clear();
  for (std::size_t d = 0; d < 3; ++d) {
    for (std::size_t p = 0; p < 4; ++p) {
      const char c = s[d][p];
      if (Accepted_Characters.find(c) == std::string_view::npos) {
        Set_Symmetry_Error(std::string(" The symbol: ") + c + " is not allowed");
        return;
      }
      if (c == '5' && p == 0) {
        Set_Symmetry_Error(" The fivefold axis is not allowed");
        return;
      }
    }
  }
  for (std::size_t d = 0; d < 3; ++d) {
    for (std::size_t p = 0; p < 3; ++p) {
      const char c = s[d][p];
      if (c == ' ') continue;
      for (std::size_t q = p + 1; q < 4; ++q) {
        if (s[d][q] == c) {
          Set_Symmetry_Error(std::string(" The symbol: ") + c +
                             " has been repeated within the same symmetry direction");
          return;
        }
      }
      if (Is_Digit_Char(c) && Is_Plane_Char(s[d][p + 1])) {
        Set_Symmetry_Error(" A rotation axis cannot be immediately followed by a plane" + Same_Direction);
        return;
      }
      if (Is_Plane_Char(c) && Is_Digit_Char(s[d][p + 1])) {
        Set_Symmetry_Error(" A mirror plane cannot be immediately followed by a rotation axis" + Same_Direction);
        return;
      }
    }
  }
  for (std::size_t d = 0; d < 3; ++d) {
    if (std::count_if(s[d].begin(), s[d].end(), Is_Plane_Char) > 1) {
      Set_Symmetry_Error(" There is more than one plane within the same symmetry direction");
      return;
    }
  }
  for (std::size_t d = 0; d < 3; ++d) {
    if (std::count_if(s[d].begin(), s[d].end(), Is_Digit_Char) > 1 &&
        static_cast<unsigned char>(s[d][0]) < static_cast<unsigned char>(s[d][1])) {
      Set_Symmetry_Error(std::string(" Screw axis: ") + s[d][0] + " " + s[d][1] + " not allowed");
      return;
    }
  }
}

void Reduce_Op_Translations(int32_t n, int32_t centre_flag, std::vector<Real_Vector_3>& translations,
                            int32_t& centre_code) {
  Reduce_Op_Translations(n, centre_flag, translations);
  centre_code = 2 - centre_flag;
}

void Reduce_Op_Translations(int32_t n, int32_t /*centre_flag*/, std::vector<Real_Vector_3>& translations) {
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), translations.size());
  for (std::size_t i = 0; i < count; ++i) translations[i] = Reduced(translations[i]);
}

// ---------------------------------------------------------------------------
// The interpreter
// ---------------------------------------------------------------------------
namespace {

constexpr float Half = 0.5f;
constexpr float Quarter = 0.25f;
constexpr float Three_Quarters = 0.75f;

/// Working data of one interpretation.
struct HM_Work {
  HM_Symbol_Matrix s{};
  int32_t directions = -1;  // -1 before the lattice letter, then the words read (at most 3)
  int32_t centre_flag = 1;  // 1 no inversion, 0 inversion at the origin
  char lattice = ' ';
  std::vector<Int_Matrix_3x3>* rot = nullptr;
  std::vector<Real_Vector_3>* tra = nullptr;
  int32_t num_ops = 1;
  Int_Matrix_3x3 doubling_matrix{};
  Real_Vector_3 doubling_translation{};
  int32_t nx = 0;

  /// Character in direction d, position p (both from 1).
  char S(int d, int p) const { return s[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)]; }
  bool Direction_Has(int d, char c) const {
    for (int p = 1; p <= 4; ++p)
      if (S(d, p) == c) return true;
    return false;
  }
  Int_Matrix_3x3& R(int entry) { return (*rot)[Slot(entry)]; }
  Real_Vector_3& T(int entry) { return (*tra)[Slot(entry)]; }
  /// Component k (from 1) of the translation of entry i.
  float& t(int k, int entry) { return T(entry)[Slot(k)]; }
  bool Acentric() const { return centre_flag == 1; }
};

Int_Matrix_3x3 Diagonal(int a, int b, int c) { return {{{a, 0, 0}, {0, b, 0}, {0, 0, c}}}; }

/// The two-fold rotation along axis d (from 1).
Int_Matrix_3x3 Twofold(int d) {
  Int_Matrix_3x3 m = Diagonal(-1, -1, -1);
  m[Slot(d)][Slot(d)] = 1;
  return m;
}

/// The reflection across the plane normal to axis d (from 1).
Int_Matrix_3x3 Reflection(int d) { return Negated(Twofold(d)); }

/// Split of the symbol into its lattice letter and the symbol matrix.
bool Split_Symbol(HM_Work& w, const std::string& buffer, int32_t& lattice_index, std::string_view symbol) {
  static constexpr std::string_view letters = "PABCFIR";
  static constexpr int32_t indices[7] = {1, 2, 3, 4, 7, 5, 6};
  int32_t position = 0;
  for (std::size_t i = 0; i < Len_Trim(buffer); ++i) {
    const char c = buffer[i];
    if (c == ' ') {
      position = 0;
      continue;
    }
    if (w.directions < 0) {
      const std::size_t k = letters.find(c);
      if (k == std::string_view::npos) break;
      lattice_index = indices[k];
      w.lattice = c;
      w.directions = 0;
      continue;
    }
    if (position == 0) w.directions = std::min(w.directions + 1, 3);
    position = std::min(position + 1, 4);
    w.s[Slot(w.directions)][Slot(position)] = c;
    if (c == '/') w.centre_flag = 0;
  }
  if (w.directions < 0) {
    Set_Symmetry_Error(" Wrong space-group symbol: " +
                       Trim_Text(symbol.substr(0, std::min<std::size_t>(symbol.size(), 20))));
    return false;
  }
  return true;
}

/// Crystal system from where the digits 3, 4 and 6 stand; moves a short monoclinic
/// symbol to the b direction.
int32_t Crystal_System_Of_Symbol(HM_Work& w) {
  for (int p = 1; p <= 4; ++p) {
    if (w.S(2, p) == '3') return 7;
    if (w.S(1, p) == '3') return 5;
    if (w.S(1, p) == '6') return 6;
    if (w.S(1, p) == '4') return 4;
  }
  if (w.directions < 2) {
    if (w.S(1, 1) == '1' || w.S(1, 1) == '-') return 1;
    w.s[1] = w.s[0];
    w.s[0] = {' ', ' ', ' ', ' '};
    w.s[0][0] = '1';
    w.s[2][0] = '1';
    return 2;
  }
  if (w.S(1, 1) == '1' || w.S(2, 1) == '1') return 2;
  return 3;
}

void Monoclinic(HM_Work& w) {
  w.num_ops = 2;
  int u = 0;
  if (w.S(3, 1) != '1') u = 3;
  else if (w.S(2, 1) != '1') u = 2;
  else if (w.S(1, 1) != '1') u = 1;
  if (u == 0) {
    w.R(2) = Identity_3x3();
  } else {
    w.R(2) = (w.S(u, 1) == '2') ? Twofold(u) : Reflection(u);
  }
  w.T(2) = {0, 0, 0};
  for (int d = 1; d <= 3; ++d) {
    if (w.S(d, 1) == '2' && w.S(d, 2) == '1') w.t(d, 2) = Half;
    for (int p = 1; p <= 4; ++p) {
      switch (w.S(d, p)) {
        case 'A': w.t(1, 2) = Half; break;
        case 'B': w.t(2, 2) = Half; break;
        case 'C': w.t(3, 2) = Half; break;
        case 'N':
          for (int k = 1; k <= 3; ++k)
            if (k != d) w.t(k, 2) = Half;
          break;
        default: break;
      }
    }
  }
}

bool Near(float a, float b) { return std::fabs(a - b) < Symmetry_Tolerance; }

void Orthorhombic_Acentric_Planes(HM_Work& w) {
  int a = 0;
  for (int d = 3; d >= 1 && a == 0; --d)
    if (Determinant(w.R(d + 1)) == 1) a = d;
  const auto mn = [&](int d1, int d2) { return w.S(d1, 1) == 'M' && w.S(d2, 1) == 'N'; };
  const bool special = mn(1, 2) || mn(2, 3) || mn(3, 1);
  for (int k = 1; k <= 3; ++k) {
    const float sum = w.t(k, 2) + w.t(k, 3) + w.t(k, 4);
    if (std::fabs(sum) < Symmetry_Tolerance || std::fabs(sum - 1.0f) < Symmetry_Tolerance) continue;
    if (special) {
      if (k == 1) w.t(1, 4) = Half;
      if (k == 2) w.t(2, 2) = Half;
      if (k == 3) w.t(3, 3) = Half;
      continue;
    }
    for (int d = 1; d <= 3; ++d) {
      if (d == a) continue;
      if (!Near(w.t(k, d + 1), Half)) w.t(k, d + 1) = Half;
    }
  }
}

void Orthorhombic_Acentric_Rotations(HM_Work& w) {
  const float sum = w.t(1, 2) + w.t(2, 3) + w.t(3, 4);
  if (std::fabs(sum) < Symmetry_Tolerance) return;
  if (sum > 1.0f) {
    w.t(2, 2) = w.t(3, 3) = w.t(1, 4) = Half;
  } else if (sum > Half) {
    if (std::fabs(w.t(1, 2)) < 0.000001f) w.t(3, 3) = w.t(2, 4) = Half;
    if (std::fabs(w.t(2, 3)) < 0.000001f) w.t(1, 4) = w.t(3, 2) = Half;
    if (std::fabs(w.t(3, 4)) < 0.000001f) w.t(2, 2) = w.t(1, 3) = Half;
  } else {
    if (std::fabs(w.t(1, 2)) >= Symmetry_Tolerance) w.t(1, 4) = Half;
    if (std::fabs(w.t(2, 3)) >= Symmetry_Tolerance) w.t(2, 2) = Half;
    if (std::fabs(w.t(3, 4)) >= Symmetry_Tolerance) w.t(3, 3) = Half;
  }
}

void Orthorhombic_Centric(HM_Work& w) {
  const auto sum_of = [&](int k, int e1, int e2) {
    const float s = w.t(k, e1) + w.t(k, e2);
    return Near(s, 1.0f) ? 0.0f : s;
  };
  w.t(1, 2) = sum_of(1, 3, 4);
  w.t(2, 3) = sum_of(2, 2, 4);
  w.t(3, 4) = sum_of(3, 2, 3);

  int normal = 0;
  switch (w.lattice) {
    case 'A': normal = 1; break;
    case 'B': normal = 2; break;
    case 'C': normal = 3; break;
    case 'I': break;
    default: return;
  }
  const bool marks[3] = {w.Direction_Has(1, 'M'), w.Direction_Has(2, 'M'), w.Direction_Has(3, 'M')};
  const int c = static_cast<int>(marks[0]) + static_cast<int>(marks[1]) + static_cast<int>(marks[2]);
  Real_Vector_3 v{Quarter, Quarter, Quarter};
  if (w.lattice == 'I') {
    if (c != 2) return;
  } else {
    if ((c != 1 && c != 2) || marks[Slot(normal)]) return;
    v[Slot(normal)] = 0.0f;
  }
  for (int e = 1; e <= 4; ++e) {
    const Int_Matrix_3x3& r = w.R(e);
    for (int i = 0; i < 3; ++i) {
      float x = w.T(e)[i];
      for (int j = 0; j < 3; ++j) x += (static_cast<float>(i == j) - static_cast<float>(r[i][j])) * v[j];
      if (x > 1.0f) x -= 1.0f;
      if (x < 0.0f) x += 1.0f;
      w.T(e)[i] = x;
    }
  }
}

void Orthorhombic(HM_Work& w) {
  w.num_ops = 4;
  int s = 1;
  if (w.S(1, 1) != '2' && w.S(2, 1) != '2' && w.S(3, 1) != '2') {
    w.centre_flag = 0;
    s = -1;
  }
  bool diamond = false;
  for (int d = 1; d <= 3; ++d) {
    const Int_Matrix_3x3 r = (w.S(d, 1) == '2') ? Twofold(d) : Reflection(d);
    w.R(d + 1) = (s == 1) ? r : Negated(r);
    w.T(d + 1) = {0, 0, 0};
    if (w.S(d, 1) == '2' && w.S(d, 2) == '1') w.t(d, d + 1) = Half;
    for (int p = 1; p <= 4; ++p) {
      switch (w.S(d, p)) {
        case 'A': w.t(1, d + 1) = Half; break;
        case 'B': w.t(2, d + 1) = Half; break;
        case 'C': w.t(3, d + 1) = Half; break;
        case 'N':
          for (int k = 1; k <= 3; ++k)
            if (k != d) w.t(k, d + 1) = Half;
          break;
        case 'D':
          diamond = true;
          for (int k = 1; k <= 3; ++k)
            if (w.Acentric() || k != d) w.t(k, d + 1) = Quarter;
          break;
        default: break;
      }
    }
  }
  if (diamond) return;
  if (w.Acentric()) {
    bool plane = false;
    for (int e = 2; e <= 4; ++e)
      if (Determinant(w.R(e)) == -1) plane = true;
    if (plane) Orthorhombic_Acentric_Planes(w);
    else Orthorhombic_Acentric_Rotations(w);
  } else {
    Orthorhombic_Centric(w);
  }
}

/// Translation of the fourfold operation of entry 2 (steps of the tetragonal rules).
Real_Vector_3 Tetragonal_Fourfold_Translation(const HM_Work& w) {
  Real_Vector_3 t{0, 0, 0};
  const char screw = w.S(1, 2);
  if (screw == '1') t[2] = Quarter;
  if (screw == '2') t[2] = Half;
  if (screw == '3') t[2] = Three_Quarters;
  const bool body = w.lattice == 'I';
  enum class Step { Three, Four };
  Step step = Step::Three;
  if (w.S(1, 3) == 'N') {
    t[0] = Half;
    step = (w.S(1, 4) == 'N' && w.directions == 1) ? Step::Four : Step::Three;
  } else if (w.S(1, 4) == 'N') {
    if (w.directions == 1) {
      step = Step::Four;
    } else if (w.directions == 3) {
      t[0] = Half;
    }
  }
  bool i41a = false;
  if (step == Step::Three) {
    if (screw == '1') {
      if (w.Acentric() && body) t[1] = Half;
      if (!w.Acentric() && body) i41a = true;
    }
  } else {
    t[1] = Half;
    if (screw == '1' && !w.Acentric() && body) i41a = true;
  }
  if (i41a) {
    if (w.directions == 1) {
      t[0] = Three_Quarters;
      t[1] = Quarter;
    } else {
      t[0] = Quarter;
      t[1] = Three_Quarters;
    }
    return t;
  }
  if (w.S(2, 2) == '1') {
    t[0] = t[1] = Half;
  } else if (w.S(1, 4) == 'N') {
    // nothing more
  } else if (w.S(2, 1) == 'N' && w.S(3, 1) == 'M') {
    t[0] = t[1] = Half;
  }
  return t;
}

void Tetragonal(HM_Work& w) {
  w.num_ops = (w.directions >= 3) ? 8 : 4;
  Int_Matrix_3x3 r4;
  if (w.S(1, 1) == '-') {
    r4 = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}};
    w.T(2) = {0, 0, 0};
  } else {
    r4 = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    w.T(2) = Tetragonal_Fourfold_Translation(w);
  }
  w.R(2) = r4;
  for (int e = 3; e <= 4; ++e) {
    w.R(e) = Multiply(r4, w.R(e - 1));
    w.T(e) = Multiply(r4, w.T(e - 1));
    for (int i = 0; i < 3; ++i) w.T(e)[i] += w.T(2)[i];
  }
  if (w.directions < 2) return;
  w.nx = 4;
  const char u = w.S(2, 1), v = w.S(3, 1);
  Real_Vector_3 t0{0, 0, 0};
  Int_Matrix_3x3 m = Diagonal(-1, 1, 1);
  if (w.Acentric()) {
    if (u == '2' && v == '2') {
      m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
      if (w.S(2, 2) == ' ' && w.lattice != 'I') {
        if (w.S(1, 2) == '1') t0[2] = Three_Quarters;
        if (w.S(1, 2) == '2') t0[2] = Half;
        if (w.S(1, 2) == '3') t0[2] = Quarter;
      }
    } else if (u == '2') {
      m = Diagonal(1, -1, -1);
      if (v == 'C') t0 = {0, 0, Half};
      if (v == 'D') t0 = {0, Half, Quarter};
      if (w.S(2, 2) == '1') t0[0] = t0[1] = Half;
    } else if (v == '2') {
      if (u == 'C' || u == 'N') t0[2] = Half;
      if (u == 'N' || u == 'B') t0[0] = t0[1] = Half;
    } else {
      if (u == 'B') t0 = {Half, Half, 0};
      if (u == 'C') t0 = {0, 0, Half};
      if (u == 'N') t0 = {Half, Half, Half};
    }
  } else {
    if (u == 'C') t0 = {0, 0, Half};
    if (u == 'N') t0 = {Half, Half, Half};
    if (u == 'B') t0 = {Half, Half, 0};
    if (w.S(1, 3) == 'N' || w.S(1, 4) == 'N') t0[0] = Half + ((u == 'N' || u == 'B') ? Half : 0.0f);
  }
  w.doubling_matrix = m;
  w.doubling_translation = t0;
}

void Trigonal_Hexagonal(HM_Work& w) {
  const bool minus_three = w.S(1, 1) == '-' && w.S(1, 2) == '3';
  w.nx = (w.S(1, 1) == '3' || minus_three) ? 3 : 6;
  if (minus_three) w.centre_flag = 0;
  if (w.S(1, 1) == '6') {
    const Int_Matrix_3x3 r6 = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    static constexpr float tau6[5] = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
    float tau = 0.0f;
    if (w.S(1, 2) >= '1' && w.S(1, 2) <= '5') tau = tau6[w.S(1, 2) - '1'];
    w.R(2) = r6;
    w.T(2) = {0, 0, tau};
    for (int e = 3; e <= 6; ++e) {
      w.R(e) = Multiply(r6, w.R(e - 1));
      float z = w.t(3, e - 1) + tau;
      if (z > 1.0f) z -= 1.0f;
      w.T(e) = {0, 0, z};
    }
    w.num_ops = (w.directions == 1) ? 6 : 12;
  } else {
    const Int_Matrix_3x3 r3 = {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
    float tau = 0.0f;
    if (w.S(1, 2) == '1') tau = 1.0f / 3.0f;
    if (w.S(1, 2) == '2') tau = 2.0f / 3.0f;
    w.R(2) = r3;
    w.T(2) = {0, 0, tau};
    w.R(3) = Multiply(r3, r3);
    float z = 2.0f * tau;
    if (z >= 1.0f) z -= 1.0f;
    w.T(3) = {0, 0, z};
    w.num_ops = 3;
    if (w.S(1, 1) == '-' && w.S(1, 2) == '6') {
      for (int e = 4; e <= 6; ++e) {
        w.R(e) = w.R(e - 3);
        for (int j = 0; j < 3; ++j) w.R(e)[2][j] = -w.R(e)[2][j];
        w.T(e) = {0, 0, 0};
      }
      w.num_ops = 6;
    }
    if (w.directions >= 2) {
      if (w.S(2, 1) == 'C' || w.S(3, 1) == 'C')
        for (int e = 4; e <= 6; ++e) w.t(3, e) = Half;
      w.num_ops *= 2;
    }
  }
  if (w.directions < 2) {
    w.nx = 0;
    return;
  }
  const float tau = w.t(3, 2);
  float tau2 = 0.0f;
  Int_Matrix_3x3 m;
  if (w.S(2, 1) == '1' && w.S(3, 1) == '2') {
    m = {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
    tau2 = 2.0f * tau;
    if (tau2 > 1.0f) tau2 -= 1.0f;
  } else if (w.S(2, 1) == '1') {
    m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    tau2 = (w.S(3, 1) == 'C') ? Half : 0.0f;
  } else if (w.S(2, 1) == '2') {
    m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    tau2 = 2.0f * tau;
    if (w.S(1, 1) == '3' && (w.S(1, 2) == '1' || w.S(1, 2) == '2')) tau2 = 0.0f;
  } else {
    m = {{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    tau2 = (w.S(2, 1) == 'C') ? Half : 0.0f;
  }
  w.doubling_matrix = m;
  w.doubling_translation = {0, 0, tau2};
}

void Cubic(HM_Work& w) {
  w.num_ops = (w.directions >= 3) ? 24 : 12;
  if (w.S(1, 1) != '2' && w.S(1, 1) != '4' && w.S(1, 1) != '-') w.centre_flag = 0;
  for (int d = 1; d <= 3; ++d) {
    w.R(d + 1) = Twofold(d);
    w.T(d + 1) = {0, 0, 0};
  }
  if (w.S(1, 1) == 'N' || w.S(1, 1) == 'D') {
    const float g = (w.S(1, 1) == 'N') ? Half : Quarter;
    w.T(2) = {0, g, g};
    w.T(3) = {g, 0, g};
    w.T(4) = {g, g, 0};
  }
  if ((w.S(1, 1) == 'A' || w.S(3, 1) == 'D' || w.S(1, 2) == '1' || w.S(1, 2) == '3') && w.lattice != 'F') {
    w.t(1, 2) = w.t(2, 2) = Half;
    w.t(2, 3) = w.t(3, 3) = Half;
    w.t(1, 4) = w.t(3, 4) = Half;
  }
  const Int_Matrix_3x3 r3 = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  const Int_Matrix_3x3 r3_squared = Multiply(r3, r3);
  for (int i = 1; i <= 4; ++i) {
    const Real_Vector_3 t = w.T(i);
    w.R(4 + i) = Multiply(r3, w.R(i));
    w.T(4 + i) = {t[1], t[2], t[0]};
    w.R(8 + i) = Multiply(r3_squared, w.R(i));
    w.T(8 + i) = {t[2], t[0], t[1]};
  }
  if (w.directions < 3) return;
  w.nx = 12;
  const char v = w.S(3, 1), c = w.S(1, 2);
  Int_Matrix_3x3 m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  Real_Vector_3 t0{0, 0, 0};
  if (v == '2') {
    m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  } else if (v == 'C') {
    t0 = {0, 0, Half};
  }
  for (int k = 0; k < 3; ++k) {
    if (v == 'N' || c == '2') t0[k] = Half;
    if (v == 'D' || c == '1' || c == '3') t0[k] = Quarter;
  }
  if (c == '1') {
    if (w.lattice == 'P') t0[0] = Three_Quarters;
    if (w.lattice == 'I') t0[1] = t0[2] = Three_Quarters;
  }
  if (c == '3' && w.lattice == 'P') t0[1] = t0[2] = Three_Quarters;
  w.doubling_matrix = m;
  w.doubling_translation = t0;
}

/// A team of threads is formed for the doubling only from this many entries on: the
/// lists of a space group have at most 24, and forming a team for them made each
/// group build several times slower than the serial loop.
constexpr int Parallel_Doubling_Min_Entries = 256;

/// Entries nx+1..2nx := the doubling operator after entries 1..nx.
void Double_List(HM_Work& w) {
  const int nx = w.nx;
  const Int_Matrix_3x3 m = w.doubling_matrix;
  const Real_Vector_3 t0 = w.doubling_translation;
  auto& rot = *w.rot;
  auto& tra = *w.tra;
#pragma omp parallel for schedule(static) if (nx >= Parallel_Doubling_Min_Entries)
  for (int i = 0; i < nx; ++i) {
    const std::size_t src = static_cast<std::size_t>(i);
    const std::size_t dst = static_cast<std::size_t>(nx + i);
    rot[dst] = Multiply(m, rot[src]);
    for (int k = 0; k < 3; ++k)
      tra[dst][k] = t0[k] + static_cast<float>(m[k][0]) * tra[src][0] + static_cast<float>(m[k][1]) * tra[src][1] +
                    static_cast<float>(m[k][2]) * tra[src][2];
  }
}

}  // namespace

void Get_SO_from_HMS(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index, int32_t& num_ops,
                     std::vector<Int_Matrix_3x3>& rotations, std::vector<Real_Vector_3>& translations,
                     std::string& lattice_symbol, std::string_view symbol) {
  constexpr std::size_t work_entries = 24;
  HM_Work w;
  num_ops = 1;
  lattice_index = 0;
  if (rotations.size() < work_entries) rotations.resize(work_entries);
  if (translations.size() < work_entries) translations.resize(work_entries);
  for (std::size_t i = 0; i < work_entries; ++i) {
    rotations[i] = {};
    translations[i] = {0, 0, 0};
  }
  rotations[0] = Identity_3x3();
  w.rot = &rotations;
  w.tra = &translations;

  // A symbol written in another spelling of a tabulated setting ("Pm-3m", "P 2/m 2/m 2/m")
  // is read as the table writes it.
  std::string spelled(symbol);
  if (const int32_t row = HM_Setting_Row(symbol); row > 0) {
    spelled = Trim_Text(Spgr_Info_Row(row).HM_Symbol);
    spelled = spelled.substr(0, spelled.find(':'));
  }
  std::string buffer = Pad_Text(spelled, 20);
  Upper_Case_In_Place(buffer);
  for (auto& row : w.s) row = {' ', ' ', ' ', ' '};
  Clear_Symmetry_Error();

  if (!Split_Symbol(w, buffer, lattice_index, symbol)) return;

  crystal_system = Crystal_System_Of_Symbol(w);
  static constexpr char family[7] = {'a', 'm', 'o', 't', 'h', 'h', 'c'};
  lattice_symbol = std::string(1, family[Slot(crystal_system)]) + ((crystal_system == 6) ? 'P' : w.lattice);

  Check_HM_Symbol(w.s);
  if (Symmetry_Error()) return;

  Lattice_Centring_Vectors(std::string(1, w.lattice));

  switch (crystal_system) {
    case 1:
      if (w.S(1, 1) == '-') w.centre_flag = 0;
      break;
    case 2: Monoclinic(w); break;
    case 3: Orthorhombic(w); break;
    case 4: Tetragonal(w); break;
    case 5:
    case 6: Trigonal_Hexagonal(w); break;
    default: Cubic(w); break;
  }
  if (crystal_system >= 4 && w.nx >= 1) Double_List(w);

  num_ops = w.num_ops;
  Reduce_Op_Translations(num_ops, w.centre_flag, translations, centre_code);
}

}  // namespace orvl
