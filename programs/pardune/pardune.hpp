// pardune.hpp
// The powder-pattern calculator pardune: its calculation conditions, the crystal, the file
// names and the status are one record that every routine of the program receives. The
// calculation expands the atoms (or a supercell of randomly displaced atoms), generates the
// reflections with their structure factors, sums Thompson-Cox-Hastings pseudo-Voigt peaks on
// a 2theta grid and writes the pattern and a listing.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kit/window_commands.hpp"
#include "kit/resources.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/structure_factors/structure_factors.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace pd {

/// The radiation of a calculation, by its stored value.
enum class Job_Kind : int32_t { Xrays = 0, Neutrons = 1 };

/// The calculation conditions; reals are single precision, as the files print them.
struct Pattern_Conditions_Type {
  std::string Title;     // 140 characters
  Job_Kind Job = Job_Kind::Neutrons;
  float Lambda = 1.56f;  // angstrom
  float U = 0.02f, V = -0.02f, W = 0.12f;  // Caglioti coefficients, degrees squared
  float X = 0.0015f;                       // Lorentzian tan(theta) width, degrees
  float Ls = 4900.0f, Gs = 4900.0f;        // apparent sizes, angstrom
  float Thmin = 1.0f, Thmax = 140.0f, Step = 0.05f;  // 2theta, degrees
  float Scale = 1.0f;    // set by the calculation to the reciprocal volume of the cell in use
};

inline constexpr std::size_t Title_Length = 140;
inline constexpr std::size_t Work_Dir_Length = 255;

/// The most atoms a calculation may hold (the given atoms or the whole supercell), and the
/// most reflections: beyond them the calculation is refused with a message.
inline constexpr int64_t Max_Calc_Atoms = 200000;
inline constexpr int64_t Max_Calc_Reflections = 2000000;

/// Status of the last step: 0 ready, 1 failed (already reported), -1 quit.
inline constexpr int32_t Status_Ready = 0, Status_Failed = 1, Status_Quit = -1;

/// What one calculation builds; rebuilt at every calculation.
struct Calculation_Type {
  orvl::Atom_Site_List_Type Calc_Atoms;
  orvl::Cell_Type Super_Cell;
  orvl::Space_Group_Type SpG_P1;
  orvl::Hkl_List_Type Reflections;
  orvl::Diffraction_Pattern_Type Calc_Pattern;
  orvl::StrFactor_Work_Type SF_Work;
  float Bx = 0.0f, By = 0.0f, Bz = 0.0f;  // box half-widths, fractions of the cell
};

/// The whole state of the program for its run.
struct Pardune_Type {
  Pattern_Conditions_Type Conditions;
  float Background = 20.0f;
  float Sintl_Max = 0.0f;
  orvl::Cell_Type Cell;
  orvl::Space_Group_Type SpG;
  orvl::Atom_Site_List_Type Atoms;
  bool Supercell_On = false;
  std::array<int32_t, 3> Supercell{1, 1, 1};
  float Random_Distortion = 0.0f;
  bool Save_Atoms = false;
  bool Save_Reflections = false;
  /// Input_File is the full path of the input file; Base_Name that path without its
  /// extension (the listing is Base_Name + ".powder"); Pattern_File relative to Work_Dir.
  std::string Input_File, Base_Name, Pattern_File, Work_Dir;
  char Path_Separator = '/';
  int32_t Status = Status_Ready;
  Calculation_Type Calc;
  /// Seed of the next supercell; empty: from the clock.
  std::optional<uint32_t> Seed;
  /// The plotting program's path; blank: "zorvek" beside our executable, else on the path.
  std::string Plotter;
  /// What the input dialog showed when its file was last read or written, or the dialog made
  /// new: while it shows something else, it holds edits that are not saved.
  std::vector<std::string> Saved_Contents;
  /// The input file as it was read or last written: a write over it asks first when another
  /// program changed it since.
  kit::Model_File_Stamp_Type Model_File_Stamp;
  /// The files this window wrote: a listing or pattern file of them is replaced again without
  /// a question.
  kit::Written_Files_Type Written;
};

// --- State ---------------------------------------------------------------------------
/// sin(min(90, (Thmax + 10)/2) degrees) / Lambda.
float Sintl_Of(float thmax, float lambda);
/// Start values of Conditions, Background and Sintl_Max.
void Set_Start_Conditions(Pardune_Type& p);
/// The part of `name` before its last "." (the whole name when it has none); only the
/// file name part is looked at, so a "." in a folder name does not count.
std::string Base_Of(const std::string& name);
/// The pattern-file name of a typed field: blank gives Base + "_parvox.xy"; ".xy" is
/// appended when it does not occur in the name.
std::string Pattern_File_Name(const std::string& field, const std::string& base_name);
/// The listing of a calculation, in the current folder: the base name's file part + ".powder".
std::string Listing_Name(const Pardune_Type& p);
/// Empty when the conditions can be calculated; else the message that names the field.
std::string Check_Conditions(const Pattern_Conditions_Type& c);

// --- Synthesis -----------------------------------------------------------------------
/// Number of points of the grid: int((Thmax - Thmin)/Step + 1.02).
int32_t Pattern_Points(const Pattern_Conditions_Type& c);
/// Sums the peaks of the reflections (multiplicity, s and |F| in Fc) on the 2theta grid of
/// the conditions; no background. The conditions must pass Check_Conditions.
void Synthesise_Pattern(const Pattern_Conditions_Type& c, const orvl::Hkl_List_Type& reflections,
                        orvl::Diffraction_Pattern_Type& pattern);
/// Peak of one reflection: 2theta, FWHM H, mixing eta, window half-width and integrated
/// intensity I (without the scale).
struct Peak_Type {
  float Two_Theta = 0.0f, H = 0.0f, Eta = 0.0f, Half_Width = 0.0f, Intensity = 0.0f;
};
Peak_Type Reflection_Peak(const Pattern_Conditions_Type& c, float s, int32_t mult, float f, float cl, float cg2);

// --- Calculation ---------------------------------------------------------------------
/// The atoms of the supercell: every cell (i, j, l) gets every orbit position, displaced
/// within the box; labels Sym_iijjll. False when the list cannot be allocated.
struct Orbit_Atoms_Type {
  std::vector<std::string> Symbol;
  std::vector<orvl::Real_Vector_3> Position;
  std::vector<float> Biso, Occ;
};
bool Build_Supercell_Atoms(const Orbit_Atoms_Type& orbit, const std::array<int32_t, 3>& n, float bx, float by,
                           float bz, std::mt19937& random, orvl::Atom_Site_List_Type& atoms);
/// The Pattern Calculation command: atoms, reflections, structure factors, pattern and the
/// two files; on failure a box and Status 1.
void Calculate_Pattern(Pardune_Type& p);
/// The pattern file and the listing; false (with a box) when one cannot be written.
bool Write_Pattern_File(Pardune_Type& p);
bool Write_Listing(Pardune_Type& p);

// --- Input file ----------------------------------------------------------------------
/// The calculator's keywords of the lines of the QKD file `file`, wherever they stand; a
/// value cut short keeps its default. Returns the refusal of a value that is no number,
/// naming the file and the line (empty when every value read).
std::string Scan_Keywords(Pardune_Type& p, const std::vector<std::string>& lines, const std::string& file);
/// The lines that Write_Input_File writes.
std::vector<std::string> Input_File_Lines(const Pardune_Type& p);
std::vector<std::string> Template_Lines(const Pardune_Type& p);
void Read_Input_File(Pardune_Type& p);
/// Writes the input file: to the model's own .qkd file, or (`ask_name`, a form read from a CIF
/// file, or none read) to a name the user gives, which then is the model's file. True when it
/// was written; a name that was not written leaves the model's file as it was.
bool Write_Input_File(Pardune_Type& p, bool ask_name = false);
void Write_Template_File(Pardune_Type& p);
/// Writes the lines to `path` (replacing it); false with an error box naming the file and
/// the reason.
bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines);

// --- Window --------------------------------------------------------------------------
inline constexpr int32_t Menu_Main = 30001;
inline constexpr int32_t Toolbar_Main = 30101;
inline constexpr int32_t Dialog_Input = 102;
inline constexpr int32_t Cmd_New = 40004, Cmd_Template = 40014, Cmd_Open = 40002, Cmd_Close = 40005,
                         Cmd_Save = 40003, Cmd_Save_As = 40006, Cmd_Print = 40007, Cmd_Exit = 40008,
                         Cmd_Calculate = 40009, Cmd_View_Results = 40013, Cmd_About = 40012, Cmd_Manual = 40011;
inline constexpr int32_t Id_Title_Box = 1001, Id_Title = 1002, Id_Crystal_Box = 1003, Id_Cell = 1004,
                         Id_Group_Label = 1012, Id_Group = 1013, Id_Instrument_Box = 1011, Id_Lambda_Label = 1016,
                         Id_Lambda = 1017, Id_Xrays = 1014, Id_Neutrons = 1015, Id_Fwhm_Label = 1020,
                         Id_Fwhm = 1018, Id_Range_Label = 1021, Id_Range = 1019, Id_Background_Label = 1022,
                         Id_Background = 1023, Id_Size_Box = 1024, Id_Ls_Label = 1025, Id_Ls = 1038,
                         Id_Gs_Label = 1026, Id_Gs = 1039, Id_Atoms_Box = 1029, Id_Supercell_On = 1037,
                         Id_Distortion_Label = 1030, Id_Distortion = 1031, Id_Supercell_Label = 1027,
                         Id_Supercell = 1028, Id_Atom_Count_Label = 1032, Id_Atom_Count = 1033,
                         Id_Atom_Grid = 1034, Id_Output_Box = 1040, Id_Work_Dir_Label = 1043, Id_Work_Dir = 1042,
                         Id_Browse = 1044, Id_Pattern_Label = 1041, Id_Pattern_File = 1045,
                         Id_Save_Atoms = 1036, Id_Save_Reflections = 1046;

/// Menu 30001, toolbar 30101 and dialog 102.
kit::Resources_Type Pardune_Resources();
void Read_Input_Dialog(Pardune_Type& p);
void Fill_Input_Dialog(Pardune_Type& p);
void New_Input(Pardune_Type& p);
/// The dialog as it stands taken as saved.
void Note_Input_Saved(Pardune_Type& p);
/// Whether the dialog holds edits not saved in the input file.
bool Unsaved_Edits(const Pardune_Type& p);
void Dialog_Field_Changed(Pardune_Type& p, int32_t left, int32_t entered);
/// The five commands and the input fields enabled (true) or disabled, as at start.
void Set_Input_State(bool enabled);
/// One menu command.
void Menu_Command(Pardune_Type& p, int32_t command);
/// Starts the plotting program on the pattern file, without waiting.
void Start_Plotter(Pardune_Type& p);
void View_Results(Pardune_Type& p);
/// Opens the main window with its menu, toolbar and dialog.
void Open_Pardune_Window(Pardune_Type& p);
/// The message loop until Exit or a close request.
void Pardune_Loop(Pardune_Type& p);

}  // namespace pd
