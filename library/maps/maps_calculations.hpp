// maps_calculations.hpp
// Density maps: periodic grids of reals over one unit cell (electron or nuclear
// density, difference densities, Patterson functions, bond-valence maps). Their
// statistics and interpolation, the search for their peaks in the asymmetric unit,
// their resampling over a box, sections and contour lines, and their iso-surfaces as
// classed polygon points.
//
// Conventions:
// - A map is an array of nx x ny x nz single-precision reals, the first index fastest;
//   grid point (i, j, k), counted from 1, stands at ((i-1)/nx, (j-1)/ny, (k-1)/nz) and
//   the grid repeats with the cell (index nx+1 is index 1 again).
// - The module's error state Maps_Error() / Maps_Error_Text() (150 characters,
//   blank-padded) is cleared by Clear_Maps_Error, Map_Statistics and SEARCH_PEAKS; the
//   other routines only set it, so a caller clears it before it tests it.
// - Preconditions of the callers (numbers wanted within the peak list, boxes, axis
//   codes, increasing levels) are checked: a routine refuses them through the error
//   state and writes nothing.
// - Module data (error state, case table, last candidate) are each thread's own.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/math/general_maths.hpp"
#include "library/math/overwrite_vector.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text is blank-padded to its 150 characters.
inline constexpr std::size_t Maps_Error_Text_Length = 150;
inline thread_local Error_Record_Type Maps_Error_Record{Maps_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Maps_Error() { return Maps_Error_Record.Flag; }
inline const std::string& Maps_Error_Text() { return Maps_Error_Record.Text; }
inline void Set_Maps_Error(std::string_view message) { Maps_Error_Record.Set(message); }
inline void Clear_Maps_Error() { Maps_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Maps
// ---------------------------------------------------------------------------
/// A three-dimensional array of reals, element (i, j, k) counted from 1, the first
/// index fastest. Extents below 0 count as 0.
struct Map_Array_Type {
  std::array<int32_t, 3> Extent{};
  Overwrite_Vector<float> Values;  // Extent[0] Extent[1] Extent[2] values

  Map_Array_Type() = default;
  Map_Array_Type(int32_t n1, int32_t n2, int32_t n3, float fill = 0.0f);
  std::size_t Size() const;
  float& operator()(int32_t i, int32_t j, int32_t k) { return Values[Offset(i, j, k)]; }
  float operator()(int32_t i, int32_t j, int32_t k) const { return Values[Offset(i, j, k)]; }
  std::size_t Offset(int32_t i, int32_t j, int32_t k) const {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(Extent[0]) *
               (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(Extent[1]) * static_cast<std::size_t>(k - 1));
  }
};

/// The grid dimensions (nx, ny, nz) of a map held in an array that may be larger.
using Map_Grid = std::array<int32_t, 3>;

// ---------------------------------------------------------------------------
// Statistics and interpolation
// ---------------------------------------------------------------------------
/// Maximum, minimum, mean and standard deviation (0 for a variance of 1e-4 or less) of
/// every element. Clears the error state; a map with an empty extent sets it
/// ("Some dimension on Rho is zero") and leaves the results unchanged.
void Map_Statistics(const Map_Array_Type& rho, float& mx, float& mn, float& av, float& sigma);

/// The sums of Map_Statistics taken over the values of a map as they are made, in
/// consecutive pieces from its first value on, each but the last of a multiple of 8
/// values: Finish then gives what Map_Statistics gives for the whole map, bit for bit.
class Map_Sums {
 public:
  void Add(const float* v, std::size_t n);
  /// The statistics of `rho`, whose values (rho.Size() of them) are those added; as
  /// Map_Statistics, errors too.
  void Finish(const Map_Array_Type& rho, float& mx, float& mn, float& av, float& sigma) const;

 private:
  static constexpr std::size_t L = 8;
  std::size_t count_ = 0;
  float hi_[L] = {}, lo_[L] = {};
  double s_[L] = {}, q_[L] = {};
};

/// (1 - t) a + t b.
float Linear_Interpolation(float t, float a, float b);
/// The value at (x, y) of one grid square from its corners f00, f01, f10, f11 (first
/// digit the offset along x).
float Bilinear_Interpolation(float x, float y, float f00, float f01, float f10, float f11);
/// The value at (x, y, z) of one grid cube from its corners c000 .. c111 (digits the
/// offsets along x, y, z; z changes fastest in the argument order).
float Trilinear_Interpolation(float x, float y, float z, float c000, float c001, float c010, float c011, float c100,
                              float c101, float c110, float c111);
/// Abscissa where the straight line through samples i1 and i2 (from 1) crosses zero;
/// the caller guarantees f(i1) != f(i2).
float Zero_Crossing(int32_t i1, int32_t i2, std::span<const float> f, std::span<const float> x);

// ---------------------------------------------------------------------------
// Peak search
// ---------------------------------------------------------------------------
/// The refined fractional position of the maximum of `imap` at grid point (i, j, k):
/// the vertex of the quadric fitted to the logarithms of its 19 nearest values.
std::array<float, 3> Peak_Position(const std::vector<int32_t>& imap, const Map_Grid& grid, int32_t i, int32_t j,
                                   int32_t k);

/// Brings the candidate (x, y, z, height) into the asymmetric unit and appends it to the
/// peak list (4 rows or more, one column per peak) unless a listed peak or one of its
/// images lies within 0.25 angstrom. Refuses a full list.
void Add_Unique_Peak(const std::array<float, 4>& candidate, const Space_Group_Type& spg, const Cell_Type& cell,
                     int32_t& npeaks, Real_Matrix_Type& pklist);

/// The highest maxima of the map (of its absolute values with `absolute`), refined,
/// in the asymmetric unit and without symmetry duplicates, highest first. On entry
/// `npeaks` is the number wanted (1 to the columns of `pklist`), on return the number
/// found. Clears the error state; refuses a number outside the list, a list of fewer
/// than 4 rows and a group without operators.
void SEARCH_PEAKS(const Map_Array_Type& rho, const Space_Group_Type& spg, const Cell_Type& cell, int32_t& npeaks,
                  Real_Matrix_Type& pklist, bool absolute = false);

// ---------------------------------------------------------------------------
// Extended maps, sections and contour lines
// ---------------------------------------------------------------------------
/// Maximum number of points of the contour and iso-surface point arrays.
inline constexpr int32_t Max_Points = 500000;

/// The map resampled at (nx+1) x (ny+1) x (nz+1) points over the fractional box
/// (x0, x1, y0, y1, z0, z1), each within (-1, 2); `ext` is resized. Refuses a box
/// outside that range or a grid larger than the map's array.
void LOAD_EXTENDEDMAP(const Map_Array_Type& rho, const Map_Grid& grid, const std::array<float, 6>& box,
                      Map_Array_Type& ext);

/// The section (nu x nv samples, `section` resized, element (i, j) at (i-1, j-1)) at
/// grid layer `layer` along the normal of `axis` (1: u along x, v along y; 2: y, z;
/// 3: z, x) over the limits (u min, v min, u max, v max). Refuses an axis code other
/// than 1 to 3, nu or nv below 2, or a grid larger than the map's array.
void Map_Section(const Map_Array_Type& rho, const Map_Grid& grid, int32_t axis, int32_t layer,
                 const std::array<float, 4>& limits, int32_t nu, int32_t nv, Real_Matrix_Type& section);

/// Contour segments of d(ilb..iub, jlb..jub) (d(i, j) at element (i - ilb, j - jlb))
/// with abscissae x(ilb..iub) and ordinates y(jlb..jub) at the increasing levels. Each
/// segment is two columns (x, y, level number from 1) of `segments` (3 x Max_Points,
/// sized here when it is smaller), after the `npoints` already there. Refuses levels
/// that do not increase and arrays that do not match the bounds.
void Contour_Segments(const Real_Matrix_Type& d, int32_t ilb, int32_t iub, int32_t jlb, int32_t jub,
                      std::span<const float> x, std::span<const float> y, std::span<const float> levels,
                      int32_t& npoints, Real_Matrix_Type& segments);

// ---------------------------------------------------------------------------
// Iso-surface mesh
// ---------------------------------------------------------------------------
/// One case of the cube table: its polygon groups and their edge codes.
struct Cube_Case_Record {
  int32_t Groups = 0;                 // 0 to 4
  int32_t Class = 0;                  // 0 to 6
  std::array<int32_t, 12> Edges{};    // codes 1 to 12; the first Groups x group size are read
};

/// Points per group of a polygon class (0 for class 0 or an unknown class).
int32_t Polygon_Group_Size(int32_t polygon_class);

/// The 256 records of the cube table (mixed half 0..127, triangle half 128..255).
inline thread_local std::vector<Cube_Case_Record> Cube_Case_Table;
/// Fills Cube_Case_Table.
void Set_Cube_Case_Table();
/// Case number of the corner flags (corner 0 first), folded to the triangle half (with
/// `triangles`) or to the mixed half.
int32_t Cube_Case_Index(const std::array<int32_t, 8>& flags, bool triangles);
/// The eight bits of a case number, corner 0 first.
std::array<int32_t, 8> Cube_Case_Corners(int32_t case_number);
/// Midpoint of a cube edge in unit-cube coordinates; (0, 0, 0) for a code outside 1..12.
std::array<float, 3> Cube_Edge_Point(int32_t edge);
/// The point of a cube edge where the values of its two corners reach `level` linearly
/// (0.5 along the edge when they differ by 1e-5 or less).
std::array<float, 3> Cube_Edge_Point_Interpolated(int32_t edge, float level, const std::array<float, 8>& corners);

/// The iso-surfaces of the map at each level as points (4 x Max_Points; `points` is
/// sized here when smaller): x, y, z and the polygon class of the point's group. `counts`
/// receives the points of each level. Mode "TR"/"tr" is the triangle mode, any other the
/// mixed one. `box` holds two limits per axis (either order), `step` the cube size in
/// grid steps. Sets the error state when a group does not fit (the scan goes on) and
/// refuses a grid larger than the map's array or a step below 1.
void Build_Isosurface_Mesh(const Map_Array_Type& rho, const Map_Grid& grid, std::span<const float> levels,
                           std::string_view mode, std::vector<int32_t>& counts, Real_Matrix_Type& points,
                           std::optional<std::array<float, 6>> box = std::nullopt,
                           std::optional<std::array<int32_t, 3>> step = std::nullopt);

}  // namespace orvl
