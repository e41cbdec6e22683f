// superspace_groups.hpp
// Superspace groups of modulated phases: the (3+d)-dimensional group record and its
// per-phase extension, the modulation vectors of a phase, the module's error state, and
// the superspace data base (Bravais classes and groups read from the installation's
// "ssg_datafile.txt" and "class+group_pos.txt") held in module tables. A phase's group is
// built from its keyword lines (generators, data-base number, space-group or magnetic
// symbol); its main and satellite reflections are generated without absences, and the
// group is reported, together with its parent group and the group common to several.
//
// The module state (error state, data-base tables) is each thread's own (thread_local),
// as the state of the rational-group module it builds on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/magnetic/magnetic_symmetry.hpp"
#include "library/math/error_state.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/rational_groups/rational_groups.hpp"

namespace ks {

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
inline constexpr std::size_t SSG_Symbol_Length = 60;
inline constexpr std::size_t Bravais_Class_Symbol_Length = 60;
inline constexpr std::size_t SSG_Number_Label_Length = 40;
inline constexpr std::size_t Parent_Group_Symbol_Length = 20;
inline constexpr std::size_t SSG_Transformation_Length = 80;
inline constexpr std::size_t Centrosymmetry_Length = 80;

/// A superspace group: operators of dimension Op_Dim = 3 + d + 1 with d modulation vectors.
struct SUPERSPACEGROUP_TYPE : SPG_TYPE {
  bool Standard_Setting = true;
  std::string SSG_Symbol = std::string(SSG_Symbol_Length, ' ');
  std::string Bravais_Class_Symbol = std::string(Bravais_Class_Symbol_Length, ' ');
  std::string SSG_Number_Label = std::string(SSG_Number_Label_Length, ' ');
  std::string Parent_Group_Symbol = std::string(Parent_Group_Symbol_Length, ' ');
  std::string Transf_From_Parent = std::string(SSG_Transformation_Length, ' ');
  std::string Transf_To_Standard = std::string(SSG_Transformation_Length, ' ');
  std::string Centrosymmetry = std::string("Acentric").append(Centrosymmetry_Length - 8, ' ');
  std::int32_t Num_Q_Vectors = 0;
  std::int32_t Parent_Group_Number = 0;
  std::int32_t Bravais_Class_Number = 0;
  orvl::Real_Matrix_Type Q_Vectors;  // 3 x d, column j = vector j; 0 x 0 when unallocated
};

/// A three-dimensional array of single-precision reals carried with the phase record.
struct Aux_Array_Type {
  std::int32_t N1 = 0, N2 = 0, N3 = 0;
  std::vector<float> Values;  // N1 x N2 x N3, first index fastest
};

/// The superspace group of a phase of the refinement program.
struct ESSGROUP_TYPE : SUPERSPACEGROUP_TYPE {
  Aux_Array_Type Aux_Array;
};

/// The modulation vectors of a phase with their harmonics, limits and q-coefficient sets.
struct MODULATION_VECTORS_TYPE {
  std::int32_t Num_Vectors = 0;
  orvl::Real_Matrix_Type Vectors;        // 3 x Num_Vectors
  std::vector<float> Sintl_Max;           // Num_Vectors
  std::vector<std::int32_t> Nharm;        // Num_Vectors
  std::int32_t Num_Q_Coeff = 0;
  orvl::Int_Matrix_Type Q_Coeff;          // Num_Vectors x Num_Q_Coeff
};

/// Resets rec and allocates it for n_vectors vectors and n_qcoeff q-coefficient sets:
/// vectors 0, limits 0.5, harmonics 1, coefficients 1. Negative counts are stored as given
/// and give empty arrays.
void Allocate_Modulation_Vectors(std::int32_t n_vectors, std::int32_t n_qcoeff, MODULATION_VECTORS_TYPE& rec);

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
// Error state of the module: the text is cut or blank-padded to its 180 characters.
inline constexpr std::size_t Superspace_Groups_Error_Text_Length = 180;
inline thread_local orvl::Error_Record_Type Superspace_Groups_Error_Record{Superspace_Groups_Error_Text_Length,
                                                                            orvl::Error_Text_Rule::Pad};
inline bool Superspace_Groups_Error() { return Superspace_Groups_Error_Record.Flag; }
inline const std::string& Superspace_Groups_Error_Text() { return Superspace_Groups_Error_Record.Text; }
inline void Set_Superspace_Groups_Error(std::string_view message) { Superspace_Groups_Error_Record.Set(message); }
inline void Clear_Superspace_Groups_Error() { Superspace_Groups_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Superspace data base
// ---------------------------------------------------------------------------
inline constexpr std::int32_t Max_SSG_Classes = 322;
inline constexpr std::int32_t Max_SSG_Groups = 16697;
inline constexpr std::int32_t Max_SSG_Centrings = 16;
inline constexpr std::int32_t Max_SSG_Operators = 48;
inline constexpr std::int32_t Max_SSG_Conditions = 50;
inline constexpr std::int32_t Max_SSG_Vectors = 3;
/// The class records lie within the first lines of the data file; the group records follow.
inline constexpr std::int32_t SSG_Class_Section_Lines = 2526;
inline constexpr std::int32_t SSG_Last_Data_Line = 300000;
inline constexpr std::size_t SSG_Class_Label_Length = 5;
inline constexpr std::size_t SSG_Class_Symbol_Length = 50;
inline constexpr std::size_t SSG_Group_Label_Length = 13;
inline constexpr std::size_t SSG_Group_Symbol_Length = 60;

/// The data-base tables, one entry per class (number k at index k-1) and per group (number
/// g at index g-1). Per-entry arrays hold what was read for that entry.
struct SSG_Tables_Type {
  std::int32_t Num_Classes = 0;
  std::int32_t Num_Groups = 0;
  std::vector<std::int32_t> Class_Pos, Group_Pos;
  std::vector<std::int32_t> Class_Nq, Class_Int1, Class_Int2, Class_Nlist;
  std::vector<std::vector<std::int32_t>> Class_List;
  std::vector<std::string> Class_Label, Class_Symbol;
  std::vector<std::vector<std::int32_t>> Class_Qmat;       // 9 d integers, matrix after matrix
  std::vector<std::int32_t> Class_Ncentring;
  std::vector<std::vector<std::int32_t>> Class_Centring;   // Ncentring vectors of d + 4 integers
  std::vector<std::int32_t> Group_Int1, Group_Class, Group_Parent;
  std::vector<std::string> Group_Label, Group_Symbol;
  std::vector<std::int32_t> Group_Nops;
  std::vector<std::vector<std::int32_t>> Group_Ops;        // Nops (d+4) x (d+4) matrices, column by column
  std::vector<std::int32_t> Group_Ncond;
  std::vector<std::vector<std::int32_t>> Group_Cond_Mat;   // Ncond (d+3) x (d+3) matrices
  std::vector<std::vector<std::int32_t>> Group_Cond_Vec;   // Ncond vectors of d + 4
};

inline thread_local SSG_Tables_Type SSG_Tables;
inline thread_local bool SSG_Tables_Loaded = false;

inline constexpr std::string_view SSG_Data_File_Name = "ssg_datafile.txt";
inline constexpr std::string_view SSG_Position_File_Name = "class+group_pos.txt";

/// Allocates and clears the tables at their capacities, unless already loaded.
void Allocate_SSG_Tables();
/// Releases the tables and clears the mark (nothing when the mark is clear).
void Release_SSG_Tables();
/// Reads every Bravais class and group num into the tables; ok false with mess on failure.
void Load_SSG_Group(std::string_view folder, std::int32_t num, bool& ok, std::string& mess);
/// Reads the whole data base (positions found by scanning the data file).
void Load_SSG_Database(std::string_view folder, bool& ok, std::string& mess);

/// Group num of the data base in its standard setting, with the centring translations of its
/// Bravais class. Reads the data base unless the whole of it is loaded (ok and mess are then
/// the reader's, untouched otherwise); failures also set Superspace_Groups_Error(). axis_labels (first 15
/// characters) names the coordinates of the symbols, "xyz" when absent.
void Set_SSG_From_Database(std::string_view db_folder, std::int32_t num, SUPERSPACEGROUP_TYPE& group, bool& ok,
                           std::string& mess, std::optional<std::string_view> axis_labels = std::nullopt);

// ---------------------------------------------------------------------------
// Superspace groups without modulation vectors from three-dimensional groups
// ---------------------------------------------------------------------------
/// The space group spg as a superspace group of dimension 4 (d = 0): its operators rebuilt
/// exactly from their symbols, its centring translations and centre as the nearest
/// fractions. group is reset on entry; no error is reported.
void Set_SSG_From_SpaceGroup(const orvl::Space_Group_Type& spg, SUPERSPACEGROUP_TYPE& group);
/// The magnetic space group mg as a superspace group of dimension 4 (d = 0): each operator
/// from its symbol followed by ",1" or ",-1" after its time inversion, with the centring
/// translations and anti-translations of mg. group is reset on entry; no error is reported.
void Set_SSG_From_Magnetic_Group(const orvl::Magnetic_Space_Group_Type& mg, SUPERSPACEGROUP_TYPE& group);

// ---------------------------------------------------------------------------
// Superspace group from the keyword lines of a phase
// ---------------------------------------------------------------------------
/// The group of a modulated phase from its keyword lines ("SSG_NUM", "SPGR", "SHUBGR",
/// "DIMD"/"N_KV", "N_QC", "CELL", "KVEC", "Q_COEFF", "GENR", "GENERATORS"), by the first of
/// the routes: generator string, generator list, data base (db_folder), space-group symbol,
/// magnetic symbol. With cell, "CELL" sets it; with modvec, "KVEC" and "Q_COEFF" fill it
/// (both sized by "DIMD"/"N_KV" and "N_QC" given before them). Failures set Superspace_Groups_Error(), which
/// is not cleared on entry; the group is then incomplete.
void Set_SSG_From_Keywords(std::string_view db_folder, const std::vector<std::string>& lines,
                           SUPERSPACEGROUP_TYPE& group, orvl::Cell_Type* cell = nullptr,
                           MODULATION_VECTORS_TYPE* modvec = nullptr,
                           std::optional<std::string_view> axis_labels = std::nullopt);

// ---------------------------------------------------------------------------
// Superspace reflections
// ---------------------------------------------------------------------------
/// One reflection h k l m1 ... md with its multiplicity, sin(theta)/lambda, kind of scattering
/// (0 nuclear, 1 magnetic only, 2 both) and harmonic set (column of Q_Coeff, from 1; 0 none).
struct SREFLECT_TYPE {
  std::vector<std::int32_t> Indices;
  std::int32_t Multiplicity = 0;
  float Sintl = 0.0F;
  std::int32_t Scatter_Kind = 0;
  std::int32_t Harmonic_Set = 0;
};

struct SREFLECT_LIST_TYPE {
  std::int32_t Num_Refs = 0;
  std::vector<SREFLECT_TYPE> Refs;
};

/// sin(theta)/lambda of h, the satellite indices adding their vectors (columns of vectors)
/// when nk > 0 and vectors are given.
float SSG_Reflection_Sintl(std::span<const std::int32_t> h, const orvl::Cell_Type& cell,
                           std::optional<std::int32_t> nk = std::nullopt,
                           const orvl::Real_Matrix_Type* vectors = nullptr);
/// Quick lattice test: the first centring translation t gives an odd nearest integer of 2 h.t.
bool Centring_Absent_SSG(std::span<const std::int32_t> h, const Rational_Matrix_Type& translations,
                         std::int32_t n_trans);
/// An operator leaving h invariant with a phase h.t off the integers by more than 0.0002.
/// Operators of another dimension than h's length + 1 are not used by these tests.
bool Nuclear_Absent_SSG(std::span<const std::int32_t> h, const SPG_TYPE& group);
/// Magnetic systematic absence by MagType (2 always, 1 and 3 by the traces of the
/// operators leaving h invariant, 4 by the anti-translations, others never).
bool MH_ABSENT_SSG(std::span<const std::int32_t> h, const SPG_TYPE& group);
/// Distinct images of h under the reduced set (h and -h counted once), doubled when friedel
/// or the group has its centre at the origin.
std::int32_t Multiplicity_SSG(std::span<const std::int32_t> h, const SPG_TYPE& group, bool friedel);
/// h2 is an image of h1 (or, with friedel, its opposite) under the first operators.
bool Equiv_SSG_Reflections(std::span<const std::int32_t> h1, std::span<const std::int32_t> h2, const SPG_TYPE& group,
                           std::optional<bool> friedel = std::nullopt);
/// a(i) = b(i) for every i of a.
bool Equal_Leading_Ints(std::span<const std::int32_t> a, std::span<const std::int32_t> b);

/// Main reflections up to smax and their satellites (one per q-coefficient set and sign) up
/// to the largest Sintl_Max, without the zero reflection and the absent ones; ordered by
/// sin(theta)/lambda with ordering or powder, equivalents merged with powder and a group.
void Gen_SSG_Reflections(const orvl::Cell_Type& cell, float smax, std::int32_t& n, std::vector<SREFLECT_TYPE>& list,
                         bool mag, const MODULATION_VECTORS_TYPE* modulation = nullptr, bool ordering = false,
                         const SPG_TYPE* group = nullptr, bool powder = false);
/// The same without powder merging, ordered only with ordering, into a list record.
void Gen_SSG_Reflection_List(const orvl::Cell_Type& cell, float smax, SREFLECT_LIST_TYPE& result, bool mag,
                             const MODULATION_VECTORS_TYPE* modulation = nullptr, bool ordering = false,
                             const SPG_TYPE* group = nullptr);

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------
/// The report of group on unit (6 = standard output): labels, numbers, centre, the
/// modulation vectors when given, the centring vectors and all Multip operators with
/// long_form (else the NumOps of the reduced set), symbols rebuilt from the matrices in
/// the x1x2x3 letters with matrix_symbols.
void Write_SSG_Info(const SUPERSPACEGROUP_TYPE& group, int unit = 6, bool long_form = false,
                    bool matrix_symbols = false, const MODULATION_VECTORS_TYPE* modulation = nullptr);

// ---------------------------------------------------------------------------
// Three-dimensional groups of superspace groups and of several space groups
// ---------------------------------------------------------------------------
/// The parent space group of ssg: its generators (Generators_List) cut to their first three
/// coordinates and closed. spg is reset on entry; failures are left in Rational_Groups_Error().
void Get_Parent_SpaceGroup(const SPG_TYPE& ssg, orvl::Space_Group_Type& spg);
/// The space group generated by the operators (compared as symbol texts) of the group of
/// least multiplicity that every group of the list has; each operator it lacks elsewhere is
/// reported on standard output ("  Operator: ...  Discarded  ng=").
void Common_SpaceGroup(std::span<const orvl::Space_Group_Type> groups, orvl::Space_Group_Type& result);
/// Lists on standard output the space group of the little group of each of the first nk
/// propagation vectors (columns of vectors) in parent, then the group common to them.
void Common_Kvector_Group(const orvl::Space_Group_Type& parent, std::int32_t nk, const orvl::Real_Matrix_Type& vectors);

}  // namespace ks
