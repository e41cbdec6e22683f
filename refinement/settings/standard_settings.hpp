// standard_settings.hpp
// Identification of a group given only as a list of exact operators (a space, magnetic or
// superspace group of rational_groups.hpp): its lattice type from centring translations or
// from a change of basis, its crystallographic point group and Laue class, the order, axis
// and sense of its rotations, a primitive basis, and the BNS lattice type of a magnetic group.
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

#include "refinement/superspace/rational_groups.hpp"

namespace ks {

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
inline thread_local bool Err_Std = false;
inline thread_local std::string Err_Std_Mess;
/// Sets the flag; the text becomes the message, with its own length.
void Set_Std_Error(std::string_view message);
/// Clears the flag; the text is left as it was.
void Clear_Std_Error();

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

}  // namespace ks
