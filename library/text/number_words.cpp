// number_words.cpp
// Words that hold numbers that are not finite in single precision.
#include "library/text/number_words.hpp"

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

}  // namespace orvl
