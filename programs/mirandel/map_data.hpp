// map_data.hpp
// The map the front holds: its arrays sized to the grid of the job, and the map box that
// the view draws, resampled from the map with its extremes and the oblique planes of the
// cell.
#pragma once
#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// Sizes `rho` to nx x ny x nz and `rho_box` to (nx+1) x (ny+1) x (nz+1) of the job
/// (negative counts as 0); arrays that fit keep their contents. A failed allocation sets
/// `error_flag`, without a message.
void Allocate_Map_Arrays(Mirandel_Type& m);

/// Fills `rho_box` from `rho` over the ranges and steps of the map (periodically for the
/// whole cell, by trilinear interpolation otherwise), then `rho_min` and `rho_max` from it,
/// and sets the oblique flags of the cell angles.
void Build_Map_Box(Mirandel_Type& m);

}  // namespace mv
