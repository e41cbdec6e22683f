// resources.hpp
// The toolbar's resources: its menu and tool bar, the dialogs of its commands, and the
// numbers by which the code addresses them.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/resources.hpp"

namespace kb {

inline constexpr int32_t Main_Menu = 30001;
inline constexpr int32_t Main_Toolbar = 30101;
/// The buttons of the tool bar in their order (0: a bar between groups) with their tooltips;
/// the three buttons of the external programs get theirs from the settings.
const std::vector<std::pair<int32_t, const char*>>& Toolbar_Buttons();

// Dialogs.
inline constexpr int32_t Dimension_Dialog = 101;
inline constexpr int32_t About_Box = 102;
inline constexpr int32_t Script_Dialog = 103;
inline constexpr int32_t Builder_Dialog_Id = 104;
inline constexpr int32_t Buffer_Dialog = 106;
inline constexpr int32_t Settings_Dialog_Id = 108;

// Dialog 101: the four limits and the window fraction.
inline constexpr int32_t Dim_Max_Point = 1048;
inline constexpr int32_t Dim_Max_Reflx = 1049;
inline constexpr int32_t Dim_Max_Param = 1050;
inline constexpr int32_t Dim_Max_Overl = 1051;
inline constexpr int32_t Dim_Shorten = 1052;
inline constexpr int32_t Dim_File = 1128;  ///< where OK writes the file

// Dialog 102.
inline constexpr int32_t About_Version = 1021;
inline constexpr int32_t About_Credit = 1022;
inline constexpr int32_t About_Date = 1023;

// Dialog 103.
inline constexpr int32_t Script_Name = 1046;
inline constexpr int32_t Script_Browse = 1047;

// Dialog 104: the phase source and five pattern rows.
inline constexpr int32_t Builder_Source = 1056;
inline constexpr int32_t Builder_Source_Browse = 1055;
inline constexpr int32_t Builder_Edit_Buffer = 1057;
inline constexpr int32_t Builder_Include_Path = 1122;
inline constexpr int32_t Builder_No_Path = 1123;
inline constexpr int32_t Builder_Edit_Pcr = 1124;
inline constexpr int32_t Builder_Save = 1108;
/// The fields of one pattern row.
struct Builder_Row_Ids {
  int32_t Label, Irf_Label, Data, Data_Browse, Irf, Irf_Browse, X_Rays, Profile, Irf_Type, Instrument;
};
inline constexpr Builder_Row_Ids Builder_Row[5] = {
    {1008, 1013, 1058, 1059, 1063, 1064, 1060, 1065, 1039, 1109},
    {1009, 1018, 1067, 1069, 1068, 1070, 1071, 1074, 1076, 1110},
    {1010, 1017, 1077, 1079, 1078, 1080, 1081, 1084, 1086, 1112},
    {1025, 1026, 1087, 1089, 1088, 1090, 1092, 1095, 1091, 1114},
    {1027, 1044, 1097, 1099, 1098, 1100, 1102, 1105, 1101, 1116},
};

// Dialog 106.
inline constexpr int32_t Buffer_Patterns = 1119;
inline constexpr int32_t Buffer_Change_Folder = 1118;
inline constexpr int32_t Buffer_Name = 1120;
inline constexpr int32_t Buffer_Full_Path = 1121;
inline constexpr int32_t Buffer_No_Path = 1061;
inline constexpr int32_t Buffer_Edit = 1125;
inline constexpr int32_t Buffer_Create = 1126;
inline constexpr int32_t Buffer_Exit = 1127;

// Dialog 108.
inline constexpr int32_t Set_Editor = 1014;
inline constexpr int32_t Set_Browser = 1015;
inline constexpr int32_t Set_Pdf_Viewer = 1001;
inline constexpr int32_t Set_Ps_Viewer = 1003;
inline constexpr int32_t Set_Vesta = 1053;
inline constexpr int32_t Set_Dysnomia = 1037;
inline constexpr int32_t Set_Prefix = 1045;
inline constexpr int32_t Set_On_Top = 1032;
inline constexpr int32_t Set_Fourier = 1011;
inline constexpr int32_t Set_Z2006 = 1012;
inline constexpr int32_t Set_Win = 1028;
inline constexpr int32_t Set_Vtl = 1029;
inline constexpr int32_t Set_Vesta_Run = 1031;
inline constexpr int32_t Set_Ks2k = 1030;
inline constexpr int32_t Set_Save = 1033;
/// Command and label fields and the browse button of the three tool slots.
inline constexpr int32_t Set_Tool_Command[3] = {1005, 1020, 1024};
inline constexpr int32_t Set_Tool_Label[3] = {1019, 1023, 1027};
inline constexpr int32_t Set_Tool_Browse[3] = {1034, 1035, 1036};

/// The toolbar's resources: menu 30001, tool bar 30101 and dialogs 101 to 108.
const kit::Resources_Type& Kestbar_Resources();

}  // namespace kb
