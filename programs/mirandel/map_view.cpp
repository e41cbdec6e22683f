// map_view.cpp
// The map view window: entry, event loop, commands, exports and exit.
#include "programs/mirandel/map_view.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/rewritten_file.hpp"
#include "programs/mirandel/isosurface.hpp"
#include "programs/mirandel/levels.hpp"
#include "programs/mirandel/map_data.hpp"
#include "programs/mirandel/map_limits.hpp"
#include "programs/mirandel/mirandel.hpp"
#include "programs/mirandel/section_drawing.hpp"
#include "programs/mirandel/section_plane.hpp"
#include "programs/mirandel/view_geometry.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace mv {
namespace {

// Runs the map view as a modal loop on the main window: it swaps the main menu and toolbar for
// those of the view, turns messages into changes of the shared view state, and puts the menus back
// on exit. Commands mostly set fields of `m.view` and then redraw, and the redraw picks the
// isosurface for mode 4 and the section for the other modes. Pointer moves give a density readout
// in modes 1 and 2 and turn or drag the picture in modes 3 and 4. Exports draw the same picture
// into a printer or graphics file, or write the section as text.
constexpr int32_t Background_Entry = 0;
// Palette entries of the two colours the user can choose; a new colour must be defined in its
// entry before the redraw shows it.
constexpr int32_t Foreground_Entry = 120;

void Status(int32_t part, const std::string& text) { kit::Set_Status_Text(kit::Main_Window, part, text); }

void Check_Mode(int32_t mode) {
  kit::Check_Item(Cmd_Contour_2d, mode == 1);
  kit::Check_Item(Cmd_Fill_Contour_2d, mode == 2);
  kit::Check_Item(Cmd_Contour_3d, mode == 3);
  kit::Check_Item(Cmd_Isosurface, mode == 4);
}

// Moves and releases are reported only while something uses them: the pointer readout, or a
// picture that can be dragged. Presses are not switched here.
void Mouse_Reports(bool on) {
  kit::Set_Report(kit::Report_Kind::Move, on);
  kit::Set_Report(kit::Report_Kind::Release, on);
}

/// The 2-D and 3-D contour modes.
void Contour_Mode(Mirandel_Type& m, int32_t mode) {
  Graphics_Parameters& g = m.view;
  if (g.view_mode == mode) return;
  // The isosurface greys items that only sections use, so leaving mode 4 has to free them again
  // and clear its picture from the window.
  if (g.view_mode == 4) {
    kit::Clear_Target(g.background);
    for (int32_t c : {Cmd_Perspective, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Add_Layers, Cmd_Simulation, Cmd_Atoms_On,
                      Cmd_Ascii, Cmd_Legends, Cmd_Foreground})
      kit::Grey_Item(c, false);
    g.iso_keep_box = false;
  }
  g.view_mode = mode;
  Check_Mode(mode);
  Mouse_Reports(mode == 3 || g.pointer_on);
  // The readout and the 3-D contours exclude each other: mode 3 greys the pointer item, and the
  // pointer greys the mode 3 item in Toggle_Pointer.
  kit::Grey_Item(Cmd_Pointer, mode == 3);
  Redraw_View(m);
}

// Moves the section by one step along its normal. Any layer sum ends first, since it would
// otherwise be drawn instead of the new layer. An oblique plane shifts by 0.1 without a bound,
// while a grid layer stays within 1 and Normal_Count + 1 and does not wrap round.
void Step_Layer(Mirandel_Type& m, int32_t by) {
  Graphics_Parameters& g = m.view;
  g.sum_on = false;
  g.sum_count = 1;
  if (g.plane_on) {
    g.plane_offset += 0.1f * static_cast<float>(by);
  } else {
    int32_t& layer = Current_Layer(g);
    layer = std::clamp(layer + by, 1, Normal_Count(m) + 1);
  }
  Redraw_View(m);
}

// Draws a run of sections one after another, without taking messages in between. A plane goes
// through 21 offsets, from 1.0 below to 1.0 above where it stands; grid layers run from 1 to
// Normal_Count + 1.
void Simulation_Show(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.sum_on = false;
  g.sum_count = 1;
  g.legends_on = false;
  kit::Check_Item(Cmd_Legends, false);
  if (g.plane_on) {
    const float saved = g.plane_offset;
    for (int32_t i = -10; i <= 10; ++i) {
      // Each offset is formed from the saved one and not from the last, so rounding does not add
      // up over the run.
      g.plane_offset = saved + 0.1f * static_cast<float>(i);
      Draw_Section(m);
    }
    g.plane_offset = saved;
  } else {
    for (int32_t l = 1; l <= Normal_Count(m) + 1; ++l) {
      Current_Layer(g) = l;
      Draw_Section(m);
    }
  }
}

void Choose_Colour(Mirandel_Type& m, int32_t& colour, int32_t entry) {
  // The chooser speaks 0xRRGGBB, the palette r + 256 g + 65536 b.
  if (const auto c = kit::Ask_Colour(Chooser_Colour(colour))) {
    colour = Packed_Colour(*c);
    kit::Define_Palette_Colour(entry, colour);
    m.front.settings_changed = true;
  }
  if (m.front.settings_changed) Redraw_View(m);
}

// Proposes the job's code as file name, or "mirandel" for a blank code, as in "mirandel.asc".
std::string Default_Name(const Mirandel_Type& m, const std::string& extension) {
  const std::string code = orvl::Trim_Text(m.input.code);
  return (code.empty() ? std::string("mirandel") : code) + "." + extension;
}

// Gives the name to export to, or an empty one when the user cancels the file request or refuses a
// replacement; the caller then stops without a message.
std::string Ask_Export_Name(Mirandel_Type& m, const std::string& extension) {
  kit::File_Request r;
  r.Mode = kit::File_Mode::Save;
  r.Title = "Graphics File";
  r.Filter = "Fourier Graphic File|*." + extension + "|";
  r.Name = Default_Name(m, extension);
  const auto names = kit::Ask_File(r);
  if (names.empty()) return {};
  // A name that takes the extension from the program asks before it replaces a file of that
  // name; blank when the user does not agree.
  const std::string name = With_Extension(names.front(), extension);
  if (!kit::May_Write_File(m.front.Written, name,
                           name == names.front() ? kit::Written_Name::Chosen : kit::Written_Name::Program, "picture"))
    return {};
  return name;
}

void Export(Mirandel_Type& m, int32_t command) {
  kit::Export_Options options;
  options.Dark_Background = Is_Dark_Background(m.view.background);
  bool open = false;
  if (command == Cmd_Print_View) {
    open = kit::Open_Printer(kit::Main_Window, "", options);
  } else {
    const bool wmf = command == Cmd_Metafile;
    const std::string name = Ask_Export_Name(m, wmf ? "wmf" : "ps");
    if (name.empty()) return;
    open = kit::Open_Export(wmf ? kit::Export_Format::WMF : kit::Export_Format::PostScript, name, kit::Main_Window,
                            options);
  }
  // The hardcopy message is shown when there is one, the general kit error text otherwise.
  if (!open) {
    kit::Error_Message(kit::Hardcopy_Message().empty() ? kit::Kit_Error_Text() : kit::Hardcopy_Message());
    return;
  }
  const int32_t w = kit::Window_Width(kit::Main_Window), h = kit::Window_Height(kit::Main_Window);
  if (m.view.view_mode == 4)
    Draw_Isosurface_Picture(m, w, h);
  else
    Draw_Section_Picture(m, w, h);
  // Why the file could not be written (or the printer did not take it), with the file.
  if (!kit::Close_Hardcopy()) kit::Error_Message(kit::Kit_Error_Text());
}

void Ascii_Export(Mirandel_Type& m) {
  kit::File_Request r;
  r.Mode = kit::File_Mode::Save;
  r.Title = "Graphics File";
  r.Filter = "Fourier Graphic File|*.asc|";
  r.Name = Default_Name(m, "asc");
  const auto names = kit::Ask_File(r);
  if (names.empty()) return;
  const std::string name = With_Extension(names.front(), "asc");
  if (!kit::May_Write_File(m.front.Written, name,
                           name == names.front() ? kit::Written_Name::Chosen : kit::Written_Name::Program, "section file"))
    return;
  // Write_Section_Ascii takes its target from `map_file`, so the name must be stored before the
  // call; it replaces the map name held there.
  m.input.map_file = name;
  if (!Write_Section_Ascii(m)) {
    kit::Error_Message(m.front.failure);
    m.front.failure.clear();
  }
}

void Toggle_Pointer(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.pointer_on = !g.pointer_on;
  // The 3-D item is grey while the pointer or the atoms are on. Each toggle therefore changes it
  // only when the other one is off: with atoms shown, switching the pointer off leaves it grey.
  if (!g.atoms_on) kit::Grey_Item(Cmd_Contour_3d, g.pointer_on);
  kit::Check_Item(Cmd_Pointer, g.pointer_on);
  Mouse_Reports(g.pointer_on || g.view_mode == 3);
  kit::Set_Cursor(g.pointer_on ? kit::Cursor_Kind::Cross : kit::Cursor_Kind::Arrow);
}

void Toggle_Atoms(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.atoms_on = !g.atoms_on;
  if (!g.pointer_on) kit::Grey_Item(Cmd_Contour_3d, g.atoms_on);
  // The question comes only when atoms are switched on; switching them off leaves the last answer
  // in `peaks_on`.
  if (g.atoms_on)
    g.peaks_on = kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, "Do you want plot also Peaks? ",
                                  "Showing Peaks") == kit::Box_Answer::Yes;
  kit::Check_Item(Cmd_Atoms_On, g.atoms_on);
  Redraw_View(m);
}

void Enter_View(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  kit::Select_Window(kit::Main_Window);
  // The menu states are saved while the main menu is still attached; Leave_View restores them
  // after attaching it again.
  Save_Menu_States(m);
  kit::Remove_Toolbar(kit::Main_Window, Main_Toolbar);
  kit::Remove_Menu(kit::Main_Window);
  std::string title = "Mirandel Program: " + orvl::Trim_Text(m.input.title).substr(0, Title_Length);
  title.resize(std::min<std::size_t>(title.size(), 105));
  kit::Set_Window_Title(kit::Main_Window, title);
  kit::Attach_Toolbar(kit::Main_Window, View_Toolbar_1);
  kit::Attach_Toolbar(kit::Main_Window, View_Toolbar_2);
  kit::Grey_Item(Cmd_View_Perspective, true);
  Check_Mode(g.view_mode);
  // Each entry starts with white on black, whatever colours were chosen in an earlier view.
  g.background = kit::Rgb(0, 0, 0);
  g.foreground = kit::Rgb(255, 255, 255);
  kit::Define_Palette_Colour(Background_Entry, g.background);
  kit::Define_Palette_Colour(Foreground_Entry, g.foreground);
  Put_Level_Palette(g);
  kit::Grey_Item(Cmd_Plane, false);
  if (g.view_mode == 4)
    for (int32_t c : Mode_4_Greyed) kit::Grey_Item(c, true);
  // Modes 3 and 4 need the moves for dragging even when the pointer readout is off.
  Mouse_Reports(g.pointer_on || g.view_mode >= 3);
  kit::Draw_On_Window(kit::Main_Window);
  kit::Clear_Target(g.background);
}

void Leave_View(Mirandel_Type& m) {
  // The atoms built for the view are dropped together with their flag, so that the flag never
  // claims a list that is gone.
  m.view.cell_atoms = {};
  m.view.cell_atoms_built = false;
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  Mouse_Reports(false);
  kit::Remove_Toolbar(kit::Main_Window, View_Toolbar_2);
  kit::Remove_Toolbar(kit::Main_Window, View_Toolbar_1);
  kit::Attach_Menu(kit::Main_Window, Main_Menu);
  kit::Attach_Toolbar(kit::Main_Window, Main_Toolbar);
  Restore_Menu_States(m);
  kit::Set_Window_Title(kit::Main_Window, "Mirandel Program");
  Status(1, std::string(14, ' '));
  kit::Draw_On_Window(kit::Main_Window);
  kit::Clear_Target(kit::Rgb(255, 255, 255));
}

}  // namespace

bool Is_Dark_Background(int32_t colour) {
  const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // Rec. 601 luma in thousandths: 0x3D3D3C (60, 61, 61) gives 60701, 0x3D3D3D gives 61000.
  return 299 * r + 587 * g + 114 * b < 61000;
}

std::string With_Extension(const std::string& name, const std::string& extension) {
  // The folder is split off first, so a dot in a folder name is not taken for the start of an
  // extension.
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  const std::string old = orvl::Path_Extension(parts.name);
  const std::string base = parts.name.substr(0, parts.name.size() - old.size());
  return parts.folder + base + "." + extension;
}

void Redraw_View(Mirandel_Type& m) {
  if (m.view.view_mode == 4)
    Draw_Isosurface(m);
  else
    Draw_Section(m);
}

// Returns the view to its starting state: no sum, plane, atoms or legends, and layer 1 on each
// axis. Mode 4 then goes on with its own initialization; the section modes also reset the viewing
// angles and the limits of the map.
void Initialize_Graphics(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  g.sum_on = false;
  g.atoms_on = false;
  g.sum_count = 1;
  g.layer_x = g.layer_y = g.layer_z = 1;
  g.legends_on = false;
  g.plane_on = false;
  g.levels_set = false;
  g.sum_all = true;
  g.sum_positive = g.sum_negative = false;
  if (g.view_mode == 4) {
    Initialize_Isosurface(m);
    return;
  }
  for (int32_t c : {Cmd_Perspective, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Add_Layers, Cmd_Simulation, Cmd_Pointer,
                    Cmd_Atoms_On, Cmd_Ascii})
    kit::Grey_Item(c, false);
  kit::Check_Item(Cmd_Atoms_On, false);
  kit::Check_Item(Cmd_Legends, false);
  if (g.view_mode != 3) Mouse_Reports(g.pointer_on);
  g.view_azimuth = -90.0f;
  // This is the middle of the range 0 to 45 that Pointer_Move keeps the elevation in.
  g.view_elevation = 22.5f;
  Map_Data& map = m.map;
  // Limits within 1e-4 of 0 and 1 count as the whole cell, which spares rebuilding the box when
  // nothing was narrowed.
  auto off = [](const std::array<float, 2>& r) { return std::fabs(r[0]) > 1e-4f || std::fabs(r[1] - 1.0f) > 1e-4f; };
  if (off(map.x_range) || off(map.y_range) || off(map.z_range)) {
    map.x_range = map.y_range = map.z_range = {0.0f, 1.0f};
    const auto& e = map.rho.Extent;
    for (int a = 0; a < 3; ++a) {
      // For the whole cell the step is one over the grid count, so 64 points give 0.015625; an
      // empty axis gets 1 and avoids a division by zero.
      float s = e[a] > 0 ? 1.0f / static_cast<float>(e[a]) : 1.0f;
      map.step[a] = s <= 1e-4f ? 1.0f : s;
    }
    Build_Map_Box(m);
  }
  Draw_Section(m);
}

// Carries out one command and returns false only for the exit command, which tells Map_View to
// leave. Unknown commands are ignored and keep the view open.
bool Map_View_Command(Mirandel_Type& m, int32_t command) {
  Graphics_Parameters& g = m.view;
  switch (command) {
    case Cmd_Contour_2d: Contour_Mode(m, 1); break;
    case Cmd_Fill_Contour_2d: Contour_Mode(m, 2); break;
    case Cmd_Contour_3d: Contour_Mode(m, 3); break;
    case Cmd_Isosurface: Set_Isosurface_View(m); break;
    case Cmd_Perspective:
      g.sum_on = g.plane_on = false;
      g.sum_count = 1;
      g.sum_all = true;
      g.sum_positive = g.sum_negative = false;
      // The section direction cycles 1, 2, 3 and back to 1. Sum and plane are switched off first,
      // as they belong to the old direction.
      g.section_dir = g.section_dir % 3 + 1;
      Redraw_View(m);
      break;
    case Cmd_Layer_Up: Step_Layer(m, 1); break;
    case Cmd_Layer_Down: Step_Layer(m, -1); break;
    case Cmd_Simulation: Simulation_Show(m); break;
    case Cmd_Pointer: Toggle_Pointer(m); break;
    case Cmd_Atoms_On: Toggle_Atoms(m); break;
    case Cmd_Print_View:
    case Cmd_Metafile:
    case Cmd_PostScript: Export(m, command); break;
    case Cmd_Ascii: Ascii_Export(m); break;
    case Cmd_Initialize: Initialize_Graphics(m); break;
    case Cmd_Exit_View: return false;
    case Cmd_Add_Layers: Add_Layers_Dialog(m); break;
    case Cmd_Limits: Limits_Dialog(m); break;
    case Cmd_Plane: Define_Plane(m); break;
    case Cmd_Levels: Levels_Dialog(m); break;
    case Cmd_Legends:
      g.legends_on = !g.legends_on;
      kit::Check_Item(Cmd_Legends, g.legends_on);
      Redraw_View(m);
      break;
    case Cmd_Background: Choose_Colour(m, g.background, Background_Entry); break;
    case Cmd_Foreground: Choose_Colour(m, g.foreground, Foreground_Entry); break;
    default: break;
  }
  return true;
}

// Writes the title, the cell and one line per point of the current grid layer: its two coordinates
// and the density. A failure to open or to close the file sets `error_flag` and leaves its text in
// `failure` for the caller to show.
bool Write_Section_Ascii(Mirandel_Type& m) {
  // This comes before the section's lower limits and steps are read for the coordinates below.
  Section_Geometry(m);
  const Graphics_Parameters& g = m.view;
  const auto& box = m.map.rho_box;
  orvl::Rewritten_File out_file(m.input.map_file);
  std::ostream& out = out_file.Stream();
  if (!out_file.Is_Open()) {
    m.front.error_flag = true;
    m.front.failure = "Opening the Ascii File: " + out_file.Error();
    return false;
  }
  std::string title = orvl::Trim_Text(m.input.title);
  title.resize(Title_Length, ' ');
  out << title << '\n';
  const auto& c = m.input.cell;
  out << "CELL " << orvl::Fortran_Write("(6f12.5)", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0],
                                        c.Cell_Ang[1], c.Cell_Ang[2])
      << '\n';
  const int32_t nx = box.Extent[0], ny = box.Extent[1], nz = box.Extent[2];
  const int32_t dir = g.section_dir;
  // The axes follow in cyclic order: direction 1 spans x and y at a z layer, direction 2 y and z
  // at an x layer, direction 3 z and x at a y layer.
  const int32_t nu = dir == 1 ? nx : dir == 2 ? ny : nz, nv = dir == 1 ? ny : dir == 2 ? nz : nx;
  for (int32_t i = 1; i <= nu; ++i)
    for (int32_t j = 1; j <= nv; ++j) {
      // Box indices start at 1, and the layer is clamped to the box so that a stale layer number
      // cannot read outside it.
      const float v = dir == 1   ? box(i, j, std::clamp(g.layer_z, 1, nz))
                      : dir == 2 ? box(std::clamp(g.layer_x, 1, nx), i, j)
                                 : box(j, std::clamp(g.layer_y, 1, ny), i);
      out << orvl::Fortran_Write("(2f10.4,3x,f15.3)", g.sec_u_min + (i - 1) * g.step_u,
                                 g.sec_v_min + (j - 1) * g.step_v, v)
          << '\n';
    }
  // Errors in writing may show up only on closing, so success is reported after this check alone.
  if (!out_file.Close()) {
    m.front.error_flag = true;
    m.front.failure = "Writing the Ascii File: " + out_file.Error();
    return false;
  }
  return true;
}

void Pointer_Move(Mirandel_Type& m, double x, double y) {
  Graphics_Parameters& g = m.view;
  // The shift is taken before the stored position is overwritten below; otherwise it would be zero
  // in every drag.
  const double dx = x - g.mouse_x, dy = y - g.mouse_y;
  switch (g.view_mode) {
    case 1:
    case 2:
      if (g.pointer_on) Status(1, Pointer_Readout(m, x, y));
      return;
    case 3:
      // The position is stored even with no button down, so that a drag starts from where the
      // pointer is.
      g.mouse_x = x, g.mouse_y = y;
      if (g.mouse_button != kit::Button_Left) return;
      // The turn depends on the direction of the move and not on its length: a move to the right
      // takes -90 to -89 degrees. The remainder keeps the angle within one full turn.
      g.view_azimuth = std::fmod(g.view_azimuth + (dx > 0.0 ? 1.0f : -1.0f), 360.0f);
      g.view_elevation = dy > 0.0 ? std::min(g.view_elevation + 0.75f, 45.0f) : std::max(g.view_elevation - 0.75f, 0.0f);
      Draw_Section(m);
      return;
    case 4:
      g.mouse_x = x, g.mouse_y = y;
      Drag_Isosurface(m, dx, dy);
      return;
    default: return;
  }
}

// Turns a window position into fractional coordinates and the density there, using the area and
// units stored in the view for the last picture. Outside the section, or where no value is found,
// it gives the caption of the section instead.
std::string Pointer_Readout(Mirandel_Type& m, double x, double y) {
  Graphics_Parameters& g = m.view;
  const auto& area = g.last_area;
  const auto& units = g.last_units;
  // An area without width or height would divide by zero below.
  if (area[2] == area[0] || area[3] == area[1]) return Section_Caption(m);
  // Linear mapping from the window to picture units: with an area from 100 to 500 and units from 0
  // to 1, x = 200 gives 0.25.
  const float p = static_cast<float>(units[0] + (x - area[0]) / (area[2] - area[0]) * (units[2] - units[0]));
  const float q = static_cast<float>(units[1] + (y - area[1]) / (area[3] - area[1]) * (units[3] - units[1]));
  Vec3 frac{};
  bool inside = false;
  if (g.plane_on) {
    const auto& b = g.plane_box;
    // The ends of the plane box may come in either order, hence the minimum and maximum.
    inside = p >= std::min(b[0], b[1]) && p <= std::max(b[0], b[1]) && q >= std::min(b[2], b[3]) &&
             q <= std::max(b[2], b[3]);
    frac = Cart_To_Frac_Map(m.input.cell, Plane_To_Cart(g, {p, q, g.plane_offset}));
  } else {
    const auto ax = Section_Axes(g.section_dir);
    // Layer 1 lies at the lower limit, so layer 11 with a step of 0.01 lies 0.1 above it.
    const float w = static_cast<float>(Current_Layer(g) - 1) * g.step_w + g.sec_w_min;
    float u = p, v = q;
    // With oblique axes the picture is Cartesian, so p and q are not fractions. The layer's height
    // along the normal is found by converting a point on that axis; the full Cartesian point is
    // then converted back to give u and v.
    if (m.map.oblique[static_cast<std::size_t>(std::clamp(g.section_dir, 1, 3) - 1)]) {
      Vec3 on_axis{};
      on_axis[ax[2]] = w;
      Vec3 c{};
      c[ax[0]] = p;
      c[ax[1]] = q;
      c[ax[2]] = Frac_To_Cart_Map(m.input.cell, on_axis)[ax[2]];
      const Vec3 f = Cart_To_Frac_Map(m.input.cell, c);
      u = f[ax[0]], v = f[ax[1]];
    }
    inside = u >= g.sec_u_min && u <= g.sec_u_max && v >= g.sec_v_min && v <= g.sec_v_max;
    frac[ax[0]] = u, frac[ax[1]] = v, frac[ax[2]] = w;
  }
  // The density is looked up with the picture coordinates p and q, not with the fractions u and v.
  const auto rho = inside ? Section_Value_At(m, p, q) : std::nullopt;
  if (!rho) return Section_Caption(m);
  std::string text = orvl::Fortran_Write("('X:',f7.3,3x,'Y:',f7.3,3x,'Z:',f7.3,3x,'Density:',f9.3)", frac[0], frac[1],
                                         frac[2], *rho);
  // Padding to a fixed width lets the text cover a longer one shown before.
  text.resize(80, ' ');
  return text;
}

// Leaves by the exit command or by closing the main window; both go through Leave_View, without
// which the main menu would stay detached.
bool Map_View(Mirandel_Type& m) {
  Enter_View(m);
  Redraw_View(m);
  for (;;) {
    kit::Message_Type msg;
    kit::Wait_Message(msg);
    switch (msg.Kind) {
      case kit::Message_Kind::Command:
        if (!Map_View_Command(m, msg.Value)) {
          Leave_View(m);
          return true;
        }
        break;
      case kit::Message_Kind::Press:
        // The press gives the button and the starting point that Pointer_Move measures a drag
        // from; the release sets the button to 0, which ends the turning in mode 3.
        m.view.mouse_button = msg.Value;
        m.view.mouse_x = msg.X;
        m.view.mouse_y = msg.Y;
        break;
      case kit::Message_Kind::Release: m.view.mouse_button = 0; break;
      case kit::Message_Kind::Move: Pointer_Move(m, msg.X, msg.Y); break;
      case kit::Message_Kind::Expose:
      case kit::Message_Kind::Resize:
        if (msg.Window == kit::Main_Window) Redraw_View(m);
        break;
      case kit::Message_Kind::Close_Request:
        if (msg.Window == kit::Main_Window) {
          Leave_View(m);
          return true;
        }
        if (msg.Window == m.front.viewer_window) {
          kit::Close_Window(msg.Window);
          // The handle is reset so that a later message cannot match a window already closed.
          m.front.viewer_window = -1;
        }
        break;
      default: break;
    }
  }
}

}  // namespace mv
