// keywords_test_support.hpp
// Helpers of the refinement-keyword tests: texts of lines, the names in the vector, the
// error text and what a listing writes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "library/atoms/tests/atoms_test_support.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::keywords_test {

/// The lines as an input file holds them (256 characters each).
inline File_Lines_Type Lines(const std::vector<std::string>& lines) {
  File_Lines_Type f;
  f.Line_Count = static_cast<int32_t>(lines.size());
  for (const std::string& l : lines) f.Text_Lines.push_back(Pad_Text(l, 256));
  return f;
}

/// The trimmed names of the entries in use.
inline std::vector<std::string> Names() {
  std::vector<std::string> n;
  for (int32_t k = 1; k <= Refinable_Count; ++k) n.push_back(Trim_Text(Refinable_Names[Slot(k)]));
  return n;
}

/// The error text without its trailing blanks.
inline std::string Message() { return Trim_Text(Refinement_Codes_Error_Text()); }

/// What `write` lists on the unit it is given, each line ended by a newline.
inline std::string Listing(const std::function<void(int32_t)>& write) {
  std::string text;
  for (const std::string& line : atoms_test::Capture(write)) text += line + "\n";
  return text;
}

}  // namespace orvl::keywords_test
