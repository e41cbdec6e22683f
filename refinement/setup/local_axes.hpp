// local_axes.hpp
// Local Cartesian frames of the atoms whose scattering density is a multipolar or orbital
// development (species "MULT", "DIPO", "QUAD", "HXAP", "DISP").
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/run_record.hpp"

namespace ks {

/// Fills `matrix` with the rotation to the local Cartesian axes of atom `atom` (row of
/// the atom table) of phase `phase` and returns true. Not built yet: it refuses by
/// setting PCR_Error with a message naming the feature, and returns false.
bool LOCAL_AXES_OF_ATOM(Run_Type& run, std::int32_t phase, std::int32_t atom, std::array<std::array<float, 3>, 3>& matrix);

}  // namespace ks
