// atom_frames.hpp
// The local frames of the multipolar and orbital atoms of a run: the multipole-frame record
// an atom names (its Spc), and the rotation to its local axes among the atoms of its phase.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/form_factors/local_frames.hpp"

namespace ks {

/// The frame of atom `atom` (row of the atom table) from the multipole-frame record its Spc
/// names. False, leaving `frame` as it was, when it names none of the records read.
bool Frame_Of_Atom(const Model_Type& model, std::int32_t atom, Local_Frame_Type& frame);

/// The rotation to the local axes of atom `atom` of phase `phase`: its frame from its record,
/// built among the labels and positions of the phase's atoms in the phase's cell
/// (LOCAL_FRAME_MATRIX: the unit matrix and warning lines when four atoms do not give one).
/// False, with the unit matrix, when the atom names no frame record.
bool Local_Axes_Of_Atom(const Model_Type& model, std::int32_t phase, std::int32_t atom, orvl::Cell_Matrix& matrix,
                        std::vector<std::string>& warning);

}  // namespace ks
