// shell.cpp
// The spine of rivelo: the main window with its menu, toolbars and status bar, the title
// screen, the reset of the viewer's state and the message loop that hands each event to
// its handler.
#include <algorithm>
#include <cstdio>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"
#include "kit/program_messages.hpp"

namespace rivelo {

// Sets the target, the area and the units besides clearing. Show_Title_Screen relies on this, as
// it places its text in units of 0 to 1 and sets none of them itself.
void Clear_Main_Window() {
  kit::Draw_On_Window(kit::Main_Window);
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(kit::Rgb(0, 0, 0));
}

void Show_Title_Screen() {
  kit::Set_Colour("Yellow");
  kit::Text_Style_Type f;
  f.Font = 103;
  f.Bold = true;
  f.Width = 0.04;
  f.Height = 0.06;
  f.Align = kit::Text_Align::Centre;
  kit::Set_Text_Style(f);
  kit::Text(0.5, 0.65, "Reciprocal Lattice Visualizer");
  // Only the font and the size change for the second line; bold and centred carry over from the
  // first.
  f.Font = 101;
  f.Width = 0.015;
  f.Height = 0.03;
  kit::Set_Text_Style(f);
  kit::Text(0.5, 0.35, "02.00  June - 2013");
  kit::Reset_Text_Style();
}

void Show_Cell_In_Status(const orvl::Cell_Type& cell) {
  const auto d = [](float x) { return static_cast<double>(x); };
  // Three lengths of 12 characters with 4 decimals, then three angles of 8 with 2, make 60
  // characters: a length of 5.4 is shown as 5.4000, an angle of 90 as 90.00.
  kit::Set_Status_Text(kit::Main_Window, 2,
                       orvl::Fortran_Write("(3f12.4,3f8.2)", d(cell.Cell_Len[0]), d(cell.Cell_Len[1]), d(cell.Cell_Len[2]),
                                           d(cell.Cell_Ang[0]), d(cell.Cell_Ang[1]), d(cell.Cell_Ang[2])));
}

void Show_Space_Group_In_Status(const orvl::Space_Group_Type& group) {
  auto trim = [](std::string s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
  };
  // The first 20 characters of the Hermann-Mauguin symbol are tried first, then the Hall symbol,
  // then "Unknown". A symbol of blanks alone is trimmed to nothing and so counts as missing.
  std::string text = trim(group.HM_Symbol.substr(0, std::min<std::size_t>(20, group.HM_Symbol.size())));
  if (text.empty()) text = trim(group.Hall_Symbol);
  if (text.empty()) text = "Unknown";
  kit::Set_Status_Text(kit::Main_Window, 4, text);
}

void Flush_Console(Rivelo_Type& r) {
  const std::string text = r.Shell.Console.str();
  if (text.empty()) return;
  // Both calls are needed: str("") empties the buffer but leaves the error flags, and clear()
  // resets the flags but leaves the text. Without the first, the same listing would be passed
  // again after the next command.
  r.Shell.Console.str("");
  r.Shell.Console.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a newline is passed too, and an empty line in the middle is kept:
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives "a" alone.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    kit::Write_Scroll_Text(text.substr(start, end - start));
    start = end + 1;
  }
}

// Clears the model first and then sets the starting values, so that these are not wiped again.
void Reset_Viewer_State(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  Clear_Viewer_Model(m);
  m.Title = std::string(80, ' ');
  m.Laue_Text = std::string(5, ' ');
  m.Radiation = std::string(10, ' ');
  m.Lambda = 0.0f;
  m.Det_Dist = 0.0f;
  m.D_Min = 1.0f;
  m.D_Max = 50.0f;
  m.XYZ_Limits.fill(0.0f);
  m.Cell_Axes.fill(Vec3{});
  m.Cell_Axes_View.fill(Vec3{});
  m.View_Basis = {Vec3{}, Vec3{}};
  m.Layer_Axis = 0;
  m.Layer_Index = {};
  m.Index_Range = {};
  m.Int_Source = 0;
  m.Axis_Scale = 0.0f;
  m.Have_Angles = false;
  m.Have_ED_Planes = false;
  m.Cart_To_Hkl = Mat3{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  r.Display = Fresh_Display_State(r.Display);
  // Handle 0 means that there is no bitmap. Setting it back keeps Redraw from copying a destroyed
  // bitmap and the next reset from destroying it a second time.
  if (r.Shell.Plot_Bitmap != 0) kit::Destroy_Bitmap(r.Shell.Plot_Bitmap);
  r.Shell.Plot_Bitmap = 0;
}

void Open_Rivelo_Window(Rivelo_Type& r) {
  kit::Window_Layout layout;
  layout.Title = "Reciprocal Space Visualizer Program";
  layout.Menu = Menu_Main;
  layout.Style = kit::Style_Sizeable | kit::Style_Min_Max | kit::Style_Status_Bar;
  // Wide enough for the status bar's cell, space group and indices at 1024 x 768.
  layout.Width = std::min(940, kit::Screen_Width() - 40);
  // On a screen of 800 x 600 the window becomes 760 x 540; from 980 x 740 upwards it has its full
  // 940 x 680.
  layout.Height = std::min(680, kit::Screen_Height() - 60);
  if (!kit::Open_Main_Window(layout)) throw kit::Kit_Failure("rivelo: the main window cannot be opened");
  kit::Attach_Toolbar(kit::Main_Window, Toolbar_Main);
  // Parts 1, 3 and 5 hold the fixed labels below. Show_Cell_In_Status writes to part 2 and
  // Show_Space_Group_In_Status to part 4 by number, so a change of order here must be made there
  // too.
  kit::Set_Status_Parts(kit::Main_Window, {900, 5000, 720, 850, 290, 600, 1200});
  kit::Set_Status_Text(kit::Main_Window, 1, "Cell Parameters:");
  kit::Set_Status_Text(kit::Main_Window, 3, "Space group:");
  kit::Set_Status_Text(kit::Main_Window, 5, "HKL:");
  r.Shell.Profile_Window = -1;
}

namespace {

// With `refit` (a resize) the flat view is scaled anew and the 3-D view gets a new bitmap; without
// it (an expose) the picture is restored at its present scale, in 3-D by a plain copy when a
// bitmap exists.
void Redraw(Rivelo_Type& r, bool refit) {
  if (r.Display.Mode_2D) {
    if (refit) Fit_View(r);
    kit::Draw_On_Window(kit::Main_Window);
    Plot_Reciprocal_Plane(r);
  } else if (r.Display.Mode_3D) {
    // A new size needs a bitmap of that size; the scale of the last fit stays.
    if (refit || r.Shell.Plot_Bitmap == 0) {
      Recreate_Plot_Bitmap(r);
      Draw_3D_View(r);
    } else {
      kit::Copy_Bitmap(r.Shell.Plot_Bitmap, kit::Main_Window);
    }
  } else {
    Clear_Main_Window();
    Show_Title_Screen();
  }
}

/// A push button of a modeless dialog.
void On_Push_Button(Rivelo_Type& r, const kit::Message_Type& msg) {
  const int32_t dialog = kit::Owner_Dialog(msg.Window);
  // OK, Cancel and Exit do the same here: they unload the dialog. No field is read on closing.
  if (msg.Value == kit::Id_Ok || msg.Value == kit::Id_Cancel || msg.Value == Field_Exit) {
    if (dialog <= 0 || !kit::Dialog_Loaded(dialog)) return;
    kit::Unload_Dialog(dialog);
    if (dialog == Dialog_Cells_Settings) {
      // Closing the cells dialog also ends what it controlled: the menu mark, the flag of the flat
      // cell grid and the choice of cells that move are set back.
      kit::Check_Item(Cmd_Cell_Grid, false);
      r.Display.Show_Cell_2D = false;
      // N_Cells is capped at Max_Cells, the size of Move_Cell, so the index stays inside the
      // array.
      for (int32_t k = 0; k < std::min(r.Model.N_Cells, Max_Cells); ++k)
        r.Display.Move_Cell[static_cast<std::size_t>(k)] = true;
    }
    return;
  }
  if (msg.Value == Field_Calculate_Cell && dialog == Dialog_Plane_Angles) Calculate_Cell_Button(r);
}

/// A change inside one control of a modeless dialog.
void On_Field_Changed(Rivelo_Type& r, const kit::Message_Type& msg) {
  if (msg.Value != msg.Value2) return;
  // The dialog is tested before the field because field numbers repeat between dialogs: 1043 is
  // both Field_Planes_Grid and Field_Cell_2.
  const int32_t dialog = kit::Owner_Dialog(msg.Window);
  const int32_t field = msg.Value;
  if (dialog == Dialog_Dynamic_Cell) {
    // The position in the arrays names the parameter: field 1060 is found at p = 3, alpha. It is
    // searched for and not computed, since the numbers of the fine boxes do not run in order. Each
    // return also skips the redraw at the end.
    for (std::size_t p = 0; p < 6; ++p) {
      if (field == Dynamic_Trackbars[p]) return Dynamic_Trackbar_Moved(r, p);
      if (field == Dynamic_Fine_Boxes[p]) return Dynamic_Fine_Switched(r, p);
    }
    if (field == Field_Dynamic_Group) return Dynamic_Space_Group_Changed(r);
  } else if (dialog == Dialog_Plane_Angles) {
    if (field == Field_Planes_Grid || field == Field_Check_All || field == Field_Uncheck_Others)
      return Plane_Angles_Dialog_Changed(r, field);
  } else if (dialog == Dialog_Cells_Settings) {
    if (field == Field_Show_Lattice_Grid || field == Field_Move_Cell_Grid || field == Field_Lattice_Range_Grid)
      return Cells_Dialog_Changed(r, field);
  }
  // Reached by a change in a field that none of the branches above names, in these dialogs or in
  // others.
  Redraw_Active_View(r);
}

}  // namespace

// Returns false in two cases only, a command that set Exit_Requested and a close request for the
// main window. Both switch off the move and field reports first.
bool Dispatch_Message(Rivelo_Type& r, const kit::Message_Type& msg) {
  using K = kit::Message_Kind;
  switch (msg.Kind) {
    case K::Command:
      Do_Menu_Command(r, msg.Value);
      Flush_Console(r);
      if (r.Shell.Exit_Requested) {
        kit::Set_Report(kit::Report_Kind::Move, false);
        kit::Set_Report(kit::Report_Kind::Field_Change, false);
        return false;
      }
      return true;
    case K::Press: On_Mouse_Down(r, msg); return true;
    case K::Move: On_Mouse_Move(r, msg); return true;
    case K::Release: On_Mouse_Up(r, msg); return true;
    case K::Push_Button: On_Push_Button(r, msg); Flush_Console(r); return true;
    case K::Field_Changed: On_Field_Changed(r, msg); Flush_Console(r); return true;
    case K::Expose: Redraw(r, false); return true;
    case K::Resize: Redraw(r, true); return true;
    case K::Close_Request:
      // Profile_Window is -1 while that window is closed, so the test for a positive number keeps
      // a message with window -1 from matching it.
      if (msg.Window == r.Shell.Profile_Window && msg.Window > 0) {
        kit::Close_Window(msg.Window);
        r.Shell.Profile_Window = -1;
        // A drag cut short by the closing gets no release in that window, so its report and its
        // flag are ended here.
        if (r.Display.Dragging) kit::Set_Report(kit::Report_Kind::Release, false);
        r.Display.Dragging = false;
        return true;
      }
      if (msg.Window == kit::Info_Window() && msg.Window > 0) {
        kit::Close_Scroll_Window();
        return true;
      }
      if (msg.Window == kit::Main_Window) {
        kit::Set_Report(kit::Report_Kind::Move, false);
        kit::Set_Report(kit::Report_Kind::Field_Change, false);
        return false;
      }
      kit::Close_Window(msg.Window);
      return true;
    default: return true;
  }
}

// The items are greyed before the start file is opened, so the greying cannot undo what the
// opening does to the menu. The loop runs whether or not that file could be read.
void Message_Loop(Rivelo_Type& r, const std::string& start) {
  r.Shell.Exit_Requested = false;
  Reset_Viewer_State(r);
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Set_Report(kit::Report_Kind::Move, true);
  Clear_Main_Window();
  Show_Title_Screen();
  for (const int32_t c : {Cmd_Close, Cmd_Print, Cmd_View_2D, Cmd_View_3D}) kit::Grey_Item(c, true);
  if (!start.empty()) Open_Input_File(r, start);
  kit::Message_Type msg;
  do {
    kit::Wait_Message(msg);
  } while (Dispatch_Message(r, msg));
}

// The settings are read before the window opens and written after the loop has ended. If the
// window cannot be opened, the exception leaves this function and nothing is written.
void Rivelo_Main(Rivelo_Type& r) {
  Read_Settings(r);
  Open_Rivelo_Window(r);
  Message_Loop(r, Start_Argument());
  Write_Settings(r);
}

}  // namespace rivelo
