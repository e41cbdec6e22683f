// fourier_grid.cpp
// The choice of the grid of a Fourier map.
#include "programs/fourier/fourier_grid.hpp"

namespace fr {
namespace {

int32_t Automatic(float length, int32_t h) {
  // One point per 0.25 angstrom, to the nearest count, unless the indices need more. A length of
  // 10 with H = 12 gives 40, then 64 points; with H = 40 it gives 81, then 128.
  const int32_t m = static_cast<int32_t>(length / 0.25f + 0.5f);
  return Round_Up_To_Power_Of_Two(m > 2 * h ? m : 2 * h + 1);
}

}  // namespace

int32_t Round_Up_To_Power_Of_Two(int32_t n) {
  for (int32_t p = 8; p <= Max_Grid; p *= 2)
    if (n <= p) return p;
  return n;
}

bool Choose_Grid(const orvl::Cell_Vector& lengths, const std::array<int32_t, 3>& bound, bool given,
                 std::array<int32_t, 3>& grid, std::string& message) {
  message.clear();
  bool automatic = !given;
  if (given)
    for (int a = 0; a < 3 && !automatic; ++a)
      if (2 * bound[a] >= grid[a]) {
        message = "Modifying your Grid dimensions: Grid > 2 H max";
        automatic = true;
      }
  // One axis too coarse for its index turns all three automatic, so the other given values are
  // dropped with it.
  for (int a = 0; a < 3; ++a)
    grid[a] = automatic ? Automatic(lengths[a], bound[a]) : Round_Up_To_Power_Of_Two(grid[a]);
  // The rounding hands back a count above 2^20 unchanged, and it is caught here.
  for (int a = 0; a < 3; ++a)
    if (grid[a] > Max_Grid || grid[a] < 1) {
      message = "The grid of " + std::to_string(grid[a]) + " points along an axis is beyond the 2^20 points" +
                " of the Fourier transform";
      return false;
    }
  return true;
}

}  // namespace fr
