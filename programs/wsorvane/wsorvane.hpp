// wsorvane.hpp
// The windowed front of the data reduction sorvane: the instructions of one reduction job
// held in a record, read from and written to a .red instruction file, shown and edited in a
// form with a check on every field, sorvane started on the saved file, and its listing,
// intensity and reject files shown as text. The front computes nothing of the reduction;
// the two programs meet only through the .red file and one command line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/window_commands.hpp"

namespace wsorvane {

/// A 3 by 3 matrix, row by row: elements 11, 12, 13, 21, ...
using Matrix_9 = std::array<float, 9>;

inline constexpr int32_t Max_Twin_Domains = 24;
inline constexpr int32_t Max_Format_Code = 10;
inline constexpr int32_t Max_Twin_Type = 4;
/// Most domain lines sorvane takes after a twin type: type 4 holds the first domain itself.
constexpr int32_t Domain_Room(int32_t twin_type) {
  return twin_type == Max_Twin_Type ? Max_Twin_Domains - 1 : Max_Twin_Domains;
}

/// One twin domain as the file gives it: a domain matrix (TWIN_mat), or a rotation by an
/// angle in degrees about an axis (TWIN_rot).
struct Twin_Domain_Type {
  bool Rotation = false;
  Matrix_9 Matrix{};
  std::array<float, 3> Axis{};
  float Angle = 0.0f;
  bool operator==(const Twin_Domain_Type&) const = default;
};

/// The instructions of one reduction job; an optional item is written only when its flag is on.
struct Red_Instructions_Type {
  std::string Title;            // 80
  std::string Reflection_File;  // 256, INPFIL
  std::string Output_Name;      // 256, OUTFIL as read
  bool Cell_Given = false;
  std::array<float, 6> Cell{};  // a, b, c, alpha, beta, gamma
  std::string Space_Group;      // 60, written when not blank
  bool Wave_Given = false;
  float Wave = 0.0f;
  int32_t Format_Code = 0;      // HKL_T, 0 to 10
  bool Trans_Given = false;
  Matrix_9 Trans{};
  bool Friedel_Law = true;
  bool Scale_Given = false;
  float Scale = 0.0f;
  bool Powder_Output = false;
  bool Epsil_Given = false;
  float Epsil = 0.0f;
  bool Stati = false;           // sigmas of averages by error propagation
  bool Warn_Given = false;
  float Warn = 0.0f;            // threshold of dubious reflections
  bool Kvec_Given = false;
  std::array<float, 3> Kvec{};
  bool Average_K_Domains = false;
  bool Twin_Given = false;
  std::string Twin_Name;        // 80
  int32_t Twin_Type = 0;        // 1 to 4
  bool Twin_Trf_Given = false;
  Matrix_9 Twin_Trf{};
  int32_t N_Domains = 0;        // 0 to 24
  std::array<Twin_Domain_Type, Max_Twin_Domains> Domains{};
  bool Ub_Given = false;
  Matrix_9 Ub{};
  std::string Diffractometer;   // 20, TWIN_mac
  bool Twin_Spg_Given = false;
  std::string Twin_Space_Group; // 40
  bool operator==(const Red_Instructions_Type&) const = default;
};

/// Front_Status values.
inline constexpr int32_t Status_Ready = 0;
inline constexpr int32_t Status_Input_Error = 1;
inline constexpr int32_t Status_End = -1;

/// Everything the front keeps for its run: the instructions and the names of the job.
struct Front_State_Type {
  std::string System_Tag = "UNIX";   // "WIND" on the Windows family
  char Separator = '/';
  std::string Code;                  // 40: the instruction file name up to its first "."
  std::string Instruction_File;      // 256: the .red name without its folder
  std::string Work_Directory;        // 512: the folder of the instruction file, with its separator
  std::string Start_Directory;       // 512
  std::string Installation_Directory;  // 150: KESTRANE
  int32_t Front_Status = Status_Ready;
  Red_Instructions_Type Red_Instructions;
  /// What the form showed when its file was last read or written, or the form made new:
  /// while it shows something else, it holds edits that are not saved.
  std::vector<std::string> Saved_Contents;
  /// The instruction file as it was read or last written: a write over it asks first when
  /// another program changed it since.
  kit::Model_File_Stamp_Type Model_File_Stamp;
};

// ---- the .red file (red_file.cpp) ----
/// Every item to its value after New; also blanks the code and the instruction file name.
void Reset_Instructions(Front_State_Type& state);
/// Reads the lines of a .red file into `red` (not reset first). False with `message`
/// naming `file` and the line when the reading had to stop; what was read before stays.
bool Read_Red_Lines(const std::vector<std::string>& lines, const std::string& file, Red_Instructions_Type& red,
                    std::string& message);
/// Why the lines of `file` are no instruction file of sorvane, naming the file and the line;
/// blank when they may be one. A line that sorvane refuses (a NUL byte, which no text holds:
/// a binary file; a decimal comma) is refused at its line. Sorvane takes the title, the
/// reflection file and the output code from the first three lines, which the form shows from
/// their words TITLE, INPFIL and OUTFIL.
std::string Red_File_Fault(const std::vector<std::string>& lines, const std::string& file);
/// The lines of the .red file of `red`, whose OUTFIL line carries `code`.
std::vector<std::string> Red_Lines(const Red_Instructions_Type& red, const std::string& code);
/// The path of the instruction file: the work directory and the bare name.
std::string Instruction_Path(const Front_State_Type& state);
/// Reads the instruction file; on failure its message is shown and Front_Status is -1.
void Read_Red_File(Front_State_Type& state);
/// Writes the instruction file in place (through a temporary file, so that a failed write
/// leaves the former file whole); on failure its message is shown and Front_Status is 1.
void Write_Red_File(Front_State_Type& state);

// ---- numbers in text ----
/// The numbers of `text` (separated by blanks or commas); -1 when a word is not a number.
int32_t Count_Numbers(const std::string& text, std::vector<float>& values);
/// The numbers at the start of `text`, at most `most`, up to the first word that is not one.
std::vector<float> Leading_Numbers(const std::string& text, std::size_t most);

// ---- the form (form.cpp) ----
inline constexpr int32_t Dialog_Form = 102;
inline constexpr int32_t Dialog_About = 104;
inline constexpr int32_t Id_Help_Button = 9;
inline constexpr int32_t Id_Title = 1002, Id_Code = 1004, Id_Cell = 1006, Id_Space_Group = 1008;
inline constexpr int32_t Id_Reflection_File = 1011, Id_Browse = 1012, Id_Format = 1014, Id_Wave = 1016;
inline constexpr int32_t Id_Friedel = 1017, Id_Trans = 1019, Id_Kvec = 1021, Id_Average_K = 1022;
inline constexpr int32_t Id_Powder = 1024, Id_Twin = 1025, Id_Twin_Name = 1027, Id_Twin_Type = 1030;
inline constexpr int32_t Id_Twin_Space_Group = 1032, Id_Diffractometer = 1034, Id_N_Domains = 1037;
inline constexpr int32_t Id_Domains = 1038, Id_Ub = 1042, Id_Ub_Trf = 1043, Id_Scale = 1045;
inline constexpr int32_t Id_Version = 1047;
/// Group boxes of the form.
inline constexpr int32_t Group_Code = 1003, Group_General = 1028, Group_Reflections = 1009,
                         Group_Magnetic = 1036, Group_Twin = 1023;

/// Shows the record and the code in the form.
void Put_Instructions_In_Form(Front_State_Type& state);
/// Takes the form back into the record with the checks of its numeric fields; the first
/// error shows its message, sets Front_Status to 1 and leaves the later items as they were.
void Get_Instructions_From_Form(Front_State_Type& state);
/// Keeps the form consistent after the user changed `field` (`focus` holds the input focus).
void Form_Field_Changed(Front_State_Type& state, int32_t field, int32_t focus);
/// "Browse...": the reflection file chosen in a file dialog, with its folder.
void Browse_Reflection_File(Front_State_Type& state);

// ---- the window (front_window.cpp) ----
inline constexpr int32_t Menu_Main = 30001;
inline constexpr int32_t Toolbar_Main = 30101;
inline constexpr int32_t Cmd_New = 40002, Cmd_Open = 40003, Cmd_Save = 40005, Cmd_Print = 40006,
                         Cmd_Exit = 40007, Cmd_Run = 40008, Cmd_View_Final = 40009, Cmd_Manual = 40010,
                         Cmd_About = 40011, Cmd_View_Out = 40012, Cmd_View_Red = 40013, Cmd_View_Rej = 40014,
                         Cmd_View_Int = 40015;

/// Menu 30001, toolbar 30101, the form 102, the About dialog 104 and the string table.
void Use_Wsorvane_Resources();

/// The code of an instruction file name: its part before the first ".", or all of it.
std::string Code_Of(const std::string& file_name);
/// Takes a chosen or given file name: its folder becomes the work directory (which the caller
/// makes the current folder once the file is read or written there), the rest the instruction
/// file name, and the code follows from it.
void Take_File_Name(Front_State_Type& state, const std::string& name);
/// Shows a text file in a child window until it is closed; says so when it does not exist.
void Show_Text_File(Front_State_Type& state, const std::string& name);
/// Starts sorvane on the code and waits; then shows the listing.
void Run_Sorvane(Front_State_Type& state);
/// Start-up and the message loop until Exit or a close request. Returns the program's exit
/// status: 1 when the instruction file named on the command line could not be read, else 0.
int Wsorvane_Main(Front_State_Type& state);

}  // namespace wsorvane
