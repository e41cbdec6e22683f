// checker_window.hpp
// The window of the space-group checker: start-up, the command line and its instruction
// file, dialog 102 with its commands (Browse, Run, Exit, Help, the format list), and the
// check run from it, whose report goes to the Info Window and to the .spg file.
#pragma once
#include <cstdint>

#include "kit/resources.hpp"
#include "programs/grivane/grivane.hpp"

namespace gv {

// Dialog 102 and its controls. The labels of the edit fields are their captions.
inline constexpr int32_t Dialog_Checker = 102;
inline constexpr int32_t Id_Help = 9;
inline constexpr int32_t Id_General_Box = 1007;
inline constexpr int32_t Id_Code_Name = 1008;
inline constexpr int32_t Id_Title = 1018;
inline constexpr int32_t Id_Cell = 1020;
inline constexpr int32_t Id_Wavelength = 1022;
inline constexpr int32_t Id_System = 1005;
inline constexpr int32_t Id_Centring = 1006;
inline constexpr int32_t Id_File_Box = 1001;
inline constexpr int32_t Id_Reflection_File = 1002;
inline constexpr int32_t Id_Browse = 1003;
inline constexpr int32_t Id_Format = 1024;
inline constexpr int32_t Id_Setting_Box = 1014;
inline constexpr int32_t Id_Threshold = 1012;
inline constexpr int32_t Id_Sigma = 1027;
inline constexpr int32_t Id_Max_Angle = 1010;
inline constexpr int32_t Id_Fwhm = 1015;
inline constexpr int32_t Id_Run = 1028;
inline constexpr int32_t Id_Exit = 1029;

/// Entries of the format list, from 1.
inline constexpr int32_t Format_Shelx = 1, Format_Free = 2, Format_Cif = 3, Format_Powder = 4;

/// Dialog 102 and the program's other resources.
kit::Resources_Type Grivane_Resources();

/// Opens the main window, takes the platform's kind, separator and KESTRANE, and sets the
/// start values; fills the space-group information table.
void Set_Start_Values(Grivane_Type& g);
/// The instruction file and Code_Name from the first command-line argument; its folder
/// becomes the current folder.
void Read_Command_Line(Grivane_Type& g);
/// Reads the instruction file named by the command argument into the settings; the error
/// flag and a message box when it is missing or wrong.
void Read_Instruction_File(Grivane_Type& g);

/// The field states of the data kinds: the sigma factor for single crystals, the maximum
/// angle and the FWHM factor for powders.
void Set_Single_Crystal_State();
void Set_Powder_State();

void Fill_Checker_Dialog(Grivane_Type& g);
/// Reads the dialog into the settings; false (with its message shown) when the run must
/// not start.
bool Read_Checker_Dialog(Grivane_Type& g);
/// Browse: chooses a reflection file and fills the dialog from it.
void Preview_Reflection_File(Grivane_Type& g);
/// The check: reads the reflections, tests the groups and writes the report.
void Test_Space_Groups(Grivane_Type& g);

/// Shows a message of the check in the box of its kind.
void Show_Checker_Message(const Checker_Message_Type& message);

/// The window and its message loop: after the instruction file (whose errors end the
/// program with orvl::Program_Stop), until Exit or a close request.
void Checker_Window(Grivane_Type& g);

/// The whole program on the kit already started: start values, command line, window,
/// then the table released and the main window closed.
void Grivane_Main(Grivane_Type& g);

}  // namespace gv
