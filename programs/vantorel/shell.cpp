// programs/vantorel/shell.cpp
// Start-up, message loop, mouse interaction and continuous reading of the viewer.
#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/opengl.hpp"
#include "kit/selectors.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/vantorel/shell.hpp"

namespace vt {
namespace {

std::string Base_Name(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

File_Look_Type Look_At(const std::string& path) { return {kit::File_Size(path), kit::File_Stamp(path)}; }

void Show_Reader_Messages(Shell_Type& s) {
  if (s.Model.Reader_Messages.empty()) return;
  std::string text;
  const std::size_t shown = std::min<std::size_t>(s.Model.Reader_Messages.size(), 8);
  for (std::size_t i = 0; i < shown; ++i) text += s.Model.Reader_Messages[i] + "\n";
  if (shown < s.Model.Reader_Messages.size())
    text += "... and " + std::to_string(s.Model.Reader_Messages.size() - shown) + " more";
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, text, "Warning Message");
}

/// The box fields show the box limits (the box dialog itself comes with the dialogs).
void Refresh_All_Dialogs(Shell_Type& s) {
  if (!s.Model.Frame.Box_Limits) Set_Default_Box(s.Model);
  const int32_t selected = kit::Selected_Dialog();
  kit::Select_Dialog(Dialog_Box);
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) kit::Put_Real(Fields_Box[i], (*s.Model.Frame.Box_Limits)[i], "F8.3");
  kit::Select_Dialog(Dialog_Main);
  kit::Put_Radio(s.Mouse_Mode == Mouse_Mode_Kind::Rotate ? Field_Rotate
                 : s.Mouse_Mode == Mouse_Mode_Kind::Zoom ? Field_Zoom
                                                         : Field_Translate);
  kit::Put_Check(Field_Continuous, s.Continuous_Read);
  if (selected > 0) kit::Select_Dialog(selected);
}

void Show_File_Name(const std::string& text) {
  kit::Select_Dialog(Dialog_Main);
  kit::Put_Text(Field_File_Name, text);
}

void Open_File(Shell_Type& s) {
  Read_Viewer_File(s.Model, s.Structure_File_Name, &s.Model.View.View_Quaternion);
  s.Model.View.Rotation_Matrix = Quat_To_Matrix(s.Model.View.View_Quaternion);
  s.Last_Read = s.Last_Seen = Look_At(s.Structure_File_Name);
  Show_File_Name(s.Structure_File_Name);
  Refresh_All_Dialogs(s);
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

void Field_Changed(Shell_Type& s, const kit::Message_Type& m) {
  if (kit::Owner_Dialog(m.Window) != Dialog_Main) return;
  kit::Select_Dialog(Dialog_Main);
  switch (m.Value) {
    case Field_Rotate: s.Mouse_Mode = Mouse_Mode_Kind::Rotate; break;
    case Field_Zoom: s.Mouse_Mode = Mouse_Mode_Kind::Zoom; break;
    case Field_Translate: s.Mouse_Mode = Mouse_Mode_Kind::Translate; break;
    case Field_Continuous:
      s.Continuous_Read = kit::Get_Check(Field_Continuous);
      if (s.Continuous_Read)
        s.Last_Seen = Look_At(s.Structure_File_Name);
      else
        Show_File_Name(s.Structure_File_Name);
      break;
    default: break;
  }
}

void Command(Shell_Type& s, int32_t command) {
  if (command == Cmd_Exit) {
    s.Editor_Open = false;
    End_Viewer(s);
    return;
  }
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information,
                   "Command " + std::to_string(command) + " is not available in this build", "Information Message");
}

void Close_Request(Shell_Type& s, int32_t window) {
  if (window == kit::Main_Window) {
    End_Viewer(s);
    return;
  }
  const auto it = std::find(s.Child_Windows.begin(), s.Child_Windows.end(), window);
  if (it == s.Child_Windows.end()) return;
  kit::Close_Window(window);
  s.Child_Windows.erase(it);
  s.Editor_Open = false;
}

}  // namespace

bool File_Look_Type::operator==(const File_Look_Type& o) const {
  if (Size != o.Size || Stamp.has_value() != o.Stamp.has_value()) return false;
  if (!Stamp) return true;
  const kit::Date_Type &a = *Stamp, &b = *o.Stamp;
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Second == b.Second;
}

std::string Structure_Name_Of_Argument(const std::string& argument) {
  std::string name = argument;
  const std::string up = orvl::Upper_Case(name);
  if (!up.empty() && up.front() == '"') name[0] = ' ';
  const std::size_t trimmed = orvl::Trim_Text(up).size();
  if (trimmed > 0 && up[trimmed - 1] == '"') name[trimmed - 1] = ' ';
  const std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : orvl::Trim_Text(name.substr(first));
  const std::string base = orvl::Upper_Case(Base_Name(name));
  if (!name.empty() && base.find(".VTL") == std::string::npos && base.find(".QKD") == std::string::npos)
    name += ".vtl";
  return name;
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
  if (!kit::Load_Dialog(Dialog_Main) || !kit::Load_Dialog(Dialog_Box)) return false;
  Refresh_All_Dialogs(s);
  Splash(s);
  if (!kit::Set_Window_Content(kit::Main_Window, Dialog_Main)) return false;
  kit::Set_Report(kit::Report_Kind::Release, true);
  kit::Set_Report(kit::Report_Kind::Move, true);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  s.Gl_View = kit::Open_GL_Field(Dialog_Main, Field_Picture);
  if (s.Gl_View <= 0) return false;
  Init_GL_Scene(s.Model);
  if (!s.Structure_File_Name.empty()) {
    Open_File(s);
    Show_Reader_Messages(s);
  }
  Read_Field_Size(s);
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
  const File_Look_Type now = Look_At(s.Structure_File_Name);
  const bool settled = now == s.Last_Seen;
  s.Last_Seen = now;
  if (now.Size < 0 || !settled || now == s.Last_Read) return false;
  Read_Viewer_File(s.Model, s.Structure_File_Name, nullptr, true);
  s.Last_Read = now;
  kit::Select_Dialog(Dialog_Box);
  std::array<float, 6> box{};
  bool all = true;
  for (std::size_t i = 0; i < Fields_Box.size(); ++i) all = kit::Get_Real(Fields_Box[i], box[i]) && all;
  if (all) Set_Box_Limits(s.Model, box[0], box[1], box[2], box[3], box[4], box[5]);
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
    case kit::Message_Kind::Field_Changed: Field_Changed(s, m); break;
    case kit::Message_Kind::None:
    case kit::Message_Kind::Push_Button:
    case kit::Message_Kind::Tab_Changed:
    case kit::Message_Kind::Timer: break;
  }
  if (!s.Running) return false;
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
