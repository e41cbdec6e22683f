// number_words.cpp
// Words that are no number where a reader takes numbers, by the rule of each reader; words
// that hold numbers that are not finite in single precision; the refusal that names them.
#include "library/text/number_words.hpp"

#include "library/text/c_numbers.hpp"
#include "library/text/text_utilities_internal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace orvl {

namespace {

/// The characters that set the words of a text apart for the reader of `rule`.
std::string_view Separators(Number_Rule rule) {
  switch (rule) {
    case Number_Rule::Getnum:
    case Number_Rule::Getnum_With_Std: return " ";
    case Number_Rule::List_Directed: return " \t,";
  }
  return " ";
}

/// The words of a text one after the other, as the reader of a rule sets them apart.
class Word_Walk {
 public:
  Word_Walk(std::string_view text, std::string_view separators) : text_(text), separators_(separators) {}
  /// The next word; false at the end of the text.
  bool Next(std::string_view& word) {
    const std::size_t begin = text_.find_first_not_of(separators_, at_);
    if (begin == std::string_view::npos) return false;
    at_ = std::min(text_.find_first_of(separators_, begin), text_.size());
    word = text_.substr(begin, at_ - begin);
    return true;
  }

 private:
  std::string_view text_, separators_;
  std::size_t at_ = 0;
};

std::size_t Count_Words(std::string_view text) {
  Word_Walk walk(text, Separators(Number_Rule::List_Directed));
  std::size_t n = 0;
  for (std::string_view word; walk.Next(word);) ++n;
  return n;
}

/// True when the reader of `rule` takes `word` for one number.
bool Is_Number(std::string_view word, Number_Rule rule) {
  switch (rule) {
    case Number_Rule::Getnum: return text_internal::Getnum_Word(word);
    case Number_Rule::Getnum_With_Std: return text_internal::Value_Std_Word(word);
    case Number_Rule::List_Directed: {
      double value = 0.0;
      return List_Read(word, value) == Iostat_OK;
    }
  }
  return false;
}

/// `text` up to the comment that Get_Values_With_Std cuts: a "!", or without one a "#".
std::string_view Before_Std_Comment(std::string_view text) {
  std::size_t cut = text.find('!');
  if (cut == std::string_view::npos) cut = text.find('#');
  return text.substr(0, cut);
}

/// True when `word` begins as a number does: a digit, after a sign and a point when it has them.
bool Begins_As_Number(std::string_view word) {
  std::size_t k = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
  if (k < word.size() && word[k] == '.') ++k;
  return k < word.size() && word[k] >= '0' && word[k] <= '9';
}

/// True when `word` is a number that is not finite in single precision.
bool Non_Finite_Number(std::string_view word) {
  // A word of at most 38 digits, signs and points is below 10^38 when it is a number at
  // all: finite in single precision, read or not. Most words are such, and are told
  // without the conversion.
  constexpr std::size_t Finite_Length = 38;
  if (word.size() <= Finite_Length &&
      std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }))
    return false;
  double value = 0.0;
  if (!Read_C_Real(word, value)) return false;
  return !(std::fabs(value) <= std::numeric_limits<float>::max());
}

}  // namespace

Non_Number_Word_Type First_Non_Number_Word(std::string_view text, Number_Rule rule, std::size_t words) {
  if (rule == Number_Rule::Getnum_With_Std) text = Before_Std_Comment(text);
  Word_Walk walk(text, Separators(rule));
  std::string_view word;
  for (std::size_t place = 1; place <= words && walk.Next(word); ++place) {
    if (rule == Number_Rule::List_Directed && word.starts_with('/')) break;
    if (!Is_Number(word, rule)) return {std::string(word), static_cast<int32_t>(place)};
  }
  return {};
}

std::string First_Damaged_Value_Word(std::string_view text, std::size_t words) {
  Non_Number_Word_Type bad = First_Non_Number_Word(text, Number_Rule::List_Directed, words);
  return bad.Place > 1 || Begins_As_Number(bad.Word) ? std::move(bad.Word) : std::string();
}

std::string Damaged_Row_Word(std::string_view line, std::string_view row, Between_Rows between) {
  Word_Walk walk(line, Separators(Number_Rule::List_Directed));
  std::string_view lone;
  std::size_t count = 0, place = 0;
  for (std::string_view word; walk.Next(word);) {
    ++count;
    if (Is_Number(word, Number_Rule::List_Directed)) continue;
    if (place != 0) return {};
    lone = word;
    place = count;
  }
  if (place == 0) return {};
  const bool row_shape = count == Count_Words(row);
  switch (between) {
    case Between_Rows::Text: return row_shape ? std::string(lone) : std::string();
    case Between_Rows::Key_Lines:
      return Begins_As_Number(lone) || (place > 1 && row_shape) ? std::string(lone) : std::string();
  }
  return {};
}

std::string First_Non_Finite_Word(std::string_view text, std::size_t words) {
  Word_Walk walk(text, Separators(Number_Rule::List_Directed));
  std::string_view word;
  for (std::size_t place = 1; place <= words && walk.Next(word); ++place)
    if (Non_Finite_Number(word)) return std::string(word);
  return {};
}

std::size_t First_Non_Finite_Target(std::span<const Fortran_Target> targets) {
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const Fortran_Target& t = targets[k];
    const bool finite = t.kind == Fortran_Target::Kind::Real_Single   ? std::isfinite(*static_cast<const float*>(t.p))
                        : t.kind == Fortran_Target::Kind::Real_Double ? std::isfinite(*static_cast<const double*>(t.p))
                                                                      : true;
    if (!finite) return k + 1;
  }
  return 0;
}

std::string Not_A_Number_Text(std::string_view item, std::string_view word, int64_t line, std::string_view file) {
  std::string text(item);
  if (!text.empty()) text += ' ';
  text.append(word).append(" is not a number");
  if (line > 0) text.append(" at line ").append(std::to_string(line));
  if (!file.empty()) text.append(line > 0 ? " of " : " in ").append(file);
  return text;
}

}  // namespace orvl
