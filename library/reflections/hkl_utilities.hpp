// hkl_utilities.hpp
// Reflections: the reflection records and lists of the library, elementary
// operations on Miller indices, sin(theta)/lambda, systematic absences,
// equivalence and multiplicity, the asymmetric unit of reciprocal space of each
// Laue class, the generation of reflection lists, magnetic reflections of a
// magnetic space group, the reflection conditions of a space group and their
// reports, the asymmetric-unit text and the structure-factor listing.
//
// Conventions:
// - Miller indices are row vectors: an operator (R, t) maps h to h.R, with the
//   phase 2 pi h.t. Rotations are integer matrices R[row][column].
// - Real indices and products compare within the module's own tolerance 0.0002.
// - Records are numbered from 1 where the reflection lists say so (`Ref` of a
//   list holds record k at Ref[k - 1]); multiplicities and kinds keep their values.
// - Reports write through the numbered units of library/text; without a unit they
//   go to the standard output (the reflection-condition reports write nothing).
// - Only Write_Asu_Hkl_Text sets the module's error state; nothing else fails.
// - The reflection primitives keep no state and may run concurrently; the
//   condition table and the error state are each thread's own (thread_local).
#pragma once
#include <array>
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

namespace orvl {

using Hkl_Vector = Vector_3<int32_t>;
using HklR_Vector = Vector_3<float>;

/// Tolerance of every comparison of real indices and products of the module.
inline constexpr float Hkl_Tolerance = 0.0002f;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
/// One reflection of a list.
struct Hkl_Refl_Type {
  Hkl_Vector H{};
  int32_t Mult = 0;
  float Fo = 0.0f;      // observed structure-factor modulus
  float Fc = 0.0f;      // calculated structure-factor modulus
  float SFo = 0.0f;     // standard deviation of Fo
  float S = 0.0f;       // sin(theta)/lambda, 1/angstrom
  float Spare1 = 0.0f;
  float Phase = 0.0f;   // degrees
  float A = 0.0f;       // real part of the structure factor
  float B = 0.0f;       // imaginary part
  float Spare2 = 0.0f;
  float Spare3 = 0.0f;
};

/// The library's reflection list: Ref holds NRef records (none while NRef <= 0).
struct Hkl_List_Type {
  int32_t NRef = 0;
  std::vector<Hkl_Refl_Type> Ref;
};

/// The short record of the array generators and of the magnetic reflection list.
struct Hkl_Refl_Short_Type {
  Hkl_Vector H{};
  int32_t Mult = 0;
  float S = 0.0f;
  int32_t Kind = 0;     // 0 nuclear only, 1 magnetic only, 2 both
};

// ---------------------------------------------------------------------------
// Error state (set only by Write_Asu_Hkl_Text)
// ---------------------------------------------------------------------------
// The text holds at most 150 characters; blank when there is no error.
inline constexpr std::size_t Hkl_Error_Text_Length = 150;
inline thread_local Error_Record_Type Hkl_Error_Record{Hkl_Error_Text_Length, Error_Text_Rule::Cut};
inline bool Hkl_Error() { return Hkl_Error_Record.Flag; }
inline const std::string& Hkl_Error_Text() { return Hkl_Error_Record.Text; }
inline void Set_Hkl_Error(std::string_view message) { Hkl_Error_Record.Set(message); }
inline void Clear_Hkl_Error() { Hkl_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Records and elementary operations
// ---------------------------------------------------------------------------
/// Releases the list; with n given it holds n zeroed records (NRef = n, nothing
/// allocated when n <= 0).
void Init_Hkl_List(Hkl_List_Type& list, std::optional<int32_t> n = std::nullopt);
bool Hkl_Equal(const Hkl_Vector& h, const Hkl_Vector& k);
/// Every component differs by at most 0.0002.
bool Vectors_Equal_Tol(const HklR_Vector& u, const HklR_Vector& v);
Hkl_Vector Hkl_Times_Rot(const Hkl_Vector& h, const Int_Matrix_3x3& r);
HklR_Vector HklR_Times_Mat(const HklR_Vector& h, const Int_Matrix_3x3& r);
/// sin(theta)/lambda = 0.5 sqrt(h GR h), from the upper triangle of GR.
float Hkl_Sinth_Lambda(const Hkl_Vector& h, const Cell_Type& cell);
float HklR_Sinth_Lambda(const HklR_Vector& h, const Cell_Type& cell);
/// Unit vector of the scattering vector in the Cartesian frame of the cell; the
/// zero vector for h = 0.
HklR_Vector Hkl_Unit_Cart_Vector(const Hkl_Vector& h, const Cell_Type& cell);
HklR_Vector HklR_Unit_Cart_Vector(const HklR_Vector& h, const Cell_Type& cell);
/// True when an operator with h.R = h has a phase h.t more than 0.0002 from an integer.
bool Is_Hkl_Absent(const Hkl_Vector& h, const Space_Group_Type& group);
bool Is_HklR_Absent(const HklR_Vector& h, const Space_Group_Type& group);
/// With n >= 2: NINT(2 h.t) odd for the second translation t of the list.
bool Is_Hkl_Half_Translation(const Hkl_Vector& h, std::span<const Real_Vector_3> translations, int32_t n);
/// Estimated number of reflections with SMin <= s <= SMax in a cell of volume Vol.
int32_t Estimate_Num_Refl(float SMax, float Vol, std::optional<float> SMin = std::nullopt,
                          std::optional<int32_t> Mult = std::nullopt);

// ---------------------------------------------------------------------------
// Equivalence, multiplicity, equivalent reflections
// ---------------------------------------------------------------------------
bool Hkl_Equiv(const Hkl_Vector& h, const Hkl_Vector& k, const Space_Group_Type& group, bool Friedel = false);
bool HklR_Equiv(const HklR_Vector& h, const HklR_Vector& k, const Space_Group_Type& group, bool Friedel = false);
/// Number of reflections in the form of h: its orbit under the group's rotations (with the
/// Friedel mates of its members when Friedel's law applies or the group is centric).
int32_t Hkl_Multiplicity(const Hkl_Vector& h, const Space_Group_Type& group, bool Friedel);
int32_t HklR_Multiplicity(const HklR_Vector& h, const Space_Group_Type& group, bool Friedel);
/// The n distinct equivalents of h (with their negatives as entries c+1..2c when Friedel
/// applies or the group is centric at the origin); `list` holds at least 2 n_r entries,
/// those beyond n zero.
void Hkl_Equiv_List(const Hkl_Vector& h, const Space_Group_Type& group, bool Friedel, int32_t& n,
                    std::vector<Hkl_Vector>& list);
void HklR_Equiv_List(const HklR_Vector& h, const Space_Group_Type& group, bool Friedel, int32_t& n,
                     std::vector<HklR_Vector>& list);
/// k = h.R and phi' = MOD(phi - 360 h.t + 3600, 360) (degrees).
void Hkl_Equiv_Phase(const Hkl_Vector& h, float phi, const Sym_Op_Type& op, Hkl_Vector& k, float& phi_k);
void HklR_Equiv_Phase(const HklR_Vector& h, float phi, const Sym_Op_Type& op, HklR_Vector& k, float& phi_k);

// ---------------------------------------------------------------------------
// Asymmetric unit of reciprocal space
// ---------------------------------------------------------------------------
/// h or -h so that the first non-zero index in `order` (index numbers 1 = h, 2 = k,
/// 3 = l) is positive; the zero vector unchanged. Numbers outside 1..3 are passed over.
Hkl_Vector Friedel_Sign(const Hkl_Vector& h, const std::array<int32_t, 3>& order);
/// h or -h when it lies in the asymmetric unit of the group's Laue class, else (0, 0, 0).
Hkl_Vector Hkl_In_Asu(const Hkl_Vector& h, const Space_Group_Type& group);
/// The first image h.R (reduced operators in order) accepted by Hkl_In_Asu.
Hkl_Vector Hkl_To_Asu(const Hkl_Vector& h, const Space_Group_Type& group);
Hkl_Vector Asu_Hkl_Triclinic(const Hkl_Vector& h);
/// Unique axis "a", "b" or "c" (first character; blank or absent: "b").
Hkl_Vector Asu_Hkl_Monoclinic(const Hkl_Vector& h, std::optional<std::string_view> axis = std::nullopt);
Hkl_Vector Asu_Hkl_Orthorhombic(const Hkl_Vector& h);
/// Laue class "4/m" or "4/mmm".
Hkl_Vector Asu_Hkl_Tetragonal(const Hkl_Vector& h, std::string_view laue);
/// Laue class "-3", "-3m" or "-31m".
Hkl_Vector Asu_Hkl_Trigonal(const Hkl_Vector& h, std::string_view laue);
/// Laue class "6/m" or "6/mmm".
Hkl_Vector Asu_Hkl_Hexagonal(const Hkl_Vector& h, std::string_view laue);
/// Laue class "m-3" or "m-3m".
Hkl_Vector Asu_Hkl_Cubic(const Hkl_Vector& h, std::string_view laue);

// ---------------------------------------------------------------------------
// Generation of reflection lists
// ---------------------------------------------------------------------------
/// Limits Value1, Value2 in either order, as values of s, or d-spacings when `Code`
/// begins with "r" or "R". The maximum number of reflections is the size of `Reflex`
/// (MaxRef for the list); `Check_Ok`, when given, is false when it was reached.
/// Without Friedel's law the mate -h of a listed reflection is listed too, unless the
/// group makes h and -h equivalent.
void Gen_Hkl_Arrays(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1, float Value2,
                    std::string_view Code, int32_t& Num_Ref, std::span<Hkl_Refl_Short_Type> Reflex,
                    bool No_Order = false, bool* Check_Ok = nullptr);
/// As Gen_Hkl_Arrays into full records; writes only H, Mult and S of records 1..Num_Ref.
void Gen_Hkl_Arrays_Ext(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1,
                        float Value2, std::string_view Code, int32_t& Num_Ref, std::span<Hkl_Refl_Type> Reflex,
                        bool No_Order = false, bool* Check_Ok = nullptr);
void Gen_Hkl_List(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1, float Value2,
                  std::string_view Code, int32_t MaxRef, Hkl_List_Type& list, bool No_Order = false,
                  bool* Check_Ok = nullptr);
/// The generator of the refinement run set-up: limits of s, Friedel mates always
/// merged, generation order.
void Gen_Hkl_Arrays_Ext_B(const Cell_Type& cell, const Space_Group_Type& group, bool Friedel, float Value1,
                          float Value2, int32_t& Num_Ref, std::span<Hkl_Refl_Short_Type> Reflex);

/// Nesting of the box loops: the innermost runs over index ord[0], the outermost over ord[2].
using Hkl_Loop_Order = std::array<int32_t, 3>;
/// hlim[i] = {minimum, maximum} of index i (0 h, 1 k, 2 l).
using Hkl_Limits = std::array<std::array<int32_t, 2>, 3>;
/// Every non-absent reflection of the box (or of the sphere of SMax) with SMin <= s <= SMax.
void Gen_Hkl_Arrays_Box(const Cell_Type& cell, const Space_Group_Type& group, float SMin, float SMax,
                        int32_t& Num_Ref, std::span<Hkl_Refl_Short_Type> Reflex,
                        std::optional<Hkl_Loop_Order> Ord = std::nullopt,
                        std::optional<Hkl_Limits> Hlim = std::nullopt);
void Gen_Hkl_List_Box(const Cell_Type& cell, const Space_Group_Type& group, float SMin, float SMax,
                      int32_t& Num_Ref, Hkl_List_Type& list, std::optional<Hkl_Loop_Order> Ord = std::nullopt,
                      std::optional<Hkl_Limits> Hlim = std::nullopt);

// ---------------------------------------------------------------------------
// Magnetic reflections
// ---------------------------------------------------------------------------
bool Is_Hkl_Absent_MagGroup(const Hkl_Vector& h, const Magnetic_Space_Group_Type& group);
bool Is_Mag_Hkl_Absent(const Hkl_Vector& h, const Magnetic_Space_Group_Type& group);
bool Hkl_Equiv_MagGroup(const Hkl_Vector& h, const Hkl_Vector& k, const Magnetic_Space_Group_Type& group);
int32_t Hkl_Multiplicity_MagGroup(const Hkl_Vector& h, const Magnetic_Space_Group_Type& group);
/// The independent reflections with s <= SMax by ascending s, each marked nuclear,
/// magnetic or both; `reflex` is replaced.
void Gen_Mag_Reflections(const Cell_Type& cell, const Magnetic_Space_Group_Type& group, float SMax,
                         int32_t& Num_Ref, std::vector<Hkl_Refl_Short_Type>& Reflex);

// ---------------------------------------------------------------------------
// Reflection conditions
// ---------------------------------------------------------------------------
inline constexpr int32_t Reflection_Conditions_Count = 58;
inline constexpr std::size_t Reflection_Condition_Length = 80;
/// The 58 condition texts (row r at Reflection_Conditions[Slot(r)]), empty until filled.
inline thread_local std::vector<std::string> Reflection_Conditions;
inline thread_local bool Reflection_Conditions_Set = false;

/// Stores the 58 condition texts.
void Set_Reflection_Conditions();
/// Rows 1 to 6 (centred lattices), reported on `unit` when it is given.
void Integral_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit = std::nullopt);
/// Rows 7 to 39 (glide planes).
void Glide_Planes_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit = std::nullopt);
/// Rows 40 to 58 (screw axes).
void Screw_Axes_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit = std::nullopt);
/// Fills the table when needed, then the three reports in order.
void Write_Reflection_Conditions(const Space_Group_Type& group, std::optional<int32_t> unit = std::nullopt);
/// The three reports as text lines, trailing blanks removed and each element blank-padded
/// to `length` characters; `lines` is blanked first and grows when it is too short.
void Search_Extinctions(const Space_Group_Type& group, int32_t& num_lines, std::vector<std::string>& lines,
                        std::size_t length = 132);

// ---------------------------------------------------------------------------
// Texts and listings
// ---------------------------------------------------------------------------
/// Two lines describing the reciprocal asymmetric unit of the group (standard output
/// without a unit). Sets the error state for an unknown Laue class of an untabulated group.
void Write_Asu_Hkl_Text(const Space_Group_Type& group, std::optional<int32_t> unit = std::nullopt);
/// Table of indices, multiplicity, s, Fo, SFo, Fc and Fo - Fc with the index ranges;
/// `radiation` beginning "NUC" or "nuc" titles it for neutrons.
void Write_Hkl_SF_List(const Hkl_List_Type& list, std::optional<int32_t> unit = std::nullopt,
                       std::optional<std::string_view> radiation = std::nullopt);

}  // namespace orvl
