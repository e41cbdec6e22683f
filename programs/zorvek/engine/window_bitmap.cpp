// window_bitmap.cpp
// The main window's off-screen picture, its start screen and repaint, the fitting
// overlay, the caption and the export of the picture to graphics files.
#include "programs/zorvek/engine/window_bitmap.hpp"

#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Changes ASCII letters only, whatever the locale, so Export_Choice treats ".PNG" and ".png"
// alike.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

void Renew_Bitmap(int32_t window, int32_t& bitmap) {
  // The window becomes the target before the old bitmap is destroyed, so drawing is not left aimed
  // at a bitmap that is gone. It also stays the target when no new bitmap can be made.
  kit::Draw_On_Window(window);
  if (bitmap > 0) kit::Destroy_Bitmap(bitmap);
  // A negative result is held as 0, the value for "no bitmap" that the copying routines test with
  // > 0.
  bitmap = std::max(kit::Create_Bitmap(window), 0);
  if (bitmap > 0) kit::Draw_On_Bitmap(bitmap);
}

void Whole_Window_Units(const Zorvek_Type& z) {
  const auto& u = z.Limits.WinUnits;
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  // WinUnits holds x low, x high, y low, y high, while Set_Units takes the low corner and then the
  // high one; hence the order 0, 2, 1, 3.
  kit::Set_Units(u[0], u[2], u[1], u[3]);
}

void Begin_Main_Picture(Zorvek_Type& z) {
  if (!z.Plot.Hardcopy_Open) Renew_Bitmap(kit::Main_Window, z.Plot.WinBitmap);
  Whole_Window_Units(z);
  // Settings may be left over from the picture or overlay before, so each picture starts from the
  // same exclusive-or, clipping and line state.
  kit::Set_Exclusive_Or(false);
  kit::Set_Clipping(false);
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(1.0);
}

void End_Main_Picture(Zorvek_Type& z) {
  kit::Set_Clipping(false);
  Whole_Window_Units(z);
  // Finish_Hardcopy still has to put the caption on the hardcopy, so the target must not change to
  // the window here.
  if (z.Plot.Hardcopy_Open) return;
  kit::Draw_On_Window(kit::Main_Window);
  if (z.Plot.WinBitmap > 0) kit::Copy_Bitmap(z.Plot.WinBitmap, kit::Main_Window, 0, 0);
  Whole_Window_Units(z);
}

void Plot_Blank_Window(Zorvek_Type& z) {
  if (!kit::Window_Exists(kit::Main_Window)) return;
  Begin_Main_Picture(z);
  const Config_Type& c = z.Config;
  const auto& u = z.Limits.WinUnits;
  const double W = u[1], H = u[3];
  kit::Clear_Target(c.Blank_BackColour);
  kit::Set_Colour(c.Blank_TextColour);
  kit::Text_Style_Type t;
  t.Font = 101;
  t.Align = kit::Text_Align::Centre;
  t.Bold = true;
  t.Width = 0.05;
  t.Height = 0.07;
  kit::Set_Text_Style(t);
  kit::Text(0.5 * W, 0.6 * H, orvl::Trim_Text(c.Prog_Title));
  t.Italic = true;
  t.Width = 0.02;
  t.Height = 0.04;
  kit::Set_Text_Style(t);
  kit::Text(0.5 * W, 0.5 * H, orvl::Trim_Text(c.Prog_Subtitle1));
  kit::Text(0.5 * W, 0.45 * H, orvl::Trim_Text(c.Prog_Subtitle2));
  t.Italic = false;
  t.Width = 0.015;
  t.Height = 0.03;
  kit::Set_Text_Style(t);
  kit::Text(0.5 * W, 0.2 * H, orvl::Trim_Text(c.Prog_Version) + "  " + orvl::Trim_Text(c.Prog_Date));
  kit::Reset_Text_Style();
  End_Main_Picture(z);
}

void Plot_Restore_Bitmap(Zorvek_Type& z) {
  if (z.Plot.QV_Open && kit::Window_Exists(z.QV.QV_Window) && z.QV.QV_Bitmap > 0) {
    // The quick view comes first, so that the main window is the target for the overlay and the
    // units set at the end.
    kit::Draw_On_Window(z.QV.QV_Window);
    kit::Copy_Bitmap(z.QV.QV_Bitmap, z.QV.QV_Window, 0, 0);
  }
  if (!kit::Window_Exists(kit::Main_Window)) return;
  kit::Draw_On_Window(kit::Main_Window);
  if (z.Plot.WinBitmap > 0) kit::Copy_Bitmap(z.Plot.WinBitmap, kit::Main_Window, 0, 0);
  // Drawn after the copy, which would otherwise cover it.
  if (z.Plot.PlotMode == "calculation") Draw_Tool_Overlay(z);
  Whole_Window_Units(z);
}

void Draw_Fit_Overlay(Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  const Fit_Setup_Type& f = z.Fit;
  const auto& a = z.Limits.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(x1, y1, x2, y2);
  const float dx = f.Fit_Xmax - f.Fit_Xmin;
  // Straight background through the two range ends, y = s * x + c. With ends (10, 100) and (20,
  // 150), s is 5 and c is 50, so a peak at 14 stands on 120. Equal ends give slope 0 in place of a
  // division by zero, and c is then Fit_Bmin.
  const double s = dx != 0.0f ? (f.Fit_Bmax - f.Fit_Bmin) / dx : 0.0;
  const double c = f.Fit_Bmin - f.Fit_Xmin * s;
  // The marker radius is 0.3 % of the x range, so markers keep their size on the picture when the
  // range changes.
  const double r = 0.003 * (x2 - x1);
  const auto pair = [r](double x, double y) { Draw_Background_Marker(x, y, r); };
  const auto line = [](double xa, double ya, double xb, double yb) {
    kit::Set_Colour(RGB(0, 0, 0));
    kit::Set_Line_Width(1.0);
    kit::Line(xa, ya, xb, yb);
  };
  if (f.Fit_MinSet) {
    pair(f.Fit_Xmin, f.Fit_Bmin);
    if (f.Fit_MaxSet) {
      const Peak_Tables_Type& t = z.Tables;
      // The count is held to the size of the table before it bounds an index. A single point gives
      // a marker and no segment, since a segment needs a pair.
      const int32_t nb = std::clamp(t.N_Bgr_Points, 0, Max_Bgr_Points);
      for (int32_t i = 0; i < nb; ++i) pair(t.Bgr_Points[2 * i], t.Bgr_Points[2 * i + 1]);
      for (int32_t i = 0; i + 1 < nb; ++i)
        line(t.Bgr_Points[2 * i], t.Bgr_Points[2 * i + 1], t.Bgr_Points[2 * i + 2], t.Bgr_Points[2 * i + 3]);
      for (const Fit_Peak_Type& p : f.Fit_Peaks) {
        if (!p.mark_a) break;  // the list ends at the first record not in use
        pair(p.position, p.intensity);
        line(p.position, p.intensity, p.position, s * p.position + c);
        if (p.mark_b) {
          // The second marker is aux1 reflected in the peak's position: position 30.0 and aux1
          // 30.2 give 29.8, both at height aux2.
          const double mirror = 2.0 * p.position - p.aux1;
          pair(p.aux1, p.aux2);
          pair(mirror, p.aux2);
          line(p.aux1, p.aux2, mirror, p.aux2);
        }
      }
    }
  }
  Whole_Window_Units(z);
}

void Draw_Plot_Title(const Zorvek_Type& z) {
  Whole_Window_Units(z);
  const auto& u = z.Limits.WinUnits;
  kit::Set_Colour("Blue");
  kit::Text_Style_Type t;
  t.Font = 101;
  t.Align = kit::Text_Align::Right;
  t.Width = 0.006;
  t.Height = 0.015;
  kit::Set_Text_Style(t);
  kit::Text(u[0] + 0.99 * (u[1] - u[0]), u[2] + 0.02 * (u[3] - u[2]),
            orvl::Trim_Text(z.Config.Prog_Title) + " " + orvl::Trim_Text(z.Config.Prog_Version));
  kit::Reset_Text_Style();
}

bool Export_Choice(int32_t radio, std::string& path, kit::Export_Format& format) {
  // The extension of the file's own name, never of a folder on its path.
  const std::string ext = Lower(orvl::Path_Extension(path));
  switch (radio) {
    case Radio_PostScript:
      format = ext == ".eps" ? kit::Export_Format::EPS : kit::Export_Format::PostScript;
      return true;
    case Radio_EPS:
      format = kit::Export_Format::EPS;
      if (ext != ".eps") path += ".eps";
      return true;
    case Radio_PDF:
      format = kit::Export_Format::PDF;
      if (ext != ".pdf") path += ".pdf";
      return true;
    case Radio_JPEG:
      format = kit::Export_Format::JPEG;
      // The extension is added, not exchanged: "plot.jpeg" stays as it is, "plot.png" becomes
      // "plot.png.jpg".
      if (ext != ".jpg" && ext != ".jpeg") path += ".jpg";
      return true;
    // These three formats leave the name as it was chosen, whatever its extension.
    case Radio_SVG: format = kit::Export_Format::SVG; return true;
    case Radio_DXF: format = kit::Export_Format::DXF; return true;
    case Radio_CGM: format = kit::Export_Format::CGM; return true;
    case Radio_Bitmap:
      if (ext == ".bmp") format = kit::Export_Format::BMP;
      else if (ext == ".pcx") format = kit::Export_Format::PCX;
      else {
        // PNG takes every extension not tested above, so "a.tif" becomes "a.tif.png".
        format = kit::Export_Format::PNG;
        if (ext != ".png") path += ".png";
      }
      return true;
    case Radio_Metafile:
      if (ext == ".wmf") format = kit::Export_Format::WMF;
      else {
        format = kit::Export_Format::EMF;
        if (ext != ".emf" && ext != ".xmf") path += ".emf";
      }
      return true;
    default: return false;
  }
}

bool Finish_Hardcopy(Zorvek_Type& z) {
  // The flag makes Begin_Main_Picture and End_Main_Picture leave WinBitmap and the window alone
  // while the picture is drawn again. It has to be lowered on each way out, the exception
  // included, or later screen pictures would go on skipping the bitmap.
  z.Plot.Hardcopy_Open = true;
  try {
    Plot_Draw_Mode(z);
    Draw_Plot_Title(z);
  } catch (...) {
    z.Plot.Hardcopy_Open = false;
    kit::Close_Hardcopy();
    throw;
  }
  z.Plot.Hardcopy_Open = false;
  if (!kit::Close_Hardcopy()) {
    Error_Message(kit::Kit_Error_Text());
    return false;
  }
  return true;
}

bool Export_Picture(Zorvek_Type& z, kit::Export_Format format, const std::string& path) {
  if (orvl::Trim_Text(path).empty()) {
    Error_Message("Incorrect Filename ");
    return false;
  }
  if (!kit::Open_Export(format, orvl::Trim_Text(path), kit::Main_Window)) {
    Error_Message(kit::Kit_Error_Text());
    return false;
  }
  return Finish_Hardcopy(z);
}

void Save_Graphics_File(Zorvek_Type& z) {
  if (!kit::Load_Dialog(Dialog_Graphic_Format)) return;
  // The metafile writer is our own and works on every system, so the choice is never greyed.
  const int32_t answer = kit::Show_Modal(Dialog_Graphic_Format);
  // The choice is read while the dialog is still loaded; 0 is treated as no choice.
  const int32_t radio = kit::Get_Radio(Radio_PostScript);
  kit::Unload_Dialog(Dialog_Graphic_Format);
  if (answer != kit::Id_Ok || radio == 0) return;
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Save, "Exporting Graphics", "Saving Graphics|*|", "filename", false});
  if (chosen.empty()) return;
  std::string path = chosen.front();
  kit::Export_Format format{};
  // A blank name passes by both checks and goes on to Export_Picture, which reports it.
  if (!orvl::Trim_Text(path).empty() && !Export_Choice(radio, path, format)) return;
  // A name whose extension the program put asks before it replaces a file of that name.
  if (!orvl::Trim_Text(path).empty() &&
      !kit::May_Write_File(z.Written, orvl::Trim_Text(path),
                           path == chosen.front() ? kit::Written_Name::Chosen : kit::Written_Name::Program, "picture"))
    return;
  Export_Picture(z, format, path);
}

}  // namespace zv
