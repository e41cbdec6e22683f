// maps_calculations_isosurface.cpp
// Iso-surfaces of a density map by marching cubes with the module's own case table:
// every cube of a box is classified by which of its corners reach the level, and the
// polygons of its case are stored as classed points at the midpoints of cube edges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "library/maps/maps_calculations.hpp"
#include "library/maps/maps_calculations_cube_table.hpp"
#include "library/maps/maps_calculations_internal.hpp"
#include "library/math/general_maths.hpp"

namespace orvl {
namespace {

/// Corners joined by each edge code 1..12.
constexpr std::array<std::array<int, 2>, 12> Edge_Corners{
    {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}}};
/// Midpoints of the edges in unit-cube coordinates.
constexpr std::array<std::array<float, 3>, 12> Edge_Midpoints{{{0.5f, 0.0f, 0.0f},
                                                               {1.0f, 0.5f, 0.0f},
                                                               {0.5f, 1.0f, 0.0f},
                                                               {0.0f, 0.5f, 0.0f},
                                                               {0.5f, 0.0f, 1.0f},
                                                               {1.0f, 0.5f, 1.0f},
                                                               {0.5f, 1.0f, 1.0f},
                                                               {0.0f, 0.5f, 1.0f},
                                                               {0.0f, 0.0f, 0.5f},
                                                               {1.0f, 0.0f, 0.5f},
                                                               {0.0f, 1.0f, 0.5f},
                                                               {1.0f, 1.0f, 0.5f}}};

/// How far from the origin, in grid steps, a box may reach: the cube origins and the steps
/// between them stay within a 4-byte integer.
constexpr float Box_Reach = 1073741824.0f;  // 2^30

/// The range of cube origins along an axis of n points for the limits lo <= hi, both within
/// Box_Reach steps of the origin.
std::array<int32_t, 2> Origin_Range(float lo, float hi, int32_t n) {
  // Coordinate lo stands at index Nint(lo * n) + 1, so the range starts two origins before it,
  // while its last origin is the grid point nearest hi. With n = 10 and limits 0 and 1 the origins
  // run from -1 to 11, that is from -0.2 to 1.0. Polygons are not clipped to the box, so points
  // may lie a little outside it.
  const float fn = static_cast<float>(n);
  return {Nint(lo * fn) - 1, Nint(hi * fn) + 1};
}

}  // namespace

int32_t Polygon_Group_Size(int32_t polygon_class) {
  constexpr std::array<int32_t, 7> Size{0, 3, 4, 7, 10, 4, 7};
  // The range test comes before the indexing; a size of 0 makes the mesh loop store nothing for
  // such a record.
  return polygon_class >= 0 && polygon_class <= 6 ? Size[static_cast<std::size_t>(polygon_class)] : 0;
}

void Set_Cube_Case_Table() {
  // The table is thread-local, so a thread has to fill its own copy before it looks up a case.
  Cube_Case_Table.resize(maps_detail::Cube_Case_Rows.size());
  for (std::size_t h = 0; h < Cube_Case_Table.size(); ++h) {
    const auto& row = maps_detail::Cube_Case_Rows[h];
    Cube_Case_Table[h] = Cube_Case_Record{row.Groups, row.Class, row.Edges};
  }
}

int32_t Cube_Case_Index(const std::array<int32_t, 8>& flags, bool triangles) {
  int32_t h = 0;
  for (int n = 0; n < 8; ++n)
    if (flags[static_cast<std::size_t>(n)] != 0) h += 1 << n;
  // 255 - h inverts all eight flags. A case and its complement cut the same edges, so half of the
  // table is enough for each mode: corners 0 and 1 set give h = 3, read as 252 with triangles and
  // as 3 without.
  if (triangles) return h <= 127 ? 255 - h : h;
  return h >= 128 ? 255 - h : h;
}

std::array<int32_t, 8> Cube_Case_Corners(int32_t case_number) {
  std::array<int32_t, 8> bits{};
  // For a folded number these are the flags of the folded case, which may be the inverse of those
  // given to Cube_Case_Index. Case 5 gives corners 0 and 2.
  for (int n = 0; n < 8; ++n) bits[static_cast<std::size_t>(n)] = (case_number >> n) & 1;
  return bits;
}

std::array<float, 3> Cube_Edge_Point(int32_t edge) {
  if (edge < 1 || edge > 12) return {0.0f, 0.0f, 0.0f};
  return Edge_Midpoints[static_cast<std::size_t>(edge - 1)];
}

std::array<float, 3> Cube_Edge_Point_Interpolated(int32_t edge, float level, const std::array<float, 8>& corners) {
  if (edge < 1 || edge > 12) return {0.0f, 0.0f, 0.0f};
  std::array<float, 3> p = Edge_Midpoints[static_cast<std::size_t>(edge - 1)];
  const auto [c1, c2] = Edge_Corners[static_cast<std::size_t>(edge - 1)];
  // The varying coordinate is the one at 0.5; a is taken where it is 0, b where it is 1.
  const int axis = static_cast<int>(std::find(p.begin(), p.end(), 0.5f) - p.begin());
  // Corners go round the lower face and then round the upper one, the order in which
  // Build_Isosurface_Mesh gathers its eight values.
  constexpr std::array<std::array<int, 3>, 8> Offsets{
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
  // Some edges run against their axis: edge 3 joins corner 2 at x = 1 to corner 3 at x = 0, so the
  // two values are swapped here to keep a at the low end.
  const bool first_low = Offsets[static_cast<std::size_t>(c1)][static_cast<std::size_t>(axis)] == 0;
  const float a = corners[static_cast<std::size_t>(first_low ? c1 : c2)];
  const float b = corners[static_cast<std::size_t>(first_low ? c2 : c1)];
  // With a = 1, b = 3 and level 1.5 the coordinate is 0.25. Nothing is clamped: it stays within
  // 0..1 only when the level lies between a and b.
  p[static_cast<std::size_t>(axis)] = std::fabs(b - a) <= 1.0e-5f ? 0.5f : (level - a) / (b - a);
  return p;
}

void Build_Isosurface_Mesh(const Map_Array_Type& rho, const Map_Grid& grid, std::span<const float> levels,
                           std::string_view mode, std::vector<int32_t>& counts, Real_Matrix_Type& points,
                           std::optional<std::array<float, 6>> box, std::optional<std::array<int32_t, 3>> step) {
  Set_Cube_Case_Table();
  // Set before the checks, so a refused call still leaves one zero count per level.
  counts.assign(levels.size(), 0);
  if (!maps_detail::Grid_Fits(rho, grid, "Build_Isosurface_Mesh")) return;
  const std::array<int32_t, 3> s = step.value_or(std::array<int32_t, 3>{1, 1, 1});
  // A step of 0 or less would keep the origin loops from advancing.
  if (s[0] < 1 || s[1] < 1 || s[2] < 1) {
    Set_Maps_Error("Build_Isosurface_Mesh: the cube step must be at least 1 along every axis");
    return;
  }
  // Only the first two characters count, and both must have the same case: "TRIANGLES" selects
  // triangles, "Tr" the mixed mode.
  const bool triangles = mode.size() >= 2 && (mode.substr(0, 2) == "TR" || mode.substr(0, 2) == "tr");
  std::array<std::array<int32_t, 2>, 3> range{};
  for (int a = 0; a < 3; ++a) {
    const auto sa = static_cast<std::size_t>(a);
    float lo = 0.0f, hi = 1.0f;
    if (box) {
      lo = std::min((*box)[2 * sa], (*box)[2 * sa + 1]);
      hi = std::max((*box)[2 * sa], (*box)[2 * sa + 1]);
    }
    const float fn = static_cast<float>(grid[sa]);
    const auto within = [fn](float limit) { return std::fabs(limit * fn) < Box_Reach; };  // false for NaN
    // The limits are tested as given, not as lo and hi, because std::min and std::max can drop a
    // NaN. The test must precede Origin_Range, which converts the products to integers.
    if (box && !(within((*box)[2 * sa]) && within((*box)[2 * sa + 1]))) {
      Set_Maps_Error("Build_Isosurface_Mesh: the box must lie within 2^30 grid steps of the origin along every axis");
      return;
    }
    range[sa] = Origin_Range(lo, hi, grid[sa]);
  }
  if (levels.empty()) return;
  // A large enough array is kept, and columns past the stored points then hold their former
  // contents; the counts tell how many are valid.
  if (points.Rows < 4 || points.Columns < Max_Points) points = Real_Matrix_Type(4, Max_Points);
  const int32_t nx = grid[0], ny = grid[1], nz = grid[2];
  const auto wrap = [](int32_t q, int32_t n) { return maps_detail::Wrap_Once(q, n); };
  // Runs on through all levels, so the points of a level start at the column equal to the sum of
  // the earlier counts.
  int32_t stored = 0;
  for (std::size_t lv = 0; lv < levels.size(); ++lv) {
    const float level = levels[lv];
    for (int32_t i = range[0][0]; i <= range[0][1]; i += s[0]) {
      // Only the lookup indices are wrapped; i itself stays unwrapped for the coordinates. With nx
      // = 10, origin -1 reads index 9 but is placed at x = -0.2, which keeps the surface
      // continuous across cell faces.
      const int32_t i1 = wrap(i, nx), i2 = wrap(i + s[0], nx);
      for (int32_t j = range[1][0]; j <= range[1][1]; j += s[1]) {
        const int32_t j1 = wrap(j, ny), j2 = wrap(j + s[1], ny);
        for (int32_t k = range[2][0]; k <= range[2][1]; k += s[2]) {
          const int32_t k1 = wrap(k, nz), k2 = wrap(k + s[2], nz);
          const std::array<float, 8> v{rho(i1, j1, k1), rho(i2, j1, k1), rho(i2, j2, k1), rho(i1, j2, k1),
                                       rho(i1, j1, k2), rho(i2, j1, k2), rho(i2, j2, k2), rho(i1, j2, k2)};
          std::array<int32_t, 8> flags{};
          // A value equal to the level counts as reached, a NaN does not.
          for (int n = 0; n < 8; ++n) flags[static_cast<std::size_t>(n)] = v[static_cast<std::size_t>(n)] >= level;
          const Cube_Case_Record& rec = Cube_Case_Table[static_cast<std::size_t>(Cube_Case_Index(flags, triangles))];
          const int32_t g = Polygon_Group_Size(rec.Class);
          for (int32_t grp = 0; grp < rec.Groups; ++grp) {
            // A group is stored whole or not at all, so the list never ends in a partial polygon.
            // The break leaves this cube only: with 499995 points stored a group of 7 is refused,
            // yet a later one of 4 still fits.
            if (stored + g > Max_Points) {
              Set_Maps_Error("The number of points (ntr+" + std::to_string(g) + ") is higher than Max_Points: 500000!");
              break;
            }
            for (int32_t p = 0; p < g; ++p) {
              // Groups lie one after the other in Edges: with g = 3 the second group reads entries
              // 3 to 5. Since midpoints are used, the level affects the choice of case but not
              // where a point sits on its edge.
              const auto e = Cube_Edge_Point(rec.Edges[static_cast<std::size_t>(grp * g + p)]);
              // The edge offset is scaled by the cube size: i = 3, nx = 10, step 2 and e[0] = 0.5
              // give 0.2 + 0.1 = 0.3.
              points(0, stored) = static_cast<float>(i - 1) / static_cast<float>(nx) +
                                  e[0] * static_cast<float>(s[0]) / static_cast<float>(nx);
              points(1, stored) = static_cast<float>(j - 1) / static_cast<float>(ny) +
                                  e[1] * static_cast<float>(s[1]) / static_cast<float>(ny);
              points(2, stored) = static_cast<float>(k - 1) / static_cast<float>(nz) +
                                  e[2] * static_cast<float>(s[2]) / static_cast<float>(nz);
              // Passed to Polygon_Group_Size, the class tells a reader how many consecutive
              // columns form one group.
              points(3, stored) = static_cast<float>(rec.Class);
              ++stored;
              ++counts[lv];
            }
          }
        }
      }
    }
  }
}

}  // namespace orvl
