// pattern_input_state.hpp
// The run state of the pattern readers (refinement/pattern_input) as plain data, a member
// of the run record (run_record.hpp): what the readers keep from one pattern to the next
// for the whole run. KEEP_OPEN, the open data file, is in the patterns (Patterns_Type). The readers
// stay in refinement/pattern_input.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace ks {

/// Working values of the GSAS reader; BINTYP and COEFFS keep what an earlier bank gave them.
struct Gsas_State {
  std::string Bank_Line;
  long Bank_Line_Number = 0;  ///< its line in the data file
  std::string BINTYP = "        ";
  std::string DATTYP = "STD     ";
  std::array<float, 4> COEFFS{};
};

/// The run state of the pattern readers.
struct Pattern_Input_State_Type {
  std::int32_t DATT_INDEX = 1;  ///< bank or set number written on the "DATT " line
  float XFAC = 1.0f;            ///< multiplier of the abscissae (X-Y layout)
  float YFAC = 1.0f;            ///< multiplier of intensities and sigmas (X-Y and ISIS layouts)
  bool RALF_FLAG = false;       ///< the ISIS file is binned by the RALF scheme (sticky)
  std::string ISIS_INSTRUMENT;  ///< instrument name of the ISIS file heading (132 characters)
  std::string ISIS_HEADING;     ///< the last heading line of the ISIS file (its first "BANK" line)

  /// The working values of the GSAS reader (pattern_gsas.cpp), kept across banks.
  Gsas_State gsas;
};

}  // namespace ks
