// model.hpp
// The model of the run as the control-file reader leaves it (Model_Type, a member of the
// run record): the counts of patterns and phases, the run items, the fixed pattern, phase,
// phase-by-pattern and atom tables, the parameter slots with their codes and the state of
// the code tables, with the records of one slot of those tables. The operations that copy
// slots are in kestrane_params.hpp.
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms from 1;
// Element_Offset (work_array.hpp) turns them into storage positions.
#pragma once
#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Fixed tables of the model. The single items of each slot are named in
// model_items.hpp; copying a pattern or a phase copies its slot whole.
// ----------------------------------------------------------------------------

/// One 4-byte entry of the tables whose items are not named yet: a signed integer or a
/// single-precision real, as the item that owns it says. Copies move the four bytes unchanged.
union Value_4_Type {
  std::int32_t I;
  float R;
  bool operator==(const Value_4_Type& o) const { return std::memcmp(this, &o, sizeof(Value_4_Type)) == 0; }
};

/// One slot of a code table: a value, its refinement code (the code word while the tables
/// are composed, the multiplier while they are split) and its parameter number.
struct Param_Slot_Type {
  float Value;
  float Code;
  std::int32_t Number;
  bool operator==(const Param_Slot_Type&) const = default;
};

/// Number of additional scattering-factor entries of one pattern.
inline constexpr std::int32_t N_SCATTERING = N_SPE;
/// Pairs of the scattering-factor pair list of one pattern.
inline constexpr std::int32_t N_SCATTERING_PAIRS = 60;
/// Additional background profiles of one pattern.
inline constexpr std::int32_t N_ADD_PROFILES = 10;

/// One pattern's slot of the fixed per-pattern arrays (what COPY_PATTERN copies besides
/// the pattern's part of the phase-by-pattern, atom-by-pattern and code tables).
/// Per-pattern items that a copy must leave alone are kept outside this record.
struct Pattern_Data_Type {
  std::string Data_File;        ///< name of the data file (512 characters)
  std::string Resolution_File;  ///< name of the instrumental resolution file (512 characters)
  std::string Data_File_Ext;    ///< extension of the data file, e.g. ".dat" (6 characters)
  std::string SPR_File;         ///< profile-intensity file (512 characters)
  std::string Vary_Line;        ///< the pattern's whole VARY line (512 characters)
  std::string Fix_Line;         ///< the pattern's whole FIX line (512 characters)
  std::string Histogram_File;   ///< incident-spectrum histogram of a Laue pattern (80 characters)
  std::vector<std::string> Laue_Files;  ///< reflection files of a Laue pattern (80 characters each)
  Pattern_Items_Type Items;     ///< the single items
  std::array<float, IEXCL> Excluded_Low{};   ///< low limit of excluded region k
  std::array<float, IEXCL> Excluded_High{};  ///< high limit of excluded region k
  /// Additional scattering-factor entry k: name (4 characters), two reals, kind, and the
  /// count of its tabulated pairs.
  std::array<std::string, N_SCATTERING> Scattering_Name;
  std::array<float, N_SCATTERING> Scattering_Value_1{};
  std::array<float, N_SCATTERING> Scattering_Value_2{};
  std::array<std::int32_t, N_SCATTERING> Scattering_Kind{};
  std::array<std::int32_t, N_SCATTERING> Scattering_Count{};
  std::array<Value_4_Type, 30> List_30{};  ///< per-pattern list of 30 entries not named yet
  std::array<float, N_SCATTERING_PAIRS> Scattering_Pair_1{};  ///< first value of each pair
  std::array<float, N_SCATTERING_PAIRS> Scattering_Pair_2{};
  std::array<std::array<float, 150>, 2> Setup_Tables{};  ///< tables of the run set-up
  std::array<float, IBACP + 1> Background_Position{};   ///< position of background point k
  /// The entries' tabulated values (block values, or x of the (x, y) pairs) and the y values,
  /// (N_FORM, N_SPE) each: value j of entry k is [k - 1][j - 1].
  std::array<std::array<float, N_FORM>, N_SPE> Scattering_Table_X{};
  std::array<std::array<float, N_FORM>, N_SPE> Scattering_Table_Y{};
  std::array<std::string, N_ADD_PROFILES> Add_Profile_Codes;  ///< 9 characters each
  // Cycle results: the agreement statistics of the pattern in the current cycle.
  Agreement_Type Agreement;
  bool operator==(const Pattern_Data_Type&) const = default;
};

/// Items of one phase in one pattern. They belong to the phase's slot and to the
/// pattern's slot at once, so they are held once, here: copying a pattern copies them
/// for every phase, copying a phase copies them for every pattern.
struct Phase_Pattern_Type {
  Phase_Pattern_Items_Type Items;  ///< the single items
  /// Preferred-orientation axes: h, k, l and the squared length in the reciprocal metric;
  /// axis 1 is "Pr1", "Pr2", "Pr3" of the phase line.
  std::array<std::array<float, 4>, N_PO_AXES> PO_Axis{};
  std::array<float, 6> Pattern_Cell{};  ///< a, b, c, alpha, beta, gamma after the cell constraints
  std::array<Value_4_Type, 3> Vector{};  ///< per-pattern vector not named yet
  std::string Hkl_File;  ///< intensity file of the phase for the pattern, FILE_HKL (512 characters)
  bool operator==(const Phase_Pattern_Type&) const = default;
};

/// A vector-mode line of a symmetry-mode phase (block V_MODES of the control file).
struct V_Mode_Line_Type {
  std::int32_t Nm = 0;  ///< amplitude number
  std::string Atm;      ///< atom label (6 characters)
  std::string Irrep;    ///< 12 characters
  float Coeff = 0.0f;
  float Vx = 0.0f, Vy = 0.0f, Vz = 0.0f;  ///< polarisation vector
  bool operator==(const V_Mode_Line_Type&) const = default;
};

/// An occupational-mode line of a symmetry-mode phase (block O_MODES of the control file).
struct O_Mode_Line_Type {
  std::int32_t Nm = 0;  ///< number of the occupational amplitude
  std::string Atm;      ///< atom label (6 characters)
  float Coeff = 0.0f;   ///< the occupation function "Occ_funct"
  std::string Irrep;    ///< 12 characters
  bool operator==(const O_Mode_Line_Type&) const = default;
};

/// The magnetic group of a phase given by its symbol lines (or derived from its superspace
/// group). It is rebuilt from the stored lines whenever the control file is read, so two
/// records compare equal when their operators are the same.
struct Phase_Magnetic_Group_Type {
  orvl::Magnetic_Space_Group_Type Group;
  bool operator==(const Phase_Magnetic_Group_Type& o) const {
    return Group.Multiplicity == o.Group.Multiplicity && Group.Sym_Op_Texts == o.Group.Sym_Op_Texts &&
           Group.MSym_Op_Texts == o.Group.MSym_Op_Texts && Group.BNS_Symbol == o.Group.BNS_Symbol;
  }
};

/// The superspace group of a modulated phase, built from its stored keyword lines whenever
/// the control file is read, so two records compare equal when their operators are the same.
struct Phase_Superspace_Group_Type {
  SUPERSPACEGROUP_TYPE Group;
  bool operator==(const Phase_Superspace_Group_Type& o) const {
    return Group.Multip == o.Group.Multip && Group.Op_Symb == o.Group.Op_Symb &&
           Group.Generators_List == o.Group.Generators_List;
  }
};

/// The propagation vectors of a superspace phase with their harmonics and sin(theta)/lambda
/// limits, and the integer coefficients that build its modulation vectors from them:
/// Q_Coeff[(q - 1) * Nk + j - 1] is the coefficient of vector j in modulation vector q.
struct Kvect_Info_Type {
  std::int32_t Nk = 0;
  std::vector<std::array<float, 3>> Kv;  ///< Nk vectors
  std::vector<float> Sintl_Lim;          ///< Nk limits
  std::vector<std::int32_t> Nharm;       ///< Nk harmonic counts
  std::int32_t Nq = 0;                   ///< modulation vectors ("n_qc")
  std::vector<std::int32_t> Q_Coeff;     ///< Nk x Nq
  bool operator==(const Kvect_Info_Type&) const = default;
};

/// Time-reversal symbols of a phase: one per operator, and one more for the centre of
/// symmetry (48 when a group's centre is not at the origin).
inline constexpr std::int32_t N_TIME_REVERSAL = 48;

/// One phase's slot of the fixed per-phase arrays (what COPY_PHASE copies besides the
/// phase's part of the phase-by-pattern and code tables and its atoms).
struct Phase_Data_Type {
  Phase_Items_Type Items;              ///< the single items of the phase other than NATM
  orvl::Space_Group_Type Space_Group;  ///< the phase's space group
  orvl::Cell_Type Cell;                ///< the phase's cell
  std::array<std::array<Value_4_Type, N_EQ>, 3> Operator_Items{};
  std::array<Value_4_Type, 3 * N_EQ> Operator_Vectors{};  ///< (N_EQ, 3)
  std::array<std::array<std::array<Value_4_Type, 8>, N_EQ>, 4> Operator_Matrices{};
  std::array<std::int32_t, NBASIS> Basis_Imaginary{};  ///< 0 real, 1 imaginary coefficient
  // Operators read from the control file. Operator_Matrices[0][j][k] holds the signed
  // reference index of magnetic matrix k + 1 of the operator in position j + 1 of the block
  // (.I) and Operator_Matrices[1][j][k] its phase (.R); [2] and [3] hold the same of its
  // displacement matrices (|Jbt| = 15).
  /// Representations of the phases before this one: the basis functions of the phase are
  /// numbered after them.
  std::int32_t First_Irrep = 0;
  std::int32_t DepMat = 0;  ///< displacement matrices per operator of a |Jbt| = 15 phase
  /// Basis functions of operator j (from 1) in representation r (1 to |Ireps|), function f
  /// (1 to N_Bas) at [((j - 1) |Ireps| + r - 1) N_Bas + f - 1]: the real vector and, for
  /// complex functions, the imaginary one.
  std::vector<std::array<std::complex<float>, 3>> Basis_Functions;
  std::int32_t N_Time_Reversal = 0;  ///< time-reversal symbols read
  std::array<std::int32_t, N_TIME_REVERSAL> Time_Reversal{};
  bool Rebuilt_Group = false;  ///< the group was rebuilt from a list of operators (not of generators)
  Phase_Magnetic_Group_Type Magnetic_Group;
  Phase_Superspace_Group_Type Superspace_Group;  ///< superspace phases only
  // Propagation vectors
  Kvect_Info_Type Kvect_Info;  ///< superspace phases only
  bool Chiral = false;         ///< some vector is not equivalent to its opposite: chiral lines read
  /// 1 when vector k is equivalent to its opposite (set by the run set-up), else 0.
  std::array<std::int32_t, N_EQ> IBZ{};
  std::array<std::array<float, 3>, 3> Cell_Transformation{};  ///< rows of the multiple-cell matrix
  std::array<std::array<Value_4_Type, 9>, 3> Lists_9{};
  std::array<Value_4_Type, 30> List_30{};
  std::array<std::string, 30> Cation_Names;  ///< 4 characters each
  std::array<std::string, 30> Anion_Names;   ///< 4 characters each
  std::array<std::array<Value_4_Type, 50>, 2> Lists_50{};
  std::string Bond_Valence;  ///< "Bond-Valence Calc." of the distance line ("BVS"; 3 characters)
  std::array<std::array<Value_4_Type, NPATT>, 28> Lists_80{};
  std::array<Soft_Distance_Type, NCONST> Soft_Distance;
  std::array<Soft_Angle_Type, NCONST> Soft_Angle;
  std::array<Soft_Moment_Type, NCONST> Soft_Moment;
  std::array<std::string, MPAR> Further_Names;  ///< name of further or amplitude parameter slot k (14 characters)
  std::array<std::string, 20> Commands;         ///< lines between "COMMANDS" and "END COMMANDS" (132)
  std::array<std::string, 7680> Symmetry_Lines;  ///< stored magnetic or superspace group lines (256)
  std::string Name;                ///< the phase's name line (164 characters)
  std::string Cell_Info;           ///< text after the cell parameters, "#Cell Info" (80 characters)
  std::string Space_Group_Symbol;  ///< 20 characters
  bool Flag = false;
  // Conditions of the size and shift model lines of the phase
  std::array<Size_Condition_Type, N_SIZE_CONDITIONS> Size_Cond{};
  /// n1..n5 of shift condition j: n1 h + n2 k + n3 l = n4 n + n5.
  std::array<std::array<std::int32_t, 5>, N_SHIFT_CONDITIONS> Shift_Cond{};
  // Symmetry modes of a phase with |Jbt| = 6, read by the full CIF for the standard
  // deviations of positions and occupancies: the mode lines, the occupational-mode flag and
  // the number of the refined parameter of each amplitude k at [k - 1] (0 when fixed;
  // displacive amplitudes first, then magnetic, then occupational).
  std::vector<V_Mode_Line_Type> V_MODES;
  std::vector<O_Mode_Line_Type> O_MODES;
  bool Occ_Mode_Flag = false;
  std::vector<std::int32_t> Mode_Amp_Number;
  // The rest of the mode blocks: the magnetic basis vectors (M_MODES, Jbt = -6), the switches
  // of the structural amplitudes as the A_MODES line gives them (830, 1 refine, 0 fix, -1
  // as read), the occupational amplitudes (OA_MODES) and whether a magnetic amplitude is
  // refined (value and code both above 0.001).
  std::vector<V_Mode_Line_Type> M_MODES;
  std::vector<std::int32_t> Amplitude_Flags;
  std::int32_t N_Occ_Modes = 0;
  bool Mag_Mode_Flag = false;
  bool operator==(const Phase_Data_Type&) const = default;
};

/// Entries of one atom position in the atom tables.
struct Atom_Data_Type {
  Atom_Items_Type Items;  ///< the single items
  std::string Typ;     ///< the atom's type (4 characters)
  std::string Label;   ///< the atom's label (6 characters)
  std::string Remark;  ///< text at the end of the atom's line, from its "#" (80 characters)
  bool operator==(const Atom_Data_Type&) const = default;
};

/// Magnetic domains of one phase: at most 24 domains of one set. Populations, their
/// parameter numbers (whole numbers held as reals) and their codes are indexed
/// [kind - 1][domain - 1]: kind 1 the domain population, kind 2 its chiral population.
struct Magdom_Record_Type {
  std::int32_t N_Domains = 0;
  bool Chiral = false;            ///< two populations per domain
  bool Twin = false;              ///< "TWIN": twin domains
  bool Crystallographic = false;  ///< operators given by "MAGDOMT"
  std::array<std::array<std::array<std::int32_t, 3>, 3>, 24> Rotation{};
  std::array<std::array<float, 3>, 24> Translation{};
  std::array<float, 24> Time_Value{};  ///< the real number of a magnetic operator text
  std::array<std::array<float, 24>, 2> Population{};
  std::array<std::array<float, 24>, 2> Number{};
  std::array<std::array<float, 24>, 2> Code{};
  bool operator==(const Magdom_Record_Type&) const = default;
};

inline constexpr std::int32_t N_MAGDOM_RECORDS = 3;
inline constexpr std::int32_t N_MAGDOM_DOMAINS = 24;

/// The model of the run as the control-file reader leaves it: the counts of patterns and
/// phases, the run items, the pattern, phase and atom tables, the parameter slots with their
/// codes, and the state of the code tables.
struct Model_Type {
  std::int32_t NPATTERNS = 1;  ///< patterns of the current run, set by the control-file reader
  std::int32_t NPHASE = 0;     ///< phases of the current run, set by the control-file reader

  Run_Items_Type RUN_ITEMS;
  /// The job code (the control file's name without extension), set by the main program
  /// before the control file is read.
  std::string JOB_CODE;
  /// The multi-pattern form of the sequential mode, set by the main program.
  bool SEQ_MULTI_PATTERN = false;

  /// Per-pattern flags that the reader derives from the job items; COPY_PATTERN leaves them.
  Fixed_Table<bool, NPATT> INTEGRATED_DATA{"INTEGRATED_DATA"};
  Fixed_Table<bool, NPATT> NEUTRON_LIKE{"NEUTRON_LIKE"};

  Fixed_Table<Pattern_Data_Type, NPATT> Pattern_Data_Set{"Pattern_Data_Set"};
  Fixed_Table<Phase_Data_Type, NPHT> Phase_Data_Set{"Phase_Data_Set"};
  Fixed_Table<Phase_Pattern_Type, NPHT, NPATT> Phase_Pattern_Data{"Phase_Pattern_Data"};
  /// Atoms of all phases: those of phase 1, then those of phase 2, and so on.
  Fixed_Table<Atom_Data_Type, NATS> Atom_Data_Set{"Atom_Data_Set"};
  Fixed_Table<Value_4_Type, NATS, 2, NPATT> Atom_Pattern_Items{"Atom_Pattern_Items"};  ///< two per atom and pattern
  Fixed_Table<std::int32_t, NPHT> NATM{"NATM"};                                        ///< atoms of each phase

  Fixed_Table<Param_Slot_Type, NGL, NPATT> GLOBAL_PARAMS{"GLOBAL_PARAMS"};       ///< (slot, pattern)
  Fixed_Table<Param_Slot_Type, NPHT, MPAR, NPATT> PHASE_PARAMS{"PHASE_PARAMS"};  ///< (phase, slot, pattern)
  Fixed_Table<Param_Slot_Type, NPHT, N_EQ, 3> KVEC_PARAMS{"KVEC_PARAMS"};        ///< (phase, vector, component)
  Fixed_Table<Param_Slot_Type, NATS, NAT_P> ATOM_PARAMS{"ATOM_PARAMS"};          ///< (atom, slot)
  Fixed_Table<Magdom_Record_Type, N_MAGDOM_RECORDS> MAGDOM_PARAMS{"MAGDOM_PARAMS"};  ///< (record)

  // The module state of the code tables.
  bool CODES_SPLIT = false;         ///< the tables hold numbers and multipliers
  std::int32_t Maximum_Lcode = 0;   ///< highest parameter number of any code word
  std::int32_t NPAR_REFINED = 0;    ///< refined parameters
};

/// The patterns and the phases of the model that its tables hold (NPATTERNS, NPHASE within
/// the table sizes): what a loop over them runs through.
inline std::int32_t Model_Patterns(const Model_Type& model) { return std::clamp(model.NPATTERNS, 0, NPATT); }
inline std::int32_t Model_Phases(const Model_Type& model) { return std::clamp(model.NPHASE, 0, NPHT); }

}  // namespace ks
