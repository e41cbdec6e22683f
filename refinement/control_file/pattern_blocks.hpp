// pattern_blocks.hpp
// The blocks of the control file that belong to each pattern, read by the driver in file
// order. Not part of the reader's interface.
#pragma once
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The instrument line of every pattern with its commands, or its Laue block.
bool Read_Instrument_Blocks(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state);

/// Background points, excluded regions and the additional scattering factors.
bool Read_Background_And_Scattering(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state);

/// The refined-parameter count and the refinement lines of every pattern (the start of
/// READ_PATTERN_PHASE_BLOCKS).
bool Read_Pattern_Refinement_Lines(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state);

/// The keyword test of the pattern commands: the pattern's VARY (or FIX) line holds `word`.
bool Vary_Has(const Model_Type& model, std::int32_t pattern, const char* word);
bool Fix_Has(const Model_Type& model, std::int32_t pattern, const char* word);

}  // namespace ks
