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

#include "refinement/dims/run_record.hpp"
#include "refinement/form_factors/local_frames.hpp"

namespace ks {

/// Fills `matrix` with the rotation to the local Cartesian axes of atom `atom` (row of
/// the atom table) of phase `phase` and returns true. The run does not hold the frame
/// records of the atoms yet: it refuses by setting PCR_Error with a message naming the
/// feature, and returns false. LOCAL_FRAME_MATRIX (local_frames.hpp) computes the matrix
/// of a frame record.
bool LOCAL_AXES_OF_ATOM(Run_Type& run, std::int32_t phase, std::int32_t atom, std::array<std::array<float, 3>, 3>& matrix);

}  // namespace ks
