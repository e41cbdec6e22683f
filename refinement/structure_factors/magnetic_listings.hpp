// magnetic_listings.hpp
// Result files and listings of the magnetic structure factors: the magnetic
// structure-factor file (.mstf) of a phase in a pattern with the magnetic interaction
// vector of every reflection, the list of observed and calculated squared structure
// factors of a magnetic phase (.hkl) with its RF2, and the listing of the Fourier
// coefficients of the moments along the cell axes.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {


/// Writes, for phase `phase` of pattern `pattern` (whose list holds `nref` reflections), the
/// files of the generated reflections that their rows of the run's outputs ask for: the
/// .mstf file (SAVE_MAG_STRF) and, unless the phase is described by a magnetic group, the
/// .hkl list. A list that cannot be opened sets the reader's failure state with the opener's
/// text.
void WRITE_MSTF(Model_Type& model, Reflections_Type& reflections, const Messages_Type& messages, Read_State_Type& read_state,
                Main_State_Type& main_state, std::int32_t pattern, std::int32_t nref, std::int32_t phase);

/// Lists on unit 7 the components along the cell axes of the Fourier coefficients of the
/// moments of the phase's atoms (given in spherical form) and keeps the real parts of those
/// of the magnetic atoms, with their standard deviations, in MOM_CRYST and MOM_CRYST_SIG,
/// one entry per atom.
void LIST_MAG_FOURIER_COEFF(Model_Type& model, const Codes_State_Type& codes, Lsq_Work_Type& lsq,
                            Structure_Factors_State_Type& structure_factors, std::int32_t pattern, std::int32_t phase,
                            std::int32_t offset);

}  // namespace ks
