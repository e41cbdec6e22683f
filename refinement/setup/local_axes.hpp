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

namespace ks {

/// Fills `matrix` with the rotation to the local Cartesian axes of atom `atom` (row of
/// the atom table) of phase `phase` and returns true. Not built yet: it refuses by
/// setting PCR_Error with a message naming the feature, and returns false.
bool LOCAL_AXES_OF_ATOM(Run_Type& run, std::int32_t phase, std::int32_t atom, std::array<std::array<float, 3>, 3>& matrix);

/// The local frame given by an information text "V1 V2 atom1 atom2 atom3 atom4" among the
/// atoms of a phase (labels and fractional positions, 6-character exact match): column V1 is
/// the unit vector from atom 1 to atom 2, column 6 - V1 - V2 the unit normal to it and to the
/// vector from atom 3 to atom 4, column V2 completes the right-handed frame; Cartesian
/// through the cell's Cr_Orth_cel. Axis numbers outside 1-3 or equal, an unknown label or a
/// null vector leave the unit matrix, return false and append the listing's warning lines.
bool LOCAL_AXES_FROM_ATOMS(std::span<const std::string> labels, std::span<const std::array<float, 3>> positions,
                           const orvl::Cell_Type& cell, std::string_view info, orvl::Cell_Matrix& matrix,
                           std::vector<std::string>& warning);

}  // namespace ks
