// redraw.hpp
// The redraw dispatch of the main window: the picture made anew after the set of loaded
// profiles changed (limits, PRF slot, X-space items, mode), the picture of the present
// mode drawn again with the present limits, and the overlays of the calculation tools.
#pragma once
#include <cstdint>
#include <string>

namespace zv {

struct Zorvek_Type;

/// After the set of loaded profiles changed: limits, reflection rows, menu items, the
/// mode single or multi, and the 2-D picture.
void Plot_ReMake(Zorvek_Type& z);
/// The picture of the present mode with the present limits; changes no state.
void Plot_Draw_Mode(Zorvek_Type& z);
/// The overlay of the present calculation tool, drawn on the present target.
void Draw_Tool_Overlay(Zorvek_Type& z);

/// Black strokes from YminPlot up to each detected peak (at least 1), on the present target.
void Draw_Peak_Marks(Zorvek_Type& z, float x1, float x2, float y1, float y2);
/// Green strokes from YminPlot up to each reflection of the HKL generator (at least 1).
void Draw_HKLGen_Marks(Zorvek_Type& z, float x1, float x2, float y1, float y2);
/// The background points (at least 2) joined in table order, each with its marker pair.
void Draw_Background_Points(Zorvek_Type& z, float x1, float x2, float y1, float y2);
/// The marker pair of one background point: radius 1.2 d, then d, aspect 0.75.
void Draw_Background_Marker(double x, double y, double d);

}  // namespace zv
