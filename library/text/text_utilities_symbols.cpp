// text_utilities_symbols.cpp
// Symbol rows such as x-y+1/2 and settings such as a+b,b,c;1/2,0,0 read into
// coefficient rows, matrices and origin shifts, and the pieces of file names.
#include <algorithm>
#include <cmath>

#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "library/text/text_utilities_internal.hpp"

namespace orvl {

using text_internal::Index;
using text_internal::Index_Back;
using text_internal::Read_One_Real;
using text_internal::Sub_Text;
using text_internal::Tail_Text;

namespace {

constexpr std::string_view Illegal_Symbol = " The provided symbol is illegal: ";
constexpr std::array<char, 4> Default_Setting_Code = {'a', 'b', 'c', ';'};

std::string Without_Blanks(std::string_view s) { return Trim_Text(Remove_Blanks(s)); }

/// The terms of a component: cut before each sign, plus signs dropped and minus signs
/// kept; a sign in column 1 opens the first term. Returns false when the component has
/// more than three terms.
bool Split_Terms(std::string_view text, std::vector<std::string>& terms) {
  std::vector<int32_t> plus, minus;
  int32_t n_plus = 0, n_minus = 0;
  Get_Char_Positions(text, '+', plus, n_plus);
  Get_Char_Positions(text, '-', minus, n_minus);
  if (n_plus + n_minus > 3) return false;
  std::vector<int32_t> signs(plus);
  signs.insert(signs.end(), minus.begin(), minus.end());
  std::sort(signs.begin(), signs.end());

  terms.clear();
  int32_t from = 1;  // start of the current term
  for (int32_t s : signs) {
    if (s > 1) terms.emplace_back(Sub_Text(text, from, s - 1));
    from = text[static_cast<std::size_t>(s - 1)] == '+' ? s + 1 : s;
  }
  terms.emplace_back(Tail_Text(text, from));
  // Three signs none of which opens the component give four terms: no row can be read.
  if (terms.size() > 3) return false;
  for (auto& t : terms) t = Without_Blanks(t);
  return true;
}

/// The term with its symbol turned into the coefficient text it stands for:
/// x -> 1, -x -> -, 2x -> 2, x/2 -> 1/2, -x/2 -> -1/2, 2x/3 -> 2/3, 1/2x -> 1/2.
std::string Coefficient_Text(std::string term, std::size_t at) {
  const bool whole_or_before_slash = at == 0 && (term.size() == 1 || term[1] == '/');
  const bool minus_before_slash = at > 0 && term[at - 1] == '-' && at + 1 < term.size() && term[at + 1] == '/';
  term[at] = (whole_or_before_slash || minus_before_slash) ? '1' : ' ';
  return Without_Blanks(term);
}

/// The three components of a text such as "x-y,x,z": before the first comma, between the
/// first and the last, after the last, each without blanks.
std::array<std::string, 3> Matrix_Components(std::string_view text) {
  const int32_t c1 = Index(text, ",");
  const int32_t c2 = Index_Back(text, ",");
  const int32_t n = static_cast<int32_t>(text.size());
  return {Without_Blanks(Sub_Text(text, 1, c1 - 1)), Without_Blanks(Sub_Text(text, c1 + 1, c2 - 1)),
          Without_Blanks(Sub_Text(text, c2 + 1, n))};
}

void Read_Origin(std::string_view origin_part, std::array<float, 3>& origin) {
  std::vector<int32_t> commas;
  int32_t n = 0;
  Get_Char_Positions(origin_part, ',', commas, n);
  if (n != 2) {
    Set_Text_Error(std::string(" Bad origin setting...: ") + Trim_Text(origin_part));
    return;
  }
  const int32_t len = static_cast<int32_t>(origin_part.size());
  Get_Symbol_Coefficient(Sub_Text(origin_part, 1, commas[0] - 1), origin[0]);
  Get_Symbol_Coefficient(Sub_Text(origin_part, commas[0] + 1, commas[1] - 1), origin[1]);
  Get_Symbol_Coefficient(Sub_Text(origin_part, commas[1] + 1, len), origin[2]);
  if (Text_Error())
    Set_Text_Error(" Bad origing setting...: " + Trim_Text(Text_Error_Text()) + " :: " + Trim_Text(origin_part));
}

}  // namespace

void Get_Symbol_Coefficient(std::string_view text, float& value) {
  const std::size_t L = Len_Trim(text);
  value = 0.0f;
  if (L == 0) {
    value = 1.0f;
    return;
  }
  if (L == 1 && (text[0] == '+' || text[0] == '-')) {
    value = text[0] == '+' ? 1.0f : -1.0f;
    return;
  }
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view num = text.substr(0, slash);
    const std::string_view den = text.substr(slash + 1);
    float a = 0.0f, b = 0.0f;
    if (!Read_One_Real(num, a)) {
      Set_Text_Error(std::string(Illegal_Symbol) + std::string(num));
      return;
    }
    if (!Read_One_Real(den, b)) {
      Set_Text_Error(std::string(Illegal_Symbol) + std::string(den));
      return;
    }
    // A zero denominator is as unreadable as a letter.
    if (b == 0.0f) {
      Set_Text_Error(std::string(Illegal_Symbol) + Trim_Text(text));
      return;
    }
    value = a / b;
    return;
  }
  float a = 0.0f;
  if (!Read_One_Real(text, a)) {
    Set_Text_Error(std::string(Illegal_Symbol) + Trim_Text(text));
    return;
  }
  value = a;
}

void Get_Symbol_Row(std::string_view text, std::array<float, 3>& row, const std::array<char, 3>& symbols) {
  row = {0.0f, 0.0f, 0.0f};
  std::vector<std::string> terms;
  if (!Split_Terms(text, terms)) return;
  std::array<bool, 3> used = {false, false, false};
  for (const std::string& term : terms) {
    std::size_t at = std::string::npos;
    std::size_t k = 0;
    for (; k < 3; ++k) {
      at = term.find(symbols[k]);
      if (at != std::string::npos) break;
    }
    if (k == 3) continue;  // a constant term: translations are ignored
    if (used[k]) {
      Set_Text_Error(std::string(Illegal_Symbol) + Trim_Text(text));
      return;
    }
    used[k] = true;
    Get_Symbol_Coefficient(Coefficient_Text(term, at), row[k]);
  }
}

void Get_Symbol_Matrix(std::string_view text, std::array<std::array<float, 3>, 3>& matrix,
                       const std::array<char, 3>& symbols) {
  Clear_Text_Error();
  const std::array<std::string, 3> components = Matrix_Components(text);
  for (std::size_t i = 0; i < 3; ++i) Get_Symbol_Row(components[i], matrix[i], symbols);
}

void Get_Transformation_From_Text(std::string_view text, std::array<std::array<float, 3>, 3>& matrix,
                                  std::array<float, 3>& origin) {
  Get_Transformation_From_Text(text, matrix, origin, Default_Setting_Code);
}

void Get_Transformation_From_Text(std::string_view text, std::array<std::array<float, 3>, 3>& matrix,
                                  std::array<float, 3>& origin, const std::array<char, 4>& code) {
  Clear_Text_Error();
  std::string work(text);
  for (char bracket : {'(', ')'}) {
    const std::size_t at = work.find(bracket);
    if (at != std::string::npos) work[at] = ' ';
  }
  Lower_Case_In_Place(work);
  work = Adjust_Left(work);

  const std::size_t p = work.find(code[3]);
  if (p == std::string::npos) {
    Set_Text_Error(std::string(" No appropriate separator (") + code[3] + ") is present in the input string:" +
                   Trim_Text(text));
    return;
  }
  const std::string part_a = work.substr(0, p);
  const std::string part_b = work.substr(p + 1);
  const bool matrix_first = part_a.find(code[0]) != std::string::npos;
  const std::string& matrix_part = matrix_first ? part_a : part_b;
  const std::string& origin_part = matrix_first ? part_b : part_a;

  Get_Symbol_Matrix(matrix_part, matrix, {code[0], code[1], code[2]});
  if (Text_Error()) {
    Set_Text_Error(" Bad matrix setting...: " + Trim_Text(Text_Error_Text()));
    return;
  }
  Read_Origin(origin_part, origin);
}

// ----------------------------------------------------------------------------
// Pieces of file names
// ----------------------------------------------------------------------------
namespace {

/// Position (from 0) of the last path separator of either kind, npos when there is none:
/// a path typed by a user may use either.
std::size_t Last_Path_Separator(std::string_view text) { return text.find_last_of("\\/"); }

}  // namespace

void Get_Text_After_Separator(std::string_view text, std::string_view separator, std::string& result) {
  std::string_view sep = separator.substr(0, Len_Trim(separator));
  if (sep.empty()) sep = separator.substr(0, 1);  // a blank separator
  const std::size_t p = sep.empty() ? std::string_view::npos : text.rfind(sep);
  result = p == std::string_view::npos ? std::string(text) : std::string(text.substr(p + sep.size()));
}

void Get_Directory_Part(std::string_view text, std::string& result) {
  const std::size_t p = Last_Path_Separator(text);
  result = p == std::string_view::npos ? std::string(text) : std::string(text.substr(0, p));
}

void Get_File_Extension(std::string_view text, std::string& result, bool with_dot) {
  // The point is sought in the file name only: a point in a folder name is no extension.
  const std::size_t sep = Last_Path_Separator(text);
  const std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  const std::size_t p = text.rfind('.');
  if (p == std::string_view::npos || p < name_start) {
    result.clear();
    return;
  }
  result = Trim_Text(text.substr(with_dot ? p : p + 1));
}

}  // namespace orvl
