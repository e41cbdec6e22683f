// result_files.hpp
// Writers of the structure files of the refinement program and their error state: a writer
// that fails, or a part that is not built yet, sets Export_Error with a message naming the
// file, and the caller ends the run.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/export_state.hpp"
#include "refinement/dims/run_fwd.hpp"

namespace ks {

void Clear_Export_Error(Export_State_Type& state);

/// Writes the structure-viewer description of phase `phase` to `unit` (opened and closed by
/// the caller); `atoms_before` atoms belong to the preceding phases; mode 0 an ordinary
/// phase, -1 a magnetic phase in a file of its own, -10 a phase with |Jbt| 10 or Jbt -6,
/// k > 0 a magnetic phase written into the open file of phase k. Every mode but 0 ends
/// with the phase's magnetic block.
void WRITE_VTL(Run_Type& run, std::int32_t phase, std::int32_t atoms_before, std::int32_t unit, std::int32_t mode);

/// The colour named after COLOR in an atom's viewer text (false when none is).
bool Vtl_Colour(const std::string& text, float& r, float& g, float& b);

}  // namespace ks
