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

/// The commands that have a drawing of their own, in the order of Toolbar_Icons.
std::vector<int32_t> Drawn_Icon_Commands();

}  // namespace zv
