// sequential_mode.hpp
// The sequential mode: a numbered series of data files (run12.dat, run13.dat, ...) refined
// one after another with one control file, each run starting from the control file the
// previous run wrote back. SEQUENTIAL_MODE itself is declared with the other job stages
// (job_stages.hpp); here are its options and the naming of the numbered files.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The run-time format that writes a text and n with no blanks between them, and its digit
/// count: "(a,i1)" to "(a,i8)" by the digit count of n from 1 to 10^8 - 1; "(a,i9)" and 9 for
/// n of 0 or less and from 10^8 on.
struct Number_Format_Type {
  std::string Format;
  std::int32_t Digits = 0;
};
Number_Format_Type NUMBER_FORMAT(std::int32_t n);

/// How the numbers of a series are written in the names of its data files (after DATA_CODE,
/// before DATA_FILE_EXT of pattern 1): with their own digit count, or `Zero_Width` digits
/// with leading zeros. `Found` when the first file exists in one of these forms (or the
/// control file names its own data files).
struct Series_Naming_Type {
  bool Found = false;
  std::int32_t Zero_Width = 0;  ///< 0: the plain form
  std::string Name(const Main_State_Type& main_state, std::int32_t n) const;
};
/// The naming of a series whose first number is `first`: the plain form, else the
/// leading-zero widths from 8 down to one digit more than the number has.
Series_Naming_Type Find_Series_Naming(Model_Type& model, Main_State_Type& main_state, std::int32_t first);


/// After a run of a series: its listing and summary removed, the result files that the
/// options keep copied under the name of each data file (named as the run's opener names
/// them), and a line of 80 "-" on the log.
void Keep_Series_Results(const Model_Type& model, const Main_State_Type& main_state, const Messages_Type& messages,
                         const std::string& code);

}  // namespace ks
