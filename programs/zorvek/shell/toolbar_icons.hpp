// toolbar_icons.hpp
// The pictures of the main window's toolbar buttons and of the About box, drawn as small
// vector drawings through the kit's own drawing: files, printing, the outside programs,
// the calculation tools, the views and the moves of the plot.
#pragma once
#include <cstdint>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

/// An icon "tb_<command>" of 16 x 16 pixels for every command of the main window's
/// toolbars, and "zorvek_logo" for the About box. The kit must be started.
std::vector<kit::Icon_Resource> Toolbar_Icons();

/// The icons "det2d_contour", "det2d_omega", "det2d_cut", "det2d_3d", "det2d_linear",
/// "det2d_log", "det2d_root", "det2d_rectangle" and "det2d_line" of the detector toolbar,
/// each a picture of what its command shows or does. The kit must be started.
std::vector<kit::Icon_Resource> Detector_Icons();

/// The commands that have a drawing of their own, in the order of Toolbar_Icons.
std::vector<int32_t> Drawn_Icon_Commands();

}  // namespace zv
