// cif_files.hpp
// What the three CIF writers of the refinement program share: a line writer that checks
// every record and reports a failure with the file's name, the value(sigma) texts of the
// refined model, the data-block name of a phase, the structural block of a phase (symmetry,
// cell, atom sites and anisotropic displacements) and the character-set trailer. Not part
// of the area's interface: structure_export.hpp declares the writers themselves.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/export_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/messages/messages.hpp"

namespace ks::cif_export {

/// Longest line the writers produce: longer item lines are split where CIF allows it.
inline constexpr std::size_t Max_Cif_Line = 132;
/// 8 pi^2, which turns B into U.
inline constexpr double Eight_Pi2 = 78.95683520871486;
/// Unit of a CIF file when the file is not open yet and the unit is free.
inline constexpr int Cif_Unit = 61;

/// One CIF file being written. After the first failure (open or write) the error state
/// of the writers is set with the file's name and every further line is dropped.
struct Cif_File_Type {
  Run_Type* Run = nullptr;  ///< the run whose error state a failure sets (Open_Cif_File)
  int Unit = -1;
  std::string Name;
  bool Ok = false;

  void Line(std::string_view text);
  void Lines(std::initializer_list<std::string_view> texts);
  /// A line holding one blank.
  void Blank() { Line(" "); }
  /// "#" followed by 77 "=".
  void Rule();
  /// The name left-justified in 37 characters and "?".
  void Q38(std::string_view name);
  /// The name left-justified in 34 characters and "?".
  void Q35(std::string_view name);
  /// The name alone, then "; ?" and ";".
  void Text_Field(std::string_view name);
  /// `key` followed directly by `value`; the value goes to a line of its own when both do
  /// not fit one line.
  void Item(std::string_view key, std::string_view value);
  /// The fields of a loop row joined as they stand, a new line begun before a field that
  /// would take the line beyond Max_Cif_Line.
  void Row(const std::vector<std::string>& fields);
};

/// Opens `name` for writing from its start (append: at its end). The unit is the one the
/// file is open on, else 61 when that unit is free, else a free unit. On failure the error
/// state is set and the record is not Ok.
Cif_File_Type Open_Cif_File(Run_Type& run, const std::string& name, bool append);
/// Closes the file (a close failure is reported like a write failure).
void Close_Cif_File(Messages_Type& messages, Export_State_Type& export_state, Cif_File_Type& file);
/// Writes what the file has buffered; a failure is reported like a write failure.
void Flush_Cif_File(Messages_Type& messages, Export_State_Type& export_state, Cif_File_Type& file);

/// The dictionary shortens the specimen to its first four letters in the names of the
/// instrument distances.
inline constexpr std::string_view Specimen = std::string_view("specimen").substr(0, 4);
/// The item of an instrument distance without a value: "_pd_instr_dist_<from>/<to>"
/// left-justified in 34 characters, then "?".
std::string Distance_Item(std::string_view from, std::string_view to);

/// The value(sigma) text of SetNum_Std, trimmed on the right (a non-negative value keeps its
/// leading blank). A sigma that is not positive and finite gives the value alone.
std::string Value_Text(float value, float sigma);
/// Standard deviation of amplitude k (from 1: displacive, magnetic, then occupational) of a
/// symmetry-mode phase, as its slot carries its parameter.
float Amplitude_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                      std::int32_t phase, std::int32_t k);

/// "data_" and the first word of the phase's name (at most 75 characters); a phase without
/// a name is named "phase_" and its number.
std::string Data_Line(const Model_Type& model, std::int32_t phase);
/// The CIF type symbol of atom g of phase `phase` (6 characters).
std::string Type_Symbol(const Model_Type& model, std::int32_t phase, std::int32_t g);

/// Value and standard deviation of a, b, c, alpha, beta, gamma of the phase in the pattern:
/// the phase's own cell, a refined parameter with the deviation the last cycle gave the
/// phase's cell, a fixed one with deviation 0; in hexagonal axes b takes the text of a and
/// the angles are fixed.
std::array<std::pair<float, float>, 6> Cell_Values(const Model_Type& model, const Cycle_Setup_Type& cycle_setup,
                                                   std::int32_t phase, std::int32_t pattern);
/// The deviation the last cycle gave cell parameter k (1..6) of the phase's own cell in the
/// pattern when the parameter is refined, else 0: a parameter that the cells of several phases
/// share records only one of them.
float Cell_Sigma(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, std::int32_t phase, std::int32_t k,
                 std::int32_t pattern);
// The values of atom g below are its slots' own, each with the deviation of its slot
// (Slot_Estimate): |multiplier| times that of the parameter that carries it.
/// Standard deviation of coordinate `slot` (X, Y or Z) of atom g; with `mode_sigmas` a
/// symmetry-mode phase takes it from its displacive amplitudes.
float Position_Sigma(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                     std::int32_t phase, std::int32_t g, std::int32_t slot, bool mode_sigmas);
/// The site occupancy of atom g (the stored one over m/M and the occupancy scale) and its
/// deviation; with `mode_sigmas` from the occupational amplitudes of a symmetry-mode phase.
std::pair<float, float> Site_Occupancy(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                                       std::int32_t phase, std::int32_t g, bool mode_sigmas);
/// Uiso of atom g from its B (plus `overall_b` when B is fixed) with its deviation.
std::pair<float, float> Isotropic_U(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                                    std::int32_t g, float overall_b);
/// Ueq of atom g from its betas, and the U_ij with their deviations.
std::pair<float, float> Equivalent_U(const Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq,
                                     std::int32_t phase, std::int32_t g);
std::array<std::pair<float, float>, 6> Anisotropic_U(const Model_Type& model, const Codes_State_Type& codes,
                                                     const Lsq_Work_Type& lsq, std::int32_t phase, std::int32_t g);

/// The symmetry and cell items of phase `phase` for `pattern`, up to the cell's special
/// details (without the "# 9." heading).
void Write_Symmetry_And_Cell(const Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cif_File_Type& file,
                             std::int32_t phase, std::int32_t pattern);

/// How the atom loops read the displacement and the coordinates of a phase.
struct Atom_Loop_Options_Type {
  bool Add_Overall_B = false;  ///< a fixed B gets the phase's overall B of the pattern added
  /// A symmetry-mode phase (|Jbt| = 6) takes the standard deviations of its positions and
  /// occupancies from those of its mode amplitudes.
  bool Mode_Sigmas = false;
};
/// The atom-site loop of phase `phase` and, when the phase's thermal level is not 0, its
/// anisotropic loop (left out when no atom has a row in it).
void Write_Atom_Loops(Model_Type& model, const Codes_State_Type& codes, const Lsq_Work_Type& lsq, Cif_File_Type& file,
                      std::int32_t phase, std::int32_t pattern, const Atom_Loop_Options_Type& options);

/// The four lines that test the character set of a file sent by mail.
void Write_Character_Set_Lines(Cif_File_Type& file);

/// Number of atoms of the phases before `phase`.
std::int32_t Atoms_Before(Model_Type& model, std::int32_t phase);

}  // namespace ks::cif_export
