// printing.hpp
// Printing of the main window's picture: on Linux and macOS into the PostScript file
// that the hardcopy options name, on Windows to the system's printer; the picture of the
// present mode is drawn again on the page with the program's name and version below.
#pragma once
#include <cstdint>

namespace zv {

struct Zorvek_Type;

/// The hardcopy-options dialog: the PostScript file to write.
inline constexpr int32_t Dialog_Hardcopy = 900;
inline constexpr int32_t Field_Hardcopy_File = 901;

/// Opens the print target for a picture of `window`: the hardcopy options and their
/// PostScript file on Linux and macOS, the printer on Windows; false (with the message
/// shown) when cancelled or refused.
bool Open_Print_Target(Zorvek_Type& z, int32_t window);
/// Menu command "Print...".
void Print_Graphics(Zorvek_Type& z);

}  // namespace zv
