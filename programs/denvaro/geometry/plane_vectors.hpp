// plane_vectors.hpp
// The lattice vectors of one lattice plane through the origin: the primitive vectors up to a
// length limit, with their components in a Cartesian frame attached to the plane, and the
// angle between two of them. In direct space they are the edge directions [uvw] of a crystal
// face (hkl); in reciprocal space the planes (hkl) of a zone [uvw].
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "library/metrics/cell_metrics.hpp"

namespace dv {

/// The vectors of a plane, with their lengths and Cartesian components (one entry per vector).
struct Plane_Vector_List {
  int32_t Nvec = 0;
  std::vector<float> Vec_Length;                 // angstrom (direct) or 1/angstrom (reciprocal)
  std::vector<orvl::Cell_Int_Vector> Vec_Uvw;    // components in the basis of the cell
  std::vector<orvl::Cell_Vector> Vec_Cart;       // components in the frame of the plane
};

/// The most candidates i a1 + j a2 that one search examines; a larger search box is refused.
inline constexpr int64_t Max_Plane_Candidates = 10000;

/// Lists the vectors i a1 + j a2 without a common factor whose length is at most `limit`
/// (direct vectors, metric GD, when `direct`) or at least d-spacing `limit` (reciprocal
/// vectors, metric GR), in the order of the loops over i and then j, both from -k to k.
/// False, with an empty list, when a1 and a2 are parallel or the limit gives no usable search:
/// not above zero, or a box of more than Max_Plane_Candidates vectors.
bool Plane_Lattice_Vectors(const orvl::Cell_Int_Vector& a1, const orvl::Cell_Int_Vector& a2, float limit,
                           const orvl::Cell_Type& cell, Plane_Vector_List& list, bool direct = false);

/// The matrix M carrying cell components to a Cartesian frame whose x axis runs along a1 and
/// whose xy plane holds a2 (on its positive-y side).
void Plane_Cartesian_Frame(const orvl::Cell_Vector& a1, const orvl::Cell_Vector& a2, const orvl::Cell_Type& cell,
                           orvl::Cell_Matrix& m, bool direct = false);

/// The angle in degrees (0 to 180) between u and v of lengths lu and lv.
float Angle_Cart_Vectors(std::span<const float> u, float lu, std::span<const float> v, float lv);

}  // namespace dv
