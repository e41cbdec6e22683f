// programs/vantorel/shell.cpp
// Start-up, message loop, mouse interaction and continuous reading of the viewer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/opengl.hpp"
#include "kit/processes.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "kit/selectors.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_stamp.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/shell.hpp"

namespace vt {
namespace {

std::string Base_Name(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}


void Error_Box(const std::string& text) {
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Stop, text, "Error Message");
}

/// The structure as Save writes it, in one fixed orientation: turning the view is no edit.
std::string Structure_Text(const Viewer_Type& v) { return Viewer_File_Text(v, Quaternion{1.0f, 0.0f, 0.0f, 0.0f}); }

/// The model shown is the one on disk (or the empty one of no file): no edit to ask about.
void Mark_Saved(Shell_Type& s) { s.Saved_Text = Structure_Text(s.Model); }

/// Empties the scene; the file name, the cell, the orientation and the dialogs stay.
void Empty_Scene(Viewer_Type& v) {
  Set_Default_Box(v);
  v.Frame.Box_Changed = true;
  Set_Group_P1(v);
  Delete_All_Atoms(v);
  Delete_All_Bond_Rules(v);
  Delete_All_Magnetic_Atoms(v);
  // The polyhedra stand on the atoms and bonds just removed: they go with them.
  Delete_All_Poly_Sets(v);
}

/// After a reading: a refused file leaves an empty scene and, with `box`, says why in an
/// error box. False when it was refused. A file that could not be looked at (stamped) as it
/// was read is refused too: a later save could not tell whether it changed on disk.
bool Take_Reading(Shell_Type& s, bool box) {
  if (s.Model.Reader_Error.empty()) s.Model.Reader_Error = kit::Unstamped_File_Text(s.Model_File_Stamp);
  if (s.Model.Reader_Error.empty()) {
    s.Refused_File.clear();
    return true;
  }
  Empty_Scene(s.Model);
  // Nor is the cell of a refused file shown (a default one where its numbers failed).
  Drop_Cell(s.Model);
  s.Refused_File = orvl::Trim_Text(s.Structure_File_Name);
  if (box) Error_Box(s.Model.Reader_Error);
  return false;
}

void Show_Reader_Messages(Shell_Type& s) {
  if (s.Model.Reader_Messages.empty() || !s.Model.Reader_Error.empty()) return;
  std::string text;
  const std::size_t shown = std::min<std::size_t>(s.Model.Reader_Messages.size(), 8);
  for (std::size_t i = 0; i < shown; ++i) text += s.Model.Reader_Messages[i] + "\n";
  if (shown < s.Model.Reader_Messages.size())
    text += "... and " + std::to_string(s.Model.Reader_Messages.size() - shown) + " more";
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, text, "Warning Message");
}

void Show_File_Name(const std::string& text) {
  kit::Select_Dialog(Dialog_Main);
  kit::Put_Text(Field_File_Name, text);
}

void Open_File(Shell_Type& s) {
  // Stamped before it is read: a save in between makes the stamp older than what was read.
  s.Model_File_Stamp = kit::Stamp_Of_Model_File(orvl::Trim_Text(s.Structure_File_Name));
  Read_Viewer_File(s.Model, s.Structure_File_Name, &s.Model.View.View_Quaternion);
  s.Model.View.Rotation_Matrix = Quat_To_Matrix(s.Model.View.View_Quaternion);
  s.Last_Read = s.Last_Seen = File_Look(s.Structure_File_Name);
  Show_File_Name(s.Structure_File_Name);
  Take_Reading(s, true);
  Refresh_All_Dialogs(s);
  Mark_Saved(s);
}

/// Why the file cannot be shown, read apart from the scene (no display list is made for
/// it); empty when it can.
std::string Refusal_Of(const std::string& name) {
  const auto trial = std::make_unique<Viewer_Type>();
  Read_Viewer_File(*trial, name);
  return trial->Reader_Error;
}

void Splash(Shell_Type& s) {
  if (s.Splash_Milliseconds <= 0) return;
  const int32_t x = (kit::Screen_Width() - 483) / 2, y = (kit::Screen_Height() - 427) / 2 + 42;
  if (!kit::Load_Dialog(Dialog_Splash)) return;
  kit::Put_Picture(Field_Splash_Picture, "vt_splash");
  if (!kit::Show_Dialog(Dialog_Splash, kit::Show_Mode::Modeless, x, y)) return;
  // What the user does meanwhile is kept for the loop.
  kit::Timed_Wait(s.Splash_Milliseconds, [&](const kit::Message_Type& m) { s.Pending.push_back(m); });
  kit::Hide_Dialog(Dialog_Splash);
  kit::Unload_Dialog(Dialog_Splash);
}

/// Without OpenGL the window goes on without its picture: the drawing field says so, and a
/// box tells why once; the structure is still read, edited, saved and its moments listed.
void Say_No_View(Shell_Type& s) {
  s.No_View_Reason = kit::Kit_Error_Text();
  s.Gl_View = -1;
  // The pointer's fractions of the field turn into pixels of the field's own size.
  s.Model.View.Width = Picture_Width;
  s.Model.View.Height = Picture_Height;
  // The kit shows the picture of a file at the field's size: the file is given up once shown.
  std::error_code ec;
  const std::string png =
      (std::filesystem::temp_directory_path(ec) / ("vantorel_no_view_" + std::to_string(::getpid()) + ".png")).string();
  const std::vector<uint8_t> bytes = No_View_Png();
  std::string error;
  if (orvl::Replace_File(png, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error)) {
    kit::Select_Dialog(Dialog_Main);
    kit::Put_Picture_File(Field_Picture, png);
    std::filesystem::remove(png, ec);
  }
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation,
                   "The 3-D view cannot be shown: " + s.No_View_Reason +
                       ".\nThe structure is still read, edited in the dialogs, saved and its magnetic moments listed.",
                   "Warning Message");
}

void Press(Shell_Type& s, int32_t x, int32_t y) {
  Set_Glyph_Quality_Fast(s.Model);
  s.Trackball_Start = Trackball_Point(x, y, s.Model.View.Width, s.Model.View.Height);
  s.Previous_X = x;
  s.Previous_Y = y;
  s.Dragging = true;
}

void Release(Shell_Type& s) {
  s.Dragging = false;
  Set_Glyph_Quality_Full(s.Model);
}

void Drag(Shell_Type& s, int32_t x, int32_t y) {
  View_State_Type& view = s.Model.View;
  switch (s.Mouse_Mode) {
    case Mouse_Mode_Kind::Rotate: {
      const Vec3 p = Trackball_Point(x, y, view.Width, view.Height);
      view.View_Quaternion = Quat_Product(Trackball_Rotation(s.Trackball_Start, p), view.View_Quaternion);
      view.Rotation_Matrix = Quat_To_Matrix(view.View_Quaternion);
      s.Trackball_Start = p;
      return;
    }
    case Mouse_Mode_Kind::Zoom:
      Zoom_View(s.Model, y > s.Previous_Y ? 1.05f : 0.95f);
      s.Previous_Y = y;
      return;
    case Mouse_Mode_Kind::Translate:
      Pan_View(s.Model, s.Previous_X, s.Previous_Y, x, y);
      s.Previous_X = x;
      s.Previous_Y = y;
      return;
  }
}

/// The pointer in pixels of the drawing field (y down) from the kit's fractions of the view.
void Field_Pixel(const Shell_Type& s, const kit::Message_Type& m, int32_t& x, int32_t& y) {
  x = static_cast<int32_t>(m.X * s.Model.View.Width + 0.5);
  y = static_cast<int32_t>((1.0 - m.Y) * s.Model.View.Height + 0.5);
}

/// The file chosen in a selector; none when the user cancelled.
std::optional<std::string> Choose_File(kit::File_Mode mode, const std::string& title, const std::string& filter,
                                       const std::string& proposed, const kit::Model_File_Stamp_Type& own = {}) {
  kit::File_Request request;
  request.Mode = mode;
  request.Title = title;
  request.Filter = filter;
  request.Name = proposed;
  // Saving, the model's own file as it was read or written is replaced with no question.
  const std::vector<std::string> names = kit::Ask_Model_File(request, own);
  if (names.empty()) return std::nullopt;
  return names.front();
}

/// True when the model was written; a refusal or a failure says why in a box.
bool Write_File(Shell_Type& s) {
  if (!s.Refused_File.empty() && orvl::Trim_Text(s.Structure_File_Name) == s.Refused_File) {
    Error_Box("The file " + s.Refused_File + " was refused when read: it is not written over from the empty scene");
    return false;
  }
  const std::string file = orvl::Trim_Text(s.Structure_File_Name);
  if (!kit::May_Write_Over_Newer(file, s.Model_File_Stamp)) return false;
  const bool edited = s.Editor_Open && orvl::Trim_Text(s.Editor_File) == orvl::Trim_Text(s.Structure_File_Name);
  const Write_Result_Type r =
      Write_Viewer_File(s.Model, s.Structure_File_Name, s.Model.View.View_Quaternion, edited);
  if (r.Error) {
    Error_Box(r.Error_Text);
    return false;
  }
  s.Model_File_Stamp = kit::Stamp_Of_Written_Model_File(file);
  Mark_Saved(s);
  return true;
}

bool Save_As_Command(Shell_Type& s) {
  const std::optional<std::string> name = Choose_File(kit::File_Mode::Save, "Save Vantorel files",
                                                      "Vantorel Input File|*.vtl;*.qkd|", s.Structure_File_Name,
                                                      s.Model_File_Stamp);
  if (!name) return false;
  s.Structure_File_Name = *name;
  Show_File_Name(s.Structure_File_Name);
  return Write_File(s);
}

bool Save_Command(Shell_Type& s) {
  if (orvl::Trim_Text(s.Structure_File_Name).empty()) return Save_As_Command(s);
  return Write_File(s);
}

/// Whether the structure shown may be dropped: at once when it holds no edit, else after
/// the question whether to save them first (a save that fails or is cancelled keeps it).
bool May_Drop_Edits(Shell_Type& s) {
  return kit::May_Close_Over_Edits(Unsaved_Edits(s), [&s] { return Save_Command(s); });
}

void Open_Command(Shell_Type& s) {
  if (!May_Drop_Edits(s)) return;
  const std::optional<std::string> name = Choose_File(
      kit::File_Mode::Open, "Open Vantorel files", "Vantorel Input File (*.vtl or *.qkd))|*.vtl;*.qkd|",
      s.Structure_File_Name);
  if (!name) return;
  // A file that cannot be shown is refused before anything is dropped: the structure
  // shown stays, with its file name.
  if (const std::string refusal = Refusal_Of(*name); !refusal.empty()) {
    Error_Box(refusal);
    return;
  }
  s.Structure_File_Name = *name;
  Open_File(s);
  Show_Reader_Messages(s);
}

/// Empties the scene; the file name, the cell, the orientation and the dialogs stay.
void Close_Command(Shell_Type& s) {
  if (orvl::Trim_Text(s.Structure_File_Name).empty() || !May_Drop_Edits(s)) return;
  Empty_Scene(s.Model);
  s.Editor_Open = false;
  Mark_Saved(s);
}

/// A new structure: the scene emptied and no file named, so that Save asks for a name.
void New_Command(Shell_Type& s) {
  if (!May_Drop_Edits(s)) return;
  Empty_Scene(s.Model);
  Clear_Magnetic_Symmetry(s.Model);
  s.Structure_File_Name.clear();
  s.Refused_File.clear();
  s.Editor_Open = false;
  Refresh_All_Dialogs(s);
  Mark_Saved(s);
}

/// Reads the structure file again: over edits not saved only when the user lets them go.
void Reload_Command(Shell_Type& s) {
  const std::string file = orvl::Trim_Text(s.Structure_File_Name);
  if (file.empty()) return;
  if (Unsaved_Edits(s) && !kit::May_Read_Again(true, file, "Read " + orvl::Shown_File_Name(file) + " again from the disk?")) return;
  s.Model_File_Stamp = kit::Stamp_Of_Model_File(file);
  Read_Viewer_File(s.Model, s.Structure_File_Name);
  s.Last_Read = s.Last_Seen = File_Look(s.Structure_File_Name);
  Take_Reading(s, true);
  Refresh_All_Dialogs(s);
  Mark_Saved(s);
  Show_Reader_Messages(s);
}

void Exit_Command(Shell_Type& s) {
  if (!May_Drop_Edits(s)) return;
  s.Editor_Open = false;
  End_Viewer(s);
}

void Edit_Command(Shell_Type& s) {
  if (orvl::Trim_Text(s.Structure_File_Name).empty() || s.Editor_Open) return;
  const int32_t w = kit::Open_Editor(orvl::Trim_Text(s.Structure_File_Name));
  if (w <= 0) {
    Error_Box("The file " + orvl::Trim_Text(s.Structure_File_Name) + " cannot be edited: " + kit::Kit_Error_Text());
    return;
  }
  kit::Set_Window_Title(w, "Edition of file: " + orvl::Trim_Text(s.Structure_File_Name));
  s.Child_Windows.push_back(w);
  s.Editor_Window = w;
  s.Editor_File = s.Structure_File_Name;
  s.Editor_Open = true;
}

void Export_Command(Shell_Type& s) {
  if (s.Gl_View <= 0) {
    Error_Box("There is no picture to export: the 3-D view cannot be shown here (" + s.No_View_Reason + ")");
    return;
  }
  kit::File_Request request;
  request.Mode = kit::File_Mode::Save;
  request.Title = "Save Graphic Plot";
  request.Filter = "OpenGL Graphics export|*.bmp;*.jpg;*.png|";
  request.Name = Export_Proposal(s.Structure_File_Name);
  // The picture goes to the chosen name with a picture extension: that file, not the one
  // chosen, is asked about when it exists.
  request.Ask_Replace = false;
  const std::vector<std::string> chosen = kit::Ask_File(request);
  if (chosen.empty()) return;
  const std::string name = Export_Name(chosen.front());
  std::error_code ec;
  if (std::filesystem::exists(name, ec) &&
      kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, name + " exists already. Replace it?",
                       "Save Graphic Plot", 2) != kit::Box_Answer::Yes)
    return;
  kit::GL_Picture_Options options;
  options.Jpeg_Quality = 100;
  options.Density = 600;
  if (s.Gl_View <= 0 || !kit::Make_GL_Current(s.Gl_View)) return;
  Draw_Scene(s.Model);
  if (!kit::Save_GL_Picture(name, options)) Error_Box("The picture cannot be saved in " + name + ": " + kit::Kit_Error_Text());
}

void Moment_List_Command(Shell_Type& s) {
  // A listing to be read: shown from memory in a viewer of its own, so that no file of a name
  // the user did not give is left in the working folder.
  std::ostringstream text;
  Write_Moment_List(s.Model, text);
  const int32_t w = kit::Open_Viewer("");
  if (w <= 0) {
    Error_Box("The moment list cannot be shown: " + kit::Kit_Error_Text());
    return;
  }
  kit::Put_Window_Text(w, text.str());
  kit::Set_Window_Title(w, "Vantorel Magnetic list");
  s.Child_Windows.push_back(w);
}

/// The colour chosen in the kit's chooser as red, green and blue in 0..1 (255 is full).
std::optional<Rgba> Choose_Colour(const Rgba& now) {
  const auto byte = [](float x) { return static_cast<int32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const std::optional<int32_t> c = kit::Ask_Colour((byte(now[0]) << 16) | (byte(now[1]) << 8) | byte(now[2]));
  if (!c) return std::nullopt;
  return Rgba{static_cast<float>((*c >> 16) & 255) / 255.0f, static_cast<float>((*c >> 8) & 255) / 255.0f,
              static_cast<float>(*c & 255) / 255.0f, 1.0f};
}

void Show_Dialog_Of(int32_t dialog) {
  kit::Select_Dialog(dialog);
  kit::Show_Dialog(dialog, kit::Show_Mode::Modeless);
}

void Cell_Command(Shell_Type& s, int32_t command) {
  Crystal_Frame_Type& f = s.Model.Frame;
  if (!f.View_Cell || !f.View_Axes) return;
  switch (command) {
    case Cmd_Hide_Cell: f.View_Cell->Hidden = true; break;
    case Cmd_Single_Cell: f.View_Cell->Hidden = false, f.View_Cell->Multiple = false; break;
    case Cmd_Multiple_Cells: f.View_Cell->Hidden = false, f.View_Cell->Multiple = true; break;
    case Cmd_Hide_Axes: f.View_Axes->Hidden = true; break;
    case Cmd_Show_Axes: f.View_Axes->Hidden = false; break;
    case Cmd_Cell_Colour:
      if (const std::optional<Rgba> c = Choose_Colour(f.View_Cell->Colour)) f.View_Cell->Colour = *c;
      break;
    default: break;
  }
}

}  // namespace

void Help_Command(const Shell_Type& s) {
  const std::string dir = orvl::Trim_Text(s.Kestrane_Dir);
  if (dir.empty()) {
    kit::Info_Message("No manual: the variable KESTRANE, which names the folder of the help files, is not set");
    return;
  }
  const std::string sep(1, s.Path_Separator);
  const std::string file =
      s.OS_Code == "WIND" ? dir + sep + "Help" + sep + "vantorel.chm" : dir + sep + "Html" + sep + "vantorel.html";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    kit::Info_Message("The manual " + file + " is missing");
    return;
  }
  if (!kit::Show_Help(file)) Error_Box("The manual " + file + " cannot be shown: " + kit::Kit_Error_Text());
}

File_Look_Type File_Look(const std::string& path) {
  struct stat st {};
  const std::string name = orvl::Trim_Text(path);
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto nanoseconds = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  File_Look_Type look;
  look.Size = static_cast<int64_t>(st.st_size);
  look.Device = static_cast<uint64_t>(st.st_dev);
  look.Inode = static_cast<uint64_t>(st.st_ino);
  look.Modified = nanoseconds(st.st_mtim);
  look.Status_Changed = nanoseconds(st.st_ctim);
  // Times of whole seconds tell no second rewrite within the second: its bytes do.
  if (st.st_mtim.tv_nsec == 0) look.Digest = orvl::Stamp_Of_File(name).Digest;
  return look;
}

std::string Export_Proposal(const std::string& structure_file) {
  const std::string name = orvl::Trim_Text(structure_file);
  if (name.empty()) return name;
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  const std::size_t dot = parts.name.rfind('.');
  return parts.folder + (dot == std::string::npos ? parts.name : parts.name.substr(0, dot)) + ".jpg";
}

std::string Export_Name(const std::string& chosen) {
  const std::string name = orvl::Trim_Text(chosen);
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  const std::size_t dot = parts.name.rfind('.');
  if (dot == std::string::npos) return name + ".jpg";
  const std::string ext = orvl::Upper_Case(parts.name.substr(dot + 1, 3));
  if ((ext == "BMP" || ext == "JPG" || ext == "PNG") && parts.name.size() == dot + 4) return name;
  return parts.folder + parts.name.substr(0, dot + 1) + "jpg";
}

void Command(Shell_Type& s, int32_t command) {
  Viewer_Type& v = s.Model;
  switch (command) {
    case Cmd_Exit: Exit_Command(s); return;
    case Cmd_Open:
    case Cmd_Open_File: Open_Command(s); return;
    case Cmd_Save:
    case Cmd_Save_File: Save_Command(s); return;
    case Cmd_Save_As:
    case Cmd_Save_File_As: Save_As_Command(s); return;
    case Cmd_Close: Close_Command(s); return;
    case Cmd_Reload: Reload_Command(s); return;
    case Cmd_Edit: Edit_Command(s); return;
    case Cmd_Export: Export_Command(s); return;
    case Cmd_Moment_List: Moment_List_Command(s); return;
    case Cmd_Manual: Help_Command(s); return;
    case Cmd_Box: Show_Dialog_Of(Dialog_Box); return;
    case Cmd_Background:
      if (const std::optional<Rgba> c = Choose_Colour(v.View.Background_Colour)) v.View.Background_Colour = *c;
      return;
    case Cmd_Cell_Colour:
    case Cmd_Hide_Cell:
    case Cmd_Single_Cell:
    case Cmd_Multiple_Cells:
    case Cmd_Hide_Axes:
    case Cmd_Show_Axes: Cell_Command(s, command); return;
    case Cmd_Hide_Atoms:
    case Cmd_Show_Atoms:
      Set_Atoms_Hidden(v, command == Cmd_Hide_Atoms);
      Refresh_Atom_Pages(s);
      return;
    case Cmd_Hide_H:
    case Cmd_Show_H:
      Set_Hydrogens_Hidden(v, command == Cmd_Hide_H);
      Refresh_Atom_Pages(s);
      return;
    case Cmd_Hide_Bonds:
    case Cmd_Show_Bonds:
      Set_Bonds_Hidden(v, command == Cmd_Hide_Bonds);
      Refresh_Bond_Pages(s);
      return;
    case Cmd_Hide_Moments: Set_Magnetic_Atoms_Hidden(v, true); return;
    case Cmd_Show_Moments: Set_Magnetic_Atoms_Hidden(v, false); return;
    // The two menu entries show or hide all their objects, as their ticks say.
    case Cmd_Polyhedra: Set_Poly_Sets_Hidden(v, Any_Poly_Set_Shown(v)); return;
    case Cmd_Magnetic_Atoms: Set_Magnetic_Atoms_Hidden(v, Any_Magnetic_Atom_Shown(v)); return;
    case Cmd_New:
    case Cmd_New_File: New_Command(s); return;
    case Cmd_About:
      kit::Select_Dialog(Dialog_About);
      kit::Show_Modal(Dialog_About);
      return;
    case Cmd_K_Vectors: Show_Dialog_Of(Dialog_K_Vectors); return;
    case Cmd_Symmetry: Show_Dialog_Of(Dialog_Symmetry); return;
    case Cmd_Moment_Settings: Show_Dialog_Of(Dialog_Moment); return;
    case Cmd_Atoms: Show_Dialog_Of(Dialog_Atoms); return;
    case Cmd_Bonds: Show_Dialog_Of(Dialog_Bonds); return;
    case Cmd_Magnetic_Operators: Show_Dialog_Of(Dialog_Magnetic_Operators); return;
    case Cmd_Lattice: Show_Dialog_Of(Dialog_Cell); return;
    case Cmd_Axes: Show_Dialog_Of(Dialog_Axes); return;
    case Cmd_Lamp: Show_Dialog_Of(Dialog_Lamp); return;
    case Cmd_Graphics: Show_Dialog_Of(Dialog_Graphics); return;
    default: return;
  }
}

namespace {

void Close_Request(Shell_Type& s, int32_t window) {
  if (window == kit::Main_Window) {
    Exit_Command(s);
    return;
  }
  const auto it = std::find(s.Child_Windows.begin(), s.Child_Windows.end(), window);
  if (it == s.Child_Windows.end()) {
    // A dialog closed by its frame or by Escape ends as its Cancel does.
    if (window != Dialog_Main && kit::Dialog_Loaded(window)) Dialog_Push_Button(s, window, kit::Id_Cancel);
    return;
  }
  kit::Close_Window(window);
  s.Child_Windows.erase(it);
  if (window == s.Editor_Window) s.Editor_Window = -1;
  s.Editor_Open = false;
}

}  // namespace

std::string Structure_Name_Of_Argument(const std::string& argument) {
  std::string name = argument;
  const std::string up = orvl::Upper_Case(name);
  if (!up.empty() && up.front() == '"') name[0] = ' ';
  const std::size_t trimmed = orvl::Trim_Text(up).size();
  if (trimmed > 0 && up[trimmed - 1] == '"') name[trimmed - 1] = ' ';
  const std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : orvl::Trim_Text(name.substr(first));
  const std::string base = orvl::Upper_Case(Base_Name(name));
  if (name.empty() || base.find(".VTL") != std::string::npos || base.find(".QKD") != std::string::npos) return name;
  // A job name stands for its .vtl file; a file named whole (nacl.cif) is taken as named,
  // so that the reader says what it is, not that "nacl.cif.vtl" is missing; so is a folder,
  // which the reader says is one.
  std::error_code ec;
  const std::string vtl = name + ".vtl";
  if (std::filesystem::is_regular_file(vtl, ec)) return vtl;
  if (std::filesystem::is_regular_file(name, ec) || std::filesystem::is_directory(name, ec) ||
      base.find('.') != std::string::npos)
    return name;
  return vtl;
}

bool Unsaved_Edits(const Shell_Type& s) { return Structure_Text(s.Model) != s.Saved_Text; }

void Refresh_Menu_States(const Shell_Type& s) {
  const Viewer_Type& v = s.Model;
  kit::Grey_Item(Cmd_Polyhedra, v.Polyhedra.Sets.empty());
  kit::Check_Item(Cmd_Polyhedra, Any_Poly_Set_Shown(v));
  kit::Grey_Item(Cmd_Magnetic_Atoms, v.Magnetic_Atoms.Objects.empty());
  kit::Check_Item(Cmd_Magnetic_Atoms, Any_Magnetic_Atom_Shown(v));
}

void Read_Field_Size(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Main);
  int32_t w = s.Model.View.Width, h = s.Model.View.Height;
  if (s.Gl_View > 0 && kit::GL_Size(s.Gl_View, w, h)) {
    s.Model.View.Width = w;
    s.Model.View.Height = h;
  }
}

void Draw_Frame(Shell_Type& s) {
  if (s.Gl_View <= 0 || !kit::Make_GL_Current(s.Gl_View)) return;
  Draw_Scene(s.Model);
  ++s.Frames;
}

void End_Viewer(Shell_Type& s) {
  if (s.Gl_View > 0) kit::Release_GL(s.Gl_View);
  s.Gl_View = -1;
  s.Model.Gl_On = false;
  kit::Close_Window(kit::Main_Window);
  s.Running = false;
}

bool Start_Viewer(Shell_Type& s) {
  s.Structure_File_Name = kit::Argument_Count() >= 1 ? Structure_Name_Of_Argument(kit::Argument(1)) : std::string();
  s.OS_Code = kit::OS_Kind() == "WIND" ? "WIND" : kit::OS_Kind() == "LINU" ? "LINU" : "MACO";
  s.Path_Separator = kit::Path_Separator();
  s.Kestrane_Dir = kit::Environment_Variable("KESTRANE");
  kit::Window_Layout layout;
  layout.Title = "Vantorel Ver-2.0";
  layout.Menu = Menu_Main;
  layout.Width = kit::Screen_Width() * 4 / 5;
  layout.Height = kit::Screen_Height() * 4 / 5;
  if (!kit::Open_Main_Window(layout)) return false;
  if (!kit::Load_Dialog(Dialog_Main) || !Load_Viewer_Dialogs()) return false;
  Refresh_All_Dialogs(s);
  Splash(s);
  kit::Attach_Toolbar(kit::Main_Window, Toolbar_File);
  kit::Attach_Toolbar(kit::Main_Window, Toolbar_View);
  if (!kit::Set_Window_Content(kit::Main_Window, Dialog_Main)) return false;
  kit::Set_Report(kit::Report_Kind::Release, true);
  kit::Set_Report(kit::Report_Kind::Move, true);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  s.Gl_View = kit::Open_GL_Field(Dialog_Main, Field_Picture);
  if (s.Gl_View > 0)
    Init_GL_Scene(s.Model);
  else
    Say_No_View(s);
  Mark_Saved(s);
  if (!s.Structure_File_Name.empty()) {
    Open_File(s);
    Show_Reader_Messages(s);
  }
  Read_Field_Size(s);
  Refresh_Menu_States(s);
  s.Running = true;
  Draw_Frame(s);
  return true;
}

bool Continuous_Step(Shell_Type& s) {
  kit::Select_Dialog(Dialog_Main);
  if (!kit::Get_Check(Field_Continuous)) {
    Show_File_Name(s.Structure_File_Name);
    return false;
  }
  // Read only a file that changed since the last reading and stood still since the last
  // look: a file being written is left until its writer is done.
  const File_Look_Type now = File_Look(s.Structure_File_Name);
  const bool settled = now == s.Last_Seen;
  s.Last_Seen = now;
  if (now.Size < 0 || !settled || now == s.Last_Read) return false;
  // Edits not saved are read over only when the user lets them go: No keeps them (Exit and
  // Save still see them, Save asks before it writes over the newer file), and the change is
  // taken as seen until the file changes again.
  const std::string file = orvl::Trim_Text(s.Structure_File_Name);
  if (!kit::May_Read_Again(Unsaved_Edits(s), file)) {
    s.Last_Read = now;
    Show_File_Name(file + " changed on disk: not read over the edits shown");
    return false;
  }
  s.Model_File_Stamp = kit::Stamp_Of_Model_File(file);
  Read_Viewer_File(s.Model, s.Structure_File_Name, nullptr, true);
  s.Last_Read = now;
  // A program may be writing the file over and over: a refusal is shown in the field of
  // the file name, not in a box that would stop the reading.
  if (!Take_Reading(s, false)) {
    Mark_Saved(s);
    Show_File_Name(s.Model.Reader_Error);
    Draw_Frame(s);
    return true;
  }
  kit::Select_Dialog(Dialog_Box);
  std::array<float, 6> box{};
  bool all = true;
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) all = kit::Get_Real(Fields_Box[i], box[i]) && all;
  if (all) Set_Box_Limits(s.Model, box[0], box[1], box[2], box[3], box[4], box[5]);
  Mark_Saved(s);
  Show_File_Name("READ CONTINUOUS");
  Draw_Frame(s);
  return true;
}

bool Handle_Message(Shell_Type& s, const kit::Message_Type& m) {
  int32_t x = 0, y = 0;
  switch (m.Kind) {
    case kit::Message_Kind::Command: Command(s, m.Value); break;
    case kit::Message_Kind::Press:
      Field_Pixel(s, m, x, y);
      Press(s, x, y);
      break;
    case kit::Message_Kind::Release: Release(s); break;
    case kit::Message_Kind::Move:
      Field_Pixel(s, m, x, y);
      if (s.Dragging) Drag(s, x, y);
      break;
    case kit::Message_Kind::Expose:
    case kit::Message_Kind::Resize: Read_Field_Size(s); break;
    case kit::Message_Kind::Close_Request: Close_Request(s, m.Window); break;
    case kit::Message_Kind::Field_Changed: Dialog_Field_Changed(s, m.Window, m.Value); break;
    case kit::Message_Kind::Push_Button: Dialog_Push_Button(s, m.Window, m.Value); break;
    case kit::Message_Kind::None:
    case kit::Message_Kind::Tab_Changed:
    case kit::Message_Kind::Timer: break;
  }
  if (!s.Running) return false;
  Refresh_Menu_States(s);
  Draw_Frame(s);
  return true;
}

void Viewer_Main(Shell_Type& s) {
  if (!Start_Viewer(s)) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Stop,
                     "The viewer cannot start: " + kit::Kit_Error_Text(), "Error Message");
    End_Viewer(s);
    return;
  }
  while (s.Running) {
    if (!s.Pending.empty()) {
      const kit::Message_Type m = s.Pending.front();
      s.Pending.pop_front();
      Handle_Message(s, m);
      continue;
    }
    if (!s.Continuous_Read) {
      kit::Message_Type m;
      kit::Wait_Message(m);
      Handle_Message(s, m);
      continue;
    }
    // Continuous reading: what the user does comes first; when nothing waits, one poll's
    // wait (messages arriving meanwhile are kept), then a look at the file.
    kit::Message_Type m;
    if (kit::Peek_Message(m) != kit::Message_Kind::None) {
      Handle_Message(s, m);
      continue;
    }
    kit::Timed_Wait(s.Poll_Milliseconds, [&](const kit::Message_Type& m) { s.Pending.push_back(m); });
    if (s.Pending.empty()) Continuous_Step(s);
  }
}

}  // namespace vt
