// dialog_fields.hpp
// The field numbers of the editor's dialogs, a namespace per dialog (or per group of
// dialogs one handler serves): the resource that lays a dialog out and the handler that
// reads it name each field by the same constant, so that the two cannot disagree.
#pragma once
#include <cstdint>

namespace pelquin {

namespace atoms_fields {
// The atom dialogs share numbers for the same role: 1356 for the count, 1269 for refining
// positions and 1509 for refining Biso recur in several namespaces below. Renumbering one in a
// layout leaves the others untouched, so check each namespace on its own.
inline constexpr std::int32_t Id_Count = 1356, Id_Atoms = 1353, Id_Aniso = 1354, Id_Shapes = 1355,
                              Id_Refine_Positions = 1269, Id_Refine_Biso = 1509, Id_Refine_Baniso = 1510;
}  // namespace atoms_fields

namespace background_fields {
inline constexpr std::int32_t Id_Linear = 1198, Id_Cubic = 1199, Id_Count = 1200, Id_Points = 1201, Id_Import = 1506;
// The box has its own number apart from the grids it holds. The grid numbers do not form a run
// (1106, 1197, 1042, 1043), so a grid is reached by its index in the array and not by adding to
// the first number.
inline constexpr std::int32_t Id_Model_Box = 1202;
/// The four grids of six coefficients in the model box.
inline constexpr std::int32_t Coefficient_Grids[4] = {1106, 1197, 1042, 1043};
}  // namespace background_fields

namespace conical_atoms_fields {
// The count and the refine buttons keep the numbers of atoms_fields, but the atoms are field 1360
// here and 1353 there. A handler that mixes the two namespaces would compile and address the wrong
// field.
inline constexpr std::int32_t Id_Count = 1356, Id_Atoms = 1360, Id_Cone = 1440, Id_Refine_Positions = 1269,
                              Id_Refine_Biso = 1509;
}  // namespace conical_atoms_fields

namespace constraints_fields {
// Two dialogs share this namespace: the tabs and the four buttons belong to the constraint
// definitions, Id_Names and Id_Factor to the parameter choice. The tree numbers below do not
// follow the order of the kinds (1446, 1448, 1447, 1445), so the handler finds a tree through a
// table indexed by kind.
inline constexpr std::int32_t Id_Kinds = 1443, Id_New = 1449, Id_Add = 1454, Id_Delete = 1455, Id_Modify = 1453,
                              Id_Names = 1046, Id_Factor = 1444;
/// The parameter tree of each page of constraint kinds.
inline constexpr std::int32_t Id_Global_Tree = 1446, Id_Atom_Tree = 1448, Id_Profile_Tree = 1447, Id_Vector_Tree = 1445;
}  // namespace constraints_fields

namespace further_fields {
inline constexpr std::int32_t Id_Count = 1274, Id_Parameters = 1350;
}  // namespace further_fields

namespace general_fields {
// The three job buttons form a run, 1001 to 1003, while the other fields have unrelated numbers.
inline constexpr std::int32_t Id_Title = 1023, Id_Profile_Job = 1001, Id_Integrated_Job = 1002, Id_Annealing_Job = 1003,
                              Id_Options = 1040, Id_Optimise = 1038;
// The numbers are close together but not a closed run: 1222 is missing because profile_fields uses
// it for Id_Second_Grid, and Id_Anneal is 1285. Loops over these fields need a list of names.
// Id_Accept_Label is a separate field from Id_Accept, so text and value are addressed
// independently.
inline constexpr std::int32_t Id_Algorithm = 1220, Id_Initial = 1223, Id_T_ini = 1221, Id_Anneal = 1285,
                              Id_Accept = 1225, Id_Accept_Label = 1009, Id_NumTemps = 1224, Id_NCyclM = 1226,
                              Id_NumThCyc = 1227, Id_Nsolu = 1217, Id_Num_Ref = 1218, Id_Nscalef = 1219, Id_Seed = 1029,
                              Id_Swap = 1228, Id_Swap_Every = 1229, Id_Switch_Count = 1230, Id_Switch_Grid = 1231;
}  // namespace general_fields

namespace instrument_fields {
// The crossover value and the box named after it are two fields. The box number 1050 also occurs
// in refinement_fields as Id_Relaxation_Box, so it identifies a field only together with its
// dialog.
inline constexpr std::int32_t Id_Law = 1345, Id_Main = 1415, Id_Crossover_Box = 1050, Id_Crossover = 1416;
}  // namespace instrument_fields

namespace intensities_fields {
inline constexpr std::int32_t Id_Cell = 1267, Id_Scales = 1359, Id_Extinction = 1369;
// Each box is numbered one below the field it is named after: 1266 for 1267, 1358 for 1359 and
// 1368 for 1369. In profile_fields 1266 is a field of its own, Id_Factors, whose box is 1265.
inline constexpr std::int32_t Id_Cell_Box = 1266, Id_Scales_Box = 1358, Id_Extinction_Box = 1368;
}  // namespace intensities_fields

namespace irf_fields {
// Id_File_Browse has the same number, 1105, as the browse button in pattern_fields.
inline constexpr std::int32_t Id_File = 1460, Id_File_Browse = 1105, Id_Load = 1459, Id_Save = 1458, Id_Exit = 1486,
                              Id_Title = 1463, Id_Kind = 1488, Id_Tabs = 1131;
inline constexpr std::int32_t Id_Job_List = 1465, Id_Profile_List = 1470, Id_Shape = 1461, Id_Geometry_List = 1499,
                              Id_Geometry_Value = 1500, Id_Points = 1493, Id_Table = 1489;
/// The check box of each keyword block of a resolution file, and the field of its values.
inline constexpr std::int32_t Id_Jobt_Check = 1501, Id_Prof_Check = 1467, Id_Wave_Check = 1466, Id_Thrg_Check = 1502,
                              Id_Geom_Check = 1496, Id_Cthm_Check = 1494, Id_Rkk_Check = 1495, Id_Asym_Check = 1468,
                              Id_Uvw_Check = 1484, Id_Twoth_Check = 1475, Id_Tofrg_Check = 1504, Id_D2tof_Check = 1472,
                              Id_Sigma_Check = 1476, Id_Gamma_Check = 1477, Id_D2tot_Check = 1474,
                              Id_Alfbe_Check = 1478, Id_Alfbt_Check = 1479;
// Fields pair with the check boxes above by name, since no fixed distance links the numbers: Wave
// goes from 1466 to 1469, Uvw from 1484 to 1485 and D2tot from 1474 down to 1462. Jobt, Prof and
// Geom have a check box but no entry here; the job, profile and geometry lists are declared
// further up.
inline constexpr std::int32_t Id_Wave = 1469, Id_Thrg = 1503, Id_Cthm = 1497, Id_Rkk = 1498, Id_Asym = 1471,
                              Id_Uvw = 1485, Id_Twoth = 1481, Id_Tofrg = 1505, Id_D2tof = 1480, Id_Sigma = 1482,
                              Id_Gamma = 1483, Id_D2tot = 1462, Id_Alfbe = 1464, Id_Alfbt = 1473;
}  // namespace irf_fields

namespace magnetic_atoms_fields {
// Id_Moments is 1358 here but 1363 in nuclear_magnetic_atoms_fields, while Id_Magnetic_Label is
// 1406 in both. Code moved between the two handlers must change its namespace along with it.
inline constexpr std::int32_t Id_Count = 1356, Id_Atoms = 1357, Id_Moments = 1358, Id_Other = 1272,
                              Id_Other_Label = 1397, Id_Magnetic_Label = 1406, Id_Refine_Positions = 1269,
                              Id_Refine_Biso = 1509;
}  // namespace magnetic_atoms_fields

namespace microstructure_fields {
// These two fields stand outside the strain and size pages, whose own fields follow in separate
// groups.
inline constexpr std::int32_t Id_Mode = 1413, Id_Main_Tabs = 1208;
// Strain page.
inline constexpr std::int32_t Id_Strain = 1385, Id_Mixing = 1414, Id_Strain_Model = 1310, Id_Strain_Tabs = 1410,
                              Id_Axial = 1247, Id_More = 1398;
// Size page.
inline constexpr std::int32_t Id_Size_Model = 1255, Id_Size_Tabs = 1290, Id_Platelet = 1294, Id_Rules = 1387,
                              Id_General_Size = 1394;
}  // namespace microstructure_fields

namespace mode_atoms_fields {
// Two independent counts live here, vectors (1062, listed in 1065) and modes (1061, listed in
// 1066), besides the usual atom count. There is no Id_Refine_Positions in this namespace;
// Id_Refine_Modes and Id_Fix_Modes act on the modes instead.
inline constexpr std::int32_t Id_Count = 1356, Id_Atoms = 1028, Id_Aniso = 1064, Id_Vector_Count = 1062,
                              Id_Vectors = 1065, Id_Mode_Count = 1061, Id_Modes = 1066, Id_Refine_Biso = 1509,
                              Id_Refine_Baniso = 1510, Id_Refine_Modes = 1060, Id_Fix_Modes = 1063;
}  // namespace mode_atoms_fields

namespace nuclear_magnetic_atoms_fields {
// Atoms, moments and anisotropic values are numbered in a run, 1362 to 1364. The corresponding
// Id_Atoms and Id_Aniso of atoms_fields are 1353 and 1354.
inline constexpr std::int32_t Id_Count = 1356, Id_Atoms = 1362, Id_Moments = 1363, Id_Aniso = 1364,
                              Id_Refine_Positions = 1269, Id_Refine_Biso = 1509, Id_Refine_Baniso = 1510,
                              Id_Magnetic_Label = 1406;
}  // namespace nuclear_magnetic_atoms_fields

namespace output_fields {
// The tabs for patterns and phases are declared here, while the fields on the pages themselves are
// in output_pages_fields. A handler for this dialog therefore needs both namespaces.
inline constexpr std::int32_t Id_Pcr_Update = 1016, Id_Classical = 1299, Id_Sym = 1018, Id_Summary = 1019,
                              Id_Cif = 1020, Id_Pages = 1550, Id_Pattern_Tabs = 1552, Id_Phase_Tabs = 1553;
}  // namespace output_fields

namespace output_pages_fields {
// General page.
inline constexpr std::int32_t Id_Last_Cycle = 1031, Id_Matrix = 1032, Id_Listing = 1514, Id_Simulated = 1515,
                              Id_Goodness = 1516;
// Pattern pages.
inline constexpr std::int32_t Id_Background_File = 1517, Id_Fourier = 1518, Id_Reflections = 1519,
                              Id_Profile_File = 1520, Id_Calculated = 1521, Id_Reflection_List = 1525, Id_Plot = 1526;
// Phase pages.
inline constexpr std::int32_t Id_Drawing = 1523, Id_Overlapped = 1513, Id_Geometry = 1524, Id_Atoms_File = 1522,
                              Id_Geometry_Label = 1028, Id_Bond_Valence_Label = 1029;
}  // namespace output_pages_fields

namespace pattern_fields {
// Several dialogs share this namespace. The limits have labels with numbers of their own, 1098 and
// 1130, apart from the values 1165 and 1166, so a label can be changed without touching the value.
inline constexpr std::int32_t Id_Data_Tabs = 1441, Id_File_Name = 1099, Id_Lambda1 = 1159, Id_Lambda2 = 1160,
                              Id_Ratio = 1161, Id_Anode = 1207, Id_Shape = 1107, Id_Codefil_Shp = 1286,
                              Id_Global_Shp = 1288, Id_Two_Theta = 1162, Id_Tof_Unit = 1163, Id_Energy = 1164,
                              Id_Min_Label = 1098, Id_Max_Label = 1130, Id_Thmin = 1165, Id_Thmax = 1166,
                              Id_Step = 1167, Id_Wdt = 1168, Id_Psd = 1169;
/// The browse button beside a file name (data file, resolution file, background file).
inline constexpr std::int32_t Id_File_Browse = 1105;
/// The radio buttons of the data formats and of the kinds of data.
inline constexpr std::int32_t Id_Format_Abrel_Old = 1100, Id_Format_Abrel = 1101, Id_Format_Belsk_Old = 1102,
                              Id_Format_Belsk = 1142, Id_Format_Eskor = 1143, Id_Format_Psi = 1144,
                              Id_Format_Free = 1145, Id_Format_Two_Axis = 1146, Id_Format_Gsas = 1147,
                              Id_Format_Socabim = 1148, Id_Format_Brookhaven = 1149, Id_Format_Dbws = 1150,
                              Id_Format_Variable_Time = 1151, Id_Format_Xy_Sigma = 1152, Id_Format_Xcelerator = 1170,
                              Id_Format_Isis = 1171;
// The six buttons run in a fixed order, and each calculation job is three above its counterpart:
// 1153 and 1156 for X-rays. phases_fields keeps the same order from 1301 on, so a button there is
// this number plus 148.
inline constexpr std::int32_t Id_Job_Xray = 1153, Id_Job_Neutron = 1154, Id_Job_Neutron_Tof = 1155,
                              Id_Job_Xray_Calculation = 1156, Id_Job_Neutron_Calculation = 1157,
                              Id_Job_Neutron_Tof_Calculation = 1158;
// The choices for the resolution file are not a run: none is 1108, a file 1185, and the two
// time-of-flight choices 1298 and 1299. Find the chosen one by comparing names, not by subtracting
// a first number.
inline constexpr std::int32_t Id_Geometry_Combo = 1114, Id_Irf_None = 1108, Id_Irf_File = 1185, Id_Irf_Tof = 1298,
                              Id_Irf_Tof_D = 1299, Id_Sent0 = 1183, Id_Rpolarz_Label = 1184, Id_Rpolarz = 1095,
                              Id_Cthm = 1096, Id_MuR = 1036, Id_AsyLim = 1037, Id_Iabscor = 1109;
/// The radio buttons of the resolution kinds 1 to 4 and -1 (a table of widths).
inline constexpr std::int32_t Id_Irf_1 = 1295, Id_Irf_2 = 20001, Id_Irf_3 = 1296, Id_Irf_4 = 20002, Id_Irf_Table = 1297;
/// The radio buttons of the correction file and of the preferred-orientation model.
inline constexpr std::int32_t Id_Correction_None = 1291, Id_Correction_Linear = 1292, Id_Correction_Empirical = 1293,
                              Id_Orientation_Toraya = 1110, Id_Orientation_March = 1187,
                              Id_Orientation_Multiaxial = 1188, Id_Orientation_Numeric = 1189;
/// The boxes that hold each of the two groups, so that each shows its own choice.
inline constexpr std::int32_t Id_Correction_Box = 1620, Id_Orientation_Box = 1621;
// Some numbers repeat inside this namespace: 1188 and 1189 are also orientation buttons and 1297
// is also Id_Irf_Table. The right dialog must be selected before a field is read or written, and
// two such names cannot be labels of one switch, because equal case values do not compile.
inline constexpr std::int32_t Id_Total_Sets = 1188, Id_Analytic = 1189, Id_Analytic_Rows = 1186,
                              Id_Analytic_Grid = 1193, Id_Tabulated = 1192, Id_Tabulated_Sets = 1297,
                              Id_Tabulated_Grid = 1194;
// The background kinds start at 1067 and continue from 1070 to 1077. The numbers between, 1068 and
// 1069, belong to profile_fields, so counting up from Id_Polynomial would hit foreign fields.
inline constexpr std::int32_t Id_Polynomial = 1067, Id_Polynomial_12 = 1070, Id_Debye = 1071, Id_Cosine = 1072,
                              Id_Fourier = 1073, Id_File = 1074, Id_Linear = 1075, Id_Splines = 1076,
                              Id_Chebychev = 1077, Id_Bkpos = 1180, Id_Window = 1112, Id_Background_File = 1178,
                              Id_Region_Count = 1181, Id_Regions = 1182;
}  // namespace pattern_fields

namespace patterns_fields {
// This namespace differs from pattern_fields by one letter and has other numbers: the data file is
// Id_Data_File, 1022, here and Id_File_Name, 1099, there.
inline constexpr std::int32_t Id_Position = 1035, Id_Weight = 1132, Id_Data_File = 1022, Id_Background = 1133,
                              Id_Excluded = 1134, Id_Geometry = 1039, Id_Scattering = 1129;
}  // namespace patterns_fields

namespace phases_fields {
// Id_Automatic is 1205 here and 1246 in symmetry_fields. If both namespaces were opened with using
// directives in one scope, the bare name would be ambiguous and would not compile, so qualify it.
inline constexpr std::int32_t Id_Name = 1239, Id_Kind = 1270, Id_Atz = 1268, Id_Automatic = 1205, Id_By_User = 1206,
                              Id_Contribution = 1283, Id_Symmetry = 1232;
// Id_Codefil and Id_Global have the numbers that pattern_fields calls Id_Codefil_Shp and
// Id_Global_Shp, 1286 and 1288. The labels for the second and third Rmu values are numbered three
// above their fields, 1317 for 1314 and 1318 for 1315; the first value has no label constant.
inline constexpr std::int32_t Id_Contribution_Tabs = 1170, Id_Contributes = 1300, Id_Shape = 1307, Id_Codefil = 1286,
                              Id_Global = 1288, Id_List = 1308, Id_More = 1568, Id_Brindley = 1309, Id_Rmua = 1313,
                              Id_Rmub = 1314, Id_Rmuc = 1315, Id_Label_B = 1317, Id_Label_C = 1318;
/// The radio buttons of the kind of data of a phase in a pattern.
inline constexpr std::int32_t Id_Job_Xray = 1301, Id_Job_Neutron = 1302, Id_Job_Neutron_Tof = 1303,
                              Id_Job_Xray_Calculation = 1304, Id_Job_Neutron_Calculation = 1305,
                              Id_Job_Neutron_Tof_Calculation = 1306;
}  // namespace phases_fields

namespace profile_fields {
// The boxes at the end are numbered one below their fields, 1265 for Id_Factors and 1377 for
// Id_Cell. Id_Pages, 1441, is also Id_Data_Tabs in pattern_fields.
inline constexpr std::int32_t Id_Factors = 1266, Id_Cell = 1378, Id_Pages = 1441, Id_Fwhm = 1381, Id_Shape = 1380,
                              Id_Second = 1104, Id_Second_Grid = 1222, Id_Axial = 1383, Id_Asym = 1382,
                              Id_Asym_More = 1384, Id_Pref = 1068, Id_Axes_Count = 1511, Id_Steps = 1512,
                              Id_Axes = 1069, Id_Factors_Box = 1265, Id_Cell_Box = 1377;
}  // namespace profile_fields

namespace refinement_fields {
// The four relaxation factors fill 1052 to 1055, but not in the order declared: Id_R_pr is 1053
// and Id_R_an is 1054. A loop counting up from Id_R_at would meet them as at, pr, an, gl, so use
// the names.
inline constexpr std::int32_t Id_Cycles = 1045, Id_Eps = 1049, Id_R_at = 1052, Id_R_an = 1054, Id_R_pr = 1053,
                              Id_R_gl = 1055, Id_Criterion = 1041, Id_Bragg_Excluded = 1059, Id_First_Cycle = 1212,
                              Id_Each_Cycle = 1213, Id_Pattern_Tabs = 1051, Id_Phase_Tabs = 1093,
                              Id_Relaxation_Box = 1050, Id_Reordering_Box = 1214;
// Pattern pages.
inline constexpr std::int32_t Id_Least_Squares = 1209, Id_Likelihood = 1210, Id_Unit_Weights = 1211,
                              Id_Reduction = 1094, Id_Background = 1125, Id_Instrumental = 1127,
                              Id_Microabsorption = 1126, Id_Weighting_Box = 1208;
// Phase pages.
inline constexpr std::int32_t Id_Atoms = 1034, Id_Vectors = 1273, Id_Profile = 1271, Id_Microstructure = 1346,
                              Id_Shifts = 1383, Id_Further = 1396, Id_Pattern_Radio = 1189;
// Propagation vectors and micro-absorption.
inline constexpr std::int32_t Id_Vector_Count = 1347, Id_Minus_K = 1348, Id_Vector_Grid = 1349, Id_Micro_Active = 1344,
                              Id_Micro_Grid = 1103;
}  // namespace refinement_fields

namespace restraints_fields {
// Each kind of restraint has a field and a grid, matched by name. The numbers run opposite ways
// for two of them: distances 1256 and angles 1257, but their grids 1320 and 1319. An offset that
// works for one kind fails for the next.
inline constexpr std::int32_t Id_Tabs = 1508, Id_Relations = 1214, Id_Relation_Grid = 1215, Id_Linear = 1371,
                              Id_Linear_Grid = 1427, Id_Phase = 1507, Id_Phase_Name = 1254, Id_Distances = 1256,
                              Id_Distance_Grid = 1320, Id_Angles = 1257, Id_Angle_Grid = 1319, Id_Moments = 1258,
                              Id_Moment_Grid = 1261;
}  // namespace restraints_fields

namespace rigid_atoms_fields {
// Free atoms and rigid blocks are counted separately, so the single Id_Count of the other atom
// dialogs does not exist here. The refine buttons keep the shared numbers 1269 and 1509.
inline constexpr std::int32_t Id_Free_Count = 1411, Id_Free = 1361, Id_Block_Count = 1409, Id_Blocks = 1407,
                              Id_Internal = 1408, Id_Z_Matrix = 1311, Id_Refine_Positions = 1269, Id_Refine_Biso = 1509;
}  // namespace rigid_atoms_fields

namespace shifts_fields {
// Id_Shifts is 1259 here, but the same name in refinement_fields is 1383, a different field. The
// box is numbered one below the field, 1258, which restraints_fields uses for Id_Moments.
inline constexpr std::int32_t Id_In_Use = 1386, Id_Shifts = 1259, Id_Pages = 1204, Id_Axis = 1260, Id_Rules = 1277,
                              Id_Shift_Box = 1258;
}  // namespace shifts_fields

namespace symmetry_fields {
// Three counts go with three grids, and only the first pair is adjacent: 1240 with 1241 for the
// magnetic operators, then 1249 with 1242 for the displacements and 1251 with 1243 for the basis.
// Pair them by name when adding or moving a field.
inline constexpr std::int32_t Id_Symbol = 1233, Id_Mode = 1236, Id_Automatic = 1246, Id_Tabs = 1216, Id_Laue = 1235,
                              Id_Nsym = 1234, Id_Centric = 1238, Id_Operator_Cells = 1237, Id_Inversion = 1248,
                              Id_Magnetic_Count = 1240, Id_Magnetic_Grid = 1241, Id_Displacement_Count = 1249,
                              Id_Displacement = 1242, Id_Irreps = 1250, Id_Basis_Count = 1251, Id_Complex = 1252,
                              Id_Basis = 1243, Id_Indicators = 1244;
}  // namespace symmetry_fields

}  // namespace pelquin
