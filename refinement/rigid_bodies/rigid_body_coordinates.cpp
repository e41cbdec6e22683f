// rigid_body_coordinates.cpp
// The rebuild of the molecule groups of a phase from their Z-matrices: each group's molecule
// is refilled from the parameter store, turned into Cartesian coordinates of its own frame
// and then into fractional coordinates of the phase's cell, and the store receives the
// positions, oriented offsets and spherical coordinates of its atoms.
#include <cmath>

#include "library/atoms/structure_geometry.hpp"
#include "library/math/general_maths.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/rigid_bodies/rigid_body_angles.hpp"
#include "refinement/rigid_bodies/rigid_body_groups.hpp"
#include "refinement/rigid_bodies/rigid_body_internal.hpp"
#include "refinement/rigid_bodies/rigid_body_structure.hpp"

namespace ks {

using namespace rbg_detail;

namespace {

/// Slot t (from 1) of the molecules of the groups.
Molecule_Desc_Type& Molecule_Slot(Rigid_Bodies_State_Type& rb, std::int32_t t) {
  return Row_Entry(rb.RBG_Molecules, t, "RBG_Molecules");
}

/// Fills molecule M of the group whose first atom is row u, N atoms, from the store.
void Fill_Molecule(Model_Type& model, Rigid_Bodies_State_Type& rb, Molecule_Desc_Type& M, std::int32_t u, std::int32_t N) {
  if (static_cast<std::int32_t>(M.AtName.size()) != N) Alloc_Mol_Atoms(M, N);
  const auto split = Split_Atom_Label(model.Atom_Data_Set(u).Label);
  Row(rb.RBG_LABEL_PREFIX, u) = split ? split->Prefix : std::string("  ");
  Row(rb.RBG_LABEL_NUMBER, u) = split ? split->Number : 0;
  M.Name_Mol = orvl::Pad_Text("RGB_" + Row(rb.RBG_LABEL_PREFIX, u), 80);
  M.Coor_Type = 'Z';
  M.Conn_Known = true;
  M.Therm_Type = "ISO";
  M.XCentre = Xl3(model, u, Atom_Slot::Rgb_Origin);
  const float theta = Xl(model, u, Atom_Slot::Theta_RGB), phi = Xl(model, u, Atom_Slot::Phi_RGB),
              chi = Xl(model, u, Atom_Slot::Chi_RGB);
  M.Orient = {Rigid_Body_Angle_In_Degrees(phi), Rigid_Body_Angle_In_Degrees(theta), Rigid_Body_Angle_In_Degrees(chi)};
  M.Euler = orvl::Euler_Rotation_Matrix(phi, theta, chi);
  M.In_Xtal = true;
  for (std::int32_t k = 1; k <= N; ++k) {
    const std::int32_t e = u + k - 1;
    const auto i = static_cast<std::size_t>(k - 1);
    const Atom_Data_Type& d = model.Atom_Data_Set(e);
    M.AtName[i] = d.Label;
    M.AtSymb[i] = d.Typ;
    M.I_Coor[i] = {Xl(model, e, Atom_Slot::Rgb_Internal), Rigid_Body_Angle_In_Degrees(Xl(model, e, Atom_Slot::Rgb_Internal + 1)),
                   Rigid_Body_Angle_In_Degrees(Xl(model, e, Atom_Slot::Rgb_Internal + 2))};
    M.Biso[i] = Xl(model, e, Atom_Slot::Biso);
    M.Occ[i] = Xl(model, e, Atom_Slot::Occ);
    M.Conn[i] = {orvl::Nint(Xl(model, e, Atom_Slot::Rgb_Kind)), orvl::Nint(Xl(model, e, Atom_Slot::Theta_RGB)),
                 orvl::Nint(Xl(model, e, Atom_Slot::Phi_RGB))};
  }
  // The first atom refers to no other: its columns 7 and 8 hold the orientation.
  if (N >= 1) M.Conn[0] = {0, 0, 0};
}

void List_Molecule(const Rigid_Bodies_State_Type& rb, const Molecule_Desc_Type& W) {
  if (rb.RBG_LAST_CYCLE == 1 && orvl::Unit_Is_Connected(Listing_Unit)) Write_Mol_Desc(W, Listing_Unit);
}

}  // namespace

void RBG_GROUP_COORDINATES(Model_Type& model, const Messages_Type& messages, Rigid_Bodies_State_Type& rb, std::int32_t phase) {
  rb.RBG_FIRST = 0;
  for (std::int32_t p = 1; p < phase; ++p) rb.RBG_FIRST += Row_Entry(rb.RBG_COUNT, p, "RBG_COUNT");
  rb.RBG_INDEX = rb.RBG_FIRST;
  const std::int32_t groups = Row_Entry(rb.RBG_COUNT, phase, "RBG_COUNT");
  for (std::int32_t n = 1; n <= groups; ++n) {
    const std::int32_t t = ++rb.RBG_INDEX;
    const std::int32_t u = Row_Entry(rb.RBG_START, t, "RBG_START");
    const std::int32_t N = Row_Entry(rb.RBG_NATOMS, t, "RBG_NATOMS");
    Molecule_Desc_Type& M = Molecule_Slot(rb, t);
    Fill_Molecule(model, rb, M, u, N);
    Molecule_Desc_Type W;
    Init_Mol_Desc(W, N);
    W = M;
    List_Molecule(rb, W);
    rb.Err_Mol = false;
    Mol_Zmatrix_To_Cartesian(rb, W);
    if (rb.Err_Mol) {
      WRITE_MESSAGE(messages, " => " + rb.Err_Mess_Mol);
      Fatal_Stop(messages, " Wrong Z-matrix of the rigid-body group " + orvl::Trim_Text(M.Name_Mol));
    }
    List_Molecule(rb, W);
    for (std::int32_t k = 1; k <= N; ++k) {
      const std::int32_t e = u + k - 1;
      const Rbg_Vector& r = W.I_Coor[static_cast<std::size_t>(k - 1)];
      const Rbg_Vector c = orvl::Multiply(M.Euler, r);
      Row(rb.RBG_XC, e) = c[0];
      Row(rb.RBG_YC, e) = c[1];
      Row(rb.RBG_ZC, e) = c[2];
      orvl::Cart_To_Spher(r, Row(rb.RBG_R, e), Row(rb.RBG_THETA, e), Row(rb.RBG_PHI, e));
    }
    Mol_Cartesian_To_Fractional(W, model.Phase_Data_Set(phase).Cell);
    for (std::int32_t k = 1; k <= N; ++k) Set_Xl3(model, u + k - 1, Atom_Slot::X, W.I_Coor[static_cast<std::size_t>(k - 1)]);
    List_Molecule(rb, W);
  }
}

}  // namespace ks
