// redraw.hpp
// The redraw entries of the main window. This build keeps the plot state in step with
// the profile store (mode by the number of profiles, the PRF slot, the X space items);
// the picture itself is not drawn yet, and the window's status bar says so.
#pragma once

namespace zv {

struct Zorvek_Type;

/// After the set of loaded profiles changed: the mode, the PRF slot and the X space items
/// follow the store.
void Plot_ReMake(Zorvek_Type& z);
/// The start screen of an empty plot.
void Plot_Blank_Window(Zorvek_Type& z);

/// Text shown where the picture would be.
inline constexpr const char* Drawing_Not_Available = "Drawing of profiles is not available in this build";

}  // namespace zv
