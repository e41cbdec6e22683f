// map_data.cpp
// The map arrays and the map box.
#include "programs/mirandel/map_data.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace mv {

namespace {

constexpr float Tolerance = 1.0e-4f;

// Both the extents and the number of values must agree before an array is reused.
bool Fits(const orvl::Map_Array_Type& a, int32_t n1, int32_t n2, int32_t n3) {
  return a.Extent == std::array<int32_t, 3>{n1, n2, n3} && a.Values.size() == a.Size();
}

// An array that already fits is kept with its values, so callers cannot count on a cleared one.
// When memory runs out the array is left empty and the result is false.
bool Size_Array(orvl::Map_Array_Type& a, int32_t n1, int32_t n2, int32_t n3) {
  if (Fits(a, n1, n2, n3)) return true;
  try {
    orvl::Map_Array_Type fresh(n1, n2, n3);
    a = std::move(fresh);
  } catch (const std::bad_alloc&) {
    a = orvl::Map_Array_Type();
    return false;
  } catch (const std::length_error&) {
    a = orvl::Map_Array_Type();
    return false;
  }
  return true;
}

/// A box coordinate brought into the cell: near 0 or 1 exactly 0 or 1, otherwise one
/// shift by a cell, then a full reduction for coordinates that lie further out.
float Into_Cell(float u) {
  // Snapping comes first so that rounding cannot throw an edge point to the opposite side: 1.00005
  // becomes 1, not 0.00005. Further out, -1.3 is shifted to -0.3 and then reduced to 0.7.
  if (std::fabs(u) <= Tolerance) return 0.0f;
  if (std::fabs(u - 1.0f) <= Tolerance) return 1.0f;
  if (u < 0.0f) u += 1.0f;
  if (u > 1.0f) u -= 1.0f;
  if (u < 0.0f || u > 1.0f) u -= std::floor(u);
  return u;
}

/// The grid interval of a reduced coordinate along an axis of n points: the lower and upper
/// grid index (from 1, wrapping to 1 past the last point) and the fraction within it.
struct Interval {
  int32_t lower = 1, upper = 1;
  float fraction = 0.0f;
};

// Searches for the interval holding u. With n = 4, u = 0.3 gives lower 2, upper 3 and fraction
// 0.2; u = 1 gives lower 4, upper 1 and fraction 1, which is the first point of the next cell.
Interval Grid_Interval(float u, int32_t n) {
  const float g = 1.0f / static_cast<float>(n);
  int32_t p = n + 1;
  for (int32_t q = 1; q <= n; ++q) {
    const float at = static_cast<float>(q - 1) * g;
    if (std::fabs(u - at) <= Tolerance || (at < u && u <= static_cast<float>(q) * g)) {
      p = q;
      break;
    }
  }
  Interval r;
  r.lower = p == n + 1 ? 1 : p;
  r.upper = p + 1 >= n + 1 ? 1 : p + 1;
  float f = (u - static_cast<float>(r.lower - 1) * g) / g;
  if (std::fabs(f) <= Tolerance) f = 0.0f;
  r.fraction = f;
  return r;
}

bool Whole_Cell(const Map_Data& map) {
  auto at = [](float v, float want) { return std::fabs(v - want) <= Tolerance; };
  return at(map.x_range[0], 0.0f) && at(map.x_range[1], 1.0f) && at(map.y_range[0], 0.0f) &&
         at(map.y_range[1], 1.0f) && at(map.z_range[0], 0.0f) && at(map.z_range[1], 1.0f);
}

}  // namespace

void Allocate_Map_Arrays(Mirandel_Type& m) {
  const int32_t nx = std::max(m.input.nx, 0), ny = std::max(m.input.ny, 0), nz = std::max(m.input.nz, 0);
  // The box has one more point along each axis so that it includes both of its faces. If the first
  // array fails, the second is not attempted.
  if (!Size_Array(m.map.rho, nx, ny, nz) || !Size_Array(m.map.rho_box, nx + 1, ny + 1, nz + 1))
    m.front.error_flag = true;
}

void Build_Map_Box(Mirandel_Type& m) {
  Map_Data& map = m.map;
  const orvl::Map_Array_Type& rho = map.rho;
  orvl::Map_Array_Type& box = map.rho_box;
  const int32_t nx = rho.Extent[0], ny = rho.Extent[1], nz = rho.Extent[2];
  // Allocate_Map_Arrays must have sized both arrays for the same grid; otherwise the box and its
  // range stay untouched. Past this check the box has values, which the minimum and maximum below
  // rely on.
  if (nx < 1 || ny < 1 || nz < 1 || box.Extent != std::array<int32_t, 3>{nx + 1, ny + 1, nz + 1}) return;
  if (Whole_Cell(map)) {
    // A box over the whole cell is a plain copy. The extra point repeats the first one by
    // periodicity: with nx = 4, i = 5 reads point 1.
    for (int32_t k = 1; k <= nz + 1; ++k)
      for (int32_t j = 1; j <= ny + 1; ++j)
        for (int32_t i = 1; i <= nx + 1; ++i)
          box(i, j, k) = rho(i <= nx ? i : 1, j <= ny ? j : 1, k <= nz ? k : 1);
  } else {
    for (int32_t k = 1; k <= nz + 1; ++k) {
      const Interval c = Grid_Interval(Into_Cell(map.z_range[0] + static_cast<float>(k - 1) * map.step[2]), nz);
      for (int32_t j = 1; j <= ny + 1; ++j) {
        const Interval b = Grid_Interval(Into_Cell(map.y_range[0] + static_cast<float>(j - 1) * map.step[1]), ny);
        for (int32_t i = 1; i <= nx + 1; ++i) {
          const Interval a = Grid_Interval(Into_Cell(map.x_range[0] + static_cast<float>(i - 1) * map.step[0]), nx);
          const float fx = a.fraction, fy = b.fraction, fz = c.fraction;
          auto r = [&](bool ux, bool uy, bool uz) {
            return rho(ux ? a.upper : a.lower, uy ? b.upper : b.lower, uz ? c.upper : c.lower);
          };
          // Linear interpolation between the eight surrounding grid points, along z, then y, then
          // x. A fraction of 0.2 weights the lower point 0.8 and the upper 0.2; three fractions of
          // 0.5 give each corner one eighth.
          box(i, j, k) = ((r(0, 0, 0) * (1 - fz) + r(0, 0, 1) * fz) * (1 - fy) +
                          (r(0, 1, 0) * (1 - fz) + r(0, 1, 1) * fz) * fy) * (1 - fx) +
                         ((r(1, 0, 0) * (1 - fz) + r(1, 0, 1) * fz) * (1 - fy) +
                          (r(1, 1, 0) * (1 - fz) + r(1, 1, 1) * fz) * fy) * fx;
        }
      }
    }
  }
  const auto [lo, hi] = std::minmax_element(box.Values.begin(), box.Values.end());
  // The range is that of the box, so for a partial cell it can be narrower than that of the whole
  // map.
  map.rho_min = *lo;
  map.rho_max = *hi;
  const std::array<float, 3>& angles = m.input.cell.Cell_Ang;
  // Each flag belongs to one pair of axes and goes up when the angle between them is not 90
  // degrees.
  if (std::fabs(angles[2] - 90.0f) > Tolerance) map.oblique[0] = true;
  if (std::fabs(angles[0] - 90.0f) > Tolerance) map.oblique[1] = true;
  if (std::fabs(angles[1] - 90.0f) > Tolerance) map.oblique[2] = true;
}

}  // namespace mv
