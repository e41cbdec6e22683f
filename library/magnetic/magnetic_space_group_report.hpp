// magnetic_space_group_report.hpp
// The report of a magnetic space group that the listings carry: numbers and symbols,
// parent group, setting transformations, lattice, centring and anti-centring vectors,
// and the operators with their magnetic parts and symmetry-element symbols. It belongs
// with the space-group reports but lives beside the magnetic record it reads, since the
// magnetic area builds on the symmetry area and not the other way round.
#pragma once
#include <cstdint>

#include "library/magnetic/magnetic_symmetry.hpp"

namespace orvl {

/// Writes the report of `group` on `Unit`; with `All_Ops` every operator, otherwise the
/// reduced set.
void Write_MagSpaceGroup_Info(const Magnetic_Space_Group_Type& group, int32_t Unit = 6, bool All_Ops = false);

}  // namespace orvl
