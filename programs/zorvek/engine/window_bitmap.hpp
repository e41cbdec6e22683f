// window_bitmap.hpp
// The off-screen picture of the main window and the routines around it: the start
// screen, the repaint from the picture with the overlay of the calculation tool, the
// profile-fitting overlay, the caption with the program's name and version, and the
// export of the present picture to a graphics file.
#pragma once
#include <cstdint>
#include <string>

#include "kit/graphics.hpp"

namespace zv {

struct Zorvek_Type;

/// A picture of the main window begins: `WinBitmap` made anew at the window's size and
/// selected, the whole of it in the units `WinUnits`. While a hardcopy is open the
/// drawing goes to it instead and the bitmap is left alone.
void Begin_Main_Picture(Zorvek_Type& z);
/// A picture of the main window ends: `WinBitmap` copied onto the window.
void End_Main_Picture(Zorvek_Type& z);
/// Makes `bitmap` anew at the present size of `window` (the old one destroyed) and draws on it.
void Renew_Bitmap(int32_t window, int32_t& bitmap);
/// The whole target in the units `WinUnits`.
void Whole_Window_Units(const Zorvek_Type& z);

void Plot_Blank_Window(Zorvek_Type& z);
/// Repaints the quick view (when open), then the main window from `WinBitmap`, then the
/// overlay of the calculation tool.
void Plot_Restore_Bitmap(Zorvek_Type& z);
/// Range ends, background points and fitted peaks of the profile fitting over x1..x2, y1..y2.
void Draw_Fit_Overlay(Zorvek_Type& z, float x1, float x2, float y1, float y2);
/// Program name and version at the bottom right of the present target.
void Draw_Plot_Title(const Zorvek_Type& z);

/// Radio buttons of dialog 122 "Select Graphic Format File".
inline constexpr int32_t Dialog_Graphic_Format = 122;
inline constexpr int32_t Radio_PostScript = 1020, Radio_SVG = 1021, Radio_Bitmap = 1022, Radio_DXF = 1023,
                         Radio_CGM = 1024, Radio_Metafile = 1285, Radio_PDF = 1025, Radio_JPEG = 1026,
                         Radio_EPS = 1027;
/// Export format of a radio button of dialog 122 and a file name; PostScript, bitmap,
/// JPEG and metafile choices take their format from the extension of the base name
/// (".eps" is Encapsulated PostScript; "BMP, PCX or PNG"; ".jpg" or ".jpeg"; "XMF, EMF"),
/// and a bitmap, JPEG, metafile, EPS or PDF name without such an extension gets the
/// first one's (".png", ".jpg", ".emf", ".eps", ".pdf") added. False for a button that is no choice.
bool Export_Choice(int32_t radio, std::string& path, kit::Export_Format& format);
/// On the hardcopy just opened: the present picture drawn again with the caption, then
/// the hardcopy closed; false with the message shown when its file cannot be written.
bool Finish_Hardcopy(Zorvek_Type& z);
/// Draws the present picture again into `path` in `format`, with the caption; false with
/// the message shown when the file cannot be written or the name is blank.
bool Export_Picture(Zorvek_Type& z, kit::Export_Format format, const std::string& path);
/// Menu command "Save Graphic into file...": the format dialog, the file selector, the export.
void Save_Graphics_File(Zorvek_Type& z);

}  // namespace zv
