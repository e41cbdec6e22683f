// rigid_bodies_state.hpp
// The run state of the rigid bodies (refinement/rigid_bodies) as plain data, a member of the
// run record (run_record.hpp): the refinement program's own molecule record and its slots,
// the rigid-body group records with their orientation and TLS tensors, the per-row label
// split and internal coordinates, and the per-phase bookkeeping of the group set-up. The
// routines stay in refinement/rigid_bodies.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "refinement/dims/annealing_state.hpp"
#include "refinement/dims/global_search_state.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

/// One molecule in one description kind, with its place, orientation and TLS tensors. The
/// six per-atom arrays are all of Natoms entries or all empty. Angles are in degrees.
struct Molecule_Desc_Type {
  std::string Name_Mol;       ///< 80 characters when written
  std::int32_t Natoms = 0;
  bool In_Xtal = false;
  bool Conn_Known = false;
  char Coor_Type = ' ';       ///< "C" Cartesian, "F" fractional, "S" spherical, "Z" Z-matrix (either case)
  std::string Therm_Type = "   ";  ///< 3 characters: "T", "L", "S" in their places select the tensors
  std::array<float, 3> XCentre{};
  std::array<float, 3> Orient{};   ///< PHI, THE, CHI (degrees)
  std::array<float, 6> T_TLS{};
  std::array<float, 6> L_TLS{};
  std::array<std::array<float, 3>, 3> S_TLS{};  ///< S_TLS[i][j] is S(i+1, j+1)
  std::array<std::array<float, 3>, 3> Euler{};  ///< molecular frame to the crystal's Cartesian frame
  std::vector<std::string> AtName;  ///< 6 characters
  std::vector<std::string> AtSymb;  ///< 4 characters; "ZE" is left out of the geometric centre
  std::vector<std::array<float, 3>> I_Coor;
  std::vector<float> Biso;
  std::vector<float> Occ;
  std::vector<std::array<std::int32_t, 3>> Conn;  ///< N1, N2, N3 (atom numbers from 1, 0 none)
  bool operator==(const Molecule_Desc_Type&) const = default;
};

/// Most rigid-body groups of a run.
inline constexpr std::int32_t RBG_MAX_GROUPS = 90;

/// One rigid-body group of atoms. Angles in radians.
struct Rigid_Body_Group_Type {
  std::int32_t Option = 0;      ///< signed option code, +-1 .. +-5; negative: listed
  std::string Label = "  ";     ///< label prefix of the first atom (2 characters)
  std::int32_t IPG = 0;         ///< 1: centre of mass with atomic masses
  std::int32_t Main_Group = 0;  ///< satellites: the main group
  std::array<std::int32_t, 2> Ref_Atom{};  ///< satellites: rows of the reference atoms (second 0 = none)
  std::array<std::array<float, 3>, 2> Ref_Pos{};
  float Theta = 0.0f, Phi = 0.0f, Chi = 0.0f;
  std::array<float, 3> Origin{};
  float Mass = 0.0f;
  std::array<float, 3> Centre_Mass{};  ///< Cartesian offset from the origin (angstroms)
  std::array<float, 6> T_Tensor{};     ///< T11 T22 T33 T12 T13 T23
  std::array<float, 6> L_Tensor{};     ///< L11 L22 L33 L12 L13 L23
  std::array<float, 9> S_Tensor{};     ///< S11 S22 S33 S12 S13 S23 S21 S31 S32
  std::int32_t TLS_On = 0;
  std::array<std::array<float, 3>, 3> Orient_TP{};  ///< Rz(Phi) Ry(Theta)
  std::array<std::array<float, 3>, 3> Rot_Chi{};    ///< Rz(Chi)
  std::array<std::array<float, 3>, 3> Rot_Matrix{};
  std::array<std::array<float, 3>, 3> dRot_dTheta{}, dRot_dPhi{}, dRot_dChi{};
  bool operator==(const Rigid_Body_Group_Type&) const = default;
};

/// Work storage of the structure factor of a rigid-body phase, one per thread that computes
/// them (part of Crystal_Sf_Work_Type).
struct Rigid_Body_Sf_Work_Type {
  std::vector<std::array<float, 4>> Sums;   ///< per atom: sum of ff_re T cos, ff_im T cos, ff_re T sin, ff_im T sin
  std::vector<std::array<float, 12>> Dpos;  ///< their derivatives by the fractional position (4 per axis)
  std::vector<std::array<float, 24>> Dbeta; ///< by the six betas of a free atom
  std::vector<std::array<float, 84>> Dtls;  ///< by the 21 TLS parameters
  std::vector<std::array<float, 12>> Doff;  ///< by the Cartesian offset of a TLS atom from its libration origin
  std::vector<float> Dobj;                  ///< by slots 19 to 68 of object atoms (200 per atom)
  std::vector<float> F, Fpp, Tiso;
  std::vector<float> Dff_Re, Dff_Im;  ///< object form-factor derivatives of the operator summed
};

/// The run state of the rigid bodies. Tables indexed by group, phase or row number through
/// the routines of refinement/rigid_bodies (numbers from 1).
struct Rigid_Bodies_State_Type {
  std::array<Molecule_Desc_Type, RBG_MAX_GROUPS> RBG_Molecules;
  bool Err_Mol = false;
  std::string Err_Mess_Mol;  ///< 132 characters at most

  std::array<Rigid_Body_Group_Type, RBG_MAX_GROUPS> RBG_GROUPS;
  std::int32_t RBG_NGROUP = 0;
  std::int32_t RBG_NG_BEFORE = 0;
  std::array<std::int32_t, NPHT> RBG_NG_END{};
  std::array<std::int32_t, NPHT> RBG_SET_DONE{};
  std::int32_t RBG_PAR_BASE = 97;
  std::array<std::int32_t, NPHT> RBG_COUNT{};
  std::int32_t RBG_FIRST = 0;
  std::int32_t RBG_INDEX = 0;
  std::array<std::int32_t, RBG_MAX_GROUPS> RBG_START{};
  std::array<std::int32_t, RBG_MAX_GROUPS> RBG_NATOMS{};
  bool RBG_ORT_DONE = false;
  /// The cycle whose group set-up is current (none yet: -1); the molecules of the groups are
  /// listed while it is 1.
  std::int32_t RBG_LAST_CYCLE = -1;
  bool Banner_Done = false;   ///< the set-up banner is written once a run
  std::string Uij_Kind = "   ";

  std::array<std::string, NATS> RBG_LABEL_PREFIX;
  std::array<std::int32_t, NATS> RBG_LABEL_NUMBER{};
  std::array<float, NATS> RBG_XC{}, RBG_YC{}, RBG_ZC{};
  std::array<float, NATS> RBG_R{}, RBG_THETA{}, RBG_PHI{};

  /// The global searches of starting models (global_search_state.hpp).
  Global_Search_State_Type Search;
  /// The simulated annealing (annealing_state.hpp).
  Annealing_State_Type Annealing;
};

}  // namespace ks
