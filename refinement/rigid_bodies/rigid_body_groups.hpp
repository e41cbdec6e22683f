// rigid_body_groups.hpp
// Rigid-body groups of a phase described by groups of atoms (|Jbt| = 4): the set-up that
// turns the atom lines into group records with their orientation matrices and derivatives,
// TLS tensors, atom positions and centres of mass; the listing of the groups with the
// principal axes of their TLS tensors; and the listing and Uij conversion of free atoms.
// Input errors end the run on a fatal error.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Sets up the groups of phase `phase`, whose atoms are rows offset + 1 .. offset + nat,
/// with the TLS blocks of pattern `pattern`; then lists them and converts the Uij of its free
/// atoms. Phases are set up in increasing order.
void SET_RBG_GROUPS(Model_Type& model, const Cycle_State_Type& cycle, Messages_Type& messages,
                    Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern, std::int32_t phase, std::int32_t nat,
                    std::int32_t offset);

/// Upper-cases the two characters of `symbol` in place and looks up its atomic mass;
/// not_found = 1 when the symbol has no mass.
void RBG_ATOMIC_MASS(std::string& symbol, float& mass, std::int32_t& not_found);

/// The orientation matrices of a group from its Theta, Phi and Chi: Orient_TP = Rz(Phi) Ry(Theta),
/// Rot_Chi = Rz(Chi), Rot_Matrix and its three derivatives.
void Set_Group_Orientation(Rigid_Body_Group_Type& g);

/// The principal axes of the T (x100) and L (square degrees) tensors of one group, to the
/// listing unit, and also to the summary unit when cycle = ncycle.
void WRITE_TLS_PRINCIPAL_AXES(const std::string& label, const std::array<float, 6>& t, const std::array<float, 6>& l,
                              std::int32_t group, std::int32_t listing, std::int32_t summary, std::int32_t cycle,
                              std::int32_t ncycle);

/// Group g (from 1) of the group table; a number outside it stops the run naming the table.
Rigid_Body_Group_Type& Rbg_Group(Rigid_Bodies_State_Type& rb, std::int32_t g);

}  // namespace ks
