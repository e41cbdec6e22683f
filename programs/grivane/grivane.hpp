// grivane.hpp
// The space-group checker grivane: which space groups of a crystal system agree with the
// absences of a reflection list. One record holds the settings of a check, the program's
// state and the results of the last check; the window routines (checker_window.hpp) and
// the check receive it by reference.
//
// This header and its sources (settings, instruction file, reflection files, check and
// report) use no window: they work on lines of text and return messages, so that they are
// tested and fuzzed alone. The window routines show the messages and write the report.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/reflections/hkl_utilities.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace gv {

// Widths of the fixed texts of the settings.
inline constexpr std::size_t File_Name_Length = 512;
inline constexpr std::size_t Title_Length = 80;
inline constexpr std::size_t Instruction_Line_Length = 256;

/// The values of one check, in the order of the dialog's table; each has its instruction
/// keyword and its dialog control.
struct Check_Settings_Type {
  std::string Reflection_File;       // FILE, 512 characters
  std::string Title;                 // TITL, 80 characters
  std::string Crystal_System = "M";  // SYST: M, O, T, R, H or C (blank: none chosen)
  std::string Centring_Answer = "y"; // CENT: Y or N
  float Threshold_Percent = 3.0f;    // THRE, percent of the largest intensity
  float Sigma_Factor = 3.0f;         // NSIG
  int32_t Hkl_Format = 0;            // HKL_: 0 SHELX, 1 free format, 2 CIF
  float Wavelength = 0.0f;           // LAMB or WAVE, angstrom
  std::array<float, 6> Cell_Parameters{};  // CELL: a, b, c, alpha, beta, gamma
  bool Powder_Data = false;          // POWD
  float Max_Angle = 40.0f;           // ANGM, degrees two-theta
  float Fwhm_Factor = 1.5f;          // DFWH, number of FWHMs
  std::string Code_Name;             // 512 characters: the report is Code_Name.spg
};

/// One reflection of a check; two-theta and FWHM come from powder files only.
struct Checker_Reflection_Type {
  orvl::Hkl_Vector H{};
  float Intensity = 0.0f;
  float Sigma = 0.0f;
  float Two_Theta = 0.0f;  // degrees
  float Fwhm = 0.0f;       // degrees
  int16_t Good = 0;        // 1 when the reflection can judge absences
};

/// The reflections of one check and their largest intensity.
struct Reflection_List_Type {
  std::vector<Checker_Reflection_Type> Ref;
  float Max_Intensity = 0.0f;
};

/// A space-group setting that the absences allow.
struct Possible_Group_Type {
  int32_t Row = 0;            // row of the space-group information table, from 1
  int32_t Absence_Count = 0;  // forbidden reflections that the data do not observe
  int32_t Peak_Count = 0;     // powder: distinct peak positions the group allows
  float Merit = 0.0f;         // powder: largest Peak_Count / Peak_Count
};

/// A crystal system as the check tests it: its letter, name and rows of the table.
struct Crystal_System_Rows_Type {
  char Letter = ' ';
  std::string_view Name;  // written in 12 characters
  int32_t First_Row = 0;
  int32_t Last_Row = 0;
};
inline constexpr std::array<Crystal_System_Rows_Type, 6> Crystal_System_Rows = {{
    {'M', "Monoclinic", 15, 162},
    {'O', "Orthorhombic", 163, 409},
    {'T', "Tetragonal", 410, 494},
    {'R', "Trigonal", 495, 526},
    {'H', "Hexagonal", 527, 553},
    {'C', "Cubic", 554, 612},
}};
/// The rows of `letter` (either case); empty for any other letter, the blank included.
std::optional<Crystal_System_Rows_Type> Rows_Of_System(std::string_view letter);

/// The results of the last check.
struct Check_Result_Type {
  Reflection_List_Type List;
  int32_t Good_Count = 0;
  float Observed_Minimum = 0.0f;       // Threshold_Percent x 0.01 x Max_Intensity
  Crystal_System_Rows_Type System{};
  std::vector<Possible_Group_Type> Possible;  // in the order found
  std::vector<int32_t> Order;          // positions in Possible (from 0) in the order listed
  bool Too_Few_Good = false;
};

/// The whole state of a run of grivane.
struct Grivane_Type {
  Check_Settings_Type Settings;
  bool Test_Centred = true;      // follows Centring_Answer: false for N
  bool Cif_Chosen = false;       // the file last chosen with Browse ends in ".cif"
  bool Error_Flag = false;       // cleared before each command that can fail
  std::string System_Kind = "UNIX";  // "WIND" on Windows
  char Path_Separator = '/';
  std::string Suite_Folder;      // KESTRANE
  std::string Command_Argument;  // the instruction file's name, 512 characters
  orvl::Space_Group_Type Group;  // work copy for the preview and the check
  Check_Result_Type Check;
};

/// A message for the user: its box kind and its text.
enum class Message_Box_Kind { Error, Warning, Information, Stop };
struct Checker_Message_Type {
  Message_Box_Kind Kind = Message_Box_Kind::Error;
  std::string Text;
};

// ---------------------------------------------------------------------------------------
// Start-up and command line
// ---------------------------------------------------------------------------------------
/// Every setting at its start value, Test_Centred true and Cif_Chosen false.
void Reset_Check_Settings(Grivane_Type& g);

/// Splits the command argument: the folder up to and including its last separator (either
/// '/' or '\', as a user may type them; blank without one), the instruction file's name
/// (".qkd" appended when it has no ".") and Code_Name (the name before its first ".").
struct Command_Line_Parts_Type {
  std::string Folder;
  std::string Instruction_File;
  std::string Code_Name;
};
Command_Line_Parts_Type Split_Command_Argument(std::string_view argument);

/// The part of a file name after its last separator ('/' or '\').
std::string Bare_File_Name(std::string_view name);

// ---------------------------------------------------------------------------------------
// Instruction file
// ---------------------------------------------------------------------------------------
/// Sets the settings from the lines of an instruction file named `file_name`. False, with
/// the message to show, when the crystal system is blank or illegal or a keyword's value
/// cannot be read (the message then names the keyword, the line and the file), and when the
/// lines are no instruction file (a line that no reader takes: a NUL byte, a decimal comma; an
/// empty file, one of which no line begins with a keyword: the message names the file and
/// the line), the settings as they were.
bool Read_Instruction_Lines(const std::vector<std::string>& lines, std::string_view file_name, Grivane_Type& g,
                            Checker_Message_Type& message);

// ---------------------------------------------------------------------------------------
// Reflection files
// ---------------------------------------------------------------------------------------
/// Why a reading ended the check: no reason, or an error to show.
struct Reading_Outcome_Type {
  bool Failed = false;
  std::string Message;
  std::vector<std::string> Notes;  // what the reading left or changed, said in the report
};

/// Reads the reflections of `lines` (the file `file_name`) in the form the settings name:
/// a powder list (its first line replaces Title), SHELX, free format or CIF.
Reading_Outcome_Type Read_Reflection_Lines(const std::vector<std::string>& lines, std::string_view file_name,
                                           Check_Settings_Type& settings, Reflection_List_Type& list);

/// The lines of a text file, whatever their line ends; false when it cannot be read.
bool Read_Text_Lines(const std::string& path, std::vector<std::string>& lines);

/// The line (from 0) of the first row of the CIF loop that holds "_refln_F_squared_sigma"
/// (the number of lines when there is none), and whether it is the direction-cosine form.
struct Cif_Reflections_Place_Type {
  std::size_t First_Data_Line = 0;
  bool Direction_Cosines = false;
};
Cif_Reflections_Place_Type Locate_CIF_Reflections(const std::vector<std::string>& lines);

/// The value of the CIF item of `kind`, "wave" (the wavelength) or "symmetry" (the cell
/// setting), at most 64 characters; blank when it is not found. Any other kind leaves
/// `value` unchanged.
void Read_CIF_Item(const std::vector<std::string>& lines, std::string_view kind, std::string& value);
/// The one-line value of `item`; false when it is not found, blank or "?".
bool Read_CIF_Item_Value(const std::vector<std::string>& lines, std::string_view item, std::string& value);

// ---------------------------------------------------------------------------------------
// The check
// ---------------------------------------------------------------------------------------
/// Why a powder ranking cannot be made with these settings (a wavelength of 0 or less, a
/// cell the metrics reject); blank when it can.
std::string Powder_Ranking_Refusal(const Check_Settings_Type& settings);

/// Marks the good reflections and counts them; Too_Few_Good when fewer than 5 are good.
void Select_Good_Reflections(const Check_Settings_Type& settings, Check_Result_Type& check);
/// The text of the stop for too few good reflections.
std::string Too_Few_Good_Text(const Check_Settings_Type& settings);

/// Tests every row of the check's crystal system against the good reflections and fills
/// Possible in table order (the first possible setting of each space-group number).
void Test_Group_Rows(const Check_Settings_Type& settings, bool test_centred, Check_Result_Type& check,
                     orvl::Space_Group_Type& group);

/// Ranks the possible groups: powder by their peak counts up to Max_Angle (the settings
/// must pass Powder_Ranking_Refusal), single crystal by their absence counts.
void Rank_Possible_Groups(const Check_Settings_Type& settings, Check_Result_Type& check,
                          orvl::Space_Group_Type& group);

/// Builds `group` from the full Hall symbol of table row `row`.
void Build_Row_Group(int32_t row, orvl::Space_Group_Type& group);

// ---------------------------------------------------------------------------------------
// Report: the screen form (lines for the Info Window) and the file form (lines of the
// .spg file), step by step.
// ---------------------------------------------------------------------------------------
struct Report_Lines_Type {
  std::vector<std::string> Screen;
  std::vector<std::string> File;
};
/// The report's file: the trimmed Code_Name followed by ".spg".
std::string Report_File_Name(const Check_Settings_Type& settings);
/// The head of both forms and the header of the reflection list (file).
void Report_Head(const Check_Settings_Type& settings, const Check_Result_Type& check, Report_Lines_Type& report);
/// One line of the reflection list (file).
std::string Report_Reflection_Line(const Check_Settings_Type& settings, const Checker_Reflection_Type& r);
/// The summary and the ranked list of possible groups.
void Report_Groups(const Check_Settings_Type& settings, const Check_Result_Type& check, Report_Lines_Type& report);
/// The group line of a possible group, 74 characters.
std::string Report_Group_Line(const Check_Settings_Type& settings, const Possible_Group_Type& p);

}  // namespace gv
