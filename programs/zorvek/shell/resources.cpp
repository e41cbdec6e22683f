// resources.cpp
// Menus and dialogs of the plotting program.
#include "programs/zorvek/detector/detector.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/model3d/model3d.hpp"
#include "programs/zorvek/engine/printing.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/peak_export.hpp"
#include "programs/zorvek/files/numors.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/files/raw_data.hpp"
#include "programs/zorvek/profiles/detection.hpp"
#include "programs/zorvek/profiles/fit_runs.hpp"
#include "programs/zorvek/profiles/profile_arithmetic.hpp"
#include "programs/zorvek/profiles/smoothing.hpp"
#include "programs/zorvek/shell/line_markers.hpp"
#include "programs/zorvek/shell/excluded_regions.hpp"
#include "programs/zorvek/shell/hkl_generator.hpp"
#include "programs/zorvek/shell/profile_operations.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/shell/outside_programs.hpp"
#include "programs/zorvek/shell/preferences_dialog.hpp"
#include "programs/zorvek/shell/profile_config.hpp"
#include "programs/zorvek/shell/profile_player.hpp"
#include "programs/zorvek/shell/qkd_for_pdf.hpp"
#include "programs/zorvek/shell/quick_view.hpp"
#include "programs/zorvek/shell/refinement_runs.hpp"
#include "programs/zorvek/shell/toolbar_icons.hpp"
#include "programs/zorvek/shell/xspace.hpp"

namespace zv {

namespace {

using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Popup_Item;
using kit::Separator_Item;

// The five "<Empty>" entries are placeholders for a numbered list, and their commands don't run in
// one sequence: the first is 40038 and the others are 40067 to 40070. Code that fills or handles
// them has to name each number, because adding an index to 40038 would give 40039 for the second
// entry instead of 40067.
std::vector<kit::Menu_Item_Resource> File_Menu() {
  return {Command_Item(Cmd_Open_Pattern, "Open Pattern file (*.dat)"),
          Command_Item(Cmd_Open_Prf, "Open Rietveld/Profile file (*.prf)"),
          Command_Item(Cmd_Open_Buffer, "Open Buffer file (*.buf)"),
          Command_Item(40157, "Open Raw Data file (Brasko: ombrel, zekto)"),
          Command_Item(Cmd_Open_Numor, "Open Numor File (Velduin)"),
          Command_Item(Cmd_Open_Instrument_Numors, "Open Velduin Instrument + Numors"),
          Command_Item(Cmd_View_Numor_Header, "View Header Numor..."),
          Separator_Item(),
          Popup_Item("Save as", {Command_Item(40208, "Free Format File (.dat)"),
                                 Command_Item(40209, "XY / XYS Data File (.xys)")}),
          Command_Item(Cmd_Save_Buffer, "Save Buffer file..."),
          Command_Item(Cmd_Save_Graphics, "Save Graphic into file..."),
          Separator_Item(),
          Command_Item(Cmd_Quick_View, "Quick View PRF"),
          Command_Item(40169, "Zorvek 2D"),
          Command_Item(40179, "Zorvek Generic Graphs"),
          Separator_Item(),
          Command_Item(Cmd_Print, "Print..."),
          Command_Item(Cmd_Reset, "Reset"),
          Separator_Item(),
          Command_Item(40038, "1. <Empty>"),
          Command_Item(40067, "2. <Empty>"),
          Command_Item(40068, "3. <Empty>"),
          Command_Item(40069, "4. <Empty>"),
          Command_Item(40070, "5. <Empty>"),
          Separator_Item(),
          Command_Item(Cmd_Exit, "E&xit")};
}

// This menu is placed before Profiles in the menu bar, and Tool_Tip takes the first match in menu
// order. A command listed in both menus therefore gets its toolbar tip from the wording used here.
std::vector<kit::Menu_Item_Resource> Plot_Menu() {
  // The limits dialog of Profiles > Focus Profile, where a user looks for the axes' limits.
  return {Command_Item(Cmd_Focus, "Focus"),
          Command_Item(Cmd_View_Target, "View target at centre"),
          Command_Item(Cmd_Focus_Profile, "Axis Limits..."),
          Separator_Item(),
          Command_Item(40027, "Graph 2D"),
          Command_Item(40226, "Graph 2D (Log-Scale)"),
          Command_Item(40028, "Graph 3D"),
          Command_Item(40031, "Graph 2D Contour"),
          Command_Item(40227, "Graph 2D Contour (Log-Scale)"),
          Command_Item(40125, "Graph 3D Surface"),
          Command_Item(40022, "OpenGL 3D model")};
}

// Two entries share each source line, and the menu follows the list from left to right: Shift,
// Offset/Align, Scaling X, Scaling Y and so on. Moving an item to another column therefore changes
// the order the user sees.
std::vector<kit::Menu_Item_Resource> Profiles_Menu() {
  return {Command_Item(40141, "Shift"),          Command_Item(40149, "Offset/Align"),
          Command_Item(40124, "Scaling X"),      Command_Item(40115, "Scaling Y"),
          Command_Item(40036, "Focus Profile"),  Command_Item(40026, "Normalize(Monitor)"),
          Command_Item(Cmd_Copy_Profile, "Copy profile"), Command_Item(Cmd_Show, "Show"),
          Command_Item(40025, "Sorting"),        Command_Item(40037, "Delete")};
}

std::vector<kit::Menu_Item_Resource> Options_Menu() {
  return {Command_Item(40110, "Select excluded regions"), Command_Item(40151, "Insert excluded regions"),
          Command_Item(40034, "Admin excluded regions"),  Separator_Item(),
          Command_Item(Cmd_Playing, "Playing"),           Separator_Item(),
          Command_Item(Cmd_Preferences, "Preferences...")};
}

// The captions repeat from one submenu to the next, so only the command number tells the entries
// apart: "Enable" is 40095 for profile fitting, 40096 for peak detection and 40138 for the
// background. A toolbar button that takes its tip from one of these gets the bare word, without
// the name of its submenu, unless Toolbar_Only_Tips has a text for it.
std::vector<kit::Menu_Item_Resource> Calculations_Menu() {
  return {Command_Item(40100, "Summation"),
          Command_Item(40101, "Difference"),
          Command_Item(40162, "Multiply Y / Shift X / Normalize"),
          Command_Item(40123, "Average"),
          Command_Item(40163, "Apply Eff. Corr."),
          Command_Item(40020, "Fourier filtering"),
          Command_Item(40090, "Polynomial filtering"),
          Separator_Item(),
          Popup_Item("Profile fitting",
                     {Command_Item(40095, "Enable"), Command_Item(40099, "Disabled"),
                      Command_Item(40194, "Auto detection"), Command_Item(Cmd_Edit_Pik, "Edit PIK-file"),
                      Command_Item(40224, "Load PIK/NEW file"), Command_Item(40146, "Clear all"),
                      Command_Item(40150, "Start/Repeat Refinement")}),
          Popup_Item("Peak detection",
                     {Command_Item(40096, "Enable"), Command_Item(40097, "Disabled"),
                      Command_Item(40092, "Auto detection"), Command_Item(40180, "Satellites detection"),
                      Command_Item(40147, "Clear all"), Command_Item(40093, "Insert peak"),
                      Command_Item(40094, "Delete peak")}),
          Popup_Item("Save peaks",
                     {Command_Item(40010, "Free Format"), Command_Item(Cmd_Peaks_DicVol, "Dicvol Format"),
                      Command_Item(Cmd_Peaks_Ito, "Ito Format"), Command_Item(Cmd_Peaks_Dunvarel, "Dunvarel Format"),
                      Command_Item(Cmd_Peaks_Treor, "Treor Format")}),
          Popup_Item("Background",
                     {Command_Item(40138, "Enable"), Command_Item(40139, "Disabled"),
                      Command_Item(40159, "Auto detection"), Command_Item(40148, "Clear all"),
                      Command_Item(40144, "Insert point"), Command_Item(40145, "Delete point"),
                      Command_Item(40002, "Save background")})};
}

// The commands here all pass the same trailing arguments, an empty text, false and true, where
// most other menus leave them at their defaults. A command added to this menu needs the same three
// to start in the same state as its neighbours.
std::vector<kit::Menu_Item_Resource> XSpace_Menu() {
  return {Command_Item(Cmd_XSpace_2Theta, "2theta", "", false, true),
          Command_Item(Cmd_XSpace_TOF, "Time (TOF)", "", false, true),
          Command_Item(Cmd_XSpace_D, "d-space", "", false, true),
          Command_Item(Cmd_XSpace_Q, "Q-space", "", false, true),
          Command_Item(Cmd_XSpace_S, "s-space", "", false, true),
          Separator_Item(),
          Command_Item(Cmd_Change_Wavelength, "Change wavelength", "", false, true),
          Command_Item(Cmd_Change_Dtt, "Change ddt1/dtt2", "", false, true)};
}

std::vector<kit::Menu_Item_Resource> Applications_Menu() {
  return {Command_Item(Cmd_Terminal, "Open Cmd window"),
          Command_Item(Cmd_Explorer, "Explorer"),
          Command_Item(Cmd_Text_Editor, "Text editor"),
          Separator_Item(),
          Command_Item(Cmd_Run_Refinement, "Run Kestrane"),
          Command_Item(Cmd_Run_Pelquin, "Run Pelquin"),
          Command_Item(Cmd_Run_GValdrin, "Run GValdrin"),
          Command_Item(Cmd_Run_Tessivar, "Run Tessivar"),
          Command_Item(Cmd_Run_Mirandel, "Run Mirandel"),
          Command_Item(Cmd_Run_Vantorel, "Run Vantorel"),
          Separator_Item(),
          Command_Item(Cmd_Run_DicVol, "Run Dicvol"),
          Command_Item(Cmd_Run_Treor, "Run Treor"),
          Command_Item(Cmd_Run_Ito, "Run Ito"),
          Command_Item(Cmd_Run_Dunvarel, "Run Dunvarel"),
          Command_Item(Cmd_Run_Obtaris, "Run Obtaris"),
          Separator_Item(),
          Command_Item(Cmd_Prepare_QKD, "Prepare a QKD file for Sorbacalc"),
          Command_Item(Cmd_Run_Sorbacalc, "Run Sorbacalc")};
}

// In the Spectral Lines submenu, "Enable" and "Settings" keep the default arguments, while
// "Disabled" and the four line entries pass false and true at the end. The two kinds therefore
// start in different states, and the difference has to survive any reordering.
std::vector<kit::Menu_Item_Resource> Tools_Menu() {
  return {Command_Item(40140, "Crystalographic Calc", "", false, true),
          Command_Item(Cmd_HKL_Gen, "HKL Gen"),
          Popup_Item("Spectral Lines",
                     {Command_Item(40220, "Enable"), Command_Item(40221, "Disabled", "", false, true),
                      Command_Item(40216, "K-alpha1", "", false, true), Command_Item(40217, "K-alpha2", "", false, true),
                      Command_Item(40218, "K-beta", "", false, true),
                      Command_Item(40219, "L-alpha1 (W)", "", false, true), Command_Item(40222, "Settings")})};
}

std::vector<kit::Menu_Item_Resource> Help_Menu() {
  return {Command_Item(Cmd_Guide_Ascii, "Kestrane user's guide (ASCII)"),
          Popup_Item("Kestrane Manual", {Command_Item(Cmd_Manual_Pdf, "PDF file"),
                                         Command_Item(Cmd_Manual_Html, "HTML format")}),
          Command_Item(Cmd_Vantorel_Guide, "Vantorel user's guide"),
          Separator_Item(),
          Command_Item(Cmd_Zorvek_News, "Zorvek-2006 news?"),
          Command_Item(Cmd_KS_News_Text, "KSnews Text Editor"),
          Command_Item(Cmd_KS_News_Html, "KSnews HTML"),
          Separator_Item(),
          Command_Item(Cmd_Web_Site, "Zorvek-2006/Kestrane Web Site"),
          Command_Item(Cmd_Download_Zorvek, "Download Zorvek-2006"),
          Command_Item(Cmd_Download_Suite, "Download Kestrane Suite"),
          Separator_Item(),
          Command_Item(Cmd_About, "About")};
}

/// The tool tip of a toolbar button: the string-table text of the commands that only
/// toolbars carry, else the menu text without its accelerator mark.
std::string Tool_Tip(int32_t command, const std::vector<kit::Menu_Item_Resource>& menus) {
  // The table is searched first, so a text listed there wins over a menu entry with the same
  // command. The recursive calls below search it again, but they cannot find a match, since one
  // would already have ended the outermost call.
  for (const auto& [c, text] : Toolbar_Only_Tips)
    if (c == command) return text;
  // The search goes depth first: an entry is compared before its own submenu, and the submenu
  // before the next entry. When a command occurs twice, the earlier position in the menu tree
  // supplies the tip.
  for (const kit::Menu_Item_Resource& m : menus) {
    if (m.Command == command) {
      // The text is copied character by character without the ampersands, so "E&xit" becomes
      // "Exit". Every ampersand goes, including a doubled one meant to be displayed.
      std::string t;
      for (char ch : m.Text)
        if (ch != '&') t += ch;
      // A match ends the search at this level even if its text is empty. One level up, an empty
      // result counts as not found, and the search carries on with the following entries.
      return t;
    }
    // The empty string is the only sign that a submenu held no match, so the result is tested
    // before it is returned. Without that test the first entry that doesn't match would end the
    // search, and the later menus would not be reached.
    if (const std::string t = Tool_Tip(command, m.Items); !t.empty()) return t;
  }
  // A command found in neither the table nor the menus gives an empty tip. The button is still
  // created, so a missing text raises no error here.
  return "";
}

/// A toolbar from its command numbers; 0 is a gap.
kit::Toolbar_Resource Main_Toolbar(int32_t id, const std::vector<int32_t>& commands,
                                   const std::vector<kit::Menu_Item_Resource>& menus) {
  // The buttons keep the order of `commands`, gaps included. For a command, the name is "tb_"
  // followed by its number, so 40141 gives "tb_40141"; renumbering a command also changes the name
  // its button refers to. A 0 gets empty strings and doesn't reach Tool_Tip, so it cannot pick up
  // the text of a menu entry whose command happens to be 0.
  kit::Toolbar_Resource bar{id, {}};
  for (int32_t c : commands)
    bar.Buttons.push_back(c == 0 ? kit::Tool_Button_Resource{0, "", ""}
                                 : kit::Tool_Button_Resource{c, "tb_" + std::to_string(c), Tool_Tip(c, menus)});
  return bar;
}

// The radio buttons come from two lists read in step: caption i belongs to the number in
// Format_Buttons[i]. Format_Buttons must therefore hold at least fifteen entries, in the order of
// the captions.
kit::Dialog_Resource Format_Dialog() {
  kit::Dialog_Resource d{Dialog_Format, "Format of the data file", 360, 460, {}};
  d.Fields.push_back(Field(1001, Field_Kind::Group_Box, "Format of data file:"));
  // The position in this list is not the instrument number: "Old: Abrel (Inst. 1)" is at index 5
  // and "Variable Time (Inst. 11)" at index 12, and some captions give no number at all. The size
  // is written out, so a sixteenth caption does not compile, while a removed one leaves a null
  // pointer at the end unless the 15 is lowered too.
  const std::array<const char*, 15> captions{
      "Free Format (Inst. 0)",        "Belsk, Dovex (Inst. 3)", "NLS (Inst. 4)",
      "Yarsk, NewBelsk, Dovex (Inst. 5)", "Cadro, Ombrel, Zelmo (Inst. 6)", "Old: Abrel (Inst. 1)",
      "DMC, HRPT PSI (Inst.8)",       "SOCABIM (Inst. 9)",      "XYSIGMA (Inst. 10)",
      "GSAS (CW)",                    "GSAS (TOF)  (Inst. 12)", "PANALYTICAL (Inst. 13)",
      "Variable Time (Inst. 11)",     "ISIS (Inst. 14)",        "CIF - File"};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    d.Fields.push_back(Field(Format_Buttons[i], Field_Kind::Radio, captions[i]));
    // The group is set on the field that was just added, so this line has to follow its push_back
    // directly. All fifteen buttons carry the same group number, which marks them as one set of
    // choices.
    d.Fields.back().Group = 1;
  }
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

// Builds on Field, which is given no format, and sets it afterwards. The formats use Fortran
// notation: "F12.4" means a width of twelve characters with four decimals, so 1.5 is written as
// 1.5000 with blanks in front.
kit::Field_Resource Real_Field(int32_t id, const std::string& caption, const std::string& format) {
  kit::Field_Resource f = Field(id, Field_Kind::Real, caption);
  f.Format = format;
  return f;
}

// Shared layout of the two X-space conversion dialogs: a grid of files with two constants each,
// then the entry fields passed in `values`, then the buttons. The wavelength dialog passes one
// entry field and the TOF dialog two. Both get the same number for "Set all", so a handler needs
// the dialog as well as the button to know which constants are meant.
kit::Dialog_Resource Constants_Dialog(int32_t id, const std::string& title, int32_t grid,
                                      std::vector<kit::Field_Resource> values, const std::string& column2,
                                      const std::string& column3) {
  kit::Dialog_Resource d{id, title, 520, 420, {}};
  kit::Field_Resource g = Field(grid, Field_Kind::Grid);
  // Both constants are shown with five decimals whatever the format of the entry fields. The dtt1
  // field, for example, uses F8.2 while its column uses F12.5, so a change of precision has to be
  // made in both places.
  g.Columns = {kit::Column("File name", kit::Cell_Kind::Text), kit::Column(column2, kit::Cell_Kind::Real, "F12.5"),
               kit::Column(column3, kit::Cell_Kind::Real, "F12.5")};
  // One row is only the starting size. The function is told nothing about the loaded files, so the
  // resource cannot give the real number of rows.
  g.Rows = 1;
  d.Fields.push_back(g);
  // The entry fields are added between the grid and the buttons, in the order the caller lists
  // them.
  for (kit::Field_Resource& f : values) d.Fields.push_back(f);
  d.Fields.push_back(Field(Convert_Set_All, Field_Kind::Push_Button, "Set all"));
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

kit::Dialog_Resource Graphic_Format_Dialog() {
  // The extra pair of braces is needed because std::array wraps a plain array of pairs. The count
  // must follow the list: with fewer than nine pairs the rest would be filled with number 0 and a
  // null caption, and the loop below would make buttons of them.
  kit::Dialog_Resource d{Dialog_Graphic_Format, "Select Graphic Format File", 360, 390, {}};
  const std::array<std::pair<int32_t, const char*>, 9> choices{
      {{Radio_PostScript, "PostScript (PS)"},
       {Radio_EPS, "Encapsulated PostScript (EPS)"},
       {Radio_PDF, "Portable Document Format (PDF)"},
       {Radio_SVG, "Scalable Vector Graphics (SVG)"},
       {Radio_JPEG, "JPEG image (JPG)"},
       {Radio_Bitmap, "BMP, PCX or PNG"},
       {Radio_DXF, "Autocad (DXF)"},
       {Radio_CGM, "Computer Graphics Metafile (CGM)"},
       {Radio_Metafile, "Windows Metafile (XMF, EMF)"}}};
  // Each number travels with its caption in one pair, so the entries can be reordered without
  // breaking the match between them, unlike the parallel lists in Format_Dialog. No button is
  // marked as chosen here, so a first choice has to be set when the dialog is opened.
  for (const auto& [id, caption] : choices) {
    d.Fields.push_back(Field(id, Field_Kind::Radio, caption));
    d.Fields.back().Group = 1;
  }
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

kit::Dialog_Resource Hardcopy_Dialog() {
  kit::Dialog_Resource d{Dialog_Hardcopy, "Hardcopy options", 420, 140, {}};
  d.Fields.push_back(Field(Field_Hardcopy_File, Field_Kind::Text, "PostScript file :"));
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

// The group box starts with "<<< none >>>" in place of a file name, the text that applies while no
// PRF file is loaded. The four checks inside it concern that file, whereas the grid lists the
// loaded files with a check of their own in the "Show" column.
kit::Dialog_Resource Show_Dialog() {
  kit::Dialog_Resource d{Dialog_Show, "GRAPH SHOW", 640, 480, {}};
  d.Fields.push_back(Field(1013, Field_Kind::Label, "SHOW LOADED PROFILES"));
  d.Fields.push_back(Field(Show_Prf_Group, Field_Kind::Group_Box, "File PRF : <<< none >>>"));
  d.Fields.push_back(Field(Show_Ycalc, Field_Kind::Check, "Y calc."));
  d.Fields.push_back(Field(Show_Ydiff, Field_Kind::Check, "Y obs. - Y calc."));
  d.Fields.push_back(Field(Show_Refl, Field_Kind::Check, "Reflexions"));
  d.Fields.push_back(Field(Show_Backg, Field_Kind::Check, "Background"));
  d.Fields.push_back(Field(1034, Field_Kind::Group_Box, "Files Loaded"));
  kit::Field_Resource grid = Field(Show_Grid, Field_Kind::Grid);
  grid.Columns = {kit::Column("Filename", kit::Cell_Kind::Text), kit::Column("Type", kit::Cell_Kind::Text),
                  kit::Column("Show", kit::Cell_Kind::Check), kit::Column("Title", kit::Cell_Kind::Text)};
  // The widths are set by position, so they depend on the column order above: filename 30, type 8,
  // show 5 and title 50. A column inserted in front would shift each width onto the wrong column.
  grid.Columns[0].Width = 30;
  grid.Columns[1].Width = 8;
  grid.Columns[2].Width = 5;
  grid.Columns[3].Width = 50;
  d.Fields.push_back(grid);
  d.Fields.push_back(Field(Show_Select_All, Field_Kind::Push_Button, "Select all"));
  d.Fields.push_back(Field(Show_Deselect_All, Field_Kind::Push_Button, "Deselect all"));
  d.Fields.push_back(Field(Show_Apply, Field_Kind::Push_Button, "Apply"));
  d.Fields.push_back(Field(Show_Return, Field_Kind::Push_Button, "Return"));
  return d;
}

// The field numbers come from refinement_runs.hpp, where Sequential_Mode_Dialog is declared to
// turn the entries into program arguments. A field added here has no effect on those arguments
// until it is read there as well.
kit::Dialog_Resource Sequential_Dialog() {
  kit::Dialog_Resource d{Dialog_Sequential, "Sequential mode of Kestrane:", 460, 420, {}};
  d.Fields.push_back(Field(Seq_Code, Field_Kind::Text, "Enter PCR filename :"));
  d.Fields.push_back(Field(Seq_Select_Pcr, Field_Kind::Push_Button, "Select PCR file"));
  d.Fields.push_back(Field(Seq_Data_Code, Field_Kind::Text, "Data file code [.ext] :"));
  // std::pair deduces its types by value, so both labels become const char* although the literals
  // differ in length. Both pairs then have the same type, which the braced list needs in order to
  // be a range for the loop.
  for (const auto& [id, label] : {std::pair{Seq_First, "Enter first number :"}, std::pair{Seq_Last, "Enter last number :"}}) {
    kit::Field_Resource f = Field(id, Field_Kind::Spin, label);
    // The lowest number is 1 and the highest is 2147483647, the largest value an int32_t holds.
    // The two fields are limited separately; nothing here keeps the last number from being smaller
    // than the first.
    f.Min = 1;
    f.Max = 2147483647;
    d.Fields.push_back(f);
  }
  // Caption i labels the box Seq_Flags[i], so this order must match the order of the flags in the
  // header. The numbers cannot be computed from the index, since the fifth is 1710 and not 1407,
  // which is the data file code. The loop takes its length from Seq_Flags, so a flag added there
  // needs a caption here too.
  const char* flags[] = {"Save PRF files", "Save HKL files", "Save MIC/SIZ/STR files", "Save DIS files",
                         "Generate CALC files"};
  for (std::size_t i = 0; i < Seq_Flags.size(); ++i) d.Fields.push_back(Field(Seq_Flags[i], Field_Kind::Check, flags[i]));
  d.Fields.push_back(Field(Seq_Temperatures, Field_Kind::Text, "File with temperatures (if needed)"));
  d.Fields.push_back(Field(Seq_Select_Temperatures, Field_Kind::Push_Button, "Select Temperature file"));
  d.Fields.push_back(Field(Seq_Script_Option, Field_Kind::Check, "Generate Script for KS-Seq"));
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

kit::Dialog_Resource Player_Dialog() {
  kit::Dialog_Resource d{Dialog_Player, "Playing control", 420, 260, {}};
  // The five buttons are created without captions, so anything that labels them has to do so by
  // their numbers. They are added in the order of this list.
  for (int32_t b : {Player_Play, Player_Pause, Player_First, Player_Step, Player_Close})
    d.Fields.push_back(Field(b, Field_Kind::Push_Button));
  kit::Field_Resource speed = Field(Player_Speed, Field_Kind::Track_Bar, "Speed");
  // The track bar counts in tenths of a file per second, as the two labels below show: position 2
  // is 0.2 files/s and position 100 is 10 files/s. Starting at 2 keeps the speed above zero. The
  // labels are fixed texts, so a new range means new labels as well.
  speed.Min = 2;
  speed.Max = 100;
  d.Fields.push_back(speed);
  d.Fields.push_back(Field(1356, Field_Kind::Label, "0.2 files/s"));
  d.Fields.push_back(Field(1357, Field_Kind::Label, "10 files/s"));
  d.Fields.push_back(Field(Player_Repeat, Field_Kind::Check, "Auto repeat"));
  d.Fields.push_back(Field(Player_Reverse, Field_Kind::Check, "Reverse"));
  d.Fields.push_back(Field(Player_Keep, Field_Kind::Check, "Keep"));
  d.Fields.push_back(Field(Player_File, Field_Kind::Text, "Profile :"));
  d.Fields.push_back(Field(Player_Title, Field_Kind::Text, "Title :"));
  d.Fields.push_back(Field(Player_Temperature, Field_Kind::Text, "Temperature :"));
  d.Fields.push_back(Field(Player_Progress, Field_Kind::Progress));
  return d;
}

// The picture and the three labels are declared without content, so the dialog shows nothing in
// them until they are filled by number. Only the title bar and the OK button have their text here.
kit::Dialog_Resource About_Box() {
  kit::Dialog_Resource d{Dialog_About, "About", 380, 220, {}};
  d.Fields.push_back(Field(About_Picture, Field_Kind::Picture));
  d.Fields.push_back(Field(About_Title, Field_Kind::Label));
  d.Fields.push_back(Field(About_Version, Field_Kind::Label));
  d.Fields.push_back(Field(About_Notice, Field_Kind::Label));
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  return d;
}

// This dialog has its own "Clear" and "Close" numbers and no OK or Cancel, so code that waits for
// kit::Id_Ok or kit::Id_Cancel from a button would not get it here.
kit::Dialog_Resource ClipBoard_Dialog() {
  kit::Dialog_Resource d{Dialog_ClipBoard, "Zorvek ClipBoard", 420, 300, {}};
  d.Fields.push_back(Field(ClipBoard_Text, Field_Kind::Text));
  d.Fields.push_back(Field(ClipBoard_Clear, Field_Kind::Push_Button, "Clear"));
  d.Fields.push_back(Field(ClipBoard_Close, Field_Kind::Push_Button, "Close"));
  return d;
}

// Saving and running have buttons of their own in place of an OK, so the dialog offers two
// separate actions on the same entries. "Cancel" is the one button with a standard number.
kit::Dialog_Resource QKD_Dialog() {
  kit::Dialog_Resource d{Dialog_QKD_PDF, "Preparation of a QKD file appropriate for Sorbacalc", 640, 560, {}};
  for (const auto& [id, caption] : {std::pair{QKD_Import_Cif, "Import Cif"}, std::pair{QKD_Import_QKD, "Import QKD"},
                                    std::pair{QKD_Import_Pcr, "Import PCR"}, std::pair{QKD_Import_Shelx, "Import SHELX"}})
    d.Fields.push_back(Field(id, Field_Kind::Push_Button, caption));
  d.Fields.push_back(Field(QKD_Cell, Field_Kind::Text, "Cell parameters"));
  d.Fields.push_back(Field(QKD_Space_Group, Field_Kind::Text, "Space Group:"));
  d.Fields.push_back(Field(QKD_Neutrons, Field_Kind::Radio, "Neutrons"));
  // Group 1 is also used by the radio buttons of the format dialogs, so a group number has meaning
  // only within its own dialog. Both buttons need the same number to form one choice between
  // neutrons and X-rays.
  d.Fields.back().Group = 1;
  d.Fields.push_back(Field(QKD_Xrays, Field_Kind::Radio, "X-rays"));
  d.Fields.back().Group = 1;
  // The caption doubles as the column heading for the atom lines: label, species, three fractional
  // coordinates, Biso and occupation. The two literals are joined into one string, so the blanks
  // at the end of the first are part of the spacing.
  d.Fields.push_back(Field(QKD_Atoms, Field_Kind::Text,
                           "Atoms window.        Enter atom strings as:     Label     Species       x/a     y/b     "
                           "z/c     Biso    Occ"));
  // The eight parameters share one format, so they all show four decimals; a step of 0.01 appears
  // as 0.0100.
  for (const auto& [id, caption] :
       {std::pair{QKD_Rmin, "Rmin"}, std::pair{QKD_Rmax, "Rmax"}, std::pair{QKD_Rstep, "step"},
        std::pair{QKD_Qmax, "Qmax"}, std::pair{QKD_Qdamp, "Qdamp"}, std::pair{QKD_Qbroad, "Qbroad"},
        std::pair{QKD_Delta1, "Linear correlation sharpening coefficient"},
        std::pair{QKD_Delta2, "Quadratic correlation sharpening coefficient"}})
    d.Fields.push_back(Real_Field(id, caption, "F10.4"));
  d.Fields.push_back(Field(QKD_Output, Field_Kind::Text, "Name of the output QKD file"));
  d.Fields.push_back(Field(QKD_Save, Field_Kind::Push_Button, "Save QKD"));
  d.Fields.push_back(Field(QKD_Run, Field_Kind::Push_Button, "Run Sorbacalc"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

// The list is filled when the program starts, before main. A static initializer in another source
// file must not call Zorvek_Resources, because the order between source files isn't fixed and the
// list might still be empty.
const std::vector<kit::Icon_Resource> Icons = {
#include "programs/zorvek/shell/icons.inc"
};

}  // namespace

// Collects the menus, toolbars, dialogs and icons of the whole program into one value and returns
// it. Two steps depend on their order: the main menu must be in place before the toolbars are
// built, because their tips are read from it, and the icon list must be assigned before more icons
// are appended.
kit::Resources_Type Zorvek_Resources() {
  kit::Resources_Type r;
  // The main menu has to be the first one added, since the toolbar loop below reads its entries
  // through r.Menus.front(). Another menu put in front of it would leave the buttons without their
  // menu texts.
  r.Menus.push_back({Main_Menu,
                     {Popup_Item("File", File_Menu()), Popup_Item("Plot", Plot_Menu()),
                      Popup_Item("Profiles", Profiles_Menu()), Popup_Item("Options", Options_Menu()),
                      Popup_Item("X space", XSpace_Menu()), Popup_Item("Calculations", Calculations_Menu()),
                      Popup_Item("Ext. Applications", Applications_Menu()), Popup_Item("Tools", Tools_Menu()),
                      Popup_Item("Help", Help_Menu())}});
  for (const auto& [id, commands] : Main_Toolbar_Commands)
    r.Toolbars.push_back(Main_Toolbar(id, commands, r.Menus.front().Items));
  r.Dialogs.push_back(Format_Dialog());
  // The braces make a list of one entry field, and the last two arguments name the grid columns.
  // The single wavelength field stands beside two columns, Lambda1 and Lambda2, so the entry does
  // not map one to one onto the columns as dtt1 and dtt2 do in the next dialog.
  r.Dialogs.push_back(Constants_Dialog(Dialog_Convert_Lambda, "Convert Xspace", Convert_Lambda_Grid,
                                       {Real_Field(Convert_Lambda_Value, "Set wavelength", "F12.4")}, "Lambda1", "Lambda2"));
  r.Dialogs.push_back(Constants_Dialog(Dialog_Convert_Dtt, "Convert Xspace from TOF", Convert_Dtt_Grid,
                                       {Real_Field(Convert_Dtt1, "dtt1", "F8.2"), Real_Field(Convert_Dtt2, "dtt2", "F8.4")}, "dtt1",
                                       "dtt2"));
  // This dialog and the dtt one below show the constants of one named file, in contrast to the
  // grids above. Both use Set_File_Name for the name, so the field number has to be read together
  // with the dialog.
  kit::Dialog_Resource lambda{Dialog_Set_Lambda, "Set lambda to...", 360, 160, {}};
  lambda.Fields.push_back(Field(Set_File_Name, Field_Kind::Text, "Filename :"));
  lambda.Fields.push_back(Real_Field(Set_Lambda_Value, "Lambda :", "F10.5"));
  // The limits 0 to 50 apply to the last field added, so these two lines must stay between the
  // wavelength field and the OK button. The dtt fields below are given no limits.
  lambda.Fields.back().Real_Min = 0.0;
  lambda.Fields.back().Real_Max = 50.0;
  lambda.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  lambda.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  // A copy goes into the list, so later changes to `lambda` would not reach the resource.
  r.Dialogs.push_back(lambda);
  kit::Dialog_Resource dtt{Dialog_Set_Dtt, "Set dtt1/dtt2 to...", 360, 180, {}};
  dtt.Fields.push_back(Field(Set_File_Name, Field_Kind::Text, "Filename :"));
  dtt.Fields.push_back(Real_Field(Set_Dtt1, "dtt1 :", "F12.4"));
  dtt.Fields.push_back(Real_Field(Set_Dtt2, "dtt2 :", "F12.6"));
  dtt.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  dtt.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  r.Dialogs.push_back(dtt);
  r.Dialogs.push_back(Graphic_Format_Dialog());
  r.Dialogs.push_back(Hardcopy_Dialog());
  // The quick-view toolbar is written out with its own names and tips instead of going through
  // Main_Toolbar, so its tips don't depend on the menus. The entries with 0 are gaps, as in the
  // main toolbars, and split the buttons into folder, previous and next, transfer, and close.
  r.Toolbars.push_back({QV_Toolbar,
                        {{Cmd_QV_Folder, "qv_folder", "Select the directory to view"},
                         {0, "", ""},
                         {Cmd_QV_Previous, "qv_previous", "Previous file"},
                         {Cmd_QV_Next, "qv_next", "Next file"},
                         {0, "", ""},
                         {Cmd_QV_To_Main, "qv_to_main", "Set PRF file to Main Window"},
                         {0, "", ""},
                         {Cmd_QV_Close, "qv_close", "Close QuickView PRF window"}}});
  // The scan dialog has a progress bar and no buttons, so it offers the user nothing to press; the
  // code that opens it also has to close it.
  kit::Dialog_Resource scan{Dialog_QV_Scan, "Analizing directory for PRF files", 360, 100, {}};
  scan.Fields.push_back(Field(QV_Progress, Field_Kind::Progress));
  r.Dialogs.push_back(scan);
  r.Dialogs.push_back(Show_Dialog());
  r.Dialogs.push_back(Player_Dialog());
  r.Dialogs.push_back(Sequential_Dialog());
  r.Dialogs.push_back(About_Box());
  r.Dialogs.push_back(ClipBoard_Dialog());
  r.Dialogs.push_back(QKD_Dialog());
  // Moving out of each dialog avoids copying its field list. This relies on the function returning
  // a fresh vector, which lives until the loop ends; if it returned a reference to a stored list,
  // the first call would empty that list for later ones. The same holds for the other loops of
  // this kind below.
  for (kit::Dialog_Resource& d : Preferences_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Detection_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Fit_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  r.Dialogs.push_back(Spectral_Lines_Dialog());
  for (kit::Dialog_Resource& d : Export_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Excluded_Regions_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Profile_Operation_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : HKLGen_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Detector_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  r.Toolbars.push_back(Detector_Toolbar_Resource());
  for (kit::Dialog_Resource& d : Model3D_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  // This second menu comes after the toolbars are built, so Tool_Tip doesn't search it. A main
  // toolbar button for one of its commands would need a text in Toolbar_Only_Tips.
  r.Menus.push_back(Model3D_Menu_Resource());
  for (kit::Dialog_Resource& d : Arithmetic_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Smoothing_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Numor_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  for (kit::Dialog_Resource& d : Raw_Data_Dialog_Resources()) r.Dialogs.push_back(std::move(d));
  // The assignment replaces whatever r.Icons holds, so it must come before the two loops that
  // append; placed after them it would discard the toolbar icons. The list is copied and not
  // moved, which leaves Icons intact if the resources are built again.
  r.Icons = Icons;
  for (kit::Icon_Resource& icon : Toolbar_Icons()) r.Icons.push_back(std::move(icon));
  for (kit::Icon_Resource& icon : Detector_Toolbar_Icons()) r.Icons.push_back(std::move(icon));
  // This call receives the whole collection and adds to it directly, in contrast to the functions
  // above that return their parts. It comes last, when the program's own menus, toolbars, dialogs
  // and icons are already in place.
  Add_Generic_Resources(r);
  return r;
}

}  // namespace zv
