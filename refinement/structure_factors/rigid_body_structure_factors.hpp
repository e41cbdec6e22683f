// rigid_body_structure_factors.hpp
// Structure factors of phases described by rigid-body groups (|Jbt| = 4). Once per cycle
// and phase, on one thread, the groups are set up and placed and the phase is gathered into
// a record: its atoms, and for every group atom the parameters that move it (group centre,
// orientation angles, internal coordinates) with the derivative of its fractional position
// by each, and its TLS block. Each reflection's intensity and derivatives are then computed
// from that record with the work storage of the calling thread, so reflections may be
// computed on several threads at once.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factors.hpp"

namespace ks {

/// One parameter that moves an atom: its number, multiplier and the derivative of the atom's
/// fractional position by it.
struct Rbg_Position_Term_Type {
  std::int32_t Code = 0;
  float Mult = 1.0f;
  std::array<float, 3> Dx{};
};

/// An atom of a rigid-body phase as its structure factor sees it.
struct Rbg_Sf_Atom_Type {
  Sf_Atom_Type Atom;        ///< values, codes and multipliers of the slots that count
  bool Group = false;       ///< an atom of a group (its slots past 5 count as zero)
  bool Aniso = false;       ///< an anisotropic factor from Beta
  std::array<float, 6> Beta{};  ///< beta11, 22, 33, 12, 13, 23
  std::int32_t Tls = -1;    ///< the TLS block of its group (entry of Tls), -1 none
  std::array<float, 3> Tls_R{};  ///< Cartesian offset from the libration origin
  std::vector<Rbg_Position_Term_Type> Terms;  ///< group parameters that move it
  /// Atoms of TLS groups: the parameters that move the atom's offset from the libration
  /// origin (Dx the Cartesian derivative, multiplier included), through which its TLS
  /// factor changes.
  std::vector<Rbg_Position_Term_Type> Tls_Terms;
};

/// The refinement codes of the 21 TLS parameters of a group.
struct Rbg_Tls_Codes_Type {
  std::array<std::int32_t, 21> Code{};
  std::array<float, 21> Mult{};
  orvl::Real_Matrix_3x3 L{}, S{};  ///< the group's L and S tensors (S22 = -(S11 + S33))
};

/// A rigid-body phase in a pattern for one cycle.
struct Rigid_Body_Phase_Type {
  Crystal_Phase_Type Phase;  ///< symmetry, intensity factors, flags and species slots
  std::vector<Rbg_Sf_Atom_Type> Atoms;
  std::vector<Rbg_Tls_Codes_Type> Tls;
  orvl::Real_Matrix_3x3 Orth_Cr_T{};  ///< q = Orth_Cr_T h, the Cartesian reciprocal vector
  bool Derivatives = false;           ///< the run refines parameters of the phase
};

// The work storage of one thread (Rigid_Body_Sf_Work_Type) is in rigid_bodies_state.hpp, a
// part of the crystal structure factors' work storage.

/// Runs the group set-up of `phase` when it has not run in this cycle (the `.ort` file is
/// written at the first one of the run), then gathers the phase for pattern `pat`;
/// `full_multipliers` takes the codes' multipliers as they are, not only their signs. With
/// `trial` the quiet set-up places the groups and nothing is gathered for derivatives.
void Load_Rigid_Body_Phase(Model_Type& model, const Cycle_Setup_Type& cycle_setup, Cycle_State_Type& cycle,
                           Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                           Main_State_Type& main_state, Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pat,
                           std::int32_t phase, std::int32_t nsym, std::int32_t cen, std::int32_t nat,
                           std::int32_t offset, bool full_multipliers, bool trial, Rigid_Body_Phase_Type& rec);

/// The intensity of reflection h of the phase (SF_FAC2 times the Friedel mean of |F|^2, or
/// |F(h)|^2 for single-crystal data), with A, B and the phase angle in `refl`; with a
/// non-empty `deriv` (parameter n at deriv[n - 1]) and derivatives wanted, the derivative of
/// the intensity by every refined parameter is added.
float Rigid_Body_Structure_Factor(const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2,
                                  Sf_Reflection_Type& refl, std::span<float> deriv, Crystal_Sf_Work_Type& work);

/// The intensity alone for trial structures: group atoms without anisotropic factors and
/// every atom with a point form factor.
float Rigid_Body_Intensity(const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2,
                           Sf_Reflection_Type& refl, Crystal_Sf_Work_Type& work);

/// Rigid_Body_Structure_Factor (Rigid_Body_Intensity with `trial`) of reflection r of pattern
/// `pat`, with the reflection's A, B and phase angle read from and written back to its
/// tables (none when they are not there or r is outside them).
float Stored_Rigid_Body_Structure_Factor(const Limits_Type& limits, const Model_Type& model,
                                         Reflections_Type& reflections, std::int32_t pat, std::int32_t r,
                                         const Rigid_Body_Phase_Type& rec, const std::array<float, 3>& h, float s2,
                                         std::span<float> deriv, Crystal_Sf_Work_Type& work, bool trial = false);

/// The lines of the `.ort` file of the phase: for each free atom with betas and each atom of
/// a TLS group, its position and its betas.
std::vector<std::string> Rigid_Body_Ort_Lines(const Rigid_Body_Phase_Type& rec);

}  // namespace ks
