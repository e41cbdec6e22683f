// plot_state.cpp
// Plot modes of the main window, the calculation tools, the preference defaults and the
// resets of the fitting state and of the profile store.
#include "programs/zorvek/engine/plot_state.hpp"

#include <utility>
#include <vector>

#include "kit/dialogs.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

/// The modes in the column order of the menu-state table.
constexpr std::array<const char*, 8> Mode_Columns{"none",           "calculation",        "single",
                                                  "multi",          "graph2dcontour",     "graph2dcontour_log",
                                                  "graph3d",        "graph3dsurf"};

/// Menu state of a command in each mode: E enabled, G greyed, - unchanged.
struct Menu_State_Row {
  // All commands of a row share its states: with "GEEEGGGG", 40021 and 40023 are enabled in
  // calculation, single and multi and greyed in the other modes.
  std::vector<int32_t> commands;
  // Indexed without a length check, so a mode added to Mode_Columns needs one more character in
  // each row.
  const char* states;  // 8 characters, in the order of Mode_Columns
};

// Built once, on the first call. The dashes carry meaning: 40095, 40099 and 40150 have one under
// none, calculation and single, so what Set_Calculation_Tool chose for them survives the switch
// into those modes.
const std::vector<Menu_State_Row>& Menu_State_Table() {
  static const std::vector<Menu_State_Row> table{
      {{40009}, "GEEEEEEE"},
      {{40014, 40015, 40016, 40157}, "EGEEGGGG"},
      {{40044, 40122}, "GEEEEEEE"},
      {{40021, 40023}, "GEEEGGGG"},
      {{40020, 40025, 40034, 40037, 40102, 40105, 40110, 40115, 40124, 40149, 40151, 40154, 40162, 40163},
       "GGEEGGGG"},
      {{40113}, "GGGGGGGG"},
      {{40026, 40100, 40101, 40123, 40141, 40158}, "GGGEGGGG"},
      {{40027, 40226}, "GGGEEEEE"},
      {{40028}, "GGGEEEGE"},
      {{40031}, "GGGEGEEE"},
      {{40227}, "GGGEEGEE"},
      {{40125}, "GGGEEEEG"},
      {{40022}, "GGGEEEEE"},
      {{40095, 40099, 40150}, "---GGGGG"},
      {{40224, 40225}, "------GG"},
      {{40042, 40043, 40017, 40089, 40081, 40087, 40088}, "G-------"},
  };
  return table;
}

// Searches by exact text. A mode outside the table throws instead of falling back to some column,
// so a new mode needs its entry in Mode_Columns first. "graph2dcontour_log" has its own column,
// unlike "multi_log".
std::size_t Mode_Column(const std::string& mode) {
  // "multi_log" takes the states of "multi".
  const std::string m = mode == "multi_log" ? "multi" : mode;
  for (std::size_t i = 0; i < Mode_Columns.size(); ++i)
    if (m == Mode_Columns[i]) return i;
  throw Zorvek_Fault("Fault: /vkz_graphics/Set_Mode/01 Unknown PlotMode " + mode);
}

void Apply_Menu_States(const std::string& mode) {
  // "single" gives column 2, for example, where 40014 reads E and is enabled while 40027 reads G
  // and is greyed.
  const std::size_t col = Mode_Column(mode);
  for (const Menu_State_Row& row : Menu_State_Table()) {
    const char s = row.states[col];
    if (s == '-') continue;
    for (int32_t c : row.commands) kit::Grey_Item(c, s == 'G');
  }
}

/// The steps every mode switch takes, in order.
void Common_Mode_Steps(Zorvek_Type& z, const std::string& mode) {
  // The former mode is lost here, so a caller that still needs it must read it before this call.
  z.Plot.PlotMode = mode;
  Show_Mode_Toolbars(z, mode);
  z.Plot.MoveMode = 0;
  if (kit::Window_Exists(kit::Main_Window)) kit::Set_Status_Text(kit::Main_Window, 5, mode);
  // Pointer-move reports run in each mode but none. Release reports are switched off by each mode
  // change, so code that needs them must ask for them again afterwards.
  const bool on = mode != "none";
  kit::Set_Report(kit::Report_Kind::Move, on);
  kit::Set_Report(kit::Report_Kind::Release, false);
  kit::Set_Cursor(kit::Cursor_Kind::Arrow);
  // Coming last, the table overrides any greying done before the switch, except where it holds a
  // dash.
  Apply_Menu_States(mode);
}

void Grey_All(const std::vector<int32_t>& commands) {
  for (int32_t c : commands) kit::Grey_Item(c, true);
}

void Enable_All(const std::vector<int32_t>& commands) {
  for (int32_t c : commands) kit::Grey_Item(c, false);
}

}  // namespace

// Starts from a fresh Preferences_Type, so fields not named below, such as line widths and
// Contour_Levels, fall back to the defaults of the struct and earlier choices are lost.
void Init_Plot_Colours(Preferences_Type& p) {
  p = Preferences_Type{};
  // The third colour is a dark yellow: pure yellow cannot be read on the light frame.
  const std::array<int32_t, 6> colours{RGB(255, 0, 0), RGB(0, 0, 255),   RGB(160, 120, 0),
                                       RGB(0, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
  // The six colours repeat over the twelve styles: entry 6 is red again, like entry 0. Entry 2
  // gets 160 + 256 * 120 = 30880.
  for (std::size_t i = 0; i < p.ProfileStyle.size(); ++i) {
    Profile_Style_Type& s = p.ProfileStyle[i];
    s = Profile_Style_Type{};
    s.line_colour = s.marker_colour = colours[i % colours.size()];
  }
  p.Title_Single.clear();
  p.Title_Multi = "Plot multi file";
  p.Graph2D_BackColour = RGB(150, 200, 150);
  p.Graph2D_ForeColour = RGB(235, 235, 235);
  p.Text_Position = {3, 3, 7};
  p.Text_Colour = {RGB(128, 0, 64), RGB(0, 64, 128), RGB(0, 64, 128)};
  p.Text_Font = {1, 1, 1};
  p.Text_Style = {1, 1, 1};
  p.Text_Size = {20, 15, 15};
  p.Scale_Format = {0, 0};
  p.Scale_Colour = {0, 0};
  p.Scale_Font = {1, 1};
  p.Scale_Style = {1, 1};
  p.Scale_Size = {12, 12};
  p.Legend_Position = 3;
  p.Legend_Font = 1;
  p.Legend_Style = 1;
  p.Legend_Size = 10;
  p.Ycalc_Colour = 0;
  p.Ydiff_Colour = RGB(0, 0, 255);
  p.Refl_Colour = RGB(0, 128, 0);
  p.Excl_Colour = RGB(192, 192, 192);
  p.Contour_Title = "Plot 2D contour multi file";
  p.Contour_BackColour = RGB(214, 214, 214);
  p.Contour_ForeColour = RGB(255, 255, 202);
  p.Contour_MinZColour = RGB(50, 50, 235);
  p.Contour_MaxZColour = RGB(235, 50, 50);
  // Twenty entries, as many as the default Contour_NColours, running from dark blue through green
  // and yellow to red.
  p.Contour_Palette = {RGB(0, 0, 191),     RGB(0, 0, 251),     RGB(23, 23, 255),   RGB(62, 62, 255),
                       RGB(31, 131, 184),  RGB(78, 176, 214),  RGB(128, 128, 255), RGB(3, 222, 222),
                       RGB(103, 254, 213), RGB(10, 245, 169),  RGB(10, 245, 128),  RGB(16, 248, 33),
                       RGB(135, 222, 18),  RGB(199, 247, 53),  RGB(234, 234, 0),   RGB(255, 255, 0),
                       RGB(255, 62, 62),   RGB(255, 60, 60),   RGB(255, 0, 0),     RGB(223, 0, 0)};
  p.Graph3D_Title = "Plot 3D multi file";
  p.Graph3D_BackColour = RGB(220, 200, 253);
  p.Surf_Title = "Plot 3D surface multi file";
  p.Surf_BackColour = RGB(193, 193, 132);
  p.Surf_LatticeColour = RGB(198, 255, 198);
  p.Surf_MinZColour = RGB(128, 0, 0);
  p.Surf_MaxZColour = RGB(255, 255, 0);
  p.QV_BackColour = RGB(164, 202, 246);
  p.QV_ForeColour = RGB(255, 255, 255);
  p.QV_HideExcl = true;
  p.QV_ExclColour = RGB(192, 192, 192);
  p.Save_Context = false;
  p.Internal_Editor = true;
}

// Also drops the fitting state, which the multi, contour and 3-D setters leave alone.
void Set_Mode_single(Zorvek_Type& z) {
  Common_Mode_Steps(z, "single");
  Reset_Peaks_And_Background(z);
}

void Set_Mode_multi(Zorvek_Type& z, const bool* log) { Common_Mode_Steps(z, log ? "multi_log" : "multi"); }
void Set_Mode_graph2dcontour(Zorvek_Type& z) { Common_Mode_Steps(z, "graph2dcontour"); }
void Set_Mode_graph2dcontour_log(Zorvek_Type& z) { Common_Mode_Steps(z, "graph2dcontour_log"); }
void Set_Mode_graph3d(Zorvek_Type& z) { Common_Mode_Steps(z, "graph3d"); }
void Set_Mode_graph3dsurf(Zorvek_Type& z) { Common_Mode_Steps(z, "graph3dsurf"); }

void Set_Calculation_Tool(Zorvek_Type& z, int32_t tool) {
  // Greys the commands of all the tools first, so that none stays enabled from the tool before;
  // the switch then enables those of the chosen tool. Tool 4 enables none of them.
  Grey_All({40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094,
            40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154});
  z.Plot.CalcTool = tool;
  switch (tool) {
    case 0: Enable_All({40095, 40096, 40138}); break;
    case 1: Enable_All({40099, 40194, 40146, 40150, 40225, 40224}); break;
    case 2:
      Enable_All({40097, 40092, 40147, 40093, 40094});
      // Depends on PRF_In_Main as it stands now, so the store must be up to date before tool 2 is
      // selected.
      kit::Grey_Item(40180, !z.Store.PRF_In_Main);
      break;
    case 3:
      Enable_All({40139, 40148, 40144, 40145, 40002});
      // PlotMode still holds the mode being left. After Common_Mode_Steps below it would read
      // "calculation" and this test could never succeed.
      kit::Grey_Item(40159, z.Plot.PlotMode == "multi");
      break;
    default: break;
  }
  // Must follow the switch, both for the test of the former mode in case 3 and so that the table
  // has the last word, as for 40154, which it greys in this mode.
  Common_Mode_Steps(z, "calculation");
}

// Passes through two modes: tool 0 sets "calculation", then the closing call replaces it with
// "none". The pattern slots keep their contents; only the count and the PRF marks are reset,
// whereas Clear_All_Profiles empties the slots too.
void Set_Mode_calculation(Zorvek_Type& z) {
  Set_Calculation_Tool(z, 0);
  z.Store.N_Profiles = 0;
  z.Store.PRF_In_Main = false;
  z.Store.Main_PRF_Slot = 0;
  z.Plot.diff_scat_var = false;
  z.Plot.xspace = "----";
  z.Plot.xlegend.clear();
  z.Plot.ylegend.clear();
  Common_Mode_Steps(z, "none");
}

void Reset_Peaks_And_Background(Zorvek_Type& z) {
  Reset_Fit_Setup(z.Fit);
  // With the flag down, Draw_Tool_Overlay draws the fit overlay again while tool 1 is selected.
  z.Plot.FitDone = false;
}

// PlotMode and xspace stay as they are, so changing the mode of the emptied window is a separate
// step for the caller.
void Clear_All_Profiles(Zorvek_Type& z) {
  Profile_Store_Type& s = z.Store;
  // Needs the old count, so it must run before N_Profiles goes to 0. Slots count from 1; with none
  // loaded the loop does nothing and the resets below still run.
  for (int32_t k = 1; k <= s.N_Profiles; ++k) {
    Clear_Profile_Pattern(Slot_Pattern(s, k));
    Clear_Profile_Info(Slot_Info(s, k));
  }
  s.N_Profiles = 0;
  s.PRF_In_Main = false;
  s.Main_PRF_Slot = 0;
  // assign sets the length as well as the values, so these lists have Max_Profiles entries
  // afterwards, however many profiles were loaded.
  s.Profile_Shown.assign(Max_Profiles, true);
  s.Profile_Has_Calc.assign(Max_Profiles, false);
  s.Profile_Has_Bgr.assign(Max_Profiles, false);
  Plot_State_Type& p = z.Plot;
  p.ShowYcalc = p.ShowYdiff = p.ShowRefl = true;
  p.Raw_Files_Read = 0;
  p.PeakInsert = p.PeakDelete = p.BackgInsert = p.BackgDelete = false;
  z.Tables.N_Bgr_Points = 0;
  z.Files.Correct_Efficiency = false;
  p.ViewTarget = false;
  kit::Check_Item(40111, false);
  if (kit::Window_Exists(kit::Main_Window)) {
    kit::Set_Status_Text(kit::Main_Window, 3, "");
    kit::Set_Status_Text(kit::Main_Window, 4, "");
  }
  p.ShiftX = p.ShiftY = 0.0f;
  p.Detector_Mode = false;
  p.QV_Open = false;
  p.Prefs.QV_HideExcl = true;
  // Only the count is reset; the records stay in HKLGen_Refl, and Draw_HKLGen_Marks draws no more
  // of them than the count allows.
  p.HKLGen_NRefl = 0;
  if (p.HKLGen_Open) {
    // The flag can be set with the dialog no longer loaded, so the dialog is looked up before it
    // is unloaded, and the flag is cleared either way.
    if (kit::Dialog_Loaded(156)) kit::Unload_Dialog(156);
    kit::Set_Report(kit::Report_Kind::Field_Change, false);  // its sliders are gone
    p.HKLGen_Open = false;
  }
  if (p.ClipBoard_Open) {
    if (kit::Dialog_Loaded(128)) kit::Unload_Dialog(128);
    p.ClipBoard_Open = false;
  }
}

}  // namespace zv
