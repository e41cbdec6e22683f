// atom_coordinates.hpp
// The atom-coordinate file (.atm) of a phase, its atoms expanded by the symmetry operators
// into the unit cell, and the small vector routines that the structure writers share:
// moments given by modulus and angles turned into components along the cell axes, an
// operator applied to a vector, and a vector taken into another frame.
#pragma once
#include <array>
#include <cstdint>

namespace ks {

using Vector_3 = std::array<float, 3>;
using Matrix_3 = std::array<std::array<float, 3>, 3>;

/// Components along a, b, c of the vector of length m with azimuth phi and polar angle theta
/// (degrees), for a cell whose alpha and beta are 90 degrees and whose gamma is `gamma`.
void SPHERICAL_TO_CELL(float m, float phi, float theta, float gamma, Vector_3& v);

/// Components along the unit vectors of the cell axes of the vector of length m with
/// azimuth phi and polar angle theta (degrees) in the orthonormal frame: v(i) = s(i) (A c)(i)
/// with c the Cartesian vector, A the orthonormal-to-crystal matrix and s the cell lengths.
void SPHERICAL_TO_CRYST(float m, float phi, float theta, const Matrix_3& A, const Vector_3& s, Vector_3& v);

/// out = R x + n t.
void APPLY_OPERATOR(const Matrix_3& R, const Vector_3& x, Vector_3& out, const Vector_3& t, std::int32_t n);

/// v = A^T (v - o).
void TRANSFORM_TO_FRAME(const Matrix_3& A, const Vector_3& o, Vector_3& v);

/// A coordinate brought into [0, 0.99999) by whole cell shifts, the net shift added to
/// `shift`; a coordinate within 1e-5 below a cell edge is taken as that edge (0).
float Reduce_Into_Cell(float x, std::int32_t& shift);

}  // namespace ks
