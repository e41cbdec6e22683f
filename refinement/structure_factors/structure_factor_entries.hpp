// structure_factor_entries.hpp
// The structure factors of the phase kinds beyond the crystal one, as the integrated
// intensities call them: magnetic structures (plain, by basis functions, helical, conical,
// magnetic modes, nuclear and magnetic in one list), symmetry modes, superspace phases and
// rigid bodies (the flipping ratios are in refinement/form_factors/flipr.hpp). Each takes the
// leading arguments of STFAC_CRYST and leaves the derivatives of what it returns in DERIV at
// the parameter numbers of the phase. Until their subsystems are built each refuses: it sets
// Structure_Factor_Error with a message naming what is missing and returns 0.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/superspace_state.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Clears the error state of these entries (run.Structure_Factors.Structure_Factor_Error
/// and its text of at most 150 characters).
void Clear_Structure_Factor_Error(Structure_Factors_State_Type& sf);

/// What a magnetic structure factor is asked for one magnetic domain: its rotation (none
/// outside a domain loop), its translation (none when the domains carry none), the mode
/// character N or T, the opposite chirality, the domain flag (1 inside a domain loop) and the
/// propagation-vector number that replaces the reflection's (0: the reflection's own).
struct Magnetic_Domain_Call_Type {
  const std::array<std::array<std::int32_t, 3>, 3>* Rotation = nullptr;
  const std::array<float, 3>* Translation = nullptr;
  char Mode = 'N';
  bool Opposite_Chirality = false;
  std::int32_t Domain_Flag = 0;
  std::int32_t Kvec = 0;
};

/// The leading arguments of every structure-factor routine of a reflection.
struct Sf_Reflection_Call_Type {
  std::int32_t Pattern = 0;
  std::int32_t Reflection = 0;
  std::int32_t Phase = 0;
  std::int32_t Nsym = 0;
  std::int32_t Nat = 0;
  std::int32_t Offset = 0;  ///< atoms of the earlier phases
  std::int32_t Cen = 1;
  std::array<std::int32_t, 3> Hkl{};
  std::array<float, 3> H{};  ///< hkl plus the propagation vector
  float S2 = 0.0f;           ///< (sin(theta)/lambda)^2
};

/// Squared magnetic interaction vector: plain, by basis functions, helical; `kvec` (not 0)
/// replaces the propagation-vector index of the reflection.
void STFAC_MAG(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
               Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages, Read_State_Type& read_state,
               Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
               const Magnetic_Domain_Call_Type& d, float& result, std::int32_t kvec = 0);
void STFAC_MAG_BASIS(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                     Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                     Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                     const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result,
                     std::int32_t kvec = 0);
void STFAC_MAG_HELICAL(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                       Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                       Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                       const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result);
void STFAC_MAG_CONICAL(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                       Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                       Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                       const Sf_Reflection_Call_Type& c, float& result);
/// The same without derivatives (simulations).
void STFAC_MAG_ND(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                  Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                  Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                  const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result);
void STFAC_MAG_BASIS_ND(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                        Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                        Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                        const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& result);
/// Nuclear and magnetic parts of a magnetic-mode phase, of a phase whose atom list holds both,
/// and of a superspace phase.
void STFAC_MAG_MODES(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                     Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
                     const Magnetic_Domain_Call_Type& d, float& nuclear, float& magnetic);
/// The magnetic-mode intensities without derivatives or phase angle (the searches' cost),
/// from positions, occupancies and moments of their own (flag MODES_ND_READY of the phase).
void STFAC_MAG_MODES_ND(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                        Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c,
                        const Magnetic_Domain_Call_Type& d, float& nuclear, float& magnetic);
void STFAC_CRYST_MAG(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                     Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                     Read_State_Type& read_state, Structure_Factors_State_Type& structure_factors,
                     const Sf_Reflection_Call_Type& c, const Magnetic_Domain_Call_Type& d, float& nuclear,
                     float& magnetic);
void STFAC_SUPERSPACE(Model_Type& model, Reflections_Type& reflections, Lsq_Work_Type& lsq,
                      Structure_Factors_State_Type& structure_factors, Superspace_State_Type& superspace,
                      const Sf_Reflection_Call_Type& c, float& nuclear, float& magnetic);
/// Squared structure factor of a symmetry-mode phase, with and without derivatives.
void STFAC_MODES(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                 const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                 const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                 const Sf_Reflection_Call_Type& c, float& result);
void STFAC_MODES_ND(Model_Type& model, Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                    Cycle_State_Type& cycle, const Messages_Type& messages,
                    Structure_Factors_State_Type& structure_factors, const Sf_Reflection_Call_Type& c, float& result);
/// Rigid-body phase (Jbt 4): with derivatives, and the intensity alone.
void STFAC_RBG(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
               const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
               Messages_Type& messages, Structure_Factors_State_Type& structure_factors, Main_State_Type& main_state,
               Rigid_Bodies_State_Type& rigid_bodies, const Sf_Reflection_Call_Type& c, float& result);
void UPDATE_RBG_ATOMS(const Limits_Type& limits, Model_Type& model, Reflections_Type& reflections,
                      const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                      Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
                      Main_State_Type& main_state, Rigid_Bodies_State_Type& rigid_bodies,
                      const Sf_Reflection_Call_Type& c, float& result);

}  // namespace ks
