// option_dialogs.hpp
// The editor's dialogs for what surrounds the refinement model: the template of
// instrumental resolution files (written and read by the editor itself), the restraints of
// the model (range limits, linear restraints, soft distance, angle and moment restraints)
// and the output options of the run (the control-file update, the listing and the output
// files of each pattern and phase, the geometric and bond-valence calculations).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/messages.hpp"
#include "kit/resources.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/dims/model.hpp"

namespace pelquin {

// ---- resources ----
inline constexpr std::int32_t Dialog_Irf_Template = 305, Page_Irf_Cw = 310, Page_Irf_Tof = 309,
                              Page_Irf_Table = 308;
inline constexpr std::int32_t Dialog_Restraints = 139, Page_Limits = 294, Page_Linear = 296,
                              Page_Distances = 297, Page_Angles = 311, Page_Moments = 312;
inline constexpr std::int32_t Dialog_Output = 326, Page_Output_General = 108, Page_Output_Patterns = 327,
                              Page_Output_Phases = 328;
/// Sub-pages of the general page: the listing (OUT), the simulated pattern (SIM) and the summary (SUM).
inline constexpr std::int32_t Page_Output_Listing = 332, Page_Output_Simulated = 340, Page_Output_Summary = 335;
inline constexpr std::int32_t Output_General_Pages[3] = {Page_Output_Listing, Page_Output_Simulated,
                                                         Page_Output_Summary};
/// Sub-pages of the pattern page, in the order of its tabs: the background (BAC), structure-factor
/// (FOU), reflection (HKL), profile (PRF), calculated-profile (SUB) and reflection-list (SAV) files
/// and the plot on the screen.
inline constexpr std::int32_t Page_Output_Background = 156, Page_Output_Fourier = 288, Page_Output_Reflections = 157,
                              Page_Output_Profile = 141, Page_Output_Calculated = 155,
                              Page_Output_Reflection_List = 315, Page_Output_Plot = 352;
inline constexpr std::int32_t Output_Pattern_Pages[7] = {
    Page_Output_Background, Page_Output_Fourier,         Page_Output_Reflections, Page_Output_Profile,
    Page_Output_Calculated, Page_Output_Reflection_List, Page_Output_Plot};
/// Sub-pages of the phase page, in the order of its tabs: the drawing (SCH), overlapped-peak (INT),
/// geometric-calculation (DIS) and atom (ATM) files.
inline constexpr std::int32_t Page_Output_Drawing = 350, Page_Output_Overlapped = 250, Page_Output_Geometry = 318,
                              Page_Output_Atoms = 317;
inline constexpr std::int32_t Output_Phase_Pages[4] = {Page_Output_Drawing, Page_Output_Overlapped,
                                                       Page_Output_Geometry, Page_Output_Atoms};

/// The background of the integer spins (counts, phase and pattern numbers): yellow.
inline constexpr std::int32_t Spin_Background = 0xFFFF00;

/// The resources of these dialogs, added to the editor's resources.
std::vector<kit::Dialog_Resource> Option_Dialog_Resources();

// ---- instrumental resolution files (irf_files.cpp, irf_dialog.cpp) ----

/// Table points of a resolution file of the template, and U, V, W rows.
inline constexpr std::int32_t Irf_Table_Points = 60;
inline constexpr std::int32_t Irf_Uvw_Rows = 2;

/// The keyword blocks of a resolution file of the template, each switched by a check box.
enum class Irf_Key : std::int32_t {
  JOBT, PROF, THRG, WAVE, GEOM, CTHM, RKK, ASYM, UVW, TWOTH, TOFRG, D2TOF, SIGMA, GAMMA, D2TOT, ALFBE, ALFBT
};
inline constexpr std::size_t Irf_Keys = 17;

/// The jobs a resolution file's JOBT line names, in the order of the template's job list.
enum class Irf_Job : std::int32_t { None, XR, XRC, NEUT, NEUC, TOF, TOFC };
/// The geometries of its GEOM line, in the order of the template's geometry list.
enum class Irf_Geometry : std::int32_t { None, BRAG, DEBY, SYNC, PSD, TRMB, TRMF };

/// The JOBT word of a job; null for none.
constexpr const char* Job_Word(Irf_Job j) {
  switch (j) {
    case Irf_Job::None: return nullptr;
    case Irf_Job::XR: return "XR";
    case Irf_Job::XRC: return "XRC";
    case Irf_Job::NEUT: return "NEUT";
    case Irf_Job::NEUC: return "NEUC";
    case Irf_Job::TOF: return "TOF";
    case Irf_Job::TOFC: return "TOFC";
  }
  return nullptr;
}

/// The GEOM word of a geometry; null for none.
constexpr const char* Geometry_Word(Irf_Geometry g) {
  switch (g) {
    case Irf_Geometry::None: return nullptr;
    case Irf_Geometry::BRAG: return "BRAG";
    case Irf_Geometry::DEBY: return "DEBY";
    case Irf_Geometry::SYNC: return "SYNC";
    case Irf_Geometry::PSD: return "PSD";
    case Irf_Geometry::TRMB: return "TRMB";
    case Irf_Geometry::TRMF: return "TRMF";
  }
  return nullptr;
}

/// The geometries whose GEOM line carries a value after the word.
constexpr bool Geometry_With_Value(Irf_Geometry g) {
  switch (g) {
    case Irf_Geometry::SYNC:
    case Irf_Geometry::PSD:
    case Irf_Geometry::TRMF: return true;
    case Irf_Geometry::None:
    case Irf_Geometry::BRAG:
    case Irf_Geometry::DEBY:
    case Irf_Geometry::TRMB: return false;
  }
  return false;
}

/// The values of one resolution file as the template dialog handles them. Reals are single
/// precision; Range serves both the 2-theta and the time-of-flight range.
struct Irf_Template_Type {
  std::string Title;          ///< the file's first line, 150 characters
  std::int32_t Kind = 0;      ///< IRESO: -1, 1, 2, 3 constant wavelength; 4 table; 5, 6 time of flight
  Irf_Job Job = Irf_Job::None;
  std::int32_t Profile = 0;   ///< profile-function number
  std::array<float, 3> Shape{};
  std::array<float, 3> Wave{};
  Irf_Geometry Geometry = Irf_Geometry::None;
  float Geometry_Value = 0.0f;
  std::array<float, 3> Range{};
  float Cthm = 0.0f;
  float Rkk = 0.0f;
  std::array<float, 2> Asym{};
  std::array<std::array<float, 6>, Irf_Uvw_Rows> Uvw{};
  std::int32_t Uvw_Lines = 0;
  float Twoth = 0.0f;
  std::array<float, 2> D2tof{};
  std::array<float, 3> Sigma{};
  std::array<float, 3> Gamma{};
  std::array<float, 4> D2tot{};
  std::array<float, 4> Alfbe{};
  std::array<float, 4> Alfbt{};
  std::int32_t Points = 0;
  std::array<std::array<float, 3>, Irf_Table_Points> Table{};
  std::array<bool, Irf_Keys> On{};  ///< by Irf_Key: the block is written, or was read
  bool& Switch(Irf_Key k) { return On[static_cast<std::size_t>(k)]; }
  bool Switch(Irf_Key k) const { return On[static_cast<std::size_t>(k)]; }
  bool operator==(const Irf_Template_Type&) const = default;
};

/// The profile number of entry `entry` (from 1) of the profile list; 0 for no entry.
std::int32_t Irf_Profile_Of_Entry(std::int32_t entry);
/// The profile-list entry of profile number `profile`; 0 when it has none.
std::int32_t Irf_Entry_Of_Profile(std::int32_t profile);
/// The lines of the resolution file of `t`, in the fixed layout of the template.
std::vector<std::string> Irf_Template_Lines(const Irf_Template_Type& t);
/// Reads the lines of a resolution file (the first is the title) as the template reads
/// them, for the kind found after "ireso" in the first line. False, with `failure` naming
/// `file` and the line, when the file holds more than the template can show.
bool Read_Irf_Template_Lines(const std::vector<std::string>& lines, std::int32_t kind, const std::string& file,
                             Irf_Template_Type& t, std::string& failure);
/// Reads the file `path` in the same way; false, with `failure` naming the file, when it
/// cannot be read, has no first line or holds too much.
bool Read_Irf_Template_File(const std::string& path, std::int32_t kind, Irf_Template_Type& t, std::string& failure);

/// Writes the values of the template dialog to `name`.irf; a refused job type or a file
/// that cannot be written is said in a message box and leaves any earlier file whole. A file
/// of that name that the window did not write (`written`) is replaced only when the user agrees.
void SAVE_IRF_TEMPLATE(kit::Written_Files_Type& written, const std::string& name);
/// Fills the template dialog from `name`.irf for the resolution kind `kind`.
void LOAD_IRF_TEMPLATE(const std::string& name, std::int32_t kind);
/// The values that the template dialog holds for its resolution kind; false, with the
/// message shown, when the job type does not fit the kind or the table is too long.
bool Collect_Irf_Template(Irf_Template_Type& t);
/// Puts `t` into the template dialog for its kind.
void Show_Irf_Template(const Irf_Template_Type& t);
/// The template dialog: runs until "Exit".
void IRF_TEMPLATE_DIALOG(Pelquin_Type& e);

// ---- restraints (restraints_dialog.cpp) ----

/// The rotation-list entry (1..39) of a rotation number; 1 (blank) for 0 or beyond +-36.
std::int32_t Rotation_Entry(std::int32_t rotation);
/// The rotation number (1..36) of a rotation-list entry; 0 for entries 1, 2 and 27.
std::int32_t Rotation_Of_Entry(std::int32_t entry);
/// "Relation #" and the row number in two characters.
std::string Relation_Label(std::int32_t row);
void RESTRAINTS_DIALOG(Pelquin_Type& e);

// ---- output options (output_dialog.cpp, output_pages.cpp) ----

/// What the output dialog keeps while it is open: the numbers of cation and anion name
/// columns of the geometric-calculations grid.
struct Output_State_Type {
  std::int32_t Cations = 0;
  std::int32_t Anions = 0;
};
/// Names a phase may hold of each kind of ion.
inline constexpr std::int32_t Max_Ion_Names = 30;

void OUTPUT_OPTIONS_DIALOG(Pelquin_Type& e);
/// The page routines: mode "F"/"f" fills the page from the model, "S"/"s" stores it, "M"/"m"
/// reacts to the field change `m` just received; any other mode does nothing.
void OUTPUT_GENERAL_PAGE(ks::Model_Type& model, const std::string& mode, const kit::Message_Type& m = {});
void OUTPUT_PATTERN_PAGES(ks::Model_Type& model, const std::string& mode, const kit::Message_Type& m = {});
void OUTPUT_PHASE_PAGES(ks::Model_Type& model, Output_State_Type& state, const std::string& mode,
                        const kit::Message_Type& m = {});
/// Lays out the geometric-calculations grid for `cations` and `anions` name columns and
/// `nph` phases; with a mode other than "ini" it keeps what was entered in the grid.
void BUILD_GEOMETRY_GRID(Output_State_Type& state, std::int32_t cations, std::int32_t anions, std::int32_t nph,
                         const std::string& mode = "ini");

}  // namespace pelquin
