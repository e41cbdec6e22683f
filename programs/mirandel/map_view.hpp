// map_view.hpp
// The map view: it takes the main window over with two toolbars of its own, runs its own
// event loop over the view's commands (modes, sections, layers, pointer, atoms, exports,
// colours) and gives the window back with its menu and toolbar as they were.
#pragma once
#include <cstdint>
#include <string>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// Whether a background colour (r + 256 g + 65536 b) counts as dark for the exports: by
/// its luminance, with 0x3D3D3C the lightest grey that still counts as dark.
bool Is_Dark_Background(int32_t colour);
/// `name` with the extension of its file name (from the name's last '.') replaced by
/// `extension`, or `extension` appended when the name has none; folders are kept as typed.
std::string With_Extension(const std::string& name, const std::string& extension);

/// One command of the view; false when it leaves the view.
bool Map_View_Command(Mirandel_Type& m, int32_t command);
/// "Initialize all graphics parameters".
void Initialize_Graphics(Mirandel_Type& m);
/// Redraws the view: the iso-surface in mode 4, the section otherwise.
void Redraw_View(Mirandel_Type& m);
/// Writes the current grid layer of the map box to `map_file` as a text table; false
/// with `failure` set when the file cannot be written.
bool Write_Section_Ascii(Mirandel_Type& m);
/// A pointer move to (x, y), graphics units of the window: the density read out under the
/// pointer in the 2-D modes, the view turned by a drag in the 3-D modes.
void Pointer_Move(Mirandel_Type& m, double x, double y);
/// The status text of the pointer at (x, y): the fractional position and the density there,
/// or the caption of the section when the pointer is outside it.
std::string Pointer_Readout(Mirandel_Type& m, double x, double y);

}  // namespace mv
