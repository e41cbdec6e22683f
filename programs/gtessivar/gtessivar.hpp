// gtessivar.hpp
// The windowed front of the irreps program tessivar: one dialog holds the input of a run
// (file code, working folder, title, group, k, options and atoms); the front writes it as a
// .smb file, optionally with a block of irreps taken from the tables of physically
// irreducible representations, runs tessivar on it and shows its outputs. The whole state
// is one Gui_State_Type record that the window routines receive.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/window_commands.hpp"
#include "programs/gtessivar/pir_tables.hpp"
#include "programs/tessivar/smb_input/smb_input.hpp"

namespace gtessivar {

/// Atoms the dialog holds: as many sites as tessivar analyses.
inline constexpr int32_t Max_Atoms = 250;
/// Characters of an atom label that tessivar keeps (ATOM lines and the site names of
/// SUBL lines), and of a sublattice label: the site, "_" and the sublattice number.
inline constexpr std::size_t Atom_Label_Length = tessivar::Site_Label_Length;
inline constexpr std::size_t Sublattice_Label_Length = 8;

struct Gui_Atom_Type {
  std::string Label;
  std::array<float, 3> Pos{};
  std::string Species;  ///< of an ATOM line read from a file; blank when it is the label itself
  bool operator==(const Gui_Atom_Type&) const = default;
};

/// The input of one tessivar run as the dialog shows it.
struct Gui_Input_Type {
  std::string Title;       // 80
  std::string Group_Text;  // 80: a symbol, or generators separated by ";"
  std::array<float, 3> Kvec{};
  std::string BZ_Label = "  ";
  int32_t Polar = 1;          // 1 polar vectors, 0 axial
  int32_t Atoms_In_Cell = 0;  // the CEL option
  int32_t Full_PIR = 0;
  int32_t Extended_LG = 0;
  int32_t Short_Output = 1;
  int32_t Explicit_Sublattices = 0;
  std::vector<Gui_Atom_Type> Atoms;
  bool operator==(const Gui_Input_Type&) const = default;
};

/// Everything the front keeps for its run.
struct Gui_State_Type {
  std::string OS_Tag;  // "WIND", "LINU", "MACO"
  char Path_Separator = '/';
  std::string Install_Dir;
  std::string File_Code_Path;
  std::string File_Code;
  std::string Working_Dir;
  std::string Help_File;
  bool Input_Error = false;
  Gui_Input_Type Input;
  bool PIR_Table_Read = false;
  PIR_Table_Type PIR_Table;
  /// The .smb file the input was read from, as lines, and the input as the dialog showed it
  /// then: what the user has not edited since is written back as these lines. Empty for an
  /// input typed afresh.
  std::vector<std::string> Read_Lines;
  Gui_Input_Type Read_Input;
  /// What the dialog showed when its file was last read or written, or its input made new:
  /// while it shows something else, it holds edits that are not saved.
  std::vector<std::string> Saved_Contents;
  /// The .smb files refused when they were read: they are never written over.
  std::vector<std::string> Refused_Files;
  /// The .smb file as it was read or last written: a write over it asks first when another
  /// program changed it since.
  kit::Model_File_Stamp_Type Model_File_Stamp;
  /// The files that this window wrote: the form's folder field moved to another folder asks
  /// before it replaces a file there that is not one of them.
  kit::Written_Files_Type Written;
};

/// A message of the front; the window shows it in an "Error Message" box.
struct Gui_Problem_Type {
  std::vector<std::string> Messages;
};

// ---- the .smb file, as lines ----
/// The lines of the .smb file of `state.Input`; the irreps block (when asked for) comes from
/// the tables of `state`, loaded on first use. `screen` receives what goes to standard
/// output. With the lines of a file read (`Read_Lines`) these are kept, and only the lines
/// of the values that differ from `Read_Input` are written anew, added or removed.
std::vector<std::string> Smb_Lines(Gui_State_Type& state, std::vector<std::string>& screen);
/// Reads the lines of a .smb file into `input` as tessivar reads them; false with `message`
/// naming `file` and the line (tessivar's own message), and `input` left as it was, at a
/// line that tessivar refuses, when the file holds more atoms than the dialog, or when it
/// holds no instruction of tessivar at all (an empty file, one of other text or bytes).
bool Read_Smb_Lines(const std::vector<std::string>& lines, const std::string& file, Gui_Input_Type& input,
                    std::string& message);
/// The problems of `input` that would write a file tessivar reads otherwise (labels too
/// long, too many atoms); empty when there are none.
std::vector<std::string> Input_Problems(const Gui_Input_Type& input);

// ---- command-line and file names ----
/// The code path and code of a command-line argument (cut at the first "." of the file's name),
/// or of a name chosen in a file dialog (cut at the last ".").
void Code_From_Argument(const std::string& argument, char separator, std::string& code_path, std::string& code);
void Code_From_Chosen_Name(const std::string& name, char separator, std::string& code_path, std::string& code);

// ---- the window (front_window.cpp) ----
inline constexpr int32_t Menu_Main = 30001;
inline constexpr int32_t Toolbar_Main = 30101;
inline constexpr int32_t Dialog_Input = 101;
inline constexpr int32_t Id_Help_Button = 9;
inline constexpr int32_t Id_Code = 1002, Id_Working_Dir = 1022, Id_Browse = 1023, Id_Title = 1004;
inline constexpr int32_t Id_Group = 1006, Id_Kvec = 1007, Id_BZ_Label = 1012, Id_Polar = 1015, Id_Axial = 1016;
inline constexpr int32_t Id_Full_PIR = 1025, Id_Extended_LG = 1028, Id_Explicit_Subl = 1026, Id_In_Cell = 1017;
inline constexpr int32_t Id_N_Atoms = 1020, Id_Atoms = 1013, Id_Short_Output = 1027;
inline constexpr int32_t Cmd_Run = 40002, Cmd_Help = 40003, Cmd_Exit = 40004, Cmd_New = 40005, Cmd_Open = 40006,
                         Cmd_Qnr = 40007, Cmd_Save = 40008, Cmd_Save_As = 40009, Cmd_Ks = 40010,
                         Cmd_File_Exit = 40011, Cmd_View_Results = 40012, Cmd_Edit_Input = 40102;

/// Menu 30001, toolbar 30101, dialog 101 and the string table.
void Use_Gtessivar_Resources();

/// How the reading of a .smb file into the dialog went.
enum class Smb_Reading { Read, No_Code, Missing, Refused };

void Clear_Input_Data(Gui_State_Type& state);
void Fill_Dialog(Gui_State_Type& state);
/// The input fields of the dialog (title to atoms) into `input`; the problems found, in the
/// order the dialog lists its fields.
std::vector<std::string> Get_Dialog_Input(Gui_Input_Type& input);
void Validate_Dialog(Gui_State_Type& state);
/// The file of the code path into the state and the dialog; a file that is missing or
/// refused leaves both as they were.
Smb_Reading Read_Smb_File(Gui_State_Type& state);
/// The Open command: a file chosen and read; when none is taken the state stays as it was.
void Open_Smb_File(Gui_State_Type& state);
/// Writes the .smb file of the code; false, with the message shown, when it is not written
/// (a file refused when it was read is not written over, nor one changed on disk since it
/// was read or written unless the user agrees, nor, unless the user agrees, another file that
/// this window did not write, where the form's code or folder moved the model: `name` says
/// whether the name came from the form or from the save selector, which asked already).
bool Write_Smb_File(Gui_State_Type& state, kit::Written_Name name = kit::Written_Name::Typed);
/// Writes the .smb file under a name chosen in the save selector, which becomes the code the
/// dialog shows and the next Save and Run take.
void Write_Smb_File_As(Gui_State_Type& state);
/// What the dialog shows taken as saved.
void Note_Dialog_Saved(Gui_State_Type& state);
/// Whether the dialog shows edits that are not saved.
bool Unsaved_Edits(Gui_State_Type& state);
void Select_Working_Directory(Gui_State_Type& state);
void Update_Atom_Rows(Gui_State_Type& state);
void Select_Input_File(Gui_State_Type& state);
void View_File(Gui_State_Type& state, const std::string& ext);
/// Runs `name` on the current code and waits; a failure is shown in a box.
void Run_Program(Gui_State_Type& state, const std::string& name);
void Show_Help(Gui_State_Type& state);
/// Start-up and the message loop until Exit or a close request.
void Gtessivar_Main(Gui_State_Type& state);

}  // namespace gtessivar
