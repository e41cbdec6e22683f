// plot_graph2d.hpp
// The 2-D picture of the main window: the shown profiles in their styles, error bars of
// integrated intensities, calculated, background and difference curves, excluded
// regions, frame with graduated axes, title, axis labels and legend, and the curves and
// reflection marks of a loaded refinement profile. Drawn into the window's off-screen
// bitmap and copied to the window, or onto the open hardcopy.
#pragma once
#include <cstdint>
#include <string>

#include "kit/graphics.hpp"

namespace zv {

struct Zorvek_Type;
struct Profile_Style_Type;

/// Height and width of a text or marker of preference size `size`, as fractions of the area.
double Font_Height_Factor(int32_t size);
double Font_Width_Factor(int32_t size);

/// The kit's text style for a font index (1-4), a style index (1-9) and a size.
kit::Text_Style_Type Preference_Text_Style(int32_t font, int32_t style, int32_t size);
/// The kit's marker of a marker index: false for 1 ("-none-").
bool Preference_Marker(int32_t index, kit::Marker_Kind& kind);
/// The kit's line style of a line-style preference (-1 none is drawn solid).
kit::Line_Style Preference_Line_Style(int32_t style);
/// Style entry of profile p (from 1): entry mod(p - 1, 12) + 1.
const Profile_Style_Type& Profile_Style(const Zorvek_Type& z, int32_t p);

/// Title of a pattern with everything from "CELL:" onwards removed.
std::string Title_Without_Cell(const std::string& title);

/// An axis label in the whole window's units: the x label at position code 2-4 ("L",
/// "C", "R") under the frame, the y label at code 2-10 (top, centre, bottom; upright,
/// turned one way or the other) left of it.
void Draw_Axis_Label(const Zorvek_Type& z, bool y_axis, int32_t code, int32_t colour, kit::Text_Style_Type style,
                     const std::string& text);

/// The numbered axis with its ticks along the plot frame over x1..x2 (or y1..y2 for the
/// y axis), in graduation style 1 (x) or 2 (y) of the preferences.
void Draw_Graduated_Axis(const Zorvek_Type& z, double x1, double x2, double y1, double y2, bool y_axis);

/// Draws profiles 1..n over x1..x2, y1..y2 (user units); `log` draws ln(y) for y > 1.
void plot_graph2d(Zorvek_Type& z, int32_t n, float x1, float x2, float y1, float y2, bool log = false);

}  // namespace zv
