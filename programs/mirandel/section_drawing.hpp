// section_drawing.hpp
// What the map view shows in its contour modes: the geometry of the current section (its
// axes, ranges, steps, corners and plot box), the section grid gathered from a layer, a
// sum of layers or a general plane, the contour levels, the picture (contour lines, filled
// contours or the 3-D contour surface, with axes, atoms and key) and the caption.
#pragma once
#include <cstdint>
#include <string>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// The current layer of the section direction (layer_z, layer_x or layer_y).
int32_t& Current_Layer(Graphics_Parameters& g);
/// Grid count of the section's normal axis.
int32_t Normal_Count(const Mirandel_Type& m);
/// The layer nearest to the fractional coordinate f along the normal, within 1 .. n_w.
int32_t Layer_Of_Fraction(float f, float w_min, float step_w, int32_t n_w);

/// Axes, ranges, steps, corners, plot box and half steps of the current section.
void Section_Geometry(Mirandel_Type& m);
/// Sizes the section grid and gathers the layer, the layer sum or the plane into it.
void Gather_Section(Mirandel_Type& m);
/// The contour levels from the bounds of the user or of the map (or of the sum).
void Compute_Levels(Mirandel_Type& m);
/// The caption of status-bar field 1.
std::string Section_Caption(const Mirandel_Type& m);

/// Draws the section into the present target (window bitmap, printer or file) of
/// `width` x `height` pixels.
void Draw_Section_Picture(Mirandel_Type& m, int32_t width, int32_t height);
/// Draws the current section into the view's bitmap, copies it to the main window and
/// writes the caption.
void Draw_Section(Mirandel_Type& m);

}  // namespace mv
