// dims_state.hpp
// The run state of refinement/dims as plain data, members of the run record
// (run_record.hpp): the parameter store as the records of the areas that write it (the
// run-time limits read from the dimension file; the model with its counts, run items, tables
// and code slots; the patterns; the reflections; the Laue lists; the profile's work arrays;
// what the run set-up leaves for the cycles; the least-squares workspace) and what the
// least-squares cycle leaves for the rest of the run (Cycle_State_Type). Here too the fixed
// limits of the release and the records of the tables. The operations on the records stay
// in kestrane_params.hpp and the other headers of the area.
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms
// from 1, `VALX` and `SVALX` from parameter 0; Element_Offset (work_array.hpp)
// turns them into storage positions.
#pragma once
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
#include "refinement/dims/work_array.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {

// ----------------------------------------------------------------------------
// Fixed limits of the release
// ----------------------------------------------------------------------------
inline constexpr std::int32_t NPATT = 80;    ///< diffraction patterns of one run
inline constexpr std::int32_t NATS = 830;    ///< atoms of all phases together
inline constexpr std::int32_t MPAR = 1800;   ///< non-atomic parameters of one phase
inline constexpr std::int32_t IEXCL = 30;    ///< excluded regions of one pattern
inline constexpr std::int32_t IBACP = 377;   ///< background points of one pattern
inline constexpr std::int32_t NPHT = 16;     ///< phases of one run
inline constexpr std::int32_t NMAGM = 8;     ///< sets of rotation matrices of a magnetic structure
inline constexpr std::int32_t NBASIS = 12;   ///< basis functions attached to one atom
inline constexpr std::int32_t NIREPS = 9;    ///< irreducible representations combined
inline constexpr std::int32_t N_EQ = 384;    ///< user-supplied symmetry operators or propagation vectors
inline constexpr std::int32_t NGL = 400;     ///< global parameters of one pattern
inline constexpr std::int32_t N_LINC = 30;   ///< global linear restraints
inline constexpr std::int32_t NAT_P = 68;    ///< atomic parameters of one atom
inline constexpr std::int32_t NCONST = 500;  ///< slack constraints of one phase
inline constexpr std::int32_t N_SPE = 30;    ///< different chemical species
inline constexpr std::int32_t N_FORM = 60;   ///< values of one scattering-factor table
inline constexpr std::int32_t NPR = 150;     ///< points defining one numerical peak profile
inline constexpr std::int32_t INPR = 25;     ///< different numerical peak shapes
inline constexpr std::int32_t NPRC = 150;    ///< terms of the intensity-correction table
inline constexpr std::int32_t NSOL = 10;     ///< solutions kept by the Monte-Carlo search

/// Weighting record of one pattern (the control file's "WGHT" line).
struct Weighting_Type {
  bool Refine = false;  ///< the weighting parameters are refined
  std::array<float, 6> Coefficients{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f};
};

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

/// The kind of data and the statistics of the observations of the integrated-intensity file
/// of one phase in one pattern (INT_FILE_DATA of the store).
struct Int_File_Data_Type {
  std::int32_t Itypdata = 0;  ///< 0 F^2 and sigma(F^2), 1 F and sigma(F) converted to F^2, 2 flipping ratios
  std::int32_t Nobserv = 0;
  std::int32_t Nobserv_Nuc = 0;
  std::int32_t Nobserv_Mag = 0;
  float SumF = 0.0f;  ///< sum sqrt(F^2); flipping ratios: sum |R - 1|
  float SumF_Nuc = 0.0f;
  float SumF_Mag = 0.0f;
  float SumF2 = 0.0f;  ///< sum F^2; flipping ratios: sum R
  float SumF2_Nuc = 0.0f;
  float SumF2_Mag = 0.0f;
  float SumF2w = 0.0f;  ///< sum (F^2/sigma)^2 (divided by Mean_Variance when Iwg = 1); flipping ratios: sum (R/sigma)^2
  float SumF2w_Nuc = 0.0f;
  float SumF2w_Mag = 0.0f;
  float Sum_Sigma2 = 0.0f;
  float Mean_Variance = 0.0f;  ///< Sum_Sigma2 / Nobserv
  float Sum_Flip_Dev = 0.0f;   ///< flipping ratios: sum |R - 1|
  float Sum_Flip_Dev_w = 0.0f; ///< flipping ratios: sum (|R - 1|/sigma)^2
  float Variance_Factor = 1.0f;  ///< multiplies the variances when Rmuc > 0.9 (used above 0.1)
};
/// The orientation matrix read with the data of a phase (PHASE_ORIENTATION of the store).
struct Phase_Orientation_Type {
  std::int32_t UB_mat = 0;                      ///< 1: the phase's file gave a UB matrix
  std::array<std::array<float, 3>, 3> UB{};     ///< UB[row - 1][column - 1]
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
inline constexpr std::int32_t MIN_SPECIAL_REFLECTIONS = 200;

inline constexpr std::int32_t N_MAGDOM_RECORDS = 3;
inline constexpr std::int32_t N_MAGDOM_DOMAINS = 24;

/// The phase's crystal-to-orthonormal and orthonormal-to-crystal matrices and the transpose
/// of the latter, copied from its cell by the profile block.
struct Phase_Work_Matrices_Type {
  orvl::Cell_Matrix Cr_Orth{};
  orvl::Cell_Matrix Orth_Cr{};
  orvl::Cell_Matrix Orth_Cr_T{};
  bool operator==(const Phase_Work_Matrices_Type&) const = default;
};

/// Profiles tabulated on a reduced grid (in units of H), measured at up to INPR abscissae:
/// the numerical peak shape of a run (shape code 8), filled by the run set-up from the
/// numerical-profile file and read by the profile.
struct Numerical_Profile_Type {
  std::int32_t N_Profiles = 0;             ///< 1 to INPR
  std::array<float, INPR> Abscissae{};     ///< 2theta of each profile, ascending
  std::int32_t N_Grid = 0;                 ///< up to NPR
  std::array<float, NPR> Grid{};           ///< reduced abscissae, ascending
  std::array<std::array<float, NPR>, INPR> Values{};  ///< Values[profile][grid point]
  /// The second value of each profile and grid point in the numerical-profile file.
  std::array<std::array<float, NPR>, INPR> Values_2{};
};

/// Points of the look-up table of one pattern.
inline constexpr std::int32_t IRF_MAX_POINTS = 400;

/// What the resolution file (.irf) of one pattern gave: widths, calibration constants,
/// look-up table and presence flags.
struct Resolution_Data_Type {
  std::string Title;  ///< first line of the file (132 characters)
  /// U V W X Y Z of each wavelength (for Res = -1: U V W eta0 eta1).
  std::array<std::array<float, 6>, 2> Widths{};
  // Calibration (time of flight; the energy constants Zero, StE1, StE2 share the first three).
  float Zero_i = 0.0f, Dtt1_i = 0.0f, Dtt2_i = 0.0f, TwoThetaBank = 0.0f;
  float Zerot_i = 0.0f, Dtt1t_i = 0.0f, Dtt2t_i = 0.0f, xcross_i = 0.0f, wcross_i = 0.0f;
  // Time-of-flight widths and shape.
  float Sig2_i = 0.0f, Sig1_i = 0.0f, Sig0_i = 0.0f;
  float Gamma2_i = 0.0f, Gamma1_i = 0.0f, Gamma0_i = 0.0f;
  float Alpha0_i = 0.0f, Beta0_i = 0.0f, Alpha1_i = 0.0f, Beta1_i = 0.0f;  ///< Beta1_i is Kappa_i for profile 13
  float Alpha0t_i = 0.0f, Beta0t_i = 0.0f, Alpha1t_i = 0.0f, Beta1t_i = 0.0f;
  float Range_First = 0.0f, Range_Last = 0.0f;  ///< TOFRG limits
  /// Look-up table: N points of x (2theta, energy or d) and up to five values: constant
  /// wavelength Gaussian FWHM, Lorentzian FWHM, S_L, D_L; time of flight sigma^2, gamma,
  /// alpha, beta, shift.
  std::int32_t N = 0;
  std::array<std::array<float, IRF_MAX_POINTS>, 6> Table{};
  // Presence flags.
  bool Has_Wave = false, Has_Polarisation = false, Has_Range = false, Has_Cthm = false, Has_Geom = false,
       Has_Asym = false, Has_Sig_Gam = false, Has_Alf_Bet = false, Has_Shift = false;
};

/// A refined quantity that a range guard (or a box limit) stopped at the edge of its range,
/// as the guard left it. While its parameter is held out of the normal equations its shift
/// is zero, so it keeps this value.
struct Range_Hold_Type {
  std::int32_t Number = 0;  ///< refined-parameter number
  float Value = 0.0f;       ///< the value the guard set: the bound, or the value before the shift
  float Step = 0.0f;        ///< the quantity's shift per unit of VX(Number): relaxation times multiplier
  float Low = 0.0f;         ///< the range: the quantity leaves it below Low ...
  float High = 0.0f;        ///< ... or above High
  bool Limit = false;       ///< held at a box limit of its parameter (listed among the parameters out of limits)
};

/// Count of the restraints of one kind in a phase, Sum W(obs-calc)^2 / count and
/// sqrt(Sum (obs-calc)^2 / count).
struct Restraint_Figures_Type {
  std::int32_t Count = 0;
  float Weighted = 0.0f;
  float Rms = 0.0f;
};

// ----------------------------------------------------------------------------
// The records of the run's model, patterns, reflections and work arrays. Each is written by
// the area that owns it and read by the others; the run record holds them side by side
// (run_record.hpp). Work arrays: created by ALLOCATE_WORK_ARRAYS, P = MaxPARAM,
// R = MaxREFLX, M = MaxPOINT, O = MaxOVERL, N = NPATTERNS.
// ----------------------------------------------------------------------------

/// MaxPARAM of the refinement program when no dimension file is used.
inline constexpr std::int32_t Refinement_MaxPARAM = 800;

/// Run-time limits, set by READ_DIM_FILE, and the memory that the work arrays take.
struct Limits_Type {
  std::int32_t MaxPOINT = 70000;  ///< points of one pattern
  std::int32_t MaxREFLX = 20000;  ///< reflections of one pattern
  std::int32_t MaxPARAM = 800;    ///< refinable parameters of the run
  std::int32_t MaxOVERL = 2024;   ///< reflections contributing to one point

  /// MaxPARAM taken when no dimension file is used or it cannot be opened: 800 in the
  /// refinement program; the control-file editor and builder set 500 at start-up.
  std::int32_t MaxPARAM_Default = Refinement_MaxPARAM;

  /// Approximate bytes of the program's arrays: the fixed arrays of the release, then what
  /// every allocation adds. Never reset. Kept in 64 bits so that large limits count right.
  std::int64_t ALLOCATED_BYTES = 98469988;

  /// Bytes that the work arrays may take together; 0 or less: the memory of the machine.
  /// An allocation beyond it fails as if the system had refused it.
  std::int64_t Work_Storage_Limit = 0;
};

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

/// The patterns: observed, calculated and background counts of each point, their positions,
/// weights and counts, written by the pattern readers, the background and the profile.
struct Patterns_Type {
  /// True while the data file of a pattern stays open because the next pattern reads on in it.
  bool KEEP_OPEN = false;

  Work_Array<float, 2> TXV{"TXV"};                 ///< (M, N) position of each point
  Work_Array<float, 2> Y{"Y"};                     ///< (M, N) observed intensity of each point
  Work_Array<float, 2> VAR{"VAR"};                 ///< (M, max(N, 2))
  Work_Array<float, 2> YC{"YC"};                   ///< (M, N) calculated intensity
  Work_Array<float, 2> BK{"BK"};                   ///< (M, N) background
  Work_Array<std::int32_t, 2> IWW{"IWW"};          ///< (M, N)
  Work_Array<Weighting_Type, 1> WGHT{"WGHT"};      ///< (N) weighting record of each pattern

  // Counts of each pattern that the run set-up fills and the profile reads: the points, and
  // whether they are equally spaced.
  /// Points of each pattern.
  Fixed_Table<std::int32_t, NPATT> NPTS{"NPTS"};
  /// 1 when the abscissae of the pattern are Thmin + (i - 1) Step.
  Fixed_Table<std::int32_t, NPATT> EQUAL_STEP{"EQUAL_STEP"};

  /// (point, profile, pattern): the additional background profiles, allocated by the run
  /// set-up at its first use with the largest NPTS, the largest count and the number of patterns.
  Work_Array<float, 3> ADD_BACKGROUND_PROFILES{"ADD_BACKGROUND_PROFILES"};
  /// (point, pattern): the values of the background file of a pattern whose polynomial
  /// background has a file part (Nba = -3), added to the polynomial; allocated at first use.
  Work_Array<float, 2> BACKGROUND_FILE_VALUES{"BACKGROUND_FILE_VALUES"};

  // Fixed incident spectra of Laue patterns (Inc_Spect = 2), read by the run set-up from
  // the file named on the pattern's W_HISTOGRAM line: the wavelength of each tabulated point
  // per pattern and the number of points; the flux of point k of pattern p is BK(k, p).
  /// (point, pattern): the wavelengths of the fixed spectra. Created at the first fixed
  /// spectrum of the run and grown, keeping what it holds, when a later file is longer.
  Work_Array<float, 2> LAUE_SPECTRUM_LAMBDA{"LAUE_SPECTRUM_LAMBDA"};
  /// Points of the fixed spectrum of each pattern (0: none read).
  Fixed_Table<std::int32_t, NPATT> LAUE_SPECTRUM_POINTS{"LAUE_SPECTRUM_POINTS"};
};

/// The reflections of each pattern: their codes, indices, multiplicities, structure factors,
/// observed intensities and columns, the counts of each phase in each pattern, the special
/// reflections and the integrated-intensity files read for them.
struct Reflections_Type {
  Work_Array<bool, 2> SPEC_REF{"SPEC_REF"};                  ///< (R, N)
  Work_Array<std::int32_t, 2> IREFS{"IREFS"};                ///< (R, N) packed reflection codes
  Work_Array<Fixed_Text<60>, 2> extraSXinfo{"extraSXinfo"};  ///< (R, N) rest of each single-crystal reflection line
  Work_Array<std::int32_t, 2> MLT{"MLT"};                    ///< (R, N)
  Work_Array<std::int32_t, 2> ICOD{"ICOD"};                  ///< (R, N)
  Work_Array<std::int32_t, 2> IHKL{"IHKL"};                  ///< (R, N)
  Work_Array<std::int8_t, 2> Code_ph{"Code_ph"};             ///< (R, NPATT)
  Work_Array<float, 2> FF{"FF"};                             ///< (R, N)
  Work_Array<float, 2> FHASEN{"FHASEN"};                     ///< (R, N)
  Work_Array<float, 2> ASFA{"ASFA"};                         ///< (R, N)
  Work_Array<float, 2> BSFA{"BSFA"};                         ///< (R, N)
  Work_Array<float, 2> FOBS{"FOBS"};                         ///< (R, N) observed integrated intensities
  Work_Array<float, 2> SIGM{"SIGM"};                         ///< (R, N) their standard deviations
  Work_Array<float, 2> CORR{"CORR"};                         ///< (R, N)
  Work_Array<float, 3> REFS{"REFS"};                         ///< (R, 6, N)
  Work_Array<std::complex<float>, 3> Mhv{"Mhv"};             ///< (3, R, N)

  /// Generated reflections of each phase in each pattern (phase, pattern): the segment of the
  /// phase in the pattern's reflection arrays, after those of the phases before it.
  Fixed_Table<std::int32_t, NPHT, NPATT> NREF{"NREF"};
  // Reflections of a phase read from the pattern's integrated-intensity file (phase, pattern;
  // they fill the reflection arrays from MaxREFLX down).
  Fixed_Table<std::int32_t, NPHT, NPATT> NREF_INT{"NREF_INT"};
  // Cycle results: the second reflection count of a phase with |Irf| = 4 in a pattern (phase,
  // pattern), listed in the summary in place of NREF.
  Fixed_Table<std::int32_t, NPHT, NPATT> NREF_SECOND{"NREF_SECOND"};

  /// Special reflections of the phases, (4, reflection, phase, pattern): h, k, l and the number
  /// of the propagation vector of a satellite (0 for a main reflection). Created on the first
  /// special reflection of the run with room for max(200, that count) reflections per phase
  /// and pattern, and never re-created.
  Work_Array<std::int32_t, 4> Special_Refl{"Special_Refl"};

  // Integrated-intensity files of the phases (the intensity-file reader of the pattern input,
  // read by the integrated-intensity calculation). Per phase and pattern: the kind of data of
  // the file and the statistics of its observations (F^2 >= n sigma, or |R - 1| >= n sigma for
  // flipping ratios; "Nuc" the fundamental reflections, "Mag" the satellites); per phase the
  // orientation matrix read with its data; per pattern the sin(theta) of a time-of-flight bank
  // and the switch that widens Thmin/Thmax to the sin(theta)/lambda range of the data; for the
  // run the switch of nuclear structure factors on flipping-ratio lines (the last file sets it;
  // the beam polarisations go to RUN_ITEMS.Polarp and Polarm).
  Fixed_Table<Int_File_Data_Type, NPHT, NPATT> INT_FILE_DATA{"INT_FILE_DATA"};       ///< (phase, pattern)
  Fixed_Table<Phase_Orientation_Type, NPHT> PHASE_ORIENTATION{"PHASE_ORIENTATION"};  ///< (phase)
  Fixed_Table<float, NPATT> BANK_SIN_THETA{"BANK_SIN_THETA"};                        ///< (pattern)
  Fixed_Table<bool, NPATT> COLLECT_STL_RANGE{"COLLECT_STL_RANGE"};                   ///< (pattern)
  std::int32_t NUCLEAR_SF = 0;

  // Reflections by Laue symmetry of a single-crystal simulation: the three integrated-intensity
  // factors of each phase in each pattern, 1.0 once the list is built (phase, pattern).
  Fixed_Table<std::array<float, 3>, NPHT, NPATT> LAUE_INT_FACTORS{"LAUE_INT_FACTORS"};
};

/// Tables of Laue patterns that the run set-up builds and the cycles fill: the unique
/// reflections generated for each phase that contributes to a Laue pattern (one column per
/// such phase), and the correction list, one entry per observation computed in the last
/// pass with its wavelength and its flux, absorption, efficiency and extinction factors.
struct Laue_Lists_Type {
  /// Phases that contribute to a Laue pattern, and the column of each (0: not a Laue phase).
  std::int32_t N_LAUE_PHASES = 0;
  Fixed_Table<std::int32_t, NPHT> LAUE_COLUMN{"LAUE_COLUMN"};
  /// Unique reflections generated for each phase (0 for the other phases).
  Fixed_Table<std::int32_t, NPHT> NUNIQ{"NUNIQ"};
  /// Rows of the unique lists.
  std::int32_t NEST = 0;
  /// (component, row, column): h, k, l of the generated reflections.
  Work_Array<std::int32_t, 3> UNIQ_HKL{"UNIQ_HKL"};
  /// (row, column): sin(theta)/lambda, ascending over rows 1..NUNIQ.
  Work_Array<float, 2> UNIQ_STL{"UNIQ_STL"};
  /// (row, column): -1 once an observation was assigned to the row.
  Work_Array<std::int32_t, 2> UNIQ_USED{"UNIQ_USED"};
  /// (row, column): propagation-vector number of the row (0: fundamental).
  Work_Array<std::int32_t, 2> UNIQ_KV{"UNIQ_KV"};
  /// (row, column): the squared structure factor of the row in the last pass.
  Work_Array<float, 2> UNIQ_F2{"UNIQ_F2"};

  /// Entries of the correction list in use, and the list: (component, entry) for h, k, l.
  std::int32_t N_LCORR = 0;
  Work_Array<std::int32_t, 2> LCORR_HKL{"LCORR_HKL"};
  Work_Array<float, 1> LCORR_LAMBDA{"LCORR_LAMBDA"};
  Work_Array<float, 1> LCORR_FLUX{"LCORR_FLUX"};
  Work_Array<float, 1> LCORR_ABS{"LCORR_ABS"};
  Work_Array<float, 1> LCORR_EFF{"LCORR_EFF"};
  Work_Array<float, 1> LCORR_EXT{"LCORR_EXT"};
};

/// The profile's work arrays: the widths and shape values of each reflection, the
/// reflections that reach each point, the per-point counters of the cycle's pass, the
/// calculation modes, and the resolution and numerical-profile data of the patterns.
struct Profile_Work_Type {
  Work_Array<float, 2> HALFL{"HALFL"};      ///< (R, N)
  Work_Array<float, 2> HALFG{"HALFG"};      ///< (R, N)
  Work_Array<float, 2> GAM{"GAM"};          ///< (R, N)
  Work_Array<float, 2> GGI{"GGI"};          ///< (R, N)
  Work_Array<float, 2> CCI{"CCI"};          ///< (R, N)
  Work_Array<float, 2> ALFI{"ALFI"};        ///< (R, N)
  Work_Array<float, 2> Aux_Arr{"Aux_Arr"};  ///< (4, R)
  Work_Array<float, 2> BETI{"BETI"};        ///< (R, N)
  Work_Array<float, 2> SL_I{"SL_I"};        ///< (R, N)
  Work_Array<float, 2> DL_I{"DL_I"};        ///< (R, N)
  Work_Array<std::int64_t, 2> KR{"KR"};     ///< (M, N)
  Work_Array<float, 1> TANN{"TANN"};        ///< (O)
  Work_Array<float, 1> TANN2{"TANN2"};      ///< (O)
  Work_Array<float, 1> HSS{"HSS"};          ///< (O)

  // Written by the per-point pass of each cycle: the first and last reflection of the point
  // being computed (the per-point routine reads them), the points of the cycle not marked out
  // of it, and the points that had contributing reflections (the observations of the
  // pattern's chi-square). The cycle zeroes the two counters before the pass.
  Fixed_Table<std::int32_t, NPATT> NRef1{"NRef1"};
  Fixed_Table<std::int32_t, NPATT> NRef2{"NRef2"};
  Fixed_Table<std::int32_t, NPATT> N_POINTS_CALC{"N_POINTS_CALC"};
  Fixed_Table<std::int32_t, NPATT> N_POINTS_REFL{"N_POINTS_REFL"};

  /// Calculation mode of each pattern (0 the general path; 1, 5, 10, 11, 15 optimised paths).
  Fixed_Table<std::int32_t, NPATT> CalcMode{"CalcMode"};
  /// (component, pattern): U, V, W of the first wavelength (1-3) and of the second (4-6).
  Fixed_Table<float, 6, NPATT> UVW_LAMBDA{"UVW_LAMBDA"};

  /// The resolution-file values of each pattern, written by READ_IRF.
  Fixed_Table<Resolution_Data_Type, NPATT> RESOLUTION_DATA{"RESOLUTION_DATA"};

  /// The numerical profile table of the run (shape code 8).
  Numerical_Profile_Type NUMERICAL_PROFILE;
  /// The numerical-profile file has been read in this run (it is read once).
  bool NUMERICAL_PROFILE_READ = false;
};

/// Values the run set-up leaves for the cycles: the run conditions, the varied parameters
/// among the atoms, the switch of the stop on divergence, the cell limits and volumes and
/// the work matrices of the phases.
struct Cycle_Setup_Type {
  // Run conditions: 1 for an X-ray pattern (Job 0 or 2), set by the run set-up's listing of
  // the conditions; it selects the geometry and low-angle scale lines of the listing.
  Fixed_Table<std::int32_t, NPATT> RADIATION_FLAG{"RADIATION_FLAG"};
  // The varied parameters found among the atoms of each phase, and the switch that lets the
  // cycles stop the run on divergence (off with a fixed-scale profile-matching phase).
  Fixed_Table<std::int32_t, NPHT> NPAR_ATOMS{"NPAR_ATOMS"};
  bool DIVERGENCE_STOP = true;

  // Cell limits of the run set-up, read by the control-file writer (SET_CELL_LIMITS): the
  // lower (1) and upper (2) limit of cell parameter c (1-6: a, b, c, alpha, beta, gamma) of
  // each phase, (phase, c, 1 or 2).
  Fixed_Table<float, NPHT, 6, 2> CELL_LIMITS{"CELL_LIMITS"};
  /// (phase, pattern): the cell volume of the phase for the pattern, then two reals kept with it.
  Fixed_Table<std::array<float, 3>, NPHT, NPATT> CELL_VOL{"CELL_VOL"};
  Fixed_Table<Phase_Work_Matrices_Type, NPHT> PHASE_WORK_MATRICES{"PHASE_WORK_MATRICES"};
};

/// The least-squares workspace: the names, numbers, limits, shifts, values and standard
/// deviations of the refinable parameters, the derivatives, the normal matrix, the
/// Monte-Carlo solutions and the condition number of the cycle.
struct Lsq_Work_Type {
  Work_Array<Fixed_Text<20>, 1> NAMPAR{"NAMPAR"};  ///< (P) names of the refinable parameters
  Work_Array<std::int32_t, 1> ILI{"ILI"};          ///< (P)
  Work_Array<std::int32_t, 1> NUMPAR{"NUMPAR"};    ///< (P)
  Work_Array<std::int32_t, 1> JPOUT{"JPOUT"};      ///< (P)
  Work_Array<std::int32_t, 1> IANA{"IANA"};        ///< (P)
  Work_Array<float, 1> SHF{"SHF"};                 ///< (P)
  Work_Array<float, 1> VLIM1{"VLIM1"};             ///< (P) first limit of each parameter
  Work_Array<float, 1> VLIM2{"VLIM2"};             ///< (P) second limit of each parameter
  Work_Array<bool, 1> VL_Ch{"VL_Ch"};              ///< (P)
  Work_Array<float, 1> DERIV{"DERIV"};             ///< (P) derivatives at the current point
  Work_Array<float, 1> VX{"VX"};                   ///< (P)
  Work_Array<float, 1> DVX{"DVX"};                 ///< (P)
  Work_Array<float, 1> VALX{"VALX"};               ///< (0:P) values of the refined parameters
  Work_Array<float, 1> SVALX{"SVALX"};             ///< (0:P) their standard deviations
  Work_Array<float, 2> RJAC{"RJAC"};               ///< (P, P) normal matrix
  Work_Array<float, 2> DERSTO{"DERSTO"};           ///< (O, P)
  Work_Array<float, 2> SOLUC{"SOLUC"};             ///< (P, NSOL) best solutions of the Monte-Carlo search

  /// Condition number of the normal matrix of the current cycle (1 with one refined
  /// parameter), set by the least-squares cycle and listed with the agreement sums.
  float CYCLE_CONDITION_NUMBER = 1.0f;
};

// ----------------------------------------------------------------------------
// What the least-squares cycle leaves for the rest of the run
// ----------------------------------------------------------------------------

/// The Rietveld partition of one pattern as its last per-point pass gathered it: for every
/// reflection k (1..Reflections), Omega_Sum(k) is the sum over the points of the pass of the
/// reflection's profile value times the width of the point, Pobs(k) the same sum with each
/// term times the observed share of the point (net counts over calculated counts). The
/// chunks of the points of the pass add into sums of their own, which are added into these
/// in chunk order after each region of the pass, so that the sums are the same on any
/// number of threads.
struct Partition_Sums_Type {
  bool Open = false;      ///< a pass is gathering the sums
  bool Complete = false;  ///< the last pass of the pattern gathered them to its end
  std::int32_t Reflections = 0;
  std::int32_t Points = 0;
  /// The sum of the calculated counts of the pattern when the pass ended: the sums hold for
  /// the counts of that pass only.
  double Counts_Sum = 0.0;
  std::vector<double> Omega_Sum, Pobs;
};

/// The cycle under way, the global chi-square, the flag of the calls after convergence, the
/// once-per-cycle flags of the magnetic and symmetry-mode structure factors, the agreement
/// of each phase with each pattern as the phase R-factors of the last cycle left it, the
/// partition sums of the last point pass, the range holds and the restraint figures of the
/// cycle.
struct Cycle_State_Type {
  /// Number of the cycle under way; set to NCY when the refinement converges.
  std::int32_t CURRENT_CYCLE = 0;
  /// Global chi-square of the last cycle.
  float GLOBAL_CHI2 = 0.0f;
  /// 0 during the cycles; 123 on the calls after convergence.
  std::int32_t CONV_FLAG = 0;
  /// Sum over the profile patterns of W_PAT times the pattern's chi-square sum.
  float CHI2_POWDER_SUM = 0.0f;

  /// Per phase: 1 once the symmetry-mode (MODES_READY) or magnetic (MAG_READY) structure
  /// factors have built their per-cycle tables; the cycle clears both at the start of a cycle.
  Fixed_Table<std::int32_t, NPHT> MODES_READY{"MODES_READY"};
  Fixed_Table<std::int32_t, NPHT> MAG_READY{"MAG_READY"};
  /// The same of the symmetry-mode structure factor without derivatives, whose geometry is
  /// its own.
  Fixed_Table<std::int32_t, NPHT> MODES_ND_READY{"MODES_ND_READY"};

  /// Agreement of phase ph with pattern pat after the last cycle, in % (ph, pat): the Bragg
  /// R-factor (read by the control-file writer and the final output), the RF-factor, and for
  /// phases with nuclear and magnetic scattering the nuclear, magnetic and pure magnetic
  /// R-factors.
  Fixed_Table<float, NPHT, NPATT> RBRAGG_CURRENT{"RBRAGG_CURRENT"};
  Fixed_Table<float, NPHT, NPATT> RF_CURRENT{"RF_CURRENT"};
  Fixed_Table<float, NPHT, NPATT> R_NUCLEAR{"R_NUCLEAR"};
  Fixed_Table<float, NPHT, NPATT> R_MAGNETIC{"R_MAGNETIC"};
  Fixed_Table<float, NPHT, NPATT> R_PURE_MAGNETIC{"R_PURE_MAGNETIC"};
  /// The partition sums of each pattern (1..NPATT; made by the first pass that gathers them),
  /// which the phase R-factors take instead of forming every profile value again.
  std::vector<Partition_Sums_Type> PARTITION_SUMS;

  /// The quantities held at the edge of their ranges. The guards of the cycle results add to
  /// it; the solution of the next cycle keeps a parameter out of the normal equations while
  /// its solved shift would carry one of its quantities outside the range again, and drops the
  /// quantities of a parameter whose solved shift keeps them inside. Cleared when the cycles
  /// of a problem start.
  std::vector<Range_Hold_Type> RANGE_HOLDS;
  /// The parameters that the solution of the current cycle left out of the normal equations,
  /// in increasing order.
  std::vector<std::int32_t> HELD_PARAMETERS;

  // Restraint figures of the cycle, filled by the least-squares cycle from the values at which
  // the cycle was evaluated and listed by the cycle results.
  Fixed_Table<Restraint_Figures_Type, NPHT> DISTANCE_FIGURES{"DISTANCE_FIGURES"};
  Fixed_Table<Restraint_Figures_Type, NPHT> ANGLE_FIGURES{"ANGLE_FIGURES"};
  /// The same figures of the magnetic-moment restraints of each phase.
  Fixed_Table<Restraint_Figures_Type, NPHT> MOMENT_FIGURES{"MOMENT_FIGURES"};
  /// Calculated value of distance (angle) restraint j of phase g, (j, g).
  Fixed_Table<float, NCONST, NPHT> DISTANCE_CALC{"DISTANCE_CALC"};
  Fixed_Table<float, NCONST, NPHT> ANGLE_CALC{"ANGLE_CALC"};
  /// Calculated value of linear restraint i (1 .. NLI), and LR, the sum over the linear
  /// restraints of Chi2 (Vobs - Vcal)^2 / sigma^2.
  Fixed_Table<float, 30> LINEAR_CALC{"LINEAR_CALC"};
  float LINEAR_RESTRAINT_SUM = 0.0f;
};

}  // namespace ks
