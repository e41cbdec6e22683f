// kit/demo/demo.cpp
// The kit's test program: its window, its commands and its settings dialog.
#include "kit/demo/demo.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/guard.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/opengl.hpp"
#include "kit/processes.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"
#include "library/text/input_file_stream.hpp"

namespace kit_demo {

namespace {
namespace fs = std::filesystem;

// Runs the kit's demo: it opens the main window, takes messages until the user agrees to leave and
// returns the text of the log pane. One Demo_State, passed by reference, holds the settings, the
// log pane's number and the 3-D view. Command carries out the menu commands, while View_Message
// gets the messages of the open 3-D dialog. Both may throw, and the loop calls them through
// kit::Run_Guarded. The settings dialog is filled from the state and written back on Ok.
struct Atom_Type {
  std::string Label;
  int64_t Z = 0;
  double X = 0.0;
  bool Fix = false;
  int32_t Kind = 1;
};

// The 3-D view: the eye on a sphere of radius 9 about the origin, by angles.
struct View_State {
  // Above 0 means open: Open_View then does nothing, and Run_Demo sends the dialog's messages to
  // View_Message.
  int32_t Id = -1;         // the OpenGL view; -1 while the dialog is closed
  double Rotation = 0.0;   // degrees about +y, from +z towards +x
  double Elevation = 0.0;  // degrees above the x-z plane
  bool Dragging = false;
  double Last_X = 0.0, Last_Y = 0.0;  // pointer at the last move, fractions of the field
};

// Lives in Run_Demo for the whole run, so the settings last from one showing of the dialog to the
// next.
struct Demo_State {
  // Path of the program that Run_Stub starts.
  std::string Stub;
  // Folder for the files named by Run_Stub.
  std::string Out;
  // Set by Open_Window once the main window is split; nothing can be logged before that.
  int32_t Log_Pane = -1;
  bool Expert = false;
  bool Leave = false;
  // The settings the dialog edits.
  std::string Title = "LaMnO3";
  int32_t Cycles = 10;
  double Weight = 1.5;
  bool Refine = true;
  // Holds the field number of the chosen radio button, not its place in the group.
  int32_t Radiation = Xray_Field;
  int32_t Shape = 3;
  int32_t Order = 4;
  int32_t Smoothing = 30;
  int32_t Page = 1;
  int32_t Node = 0;
  std::string Note;
  std::vector<Atom_Type> Atoms = {{"La1", 57, 0.0, true, 1}, {"Mn1", 25, 0.5, true, 2}, {"O1", 8, 0.25, false, 1}};
  View_State View;
};

// Appends by inserting at the present length. These calls clear the kit's error, so a caller that
// needs its text must take it before logging.
void Log(Demo_State& s, const std::string& line) {
  kit::Insert_Text(s.Log_Pane, kit::Text_Length(s.Log_Pane), line + "\n");
}

// Fixed(1.5, 4) gives 1.5000. The stream is its own, so the caller's keeps its number format.
std::string Fixed(double x, int decimals) {
  std::ostringstream t;
  t.setf(std::ios::fixed);
  t.precision(decimals);
  t << x;
  return t.str();
}

// One setting a line, name first, then a line for each atom. Save_Command writes this text to a
// file and Settings_Command logs it line by line, so a change here shows in both.
std::string Settings_Text(const Demo_State& s) {
  std::ostringstream t;
  t << "title " << s.Title << "\ncycles " << s.Cycles << "\nweight " << Fixed(s.Weight, 4)
    << "\nrefine " << (s.Refine ? "yes" : "no") << "\nradiation " << (s.Radiation == Xray_Field ? "x-rays" : "neutrons")
    << "\nshape " << s.Shape << "\norder " << s.Order << "\nsmoothing " << s.Smoothing << "\npage " << s.Page
    << "\nnode " << s.Node << "\nnote " << s.Note << "\n";
  for (const Atom_Type& a : s.Atoms) {
    t << "atom " << a.Label << " " << a.Z << " " << Fixed(a.X, 5) << " "
      << (a.Fix ? "fixed" : "free") << " " << (a.Kind == 2 ? "magnetic" : "nuclear") << "\n";
  }
  return t.str();
}

void Fill_Settings(const Demo_State& s) {
  kit::Put_Text(Title_Field, s.Title);
  kit::Put_Integer(Cycles_Field, s.Cycles);
  kit::Put_Real(Weight_Field, s.Weight);
  kit::Put_Check(Refine_Field, s.Refine);
  // The weight can be edited only while Refine is on. Settings_Command applies the same rule when
  // the check changes, and Read_Settings skips the field while it is disabled.
  kit::Set_Field_State(Weight_Field, s.Refine ? kit::Field_State::Enabled : kit::Field_State::Disabled);
  kit::Put_Radio(s.Radiation);
  kit::Put_Option(Shape_Field, s.Shape);
  kit::Put_Items(Phases_Field, {"Phase 1", "Phase 2"});
  // This list starts at its first entry at each showing; Read_Settings does not read it back.
  kit::Put_Option(Phases_Field, 1);
  kit::Put_Integer(Order_Field, s.Order);
  kit::Put_Integer(Smooth_Field, s.Smoothing);
  kit::Put_Integer(Progress_Field, 100);
  kit::Put_Tab(Pages_Field, s.Page);
  kit::Put_Picture(Picture_Field, "run");
  // The number of the new node is kept because the atoms are added beneath it.
  const int32_t phase = kit::Tree_Add(Model_Field, 0, "Phase 1");
  for (const Atom_Type& a : s.Atoms) kit::Tree_Add(Model_Field, phase, a.Label);
  kit::Tree_Select(Model_Field, s.Node);
  // The grid gets a row for each atom before the cells are filled; Read_Settings relies on this
  // match.
  kit::Set_Grid_Rows(Atoms_Field, static_cast<int32_t>(s.Atoms.size()));
  // Column 2 shows Z and cannot be edited, so Read_Settings leaves Z as it was.
  kit::Set_Column_State(Atoms_Field, 2, kit::Field_State::Read_Only);
  for (int32_t row = 1; row <= static_cast<int32_t>(s.Atoms.size()); ++row) {
    // Rows count from 1 and atoms from 0.
    const Atom_Type& a = s.Atoms[static_cast<std::size_t>(row - 1)];
    kit::Set_Row_Label(Atoms_Field, row, std::to_string(row));
    kit::Put_Cell_Text(Atoms_Field, 1, row, a.Label);
    kit::Put_Cell_Integer(Atoms_Field, 2, row, a.Z);
    kit::Put_Cell_Real(Atoms_Field, 3, row, a.X);
    kit::Put_Cell_Check(Atoms_Field, 4, row, a.Fix);
    kit::Put_Cell_Option(Atoms_Field, 5, row, a.Kind);
  }
}

// Reads the dialog back; a field that does not read leaves its setting and is reported.
void Read_Settings(Demo_State& s) {
  std::vector<std::string> problems;
  // Has to follow its Get call directly, because it copies the kit's error text before a later
  // call can replace it.
  auto check = [&](bool ok) {
    if (!ok) problems.push_back(kit::Kit_Error_Text());
  };
  s.Title = kit::Get_Text(Title_Field);
  check(kit::Get_Integer(Cycles_Field, s.Cycles));
  // A disabled weight keeps its last value, and whatever stands in the field is not reported.
  if (kit::Get_Field_State(Weight_Field) == kit::Field_State::Enabled) check(kit::Get_Real(Weight_Field, s.Weight));
  s.Refine = kit::Get_Check(Refine_Field);
  s.Radiation = kit::Get_Radio(Xray_Field);
  s.Shape = kit::Get_Option(Shape_Field);
  check(kit::Get_Integer(Order_Field, s.Order));
  check(kit::Get_Integer(Smooth_Field, s.Smoothing));
  s.Page = kit::Get_Tab(Pages_Field);
  s.Node = kit::Tree_Selected(Model_Field);
  for (int32_t row = 1; row <= kit::Grid_Rows(Atoms_Field); ++row) {
    // The row count comes from the grid but indexes the atoms, so the dialog must not have more
    // rows than Fill_Settings gave it.
    Atom_Type& a = s.Atoms[static_cast<std::size_t>(row - 1)];
    a.Label = kit::Get_Cell_Text(Atoms_Field, 1, row);
    check(kit::Get_Cell_Real(Atoms_Field, 3, row, a.X));
    a.Fix = kit::Get_Cell_Check(Atoms_Field, 4, row);
    a.Kind = kit::Get_Cell_Option(Atoms_Field, 5, row);
  }
  // Shown after all fields are read, so a bad field does not keep the others from being taken.
  for (const std::string& p : problems) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, p, "Warning Message");
  }
}

void Edit_Note(Demo_State& s) {
  kit::Load_Dialog(Note);
  kit::Put_Text(Note_Text, s.Note);
  // The note is read while its dialog is still loaded; any other result leaves the old note.
  if (kit::Show_Modal(Note) == kit::Id_Ok) s.Note = kit::Get_Text(Note_Text);
  kit::Unload_Dialog(Note);
  // The field calls name no dialog, so Settings is selected again before its fields are used.
  kit::Select_Dialog(Settings);
}

void Settings_Command(Demo_State& s) {
  kit::Load_Dialog(Settings);
  Fill_Settings(s);
  const int32_t result = kit::Show_Modal(Settings, [&](const kit::Message_Type& m) {
    if (m.Kind == kit::Message_Kind::Push_Button && m.Value == Note_Button) Edit_Note(s);
    // Keeps the weight field in step with the check while the dialog is up, before anything is
    // stored in the settings.
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == Refine_Field) {
      kit::Set_Field_State(Weight_Field, kit::Get_Check(Refine_Field) ? kit::Field_State::Enabled
                                                                       : kit::Field_State::Disabled);
    }
    return false;
  });
  if (result == kit::Id_Ok) {
    // Comes before Unload_Dialog, since the values are read from the dialog's fields. The log then
    // shows the settings as stored, including those that kept their old value.
    Read_Settings(s);
    std::istringstream lines(Settings_Text(s));
    for (std::string line; std::getline(lines, line);) Log(s, "settings: " + line);
  } else {
    Log(s, "settings cancelled");
  }
  kit::Unload_Dialog(Settings);
}

void Open_Command(Demo_State& s) {
  const auto names = kit::Ask_File({kit::File_Mode::Open, kit::Resource_String(1), "Text files|*.txt|All files|*|", "", false});
  // An empty list means that no file was chosen, which is no failure.
  if (names.empty()) return;
  const int32_t viewer = kit::Open_Viewer(names.front());
  // The kit's error becomes an exception, which leaves Command and reaches the Run_Guarded call in
  // Run_Demo.
  if (viewer < 0) throw std::runtime_error(kit::Kit_Error_Text());
  kit::Set_Status_Text(kit::Main_Window, 1, "Viewing " + fs::path(names.front()).filename().string());
  Log(s, "viewing " + fs::path(names.front()).filename().string() + " (" +
             std::to_string(kit::Text_Length(viewer)) + " characters)");
}

void Save_Command(Demo_State& s) {
  const auto names = kit::Ask_File({kit::File_Mode::Save, "Save the settings", "Text files|*.txt|", "settings.txt", false});
  if (names.empty()) {
    Log(s, "save cancelled");
    return;
  }
  if (!kit::Write_File(names.front(), Settings_Text(s))) throw std::runtime_error("cannot write " + names.front());
  kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Information, "Settings saved in " + names.front(),
                   "Information Message");
}

void Run_Stub(Demo_State& s, bool wait) {
  // The two ways of running write to different files, so a stub left running does not touch the
  // file read after a wait.
  const std::string out = (fs::path(s.Out) / (wait ? "waited.txt" : "started.txt")).string();
  kit::Run_Request r;
  r.Arguments = {s.Stub, out, "0", wait ? "200" : "0", wait ? "waited" : "started"};
  r.Wait = wait;
  r.Hide = true;
  kit::Set_Cursor(kit::Cursor_Kind::Busy);
  const kit::Run_Result result = kit::Run_Program(r);
  // Put back before a message box can come up, so the busy cursor covers just the run.
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  // The exit status counts only after a wait; otherwise a failed start is the one error looked
  // for.
  if (!result.Started || (wait && result.Exit_Status != 0)) {
    kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, result.Message, "Error Message");
    return;
  }
  if (!wait) {
    Log(s, "stub started");
    return;
  }
  // Read only once the stub has ended. If no line can be read, first stays empty and the log line
  // ends after the colon.
  orvl::Input_File_Stream in(out);
  std::string first;
  std::getline(in, first);
  Log(s, "stub ended with status " + std::to_string(result.Exit_Status) + ": " + first);
}

void Run_Missing(Demo_State& s) {
  const kit::Run_Result result = kit::Run_Command("kit-missing-program input.dat", true);
  if (!result.Started) kit::Message_Box(kit::Box_Buttons::Ok, kit::Box_Icon::Exclamation, result.Message, "Error Message");
  // Looks at whether the program started, not at how it ended.
  Log(s, result.Started ? "the missing program ran" : "no program");
}

// One frame of the 3-D view: the model lit smoothly, then its label in 3-D text seen
// through the same camera, lying in front of the two bodies.
void Draw_View(Demo_State& s) {
  View_State& v = s.View;
  // OpenGL calls act on the current context, so the view is made current before anything is drawn.
  if (!kit::Make_GL_Current(v.Id)) throw std::runtime_error(kit::Kit_Error_Text());
  const double pi = 3.14159265358979323846, r = v.Rotation * pi / 180.0, e = v.Elevation * pi / 180.0;
  // Both angles at 0 put the eye at (0, 0, 9), and a rotation of 90 degrees at (9, 0, 0). The
  // distance stays 9 for any angles.
  const double eye[3] = {9.0 * std::cos(e) * std::sin(r), 9.0 * std::sin(e), 9.0 * std::cos(e) * std::cos(r)};
  glClearColor(230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1.0f);
  kit::Model3D_Eye(eye[0], eye[1], eye[2]);
  kit::Model3D_Light(4, 6, 8);
  kit::Model3D_Show(static_cast<int32_t>(kit::Render_Method::Gouraud));
  int32_t width = View_Width, height = View_Height;
  kit::GL_Size(v.Id, width, height);
  // The label's matrices start from the identity, so they do not depend on what drawing the model
  // left behind.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The lower bound of 1 keeps the ratio finite when the view has no height.
  gluPerspective(kit::Model3D_Field_Of_View, double(width) / std::max(height, 1), 0.09, 40.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(eye[0], eye[1], eye[2], 0, 0, 0, 0, 1, 0);
  glEnable(GL_DEPTH_TEST);
  // With lighting on, the plain colour set next would not decide the label's colour by itself.
  glDisable(GL_LIGHTING);
  glColor3ub(20, 40, 120);
  const std::string label = "Kit 3-D view";
  // The shift comes before the scaling, so it is not shrunk with the letters: the label's origin
  // lies at y = -1.9, not at -0.855.
  glTranslated(-0.45 * kit::GL_Text_Width(label), -1.9, 0.0);
  glScaled(0.45, 0.45, 0.45);
  kit::Draw_GL_Text(label);
  kit::Swap_GL_Buffers();
}

void Open_View(Demo_State& s) {
  if (s.View.Id > 0) return;
  if (!kit::Load_Dialog(View_3D) || !kit::Show_Dialog(View_3D, kit::Show_Mode::Modeless)) {
    throw std::runtime_error(kit::Kit_Error_Text());
  }
  // A reopened view starts from the default angles, with no drag under way.
  s.View = {};
  s.View.Id = kit::Open_GL_Field(View_3D, View_Picture);
  if (s.View.Id < 0) throw std::runtime_error(kit::Kit_Error_Text());
  kit::Make_GL_Font(102, 0.15);
  kit::Model3D_New();
  Add_Cube({-1.2f, 0.0f, 0.0f}, 0.8f, 1);
  Add_Sphere({1.2f, 0.0f, 0.0f}, 0.9f, 48, 96, 2);
  kit::Model3D_Material(1, kit::Rgb(200, 60, 40));
  kit::Model3D_Material(2, kit::Rgb(60, 120, 220));
  kit::Model3D_Set_Transform();
  // Dragging in View_Message needs the move and release messages; Close_View turns both reports
  // off again.
  kit::Set_Report(kit::Report_Kind::Move, true);
  kit::Set_Report(kit::Report_Kind::Release, true);
  Draw_View(s);
  Log(s, "3-D view opened");
}

void Close_View(Demo_State& s) {
  // Released while the dialog that holds its field is still loaded.
  kit::Release_GL(s.View.Id);
  kit::Unload_Dialog(View_3D);
  kit::Set_Report(kit::Report_Kind::Move, false);
  kit::Set_Report(kit::Report_Kind::Release, false);
  // Lets Open_View open the view again and ends the sending of messages to View_Message.
  s.View.Id = -1;
  Log(s, "3-D view closed");
}

void Save_View(Demo_State& s) {
  const auto names = kit::Ask_File({kit::File_Mode::Save, "Save the 3-D picture", "Pictures|*.png;*.bmp;*.jpg|",
                                    "view.png", false});
  if (names.empty()) return;
  // Save_GL_Picture is not told which view to save, so this first makes the view current and draws
  // it at its present angles.
  Draw_View(s);
  kit::GL_Picture_Options options;
  options.Jpeg_Quality = 100;
  options.Density = 600;
  if (!kit::Save_GL_Picture(names.front(), options)) throw std::runtime_error(kit::Kit_Error_Text());
  Log(s, "3-D picture saved as " + fs::path(names.front()).filename().string());
}

// Dragging turns the eye about the model: a whole field's width turns it by 180 degrees.
void View_Message(Demo_State& s, const kit::Message_Type& m) {
  View_State& v = s.View;
  switch (m.Kind) {
    case kit::Message_Kind::Press:
      if (m.Value != kit::Button_Left) return;
      v.Dragging = true;
      // The starting point is kept so that the first move turns the eye by a difference, not by
      // the pointer's whole position.
      v.Last_X = m.X;
      v.Last_Y = m.Y;
      return;
    case kit::Message_Kind::Move:
      if (!v.Dragging) return;
      // Positions are fractions of the field: a drag from 0.50 to 0.75 turns by (0.50 - 0.75) *
      // 180 = -45 degrees.
      v.Rotation += (v.Last_X - m.X) * 180.0;
      // Held short of 90 degrees, where the line of sight would run along the up direction given
      // to gluLookAt and leave the view's sideways direction undefined.
      v.Elevation = std::clamp(v.Elevation + (v.Last_Y - m.Y) * 180.0, -89.9, 89.9);
      v.Last_X = m.X;
      v.Last_Y = m.Y;
      Draw_View(s);
      return;
    case kit::Message_Kind::Release:
      // A release with no drag under way is ignored, as after a press of another button.
      if (!v.Dragging) return;
      v.Dragging = false;
      Log(s, "3-D view turned to rotation " + Fixed(v.Rotation, 1) + ", elevation " + Fixed(v.Elevation, 1));
      return;
    case kit::Message_Kind::Expose:
    case kit::Message_Kind::Resize: Draw_View(s); return;
    case kit::Message_Kind::Push_Button:
      if (m.Value == View_Save) Save_View(s);
      if (m.Value == View_Close) Close_View(s);
      return;
    case kit::Message_Kind::Close_Request: Close_View(s); return;
    default: return;
  }
}

// Keeps the signs of the mode together: both menu checks, the greyed command, the tooltips and the
// status text. Another sign of the mode has to be set here too, or it would lag behind.
void Set_Mode(Demo_State& s, bool expert) {
  s.Expert = expert;
  kit::Check_Item(Cmd_Normal, !expert);
  kit::Check_Item(Cmd_Expert, expert);
  kit::Grey_Item(Cmd_Run_Missing, !expert);
  kit::Set_Tooltips(Main_Toolbar, expert ? std::vector<std::string>{"Open (expert)", "Save (expert)", "Run (expert)"}
                                         : std::vector<std::string>{"Open a file", "Save the settings", "Run the stub"});
  kit::Set_Status_Text(kit::Main_Window, 2, expert ? "Expert" : "Normal");
}

void Ask_Leave(Demo_State& s) {
  // Only sets the flag; the window stays open until Run_Demo's loop tests it. Any answer but Yes
  // keeps the program running.
  s.Leave = kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, "Leave the demo?", "Kit Demo", 2) ==
            kit::Box_Answer::Yes;
}

void Command(Demo_State& s, int32_t command) {
  switch (command) {
    case Cmd_Open: Open_Command(s); break;
    case Cmd_Save: Save_Command(s); break;
    case Cmd_Settings: Settings_Command(s); break;
    case Cmd_View_3D: Open_View(s); break;
    case Cmd_Exit: Ask_Leave(s); break;
    case Cmd_Run_Wait: Run_Stub(s, true); break;
    case Cmd_Run_Start: Run_Stub(s, false); break;
    case Cmd_Run_Missing: Run_Missing(s); break;
    // Takes the same way as a real failure: out of Command and into Run_Guarded.
    case Cmd_Fail: throw std::runtime_error("the demonstration command failed");
    case Cmd_Normal: Set_Mode(s, false); break;
    case Cmd_Expert: Set_Mode(s, true); break;
    case Cmd_Help:
      if (!kit::Open_Document("https://example.org/kit-demo/manual.html")) throw std::runtime_error(kit::Kit_Error_Text());
      break;
    default: break;
  }
}

void Open_Window(Demo_State& s) {
  kit::Window_Layout layout;
  layout.Title = "Kit Demo";
  // Within the smallest screen it runs on (Qt's offscreen platform, 800 pixels wide).
  layout.Width = 760;
  layout.Height = 560;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  layout.Menu = Main_Menu;
  if (!kit::Open_Main_Window(layout) || !kit::Attach_Toolbar(kit::Main_Window, Main_Toolbar)) {
    throw std::runtime_error(kit::Kit_Error_Text());
  }
  kit::Set_Status_Parts(kit::Main_Window, {3, 1, 1});
  kit::Set_Status_Text(kit::Main_Window, 1, "Ready");
  // Matches the starting value of Expert, as Set_Mode is not called at the start.
  kit::Set_Status_Text(kit::Main_Window, 2, "Normal");
  const std::vector<int32_t> panes = kit::Split_Window(kit::Main_Window, false, {2, 1});
  // Split_Window gives an empty list on failure; at then throws, so the demo does not go on
  // without a log pane.
  s.Log_Pane = panes.at(0);
  kit::Make_Text_Pane(s.Log_Pane);
  // Settings_Command relies on the Field_Changed messages to enable and disable the weight.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
}

std::string Option(const std::vector<std::string>& arguments, const std::string& name, const std::string& otherwise) {
  // Starts after the program's name and stops one short of the end, so an option given last
  // without a value is passed over and the default holds. The first match wins.
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == name) return arguments[i + 1];
  }
  return otherwise;
}
}  // namespace

Demo_Result Run_Demo(const std::vector<std::string>& arguments) {
  Demo_State s;
  const fs::path program = arguments.empty() ? fs::path("kit_demo") : fs::path(arguments.front());
  // Without --stub the helper is looked for beside the program: bin/kit_demo gives bin/kit_stub.
  s.Stub = Option(arguments, "--stub", (program.parent_path() / "kit_stub").string());
  s.Out = Option(arguments, "--out", kit::Current_Folder());
  Open_Window(s);
  while (!s.Leave) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    // These messages must not reach the switch below, where closing the 3-D dialog would ask to
    // leave the demo and a press in it would be logged as one in the window.
    if (s.View.Id > 0 && m.Window == View_3D) {
      kit::Run_Guarded([&] { View_Message(s, m); });
      continue;
    }
    switch (m.Kind) {
      case kit::Message_Kind::Command: kit::Run_Guarded([&] { Command(s, m.Value); }); break;
      // A close request closes nothing by itself; it asks the same question as the Exit command.
      case kit::Message_Kind::Close_Request: Ask_Leave(s); break;
      case kit::Message_Kind::Resize:
        // The panes follow the window; their sizes are the platform's layout.
        if (m.Window == kit::Main_Window)
          Log(s, "resized to " + std::to_string(m.Value) + " x " + std::to_string(m.Value2));
        break;
      case kit::Message_Kind::Press:
        Log(s, "button " + std::to_string(m.Value) + " pressed at pixel " + std::to_string(m.Pixel_X) + ", " +
                   std::to_string(m.Pixel_Y));
        break;
      default: break;
    }
  }
  Demo_Result result;
  // Read before the main window is closed, because closing drops the log pane together with its
  // text.
  result.Log = kit::Window_Text(s.Log_Pane);
  kit::Close_Window(kit::Main_Window);
  return result;
}

}  // namespace kit_demo
