// sequential_mode.hpp
// The sequential mode: a numbered series of data files (run12.dat, run13.dat, ...) refined
// one after another with one control file, each run starting from the control file the
// previous run wrote back. SEQUENTIAL_MODE itself is declared with the other job stages
// (job_stages.hpp); here are its options and the naming of the numbered files.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/run_record.hpp"

namespace ks {

/// The run-time format that writes a text and n with no blanks between them, and its digit
/// count: "(a,i1)" to "(a,i8)" by the digit count of n from 1 to 10^8 - 1; "(a,i9)" and 9 for
/// n of 0 or less and from 10^8 on.
struct Number_Format_Type {
  std::string Format;
  std::int32_t Digits = 0;
};
Number_Format_Type NUMBER_FORMAT(std::int32_t n);

}  // namespace ks
