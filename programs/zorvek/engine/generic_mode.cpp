// generic_mode.cpp
// The generic-graphics mode: its window and message loop, commands, file selection,
// welcome screen and printing, the two readers' front ends and the curve-choice dialog
// of sequential summaries.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kit/dialogs.hpp"
#include "kit/graphics.hpp"
#include "kit/grids.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/engine/printing.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/zorvek_state.hpp"
#include "library/text/text_utilities.hpp"

namespace zv {

namespace {

// Runs a chart window from its opening to its closing. Generic_Graphics_Main waits for messages,
// passes commands to Generic_Graphics_Command and repaints on expose or resize; commands that read
// a file fill z.Generic, which the drawing routines then use. The chart data there decide the
// picture: fewer than one curve means the welcome screen. Drawing goes to whatever target is
// selected, so Select_Generic_Target has to come before it. A summary file takes an extra step,
// the dialog in which its curves are chosen.
constexpr int32_t White = 0xFFFFFF;

/// The mode's window as the drawing target, the whole of it in units 0..1.
void Select_Generic_Target(const Generic_Mode_Type& g) {
  // Without a live window only the area and units are set, and the drawing target stays what it
  // was.
  if (g.Gen_Window > 0 && kit::Window_Exists(g.Gen_Window)) {
    kit::Select_Window(g.Gen_Window);
    kit::Draw_On_Window(g.Gen_Window);
  }
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
}

// Replacing Seq also clears its Parsed flag, so the next read of a summary parses the file again
// and does not use old blocks. The curves themselves are left to Reset_Generic_Data.
void Release_Generic_Lists(Generic_Mode_Type& g) {
  g.Seq = Seq_Summary_Type{};
  g.Data.Gen_Lines.clear();
}

/// The picture of the present state: the chart, or the welcome screen without data.
void Draw_Present(Zorvek_Type& z) {
  Select_Generic_Target(z.Generic);
  if (z.Generic.Data.N_Plots < 1)
    Draw_Generic_Welcome(z);
  else
    Draw_Generic_Plot(z);
}

// ---- The curve-choice dialog of sequential summaries ----

void Put_Choices(const Seq_Summary_Type& q, const std::string& plot_type) {
  // Fills one grid row per quantity; both grids list the same names in the same order, so row r is
  // quantity r in either. The grids must already have their rows.
  const int32_t n = static_cast<int32_t>(q.Names.size());
  for (int32_t r = 1; r <= n; ++r) {
    const auto j = static_cast<std::size_t>(r - 1);
    kit::Put_Cell_Text(Gen_Grid_X, 2, r, orvl::Trim_Text(q.Names[j]));
    kit::Put_Cell_Text(Gen_Grid_Y, 2, r, orvl::Trim_Text(q.Names[j]));
    kit::Put_Cell_Check(Gen_Grid_X, 1, r, q.Seq_X_Choice[j]);
    kit::Put_Cell_Check(Gen_Grid_Y, 1, r, q.Seq_Y_Choice[j]);
    kit::Put_Cell_Check(Gen_Grid_Y, 5, r, q.Seq_Legend[j]);
    // Error bars and markers are shown only for "polyl", the one kind for which the dialog lets
    // them be edited and reads them back.
    if (plot_type == "polyl") {
      kit::Put_Cell_Check(Gen_Grid_Y, 4, r, q.Seq_Marker[j]);
      kit::Put_Cell_Check(Gen_Grid_Y, 3, r, q.Seq_ErrBar[j]);
    }
  }
}

// Columns 3 and 4 are the error bar and marker ticks. The legend ticks in column 5 stay open for
// all kinds.
void Set_Option_Columns(bool editable) {
  const kit::Field_State s = editable ? kit::Field_State::Enabled : kit::Field_State::Read_Only;
  kit::Set_Column_State(Gen_Grid_Y, 3, s);
  kit::Set_Column_State(Gen_Grid_Y, 4, s);
}

/// Column 1 of a grid into a choice list.
void Read_Column(int32_t grid, int32_t column, std::vector<bool>& list) {
  // The length of the list decides how many rows are read, so it must be sized to the number of
  // quantities before the call.
  for (std::size_t r = 1; r <= list.size(); ++r) list[r - 1] = kit::Get_Cell_Check(grid, column, static_cast<int32_t>(r));
}

/// Runs dialog 175 on the parsed summary; false when cancelled.
bool Curve_Choice_Dialog(Generic_Data_Type& g, Seq_Summary_Type& q) {
  // A dialog that cannot be loaded counts as a cancel, and the caller keeps its present curves.
  if (!kit::Load_Dialog(Dialog_Generic_Plots)) return false;
  const int32_t n = static_cast<int32_t>(q.Names.size());
  kit::Put_Text(Gen_Field_Title, orvl::Trim_Text(g.Gen_Title));
  if (!orvl::Trim_Text(g.Legend_X).empty()) kit::Put_Text(Gen_Field_X, orvl::Trim_Text(g.Legend_X));
  if (!orvl::Trim_Text(g.Legend_Y).empty()) kit::Put_Text(Gen_Field_Y, orvl::Trim_Text(g.Legend_Y));
  kit::Set_Grid_Rows(Gen_Grid_X, std::max(n, 4));
  kit::Set_Grid_Rows(Gen_Grid_Y, std::max(n, 4));
  // The column states follow the chart kind from the start; the radio buttons change them later in
  // the loop.
  Set_Option_Columns(g.Plot_Type == "polyl");
  Put_Choices(q, g.Plot_Type);
  // Changes are reported from here until the loop has ended, after the cells have been filled.
  kit::Set_Report(kit::Report_Kind::Field_Change, true);
  kit::Show_Dialog(Dialog_Generic_Plots, kit::Show_Mode::Semi_Modeless);
  bool ok = false;
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    // Messages of other windows are taken and dropped while the dialog runs; the mode's own loop
    // does not see them.
    if (m.Window != Dialog_Generic_Plots) continue;
    if (m.Kind == kit::Message_Kind::Push_Button && (m.Value == kit::Id_Ok || m.Value == kit::Id_Cancel)) {
      ok = m.Value == kit::Id_Ok;
      break;
    }
    // Leaves `ok` false, so closing the dialog has the effect of Cancel.
    if (m.Kind == kit::Message_Kind::Close_Request) break;
    if (m.Kind != kit::Message_Kind::Field_Changed) continue;
    if (m.Value == Gen_Grid_X && m.Row >= 1 && m.Row <= n) {
      // The abscissa is one quantity: the changed row alone, and never none.
      for (int32_t r = 1; r <= n; ++r) kit::Put_Cell_Check(Gen_Grid_X, 1, r, r == m.Row);
    } else if (m.Value == Gen_Grid_Y && m.Column == 1 && m.Row >= 1 && m.Row <= n) {
      // The whole column is read again before counting, so the new tick is included. A forty-first
      // tick is taken back both in the grid and in the list, which keeps the two equal.
      Read_Column(Gen_Grid_Y, 1, q.Seq_Y_Choice);
      if (std::count(q.Seq_Y_Choice.begin(), q.Seq_Y_Choice.end(), true) > Max_Generic_Curves) {
        Info_Message("Maximum number of curves attained!");
        kit::Put_Cell_Check(Gen_Grid_Y, 1, m.Row, false);
        q.Seq_Y_Choice[static_cast<std::size_t>(m.Row - 1)] = false;
      }
    } else if (m.Value == Gen_Radio_PolyLine) {
      Set_Option_Columns(true);
    } else if (m.Value == Gen_Radio_Histogram || m.Value == Gen_Radio_Polar) {
      Set_Option_Columns(false);
    }
  }
  kit::Set_Report(kit::Report_Kind::Field_Change, false);
  if (!ok) {
    kit::Unload_Dialog(Dialog_Generic_Plots);
    return false;
  }
  // The fields are read while the dialog is still loaded, so all of this must stay ahead of
  // Unload_Dialog. If none of the three buttons is returned, the kind remains unchanged.
  const int32_t radio = kit::Get_Radio(Gen_Radio_PolyLine);
  if (radio == Gen_Radio_PolyLine) g.Plot_Type = "polyl";
  if (radio == Gen_Radio_Histogram) g.Plot_Type = "histo";
  if (radio == Gen_Radio_Polar) g.Plot_Type = "polar";
  g.Gen_Title = kit::Get_Text(Gen_Field_Title).substr(0, 132);
  g.Legend_X = kit::Get_Text(Gen_Field_X).substr(0, 132);
  g.Legend_Y = kit::Get_Text(Gen_Field_Y).substr(0, 132);
  // The abscissa is read into a separate list, so a grid without a tick cannot wipe out the last
  // valid choice.
  std::vector<bool> x(q.Seq_X_Choice.size());
  Read_Column(Gen_Grid_X, 1, x);
  if (std::find(x.begin(), x.end(), true) != x.end()) q.Seq_X_Choice = x;  // one row stays in force
  Read_Column(Gen_Grid_Y, 5, q.Seq_Legend);
  // For the other kinds the marker and error bar choices are not read, so those made earlier
  // survive a change to a histogram and back.
  if (g.Plot_Type == "polyl") {
    Read_Column(Gen_Grid_Y, 4, q.Seq_Marker);
    Read_Column(Gen_Grid_Y, 3, q.Seq_ErrBar);
  }
  Read_Column(Gen_Grid_Y, 1, q.Seq_Y_Choice);
  kit::Unload_Dialog(Dialog_Generic_Plots);
  return true;
}

// Builds the dialog that Curve_Choice_Dialog loads. The order of the grid columns is fixed by the
// numbers used there: 1 tick, 2 name, 3 error bar, 4 marker, 5 legend. Moving a column here means
// changing those numbers too.
kit::Dialog_Resource Generic_Plots_Dialog() {
  using kit::Field;
  using kit::Field_Kind;
  kit::Dialog_Resource d{Dialog_Generic_Plots, "Generic Graphics Plots", 720, 520, {}};
  d.Fields.push_back(Field(1055, Field_Kind::Group_Box, "Plot Type"));
  for (const auto& [id, text] : {std::pair{Gen_Radio_PolyLine, "PolyLine"}, std::pair{Gen_Radio_Histogram, "Histogram"},
                                 std::pair{Gen_Radio_Polar, "Polar"}}) {
    kit::Field_Resource f = kit::Inside(1055, Field(id, Field_Kind::Radio, text));
    // The three buttons share the identifier of the first as their group, the same one Get_Radio
    // is asked for.
    f.Group = Gen_Radio_PolyLine;
    d.Fields.push_back(f);
  }
  d.Fields.push_back(Field(Gen_Field_Title, Field_Kind::Text, "Title:"));
  d.Fields.push_back(Field(Gen_Field_X, Field_Kind::Text, "X axis:"));
  d.Fields.push_back(Field(Gen_Field_Y, Field_Kind::Text, "Y axis:"));
  d.Fields.push_back(Field(1001, Field_Kind::Group_Box, "X Axis Plot"));
  kit::Field_Resource gx = kit::Inside(1001, Field(Gen_Grid_X, Field_Kind::Grid));
  gx.Columns = {kit::Column("", kit::Cell_Kind::Check), kit::Column("Quantity", kit::Cell_Kind::Text)};
  gx.Columns[0].Width = 3;
  gx.Columns[1].Width = 30;
  // A starting size only; the dialog sets the rows to the number of quantities when it runs.
  gx.Rows = 4;
  d.Fields.push_back(gx);
  d.Fields.push_back(Field(1019, Field_Kind::Group_Box, "Y Axis Plot"));
  kit::Field_Resource gy = kit::Inside(1019, Field(Gen_Grid_Y, Field_Kind::Grid));
  gy.Columns = {kit::Column("", kit::Cell_Kind::Check), kit::Column("Quantity", kit::Cell_Kind::Text),
                kit::Column("E", kit::Cell_Kind::Check), kit::Column("M", kit::Cell_Kind::Check),
                kit::Column("L", kit::Cell_Kind::Check)};
  gy.Columns[0].Width = 3;
  gy.Columns[1].Width = 30;
  for (std::size_t c = 2; c < 5; ++c) gy.Columns[c].Width = 3;
  gy.Rows = 4;
  d.Fields.push_back(gy);
  d.Fields.push_back(Field(1008, Field_Kind::Label, "E=Error bar;  M= Marker;   L=Legend"));
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

}  // namespace

std::string Generic_Extension(const std::string& name) {
  // Trailing blanks are trimmed first so that they do not become part of the extension, and lower
  // case lets "DATA.GDF" match ".gdf".
  std::string ext = orvl::Path_Extension(orvl::Trim_Text(name));
  for (char& c : ext) c = orvl::Lower_Char(c);
  return ext;
}

// Menu and toolbar send the same command numbers, so one switch in Generic_Graphics_Command serves
// both. Reload is offered on the toolbar alone, exports and preferences in the menu alone.
void Add_Generic_Resources(kit::Resources_Type& r) {
  using kit::Command_Item;
  kit::Menu_Resource menu{Generic_Menu, {}};
  menu.Items.push_back(kit::Popup_Item(
      "File", {Command_Item(Cmd_Gen_Open, "Open ...", "Open a generic graphics file"),
               Command_Item(Cmd_Gen_Close, "Close", "Close a generic graphics file"),
               Command_Item(Cmd_Gen_Print, "Print", "Print the plot"),
               kit::Popup_Item("Export Graphics as...",
                               {Command_Item(Cmd_Gen_Export_PS, "PostScript File (.ps)", "Save plot as postscript format"),
                                Command_Item(Cmd_Gen_Export_EMF, "Enhanced Windows Metafile (.emf)")}),
               kit::Separator_Item(), Command_Item(Cmd_Gen_Exit, "Exit", "Exit from generic graphics mode")}));
  menu.Items.push_back(kit::Popup_Item("Options", {Command_Item(Cmd_Gen_Preferences, "Preferences")}));
  r.Menus.push_back(menu);
  const std::vector<std::tuple<int32_t, int32_t, kit::Tile_Mark, const char*>> buttons{
      {Cmd_Gen_Open, kit::Rgb(0, 96, 192), kit::Tile_Mark::Page, "Open a generic graphics file"},
      {Cmd_Gen_Close, kit::Rgb(160, 0, 0), kit::Tile_Mark::Cross, "Close a generic graphics file"},
      {Cmd_Gen_Reload, kit::Rgb(0, 128, 0), kit::Tile_Mark::Run, "Reload Information for plots"},
      {Cmd_Gen_Print, kit::Rgb(64, 64, 64), kit::Tile_Mark::Page, "Print the plot"},
      {Cmd_Gen_Exit, kit::Rgb(128, 0, 128), kit::Tile_Mark::Plus, "Exit from generic graphics mode"}};
  kit::Toolbar_Resource bar{Generic_Toolbar, {}};
  for (const auto& [command, colour, mark, tip] : buttons) {
    // The icon name is formed from the command, such as "gen_40200", which keeps the names
    // distinct and ties each button to its picture.
    const std::string icon = "gen_" + std::to_string(command);
    r.Icons.push_back({icon, kit::Tile_Icon(colour, mark)});
    // An entry with command 0 goes before Print and Exit to set them apart from the buttons on
    // their left.
    if (command == Cmd_Gen_Print || command == Cmd_Gen_Exit) bar.Buttons.push_back({0, "", ""});
    bar.Buttons.push_back({command, icon, tip});
  }
  r.Toolbars.push_back(bar);
  r.Dialogs.push_back(Generic_Plots_Dialog());
}

// Clears the chart data but not the parsed summary; a caller that wants both gone calls
// Release_Generic_Lists as well.
void Reset_Generic_Graphics(Zorvek_Type& z) {
  Select_Generic_Target(z.Generic);
  kit::Define_Palette_Colour(0, White);
  Reset_Generic_Data(z.Generic.Data);
}

void Draw_Generic_Welcome(Zorvek_Type& z) {
  const Config_Type& c = z.Config;
  kit::Clear_Target(White);
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Set_Colour(kit::Rgb(0, 0, 255));
  auto line = [](double y, bool italic, double w, double h, const std::string& text) {
    kit::Text_Style_Type s;
    s.Font = 101;
    s.Bold = true;
    s.Italic = italic;
    s.Width = w;
    s.Height = h;
    s.Align = kit::Text_Align::Centre;
    kit::Set_Text_Style(s);
    // The baseline is lowered by half the text height to centre the line on y: at y = 0.6 with
    // height 0.07 the text is placed at 0.565.
    kit::Text(0.5, y - 0.5 * h, text);
  };
  line(0.6, false, 0.05, 0.07, orvl::Trim_Text(c.Prog_Title));
  line(0.5, true, 0.02, 0.04, "Generic Graphics Mode");
  line(0.2, false, 0.015, 0.03, orvl::Trim_Text(c.Prog_Version) + "  " + orvl::Trim_Text(c.Prog_Date));
  // Puts the text style back so that the bold face and sizes set here do not carry over into the
  // next drawing.
  kit::Reset_Text_Style();
}

void Draw_Generic_Plot(Zorvek_Type& z) {
  const std::string& t = z.Generic.Data.Plot_Type;
  // Guards the chart routines against empty data, since printing comes here without testing for
  // curves.
  if (z.Generic.Data.N_Plots < 1) return;
  // "scatt" arises when a data file names its kind "scatter"; it shares the x-y chart with
  // "polyl".
  if (t == "polyl" || t == "scatt")
    Draw_XY_Chart(z);
  else if (t == "histo")
    Draw_Histogram(z);
  else if (t == "polar")
    Draw_Polar_Plot(z);
  else if (t == "piech")
    Draw_Pie_Chart(z);
}

void Print_Generic_Plot(Zorvek_Type& z) {
  if (!Open_Print_Target(z, z.Generic.Gen_Window)) return;
  Draw_Generic_Plot(z);
  // The output is complete only once the hardcopy is closed, so a failure is reported here. The
  // window is selected again in either case, or later drawing would not go to it.
  if (!kit::Close_Hardcopy()) Error_Message(kit::Kit_Error_Text());
  Select_Generic_Target(z.Generic);
}

void Read_Generic_Data_File(Zorvek_Type& z, const std::string& name, int32_t& err) {
  err = 0;
  std::vector<std::string> lines;
  std::string message;
  // Parsing starts only if lines were read, and whichever step fails has set the message. The
  // curves already present are then unchanged.
  if (!Read_Generic_Lines(name, lines, message) || !Parse_Generic_Data(z.Generic.Data, lines, name, message)) {
    Error_Message(message);
    err = 1;
  }
}

void Read_Sequential_Summary_File(Zorvek_Type& z, const std::string& name, bool ask, int32_t& err) {
  // Failure is assumed until the end, so the early returns, a cancelled dialog among them, all
  // report 1.
  err = 1;
  Generic_Mode_Type& g = z.Generic;
  std::vector<std::string> lines;
  std::string message;
  // The file must be readable on a reload too, although its new lines are used only when a parse
  // follows.
  if (!Read_Generic_Lines(name, lines, message)) {
    Error_Message(message);
    return;
  }
  // A reload needs the lists of an earlier parse; without them the file is read anew.
  if (ask || !g.Seq.Parsed) {
    // A failed parse leaves g.Seq empty, so a later reload parses the file again; the curves drawn
    // so far stay in g.Data.
    if (!Parse_Sequential_Summary(g.Data, g.Seq, lines, name, message)) {
      Error_Message(message);
      return;
    }
  }
  // Dialog and curve building work on a copy, which replaces the data only after OK. It carries
  // the file name along, as g.Data is replaced as a whole.
  Generic_Data_Type chosen = g.Data;
  if (!Curve_Choice_Dialog(chosen, g.Seq)) {
    // A cancel keeps the curves; only the title may have come from the file.
    g.Data.Gen_Title = chosen.Gen_Title;
    return;
  }
  Build_Sequential_Curves(chosen, g.Seq);
  g.Data = std::move(chosen);
  err = 0;
}

void Open_Generic_File(Zorvek_Type& z, int32_t& err) {
  err = 0;
  const std::string proposed = kit::Current_Folder() + z.Config.DirSep + ".gdf";
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Open, "Generic Data Files", "Generic Data Files|*.gdf;*.seq|", proposed, false});
  // A cancelled selector returns before the file name is stored, so a reload still refers to the
  // previous file.
  if (chosen.empty()) {
    err = 1;
    return;
  }
  Generic_Mode_Type& g = z.Generic;
  // Stored before reading, because the readers copy g.Data and keep the name in it. It also stays
  // after a failed read, so Reload tries this same file again.
  g.Data.Gen_File_Name = chosen.front();
  const std::string ext = Generic_Extension(g.Data.Gen_File_Name);
  if (ext == ".gdf") {
    Read_Generic_Data_File(z, g.Data.Gen_File_Name, err);
  } else if (ext == ".seq") {
    Read_Sequential_Summary_File(z, g.Data.Gen_File_Name, true, err);
  } else {
    Error_Message(Incompatible_Format);
    err = 1;
  }
}

void Generic_Graphics_Command(Zorvek_Type& z, int32_t command, int32_t& result) {
  // Cases that end in `break` have read a file and go on to the common end, which tests `err` and
  // draws the chart. Cases that end in `return` have done their own drawing or need none.
  result = 0;
  Generic_Mode_Type& g = z.Generic;
  int32_t err = 0;
  switch (command) {
    case Cmd_Gen_Export_PS: Export_Generic_Plot(z, "ps"); return;
    case Cmd_Gen_Export_EMF: Export_Generic_Plot(z, "emf"); return;
    case Cmd_Gen_Reload: {
      const std::string name = orvl::Trim_Text(g.Data.Gen_File_Name);
      // No name is known before the first file or after Close, so Reload then acts as Open.
      if (name.empty()) {
        Open_Generic_File(z, err);
      } else {
        const std::string ext = Generic_Extension(name);
        if (ext == ".gdf") {
          Read_Generic_Data_File(z, name, err);
        } else if (ext == ".seq") {
          // `false` keeps the parsed lines and earlier choices and only runs the dialog again.
          Read_Sequential_Summary_File(z, name, false, err);
        } else {
          Error_Message(Incompatible_Format);
          err = 1;
        }
      }
      break;
    }
    case Cmd_Gen_Open: Open_Generic_File(z, err); break;
    case Cmd_Gen_Print: Print_Generic_Plot(z); return;
    case Cmd_Gen_Close:
      // The data are reset before the welcome screen is drawn, so a later expose, which looks at
      // N_Plots, shows the same screen again.
      Release_Generic_Lists(g);
      Select_Generic_Target(g);
      kit::Clear_Target(White);
      Reset_Generic_Graphics(z);
      Draw_Generic_Welcome(z);
      return;
    case Cmd_Gen_Exit:
      Release_Generic_Lists(g);
      // The window may already be gone, hence the test. The handle is set to 0 so that
      // Select_Generic_Target does not use it, and -1 makes the message loop return.
      if (g.Gen_Window > 0 && kit::Window_Exists(g.Gen_Window)) kit::Close_Window(g.Gen_Window);
      g.Gen_Window = 0;
      result = -1;
      return;
    case Cmd_Gen_Preferences:
      Preferences_Dialog(z);
      kit::Define_Palette_Colour(0, White);
      Select_Generic_Target(g);
      return;
    default: return;
  }
  // After a failure or cancel nothing is redrawn, and the picture in the window stays.
  if (err != 0) {
    result = 1;
    return;
  }
  Select_Generic_Target(g);
  Draw_Generic_Plot(z);
}

bool Open_Generic_Window(Zorvek_Type& z) {
  Generic_Mode_Type& g = z.Generic;
  kit::Window_Layout layout;
  layout.Title = "Generic Graphics on Zorvek";
  layout.Width = 1000;
  layout.Height = 600;
  layout.Menu = Generic_Menu;
  g.Gen_Window = kit::Open_Child_Window(layout);
  // A negative handle means failure. It is turned into 0, the value that stands for no window
  // elsewhere in this mode.
  if (g.Gen_Window < 0) {
    Error_Message(kit::Kit_Error_Text());
    g.Gen_Window = 0;
    return false;
  }
  kit::Attach_Toolbar(g.Gen_Window, Generic_Toolbar);
  Select_Generic_Target(g);
  kit::Define_Palette_Colour(0, White);
  Reset_Generic_Graphics(z);
  return true;
}

void Generic_Graphics_Main(Zorvek_Type& z, std::optional<bool> open_now) {
  Generic_Mode_Type& g = z.Generic;
  if (!Open_Generic_Window(z)) return;
  // Tests whether a value was given, not whether it is true; the value itself is read by *open_now
  // in the next branch. With false neither branch draws, and the first expose brings up the
  // picture.
  if (!open_now) {
    Draw_Generic_Welcome(z);
  } else if (*open_now) {
    int32_t err = 0;
    Open_Generic_File(z, err);
    // After a cancelled or failed open nothing is drawn here; the next expose shows the welcome
    // screen if there are no curves.
    if (err == 0) Draw_Present(z);
  }
  for (;;) {
    kit::Message_Type m;
    kit::Wait_Message(m);
    switch (m.Kind) {
      case kit::Message_Kind::Command: {
        int32_t result = 0;
        Generic_Graphics_Command(z, m.Value, result);
        // The exit command has already closed the window and released the lists, so the loop
        // returns without further work.
        if (result == -1) return;
        break;
      }
      case kit::Message_Kind::Expose:
      case kit::Message_Kind::Resize: Draw_Present(z); break;
      case kit::Message_Kind::Close_Request:
        // Only a request for the mode's own window ends the mode; one for another window is
        // ignored. The steps match those of the exit command, which this path does not go through.
        if (m.Window == g.Gen_Window) {
          Release_Generic_Lists(g);
          kit::Close_Window(g.Gen_Window);
          g.Gen_Window = 0;
          return;
        }
        break;
      default: break;
    }
  }
}

}  // namespace zv
