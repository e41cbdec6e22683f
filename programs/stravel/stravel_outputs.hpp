// stravel_outputs.hpp
// The files that the stacking-fault program writes from its model beside the listing and
// the calculated patterns: the .svl input file (a template from a CIF file, or the updated
// _new.svl of a refinement), the structure files of a layer sequence (.vtl, _svl.cif,
// _svl.vesta), the profile file .prf with the reflections of the average cell, and the
// template model built from a CIF file. Each writer writes on a unit that the caller has
// opened (library/text/file_units) and leaves it open. A writer that could not write its
// file sets the run's output error state (`output_error`, `output_error_text`) and returns;
// the caller tests it after each call and clears it before the next.
#pragma once
#include <cstdint>
#include <string>

#include "library/patterns/diffraction_patterns.hpp"
#include "programs/stravel/stravel_run.hpp"

namespace stravel {

/// Writes the whole model (the engine's copy of the refinable values, atom positions
/// held multiplied by 2 pi) as an .svl file on `unit`, its codes encoded from a copy.
void WRITE_SVL_FILE(Stravel_Run_Type& run, int unit);
/// Writes the viewer file of the layer sequence on `unit` and makes the CIF and VESTA
/// files of the same sequence.
void WRITE_SEQUENCE_VTL(Stravel_Run_Type& run, int unit);
/// Writes the profile file of `pattern` on `unit`, with the reflections of the average
/// cell and of the background patterns.
void WRITE_STACKING_PRF(Stravel_Run_Type& run, const orvl::Diffraction_Pattern_Type& pattern, int unit);
/// Fills the model from the CIF file cut into n layer types with the cutting value t.
void BUILD_TEMPLATE_FROM_CIF(Stravel_Run_Type& run, const std::string& filename, int32_t n, float t);

}  // namespace stravel
