// commands.cpp
// The menu and toolbar commands of rivelo: opening a file into the flat view, the view
// directions and layers, the display toggles, printing and export, the editor windows
// and the cell search.
#include <algorithm>
#include <filesystem>
#include <cstdio>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"

namespace rivelo {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

/// The input's name without its folder and extension: the name of its exported plots.
std::string Base_Of(const std::string& input) {
  std::string name = Trim(input);
  const auto sep = name.find_last_of("/\\");
  if (sep != std::string::npos) name = name.substr(sep + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

void Set_Second_Toolbar(int32_t toolbar) {
  kit::Remove_Toolbar(kit::Main_Window, Toolbar_2D);
  kit::Remove_Toolbar(kit::Main_Window, Toolbar_3D);
  if (toolbar != 0) kit::Attach_Toolbar(kit::Main_Window, toolbar);
}

void Show_Plane(Rivelo_Type& r) {
  kit::Draw_On_Window(kit::Main_Window);
  Plot_Reciprocal_Plane(r);
}

/// The flat view of the file just read (steps of the opening sequence).
void Open_Plane_View(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  for (const int32_t c : {Cmd_Close, Cmd_Print, Cmd_View_2D}) kit::Grey_Item(c, false);
  kit::Check_Item(Cmd_View_2D, true);
  kit::Check_Item(Cmd_View_3D, false);
  Set_Second_Toolbar(Toolbar_2D);
  for (const int32_t c : {Cmd_View_A, Cmd_View_B, Cmd_View_User}) kit::Check_Item(c, false);
  kit::Check_Item(Cmd_View_C, true);
  for (const int32_t c : {Cmd_Up, Cmd_Down, Cmd_Cell_Grid}) kit::Grey_Item(c, false);
  kit::Grey_Item(Cmd_Plane_Angles, true);
  Show_Cell_In_Status(m.Cells[0]);
  Show_Space_Group_In_Status(m.SpG);
  d.Mode_2D = true;
  d.Mode_3D = false;
  if (r.Shell.Plot_Bitmap != 0) kit::Destroy_Bitmap(r.Shell.Plot_Bitmap);
  r.Shell.Plot_Bitmap = 0;
  m.View_Basis = {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}};
  m.Layer_Axis = 3;
  if (!Build_Plane_Net(r)) return;
  Set_Index_Ranges(m);
  Fit_View(r);
  if (m.Refl_List.NRef > 0) {
    d.Show_Observed = true;
    kit::Check_Item(Cmd_Observed, true);
    kit::Check_Item(Cmd_I_Obs, true);
  }
  Show_Plane(r);
}

void Open_Input(Rivelo_Type& r) {
  const std::string path = Choose_Input_File();
  if (path.empty()) return;
  // Read where it lies, so that a refusal names its folder; once it is read, its folder is
  // the working folder, where the reader's data files and the exports are.
  if (!Open_Input_File(r, path)) return;
  const auto sep = path.find_last_of(kit::Path_Separator());
  if (sep == std::string::npos || sep == 0) return;
  kit::Change_Folder(path.substr(0, sep));
  r.Model.Input_File = path.substr(sep + 1);
  r.Shell.Export_Base = Base_Of(r.Model.Input_File);
}

}  // namespace

bool Open_Input_File(Rivelo_Type& r, std::string input) {
  // A file refused leaves the crystal shown as it was.
  Viewer_Model_Type before = r.Model;
  Clear_Viewer_Model(r.Model);
  r.Model.Input_File = input;
  Read_Viewer_File(r.Model);
  if (r.Model.Read_Status == -1) {
    r.Model = std::move(before);
    return false;
  }
  r.Shell.Export_Base = Base_Of(input);
  // The display toggles start afresh for each file.
  r.Display = Fresh_Display_State(r.Display);
  for (const int32_t c : {Cmd_Observed, Cmd_Absences, Cmd_Circles, Cmd_Cell_Grid, Cmd_I_Calc, Cmd_I_Diff, Cmd_Rotate_Z,
                          Cmd_Translate, Cmd_Zoom, Cmd_Rotate_XY})
    kit::Check_Item(c, false);
  if (r.Model.Dif_Geom == Geom_None) {
    // Its measured spots, if any, are made for the cell search.
    if (r.Model.Have_ED_Planes)
      Make_ED_Spots(r.Model, r.Model.ED_Planes, r.Model.N_ED_Planes, r.Model.D_Min);
    else if (r.Model.Have_Angles)
      Make_Angle_Spots(r.Model);
    Build_Cell_Axes(r.Model);
    Open_Plane_View(r);
    return true;
  }
  // A file with a measuring geometry opens in the 3-D view; its net along c* is what the
  // flat view shows when chosen.
  Viewer_Model_Type& m = r.Model;
  m.View_Basis = {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}};
  m.Layer_Axis = 3;
  Set_Index_Ranges(m);
  for (const int32_t c : {Cmd_View_A, Cmd_View_B, Cmd_View_User}) kit::Check_Item(c, false);
  kit::Check_Item(Cmd_View_C, true);
  for (const int32_t c : {Cmd_Up, Cmd_Down, Cmd_Cell_Grid}) kit::Grey_Item(c, false);
  kit::Check_Item(Cmd_View_2D, false);
  r.Display.Mode_2D = false;
  r.Display.Mode_3D = false;
  Open_Space_View(r);
  return true;
}

void Open_Space_View(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  const bool from_plane = d.Mode_2D;
  for (const int32_t c : {Cmd_Close, Cmd_Print, Cmd_View_3D}) kit::Grey_Item(c, false);
  // The flat view stays at hand whenever the crystal has a cell to build a net from.
  kit::Grey_Item(Cmd_View_2D, !(m.Cells[0].Cell_Len[0] > 0.0f));
  kit::Check_Item(Cmd_View_2D, false);
  kit::Check_Item(Cmd_View_3D, true);
  d.Mode_2D = false;
  d.Mode_3D = true;
  Set_Second_Toolbar(Toolbar_3D);
  d.Mouse_Rotate_XY = true;
  d.Mouse_Rotate_Z = d.Mouse_Translate = d.Mouse_Zoom = false;
  kit::Check_Item(Cmd_Rotate_XY, true);
  for (const int32_t c : {Cmd_Rotate_Z, Cmd_Translate, Cmd_Zoom}) kit::Check_Item(c, false);
  Show_Cell_In_Status(m.Cells[0]);
  Show_Space_Group_In_Status(m.SpG);
  kit::Grey_Item(Cmd_Plane_Angles, !m.Have_ED_Planes);
  m.Read_Status = 0;
  if (m.Have_ED_Planes) {
    d.Show_Observed = true;
    Make_ED_Spots(m, m.ED_Planes, m.N_ED_Planes, m.D_Min);
  } else if (m.Have_Angles) {
    Make_Angle_Spots(m);
  } else {
    Build_Lattice_Spots(m);
  }
  if (m.Read_Status == -1) return;
  Build_Cell_Axes(m);
  Update_Rotation_Matrix(r);
  d.Depth_Order.clear();
  if (from_plane) Clear_Main_Window();
  Fit_View(r);
  Recreate_Plot_Bitmap(r);
  // Measured spots are shown as soon as there are any, as the reflections are.
  if (m.Refl_List.NRef > 0 || m.N_Spots > 0) {
    d.Show_Observed = true;
    kit::Check_Item(Cmd_Observed, true);
    if (m.Refl_List.NRef > 0) kit::Check_Item(Cmd_I_Obs, true);
  }
  Draw_3D_View(r);
}

namespace {

void Close_Input(Rivelo_Type& r) {
  r.Model.Input_File.clear();
  r.Shell.Export_Base.clear();
  kit::Grey_Item(Cmd_Close, true);
  kit::Grey_Item(Cmd_Print, true);
  for (const int32_t c : {Cmd_View_2D, Cmd_View_3D}) {
    kit::Check_Item(c, false);
    kit::Grey_Item(c, true);
  }
  Set_Second_Toolbar(0);
  for (const int32_t p : {2, 4, 6}) kit::Set_Status_Text(kit::Main_Window, p, "");
  Clear_Main_Window();
  Reset_Viewer_State(r);
  Show_Title_Screen();
}

/// The plot drawn into an export file named after the input; the name goes to the
/// status of the console window.
/// The picture of the view shown, drawn on the hardcopy target just opened.
void Draw_Hardcopy(Rivelo_Type& r) {
  if (r.Display.Mode_3D) {
    Draw_3D_Picture(r);
    return;
  }
  Fit_View(r);
  Plot_Reciprocal_Plane(r);
}

/// Drawing back on the main window, with the units of its view.
void Back_To_Window(Rivelo_Type& r) {
  kit::Draw_On_Window(kit::Main_Window);
  if (r.Display.Mode_2D) Fit_View(r);
  else kit::Set_Units(r.Display.Plot_Units[0], r.Display.Plot_Units[1], r.Display.Plot_Units[2], r.Display.Plot_Units[3]);
}

/// Writes the plot shown to `name` in `format`, after the rule of a write: a read-only file,
/// or one that exists under a name the program made, is replaced only when the user agrees.
void Export_Plot(Rivelo_Type& r, kit::Export_Format format, const std::string& name, kit::Written_Name from) {
  if (!kit::May_Write_File(name, from, "plot")) return;
  if (!kit::Open_Export(format, name, kit::Main_Window)) {
    kit::Error_Message("The plot cannot be exported to " + name + ": " + kit::Kit_Error_Text());
    return;
  }
  Draw_Hardcopy(r);
  const bool written = kit::Close_Hardcopy();
  // The reason, before the drawing on the window clears the kit's error.
  const std::string why = written ? std::string() : kit::Kit_Error_Text();
  Back_To_Window(r);
  if (!written) {
    kit::Error_Message("The plot cannot be exported to " + name + ": " + why);
    return;
  }
  kit::Write_Scroll_Text(" => Plot exported to " + name);
}

/// An export format of an Export Plot item and the extension of its file.
struct Export_Kind {
  kit::Export_Format Format;
  const char* Extension;
};

/// File > Export Plot: the plot shown, to the name the user gives in a save selector that
/// proposes the input's. The name's extension chooses the format among `kinds`; a name with
/// none of theirs gets the first one's extension, and that file, which the user did not
/// name, is asked about before it replaces one that exists.
void Export_Command(Rivelo_Type& r, const std::string& title, const std::string& filter,
                    std::initializer_list<Export_Kind> kinds) {
  if (!r.Display.Mode_2D && !r.Display.Mode_3D) {
    kit::Info_Message("No plot to export: open a file first");
    return;
  }
  kit::File_Request request;
  request.Mode = kit::File_Mode::Save;
  request.Title = title;
  request.Filter = filter;
  request.Name = r.Shell.Export_Base.empty() ? std::string() : r.Shell.Export_Base + kinds.begin()->Extension;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  if (chosen.empty()) return;
  const std::string ext = orvl::Lower_Case(orvl::Path_Extension(chosen.front()));
  for (const Export_Kind& k : kinds)
    if (ext == k.Extension) {
      Export_Plot(r, k.Format, chosen.front(), kit::Written_Name::Chosen);
      return;
    }
  Export_Plot(r, kinds.begin()->Format, chosen.front() + kinds.begin()->Extension, kit::Written_Name::Program);
}

void Print_Plot(Rivelo_Type& r) {
  if (!r.Display.Mode_2D && !r.Display.Mode_3D) return;
  if (!kit::Open_Printer(kit::Main_Window)) {
    kit::Error_Message("The plot cannot be printed: " + kit::Kit_Error_Text());
    return;
  }
  Draw_Hardcopy(r);
  const bool printed = kit::Close_Hardcopy();
  const std::string why = printed ? std::string() : kit::Kit_Error_Text();
  Back_To_Window(r);
  if (!printed) {
    kit::Error_Message("The plot cannot be printed: " + why);
    return;
  }
  kit::Write_Scroll_Text(" => " + kit::Hardcopy_Message());
}

void Edit_File(const std::string& file) {
  const int32_t w = kit::Open_Editor(file);
  if (w > 0) {
    kit::Set_Window_Title(w, "Rivelo ASCII Editor");
  } else {
    kit::Error_Message("The file " + file + " cannot be opened: " + kit::Kit_Error_Text());
  }
}

void Show_Help() {
  const std::string dir = kit::Environment_Variable("KESTRANE");
  const std::string page = dir + kit::Path_Separator() + "html" + kit::Path_Separator() + "rivelo.html";
  if (dir.empty() || kit::File_Size(page) < 0 || !kit::Show_Help(page)) {
    kit::Info_Message("The help of the Reciprocal Space Visualizer is missing: " +
                     (dir.empty() ? std::string("KESTRANE is not set") : page + " cannot be shown"));
  }
}

/// The reflections in the console window: h, k, l, multiplicity, d, observed, calculated.
void List_Reflections(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  if (m.Refl_List.NRef <= 0) {
    kit::Info_Message("No reflections to list: open a file first");
    return;
  }
  kit::Write_Scroll_Text(" List of reflections: " + std::to_string(m.Refl_List.NRef));
  kit::Write_Scroll_Text("    h   k   l  mult      d-spacing        I_Obs       I_Calc");
  for (int32_t j = 0; j < m.Refl_List.NRef; ++j) {
    const orvl::Hkl_Refl_Type& rec = m.Refl_List.Ref[static_cast<std::size_t>(j)];
    const double d = rec.S > 0.0f ? 0.5 / rec.S : 0.0;
    kit::Write_Scroll_Text(orvl::Fortran_Write("(i5,2i4,i5,f15.5,2f13.3)", rec.H[0], rec.H[1], rec.H[2], rec.Mult, d,
                                               static_cast<double>(rec.Fo), static_cast<double>(rec.Fc)));
  }
}


void Choose_Direction(Rivelo_Type& r, int32_t command, Vec3 u, Vec3 v, int32_t axis) {
  if (kit::Item_Checked(command) && !r.Display.Mode_3D) return;
  r.Model.View_Basis = {u, v};
  r.Model.Layer_Axis = axis;
  for (const int32_t c : {Cmd_View_A, Cmd_View_B, Cmd_View_C, Cmd_View_User}) kit::Check_Item(c, c == command);
  for (const int32_t c : {Cmd_Up, Cmd_Down, Cmd_Cell_Grid}) kit::Grey_Item(c, false);
  // From the 3-D view a direction of the menu shows its net in the flat view.
  if (r.Display.Mode_3D) Show_Plane_View(r);
  else if (r.Display.Mode_2D) Rebuild_Plane_View(r);
}

void Step_Layer(Rivelo_Type& r, int32_t step) {
  Viewer_Model_Type& m = r.Model;
  if (m.Layer_Axis < 1 || m.Layer_Axis > 3) return;
  const std::size_t a = static_cast<std::size_t>(m.Layer_Axis - 1);
  if (step > 0) m.Layer_Index[a] = std::min(m.Layer_Index[a] + 1, m.Index_Range[a][1]);
  else m.Layer_Index[a] = std::max(m.Layer_Index[a] - 1, m.Index_Range[a][0]);
  if (r.Display.Mode_2D) Show_Plane(r);
}

void Toggle(Rivelo_Type& r, int32_t command, bool& flag) {
  flag = !kit::Item_Checked(command);
  kit::Check_Item(command, flag);
  Redraw_Active_View(r);
}

/// The reciprocal cell: the grid of the flat view, the lattice lines of the first cell
/// in the 3-D view with the dialog that chooses the cells.
void Toggle_Cell(Rivelo_Type& r) {
  const bool s = !kit::Item_Checked(Cmd_Cell_Grid);
  kit::Check_Item(Cmd_Cell_Grid, s);
  r.Display.Show_Cell_2D = s;
  if (r.Display.Mode_3D) {
    r.Display.Show_Cell_Lattice[0] = s;
    if (s) Open_Cells_Dialog(r);
  }
  Redraw_Active_View(r);
}

void Choose_Mouse_Mode(Rivelo_Type& r, int32_t command) {
  if (kit::Item_Checked(command)) return;
  Display_State_Type& d = r.Display;
  d.Mouse_Rotate_XY = command == Cmd_Rotate_XY;
  d.Mouse_Rotate_Z = command == Cmd_Rotate_Z;
  d.Mouse_Translate = command == Cmd_Translate;
  d.Mouse_Zoom = command == Cmd_Zoom;
  for (const int32_t c : {Cmd_Rotate_XY, Cmd_Rotate_Z, Cmd_Translate, Cmd_Zoom}) kit::Check_Item(c, c == command);
}

void Locate_New_Centre(Rivelo_Type& r) {
  Display_State_Type& d = r.Display;
  d.Mouse_Rotate_XY = true;
  d.Mouse_Rotate_Z = d.Mouse_Translate = d.Mouse_Zoom = false;
  for (const int32_t c : {Cmd_Rotate_XY, Cmd_Rotate_Z, Cmd_Translate, Cmd_Zoom}) kit::Check_Item(c, c == Cmd_Rotate_XY);
  r.Display.View_Centre = {0.0f, 0.0f};
  if (r.Display.Mode_3D) Draw_3D_View(r);
}

}  // namespace

/// The flat view of the net along View_Basis, from the 3-D view.
void Show_Plane_View(Rivelo_Type& r) {
  if (kit::Item_Checked(Cmd_View_2D)) return;
  Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  if (!(m.Cells[0].Cell_Len[0] > 0.0f)) return;
  if (r.Shell.Plot_Bitmap != 0) kit::Destroy_Bitmap(r.Shell.Plot_Bitmap);
  r.Shell.Plot_Bitmap = 0;
  d.Mode_2D = true;
  d.Mode_3D = false;
  kit::Check_Item(Cmd_View_2D, true);
  kit::Check_Item(Cmd_View_3D, false);
  Set_Second_Toolbar(Toolbar_2D);
  if (m.Refl_List.NRef > 0) {
    d.Show_Observed = true;
    kit::Check_Item(Cmd_Observed, true);
  }
  kit::Grey_Item(Cmd_Plane_Angles, true);
  Clear_Main_Window();
  if (m.Layer_Axis < 1 || m.Layer_Axis > 4) {
    m.View_Basis = {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}};
    m.Layer_Axis = 3;
  }
  if (!Build_Plane_Net(r)) return;
  Fit_View(r);
  Show_Plane(r);
}

namespace {

/// The 3-D view from the flat view.
void Show_Space_View(Rivelo_Type& r) {
  if (kit::Item_Checked(Cmd_View_3D)) return;
  if (!(r.Model.Cells[0].Cell_Len[0] > 0.0f)) return;
  Open_Space_View(r);
}

/// The user's direction [uvw]: on, with the zone-axis dialog, or off, back to c*.
void User_Direction(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  if (kit::Item_Checked(Cmd_View_User)) {
    m.View_Basis = {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}};
    m.Layer_Axis = 3;
    for (const int32_t c : {Cmd_View_A, Cmd_View_B, Cmd_View_User}) kit::Check_Item(c, false);
    kit::Check_Item(Cmd_View_C, true);
    for (const int32_t c : {Cmd_Up, Cmd_Down, Cmd_Cell_Grid}) kit::Grey_Item(c, false);
    Rebuild_Plane_View(r);
    return;
  }
  for (const int32_t c : {Cmd_View_A, Cmd_View_B, Cmd_View_C, Cmd_Cell_Grid}) kit::Check_Item(c, false);
  kit::Check_Item(Cmd_View_User, true);
  kit::Grey_Item(Cmd_Up, true);
  kit::Grey_Item(Cmd_Down, true);
  if (r.Display.Show_Cell_Lattice[0]) r.Display.Show_Cell_Lattice[0] = false;
  r.Display.Show_Cell_2D = false;
  kit::Grey_Item(Cmd_Cell_Grid, true);
  int32_t status = -1;
  Ask_Zone_Axis(r, status);
  if (status == 0) {
    const auto& z = m.View_Zone;
    m.View_Basis = {Vec3{static_cast<float>(z.Basis_1[0]), static_cast<float>(z.Basis_1[1]), static_cast<float>(z.Basis_1[2])},
                    Vec3{static_cast<float>(z.Basis_2[0]), static_cast<float>(z.Basis_2[1]), static_cast<float>(z.Basis_2[2])}};
    if (!Build_Plane_Net(r)) return;
  }
  Fit_View(r);
  Show_Plane(r);
}

/// A modal dialog's command: when it was left with OK the view shown is rebuilt.
void Dialog_Then_Rebuild(Rivelo_Type& r, void (*dialog)(Rivelo_Type&, int32_t&), bool undo_zoom) {
  int32_t status = -1;
  dialog(r, status);
  if (undo_zoom) Undo_Zoom(r);
  if (status == 0) Rebuild_Active_View(r);
}

void Resolution_Circles(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  const float d_min = m.D_Min;
  Edit_Resolution_Circles(r);
  // The 3-D view draws no circles, but the resolution limit sorts its spots.
  if (r.Display.Mode_3D) Draw_3D_View(r);
  if (!r.Display.Mode_2D) return;
  if (std::fabs(m.D_Min - d_min) > 0.01f) {
    if (!Build_Plane_Net(r)) return;
    Fit_View(r);
  }
  Show_Plane(r);
}

void Choose_Source(Rivelo_Type& r, int32_t command, int32_t source) {
  r.Model.Int_Source = source;
  for (const int32_t c : {Cmd_I_Obs, Cmd_I_Calc, Cmd_I_Diff}) kit::Check_Item(c, c == command);
  if (r.Display.Mode_2D) Show_Plane(r);
}

}  // namespace

void Show_About() {
  if (!kit::Load_Dialog(Dialog_About)) return;
  kit::Put_Picture(Field_About_Picture, "rv_3d");
  kit::Put_Text(Field_About_Version, "02.00");
  kit::Put_Text(Field_About_Date, "June - 2013");
  kit::Put_Text(Field_About_Credit, "A program of the Oranvel crystallographic suite");
  kit::Show_Modal(Dialog_About);
  kit::Unload_Dialog(Dialog_About);
}

std::string Choose_Input_File() {
  kit::File_Request request;
  request.Mode = kit::File_Mode::Open;
  request.Title = "Rivelo Files";
  request.Filter = "Reciprocal Space Visualizer File|*.qkd|";
  request.Name = "*.qkd";
  const std::vector<std::string> names = kit::Ask_File(request);
  if (names.empty()) return {};
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(names.front(), ec);
  return ec ? names.front() : absolute.lexically_normal().string();
}

bool Build_Plane_Net(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  m.Read_Status = 0;
  Build_Net(m, m.View_Basis[0], m.View_Basis[1], m.D_Min);
  if (m.Read_Status == -1) return false;
  Index_Net(r);
  return true;
}

void Rebuild_Plane_View(Rivelo_Type& r) {
  if (!Build_Plane_Net(r)) return;
  Fit_View(r);
  Show_Plane(r);
}

void Rebuild_Space_View(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  Update_Rotation_Matrix(r);
  m.Read_Status = 0;
  if (m.Have_ED_Planes) Make_ED_Spots(m, m.ED_Planes, m.N_ED_Planes, m.D_Min, r.Display.Rotation_Matrix);
  else if (m.Have_Angles) Make_Angle_Spots(m, r.Display.Rotation_Matrix);
  else Build_Lattice_Spots(m);
  if (m.Read_Status == -1) return;
  Fit_View(r);
  Recreate_Plot_Bitmap(r);
  Draw_3D_View(r);
}

void Rebuild_Active_View(Rivelo_Type& r) {
  if (r.Display.Mode_2D) Rebuild_Plane_View(r);
  else if (r.Display.Mode_3D) Rebuild_Space_View(r);
}

void Redraw_Active_View(Rivelo_Type& r) {
  if (r.Display.Mode_2D) Show_Plane(r);
  else if (r.Display.Mode_3D) Draw_3D_View(r);
}

void Do_Menu_Command(Rivelo_Type& r, int32_t command) {
  Display_State_Type& d = r.Display;
  switch (command) {
    case Cmd_About: Show_About(); break;
    case Cmd_Help:
    case Cmd_Help_Tool: Show_Help(); break;
    case Cmd_Open: Open_Input(r); break;
    case Cmd_Export_PS:
      Export_Command(r, "Export Plot as PostScript", "PostScript File (*.ps)|*.ps|",
                     {{kit::Export_Format::PostScript, ".ps"}});
      break;
    case Cmd_Export_SVG_PDF:
      Export_Command(r, "Export Plot as SVG or PDF", "SVG File (*.svg)|*.svg|PDF File (*.pdf)|*.pdf|",
                     {{kit::Export_Format::SVG, ".svg"}, {kit::Export_Format::PDF, ".pdf"}});
      break;
    case Cmd_Close: Close_Input(r); break;
    case Cmd_I_Obs: Choose_Source(r, command, 0); break;
    case Cmd_I_Calc: Choose_Source(r, command, 1); break;
    case Cmd_I_Diff: Choose_Source(r, command, 2); break;
    case Cmd_Editor: {
      kit::File_Request request;
      request.Title = "Editing-a-File";
      request.Filter = "All files|*.*|";
      const std::vector<std::string> names = kit::Ask_File(request);
      if (!names.empty()) Edit_File(names.front());
      break;
    }
    case Cmd_Edit_Input:
      if (Trim(r.Model.Input_File).empty()) kit::Info_Message("No input file is open: open one with File/Open first");
      else Edit_File(Trim(r.Model.Input_File));
      break;
    case Cmd_List_Reflections: List_Reflections(r); break;
    case Cmd_Determine_Cell: {
      bool ok = false;
      if (r.Model.N_Spots <= 0) {
        kit::Info_Message("No measured spots to index: open a file of spots first");
        break;
      }
      const orvl::Cell_Type old_cell = r.Model.Cells[0];
      Determine_Unit_Cell(r.Model, ok);
      if (!ok) break;
      // The indices are the found cell's from now on: so are the group and its absences.
      std::string message;
      Carry_Group_Into_Found_Cell(r.Model, old_cell, message);
      if (!message.empty()) *r.Model.Console << message << '\n';
      Build_Cell_Axes(r.Model);
      Show_Cell_In_Status(r.Model.Cells[0]);
      Show_Space_Group_In_Status(r.Model.SpG);
      if (r.Display.Mode_2D) Rebuild_Plane_View(r);
      else Redraw_Active_View(r);
      break;
    }
    case Cmd_View_A: Choose_Direction(r, command, {0, 1, 0}, {0, 0, 1}, 1); break;
    case Cmd_View_B: Choose_Direction(r, command, {1, 0, 0}, {0, 0, 1}, 2); break;
    case Cmd_View_C: Choose_Direction(r, command, {1, 0, 0}, {0, 1, 0}, 3); break;
    case Cmd_Up: Step_Layer(r, +1); break;
    case Cmd_Down: Step_Layer(r, -1); break;
    case Cmd_View_User: User_Direction(r); break;
    case Cmd_Observed: Toggle(r, command, d.Show_Observed); break;
    case Cmd_Absences: Toggle(r, command, d.Show_Absences); break;
    case Cmd_Circles: Toggle(r, command, d.Show_Circles); break;
    case Cmd_Cell_Grid: Toggle_Cell(r); break;
    case Cmd_Print: Print_Plot(r); break;
    case Cmd_View_2D: Show_Plane_View(r); break;
    case Cmd_View_3D: Show_Space_View(r); break;
    case Cmd_Rotate_XY:
    case Cmd_Rotate_Z:
    case Cmd_Translate:
    case Cmd_Zoom: Choose_Mouse_Mode(r, command); break;
    case Cmd_New_Centre: Locate_New_Centre(r); break;
    case Cmd_Circles_Dialog: Resolution_Circles(r); break;
    case Cmd_Cells: Dialog_Then_Rebuild(r, Edit_Cells, false); break;
    case Cmd_Space_Group: Dialog_Then_Rebuild(r, Change_Space_Group, false); break;
    case Cmd_D_Min: Dialog_Then_Rebuild(r, Edit_Resolution_Range, true); break;
    case Cmd_XYZ_Limits: Dialog_Then_Rebuild(r, Edit_Xyz_Limits, true); break;
    case Cmd_Levels: Dialog_Then_Rebuild(r, Edit_Intensity_Levels, false); break;
    case Cmd_Tolerances: Dialog_Then_Rebuild(r, Edit_Tolerances, false); break;
    case Cmd_Plane_Angles:
      if (r.Model.Have_ED_Planes) Open_Plane_Angles_Dialog(r);
      break;
    case Cmd_Dynamic_Cell: Open_Dynamic_Cell_Dialog(r); break;
    case Cmd_Exit: r.Shell.Exit_Requested = true; break;
    default: break;
  }
}

}  // namespace rivelo
