// control_file.hpp
// The control-file reader: reads one refinement control file (.pcr), opened by the run
// driver on unit 1, into the parameter store. It never ends the process: errors are left in
// the read state (read_state.hpp) for the caller. Before the call the main program puts the
// job code in JOB_CODE and a data file named on the command line in slot 1 of the pattern
// table (Data_File and Data_File_Ext).
//
// The block readers are entries of their own, called in file order by READ_CONTROL_FILE;
// each returns with LINE_READ_STATUS 0 or set. The blocks of subsystems not built yet
// (magnetic symmetry and representation blocks, symmetry modes, superspace groups,
// rigid-body and modulated atoms, propagation vectors, the .spr read-back) go through
// entries that refuse the control file with status 100 and a message naming the feature.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

/// Reads the control file open on unit 1. `option` = 1 asks for the plot output of pattern 1
/// when no pattern requests it (the windowed fronts); the console driver passes nothing.
void READ_CONTROL_FILE(Run_Type& run, std::optional<std::int32_t> option = std::nullopt);

/// The extension that a data file `name` given without one takes: ".dat" when that file
/// exists, else ".int".
std::string Completed_Data_File_Extension(std::string_view name);

/// Sets every field of the model to its default value (work arrays allocated before).
void INIT_VALUES(Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections, Profile_Work_Type& profile_work, Lsq_Work_Type& lsq);

/// Reads the refined-parameter count, the pattern refinement lines, every phase, the
/// parameter limits, the search-job lines and the linear restraints.
void READ_PATTERN_PHASE_BLOCKS(Run_Type& run);

/// True when the refined-parameter count of the control file is the count of the run as
/// read: no automatic numbering replaces it (Aut off, no pattern excluded), and no pattern
/// calculation, search job or single-crystal simulation sets it.
bool Refined_Count_As_Read(Model_Type& model);

/// The codes of the control file that the run does not take, by phase: the block of a phase
/// for a pattern it does not contribute to is not read, and the atoms of a phase that the
/// numbering left idle (PHASE_IDLE: it contributes to no refined pattern) are not refined.
/// "phase 1 in pattern 2; phase 2 in patterns 1 and 2, and its atoms (it contributes to no
/// refined pattern)"; empty when the run takes every code it reads (the single-pattern
/// layout among them).
std::string Codes_Not_Taken(const Model_Type& model);

/// The head of phase `phase`: name, commands, control lines, per-pattern lines, distance
/// lines and space group. Returns the phase's atom count in `nat`.
void READ_PHASE_HEADER(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                       Read_State_Type& read_state, std::int32_t phase, std::int32_t& nat);

/// The symmetry block of a phase whose group is known only by its operators, as the reader
/// takes it back: the operators of one centring block written out (Isy -1, one "SYMM" line
/// each, Cen 1), under a symbol of the group's lattice whose Laue class generates the
/// reflections (that of the group when such a symbol builds it, else -1).
void Set_Listed_Operators(Phase_Data_Type& d, const orvl::Space_Group_Type& group);

/// The symmetry operators of a phase: taken from its space group, or read from the file.
void READ_MAGNETIC_SYMMETRY(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                            std::int32_t phase, std::string_view symbol, std::int32_t max_matrices);

/// Settles the axes of a phase whose group was built from its symbol once its cell (a, b,
/// c, alpha, beta, gamma) is read: a Hermann-Mauguin R symbol without ":R" or ":H" takes
/// rhombohedral axes from a rhombohedral cell (the symbol then carries ":R"); a group whose
/// axes the cell contradicts is a content error naming the phase and the cell line (false).
bool Settle_Rhombohedral_Axes(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                              std::int32_t phase, const std::array<float, 6>& cell);

/// The atom block of phase `phase` with `nat` atoms.
void READ_PHASE_ATOMS(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                      Read_State_Type& read_state, std::int32_t phase, std::int32_t nat);

/// The scale, profile and cell lines of the phase for every pattern it contributes to.
void READ_PHASE_PATTERN_LINES(Run_Type& run, std::int32_t phase);

/// The soft distance, angle and moment constraints of the phase.
void READ_SOFT_CONSTRAINTS(Model_Type& model, Read_State_Type& read_state, std::int32_t phase);

/// The optional VARY and FIX lines of a pattern.
void READ_VARY_FIX(Model_Type& model, Read_State_Type& read_state, std::int32_t pattern);

/// The block of a Laue pattern (Uni = 10).
void READ_LAUE_FILE_NAMES(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t pattern);

/// Atom-label tests: a label whose number after its element is 1 ("O1", "Fe1"); a label
/// without any of the digits 1-9.
bool HAS_INTEGER_SUFFIX(std::string_view text);
bool HAS_NO_DIGITS(std::string_view text);

/// The size and strain model lines of the phase in the pattern (selected by its Str,
/// Size-Model and Strain-Model).
void READ_SIZE_STRAIN_LINES(Run_Type& run, std::int32_t phase, std::int32_t pattern);
/// The hkl-dependent shift lines of the phase in the pattern (phases with Sol = 1).
void READ_SHIFT_LINES(Run_Type& run, std::int32_t phase, std::int32_t pattern);
/// The Nsp_Ref special reflections of the phase in the pattern: h, k, l, nvk into
/// Special_Refl and five value and code pairs into the profile slots after Last_Slot and
/// after those of the phases before it. Reflections beyond the table's room or beyond the
/// 1800 profile slots are refused with status 100 naming the line.
void READ_SPECIAL_REFLECTIONS(Run_Type& run, std::int32_t phase, std::int32_t pattern);

/// The superspace group of a modulated phase from its stored keyword lines (tables of the
/// data base under $KESTRANE/Databases), and its three-dimensional group: the one named after
/// "Average_SPG" in those lines, else the superspace generators without their internal
/// coordinate. The phase's multiplicity fields follow the superspace group. A group that
/// cannot be built is refused with status 100 and the group's message.
void READ_SUPERSPACE_GROUP(Model_Type& model, Read_State_Type& read_state, std::int32_t phase);

// Entries of blocks whose subsystems are not built yet: each refuses with status 100.
void READ_SYMMETRY_MODES(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase);
/// Resets `spg` and fills it from the magnetic group `msg`: the parent group's number and
/// symbol, the crystal system, the centring and anti-centring translations as lattice
/// translations, the centre and every operator of the general position.
void COPY_GROUP_TO_SPACE_GROUP(const orvl::Magnetic_Space_Group_Type& msg, orvl::Space_Group_Type& spg);
/// The magnetic space group of a phase built from its stored symmetry lines (the block that
/// starts with its symbol line), copied into the phase's space group, and the multiplicity
/// fields of the phase. False with the group's message (status 100) when it builds none.
bool Build_Magnetic_Group_From_Lines(Model_Type& model, Read_State_Type& read_state, std::int32_t phase);
/// The three-dimensional group of a superspace phase: the generators of `ssg` without
/// their internal coordinate (x4, or t when no generator names x4), closed into a group
/// whose operators with their time reversal, centring and anti-centring translations and
/// centre fill `msg` (magnetic type 4).
void BUILD_SUPERSPACE_SYMBOLS(const SUPERSPACEGROUP_TYPE& ssg, orvl::Magnetic_Space_Group_Type& msg);
/// The `nat` atoms of a rigid-body phase (|Jbt| = 4): group-first atoms with the group's
/// orientation and coordinate kind, group members with their internal coordinates, free
/// atoms; internal coordinates converted between kinds on request, angles stored in radians.
void READ_ATOMS_RIGID_BODY(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                           Read_State_Type& read_state, std::int32_t phase, std::int32_t nat);
/// The `nat` atoms of a modulated phase (|Jbt| = 7): position, homogeneous moment, moment
/// and displacement harmonics, betas.
void READ_ATOMS_MODULATED(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                          Read_State_Type& read_state, std::int32_t phase, std::int32_t nat);
/// The `nat` atoms of a nuclear-plus-magnetic phase (|Jbt| = 10) or of a magnetic
/// symmetry-mode phase (Jbt = -6): position, moment, betas, form-factor groups with their
/// shape or multipole-frame lines.
void READ_ATOMS_NUCLEAR_MAGNETIC(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                                 Read_State_Type& read_state, std::int32_t phase, std::int32_t nat);
void READ_PROPAGATION_VECTORS(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase);
/// The profile-decomposition file that READ_SPR_FILE reads for pattern `pattern`: the name
/// the control file gives it (or the job code), with ".spr" when it has no extension.
std::string Spr_Input_File_Name(const Model_Type& model, std::int32_t pattern);
void READ_SPR_FILE(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t pattern);

}  // namespace ks
