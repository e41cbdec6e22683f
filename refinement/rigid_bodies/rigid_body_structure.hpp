// rigid_body_structure.hpp
// What the structure factors of rigid-body phases need of the groups: the rebuild of the
// molecule groups from their Z-matrices with the atoms placed in the crystal, the quiet
// refresh of the groups for trial structures, the derivatives of an atom's position in a
// rotated group and of a TLS atom's temperature-factor exponent, the derivatives of the
// positions of a Z-matrix molecule with respect to its internal coordinates.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "library/numerics/geometry_3d.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/rigid_bodies/molecule_records.hpp"

namespace ks {

/// Rebuilds every molecule group (option +-4) of `phase` from its Z-matrix: its molecule
/// slot, the oriented Cartesian offsets and spherical coordinates of its atoms and their
/// fractional positions in the store. In cycle 1 each molecule is listed three times.
void RBG_GROUP_COORDINATES(Model_Type& model, const Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, std::int32_t phase);

/// The quiet set-up of the groups of `phase` for trial structures: group records and the
/// positions of the atoms of option +-1 and +-2 groups, without listings, TLS tensors,
/// frames from three points or centres of mass. Returns the number of molecule groups.
std::int32_t REFRESH_RBG_GROUPS(Model_Type& model, Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies,
                                std::int32_t phase, std::int32_t nat, std::int32_t offset);

/// d[(j - 1) * 6 + i - 1] = dX_j / dp_i for X = r R(Theta, Phi, Chi) u(theta, phi) and
/// p = (Theta, Phi, Chi, r, theta, phi); row 4 is the rotated unit vector.
void ROT_MATRIX_DERIV(float Theta, float Phi, float Chi, float r, float theta, float phi, std::array<float, 18>& d);

/// The derivatives of the exponent -2 pi^2 q^T U q (q = P h, U of the TLS tensors at the
/// offset x, y, z from the libration origin) with respect to T11..T23, L11..L23, the three
/// diagonal S terms and S12, S13, S23, S21, S31, S32. The trace of S is held at zero with
/// S22 = -(S11 + S33): the S11 and S33 entries carry the change of S22 with them and the S22
/// entry is zero.
void TLS_BETA_DERIV(const std::array<float, 3>& h, const orvl::Real_Matrix_3x3& P, float x, float y, float z,
                    std::array<float, 21>& out);

/// The positions of the atoms of a Z-matrix molecule in its own frame (atom 1 at the origin,
/// atom 2 on +x, atom 3 in the xy plane), placed as Mol_Zmatrix_To_Cartesian places them,
/// from the internal coordinates q (distance, bond angle and torsion in radians) and the
/// reference atoms; with their derivatives: Jacobian[(3 (k - 1) + p) n + i - 1] is the
/// derivative of the position of atom i with respect to coordinate p (0 to 2) of atom k.
struct Zmatrix_Positions_Type {
  std::vector<std::array<double, 3>> Position;
  std::vector<std::array<double, 3>> Jacobian;
};
Zmatrix_Positions_Type Zmatrix_Position_Jacobian(const std::vector<std::array<float, 3>>& q,
                                                 const std::vector<std::array<std::int32_t, 3>>& conn);

}  // namespace ks
