// flipr.hpp
// Flipping ratios of the reflections of one phase: the nuclear and magnetic structure
// factors summed over the atoms and the symmetry operators, the magnetic scale of the
// reflection, the extinction of both spin states, the stored per-reflection results and
// the derivatives of R with respect to the magnetic scale, the extinction parameters and
// the form-factor parameters; and the magnetic structure factors in Bohr magnetons that the
// spin-density map is made of.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/flipping_ratios.hpp"
#include "refinement/form_factors/form_factor_models.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/structure_factors/structure_factor_entries.hpp"

namespace ks {

/// One atom of a flipping-ratio phase.
struct Flipr_Atom_Type {
  Model_Atom_Type Model;                   ///< slots, codes, form-factor label, frame integers, magnetic species
  std::array<float, NAT_P> Sign{};         ///< sign of the multiplier of each slot
  std::int32_t N_t = 0;                    ///< 4 or more: the atom carries form-factor parameters
  std::int32_t Scatt_Index = 0;            ///< >= 1 a non-magnetic species; <= 0 minus the species of a magnetic atom
  std::complex<float> B{};                 ///< scattering length of that species
  bool Shape = false;                      ///< a shaped object: its nuclear factor is its shape amplitude
  orvl::Cell_Matrix Local_Axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  ///< local-axes matrix (model atoms)
};

/// A refined parameter of the phase read by the flipping ratios: its value, its number (0
/// when fixed) and the sign of its multiplier.
struct Flipr_Parameter_Type {
  float Value = 0.0f;
  std::int32_t Number = 0;
  float Sign = 1.0f;
};

/// What the flipping ratios of one phase in one pattern read.
struct Flipr_Phase_Type {
  std::vector<Flipr_Atom_Type> Atoms;
  std::vector<orvl::Sym_Op_Type> Ops;      ///< the operators summed over (the reduced set)
  std::int32_t Cen = 1;                    ///< 1: sine terms kept; it also multiplies the structure factors
  orvl::Cell_Type Cell;
  float Sf_Norm = 1.0f;                    ///< occupancy normalisation, the divisor of the structure factors
  Flipr_Extinction_Input_Type Extinction;  ///< Q and Refs are taken from the reflection
  std::array<Flipr_Parameter_Type, 6> Ext_Par{};  ///< slots 13 to 18
  std::array<Flipr_Parameter_Type, 6> Scale{};    ///< magnetic scales of slots 1 to 5 and 12
  float Polarp = 1.0f, Polarm = 1.0f;
  bool Nuclear_Given = false;              ///< FN read with the ratios
  Fourier_Output Fou = Fourier_Output::None;
  Run_Job Cry = Run_Job::Profile;
  bool Derivatives = false;                ///< refined parameters and |Cry| < 2
  /// The nuclear amplitude of shaped-object atom i (index into Atoms) at the reflection
  /// turned by an operator, h', with (sin(theta)/lambda)^2 s2: the amplitude holds the
  /// scattering length of its species. Needed when an atom has Shape set.
  std::function<std::complex<float>(std::size_t, float, const std::array<float, 3>&)> Shape_Factor;
};

/// One reflection.
struct Flipr_Reflection_Type {
  std::array<float, 3> H{};
  float S2 = 0.0f;
  std::int32_t Icod = 1;
  float Q = 1.0f;                          ///< magnetic interaction factor (GAM)
  std::array<float, 6> Refs{};             ///< items 1 to 6 (extinction record, stl, given FN)
  float Fobs = 0.0f, Sigm = 0.0f;
};

/// What one reflection leaves: the ratio, the stored results and the derivatives to add,
/// (parameter number, value) in the order they were formed.
struct Flipr_Output_Type {
  float R = 1.0f;
  std::complex<float> FN{}, FM{};          ///< FM after the magnetic scale, both before fO
  float GGI = 0.0f, CCI = 0.0f, ASFA = 0.0f, BSFA = 0.0f, BK = 0.0f;
  bool Extinction = false;
  float HALFL = 1.0f, HALFG = 1.0f, CORR = 1.0f;
  bool Extra = false;                      ///< Fou not 0: the values below are set
  float FHASEN = 0.0f;
  bool Alfi = false;                       ///< ALFI and BETI are set
  float ALFI = 0.0f, BETI = 0.0f;
  bool Aux = false;                        ///< Aux_Arr items 1 and 2 are set
  std::array<float, 2> Aux_Arr{};
  bool Scale_Warning = false;              ///< |ICOD| outside 1 to 6
  std::vector<std::pair<std::int32_t, float>> Deriv;
};

/// The flipping ratio of reflection `r` of `phase`. Model atoms may have their phases
/// written back, reduced modulo 360.
Flipr_Output_Type FLIPR_PHASE(const Model_Context_Type& context, Flipr_Phase_Type& phase,
                              const Flipr_Reflection_Type& r);

/// The magnetic structure factor of the phase in Bohr magnetons: Cen / Sf_Norm / 0.269542
/// times the sum over the magnetic atoms and the operators, without nuclear part, magnetic
/// scale, polarisation or extinction.
std::complex<float> Magnetic_Structure_Factor(const Model_Context_Type& context, Flipr_Phase_Type& phase,
                                              const std::array<float, 3>& H, float s2);

/// The phase's occupancy normalisation: the occupancy of its first atom (plus that of the
/// second when both sit at the same position) times the multiplicity of the group over the
/// site multiplicity of the first atom; 1 when the phase has no atoms or a zero value.
float Phase_Sf_Norm(const std::vector<Flipr_Atom_Type>& atoms, const orvl::Space_Group_Type& group);

/// The flipping-ratio record of `phase` in `pattern` from the run's store; false, with
/// Structure_Factor_Error set, when it cannot be built (an atom of a model form factor
/// whose local frame the run does not hold, a shaped object, a species outside the slots).
bool Flipr_Phase_Of_Run(Model_Type& model, const Reflections_Type& reflections, const Cycle_Setup_Type& cycle_setup,
                        const Cycle_State_Type& cycle, const Messages_Type& messages,
                        Structure_Factors_State_Type& structure_factors, std::int32_t pattern, std::int32_t phase,
                        std::int32_t nsym, std::int32_t nat, std::int32_t offset, std::int32_t cen,
                        Flipr_Phase_Type& out);

/// Calculated flipping ratio of reflection c of the run: stores GGI, CCI, ASFA, BSFA, the
/// magnetic part in BK, the extinction factors in HALFL, HALFG, CORR and (Fou not 0) FHASEN,
/// ALFI, BETI and Aux_Arr, and adds the derivatives to DERIV.
void FLIPR(const Limits_Type& limits, Model_Type& model, Patterns_Type& patterns, Reflections_Type& reflections,
           Profile_Work_Type& profile_work, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq,
           Cycle_State_Type& cycle, const Messages_Type& messages, Structure_Factors_State_Type& structure_factors,
           const Sf_Reflection_Call_Type& c, float& result);

}  // namespace ks
