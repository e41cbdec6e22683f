// profile_block.hpp
// The profile-parameter block of the run set-up: for each pattern to which a phase
// contributes, the starting values of the phase's profile parameters are listed, a few
// values and codes are repaired before the refinement starts, and the cell volume and the
// half-widths of both wavelengths are stored for the later steps.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/profile_state.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Writes the profile block of phase `phase` (1..NPHASE) for every pattern to which it
/// contributes, with its fix-ups, and stores CELL_VOL and the phase's work matrices.
void PROFILE_BLOCK(Model_Type& model, Cycle_Setup_Type& cycle_setup, const Messages_Type& messages,
                   Read_State_Type& read_state, Profile_State_Type& profile, std::int32_t phase);

/// Volume of the cell a, b, c, alpha, beta, gamma (degrees), in single precision; 0 for
/// angles that admit no cell.
float Cell_Volume_Of(const std::array<float, 6>& cell);

/// Fills the two (U, V, W) triples of UVW_LAMBDA of pattern `pattern` from phase `phase`.
void SET_UVW_LAMBDA(Model_Type& model, Profile_Work_Type& profile_work, std::int32_t phase, std::int32_t pattern);

// Listings the profile block hands over to. They belong to later work of the set-up and
// write nothing until it is built.

/// Refinement codes of the profile parameters of a phase in a pattern.
void LIST_PROFILE_CODES(Model_Type& model, std::int32_t phase, std::int32_t pattern);
/// Size-model lines of a phase in a pattern (the model description and its coefficients).
void PROFILE_SIZE_LISTING(Model_Type& model, std::int32_t phase, std::int32_t pattern);
/// Strain-model lines of a phase in a pattern.
void PROFILE_STRAIN_LISTING(const Model_Type& model, std::int32_t phase, std::int32_t pattern);
/// hkl-dependent shift lines of a phase in a pattern.
void PROFILE_SHIFT_LISTING(Model_Type& model, std::int32_t phase, std::int32_t pattern);
/// Cell-constraint line of a phase in a pattern; with `first` (the first pattern to
/// which the phase contributes) also the metric report and the local-axis matrices.
void PROFILE_CELL_LISTING(const Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::int32_t pattern, bool first);

}  // namespace ks
