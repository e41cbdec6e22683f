// kestrane_params.hpp
// The parameter store of the refinement program: the run-time limits read from the
// dimension file kestrane.dim, the fixed limits of the release, the work arrays
// sized by those limits and the number of patterns, the fixed per-pattern,
// per-phase and per-atom tables of the model, and the operations that size,
// re-size and copy them. All of it is process-wide and used from one thread.
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms
// from 1, `VALX` and `SVALX` from parameter 0; Element_Offset (work_array.hpp)
// turns them into storage positions.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/work_array.hpp"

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

// ----------------------------------------------------------------------------
// Run-time limits, set by READ_DIM_FILE
// ----------------------------------------------------------------------------
inline std::int32_t MaxPOINT = 70000;  ///< points of one pattern
inline std::int32_t MaxREFLX = 20000;  ///< reflections of one pattern
inline std::int32_t MaxPARAM = 800;    ///< refinable parameters of the run
inline std::int32_t MaxOVERL = 2024;   ///< reflections contributing to one point

/// MaxPARAM taken when no dimension file is used or it cannot be opened: 800 in the
/// refinement program; the control-file editor and builder set 500 at start-up.
inline std::int32_t MaxPARAM_Default = 800;

// ----------------------------------------------------------------------------
// Counts of the current model and of the store
// ----------------------------------------------------------------------------
inline std::int32_t NPATTERNS = 1;  ///< patterns of the current run, set by the control-file reader
inline std::int32_t NPHASE = 0;     ///< phases of the current run, set by the control-file reader

/// True while the data file of a pattern stays open because the next pattern reads on in it.
inline bool KEEP_OPEN = false;

/// Approximate bytes of the program's arrays: the fixed arrays of the release, then what
/// every allocation adds. Never reset. Kept in 64 bits so that large limits count right.
inline std::int64_t ALLOCATED_BYTES = 98469988;

/// Bytes that the work arrays may take together; 0 or less: the memory of the machine.
/// An allocation beyond it fails as if the system had refused it.
inline std::int64_t Work_Storage_Limit = 0;

// ----------------------------------------------------------------------------
// Work arrays: created by ALLOCATE_WORK_ARRAYS in this order. P = MaxPARAM,
// R = MaxREFLX, M = MaxPOINT, O = MaxOVERL, N = NPATTERNS.
// ----------------------------------------------------------------------------

/// Weighting record of one pattern (the control file's "WGHT" line).
struct Weighting_Type {
  bool Refine = false;  ///< the weighting parameters are refined
  std::array<float, 6> Coefficients{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f};
};

inline Work_Array<Fixed_Text<20>, 1> NAMPAR{"NAMPAR"};            ///< (P) names of the refinable parameters
inline Work_Array<std::int32_t, 1> ILI{"ILI"};                    ///< (P)
inline Work_Array<std::int32_t, 1> NUMPAR{"NUMPAR"};              ///< (P)
inline Work_Array<std::int32_t, 1> JPOUT{"JPOUT"};                ///< (P)
inline Work_Array<std::int32_t, 1> IANA{"IANA"};                  ///< (P)
inline Work_Array<float, 1> SHF{"SHF"};                           ///< (P)
inline Work_Array<float, 1> VLIM1{"VLIM1"};                       ///< (P) first limit of each parameter
inline Work_Array<float, 1> VLIM2{"VLIM2"};                       ///< (P) second limit of each parameter
inline Work_Array<bool, 1> VL_Ch{"VL_Ch"};                        ///< (P)
inline Work_Array<float, 1> DERIV{"DERIV"};                       ///< (P) derivatives at the current point
inline Work_Array<float, 1> VX{"VX"};                             ///< (P)
inline Work_Array<float, 1> DVX{"DVX"};                           ///< (P)
inline Work_Array<float, 1> VALX{"VALX"};                         ///< (0:P) values of the refined parameters
inline Work_Array<float, 1> SVALX{"SVALX"};                       ///< (0:P) their standard deviations
inline Work_Array<float, 2> RJAC{"RJAC"};                         ///< (P, P) normal matrix
inline Work_Array<float, 1> TANN{"TANN"};                         ///< (O)
inline Work_Array<float, 1> TANN2{"TANN2"};                       ///< (O)
inline Work_Array<float, 1> HSS{"HSS"};                           ///< (O)
inline Work_Array<float, 2> DERSTO{"DERSTO"};                     ///< (O, P)
inline Work_Array<float, 2> SOLUC{"SOLUC"};                       ///< (P, NSOL) best solutions of the Monte-Carlo search
inline Work_Array<bool, 2> SPEC_REF{"SPEC_REF"};                  ///< (R, N)
inline Work_Array<std::int32_t, 2> IREFS{"IREFS"};                ///< (R, N) packed reflection codes
inline Work_Array<Fixed_Text<60>, 2> extraSXinfo{"extraSXinfo"};  ///< (R, N) rest of each single-crystal reflection line
inline Work_Array<Weighting_Type, 1> WGHT{"WGHT"};                ///< (N) weighting record of each pattern
inline Work_Array<std::int32_t, 2> MLT{"MLT"};                    ///< (R, N)
inline Work_Array<std::int32_t, 2> ICOD{"ICOD"};                  ///< (R, N)
inline Work_Array<std::int32_t, 2> IHKL{"IHKL"};                  ///< (R, N)
inline Work_Array<std::int8_t, 2> Code_ph{"Code_ph"};             ///< (R, NPATT)
inline Work_Array<float, 2> FF{"FF"};                             ///< (R, N)
inline Work_Array<float, 2> FHASEN{"FHASEN"};                     ///< (R, N)
inline Work_Array<float, 2> HALFL{"HALFL"};                       ///< (R, N)
inline Work_Array<float, 2> HALFG{"HALFG"};                       ///< (R, N)
inline Work_Array<float, 2> GAM{"GAM"};                           ///< (R, N)
inline Work_Array<float, 2> GGI{"GGI"};                           ///< (R, N)
inline Work_Array<float, 2> CCI{"CCI"};                           ///< (R, N)
inline Work_Array<float, 2> ALFI{"ALFI"};                         ///< (R, N)
inline Work_Array<float, 2> Aux_Arr{"Aux_Arr"};                   ///< (4, R)
inline Work_Array<float, 2> BETI{"BETI"};                         ///< (R, N)
inline Work_Array<float, 2> SL_I{"SL_I"};                         ///< (R, N)
inline Work_Array<float, 2> DL_I{"DL_I"};                         ///< (R, N)
inline Work_Array<float, 2> ASFA{"ASFA"};                         ///< (R, N)
inline Work_Array<float, 2> BSFA{"BSFA"};                         ///< (R, N)
inline Work_Array<float, 2> FOBS{"FOBS"};                         ///< (R, N) observed integrated intensities
inline Work_Array<float, 2> SIGM{"SIGM"};                         ///< (R, N) their standard deviations
inline Work_Array<float, 2> CORR{"CORR"};                         ///< (R, N)
inline Work_Array<float, 3> REFS{"REFS"};                         ///< (R, 6, N)
inline Work_Array<std::complex<float>, 3> Mhv{"Mhv"};             ///< (3, R, N)
inline Work_Array<float, 2> TXV{"TXV"};                           ///< (M, N) position of each point
inline Work_Array<float, 2> Y{"Y"};                               ///< (M, N) observed intensity of each point
inline Work_Array<float, 2> VAR{"VAR"};                           ///< (M, max(N, 2))
inline Work_Array<float, 2> YC{"YC"};                             ///< (M, N) calculated intensity
inline Work_Array<float, 2> BK{"BK"};                             ///< (M, N) background
inline Work_Array<std::int64_t, 2> KR{"KR"};                      ///< (M, N)
inline Work_Array<std::int32_t, 2> IWW{"IWW"};                    ///< (M, N)

/// Calls f(name, array, extents, counted bytes, lower bound of the first index) for each
/// of the 54 work arrays, in the order of their creation, with the extents and the byte
/// count that the current limits and NPATTERNS give them (negative values count as 0).
template <class F>
void For_Each_Work_Array_Layout(F&& f) {
  const auto nn = [](std::int64_t v) { return v > 0 ? v : std::int64_t{0}; };
  const std::int64_t P = nn(MaxPARAM), R = nn(MaxREFLX), M = nn(MaxPOINT), O = nn(MaxOVERL);
  const std::int64_t N = nn(NPATTERNS), N2 = N > 2 ? N : 2;
  const std::int64_t P0 = nn(std::int64_t{MaxPARAM} + 1);  // parameters 0..MaxPARAM
  // unit * a * b counted without overflow: a count beyond 64 bits saturates (its
  // allocation is refused all the same).
  const auto product = [](std::int64_t unit, std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(unit, a, &r) || __builtin_mul_overflow(r, b, &r))
      return std::numeric_limits<std::int64_t>::max();
    return r;
  };
  using S1 = std::array<std::int64_t, 1>;
  using S2 = std::array<std::int64_t, 2>;
  using S3 = std::array<std::int64_t, 3>;
  f("NAMPAR", NAMPAR, S1{P}, 20 * P, 1);
  f("ILI", ILI, S1{P}, 4 * P, 1);
  f("NUMPAR", NUMPAR, S1{P}, 4 * P, 1);
  f("JPOUT", JPOUT, S1{P}, 4 * P, 1);
  f("IANA", IANA, S1{P}, 4 * P, 1);
  f("SHF", SHF, S1{P}, 4 * P, 1);
  f("VLIM1", VLIM1, S1{P}, 4 * P, 1);
  f("VLIM2", VLIM2, S1{P}, 4 * P, 1);
  f("VL_Ch", VL_Ch, S1{P}, P, 1);
  f("DERIV", DERIV, S1{P}, 4 * P, 1);
  f("VX", VX, S1{P}, 4 * P, 1);
  f("DVX", DVX, S1{P}, 4 * P, 1);
  f("VALX", VALX, S1{P0}, 4 * P, 0);
  f("SVALX", SVALX, S1{P0}, 4 * P, 0);
  f("RJAC", RJAC, S2{P, P}, product(4, P, P), 1);
  f("TANN", TANN, S1{O}, 4 * O, 1);
  f("TANN2", TANN2, S1{O}, 4 * O, 1);
  f("HSS", HSS, S1{O}, 4 * O, 1);
  f("DERSTO", DERSTO, S2{O, P}, product(4, O, P), 1);
  f("SOLUC", SOLUC, S2{P, NSOL}, 40 * P, 1);
  f("SPEC_REF", SPEC_REF, S2{R, N}, R * N, 1);
  f("IREFS", IREFS, S2{R, N}, 4 * R * N, 1);
  f("extraSXinfo", extraSXinfo, S2{R, N}, 60 * R * N, 1);
  f("WGHT", WGHT, S1{N}, 25 * N, 1);
  f("MLT", MLT, S2{R, N}, 4 * R * N, 1);
  f("ICOD", ICOD, S2{R, N}, 4 * R * N, 1);
  f("IHKL", IHKL, S2{R, N}, 4 * R * N, 1);
  f("Code_ph", Code_ph, S2{R, NPATT}, 80 * R, 1);
  for (auto [name, a] : {std::pair{"FF", &FF}, {"FHASEN", &FHASEN}, {"HALFL", &HALFL}, {"HALFG", &HALFG},
                         {"GAM", &GAM}, {"GGI", &GGI}, {"CCI", &CCI}, {"ALFI", &ALFI}})
    f(name, *a, S2{R, N}, 4 * R * N, 1);
  f("Aux_Arr", Aux_Arr, S2{4, R}, 16 * R, 1);
  for (auto [name, a] : {std::pair{"BETI", &BETI}, {"SL_I", &SL_I}, {"DL_I", &DL_I}, {"ASFA", &ASFA},
                         {"BSFA", &BSFA}, {"FOBS", &FOBS}, {"SIGM", &SIGM}, {"CORR", &CORR}})
    f(name, *a, S2{R, N}, 4 * R * N, 1);
  f("REFS", REFS, S3{R, Refl_Col::Count, N}, 4 * Refl_Col::Count * R * N, 1);
  f("Mhv", Mhv, S3{3, R, N}, 12 * R * N, 1);
  f("TXV", TXV, S2{M, N}, 4 * M * N, 1);
  f("Y", Y, S2{M, N}, 4 * M * N, 1);
  f("VAR", VAR, S2{M, N2}, 4 * M * N2, 1);
  f("YC", YC, S2{M, N}, 4 * M * N, 1);
  f("BK", BK, S2{M, N}, 4 * M * N, 1);
  f("KR", KR, S2{M, N}, 8 * M * N, 1);
  f("IWW", IWW, S2{M, N}, 4 * M * N, 1);
}

/// Calls f(name, array) for each of the 54 work arrays, in the order of their creation.
template <class F>
void For_Each_Work_Array(F&& f) {
  For_Each_Work_Array_Layout(
      [&](std::string_view name, auto& a, const auto&, std::int64_t, std::int64_t) { f(name, a); });
}

/// The thirty work arrays that have one slot per pattern and follow the number of
/// patterns (INCREASE_PATTERNS, DECREASE_PATTERNS, COPY_PATTERN), in the order in
/// which those operations treat them.
inline auto Pattern_Arrays() {
  return std::tie(SPEC_REF, IREFS, extraSXinfo, MLT, ICOD, IHKL, FF, FHASEN, HALFL, HALFG, GAM, GGI, CCI,
                  ALFI, BETI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR, REFS, TXV, Y, VAR, YC, BK, KR, IWW);
}

/// Calls f(array) for each of the thirty per-pattern work arrays.
template <class F>
void For_Each_Pattern_Array(F&& f) {
  std::apply([&](auto&... a) { (f(a), ...); }, Pattern_Arrays());
}

/// True bytes of the work arrays that are allocated now.
std::int64_t Work_Storage_Bytes();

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
  float Coeff = 0.0f;
  bool operator==(const O_Mode_Line_Type&) const = default;
};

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

/// Per-pattern flags that the reader derives from the job items; COPY_PATTERN leaves them.
inline Fixed_Table<bool, NPATT> INTEGRATED_DATA{"INTEGRATED_DATA"};
inline Fixed_Table<bool, NPATT> NEUTRON_LIKE{"NEUTRON_LIKE"};
// Run conditions: 1 for an X-ray pattern (Job 0 or 2), set by the run set-up's listing of
// the conditions; it selects the geometry and low-angle scale lines of the listing.
inline Fixed_Table<std::int32_t, NPATT> RADIATION_FLAG{"RADIATION_FLAG"};
// Job rules and final checks of the run set-up: reflections of a phase read from the
// pattern's integrated-intensity file (phase, pattern; they fill the reflection arrays from
// MaxREFLX down), the varied parameters found among the atoms of each phase, and the
// switch that lets the cycles stop the run on divergence (off with a fixed-scale
// profile-matching phase).
inline Fixed_Table<std::int32_t, NPHT, NPATT> NREF_INT{"NREF_INT"};
inline Fixed_Table<std::int32_t, NPHT> NPAR_ATOMS{"NPAR_ATOMS"};
inline bool DIVERGENCE_STOP = true;

inline Fixed_Table<Pattern_Data_Type, NPATT> Pattern_Data_Set{"Pattern_Data_Set"};
inline Fixed_Table<Phase_Data_Type, NPHT> Phase_Data_Set{"Phase_Data_Set"};
inline Fixed_Table<Phase_Pattern_Type, NPHT, NPATT> Phase_Pattern_Data{"Phase_Pattern_Data"};
/// Atoms of all phases: those of phase 1, then those of phase 2, and so on.
inline Fixed_Table<Atom_Data_Type, NATS> Atom_Data_Set{"Atom_Data_Set"};
inline Fixed_Table<Value_4_Type, NATS, 2, NPATT> Atom_Pattern_Items{"Atom_Pattern_Items"};  ///< two per atom and pattern
inline Fixed_Table<std::int32_t, NPHT> NATM{"NATM"};                                        ///< atoms of each phase
/// Generated reflections of each phase in each pattern (phase, pattern): the segment of the
/// phase in the pattern's reflection arrays, after those of the phases before it.
inline Fixed_Table<std::int32_t, NPHT, NPATT> NREF{"NREF"};
// Cycle results: the second reflection count of a phase with |Irf| = 4 in a pattern (phase,
// pattern), listed in the summary in place of NREF.
inline Fixed_Table<std::int32_t, NPHT, NPATT> NREF_SECOND{"NREF_SECOND"};

// Integrated-intensity files of the phases (the intensity-file reader of the pattern input,
// read by the integrated-intensity calculation). Per phase and pattern: the kind of data of
// the file and the statistics of its observations (F^2 >= n sigma, or |R - 1| >= n sigma for
// flipping ratios; "Nuc" the fundamental reflections, "Mag" the satellites); per phase the
// orientation matrix read with its data; per pattern the sin(theta) of a time-of-flight bank
// and the switch that widens Thmin/Thmax to the sin(theta)/lambda range of the data; for the
// run the switch of nuclear structure factors on flipping-ratio lines (the last file sets it;
// the beam polarisations go to RUN_ITEMS.Polarp and Polarm).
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
inline Fixed_Table<Int_File_Data_Type, NPHT, NPATT> INT_FILE_DATA{"INT_FILE_DATA"};  ///< (phase, pattern)
struct Phase_Orientation_Type {
  std::int32_t UB_mat = 0;                      ///< 1: the phase's file gave a UB matrix
  std::array<std::array<float, 3>, 3> UB{};     ///< UB[row - 1][column - 1]
};
inline Fixed_Table<Phase_Orientation_Type, NPHT> PHASE_ORIENTATION{"PHASE_ORIENTATION"};  ///< (phase)
inline Fixed_Table<float, NPATT> BANK_SIN_THETA{"BANK_SIN_THETA"};                        ///< (pattern)
inline Fixed_Table<bool, NPATT> COLLECT_STL_RANGE{"COLLECT_STL_RANGE"};                   ///< (pattern)
inline std::int32_t NUCLEAR_SF = 0;

// Cell limits of the run set-up, read by the control-file writer (SET_CELL_LIMITS): the
// lower (1) and upper (2) limit of cell parameter c (1-6: a, b, c, alpha, beta, gamma) of
// each phase, (phase, c, 1 or 2).
inline Fixed_Table<float, NPHT, 6, 2> CELL_LIMITS{"CELL_LIMITS"};

inline Fixed_Table<Param_Slot_Type, NGL, NPATT> GLOBAL_PARAMS{"GLOBAL_PARAMS"};       ///< (slot, pattern)
inline Fixed_Table<Param_Slot_Type, NPHT, MPAR, NPATT> PHASE_PARAMS{"PHASE_PARAMS"};  ///< (phase, slot, pattern)
inline Fixed_Table<Param_Slot_Type, NPHT, N_EQ, 3> KVEC_PARAMS{"KVEC_PARAMS"};        ///< (phase, vector, component)
inline Fixed_Table<Param_Slot_Type, NATS, NAT_P> ATOM_PARAMS{"ATOM_PARAMS"};          ///< (atom, slot)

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
/// Special reflections of the phases, (4, reflection, phase, pattern): h, k, l and the number
/// of the propagation vector of a satellite (0 for a main reflection). Created on the first
/// special reflection of the run with room for max(200, that count) reflections per phase
/// and pattern, and never re-created.
inline Work_Array<std::int32_t, 4> Special_Refl{"Special_Refl"};
inline constexpr std::int32_t MIN_SPECIAL_REFLECTIONS = 200;

inline constexpr std::int32_t N_MAGDOM_RECORDS = 3;
inline constexpr std::int32_t N_MAGDOM_DOMAINS = 24;
inline Fixed_Table<Magdom_Record_Type, N_MAGDOM_RECORDS> MAGDOM_PARAMS{"MAGDOM_PARAMS"};  ///< (record)

// Reflections by Laue symmetry of a single-crystal simulation: the three integrated-intensity
// factors of each phase in each pattern, 1.0 once the list is built (phase, pattern).
inline Fixed_Table<std::array<float, 3>, NPHT, NPATT> LAUE_INT_FACTORS{"LAUE_INT_FACTORS"};

// ----------------------------------------------------------------------------
// Values the run set-up leaves for the cycles: calculation modes, cell volumes, the
// half-widths of both wavelengths, the work matrices of the phases and the additional
// background profiles.
// ----------------------------------------------------------------------------

/// Calculation mode of each pattern (0 the general path; 1, 5, 10, 11, 15 optimised paths).
inline Fixed_Table<std::int32_t, NPATT> CalcMode{"CalcMode"};
/// (phase, pattern): the cell volume of the phase for the pattern, then two reals kept with it.
inline Fixed_Table<std::array<float, 3>, NPHT, NPATT> CELL_VOL{"CELL_VOL"};
/// (component, pattern): U, V, W of the first wavelength (1-3) and of the second (4-6).
inline Fixed_Table<float, 6, NPATT> UVW_LAMBDA{"UVW_LAMBDA"};
/// The phase's crystal-to-orthonormal and orthonormal-to-crystal matrices and the transpose
/// of the latter, copied from its cell by the profile block.
struct Phase_Work_Matrices_Type {
  orvl::Cell_Matrix Cr_Orth{};
  orvl::Cell_Matrix Orth_Cr{};
  orvl::Cell_Matrix Orth_Cr_T{};
  bool operator==(const Phase_Work_Matrices_Type&) const = default;
};
inline Fixed_Table<Phase_Work_Matrices_Type, NPHT> PHASE_WORK_MATRICES{"PHASE_WORK_MATRICES"};
/// (point, profile, pattern): the additional background profiles, allocated by the run
/// set-up at its first use with the largest NPTS, the largest count and the number of patterns.
inline Work_Array<float, 3> ADD_BACKGROUND_PROFILES{"ADD_BACKGROUND_PROFILES"};
/// (point, pattern): the values of the background file of a pattern whose polynomial
/// background has a file part (Nba = -3), added to the polynomial; allocated at first use.
inline Work_Array<float, 2> BACKGROUND_FILE_VALUES{"BACKGROUND_FILE_VALUES"};

// ----------------------------------------------------------------------------
// Operations
// ----------------------------------------------------------------------------

/// Sets MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL from kestrane.dim in the working
/// directory or in the installation directory (environment variable KESTRANE), or
/// takes the standard values, with warnings through WRITE_MESSAGE. Never stops.
void READ_DIM_FILE();

/// Creates the 54 work arrays from the current limits and NPATTERNS, releasing any that
/// exist. An allocation failure ends the run (ALLOCATION_FAILURE).
void ALLOCATE_WORK_ARRAYS();

/// Releases every work array that exists.
void DEALLOCATE_WORK_ARRAYS();

/// Reports that the work array `name` could not be created, with the bytes already
/// allocated, releases all work arrays, closes every unit and throws Fatal_Error
/// (messages.hpp) with those message lines and a non-zero status.
[[noreturn]] void ALLOCATION_FAILURE(std::string_view name, std::int64_t bytes);

/// Replaces Y by an array of shape (MaxPOINT, 2) for the simulated-annealing job.
void ALLOC_Y_SIMANNEAL();

/// Removes slot p (1..NPATTERNS) from the thirty per-pattern work arrays; the slots
/// behind it move down. NPATTERNS is left to the caller. Returns false, with a
/// message and nothing changed, when it refuses or storage cannot be obtained.
bool DECREASE_PATTERNS(std::int32_t p);

/// Appends one slot behind slot NPATTERNS to the thirty per-pattern work arrays.
/// NPATTERNS is left to the caller. Returns false, with a message and nothing
/// changed, when it refuses or storage cannot be obtained.
bool INCREASE_PATTERNS();

/// Copies pattern s (1..NPATTERNS) into the new slot NPATTERNS + 1 of the fixed tables
/// and of the per-pattern work arrays. NPATTERNS is left to the caller. Returns false,
/// with a message, when the copy was refused or is incomplete.
bool COPY_PATTERN(std::int32_t s);

/// Copies phase n (1..NPHASE) into the new slot NPHASE + 1, its atoms after the last
/// atom of the model. NPHASE is left to the caller. Returns false, with a message and
/// nothing changed, when the copy was refused.
bool COPY_PHASE(std::int32_t n);

}  // namespace ks
