// profile_file.hpp
// The pattern files written after the last cycle for plotting: the choice of the writer by
// the pattern's Prf flag, and the profile file .prf (observed, calculated, difference and
// background curves and the reflection positions of one pattern, tab-separated).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Writes the pattern file that Prf(p) selects for pattern p (and the pattern listing when
/// Ipr = 1): nkv propagation vectors of all phases, nref reflections, bmin the smallest
/// background and ymax the largest intensity of the pattern. Runs only when Cry = 0.
void WRITE_PATTERN_FILES(Run_Type& run, std::int32_t pattern, std::int32_t nkv, std::int32_t nref, float bmin,
                         float ymax);

/// Writes the profile file of pattern p on unit 17 (open for writing), separate layout for
/// Prf = 3, combined layout for Prf = -3 when the reflections fit the rows of the points.
void WRITE_PRF(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
               const Profile_Work_Type& profile_work, const Superspace_State_Type& superspace, std::int32_t pattern,
               std::int32_t nref, std::int32_t nkv, float bmin, float ymax);

// Writers of the other layouts, built with their own layouts; until then each refuses
// (Results_Error with a message naming the file).
void WRITE_PRF_BASIC(Model_Type& model, const Patterns_Type& patterns, const Reflections_Type& reflections,
                     const Profile_Work_Type& profile_work, std::int32_t pattern, std::int32_t nkv, std::int32_t nref,
                     float zero, float ymax);
void WRITE_IGOR(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Messages_Type& messages,
                std::int32_t pattern, std::int32_t nref, std::int32_t nph, std::int32_t npoints);
void WRITE_PL_FORMAT4(Run_Type& run, std::int32_t pattern, std::int32_t nref, float bmin, float ymax);
void WRITE_PL_FORMAT5(Run_Type& run, std::int32_t pattern, std::int32_t nref, float bmin, float ymax);
void WRITE_PL_FORMAT6(Run_Type& run, std::int32_t pattern, std::int32_t nref, float bmin, float ymax);
void WRITE_AGR(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
               Profile_Work_Type& profile_work, Messages_Type& messages, Results_State_Type& results,
               std::int32_t pattern, std::int32_t nref, float ymax, std::int32_t npoints);
void WRITE_CALC_XY(Model_Type& model, const Patterns_Type& patterns, const Messages_Type& messages,
                   Results_State_Type& results, Main_State_Type& main_state, std::int32_t pattern, float ymax);
void WRITE_PATTERN_BLOCKS(const Model_Type& model, Patterns_Type& patterns, std::int32_t pattern);
// Files of the final output of this area, built with their own layouts; until then each
// refuses like the writers above.
/// The plot graphics file of the anomalous differences between `pattern` and the measured
/// reference pattern, both put on one scale and resampled onto a common grid of
/// max(points, reference_points) abscissae in 2 sin(theta)/lambda.
void WRITE_PGF(Model_Type& model, const Patterns_Type& patterns, Messages_Type& messages, Results_State_Type& results,
               Main_State_Type& main_state, std::int32_t pattern, std::int32_t reference, std::int32_t points,
               std::int32_t reference_points);
/// The profile file and the plot graphics file of the simulated anomalous differences of
/// `pattern`: its observed and calculated patterns against the non-resonant pattern built
/// with the structure factors of the reference pattern and its Poisson-noise simulation.
void WRITE_ANOMALOUS_DIFF(Run_Type& run, std::int32_t pattern, std::int32_t reference, std::int32_t points);
/// The analysis of the refinement of a pattern in .sum (and its records in .rpa), from its
/// final agreement values (one per phase: Chi2 of the intensities, Bragg R, RF, sum of
/// Iobs). The sums of Iobs are replaced by the phase fractions.
void REFINEMENT_ANALYSIS(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                         Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                         const Cycle_Setup_Type& cycle_setup, const Main_State_Type& main_state, std::int32_t pattern,
                         std::int32_t n_phases, std::int32_t n_refined, std::span<const float> chi2,
                         std::span<const float> rbragg, std::span<const float> rf, std::span<float> sum_iobs);

// Pieces shared by the writers of the pattern files.
struct Pattern_Items_Type;
/// The title line of the profile files on `unit`: the run title, the cell, space group and
/// temperature of the first phase and pattern.
void Write_Profile_Title(Model_Type& model, std::int32_t unit);
/// The three conversion values of pattern p: Zero, SyCos, SySin at constant wavelength;
/// Zero + Zero_i and the effective Dtt1, Dtt2 otherwise.
std::array<float, 3> Conversion_Values(Model_Type& model, const Profile_Work_Type& profile_work, std::int32_t p);
/// The reflection counts and vector numbers of the phases on unit 17 (I5 fields when
/// `narrow`, I6 otherwise), eight phases a line, then the count of excluded regions when
/// `with_nex`.
void Write_Count_Lines(Model_Type& model, const Reflections_Type& reflections, std::int32_t p, bool narrow, bool with_nex);
/// The propagation vectors of all phases on unit 17, one a line; `plain` leaves out the
/// superspace mark.
void Write_Vector_Lines(Model_Type& model, bool plain);
/// Layout of the blocks of profile values: eight a line in F7.D and a blank, D from 4
/// (ymax below 100) down to 0 (ymax of 100000 or more).
std::string Profile_Block_Layout(double ymax);

}  // namespace ks
