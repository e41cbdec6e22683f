// number_words.cpp
// Words that hold numbers that are not finite in single precision.
#include "library/text/number_words.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace orvl {

bool Non_Finite_Number_Word(std::string_view word) {
  const std::string text(word);
  if (text.empty()) return false;
  char* stop = nullptr;
  const double value = std::strtod(text.c_str(), &stop);
  if (stop == text.c_str() || *stop != '\0') return false;
  return !(std::fabs(value) <= std::numeric_limits<float>::max());
}

std::string First_Non_Finite_Word(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t begin = text.find_first_not_of(" \t,", start);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t,", begin), text.size());
    const std::string_view word = text.substr(begin, end - begin);
    if (Non_Finite_Number_Word(word)) return std::string(word);
    start = end;
  }
  return {};
}

}  // namespace orvl
