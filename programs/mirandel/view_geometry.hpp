// view_geometry.hpp
// The small numerical routines the map view's drawings share: fractional, Cartesian and
// plane-frame coordinates, the elementary rotations, the resampling of an oblique layer and
// of a general plane onto the section grid, the density under the pointer, the depth colour
// of the iso-surface, the extended atom list of the iso-surface view, and the main-menu
// states kept while the view has the window. Angles are in degrees.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

using Vec3 = std::array<float, 3>;

/// Below this magnitude a computed coordinate is exactly 0.
inline constexpr float Snap_Tolerance = 1.0e-4f;

/// Across, up and normal axes (0 = x, 1 = y, 2 = z) of a section direction: 1 shows x and
/// y at constant z, 2 y and z at constant x, 3 z and x at constant y.
std::array<int, 3> Section_Axes(int32_t dir);

void Save_Menu_States(Mirandel_Type& m);
void Restore_Menu_States(const Mirandel_Type& m);

Vec3 Frac_To_Cart_Map(const orvl::Cell_Type& cell, const Vec3& x);
Vec3 Cart_To_Frac_Map(const orvl::Cell_Type& cell, const Vec3& c);
/// A Cartesian point in the frame of the view's plane: across, up, offset along the normal.
Vec3 Cart_To_Plane(const Graphics_Parameters& g, const Vec3& c);
Vec3 Plane_To_Cart(const Graphics_Parameters& g, const Vec3& p);
/// The plane's unit normal in Cartesian coordinates.
Vec3 Plane_Normal(const Graphics_Parameters& g);

/// The vector rotated about the axis by -a.
Vec3 Rotate_X(const Vec3& v, float a);
Vec3 Rotate_Y(const Vec3& v, float a);
Vec3 Rotate_Z(const Vec3& v, float a);

/// Palette entry of a point at depth p between the near depth q (95) and the far depth r
/// (83); always within 83 .. 95.
int32_t Depth_Colour(float p, float q, float r);

/// The density at (p, q) of the shown section (plot units), interpolated in the section
/// grid; empty for a point outside it.
std::optional<float> Section_Value_At(const Mirandel_Type& m, float p, float q);

/// Makes the section grid nu x nv points, all 0.
void Clear_Section_Grid(Graphics_Parameters& g, int32_t nu, int32_t nv);
/// Adds layer l (from 1) of the current direction, resampled on the doubled grid of an
/// oblique section, into the section grid (which must be (2 n_u - 1) x (2 n_v - 1)).
void Add_Oblique_Layer(Mirandel_Type& m, int32_t l);
/// Adds the general plane (one offset, or eleven across the layer sum) into the 50 x 50
/// section grid.
void Fill_Plane_Section(Mirandel_Type& m);

/// Loads the extended atom list from the job's ".enl" file when it has one. A file that
/// does not fit its counts, atoms or group is refused with the file and line in `failure`,
/// leaving the list as it was; false then.
bool Read_Extended_Atoms(Mirandel_Type& m);
/// Cartesian positions of the extended atoms about their centroid, and the plot box.
void Centre_Extended_Atoms(Mirandel_Type& m);
/// Turns the extended atoms and the mesh by the view's accumulated rotation.
void Apply_View_Rotation(Mirandel_Type& m);

}  // namespace mv
