// fourier_grid.hpp
// The grid of a Fourier map: along each axis a power of two from 8 to 2^20, at least
// 2H + 1 points for indices up to H, and, when the grid is chosen automatically, a
// spacing of at most about 0.25 angstrom.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "library/metrics/cell_metrics.hpp"

namespace fr {

inline constexpr int32_t Max_Grid = 1 << 20;

/// The smallest power of two from 8 to 2^20 at least n; n itself above 2^20.
int32_t Round_Up_To_Power_Of_Two(int32_t n);

/// The grid along a, b, c for the cell lengths and the index bounds H, K, L: the given
/// one (`given`, in `grid`) rounded up, or the automatic one when it is not given or too
/// coarse for the indices ("Modifying your Grid dimensions: Grid > 2 H max" in
/// `message`). False, with the reason in `message`, for a grid above 2^20 points along
/// an axis or below 1 point, which the transform cannot take.
bool Choose_Grid(const orvl::Cell_Vector& lengths, const std::array<int32_t, 3>& bound, bool given,
                 std::array<int32_t, 3>& grid, std::string& message);

}  // namespace fr
