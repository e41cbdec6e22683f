// pattern_input.hpp
// Readers of the measured patterns of the refinement program. READ_PATTERN_DATA reads the
// data file of one pattern, in the layout that the pattern's INSTR value (the control
// file's "Ins") names, into the point arrays of the parameter store (Y, VAR, TXV, IWW and
// the pattern's NPTS, Thmin, Step, Thmax, CONST_STEP, VAR_RATIO, TSAMP, NUMOR, YMAX), then
// runs the closing sequence common to all layouts. The readers of the outside formats
// (GSAS, UXD, XRDML, UDF, csv, JCP) are entries of their own.
//
// Files: the data file on unit 4, the listing on unit 7, the summary on unit 8 and the
// keyword file on unit 2. A fatal input error ends the run through WRITE_MESSAGE_STOP,
// after a line that names the data file and its line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_input_state.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

inline constexpr int DATA_UNIT = 4;
inline constexpr int LISTING_UNIT = 7;
inline constexpr int SUMMARY_UNIT = 8;
inline constexpr int KEYWORD_UNIT = 2;

// State of the reader kept from one pattern to the next for the whole run: members of the
// run record (Pattern_Input_State_Type, pattern_input_state.hpp).
/// Reads the measured profile of pattern p (1 to NPATTERNS) from its data file.
void READ_PATTERN_DATA(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                       Pattern_Input_State_Type& pattern_input, std::int32_t p);

/// Readers of outside formats; each reads the data unit at its current position.
void READ_GSAS_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages,
                    Pattern_Input_State_Type& pattern_input, std::int32_t p);
void READ_UXD_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
void READ_XRDML_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
void READ_UDF_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
void READ_CSV_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);
void READ_JCP_DATA(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Messages_Type& messages, std::int32_t p);

/// The data file of pattern p that READ_PATTERN_DATA opens: the first of the names it tries
/// (the pattern's own extension, ".dat" without one, then the other extensions, each also in
/// lower case and capitals) that is a regular file; "" when none is.
std::string Data_File_To_Read(const Model_Type& model, std::int32_t p);

/// Number of blank-separated items of `text` after its leading blanks: 1, plus 1 for every
/// non-blank character that follows a blank.
void COUNT_ITEMS(std::string_view text, std::int32_t& n);

}  // namespace ks
