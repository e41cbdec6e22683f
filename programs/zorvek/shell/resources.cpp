// resources.cpp
// Menus and dialogs of the plotting program.
#include "programs/zorvek/engine/plot_state.hpp"
#include "programs/zorvek/engine/printing.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/files/plot_files.hpp"
#include "programs/zorvek/shell/main_window.hpp"
#include "programs/zorvek/shell/profile_config.hpp"
#include "programs/zorvek/shell/profile_player.hpp"
#include "programs/zorvek/shell/quick_view.hpp"
#include "programs/zorvek/shell/refinement_runs.hpp"
#include "programs/zorvek/shell/xspace.hpp"

namespace zv {

namespace {

using kit::Command_Item;
using kit::Field;
using kit::Field_Kind;
using kit::Popup_Item;
using kit::Separator_Item;

std::vector<kit::Menu_Item_Resource> File_Menu() {
  return {Command_Item(Cmd_Open_Pattern, "Open Pattern file (*.dat)"),
          Command_Item(Cmd_Open_Buffer, "Open Buffer file (*.buf)"),
          Command_Item(Cmd_Open_Prf, "Open Rietveld/Profile file (*.prf)"),
          Command_Item(40157, "Open Raw Data file (Brasko: ombrel, zekto)"),
          Separator_Item(),
          Command_Item(Cmd_Save_Buffer, "Save Buffer file..."),
          Command_Item(40044, "Save Graphic into file..."),
          Command_Item(40122, "Print..."),
          Command_Item(40030, "Quick View PRF"),
          Command_Item(40019, "Reset"),
          Separator_Item(),
          Command_Item(40038, "1. <Empty>"),
          Command_Item(40067, "2. <Empty>"),
          Command_Item(40068, "3. <Empty>"),
          Command_Item(40069, "4. <Empty>"),
          Command_Item(40070, "5. <Empty>"),
          Separator_Item(),
          Command_Item(Cmd_Exit, "E&xit")};
}

std::vector<kit::Menu_Item_Resource> Profiles_Menu() {
  return {Command_Item(40021, "Focus"),          Command_Item(40023, "Show"),
          Command_Item(40111, "View target at centre"),
          Command_Item(40025, "Sorting"),        Command_Item(40034, "Admin excluded regions"),
          Command_Item(40037, "Delete"),         Command_Item(40102, "Copy profile"),
          Command_Item(40110, "Select excluded regions"), Command_Item(40151, "Insert excluded regions"),
          Command_Item(40115, "Scaling Y"),      Command_Item(40124, "Scaling X"),
          Command_Item(40149, "Offset/Align"),   Command_Item(40162, "Multiply Y / Shift X / Normalize"),
          Command_Item(40163, "Apply Eff. Corr."), Command_Item(40026, "Normalize(Monitor)"),
          Command_Item(40100, "Summation"),      Command_Item(40101, "Difference"),
          Command_Item(40123, "Average"),        Command_Item(40141, "Shift"),
          Command_Item(40158, "Playing"),        Command_Item(40020, "Fourier filtering")};
}

std::vector<kit::Menu_Item_Resource> Graphs_Menu() {
  return {Command_Item(40027, "Graph 2D"),          Command_Item(40226, "Graph 2D (Log-Scale)"),
          Command_Item(40028, "Graph 3D"),          Command_Item(40031, "Graph 2D Contour"),
          Command_Item(40227, "Graph 2D Contour (Log-Scale)"), Command_Item(40125, "Graph 3D Surface"),
          Command_Item(40022, "OpenGL 3D model")};
}

std::vector<kit::Menu_Item_Resource> Calculations_Menu() {
  return {Popup_Item("Profile fitting",
                     {Command_Item(40095, "Enable"), Command_Item(40099, "Disabled"),
                      Command_Item(40194, "Auto detection"), Command_Item(40146, "Clear all"),
                      Command_Item(40150, "Start/Repeat Refinement"), Command_Item(40224, "Load PIK/NEW file"),
                      Command_Item(40225, "Edit PIK-file")}),
          Popup_Item("Peak detection",
                     {Command_Item(40096, "Enable"), Command_Item(40097, "Disabled"),
                      Command_Item(40092, "Auto detection"), Command_Item(40180, "Satellites detection"),
                      Command_Item(40147, "Clear all"), Command_Item(40093, "Insert peak"),
                      Command_Item(40094, "Delete peak")}),
          Popup_Item("Background",
                     {Command_Item(40138, "Enable"), Command_Item(40139, "Disabled"),
                      Command_Item(40159, "Auto detection"), Command_Item(40148, "Clear all"),
                      Command_Item(40144, "Insert point"), Command_Item(40145, "Delete point"),
                      Command_Item(40002, "Save background")}),
          Command_Item(40154, "HKL Gen")};
}

std::vector<kit::Menu_Item_Resource> Applications_Menu() {
  return {Command_Item(Cmd_Run_Refinement, "Run Kestrane")};
}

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

kit::Dialog_Resource Format_Dialog() {
  kit::Dialog_Resource d{Dialog_Format, "Format of the data file", 360, 460, {}};
  d.Fields.push_back(Field(1001, Field_Kind::Group_Box, "Format of data file:"));
  const std::array<const char*, 15> captions{
      "Free Format (Inst. 0)",        "Belsk, Dovex (Inst. 3)", "NLS (Inst. 4)",
      "Yarsk, NewBelsk, Dovex (Inst. 5)", "Cadro, Ombrel, Zelmo (Inst. 6)", "Old: Abrel (Inst. 1)",
      "DMC, HRPT PSI (Inst.8)",       "SOCABIM (Inst. 9)",      "XYSIGMA (Inst. 10)",
      "GSAS (CW)",                    "GSAS (TOF)  (Inst. 12)", "PANALYTICAL (Inst. 13)",
      "Variable Time (Inst. 11)",     "ISIS (Inst. 14)",        "CIF - File"};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    d.Fields.push_back(Field(Format_Buttons[i], Field_Kind::Radio, captions[i]));
    d.Fields.back().Group = 1;
  }
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

kit::Field_Resource Real_Field(int32_t id, const std::string& caption, const std::string& format) {
  kit::Field_Resource f = Field(id, Field_Kind::Real, caption);
  f.Format = format;
  return f;
}

kit::Dialog_Resource Constants_Dialog(int32_t id, const std::string& title, int32_t grid,
                                      std::vector<kit::Field_Resource> values, const std::string& column2,
                                      const std::string& column3) {
  kit::Dialog_Resource d{id, title, 520, 420, {}};
  kit::Field_Resource g = Field(grid, Field_Kind::Grid);
  g.Columns = {kit::Column("File name", kit::Cell_Kind::Text), kit::Column(column2, kit::Cell_Kind::Real, "F12.5"),
               kit::Column(column3, kit::Cell_Kind::Real, "F12.5")};
  g.Rows = 1;
  d.Fields.push_back(g);
  for (kit::Field_Resource& f : values) d.Fields.push_back(f);
  d.Fields.push_back(Field(1328, Field_Kind::Push_Button, "Set all"));
  d.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  d.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return d;
}

kit::Dialog_Resource Graphic_Format_Dialog() {
  kit::Dialog_Resource d{Dialog_Graphic_Format, "Select Graphic Format File", 360, 300, {}};
  const std::array<std::pair<int32_t, const char*>, 6> choices{
      {{Radio_PostScript, "PostScript (PS)"},
       {Radio_SVG, "Scalable Vector Graphics (SVG)"},
       {Radio_Bitmap, "BMP, PCX or PNG"},
       {Radio_DXF, "Autocad (DXF)"},
       {Radio_CGM, "Computer Graphics Metafile (CGM)"},
       {Radio_Metafile, "Windows Metafile (XMF, EMF)"}}};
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

kit::Dialog_Resource Sequential_Dialog() {
  kit::Dialog_Resource d{Dialog_Sequential, "Sequential mode of Kestrane:", 460, 420, {}};
  d.Fields.push_back(Field(Seq_Code, Field_Kind::Text, "Enter PCR filename :"));
  d.Fields.push_back(Field(Seq_Select_Pcr, Field_Kind::Push_Button, "Select PCR file"));
  d.Fields.push_back(Field(Seq_Data_Code, Field_Kind::Text, "Data file code [.ext] :"));
  for (const auto& [id, label] : {std::pair{Seq_First, "Enter first number :"}, std::pair{Seq_Last, "Enter last number :"}}) {
    kit::Field_Resource f = Field(id, Field_Kind::Spin, label);
    f.Min = 1;
    f.Max = 2147483647;
    d.Fields.push_back(f);
  }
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
  for (int32_t b : {Player_Play, Player_Pause, Player_First, Player_Step, Player_Close})
    d.Fields.push_back(Field(b, Field_Kind::Push_Button));
  kit::Field_Resource speed = Field(Player_Speed, Field_Kind::Track_Bar, "Speed");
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

const std::vector<kit::Icon_Resource> Icons = {
#include "programs/zorvek/shell/icons.inc"
};

}  // namespace

kit::Resources_Type Zorvek_Resources() {
  kit::Resources_Type r;
  r.Menus.push_back({Main_Menu,
                     {Popup_Item("File", File_Menu()), Popup_Item("Profiles", Profiles_Menu()),
                      Popup_Item("Graphs", Graphs_Menu()), Popup_Item("Calculations", Calculations_Menu()),
                      Popup_Item("X space", XSpace_Menu()), Popup_Item("Ext. Applications", Applications_Menu())}});
  r.Dialogs.push_back(Format_Dialog());
  r.Dialogs.push_back(Constants_Dialog(Dialog_Convert_Lambda, "Convert Xspace", 1305,
                                       {Real_Field(1327, "Set wavelength", "F12.4")}, "Lambda1", "Lambda2"));
  r.Dialogs.push_back(Constants_Dialog(Dialog_Convert_Dtt, "Convert Xspace from TOF", 1318,
                                       {Real_Field(1306, "dtt1", "F8.2"), Real_Field(1307, "dtt2", "F8.4")}, "dtt1",
                                       "dtt2"));
  kit::Dialog_Resource lambda{Dialog_Set_Lambda, "Set lambda to...", 360, 160, {}};
  lambda.Fields.push_back(Field(1315, Field_Kind::Text, "Filename :"));
  lambda.Fields.push_back(Real_Field(1314, "Lambda :", "F10.5"));
  lambda.Fields.back().Real_Min = 0.0;
  lambda.Fields.back().Real_Max = 50.0;
  lambda.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  lambda.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  r.Dialogs.push_back(lambda);
  kit::Dialog_Resource dtt{Dialog_Set_Dtt, "Set dtt1/dtt2 to...", 360, 180, {}};
  dtt.Fields.push_back(Field(1315, Field_Kind::Text, "Filename :"));
  dtt.Fields.push_back(Real_Field(1316, "dtt1 :", "F12.4"));
  dtt.Fields.push_back(Real_Field(1317, "dtt2 :", "F12.6"));
  dtt.Fields.push_back(Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  dtt.Fields.push_back(Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  r.Dialogs.push_back(dtt);
  r.Dialogs.push_back(Graphic_Format_Dialog());
  r.Dialogs.push_back(Hardcopy_Dialog());
  r.Toolbars.push_back({QV_Toolbar,
                        {{Cmd_QV_Folder, "qv_folder", "Select the directory to view"},
                         {0, "", ""},
                         {Cmd_QV_Previous, "qv_previous", "Previous file"},
                         {Cmd_QV_Next, "qv_next", "Next file"},
                         {0, "", ""},
                         {Cmd_QV_To_Main, "qv_to_main", "Set PRF file to Main Window"},
                         {0, "", ""},
                         {Cmd_QV_Close, "qv_close", "Close QuickView PRF window"}}});
  kit::Dialog_Resource scan{Dialog_QV_Scan, "Analizing directory for PRF files", 360, 100, {}};
  scan.Fields.push_back(Field(QV_Progress, Field_Kind::Progress));
  r.Dialogs.push_back(scan);
  r.Dialogs.push_back(Show_Dialog());
  r.Dialogs.push_back(Player_Dialog());
  r.Dialogs.push_back(Sequential_Dialog());
  r.Icons = Icons;
  return r;
}

}  // namespace zv
