// background_setup.hpp
// The background of a powder pattern at the start of a run: the Fourier-filtering size
// check, the additional background profiles, the starting background at every point from
// the pattern's model (with the background file where the model takes one) and the
// background lines of the pattern's listing.
//
// Files: the background file of the pattern on unit 12, the additional profiles on unit
// 99, the listing on unit 7 and the summary on unit 8. A fatal input condition ends the
// run through WRITE_MESSAGE_STOP, after a message that names the file and its line.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

inline constexpr int BACKGROUND_UNIT = 12;
inline constexpr int ADD_BACKGROUND_UNIT = 99;

/// True when the background model takes a background file: the file, Fourier filtering and the
/// 12-terms polynomial.
bool Model_Takes_Background_File(Background_Model model);

/// Stops the run when the Fourier filtering of pattern `pattern` (Nba = -2) needs more
/// than MaxPOINT points.
void CHECK_FOURIER_SIZE(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages, std::int32_t pattern);

/// Size of the Fourier-filtering work of `npts` points and the window `fwindow`: the
/// smallest power of two M >= 2 with M >= 2 (npts + nearest integer of fwindow).
std::int64_t Fourier_Filter_Size(std::int32_t npts, float fwindow);

/// Name of additional background profile j (1..10) of pattern `pattern`: its own name with
/// ".bac", or the data-file name, "_", j and ".bac" when its name is blank.
std::string Additional_Background_Name(const Model_Type& model, std::int32_t pattern, std::int32_t j);

/// Reads the additional background profiles of pattern `pattern` (when its auxiliary
/// selector MORE is 2 or 3) into ADD_BACKGROUND_PROFILES and lists them.
void READ_ADDITIONAL_BACKGROUNDS(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                                 Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                                 const Messages_Type& messages, std::int32_t pattern);

/// Evaluates the background model of pattern `pattern` into BK, reading the pattern's
/// background file when `back_from_file` is set and the model takes one, then adds the
/// additional profiles. The polynomial of Nba = -3 is added to the values of its file.
void SET_START_BACKGROUND(Limits_Type& limits, Model_Type& model, Patterns_Type& patterns,
                          Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq,
                          const Messages_Type& messages, Read_State_Type& read_state, Main_State_Type& main_state,
                          std::int32_t pattern, bool back_from_file);

/// The Chebychev background (Nba = -5) of pattern `pattern` into BK; `parallel` selects
/// the parallel loop over the points (the two paths give the same numbers).
void Chebychev_Start_Background(Model_Type& model, Patterns_Type& patterns, std::int32_t pattern, bool parallel);

/// Writes the background parameters of pattern `pattern` to the listing.
void LIST_BACKGROUND_PARAMETERS(Model_Type& model, std::int32_t pattern);

}  // namespace ks
