// sequential_mode.hpp
// The sequential mode: a numbered series of data files (run12.dat, run13.dat, ...) refined
// one after another with one control file, each run starting from the control file the
// previous run wrote back. SEQUENTIAL_MODE itself is declared with the other job stages
// (job_stages.hpp); here are its options and the naming of the numbered files.
#pragma once
#include <cstdint>
#include <string>

namespace ks {

/// Copies made after each run: the profile file, the per-phase reflection files, the
/// per-phase .mic, strain and size files, and the per-phase distance files.
inline bool SEQ_SAVE_PRF = false;
inline bool SEQ_SAVE_HKL = false;
inline bool SEQ_SAVE_MIC = false;
inline bool SEQ_SAVE_DIS = false;
/// Wait for <Enter> at the end of the series.
inline bool SEQ_PAUSE = true;
/// The "-temp" option was given: the run set-up is to read the sample temperature from the
/// file TEMPERATURE_FILE_NAME.
inline bool TEMPERATURE_FILE_FLAG = false;
inline std::string TEMPERATURE_FILE_NAME;
/// The data-file name before its number (256 characters).
inline std::string DATA_CODE;

/// The run-time format that writes a text and n with no blanks between them, and its digit
/// count: "(a,i1)" to "(a,i8)" by the digit count of n from 1 to 10^8 - 1; "(a,i9)" and 9 for
/// n of 0 or less and from 10^8 on.
struct Number_Format_Type {
  std::string Format;
  std::int32_t Digits = 0;
};
Number_Format_Type NUMBER_FORMAT(std::int32_t n);

}  // namespace ks
