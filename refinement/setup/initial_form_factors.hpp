// initial_form_factors.hpp
// The listing of the starting form factors of the model atoms of a phase, written once the
// scattering factors of the phase are set for a pattern.
#pragma once
#include <cstdint>

#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Writes to the listing the starting form factor of every atom of `phase` typed "MPOL",
/// "MULT", "DIPO", "QUAD", "HXAP" or "DISP" in `pattern`, from the species the scattering
/// factors left. The orbital and multipolar models need their local-frame records, which
/// this build does not hold: a phase with such an atom sets PCR_Error and lists nothing.
void WRITE_MAGNETIC_FORM_TABLE(const Model_Type& model, Messages_Type& messages, Read_State_Type& read_state,
                               const Structure_Factors_State_Type& structure_factors, std::int32_t phase,
                               std::int32_t pattern);

}  // namespace ks
