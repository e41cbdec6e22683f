// quick_view.cpp
// The quick-view window: folder scan, stepping, picture, zoom band and hand-over.
#include "programs/zorvek/shell/quick_view.hpp"

#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/presentation.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/prf_reader.hpp"
#include "programs/zorvek/shell/xspace.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

constexpr char CR = '\r';

// Shortens text to at most n characters; the callers use it to keep the widths noted beside the
// fields of Quick_View_Type (250 for the folder, 200 for a name).
std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(s.size(), n)); }

std::string Path_Of(const Zorvek_Type& z, const std::string& name) {
  return orvl::Trim_Text(z.QV.QV_Dir) + z.Config.DirSep + orvl::Trim_Text(name);
}

// Limits in the order xmin, xmax, ymin, ymax. A fifth of the height is added below the data to
// make room for the difference curve and the reflection marks: data from 0 to 1000 gives a view
// from -200 to 1000.
std::array<float, 4> Full_Limits(const orvl::Diffraction_Pattern_Type& p) {
  return {p.xmin, p.xmax, p.ymin - 0.2f * (p.ymax - p.ymin), p.ymax};
}

void Select_QV(const Zorvek_Type& z) { kit::Draw_On_Window(z.QV.QV_Window); }

// The picture is kept in a bitmap and the window only receives copies of it, so an exposed window
// is restored without plotting again. The handle starts at 0, which means there is nothing to copy
// yet.
void Copy_To_Window(const Zorvek_Type& z) {
  Select_QV(z);
  if (z.QV.QV_Bitmap > 0) kit::Copy_Bitmap(z.QV.QV_Bitmap, z.QV.QV_Window, 0, 0);
}

void Plot(Zorvek_Type& z, const std::array<float, 4>& l) { Plot_WinQVPRF(z, l[0], l[1], l[2], l[3]); }

/// Reads file i (from 1) of the list into the quick-view records and names it in the
/// status bar; a file that cannot be read any more shows the start screen.
bool Show_File(Zorvek_Type& z, int32_t i) {
  Quick_View_Type& q = z.QV;
  bool err = true;
  std::string errmess;
  // The list counts from 1 on screen and from 0 in the vectors; at() throws if the two ever
  // disagree.
  const std::size_t k = static_cast<std::size_t>(i - 1);
  // The read goes straight into the shared records, so QV_Pattern and QV_Info describe this file
  // for the plot, the limits and the hand-over to the main window.
  Read_PRF_File(Path_Of(z, q.QV_FileNames.at(k)), q.QV_Pattern, q.QV_Info, err, errmess);
  // The temperature line comes from the scan, not from this read, which is why both vectors must
  // keep the same order.
  kit::Set_Status_Text(q.QV_Window, 1,
                       orvl::Trim_Text(q.QV_Info.file_path) + z.Config.DirSep + orvl::Trim_Text(q.QV_Info.file_name) +
                           orvl::Trim_Text(q.QV_TempTexts.at(k)));
  // A failed read also blocks the hand-over, so the records it leaves behind cannot be sent to the
  // main window by that button.
  kit::Grey_Item(Cmd_QV_To_Main, err);
  if (err) Blank_WinQVPRF(z);
  return !err;
}

void Position_Text(Zorvek_Type& z) {
  kit::Set_Status_Text(z.QV.QV_Window, 2,
                       "( " + std::to_string(z.QV.QV_Current) + " / " + std::to_string(z.QV.QV_NFiles) + " )");
}

/// A scan that lists nothing: the list emptied and both stepping buttons grey, so that
/// stepping never reaches a name that is not listed.
void Refuse_Scan(Zorvek_Type& z, const std::string& text) {
  // With a count of 0 a later resize draws the start screen instead of a profile.
  Quick_View_Type& q = z.QV;
  q.QV_NFiles = 0;
  q.QV_Current = 0;
  q.QV_FileNames.clear();
  q.QV_TempTexts.clear();
  kit::Grey_Item(Cmd_QV_Previous, true);
  kit::Grey_Item(Cmd_QV_Next, true);
  Error_Message(text);
}

void Scan_Folder(Zorvek_Type& z) {
  Quick_View_Type& q = z.QV;
  const std::optional<std::string> folder = kit::Ask_Folder("Select Directory to Search");
  // Cancelling the folder choice leaves the previous list and picture as they were.
  if (!folder) return;
  q.QV_Dir = Cut(*folder, 250);
  const std::string dir = orvl::Trim_Text(q.QV_Dir);
  std::vector<std::string> names = kit::List_Names(dir + z.Config.DirSep + "*.prf");
  const std::vector<std::string> zar = kit::List_Names(dir + z.Config.DirSep + "*.zar");
  // All prf names come before all zar names, and stepping follows that order.
  names.insert(names.end(), zar.begin(), zar.end());
  const int32_t total = static_cast<int32_t>(names.size());
  if (total == 0) return Refuse_Scan(z, "No PRF/ZAR file in the selected directory ");
  // The limit applies to the names found, before any is read, so unreadable files count too: 2000
  // names are scanned, 2001 are refused.
  if (total > QV_Max_Files)
    return Refuse_Scan(z, "Too many PRF/ZAR files (more than " + std::to_string(QV_Max_Files) +
                              ") in the selected directory ");
  q.QV_NFiles = 0;
  q.QV_FileNames.clear();
  q.QV_TempTexts.clear();
  std::string rejected;
  kit::Load_Dialog(Dialog_QV_Scan);
  kit::Set_Range(QV_Progress, 1, total);
  // Modeless, so that the loop below goes on running while the dialog shows its progress.
  kit::Show_Dialog(Dialog_QV_Scan, kit::Show_Mode::Modeless);
  for (int32_t i = 1; i <= total; ++i) {
    kit::Put_Integer(QV_Progress, i);
    const std::string& name = names[static_cast<std::size_t>(i - 1)];
    bool err = true;
    std::string errmess;
    // Each file is read in full to learn whether it is valid and at what temperature it was
    // measured. The shared records are overwritten every time and end up holding the last file
    // read, so the first file has to be read again below.
    Read_PRF_File(Path_Of(z, name), q.QV_Pattern, q.QV_Info, err, errmess);
    if (!err) {
      ++q.QV_NFiles;
      // Name and temperature line are added together, so one index serves both vectors.
      q.QV_FileNames.push_back(Cut(name, 200));
      q.QV_TempTexts.push_back(QV_Temperature_Line(q.QV_Pattern.tsamp));
    } else {
      // One name per line, each after a carriage return; the whole text is held to 250 characters,
      // so a long list of rejected files is cut short.
      rejected = Cut(orvl::Trim_Text(rejected) + CR + orvl::Trim_Text(name), 250);
    }
  }
  kit::Unload_Dialog(Dialog_QV_Scan);
  Copy_To_Window(z);
  if (!rejected.empty())
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information, Cut("Unkown format files:" + std::string(1, CR) + rejected, 250),
                     "Attention");
  if (q.QV_NFiles == 0) return Refuse_Scan(z, "No valid PRF file in the selected directory");
  q.QV_Current = 1;
  kit::Grey_Item(Cmd_QV_Previous, true);
  kit::Grey_Item(Cmd_QV_Next, q.QV_NFiles == 1);
  // Must come before Show_File, which greys this button again if the first file can no longer be
  // read.
  kit::Grey_Item(Cmd_QV_To_Main, false);
  const bool shown = Show_File(z, 1);
  Position_Text(z);
  q.QV_FullLimits = q.QV_ViewLimits = Full_Limits(q.QV_Pattern);
  // Skipped after a failed read, because Show_File has already drawn the start screen.
  if (shown) Plot(z, q.QV_FullLimits);
  kit::Set_Report(kit::Report_Kind::Move, true);
  // Release reports are needed only while a zoom band is being dragged; the button press turns
  // them on.
  kit::Set_Report(kit::Report_Kind::Release, false);
}

void Step(Zorvek_Type& z, int32_t command) {
  Quick_View_Type& q = z.QV;
  const int32_t to = q.QV_Current + (command == Cmd_QV_Previous ? -1 : 1);
  if (to < 1 || to > q.QV_NFiles) return;  // never past the names listed
  // Moving one way makes the other way possible again; the two tests below then grey the button at
  // whichever end is reached. With 3 files, Next from 1 to 2 frees Previous, and Next from 2 to 3
  // greys Next.
  kit::Grey_Item(command == Cmd_QV_Previous ? Cmd_QV_Next : Cmd_QV_Previous, false);
  q.QV_Current = to;
  if (to == 1) kit::Grey_Item(Cmd_QV_Previous, true);
  if (to == q.QV_NFiles) kit::Grey_Item(Cmd_QV_Next, true);
  const bool shown = Show_File(z, to);
  Position_Text(z);
  // Taken from the new file, so a right click after stepping shows its own full range, although
  // the plot below reuses the limits last drawn.
  q.QV_FullLimits = q.QV_ViewLimits = Full_Limits(q.QV_Pattern);
  if (shown) Plot(z, q.QV_DrawnLimits);  // stepping keeps the zoom
}

void Hand_To_Main(Zorvek_Type& z) {
  Quick_View_Type& q = z.QV;
  const std::string mode = orvl::Trim_Text(z.Plot.PlotMode);
  // Only the modes "single", "none" and those beginning with "multi" accept a further profile.
  if (mode != "single" && mode != "none" && mode.compare(0, 5, "multi") != 0) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Stop,
                     std::string("Unable to add profile to main") + CR + "window in mode 2D contour, 3D, 3D Surf" + CR +
                         "or fitting",
                     "Warning");
    return;
  }
  kit::Draw_On_Window(kit::Main_Window);
  bool err = false;
  std::string message;
  Check_XSpace_Compatibility(z, q.QV_Pattern, q.QV_Info, err, message);
  // The quick view becomes the drawing target again before either outcome of the check is handled.
  Select_QV(z);
  if (err) {
    Error_Message(message);
    return;
  }
  Profile_Store_Type& s = z.Store;
  // Without a PRF profile in the main window a new slot is taken; otherwise the slot already in
  // use is overwritten, after asking.
  if (!s.PRF_In_Main) {
    if (s.N_Profiles >= Max_Profiles) {
      Info_Message("The maximum number of profiles has been attained!");
      return;
    }
    // Slots are numbered from 1, so the raised count is also the number of the new slot.
    ++s.N_Profiles;
    s.PRF_In_Main = true;
    Copy_Profile_Pattern(q.QV_Pattern, Slot_Pattern(s, s.N_Profiles));
    Copy_Profile_Info(q.QV_Info, Slot_Info(s, s.N_Profiles));
    Plot_ReMake(z);
    return;
  }
  // The flag promises an occupied slot; slot 0 here means the store contradicts itself, and going
  // on would overwrite the wrong record.
  if (s.Main_PRF_Slot == 0) throw Zorvek_Fault("Fault /vkz_win_qvprf/ihand_winqvprf/20");
  const kit::Box_Answer answer =
      kit::Message_Box(kit::Box_Buttons::Yes_No_Cancel, kit::Box_Icon::Exclamation,
                       std::string("The main window contain a PRF profile:") + CR + CR +
                           orvl::Trim_Text(Slot_Info(s, s.Main_PRF_Slot).file_name) + CR + CR +
                           "Do you want overwrite this profile?",
                       "Warning", 2);
  // No and Cancel both leave the store untouched.
  if (answer != kit::Box_Answer::Yes) return;
  Copy_Profile_Pattern(q.QV_Pattern, Slot_Pattern(s, s.Main_PRF_Slot));
  Copy_Profile_Info(q.QV_Info, Slot_Info(s, s.Main_PRF_Slot));
  Plot_ReMake(z);
}

void Close_QV(Zorvek_Type& z) {
  kit::Draw_On_Window(kit::Main_Window);
  kit::Grey_Item(Cmd_QV_Open, false);
  kit::Close_Window(z.QV.QV_Window);
  z.Plot.QV_Open = false;
}

/// The zoom band in graphics units of the window, drawn in exclusive-or: twice erases it.
void Draw_Band(const Quick_View_Type& q) {
  // Band corners are fractions of the whole window, as the mouse messages deliver them, so area
  // and units are reset on every call. Exclusive-or mode is left on, and each caller must switch
  // it off after its last band.
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Set_Colour("Yellow");
  kit::Set_Exclusive_Or(true);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Rectangle(q.Band_X1, q.Band_Y1, q.Band_X2, q.Band_Y2);
}

// Converts a mouse position into the units of the profile. It leaves the plot area and these units
// selected, so later drawing must set its own.
kit::Point_Type To_Drawn_Units(const Zorvek_Type& z, double gx, double gy) {
  const auto& a = z.Limits.PlotArea;
  const auto& d = z.QV.QV_DrawnLimits;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  // Set_Units takes both lower limits first and then both upper ones, while the stored limits go
  // x, x, y, y; hence the order 0, 2, 1, 3.
  kit::Set_Units(d[0], d[2], d[1], d[3]);
  return kit::Graphics_To_User(gx, gy);
}

void Pointer_Moved(Zorvek_Type& z, const kit::Message_Type& m) {
  Quick_View_Type& q = z.QV;
  const kit::Point_Type p = To_Drawn_Units(z, m.X, m.Y);
  const auto& d = q.QV_DrawnLimits;
  if (p.X >= d[0] && p.X <= d[1] && p.Y >= d[2] && p.Y <= d[3]) {
    kit::Set_Status_Text(q.QV_Window, 3, "X= " + orvl::Strip_Text(orvl::Fortran_Write("(f12.4)", static_cast<float>(p.X))));
    kit::Set_Status_Text(q.QV_Window, 4, "Y= " + orvl::Strip_Text(orvl::Fortran_Write("(f12.1)", static_cast<float>(p.Y))));
  } else {
    kit::Set_Status_Text(q.QV_Window, 3, " ");
    kit::Set_Status_Text(q.QV_Window, 4, " ");
  }
  if (q.Band_State == 1) {
    // The old band has to be erased with its old corner before the corner moves; updating first
    // would leave a stale rectangle on the picture.
    Draw_Band(q);
    q.Band_X2 = m.X;
    q.Band_Y2 = m.Y;
    Draw_Band(q);
    kit::Set_Exclusive_Or(false);
  }
}

void Button_Released(Zorvek_Type& z, const kit::Message_Type& m) {
  Quick_View_Type& q = z.QV;
  if (m.Value != kit::Button_Left || q.Band_State != 1) return;
  q.Band_State = 0;
  kit::Set_Report(kit::Report_Kind::Release, false);
  // Erases the band at the corner last drawn, which may differ from the point of release.
  Draw_Band(q);
  kit::Set_Exclusive_Or(false);
  // The zoom runs from the pressed point to the point of release.
  const kit::Point_Type s = To_Drawn_Units(z, q.Band_X1, q.Band_Y1);
  const kit::Point_Type e = To_Drawn_Units(z, m.X, m.Y);
  // A drag of 0.02 or less in x counts as a click and redraws the current view: from 30.00 to
  // 30.01 nothing is zoomed. The minima and maxima allow dragging in any direction.
  if (std::abs(e.X - s.X) > 0.02)
    q.QV_ViewLimits = {static_cast<float>(std::min(s.X, e.X)), static_cast<float>(std::max(s.X, e.X)),
                       static_cast<float>(std::min(s.Y, e.Y)), static_cast<float>(std::max(s.Y, e.Y))};
  else
    q.QV_ViewLimits = q.QV_DrawnLimits;
  Plot(z, q.QV_ViewLimits);
}

}  // namespace

std::string QV_Temperature_Line(float t) {
  // The widths add up to 16 + 8 + 6 + 8 + 2 = 40 characters; 300 K is written as 300.0 K and 26.8
  // C.
  return "   Temperature: " + orvl::Fortran_Write("(f8.1)", t) + " K -- " + orvl::Fortran_Write("(f8.1)", t - 273.16f) +
         " C";
}

void Open_WinQVPRF(Zorvek_Type& z) {
  kit::Window_Layout layout;
  layout.Title = "Quick View PRF Window";
  layout.Width = 400;
  layout.Height = 300;
  layout.Style = kit::Style_Sizeable | kit::Style_Status_Bar;
  z.QV.QV_Window = kit::Open_Child_Window(layout);
  // A negative handle means the window was not created; returning here leaves QV_Open and the open
  // command unchanged.
  if (z.QV.QV_Window < 0) {
    Error_Message(kit::Kit_Error_Text());
    return;
  }
  kit::Attach_Toolbar(z.QV.QV_Window, QV_Toolbar);
  // The four parts hold the file with its temperature, the position in the list, and the X and Y
  // under the pointer.
  kit::Set_Status_Parts(z.QV.QV_Window, {750, 80, 100, 300});
  kit::Grey_Item(Cmd_QV_Open, true);
  z.Plot.QV_Open = true;
  // These stay grey until a folder scan has found something to step through or hand over.
  for (int32_t c : {Cmd_QV_Previous, Cmd_QV_Next, Cmd_QV_To_Main}) kit::Grey_Item(c, true);
  Blank_WinQVPRF(z);
}

void Blank_WinQVPRF(Zorvek_Type& z) {
  Renew_Bitmap(z.QV.QV_Window, z.QV.QV_Bitmap);
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(z.Plot.Prefs.QV_BackColour);
  kit::Set_Colour("Black");
  kit::Text_Style_Type t;
  t.Align = kit::Text_Align::Centre;
  t.Width = 0.02;
  t.Height = 0.05;
  kit::Set_Text_Style(t);
  kit::Text(0.5, 0.5, "Select the directory to view");
  kit::Reset_Text_Style();
  Copy_To_Window(z);
}

void Plot_WinQVPRF(Zorvek_Type& z, float x1, float x2, float y1, float y2) {
  Quick_View_Type& q = z.QV;
  Preferences_Type& pr = z.Plot.Prefs;
  const orvl::Diffraction_Pattern_Type& p = q.QV_Pattern;
  const Profile_Info_Type& info = q.QV_Info;
  kit::Set_Report(kit::Report_Kind::Move, true);
  // Remembered before anything is drawn, because pointer readout, zooming and stepping all work
  // from the limits on screen.
  q.QV_DrawnLimits = {x1, x2, y1, y2};
  // Written as negated comparisons so that a limit that is not a number also leads to the start
  // screen.
  if (!(x2 > x1) || !(y2 > y1)) return Blank_WinQVPRF(z);  // nothing read yet
  Renew_Bitmap(q.QV_Window, q.QV_Bitmap);
  // Zero line of the difference curve, also used to place the reflection marks. Data from 0 to
  // 1000 put it at -140, inside the full view that ends at -200.
  const float base = p.ymin - 0.14f * (p.ymax - p.ymin);
  const auto& a = z.Limits.PlotArea;
  const auto& u = z.Limits.WinUnits;
  // The plot area is stored as fractions of the window; multiplying by W and H turns it into
  // whole-window units.
  const double W = u[1], H = u[3];
  Whole_Window_Units(z);
  kit::Clear_Target(pr.QV_BackColour);
  kit::Set_Colour(pr.QV_ForeColour);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Rectangle(a[0] * W, a[1] * H, a[2] * W, a[3] * H);
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(x1, y1, x2, y2);
  // The shortest of the stated count and the two arrays, with a negative count taken as 0, so the
  // copies below never run past the data.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
  const bool mono = orvl::Trim_Text(info.kind) == "MONO";
  const Profile_Style_Type& e = pr.ProfileStyle[0];
  std::vector<double> x(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<double> y(p.y.begin(), p.y.begin() + static_cast<std::ptrdiff_t>(n));
  // Draws one curve over the common x values, either as a line or as circles, never both in one
  // call.
  const auto set = [&](const std::vector<double>& v, bool lines, int32_t colour, double size,
                       kit::Line_Style style = kit::Line_Style::Solid) {
    kit::pg::Data_Set_Type d;
    d.X = x;
    d.Y = v;
    d.Lines = lines;
    d.Markers = !lines;
    d.Marker = kit::Marker_Kind::Circle;
    d.Marker_Size = size;
    d.Colour = colour;
    d.Style = style;
    kit::pg::Draw_Data_Sets({d});
  };
  set(y, false, e.marker_colour, 0.01);
  // MONO data are drawn as separate points; other kinds get a line through the markers as well.
  if (!mono) set(y, true, e.line_colour, 0.01);
  // The calculated and difference curves are left out when there are fewer calculated values than
  // points.
  if (p.ycalc.size() >= n) {
    std::vector<double> c(p.ycalc.begin(), p.ycalc.begin() + static_cast<std::ptrdiff_t>(n));
    set(c, !mono, pr.Ycalc_Colour, 0.01, Preference_Line_Style(pr.Ycalc_LineStyle));
    std::vector<double> d(n);
    // Observed minus calculated, shifted to the zero line: 520 observed, 500 calculated and a base
    // of -140 give -120.
    for (std::size_t i = 0; i < n; ++i) d[i] = p.y[i] + base - p.ycalc[i];
    if (mono)
      set(d, false, pr.Ydiff_Colour, 0.008);
    else
      set(d, true, RGB(0, 0, 255), 0.01);
  }
  kit::Set_Clipping(true);
  kit::Set_Colour(RGB(0, 128, 0));
  kit::Set_Line_Width(1.0);
  const int32_t nrefl = std::clamp(info.n_reflections, 0,
                                   static_cast<int32_t>(std::min(info.refl_position.size(), info.refl_phase.size())));
  for (int32_t j = 0; j < nrefl; ++j) {
    // Each phase has its own row. With a base of -140, phase 1 has f = 0.3 and runs from -42 to
    // -53.9, phase 2 has f = 0.4 and runs from -56 to -67.9.
    const float f = 0.3f + 0.1f * static_cast<float>(info.refl_phase[static_cast<std::size_t>(j)] - 1);
    const float top = base * f;
    float bottom = base * (f + 0.085f);
    const float xr = info.refl_position[static_cast<std::size_t>(j)];
    // Marks outside the x range, or wholly below the view, are skipped; the next line shortens
    // those that cross its lower edge.
    if (xr <= x1 || xr >= x2 || y1 >= top) continue;
    if (y1 >= bottom) bottom = y1;
    kit::Line(xr, top, xr, bottom);
  }
  if (pr.QV_HideExcl) {
    const int32_t nexcl = std::clamp(info.n_excluded, 0, Max_Excluded);
    if (nexcl > 0) {
      // The excluded regions are painted in the background colour of the plot area, which hides
      // what lies beneath, so this must follow the curves and marks.
      pr.QV_ExclColour = pr.QV_ForeColour;
      kit::Set_Colour(pr.QV_ExclColour);
      kit::Set_Fill(kit::Fill_Kind::Solid);
      for (int32_t j = 0; j < nexcl; ++j)
        kit::Rectangle(info.excl_min[static_cast<std::size_t>(j)], y1, info.excl_max[static_cast<std::size_t>(j)], y2);
    }
  }
  kit::Set_Clipping(false);
  Whole_Window_Units(z);
  kit::Set_Colour("Black");
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  // The outline is drawn after the curves and excluded regions so that they cannot cover it; the
  // axis frame below therefore leaves out its own box.
  kit::Rectangle(a[0] * W, a[1] * H, a[2] * W, a[3] * H);
  kit::Text_Style_Type t = Preference_Text_Style(pr.Text_Font[0], 1, 10);
  t.Width = 0.013333;
  t.Height = 0.04;
  t.Align = kit::Text_Align::Centre;
  kit::Set_Colour(pr.Text_Colour[0]);
  kit::Set_Text_Style(t);
  kit::Text(0.5 * W, 0.89 * H, orvl::Trim_Text(p.title));
  kit::pg::Frame_Type f;
  f.X1 = a[0], f.Y1 = a[1], f.X2 = a[2], f.Y2 = a[3];
  f.Xmin = x1, f.Xmax = x2, f.Ymin = y1, f.Ymax = y2;
  f.Colour = pr.Text_Colour[1];
  f.Draw_Box = false;
  f.Number_Style = Preference_Text_Style(pr.Scale_Font[0], pr.Scale_Style[0], 10);
  f.Number_Style.Width = 0.013333;
  f.Number_Style.Height = 0.04;
  kit::pg::Draw_Frame(f);
  Whole_Window_Units(z);
  const std::string space = orvl::Trim_Text(p.scat_var);
  // Any other kind of abscissa keeps blank axis labels.
  std::string xl = " ", yl = " ";
  if (space == "2theta") xl = "2Theta", yl = "Intensity (arb. units)";
  else if (space == "TOF") xl = "TOF (usec)", yl = "Intensity (arb. units)";
  else if (space == "mono") xl = "Intensity (arb. units)", yl = "Fcalc. - Fobs.";
  Draw_Axis_Label(z, false, 4, pr.Text_Colour[1], t, xl);
  Draw_Axis_Label(z, true, 9, pr.Text_Colour[1], t, yl);
  Copy_To_Window(z);
}

void Ihand_WinQVPRF(Zorvek_Type& z, const kit::Message_Type& m) {
  Quick_View_Type& q = z.QV;
  // The handle keeps its value after closing, so a message that arrives late is dropped here.
  if (!kit::Window_Exists(q.QV_Window)) return;
  Select_QV(z);
  switch (m.Kind) {
    case kit::Message_Kind::Command:
      if (m.Value == Cmd_QV_Folder) Scan_Folder(z);
      else if (m.Value == Cmd_QV_Previous || m.Value == Cmd_QV_Next) Step(z, m.Value);
      else if (m.Value == Cmd_QV_To_Main) Hand_To_Main(z);
      else if (m.Value == Cmd_QV_Close) Close_QV(z);
      return;
    case kit::Message_Kind::Press:
      if (m.Value == kit::Button_Left) {
        kit::Set_Report(kit::Report_Kind::Release, true);
        q.Band_State = 1;
        // Both corners start at the same point, so the first move has a band to erase.
        q.Band_X1 = q.Band_X2 = m.X;
        q.Band_Y1 = q.Band_Y2 = m.Y;
        Draw_Band(q);
        kit::Set_Exclusive_Or(false);
      } else if (m.Value == kit::Button_Right) {
        q.QV_ViewLimits = q.QV_FullLimits;
        Plot(z, q.QV_ViewLimits);
      }
      return;
    case kit::Message_Kind::Move: Pointer_Moved(z, m); return;
    case kit::Message_Kind::Release: Button_Released(z, m); return;
    case kit::Message_Kind::Expose: Copy_To_Window(z); return;
    case kit::Message_Kind::Resize:
      // A new window size needs a new picture, not a copy of the old one; without a list that is
      // the start screen.
      if (q.QV_NFiles == 0) Blank_WinQVPRF(z);
      else Plot(z, q.QV_ViewLimits);
      return;
    case kit::Message_Kind::Close_Request:
      // Pointer reports are switched off only when the main window has no plot; in other modes
      // they are left as they are.
      if (orvl::Trim_Text(z.Plot.PlotMode) == "none") {
        kit::Set_Report(kit::Report_Kind::Move, false);
        kit::Set_Report(kit::Report_Kind::Release, false);
      }
      Close_QV(z);
      return;
    default: return;
  }
}

}  // namespace zv
