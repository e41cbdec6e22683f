// local_frames.hpp
// Local Cartesian frames of the atoms whose scattering density is a multipolar or orbital
// development: the frame of the atom's set from four atoms of its phase or from an angle and
// an axis.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/metrics/cell_metrics.hpp"

namespace ks {

/// The local frame of a set of multipolar or orbital atoms, as the control file describes it.
struct Local_Frame_Type {
  bool From_Atoms = false;               ///< the frame comes from four atoms of the phase
  std::string Info;                      ///< "V1 V2 atom1 atom2 atom3 atom4" (80 characters)
  float Angle = 0.0f;                    ///< rotation angle in degrees
  std::array<float, 3> Axis{};           ///< rotation axis, direct components of the cell
  std::array<std::int32_t, 6> Radial{};  ///< the radial-model integers of the set
};

/// The local frame given by an information text "V1 V2 atom1 atom2 atom3 atom4" among the
/// atoms of a phase (labels and fractional positions, 6-character exact match): column V1 is
/// the unit vector from atom 1 to atom 2, column 6 - V1 - V2 the unit normal to it and to the
/// vector from atom 3 to atom 4, column V2 completes the right-handed frame; Cartesian
/// through the cell's Cr_Orth_cel. Axis numbers outside 1-3 or equal, an unknown label or a
/// null vector leave the unit matrix, return false and append the listing's warning lines.
bool LOCAL_AXES_FROM_ATOMS(std::span<const std::string> labels, std::span<const std::array<float, 3>> positions,
                           const orvl::Cell_Type& cell, std::string_view info, orvl::Cell_Matrix& matrix,
                           std::vector<std::string>& warning);

/// The rotation to the local axes of a frame: from its atoms (LOCAL_AXES_FROM_ATOMS, with
/// its warning lines and the unit matrix on failure), or the rotation by minus its angle
/// about its axis taken in the Cartesian frame of the cell. False only for a frame from
/// atoms that cannot be built.
bool LOCAL_FRAME_MATRIX(const Local_Frame_Type& frame, std::span<const std::string> labels,
                        std::span<const std::array<float, 3>> positions, const orvl::Cell_Type& cell,
                        orvl::Cell_Matrix& matrix, std::vector<std::string>& warning);

}  // namespace ks
