// rigid_body_angles.hpp
// The one place where rigid-body angles change unit: the parameter store holds them in
// radians during a run, the control file and the molecule records in degrees. The angle
// parameters of an atom line are the orientation angles THETA, PHI and CHI of a group's first
// atom and the angles among its internal coordinates (the second and third of a spherical or
// Z-matrix triple, the second of a cylindrical one).
#pragma once
#include <cstdint>
#include <vector>

#include "refinement/dims/model.hpp"

namespace ks {

/// An angle in radians in degrees, and back (the product formed in double precision).
float Rigid_Body_Angle_In_Degrees(float radians);
float Rigid_Body_Angle_In_Radians(float degrees);

/// The atom slots that hold angles for an atom of internal-coordinate kind `kind` (0 or 3
/// spherical or Z-matrix, 2 cylindrical, others none), with the orientation angles when it is
/// the first atom of its group.
std::vector<std::int32_t> Rigid_Body_Angle_Slots(bool group_first, std::int32_t kind);

/// The atom slots of rigid-body row `row` that the control file gives in degrees and the run
/// holds in radians: the angle slots of its kind, with the orientation angles when its label
/// opens a group, when its DEG is 1 or more and it is no free atom; none otherwise. Valid
/// once the reader has settled DEG and the kind of the row.
std::vector<std::int32_t> Rigid_Atom_Degree_Slots(const Model_Type& model, std::int32_t row);

}  // namespace ks
