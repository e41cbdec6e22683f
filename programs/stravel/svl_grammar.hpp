// svl_grammar.hpp
// The line grammar shared by the section readers of the .svl file: prepared lines,
// keywords and their values, codes lines, failures with the file's line number.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "library/text/fortran_format.hpp"
#include "programs/stravel/stacking_model.hpp"

namespace stravel::svl {

/// Section numbers in file order.
enum Section : int32_t { TITLE = 0, INSTRUMENTAL, STRUCTURAL, LAYER, STACKING, TRANSITIONS, CALCULATION, EXPERIMENTAL };

/// Line n (from 1) of the file image; a blank text outside the file.
const std::string& Line(const Stacking_Model_Type& m, int32_t n);
/// Leading blanks removed and a-z turned into A-Z.
std::string Prepared(std::string_view raw);
/// Leading blanks removed, case kept.
std::string Left_Adjusted(std::string_view raw);
/// True for an empty line or one whose first character is "!" or "{".
bool Is_Comment(std::string_view prepared);
/// The keyword (the text before the first blank, cut to 25 characters) and the
/// left-adjusted rest of a prepared line.
void Split_Keyword(const std::string& prepared, std::string& keyword, std::string& rest);
/// Moves n to the next line up to `last` that is not a comment and cuts it into its
/// keyword and values (the prepared line in `prepared`); false past `last`. The line is
/// recorded as the one being read.
bool Next_Keyword(Stacking_Model_Type& m, int32_t& n, int32_t last, std::string& prepared, std::string& keyword,
                  std::string& rest);
/// Sets the reader's failure with `message` (cut to 120 characters) and returns false.
bool Fail(Stacking_Model_Type& m, const std::string& message);
/// Writes a line on the console of the reader (standard output).
void Console(const std::string& line);
/// True when `word` stands anywhere in `text`.
inline bool Holds(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

/// False for a real that is NaN or infinite (1e308 read into single precision).
template <class T>
bool Finite_Value(const T& value) {
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
  else return true;
}

/// List-directed read of the targets from `text`; true when every target got a value and
/// every real read is finite.
template <class... A>
bool Read_Values(std::string_view text, A&&... targets) {
  return orvl::List_Read(text, targets...) == orvl::Iostat_OK && (Finite_Value(targets) && ...);
}

/// Reads a codes line (line n of the file, as it stands) into the codes; true on success.
/// The line read is n from then on, so that a failure names it.
bool Read_Codes(Stacking_Model_Type& m, int32_t n, float* codes, int32_t count);

/// The first and last line (from 1) of a section's range, the header excluded.
void Section_Range(const Stacking_Model_Type& m, Section s, int32_t& first, int32_t& last);

}  // namespace stravel::svl
