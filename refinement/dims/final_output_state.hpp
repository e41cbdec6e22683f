// final_output_state.hpp
// The run state of the final output (the final-output target of refinement/main) as plain
// data, a member of the run record (run_record.hpp): the final agreement tables, the
// plotting limits, the weight fractions of the last call and the state of the .mic file and
// of the time-of-flight resolution table being written. The routines stay in refinement/main.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// Weight fractions in % of the phases in pattern `pat` and their standard deviations,
/// indexed by phase - 1 (WEIGHT_FRACTIONS, final_output.hpp).
struct Weight_Fractions_Type {
  std::array<float, NPHT> Fraction{};
  std::array<float, NPHT> Sigma{};
};

/// The .mic file being written and the sums of its phase (micro_structure_file.cpp).
struct Micro_File_State {
  bool Open = false;
  float Size = 0.0f, Size2 = 0.0f, Strain = 0.0f, Strain2 = 0.0f;
  std::int32_t N_Size = 0, N_Strain = 0;
  float Size_Limit = 0.0f;  ///< the largest apparent size of a reflection of the phase
};

/// The time-of-flight resolution table being written (tof_irf_file.cpp).
struct Tof_Table_State {
  std::array<bool, NPATT + 1> Flag{};  ///< the pattern gets a bank block
  std::int32_t Lines = 0;              ///< table lines of the current block
  float Last_D = 0.0f;                 ///< d-spacing of the last line written
};

/// The run state of the final output.
struct Final_Output_State_Type {
  /// Final agreement of phase ph in pattern pat (ph, pat), cleared at the start of every final
  /// output: the Bragg R-factor and the RF-factor in %, the sum of the observed integrated
  /// intensities, and the sum of ((Iobs - Icalc)/sigma)^2 over reflections with sigma > 1e-6.
  Fixed_Table<float, NPHT, NPATT> FINAL_RBRAGG{"FINAL_RBRAGG"};
  Fixed_Table<float, NPHT, NPATT> FINAL_RF{"FINAL_RF"};
  Fixed_Table<float, NPHT, NPATT> FINAL_SUM_IOBS{"FINAL_SUM_IOBS"};
  Fixed_Table<float, NPHT, NPATT> FINAL_CHI2_INTENS{"FINAL_CHI2_INTENS"};

  /// Plotting limits of each pattern handed to the pattern-file writers: the largest of the
  /// calculated (with background) and observed intensities, and the smallest background.
  Fixed_Table<float, NPATT> PLOT_YMAX{"PLOT_YMAX"};
  Fixed_Table<float, NPATT> PLOT_YMIN{"PLOT_YMIN"};

  /// The weight fractions of the last WEIGHT_FRACTIONS call (the last pattern of the final
  /// output's pattern pass), written to the sequential summary file.
  Weight_Fractions_Type LAST_WEIGHT_FRACTIONS;

  /// The .mic file being written (micro_structure_file.cpp).
  Micro_File_State Micro_File;
  /// The time-of-flight resolution table being written (tof_irf_file.cpp).
  Tof_Table_State Tof_Table;
};

}  // namespace ks
