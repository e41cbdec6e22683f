// number_words.cpp
// Words that hold numbers that are not finite in single precision, and words that are no
// number at all where a reader takes numbers.
#include "library/text/number_words.hpp"

#include "library/text/c_numbers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace orvl {

namespace {

/// The words of `text` apart by blanks, tabs or commas, as the list-directed reader takes them.
std::vector<std::string_view> List_Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    const std::size_t begin = text.find_first_not_of(" \t,", start);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t,", begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    start = end;
  }
  return words;
}

}  // namespace

bool Non_Finite_Number_Word(std::string_view word) {
  if (word.empty()) return false;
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

std::string First_Non_Finite_Word(std::string_view text) {
  for (const std::string_view word : List_Words(text))
    if (Non_Finite_Number_Word(word)) return std::string(word);
  return {};
}

std::string First_List_Non_Number_Word(std::string_view text, std::size_t words) {
  const std::vector<std::string_view> all = List_Words(text);
  for (std::size_t k = 0; k < std::min(words, all.size()); ++k) {
    if (all[k].starts_with('/')) break;
    double value = 0.0;
    if (List_Read(all[k], value) != Iostat_OK) return std::string(all[k]);
  }
  return {};
}

std::string Lone_Non_Number_Word(std::string_view line, std::string_view row) {
  const std::vector<std::string_view> words = List_Words(line);
  if (words.size() != List_Words(row).size()) return {};
  std::string lone;
  for (const std::string_view word : words) {
    double value = 0.0;
    if (List_Read(word, value) == Iostat_OK) continue;
    if (!lone.empty()) return {};
    lone = word;
  }
  return lone;
}

std::string First_Damaged_Value_Word(std::string_view text, std::size_t words) {
  const std::string word = First_List_Non_Number_Word(text, words);
  if (word.empty()) return {};
  return List_Words(text).front() != word || !Damaged_Number_Word(word, {}).empty() ? word : std::string();
}

std::string Damaged_Number_Word(std::string_view line, std::string_view row) {
  const std::string word = Lone_Non_Number_Word(line, line);
  if (word.empty()) return {};
  const auto digit = [&](std::size_t k) { return k < word.size() && word[k] >= '0' && word[k] <= '9'; };
  std::size_t k = word[0] == '+' || word[0] == '-' ? 1 : 0;
  if (k < word.size() && word[k] == '.') ++k;
  const bool first = List_Words(line).front() == word;
  return digit(k) || (!first && !Lone_Non_Number_Word(line, row).empty()) ? word : std::string();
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

}  // namespace orvl
