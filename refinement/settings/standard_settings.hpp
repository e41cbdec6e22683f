// standard_settings.hpp
// Identification of a group given only as a list of exact operators (a space, magnetic or
// superspace group of rational_groups.hpp): its lattice type from centring translations or
// from a change of basis, its crystallographic point group and Laue class, the order, axis
// and sense of its rotations, a primitive basis, and the BNS lattice type of a magnetic group;
// then the chain of settings given basis -> primitive (P) -> quasi-standard along the
// symmetry axes (M') -> standard (Mc), and the match against the standard space groups or
// the standard Shubnikov groups of the magnetic data base, with the origin shift.
//
// Changes of basis are 3 x 3 matrices whose column j is the j-th new basis vector in the
// old basis; an operator X becomes (P,0)^-1 X (P,0) in the basis of P.
//
// The module error state is each thread's own (thread_local), as the state of the rational
// groups it builds on. Its text holds exactly the last message, without padding.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/math/error_state.hpp"
#include "refinement/rational_groups/rational_groups.hpp"

namespace ks {

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
// Error state of the module: a message is kept whole, with its own length.
inline thread_local orvl::Error_Record_Type Standard_Settings_Error_Record{0, orvl::Error_Text_Rule::Whole};
inline bool Standard_Settings_Error() { return Standard_Settings_Error_Record.Flag; }
inline const std::string& Standard_Settings_Error_Text() { return Standard_Settings_Error_Record.Text; }
inline void Set_Standard_Settings_Error(std::string_view message) { Standard_Settings_Error_Record.Set(message); }
inline void Clear_Standard_Settings_Error() { Standard_Settings_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Rotation order, power sum and standard symbols
// ---------------------------------------------------------------------------
/// Order (1, 2, 3, 4, 6) of the 3 x 3 rotation w from its trace; n written only on success.
/// Clears the error flag on entry.
void Get_Rotation_Order(const Rational_Matrix_Type& w, std::int32_t& n);
/// u = w + w^2 + ... + w^n, n the order of w (u = w when the order is 1 or not found).
void Get_Rotation_Power_Sum(const Rational_Matrix_Type& w, Rational_Matrix_Type& u);
/// Hermann-Mauguin symbol (12 characters) of the standard setting of group num_spg; a
/// number outside 1 to 230 is reported on standard output and leaves symbol unchanged.
void Get_HM_Standard(std::int32_t num_spg, std::string& symbol);

// ---------------------------------------------------------------------------
// Lattice vectors perpendicular to a rotation axis
// ---------------------------------------------------------------------------
/// v (3 x 4): two independent integer lattice vectors of the plane perpendicular to the
/// axis of w, their sum and difference, each primitive along its direction. v untouched
/// on failure.
void Get_Vectors_Perpendicular_To_Rotation_Axis(const Rational_Matrix_Type& w, Rational_Matrix_Type& v);
/// v becomes the integer vector along v without a common prime factor up to 97 (sign
/// kept). A zero or empty vector is left as it is.
void Get_Primitive_Integer_Vector(std::span<RATIONAL> v);

// ---------------------------------------------------------------------------
// Lattice type
// ---------------------------------------------------------------------------
/// Letter P, A, B, C, I, R, S, H or F of the first n columns of vectors (first three
/// components read); "Z" and the error state when they cannot be classified. The error
/// flag is not cleared on entry.
void Get_Lattice_Type(std::int32_t n, const Rational_Matrix_Type& vectors, std::string& letter);
/// Letter of the lattice of the basis M (columns: new basis vectors in a primitive basis);
/// clears the error flag on entry; letter unchanged when 1/det(M^-1) is not an integer or
/// M is singular.
void Get_Lattice_Type_from_M(const Rational_Matrix_Type& m, std::string& letter, bool verbose = false);

// ---------------------------------------------------------------------------
// Rotations, axes and sense
// ---------------------------------------------------------------------------
/// Operators 1 .. n of ops whose rotation is of the given order, proper or improper:
/// idx(k, 0) the operator number (from 1), idx(k, 1) its determinant, k < count. idx is
/// made n x 2. Clears the error flag on entry.
void Get_Rotations(const std::vector<SYMM_OPER_TYPE>& ops, std::int32_t n, std::int32_t order, std::int32_t& count,
                   orvl::Int_Matrix_Type& idx);
/// Primitive integer direction of the axis of w (of -w when improper), last non-zero
/// component positive; axis unchanged on failure. The error flag is not cleared on entry.
void Get_Rotation_Axis(const Rational_Matrix_Type& w, std::vector<RATIONAL>& axis);
/// True when w (or -w when improper) turns in the positive sense about v.
bool Has_Positive_Rotation_Sense(const Rational_Matrix_Type& w, std::span<const RATIONAL> v);

// ---------------------------------------------------------------------------
// Point group and Laue class
// ---------------------------------------------------------------------------
/// Point_Group of g from the 3 x 3 blocks of its operators; empty and the error state on
/// failure. Clears the error flag on entry.
void Identify_Crystallographic_Point_Group(SPG_TYPE& g);
/// Laue_Class of g from its Point_Group; unchanged and the error state on failure. The
/// error flag is not cleared on entry.
void Identify_Laue_Class(SPG_TYPE& g);

// ---------------------------------------------------------------------------
// Primitive basis
// ---------------------------------------------------------------------------
/// p (3 x 3): columns three short lattice vectors that span the whole lattice of g, with
/// det p = 1/(number of lattice points) > 0; the anti-translations count as lattice
/// translations when anti is true. Every operator of g is integral in the new basis.
/// Clears the error flag on entry; on failure p is the unit matrix.
void Get_P_Matrix(const SPG_TYPE& g, Rational_Matrix_Type& p, bool anti = false, bool verbose = false);

// ---------------------------------------------------------------------------
// Magnetic lattice type
// ---------------------------------------------------------------------------
/// Writes g.Magnetic_Lattice_Type, the BNS lattice type of the magnetic group g in two
/// characters: the lattice letter and the subscript of its anti-translations (blank without
/// anti-translations). Changes no other field; clears the error flag on entry.
void Get_Magnetic_Lattice_Type(SPG_TYPE& g);

// ---------------------------------------------------------------------------
// Quasi-standard and standard settings
// ---------------------------------------------------------------------------
/// (M',0): from the primitive basis p of g to a basis along the symmetry axes of the Laue
/// class of g, with a non-negative determinant. The error flag is not cleared on entry; the
/// routines called clear and set it, and a group without the rotations of its Laue class
/// sets it. mp is left as passed for a Laue class outside the seventeen symbols.
void Get_Mp_Matrix(const SPG_TYPE& g, const Rational_Matrix_Type& p, Rational_Matrix_Type& mp, bool verbose = false);
/// a, b: the two of the four vectors v perpendicular to the axis c of w that span the
/// smallest cell with c (for a threefold, fourfold or sixfold w: v_j and w v_j). Clears the
/// error flag on entry; a and b unchanged on failure or when w is of order 1.
void Build_Complete_Basis(const Rational_Matrix_Type& w, const Rational_Matrix_Type& v, std::span<const RATIONAL> c,
                          std::vector<RATIONAL>& a, std::vector<RATIONAL>& b);
/// (Mc,0): corrects mp to the standard basis of the Laue class (axis order of the
/// monoclinic class, C/F tetragonal, S/H trigonal and hexagonal cells). Neither clears nor
/// sets the error flag; a failure of the lattice letter of mp leaves mc unchanged.
void Get_Mc_Matrix(std::string_view laue, const Rational_Matrix_Type& mp, Rational_Matrix_Type& mc,
                   bool verbose = false);
/// Exchanges columns 1 and 2 of a when its determinant is negative.
void Set_Right_Handed_Basis(Rational_Matrix_Type& a);
/// The changes of basis of the standard setting that keep the axes of the Laue class, for
/// the matching against the standard space groups: 6 for "2/m" and "mmm", 2 for "m-3",
/// else the identity alone. Entries beyond n of list are left as they were (list grows to n).
void Get_Alternative_Settings(std::string_view laue, std::vector<Rational_Matrix_Type>& list, std::int32_t& n);
/// The same for the matching against the standard Shubnikov groups: 6 for "2/m" and "mmm",
/// 2 for the trigonal classes, else the identity alone.
void Get_Setting_Matrices(std::string_view laue, std::vector<Rational_Matrix_Type>& s, std::int32_t& n);

// ---------------------------------------------------------------------------
// Generators and origin shift
// ---------------------------------------------------------------------------
/// Up to three operators of ops(1..n) generating the group in the standard order of the
/// Laue class: the principal rotation along c, a secondary rotation, and the inversion when
/// the group holds one; gen always has three slots. Clears the error flag on entry; sets it
/// for an unknown Laue class and for a group without the principal rotation of its class.
void Get_Generators(std::string_view laue, const std::vector<SYMM_OPER_TYPE>& ops, std::int32_t n,
                    std::vector<SYMM_OPER_TYPE>& gen, std::int32_t& n_gen);
/// Whether a(1..n_gen) becomes b(1..n_gen), up to lattice translations of the primitive
/// basis p, by moving the origin; shift (in the basis of the operators) written only when
/// found. The rotation parts of b enter the equations. Touches no error flag.
void Get_Origin_Shift(const std::vector<SYMM_OPER_TYPE>& a, const std::vector<SYMM_OPER_TYPE>& b, std::int32_t n_gen,
                      const Rational_Matrix_Type& p, std::vector<RATIONAL>& shift, bool& found);

// ---------------------------------------------------------------------------
// Matching and identification
// ---------------------------------------------------------------------------
/// The changes of basis of the last identification of this thread: given -> primitive (P),
/// primitive -> quasi-standard (Mp), quasi-standard -> standard (Mc), M = Mp Mc, and the
/// lattice letter of M. Overwritten by each identification.
struct Standard_Setting_Matrices_Type {
  Rational_Matrix_Type P;
  Rational_Matrix_Type Mp;
  Rational_Matrix_Type Mc;
  Rational_Matrix_Type M;
  std::string Lattice_Letter;
};
inline thread_local Standard_Setting_Matrices_Type Last_Standard_Setting;

/// Identifies g (in the basis p -> primitive, m primitive -> standard) among the standard
/// space groups of its crystal system, trying the n settings a(k) chained after m: writes
/// Space_Group_Number, Space_Group_Symbol (20 characters) and To_Standard_Space_Group (the
/// change of basis and origin from the given setting, "abc" notation). Sets the error flag
/// on failure without clearing it on entry.
void Match_Space_Group(SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& m,
                       const std::vector<Rational_Matrix_Type>& a, std::int32_t n, bool verbose = false);
/// Identifies the magnetic group g among the standard Shubnikov groups of the magnetic data
/// base: writes Shubnikov_Group_Number (1 to 1651 in the data base's order),
/// Shubnikov_Group_Symbol (the 14-character BNS symbol) and To_Standard_Shubnikov_Group.
/// Reads the data base when it is not loaded; a data base that cannot be read sets the error
/// flag with its message. Does not clear the error flag on entry.
void Match_Shubnikov_Group(SPG_TYPE& g, const Rational_Matrix_Type& p, const Rational_Matrix_Type& m,
                           bool verbose = false);
/// The whole chain for a space group whose Laue_Class is set: primitive basis (counting
/// anti-translations), quasi-standard and standard bases, and Match_Space_Group.
void Identify_Space_Group(SPG_TYPE& g, bool verbose = false);
/// The whole chain for a magnetic group of 4 x 4 operators: point group, Laue class, the
/// bases and Match_Shubnikov_Group. Other dimensions are refused.
void Identify_Group(SPG_TYPE& g, bool verbose = false);
/// Identify_Group without the test of the operator dimension (the chain reads the 3 x 3
/// blocks of the operators).
void Identify_Group_Unchecked(SPG_TYPE& g, bool verbose = false);

}  // namespace ks
