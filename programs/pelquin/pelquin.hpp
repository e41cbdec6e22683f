// pelquin.hpp
// The control-file editor pelquin: it holds one control file in the refinement program's
// model, shows its summary, opens, reloads, saves and closes it, notices when another program
// changes it on disk, runs the refinement program on it, shows its files in a text window,
// and makes new control files from CIF, SHELX or keyword files or from the template for
// simple calculations. The whole state of the editor is one Pelquin_Type record that its
// routines receive.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/window_commands.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

// ---- limits ----
/// Patterns the editor's dialogs handle; a control file with more is refused.
inline constexpr std::int32_t Editor_Patterns = 7;
/// Parameter slots of an atom that the editor shows; the model's further slots are passed
/// through unchanged.
inline constexpr std::int32_t Editor_Atom_Slots = 64;
/// User tools of the settings file.
inline constexpr std::int32_t Max_User_Tools = 10;
/// Lines of an atom grid of the template; phases with more atoms show their first ones and
/// say how many there are.
inline constexpr std::int32_t Template_Atom_Rows = 100;

// ---- resources ----
inline constexpr std::int32_t Menu_Main = 30001;
inline constexpr std::int32_t Toolbar_Main = 30102;
inline constexpr std::int32_t Dialog_Main = 181;
inline constexpr std::int32_t Dialog_About = 102;
inline constexpr std::int32_t Dialog_Template = 213;
inline constexpr std::int32_t Page_Cell = 252;
inline constexpr std::int32_t Page_Atoms = 259;
inline constexpr std::int32_t Id_Help = 9;
/// The timer that keeps the clock of the status bar going, once a second.
inline constexpr std::int32_t Clock_Timer = 1;

// Menu commands.
inline constexpr std::int32_t Cmd_Exit = 40005, Cmd_New = 40006, Cmd_Open = 40007, Cmd_Save = 40008,
                              Cmd_Save_As = 40009, Cmd_Irf = 40010, Cmd_Shp = 40011, Cmd_File_Exit = 40012,
                              Cmd_Run = 40013, Cmd_Cif = 40015, Cmd_Shelx = 40017, Cmd_Simple_Template = 40018,
                              Cmd_Cor = 40019, Cmd_Manual = 40020, Cmd_About = 40021, Cmd_Print = 40022,
                              Cmd_Pcr = 40023, Cmd_Sum = 40024, Cmd_Out = 40025, Cmd_Bac = 40026,
                              Cmd_Sub = 40027, Cmd_Hkl = 40028, Cmd_Dat = 40029, Cmd_Mic = 40030,
                              Cmd_Int = 40031, Cmd_Sym = 40032, Cmd_Atm = 40033, Cmd_Dis = 40034,
                              Cmd_Inp = 40035, Cmd_Reload = 40036, Cmd_Unsaved = 40037, Cmd_Denvarin = 40038,
                              Cmd_Tessivar = 40039, Cmd_Moments = 40040, Cmd_Close = 40041,
                              Cmd_User_Defined = 40042, Cmd_First_Tool = 40043, Cmd_Irf_Template = 40045,
                              Cmd_Mirandel = 40102, Cmd_Editor_Popup = 40002;
/// The menu command of user tool i (from 1): 40043, then 40143 + i.
std::int32_t Tool_Command(std::int32_t i);

// Main dialog 181.
inline constexpr std::int32_t Id_General = 1002, Id_Patterns = 1004, Id_Phases = 1005, Id_Refinement = 1030,
                              Id_Constraints = 1457, Id_Restraints = 1006, Id_Output = 1008,
                              Id_Picture = 1287, Id_Notice = 1389;
/// The icon shown in the picture field when the control file has no picture of its own.
inline constexpr const char* Default_Picture = "1287";
// About dialog 102.
inline constexpr std::int32_t Id_About_Name = 1351, Id_About_Date = 1312, Id_About_Authors_Box = 1313,
                              Id_About_Authors = 1314;
// Template dialog 213 and its pages.
inline constexpr std::int32_t Id_Xray = 1377, Id_Neutron = 1379, Id_Tof = 1384, Id_Default_Res = 1245,
                              Id_Irf_Res = 1450, Id_Irf_Name = 1370, Id_Browse = 1105, Id_Import_Ascii = 1456,
                              Id_Import_Cif = 1452, Id_Import_Shelx = 1451, Id_Template_Tabs = 1388,
                              Id_Cell_Grid = 1372, Id_Space_Group = 1373, Id_Magnetic = 1375,
                              Id_Operators = 1390, Id_Operator_Grid = 1376, Id_Atom_Grid = 1374,
                              Id_Magnetic_Atom_Grid = 1395, Id_Resolution_Box = 1050;

/// The resources of the editor: menu, toolbar, dialogs, pictures and the string table.
void Use_Pelquin_Resources();

// ---- state ----

/// One user-defined tool of the settings file.
struct User_Tool_Type {
  std::int32_t Command = 0;  ///< the menu command that starts it
  std::string Text;          ///< menu text, 20 characters
  std::string Command_Line;  ///< 80 characters
  bool operator==(const User_Tool_Type&) const = default;
};

/// What the settings file pelquin.set holds, and what is derived from the system.
struct Settings_Type {
  std::string OS_Family = "UNIX";  ///< "WIND" or "UNIX"
  char Separator = '/';
  std::string Install_Dir;  ///< $KESTRANE, 80 characters
  std::string Help_Folder;  ///< Install_Dir/pelquin_htman/
  std::string Editor;       ///< blank: the built-in editor window
  std::string Kestrane;     ///< the refinement program started by Run
  std::string Browser;
  std::string LastDirectory;
  std::vector<User_Tool_Type> Tools;  ///< at most 10
};

/// The editor's own state beside the model.
struct Editor_State_Type {
  std::string Code;  ///< the open control file without ".pcr"; blank: none
  /// Why the control file named on the command line cannot be read, said of the name as it
  /// was typed (its folder with it) once the window is open; blank: it can, or none was named.
  std::string Argument_Refusal;
  bool PCR_SAVED = false;
  bool PCR_IS_NEW = false;
  /// The model was read from Code.pcr or last written there: Save replaces that file
  /// without asking. Otherwise (a new model, an import, a template) a file of that name is
  /// replaced only when the user agrees.
  bool PCR_OF_MODEL = false;
  /// Size in bytes, then year, month, day, hour, minute, second of the last write.
  std::array<std::int32_t, 7> PCR_DISK_STAMP{};
  /// The control file as the model was read from it or last written to it: every write of
  /// the model asks before it replaces a file changed since (PCR_DISK_STAMP follows the
  /// changes already asked about).
  kit::Model_File_Stamp_Type Model_File_Stamp;
  /// The control file as the last run of the refinement program left it: a file still so was
  /// refined by that run.
  kit::Model_File_Stamp_Type PCR_RUN_STAMP;
  Settings_Type Settings;
  /// The lines of the control file that the model gave when it was last read, saved, made
  /// new or emptied: while it gives others, it holds edits that are not saved.
  std::vector<std::string> Saved_Lines;
};

/// The scratch of the refine check boxes, and the lists of names of refined parameters.
struct Code_Cells_Type {
  float Click_Code = 0.0f;  ///< only ever 0 or 1
  float Click_Value = 0.0f;
  std::vector<std::string> Names_Gl, Names_Xl, Names_Pa, Names_Nv;
  std::int32_t Count_Gl = 0, Count_Xl = 0, Count_Pa = 0, Count_Nv = 0;
};

/// The whole editor: its state and the model it edits.
struct Pelquin_Type {
  Editor_State_Type State;
  std::unique_ptr<ks::Run_Type> Run;  ///< the model, made by New_Pelquin
  Code_Cells_Type Cells;
  /// While the template is open: an import that makes a new model sets the model it
  /// replaces aside in Kept_Run, so that the template's Cancel gives it back.
  bool Keep_Replaced_Model = false;
  std::unique_ptr<ks::Run_Type> Kept_Run;
  /// The files the window wrote under names typed in its dialogs (a resolution file of the
  /// template): written again without a question.
  kit::Written_Files_Type Written;
};

/// An editor with an empty default model.
std::unique_ptr<Pelquin_Type> New_Pelquin();
/// A model record as the editor uses it: empty, its work arrays not yet allocated.
std::unique_ptr<ks::Run_Type> New_Editor_Run();
/// The work arrays of a model made in the editor (New, the template, an import), allocated
/// once.
void Allocate_Model(ks::Run_Type& run);
/// The model set to the defaults of a control file still to be made: no pattern, no phase,
/// no data file, the layout of one pattern. Every pattern slot is refined and every phase
/// contributes to the one pattern, as the reader takes a file of that layout, so that what
/// the dialogs then tick is what Save writes and the refinement program refines.
void Default_Model(ks::Run_Type& run);
/// Default_Model with one pattern and one phase that contributes to it.
void One_Phase_Model(ks::Run_Type& run);

// ---- status display (editor_state.cpp) ----
void Show_Status_Bar(Pelquin_Type& e);
/// The date and time of the status bar alone, as the clock's timer moves them on.
void Show_Clock(const Pelquin_Type& e);
void Enable_File_Commands(bool on);
void Enable_Section_Buttons(bool on);
void Enable_View_Commands(Pelquin_Type& e);
/// The five texts of the status bar.
std::array<std::string, 5> Status_Texts(const Pelquin_Type& e);

/// One entry of the table of viewable files: extension and its Editor-menu command.
struct View_Command_Type {
  const char* Ext;
  std::int32_t Command;
};
const std::array<View_Command_Type, 16>& View_Commands();

// ---- control-file life cycle (pcr_life_cycle.cpp) ----
// New, Open (the selector), Reload and Close ask first when the model holds edits not saved
// (May_Close_Editor), and do nothing on Cancel.
void New_Pcr_File(Pelquin_Type& e);
void Select_And_Open_Pcr(Pelquin_Type& e);
/// Reads {code}.pcr as the editor's model. A file that is missing or does not read is said
/// (naming it) and leaves the editor as it was, with its model; false then.
bool Open_Pcr_File(Pelquin_Type& e, const std::string& code);
/// Open_Pcr_File on the code of the editor; a code refused that names no file of the model
/// (the command line's) is dropped.
void Open_Pcr_File(Pelquin_Type& e);
void Reload_Pcr_File(Pelquin_Type& e);
void Close_Pcr_File(Pelquin_Type& e);
/// Writes the model to its control file (asking a name for a model without one); a model
/// without edits whose file is as it read or wrote it is not written again.
void Save_Pcr_File(Pelquin_Type& e);
void Save_Pcr_File_As(Pelquin_Type& e);
void Check_Pcr_Changed(Pelquin_Type& e);
/// Asks `question` (whether to read the control file again, which another program may have
/// changed), saying that the edits not saved would be lost; Yes reads it. A file changed on
/// disk and not read leaves a model that holds what the file does not (Unsaved_Edits).
void Reload_If_Asked(Pelquin_Type& e, const std::string& question);
/// The folder the editor's file selectors open in: the open control file's, else the
/// current folder (that of the file chosen last, or where the editor started).
std::string Selector_Folder(const Pelquin_Type& e);
/// Where the model stands before a selector chooses a file to open or import in its place:
/// its code, whether the file of that code is its own, the current folder (which the
/// selector changes) and the lines it would write.
struct Model_Place_Type {
  std::string Code;
  bool PCR_OF_MODEL = false;
  std::string Folder;
  std::vector<std::string> Lines;
};
Model_Place_Type Model_Place(Pelquin_Type& e);
/// After the file chosen gave no model: the model, still the one of `place`, goes back to its
/// code and folder, so that a later Save writes it to its own file and nowhere else.
void Back_To_Place(Pelquin_Type& e, const Model_Place_Type& place);
/// The model's lines taken as those of its file: it holds no edits that are not saved.
void Note_Model_Saved(Pelquin_Type& e);
/// Whether the model holds edits that are not saved: it would write other lines than those
/// of its file (a model without work arrays, never made, holds none).
bool Unsaved_Edits(Pelquin_Type& e);
/// Whether the editor may end: after the question of a window with unsaved edits, Yes saves
/// them (false when that did not happen), No drops them.
bool May_Close_Editor(Pelquin_Type& e);
/// Writes the whole model to `path` (Pcr 1, the sign and vector conventions of the writer
/// restored around it); false, with the message shown, when the file cannot be written, or
/// when `path` is the model's control file, changed on disk since it was read or written, and
/// the user keeps it.
bool Write_Model(Pelquin_Type& e, const std::string& path);
/// The code of a chosen path: cut at its last "." (a dot in a folder name does not count).
std::string Code_Of_Path(const std::string& path);
/// The folder of a chosen path: cut at its last separator (blank when none).
std::string Folder_Of_Path(const std::string& path, char separator);
/// Size and local time of the last write of `file`; zeros when it does not exist.
std::array<std::int32_t, 7> Disk_Stamp(const std::string& file);
/// Whether the stamp `now` tells of a change since `stored` (the rule of Check_Pcr_Changed).
bool Stamp_Changed(const std::array<std::int32_t, 7>& stored, const std::array<std::int32_t, 7>& now);
/// Every atom, k and pattern slot rebuilt as a code word from its number and multiplier.
void COMPOSE_CODES(Pelquin_Type& e);
/// The model numbered as the refinement program takes it: the symmetry constraints (the
/// vectors -k of the marked phases made again from the vectors) and the numbers of the
/// codes; false, with the message in `failure` and the vectors as they were, when refused.
/// The code words stay split (COMPOSE_CODES composes them).
bool Number_Model(Pelquin_Type& e, std::string& failure);
/// Numbers for the codes given as multipliers only (a refine box ticked in a dialog), with
/// or without the automatic numbering of the control file, and the values gathered.
void Number_Codes(Pelquin_Type& e);

// ---- settings and user tools (settings.cpp) ----
/// Where the settings file is: $HOME/.kst/pelquin.set on Unix.
std::string Settings_File_Path(const Settings_Type& s);
void Read_Settings_File(Pelquin_Type& e);
/// The settings from the lines of a settings file (the grammar of the file).
void Read_Settings_Lines(const std::vector<std::string>& lines, Settings_Type& s);
void Write_Settings_File(Pelquin_Type& e);
/// The lines that Write_Settings_File writes.
std::vector<std::string> Settings_Lines(const Settings_Type& s);
void Build_Tools_Menu(Pelquin_Type& e);

// ---- running programs and showing files (run_programs.cpp) ----
void Run_Refinement(Pelquin_Type& e);
void Edit_Unsaved_Pcr(Pelquin_Type& e);
void Edit_Code_File(Pelquin_Type& e, const std::string& ext);
void Print_Text_File(Pelquin_Type& e);
/// The file that Edit_Code_File shows: {code}.{ext} when it exists, else the first file
/// {code}*.{ext}; blank when there is none.
std::string Code_File(const std::string& code, const std::string& ext);
/// The arguments that start the refinement program on `run_code` (with the data file
/// `data_name` when it is not blank), both relative to `folder` when they lie in it.
std::vector<std::string> Refinement_Arguments(const std::string& command, const std::string& run_code,
                                              const std::string& data_name, const std::string& folder);

// ---- main window (main_window.cpp) ----
void Read_Command_Line(Pelquin_Type& e);
void Open_Main_Window(Pelquin_Type& e);
/// Shows {code}.png or {code}.bmp in the picture field; `report` shows a picture that cannot
/// be read in an error box (the redraws after expose and resize stay silent).
void Show_Code_Picture(Pelquin_Type& e, bool report = false);
void Show_Default_Picture();
void Show_About_Box();
void Show_Help_Page(Pelquin_Type& e, const std::string& page);
/// The editor: start-up and its message loop until Exit or a close request.
void EDITOR_MAIN(Pelquin_Type& e);

// ---- structure-file conversions (imports.cpp) ----
/// How an import ended: a structure read into the model, the selector cancelled (nothing
/// changed), or the file chosen refused with a message (the model and its file as they were).
enum class Import_Outcome { Read, Cancelled, Refused };
/// The file chosen in a selector whose folder becomes the working folder; the model made of
/// it has the file's path without its extension as its code, but no control file of its own:
/// Save asks for a name, offering that code's.
Import_Outcome IMPORT_CIF_FILE(Pelquin_Type& e);
Import_Outcome IMPORT_SHELX_FILE(Pelquin_Type& e);
Import_Outcome IMPORT_ASCII_FILE(Pelquin_Type& e);
/// The readers behind them: a one-pattern, one-phase model from the file `chosen` (blank:
/// {code}.cif, {code}.ins or .res); false, with the message shown naming the file and what is
/// wrong with it, when the file gives none (the model is then as it was).
bool READ_CIF_FILE(Pelquin_Type& e, const std::string& chosen = "");
bool READ_SHELX_FILE(Pelquin_Type& e, const std::string& chosen = "");
bool READ_ASCII_FILE(Pelquin_Type& e, const std::string& path);
/// While the template is open, the model shown is set aside (once) before anything replaces
/// it, so that the template's Cancel gives it back; at once otherwise.
void Set_Model_Aside(Pelquin_Type& e);
/// The same readers under the names the structure-file imports go by.
inline bool Import_CIF_File(Pelquin_Type& e) { return READ_CIF_FILE(e); }
inline bool Import_SHELX_File(Pelquin_Type& e) { return READ_SHELX_FILE(e); }
inline bool Import_Keyword_File(Pelquin_Type& e, const std::string& path) { return READ_ASCII_FILE(e, path); }

// ---- template for simple calculations (template_dialog.cpp) ----
/// `imported`: a structure was just imported and is shown in the pages. True when OK
/// stored the template in the model, false when it was cancelled.
bool SIMPLE_CALCULATION_TEMPLATE(Pelquin_Type& e, bool imported);
void SHOW_TEMPLATE_STRUCTURE(Pelquin_Type& e);
/// The resolution kind after the word "ireso" of the first line of `name`, or 0; -1 with
/// `message` naming the file when it cannot be read or is empty.
std::int32_t GET_IRESO(const std::string& name, std::string& message);

}  // namespace pelquin
