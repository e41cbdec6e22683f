// maps_calculations_sections.cpp
// Drawable data from a density map: the map resampled over a box of fractional
// coordinates, a plane section at one grid layer, and the contour segments of a
// two-dimensional array by the triangle method of CONREC.
#include <algorithm>
#include <cmath>
#include <string>

#include <omp.h>

#include "library/maps/maps_calculations.hpp"
#include "library/maps/maps_calculations_internal.hpp"
#include "library/math/parallel_team.hpp"

namespace orvl {
namespace {

using maps_detail::Frac;

/// Cell of a folded coordinate along an axis of n points and its fraction in it: cell
/// 1 for a coordinate within `tol` of 0, else the first g with (g-1) h < c <= g h (a
/// coordinate on a grid plane belongs to the cell below it, with fraction 1).
struct Cell_Place {
  int32_t Lower = 1;
  int32_t Upper = 2;
  float Fraction = 0.0f;
};

// The ratio c / h gives a first guess of the cell and comparisons against products of h then
// settle it. With n = 4, c = 0.5 gives ceil(2) = 2, so Lower is 2, Upper 3 and Fraction 1, which
// reads grid point 3, the one that lies at 0.5.
Cell_Place Locate(float c, int32_t n, float tol) {
  const float h = 1.0f / static_cast<float>(n);
  Cell_Place p;
  if (std::fabs(c) > tol) {
    // The quotient is rounded, so the guess can land one cell off near a grid plane. The two loops
    // below move it until (g-1) h < c <= g h holds in the same arithmetic that the fraction uses,
    // while the bounds on g keep the index inside 1 to n.
    int32_t g = std::clamp(static_cast<int32_t>(std::ceil(c / h)), 1, n);
    while (g > 1 && !(static_cast<float>(g - 1) * h < c)) --g;
    while (g < n && !(c <= static_cast<float>(g) * h)) ++g;
    p.Lower = g;
  }
  // The map stores n points and point n+1 is point 1 again, so the last cell wraps. With n = 4, c
  // = 0.9 falls in cell 4, between points 4 and 1, with fraction 0.6.
  p.Upper = p.Lower + 1 == n + 1 ? 1 : p.Lower + 1;
  p.Fraction = (c - static_cast<float>(p.Lower - 1) * h) / h;
  return p;
}

/// A box coordinate folded into [0, 1] once (the box lies within (-1, 2)).
float Fold(float c) {
  if (std::fabs(c) <= 1.0e-5f) return 0.0f;
  if (std::fabs(c - 1.0f) <= 1.0e-5f) return 1.0f;
  // One shift is enough for a coordinate inside (-1, 2): -0.25 becomes 0.75 and 1.5 becomes 0.5.
  if (c < 0.0f) c += 1.0f;
  if (c > 1.0f) c -= 1.0f;
  return c;
}

// The tolerance lets a box that misses the cell by rounding, such as -1e-6 to 1.000001, still take
// the exact copy instead of interpolation.
bool Unit_Cell_Box(const std::array<float, 6>& b) {
  return std::fabs(b[0]) <= 1.0e-5f && std::fabs(b[1] - 1.0f) <= 1.0e-5f && std::fabs(b[2]) <= 1.0e-5f &&
         std::fabs(b[3] - 1.0f) <= 1.0e-5f && std::fabs(b[4]) <= 1.0e-5f && std::fabs(b[5] - 1.0f) <= 1.0e-5f;
}

// Plane n+1 along each axis repeats plane 1, so with nx = 4 ext(5, j, k) is rho(1, j, k). ext must
// already have n+1 points per axis. Each i writes its own elements and rho is only read, so the
// threads need no locking.
void Periodic_Copy(const Map_Array_Type& rho, const Map_Grid& g, Map_Array_Type& ext) {
  const int32_t nx = g[0], ny = g[1], nz = g[2];
  // A copy of the map, about a nanosecond a value: threads only for large maps.
  const int team = Team_For_Work(static_cast<double>(ext.Size()), omp_get_max_threads());
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t i = 1; i <= nx + 1; ++i) {
    const int32_t ii = i == nx + 1 ? 1 : i;
    for (int32_t j = 1; j <= ny + 1; ++j)
      for (int32_t k = 1; k <= nz + 1; ++k) ext(i, j, k) = rho(ii, j == ny + 1 ? 1 : j, k == nz + 1 ? 1 : k);
  }
}

void Interpolated_Box(const Map_Array_Type& rho, const Map_Grid& g, const std::array<float, 6>& b,
                      Map_Array_Type& ext) {
  const std::array<float, 3> origin{b[0], b[2], b[4]};
  // With limits in increasing order the g + 1 samples take in both ends of the box: 0.5 to 1.5
  // over 4 steps gives 0.5, 0.75, 1, 1.25 and 1.5.
  const std::array<float, 3> step{std::fabs(b[1] - b[0]) / static_cast<float>(g[0]),
                                  std::fabs(b[3] - b[2]) / static_cast<float>(g[1]),
                                  std::fabs(b[5] - b[4]) / static_cast<float>(g[2])};
  const auto place = [&](int a, int32_t index) {
    const auto s = static_cast<std::size_t>(a);
    Cell_Place p = Locate(Fold(origin[s] + static_cast<float>(index - 1) * step[s]), g[s], 1.0e-5f);
    // Clears rounding left in the fraction, so that a sample on the lower plane of its cell takes
    // no share of the upper plane.
    if (std::fabs(p.Fraction) <= 1.0e-5f) p.Fraction = 0.0f;
    return p;
  };
  for (int32_t i = 1; i <= g[0] + 1; ++i) {
    const Cell_Place px = place(0, i);
    for (int32_t j = 1; j <= g[1] + 1; ++j) {
      const Cell_Place py = place(1, j);
      for (int32_t k = 1; k <= g[2] + 1; ++k) {
        const Cell_Place pz = place(2, k);
        const int32_t x1 = px.Lower, x2 = px.Upper, y1 = py.Lower, y2 = py.Upper, z1 = pz.Lower, z2 = pz.Upper;
        // The corner values go in with z changing fastest, then y, then x, in step with the order
        // of the three fractions. Swapping two of them would mix the axes without any error.
        ext(i, j, k) = Trilinear_Interpolation(px.Fraction, py.Fraction, pz.Fraction, rho(x1, y1, z1),
                                               rho(x1, y1, z2), rho(x1, y2, z1), rho(x1, y2, z2), rho(x2, y1, z1),
                                               rho(x2, y1, z2), rho(x2, y2, z1), rho(x2, y2, z2));
      }
    }
  }
}

/// The map value at in-plane indices (u, v) of a section normal to `axis` at `layer`.
float Section_Value(const Map_Array_Type& rho, int32_t axis, int32_t layer, int32_t u, int32_t v) {
  // Code 1 cuts normal to z with u along x and v along y, code 2 normal to x with u along y and v
  // along z, code 3 normal to y with u along z and v along x. This must agree with the Axes table
  // in Map_Section, which picks the grid sizes for the same directions.
  if (axis == 1) return rho(u, v, layer);
  if (axis == 2) return rho(layer, u, v);
  return rho(v, layer, u);
}

}  // namespace

void LOAD_EXTENDEDMAP(const Map_Array_Type& rho, const Map_Grid& grid, const std::array<float, 6>& box,
                      Map_Array_Type& ext) {
  if (!maps_detail::Grid_Fits(rho, grid, "LOAD_EXTENDEDMAP")) return;
  // The range is tested in negated form so that a NaN limit, which fails both comparisons, is
  // refused as well. Fold relies on this range.
  for (float c : box)
    if (!(c > -1.0f && c < 2.0f)) {
      Set_Maps_Error("LOAD_EXTENDEDMAP: the box must lie within (-1, 2) along every axis");
      return;
    }
  // ext is replaced only after the checks, so a refused call leaves it as it was. It must not be
  // the same object as rho, which is read after this point.
  ext = Map_Array_Type(grid[0] + 1, grid[1] + 1, grid[2] + 1);
  if (Unit_Cell_Box(box))
    Periodic_Copy(rho, grid, ext);
  else
    Interpolated_Box(rho, grid, box, ext);
}

// The limits are ordered u start, v start, u end, v end. The section is indexed from 0, while the
// map and its layers are indexed from 1.
void Map_Section(const Map_Array_Type& rho, const Map_Grid& grid, int32_t axis, int32_t layer,
                 const std::array<float, 4>& limits, int32_t nu, int32_t nv, Real_Matrix_Type& section) {
  if (!maps_detail::Grid_Fits(rho, grid, "Map_Section")) return;
  if (axis < 1 || axis > 3) {
    Set_Maps_Error("Map_Section: the axis code must be 1, 2 or 3, not " + std::to_string(axis));
    return;
  }
  // The sample spacing divides by nu - 1 and nv - 1, which would be zero for a single sample.
  if (nu < 2 || nv < 2) {
    Set_Maps_Error("Map_Section: at least 2 samples are needed along u and v");
    return;
  }
  section = Real_Matrix_Type(nu, nv);
  // The axes of u and v and of the layer, as indices into the grid dimensions.
  constexpr std::array<std::array<int, 3>, 3> Axes{{{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}};
  const auto& ax = Axes[static_cast<std::size_t>(axis - 1)];
  const int32_t nu_grid = grid[static_cast<std::size_t>(ax[0])], nv_grid = grid[static_cast<std::size_t>(ax[1])];
  const int32_t nlayer = grid[static_cast<std::size_t>(ax[2])];
  int32_t l = layer % (nlayer + 1);
  // The remainder takes the sign of layer, so a negative one is lifted into range, and 0 becomes 1
  // because map indices start at 1. With 5 layers, layer 6 leaves remainder 0 and reads layer 1.
  if (l < 0) l += nlayer + 1;
  if (l == 0) l = 1;
  const float du = (limits[2] - limits[0]) / static_cast<float>(nu - 1);
  const float dv = (limits[3] - limits[1]) / static_cast<float>(nv - 1);
  for (int32_t j = 1; j <= nv; ++j) {
    const Cell_Place pv = Locate(Frac(limits[1] + static_cast<float>(j - 1) * dv), nv_grid, 1.0e-4f);
    for (int32_t i = 1; i <= nu; ++i) {
      const Cell_Place pu = Locate(Frac(limits[0] + static_cast<float>(i - 1) * du), nu_grid, 1.0e-4f);
      const float f00 = Section_Value(rho, axis, l, pu.Lower, pv.Lower);
      const float f10 = Section_Value(rho, axis, l, pu.Upper, pv.Lower);
      const float f01 = Section_Value(rho, axis, l, pu.Lower, pv.Upper);
      const float f11 = Section_Value(rho, axis, l, pu.Upper, pv.Upper);
      const float tu = pu.Fraction, tv = pv.Fraction;
      // Bilinear form in tu and tv: tu = 1, tv = 0 gives f10, and both at 1 give f11. For f00,
      // f10, f01, f11 = 1, 3, 2, 4 and both fractions 0.5 the result is 2.5.
      section(i - 1, j - 1) = f00 + tv * (f01 - f00) + tu * ((f10 - f00) + tv * (f00 - f01 - f10 + f11));
    }
  }
}

// npoints is both input and output: new points are appended after those already counted, so a
// caller starts a fresh list with 0. Each segment takes two successive columns holding x, y and
// the level number.
void Contour_Segments(const Real_Matrix_Type& d, int32_t ilb, int32_t iub, int32_t jlb, int32_t jub,
                      std::span<const float> x, std::span<const float> y, std::span<const float> levels,
                      int32_t& npoints, Real_Matrix_Type& segments) {
  // The extents are formed in 64 bits so that bounds far apart cannot overflow before they are
  // compared.
  const int64_t ni = static_cast<int64_t>(iub) - ilb + 1, nj = static_cast<int64_t>(jub) - jlb + 1;
  if (ni < 1 || nj < 1 || d.Rows < ni || d.Columns < nj || static_cast<int64_t>(x.size()) < ni ||
      static_cast<int64_t>(y.size()) < nj) {
    Set_Maps_Error("Contour_Segments: the array, abscissae or ordinates do not match the index bounds");
    return;
  }
  // The quick rejection of a rectangle below looks only at the first and last level, so it needs
  // them in order. Equal neighbours are accepted.
  for (std::size_t k = 1; k < levels.size(); ++k)
    if (levels[k] < levels[k - 1]) {
      Set_Maps_Error("Contour_Segments: the contour levels must be given in increasing order");
      return;
    }
  if (npoints < 0 || npoints > Max_Points) {
    Set_Maps_Error("Contour_Segments: the point count " + std::to_string(npoints) + " is outside 0 to 500000");
    return;
  }
  if (!(jlb < jub) || levels.empty()) return;
  // The array is brought to full size once, keeping the points of earlier calls, so the writes
  // below need only the check on npoints.
  if (segments.Rows < 3 || segments.Columns < Max_Points) {
    Real_Matrix_Type grown(3, Max_Points);
    for (int32_t c = 0; c < std::min(segments.Columns, Max_Points); ++c)
      for (int32_t r = 0; r < std::min(segments.Rows, 3); ++r) grown(r, c) = segments(r, c);
    segments = std::move(grown);
  }
  const auto D = [&](int32_t i, int32_t j) { return d(i - ilb, j - jlb); };
  const auto X = [&](int32_t i) { return x[static_cast<std::size_t>(i - ilb)]; };
  const auto Y = [&](int32_t j) { return y[static_cast<std::size_t>(j - jlb)]; };
  // The case table of CONREC: by the signs (-1, 0, +1) of the three vertices of a
  // triangle relative to the level, which sides or vertices the segment joins.
  constexpr int castab[3][3][3] = {{{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
                                   {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
                                   {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};
  // Corners 1 to 4 go round the rectangle: (i, j), (i+1, j), (i+1, j+1), (i, j+1). Successive
  // corners therefore share a side, which the triangle loop depends on.
  constexpr int im[4] = {0, 1, 1, 0}, jm[4] = {0, 0, 1, 1};
  const int32_t nc = static_cast<int32_t>(levels.size());
  for (int32_t j = jub - 1; j >= jlb; --j)
    for (int32_t i = ilb; i <= iub - 1; ++i) {
      const float dmin = std::min(std::min(D(i, j), D(i, j + 1)), std::min(D(i + 1, j), D(i + 1, j + 1)));
      const float dmax = std::max(std::max(D(i, j), D(i, j + 1)), std::max(D(i + 1, j), D(i + 1, j + 1)));
      if (dmax < levels[0] || dmin > levels[static_cast<std::size_t>(nc - 1)]) continue;
      for (int32_t k = 0; k < nc; ++k) {
        const float z = levels[static_cast<std::size_t>(k)];
        if (z < dmin || z > dmax) continue;
        std::array<float, 5> h{}, xh{}, yh{};
        std::array<int, 5> sh{};
        // Counts down so that the centre, index 0, comes last: its height is the mean of the four
        // corner heights, which must be set first.
        for (int m = 4; m >= 0; --m) {
          if (m > 0) {
            h[m] = D(i + im[m - 1], j + jm[m - 1]) - z;
            xh[m] = X(i + im[m - 1]);
            yh[m] = Y(j + jm[m - 1]);
          } else {
            h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
            xh[0] = 0.5f * (X(i) + X(i + 1));
            yh[0] = 0.5f * (Y(j) + Y(j + 1));
          }
          sh[m] = h[m] > 0.0f ? 1 : (h[m] < 0.0f ? -1 : 0);
        }
        // The crossing of the level on the side p1-p2, where the line through the
        // two samples reaches zero.
        const auto xsect = [&](int p1, int p2) { return (h[p2] * xh[p1] - h[p1] * xh[p2]) / (h[p2] - h[p1]); };
        // The divisor is not zero because castab selects a crossing only for sides whose two ends
        // have opposite signs.
        const auto ysect = [&](int p1, int p2) { return (h[p2] * yh[p1] - h[p1] * yh[p2]) / (h[p2] - h[p1]); };
        for (int m = 1; m <= 4; ++m) {
          // Each triangle joins two neighbouring corners to the centre, and after corner 4 the
          // round closes on corner 1.
          const int m1 = m, m2 = 0, m3 = m != 4 ? m + 1 : 1;
          // Adding 1 turns the signs into indices 0 to 2. On a unit square with heights -0.5, 0.5,
          // 0.5, -0.5 the centre is 0, so triangle 1 has signs -1, 0, 1 and case 5: a segment from
          // the centre (0.5, 0.5) to the crossing at (0.5, 0).
          const int c = castab[sh[m1] + 1][sh[m2] + 1][sh[m3] + 1];
          if (c == 0) continue;
          float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          // Cases 1 to 3 run along a side between two vertices, 4 to 6 from a vertex to the
          // opposite side, and 7 to 9 between two sides.
          switch (c) {
            case 1: x1 = xh[m1]; y1 = yh[m1]; x2 = xh[m2]; y2 = yh[m2]; break;
            case 2: x1 = xh[m2]; y1 = yh[m2]; x2 = xh[m3]; y2 = yh[m3]; break;
            case 3: x1 = xh[m3]; y1 = yh[m3]; x2 = xh[m1]; y2 = yh[m1]; break;
            case 4: x1 = xh[m1]; y1 = yh[m1]; x2 = xsect(m2, m3); y2 = ysect(m2, m3); break;
            case 5: x1 = xh[m2]; y1 = yh[m2]; x2 = xsect(m3, m1); y2 = ysect(m3, m1); break;
            case 6: x1 = xh[m3]; y1 = yh[m3]; x2 = xsect(m1, m2); y2 = ysect(m1, m2); break;
            case 7: x1 = xsect(m1, m2); y1 = ysect(m1, m2); x2 = xsect(m2, m3); y2 = ysect(m2, m3); break;
            case 8: x1 = xsect(m2, m3); y1 = ysect(m2, m3); x2 = xsect(m3, m1); y2 = ysect(m3, m1); break;
            default: x1 = xsect(m3, m1); y1 = ysect(m3, m1); x2 = xsect(m1, m2); y2 = ysect(m1, m2); break;
          }
          // A segment needs two free columns: a count of 499998 still takes one and 499999 takes
          // none, so half a segment is never stored.
          if (npoints > Max_Points - 2) continue;
          const float level_number = static_cast<float>(k + 1);
          segments(0, npoints) = x1;
          segments(1, npoints) = y1;
          segments(2, npoints) = level_number;
          segments(0, npoints + 1) = x2;
          segments(1, npoints + 1) = y2;
          segments(2, npoints + 1) = level_number;
          npoints += 2;
        }
      }
    }
}

}  // namespace orvl
