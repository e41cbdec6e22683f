// isosurface.hpp
// The iso-surface view of the map: the surface where the density is the map's mean plus
// a multiple of its sigma, built by the library as a mesh of polygon groups, taken to
// Cartesian coordinates about a centre, drawn back to front and shaded by depth, with the
// bonds of the extended atom list; its level and box dialogs.
#pragma once
#include <cstdint>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// The group's size in records for a group code (1 .. 6); 0 for another code.
int32_t Mesh_Group_Size(int32_t code);

/// Builds the mesh at the current level (inside `iso_box` when `in_box`), converts it to
/// Cartesian and centres it (on the extended atoms when the view has them).
void Build_Mesh(Mirandel_Type& m, bool in_box = false);
/// The plot box from the x and y of the mesh, widened by `margin` of each width on both sides.
void Plot_Box_From_Mesh(Mirandel_Type& m, float margin);

/// "Isosurface": enters mode 4.
void Set_Isosurface_View(Mirandel_Type& m);
/// Draws the mesh and the atoms into the view's bitmap and copies it to the window.
void Draw_Isosurface(Mirandel_Type& m);
/// Draws them into the present target of `width` x `height` pixels.
void Draw_Isosurface_Picture(Mirandel_Type& m, int32_t width, int32_t height);
/// "Defining Levels on Maps" in mode 4: the sigma level, dialog 120.
void Isosurface_Level_Dialog(Mirandel_Type& m);
/// "Limits of the Fourier Map" in mode 4: the box around a point, dialog 121.
void Isosurface_Box_Dialog(Mirandel_Type& m);
/// "Initialize all graphics parameters" in mode 4: the mesh again, unturned.
void Initialize_Isosurface(Mirandel_Type& m);
/// A drag in mode 4: rotation with button 1, turn about the viewing axis and zoom with
/// button 3; dx and dy in graphics units.
void Drag_Isosurface(Mirandel_Type& m, double dx, double dy);

}  // namespace mv
