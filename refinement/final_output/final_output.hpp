// final_output.hpp
// The final output of a run, written once after the last least-squares cycle (or after a
// simulated-annealing or Monte-Carlo search): the final agreement of every phase in every
// pattern, the observed intensities of the reflections by the Rietveld partition of the
// observed profile and the reflection files written from them, the background, difference
// and simulated pattern files, the correlations, weight fractions, R-factor blocks and the
// list of refined parameters, and the updated control file. EXPUT, the last stage of the run
// driver, runs the steps in their fixed order.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The final output of the run (EXPUT, the last stage of the run driver), its steps in their
/// fixed order.
void EXPUT(Run_Type& run, std::int32_t phase_limit);

/// The lines of the listings on a refinement under restraints (cycle.RESTRAINED): the data
/// Chi2 and the sum the cycles minimise, the data and the restraints, at the first and the
/// last cycle, both sums with the restraint weights of the last cycle; and that a restraint
/// raises the data Chi2. None without restraints.
std::vector<std::string> Restrained_Fit_Lines(const Cycle_State_Type& cycle);
/// The same figures for the program's last line: "data Chi2 a -> b, data + restraints c -> d
/// (...)"; blank without restraints.
std::string Restrained_Fit_Note(const Cycle_State_Type& cycle);

/// Sets the four final agreement tables to 0.
void Clear_Final_Tables(Final_Output_State_Type& final_output);

/// Whether the cycles of the run end as a pattern calculation shown on the display (|Ls2| = 4
/// of pattern 1 with a calculating job, not a simulation of single-crystal data): the front
/// end is told, and the files of the final output show pattern 1's calculated pattern with
/// its background in place of the observed one. The observed pattern stays as it was.
bool Calculation_Shown_As_Observed(const Model_Type& model);

/// Weight fractions in % of the phases in pattern `pat` and their standard deviations,
/// indexed by phase - 1 (Weight_Fractions_Type, final_output_state.hpp). Brindley
/// coefficients below 1e-4 are set to 1 in the store.
Weight_Fractions_Type WEIGHT_FRACTIONS(Model_Type& model, const Cycle_Setup_Type& cycle_setup, Final_Output_State_Type& final_output, std::int32_t pat);

/// The per-phase sums of the reflection pass of one phase in one pattern.
struct Reflection_Sums_Type {
  float Sum_Iobs = 0.0f;
  float Sum_Fobs = 0.0f;
  float Sum_dF = 0.0f;    ///< sum of |Fo - Fc|
  float Sum_dI = 0.0f;    ///< sum of |Iobs - Icalc|
  float Sum_Chi2 = 0.0f;  ///< sum of ((Iobs - Icalc)/sigma)^2 for sigma > 1e-6
  std::int32_t Count = 0;
  /// Entries collected for the grouped intensities of a profile-matching phase (|Jvi| 11
  /// or 12): FOBS, SIGM and FHASEN 1 to Grouped of the pattern.
  std::int32_t Grouped = 0;
};

/// The reflection pass of phase `ph` in pattern `pat`: observed intensities by the Rietveld
/// partition, the records of the open reflection files and the reflection listing of the
/// .out file; `scale_rel_var` is the relative variance of the phase's scale factor (0 unless
/// the maximum-entropy output asks for it). Returns the phase's sums.
Reflection_Sums_Type REFLECTION_PASS(Run_Type& run, std::int32_t pat, std::int32_t ph, float scale_rel_var);

/// The final R-factors of phase `ph` in pattern `pat` from its sums, into the final tables
/// and the Bragg R-factor table of the store.
void FINAL_PHASE_RFACTORS(const Model_Type& model, Cycle_State_Type& cycle, const Messages_Type& messages,
                          Final_Output_State_Type& final_output, std::int32_t pat, std::int32_t ph,
                          Reflection_Sums_Type sums);

/// The inverse of the normal matrix (Mat = 3) and the correlations above 50 % in the .out
/// listing; nothing with fewer than two refined parameters or Mat = 0.
void LIST_CORRELATIONS(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq, Codes_State_Type& codes);

/// The "BRAGG R-Factors and weight fractions" block of pattern `pat` in .out and .sum, and
/// the BRAG records of the record file when Rpa > 0.
void LIST_BRAGG_BLOCK(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Cycle_State_Type& cycle,
                      const Final_Output_State_Type& final_output, std::int32_t pat, const Weight_Fractions_Type& w);

/// The list of the refined parameters with their final values and standard deviations.
void LIST_FINAL_PARAMETERS(const Limits_Type& limits, const Model_Type& model, const Lsq_Work_Type& lsq, Codes_State_Type& codes);

/// The background, difference or zero-corrected difference file of pattern `pat` chosen by
/// its Ppl (2, 3, 4); nothing for other values.
void WRITE_BACKGROUND_FILE(const Limits_Type& limits, Model_Type& model, const Patterns_Type& patterns,
                           const Profile_Work_Type& profile_work, const Messages_Type& messages,
                           Read_State_Type& read_state, Main_State_Type& main_state, std::int32_t pat);

/// The simulated pattern with Poisson counting noise of pattern `pat` (.sim): the observed
/// values are replaced by Poisson deviates of themselves.
void WRITE_SIMULATED_PATTERN(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                             const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                             std::int32_t pat);

// Result files of the final output that come with their own work. While its switch is off
// each does nothing; when it is on, the entry refuses: it sets the reader's error flag
// (read_state.hpp) with a message naming the file, and the run ends after what was written.

/// The TOF resolution look-up file "TOF_irf_file.irf" of the time-of-flight patterns without
/// a resolution file: its title (`stage` 0, which opens it when a pattern qualifies), the
/// bank block of pattern `pat` (1), the lines that close the block (2), and the closing of
/// the file (any other stage).
void WRITE_TOF_IRF_FILE(const Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                        Final_Output_State_Type& final_output, Main_State_Type& main_state, std::int32_t stage,
                        std::int32_t pat);
/// The micro-structural analysis file of phase `ph` in pattern `pat`, when its row of the
/// run's outputs asks for it (Res not 0): opens it (the opener's error state on failure),
/// writes its header and clears the phase's sums.
void MICRO_STRUCTURE_FILE(Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                          Final_Output_State_Type& final_output, Main_State_Type& main_state, std::int32_t pat,
                          std::int32_t ph);
/// The analysis line of reflection i of the open micro-structural file, with its calculated
/// and observed intensities, added to the phase's sums; nothing when no file is open.
void MICRO_STRUCTURE_REFLECTION(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                                const Profile_Work_Type& profile_work, Final_Output_State_Type& final_output,
                                std::int32_t pat, std::int32_t i, float icalc, float iobs);
/// Closes the open micro-structural file of phase `ph` in pattern `pat`, with the averages
/// of size and strain when the phase's profile is 7; then, when their row asks for them (Jvi
/// 5 or -5), the size and strain files of the phase for the values that were averaged.
void CLOSE_MICRO_STRUCTURE_FILE(const Limits_Type& limits, Model_Type& model, const Reflections_Type& reflections,
                                const Codes_State_Type& codes, const Lsq_Work_Type& lsq, const Messages_Type& messages,
                                Export_State_Type& export_state, Final_Output_State_Type& final_output,
                                const Main_State_Type& main_state, std::int32_t pat, std::int32_t ph);
/// The phase-contribution file of phase `ph` in pattern `pat`, when its row of the run's
/// outputs asks for it (Ipr above 1, the phase taking part in the pattern).
void WRITE_PHASE_CONTRIBUTION(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                              Reflections_Type& reflections, Profile_Work_Type& profile_work,
                              const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                              std::int32_t pat, std::int32_t ph, std::int32_t flag);
/// The structure-plot file of phase `ph` refined with pattern `pattern`, when its row of the
/// run's outputs asks for it (Jvi 1 or 2): one file of the phase, named without the pattern.
void WRITE_STRUCTURE_PLOT_FILE(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                               Main_State_Type& main_state, std::int32_t pattern, std::int32_t ph);
/// The magnetic exports, the structure-plot or structure-viewer file and the structure file
/// with distances of phase `ph` after the pattern pass (structure_exports.cpp); the viewer
/// files stay open on units 130 + phase for the caller to close after the phase loop.
void PHASE_STRUCTURE_EXPORTS(Run_Type& run, std::int32_t pat, std::int32_t ph);
/// The sequential summary file .seq, when its row of the run's outputs asks for it (Rpa below -1).
void WRITE_SEQUENTIAL_SUMMARY(Model_Type& model, const Cycle_Setup_Type& cycle_setup, const Lsq_Work_Type& lsq,
                              const Cycle_State_Type& cycle, const Messages_Type& messages, Read_State_Type& read_state,
                              Codes_State_Type& codes, const Final_Output_State_Type& final_output,
                              Main_State_Type& main_state);

}  // namespace ks
