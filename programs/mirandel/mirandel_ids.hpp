// mirandel_ids.hpp
// The numbers of mirandel's resources: its menu, toolbar and commands, the Input Data
// dialog with its eight pages and their fields, and the small dialogs of a run.
#pragma once
#include <array>
#include <cstdint>

namespace mv {

inline constexpr int32_t Main_Menu = 30001;
inline constexpr int32_t Main_Toolbar = 30101;

// Commands of the menu and toolbar.
inline constexpr int32_t Cmd_New = 40025;
inline constexpr int32_t Cmd_Open = 40026;
inline constexpr int32_t Cmd_Save = 40027;
inline constexpr int32_t Cmd_Print_File = 40028;
inline constexpr int32_t Cmd_Exit = 40007;
inline constexpr int32_t Cmd_Edit_Menu = 40011;
inline constexpr int32_t Cmd_Title = 40010;
inline constexpr int32_t Cmd_Data_Files = 40017;
inline constexpr int32_t Cmd_Cell = 40013;
inline constexpr int32_t Cmd_Space_Group = 40014;
inline constexpr int32_t Cmd_Atoms = 40009;
inline constexpr int32_t Cmd_List_Info = 40019;
inline constexpr int32_t Cmd_Fourier_Procedure = 40015;
inline constexpr int32_t Cmd_Reflections = 40012;
inline constexpr int32_t Cmd_Scan_Peaks = 40020;
inline constexpr int32_t Cmd_Calculations_Menu = 40021;
inline constexpr int32_t Cmd_Fourier_Program = 40005;
inline constexpr int32_t Cmd_Output_Fourier = 40008;
inline constexpr int32_t Cmd_Plot = 40022;
inline constexpr int32_t Cmd_Help = 40029;
inline constexpr int32_t Cmd_About = 40016;
inline constexpr int32_t Cmd_Quit = 40024;
/// The push button of a help request.
inline constexpr int32_t Help_Button = 9;

// Dialog 116, Input Data, and its pages.
inline constexpr int32_t Input_Dialog = 116;
inline constexpr int32_t Title_Group = 1146;
inline constexpr int32_t Title_Field = 1147;
inline constexpr int32_t Input_Tabs = 1002;
inline constexpr int32_t Page_Files_Id = 102;
inline constexpr int32_t Page_Cell_Id = 103;
inline constexpr int32_t Page_Group_Id = 104;
inline constexpr int32_t Page_Output_Id = 105;
inline constexpr int32_t Page_Fourier_Id = 106;
inline constexpr int32_t Page_Peaks_Id = 109;
inline constexpr int32_t Page_Reflections_Id = 115;
inline constexpr int32_t Page_Atoms_Id = 118;
/// The pages in the order of the tab control, which is also the order they are run in.
inline constexpr std::array<int32_t, 8> Page_Order = {Page_Files_Id,   Page_Cell_Id,  Page_Group_Id,
                                                      Page_Fourier_Id, Page_Atoms_Id, Page_Reflections_Id,
                                                      Page_Peaks_Id,   Page_Output_Id};
/// The Input Data dialog opened from Title, without a page of its own.
inline constexpr int32_t Title_Page = -1;

// Page 102, Data Files.
inline constexpr int32_t Code_Field = 1028;
inline constexpr int32_t Work_Dir_Field = 1078;
inline constexpr int32_t Change_Dir_Button = 1082;
inline constexpr int32_t Binary_Check = 1063;
inline constexpr int32_t Output_File_Field = 1049;
// Page 103, Cell Parameters: a, b, c, alpha, beta, gamma.
inline constexpr std::array<int32_t, 6> Cell_Fields = {1008, 1009, 1010, 1011, 1012, 1013};
// Page 104, Space Group.
inline constexpr int32_t Number_Radio = 1021;
inline constexpr int32_t Number_Field = 1020;
inline constexpr int32_t HM_Radio = 1022;
inline constexpr int32_t HM_List = 1017;
inline constexpr int32_t Hall_Radio = 1023;
inline constexpr int32_t Hall_List = 1018;
// Page 105, Output Information.
inline constexpr int32_t List_Atoms_Check = 1064;
inline constexpr int32_t Geometry_Check = 1118;
inline constexpr int32_t Dist_Min_Field = 1119;
inline constexpr int32_t Dist_Max_Field = 1122;
inline constexpr int32_t Angle_Max_Field = 1126;
// Page 106, Fourier Calculations.
inline constexpr int32_t Synthesis_Group = 1148;
inline constexpr int32_t Synthesis_List = 1016;
inline constexpr int32_t F000_Field = 1014;
inline constexpr int32_t Scale_Field = 1015;
inline constexpr int32_t Grid_Group = 1151;
inline constexpr int32_t Automatic_Radio = 1019;
inline constexpr int32_t User_Grid_Radio = 1024;
inline constexpr std::array<int32_t, 3> Grid_Fields = {1025, 1026, 1027};
// Page 109, Search Peaks.
inline constexpr int32_t Scan_Check = 1031;
inline constexpr int32_t Peaks_Number_Field = 1030;
inline constexpr int32_t Peaks_File_Field = 1123;
// Page 115, Reflections.
inline constexpr int32_t Refl_File_Field = 1050;
inline constexpr int32_t Browse_Button = 1271;
inline constexpr int32_t Columns_Group = 1152;
/// h, k, l, Fo, Fc, SFo, Ph, A, B.
inline constexpr std::array<int32_t, 9> Column_Fields = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};
inline constexpr int32_t Limits_Group = 1153;
inline constexpr int32_t S_Min_Field = 1077;
inline constexpr int32_t S_Max_Field = 1149;
inline constexpr int32_t Sigma_Field = 1150;
// Page 118, Atoms List.
inline constexpr int32_t No_Atoms_Radio = 1003;
inline constexpr int32_t Atom_File_Radio = 1004;
inline constexpr int32_t Atom_List_Radio = 1005;
inline constexpr int32_t Atom_File_Field = 1006;
inline constexpr int32_t Atom_Count_Field = 1268;
inline constexpr int32_t Atom_Grid = 1007;
/// The rows the grid and the number field offer; a job that brings more grows both.
inline constexpr int32_t Grid_Atoms = 800;

// Dialog 107: the note shown while fourier runs.
inline constexpr int32_t Running_Dialog = 107;
inline constexpr int32_t Running_Label = 1001;
// The options of printing a text file.
inline constexpr int32_t Print_Dialog = 130;
inline constexpr int32_t Print_File_Label = 1201;
inline constexpr int32_t Print_Keep_Field = 1202;

// The map view: its two toolbars and commands.
inline constexpr int32_t View_Toolbar_1 = 30102;
inline constexpr int32_t View_Toolbar_2 = 30103;
inline constexpr int32_t Cmd_Contour_2d = 40072;
inline constexpr int32_t Cmd_Fill_Contour_2d = 40074;
inline constexpr int32_t Cmd_Contour_3d = 40075;
inline constexpr int32_t Cmd_Isosurface = 40076;
inline constexpr int32_t Cmd_Perspective = 40034;
inline constexpr int32_t Cmd_Layer_Up = 40036;
inline constexpr int32_t Cmd_Layer_Down = 40037;
inline constexpr int32_t Cmd_Add_Layers = 40048;
inline constexpr int32_t Cmd_Simulation = 40004;
inline constexpr int32_t Cmd_Pointer = 40030;
inline constexpr int32_t Cmd_Atoms_On = 40032;
inline constexpr int32_t Cmd_Print_View = 40040;
inline constexpr int32_t Cmd_Metafile = 40041;
inline constexpr int32_t Cmd_PostScript = 40042;
inline constexpr int32_t Cmd_Ascii = 40043;
inline constexpr int32_t Cmd_Initialize = 40044;
inline constexpr int32_t Cmd_Exit_View = 40033;
inline constexpr int32_t Cmd_Limits = 40035;
inline constexpr int32_t Cmd_Plane = 40038;
inline constexpr int32_t Cmd_Levels = 40047;
inline constexpr int32_t Cmd_View_Perspective = 40006;
inline constexpr int32_t Cmd_Legends = 40049;
inline constexpr int32_t Cmd_Background = 40002;
inline constexpr int32_t Cmd_Foreground = 40003;
/// The buttons greyed in the iso-surface mode.
inline constexpr std::array<int32_t, 11> Mode_4_Greyed = {Cmd_Perspective, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Add_Layers,
                                                          Cmd_Simulation,  Cmd_Pointer,  Cmd_Atoms_On,   Cmd_Ascii,
                                                          Cmd_Legends,     Cmd_Plane,    Cmd_Foreground};

// Dialog 101, the plane through three points.
inline constexpr int32_t Plane_Dialog = 101;
inline constexpr std::array<int32_t, 3> Plane_Point_Fields = {1095, 1096, 1097};
inline constexpr int32_t Plane_Radius_Field = 1059;

// Dialogs 110, the limits of the map, and 108, the layer sums.
inline constexpr int32_t Limits_Dialog_Id = 110;
inline constexpr std::array<int32_t, 6> Limit_Fields = {1071, 1074, 1072, 1075, 1073, 1076};  // x min, x max, ...
inline constexpr int32_t Layers_Dialog_Id = 108;
inline constexpr int32_t Sum_From_Field = 1115;
inline constexpr int32_t Sum_To_Field = 1173;
inline constexpr int32_t Sum_All_Radio = 1098;
inline constexpr int32_t Sum_Positive_Radio = 1099;
inline constexpr int32_t Sum_Negative_Radio = 1100;

// Dialog 114, the contour levels; 112, their colour set; 117, their line styles.
inline constexpr int32_t Levels_Dialog_Id = 114;
inline constexpr int32_t Levels_Count_Field = 1088;
inline constexpr int32_t Levels_Density_Radio = 1179;
inline constexpr int32_t Levels_Sigma_Radio = 1180;
inline constexpr int32_t Levels_Min_Field = 1089;
inline constexpr int32_t Levels_Max_Field = 1090;
inline constexpr int32_t Levels_Step_Field = 1183;
inline constexpr int32_t Levels_Colours_Button = 1243;
inline constexpr int32_t Levels_Style_Button = 1244;
inline constexpr int32_t Colours_Dialog_Id = 112;
inline constexpr int32_t Set_1_Radio = 1198;
inline constexpr int32_t Set_2_Radio = 1221;
inline constexpr int32_t Set_User_Radio = 1242;
inline constexpr int32_t First_Colour_Field = 1222;  // 1222 .. 1241, levels 1 .. 20
inline constexpr int32_t Set_1_Picture = 1196;
inline constexpr int32_t Set_2_Picture = 1197;
inline constexpr int32_t Styles_Dialog_Id = 117;
inline constexpr int32_t Style_Level_Field = 1246;
inline constexpr int32_t Style_Width_Field = 1245;
inline constexpr std::array<int32_t, 4> Style_Radios = {1247, 1248, 1249, 1250};  // Solid, Dots, Dashes, Dot/Dash
inline constexpr int32_t Style_Finish_Button = 1254;

// Dialog 113, About.
inline constexpr int32_t About_Dialog = 113;
inline constexpr int32_t About_Title_Label = 1057;
inline constexpr int32_t About_Version_Label = 1033;
inline constexpr int32_t About_Date_Label = 1058;
inline constexpr int32_t About_Authors_Group = 1034;

// Dialogs 120, the iso-surface level, and 121, the iso-surface box.
inline constexpr int32_t Iso_Level_Dialog = 120;
inline constexpr int32_t Iso_Sigma_Field = 1256;
inline constexpr int32_t Iso_Box_Dialog = 121;
inline constexpr std::array<int32_t, 3> Iso_Centre_Fields = {1261, 1262, 1263};
inline constexpr int32_t Iso_Range_Field = 1260;

}  // namespace mv
