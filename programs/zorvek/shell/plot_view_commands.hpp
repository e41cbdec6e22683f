// plot_view_commands.hpp
// The commands of the main window that choose how the loaded profiles are shown (2-D,
// logarithmic, stacked 3-D, contour map, surface, OpenGL model) and that move the
// visible window of the 2-D views (pan, ends, zoom, up and down, focus).
#pragma once
#include <cstdint>

namespace zv {

struct Zorvek_Type;

/// Serves `command` when it is one of the plot-view, navigation or focus commands; false
/// for any other command.
bool Plot_View_Command(Zorvek_Type& z, int32_t command);

}  // namespace zv
