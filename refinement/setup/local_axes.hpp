// local_axes.hpp
// Local Cartesian frames of the atoms whose scattering density is a multipolar or orbital
// development (species "MULT", "DIPO", "QUAD", "HXAP", "DISP").
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/metrics/cell_metrics.hpp"

#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/form_factors/local_frames.hpp"

namespace ks {

/// Fills `matrix` with the rotation to the local Cartesian axes of atom `atom` (row of
/// the atom table) of phase `phase`, from the multipole-frame record the atom names
/// (LOCAL_FRAME_MATRIX; its warning lines go to the set-up listing), and returns true. An
/// atom that names no record sets PCR_Error with a message naming it and returns false.
bool LOCAL_AXES_OF_ATOM(const Model_Type& model, Read_State_Type& read_state, std::int32_t phase, std::int32_t atom,
                        std::array<std::array<float, 3>, 3>& matrix);

}  // namespace ks
