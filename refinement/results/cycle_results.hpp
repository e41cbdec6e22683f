// cycle_results.hpp
// What happens to the model after each least-squares cycle: every refined quantity takes
// its shift, and its new value, shift and standard deviation are listed (.out every listed
// cycle, .sum and the refined-parameter record file .rpa in the final cycle). The frame
// owns the order of the cycle listing; the atom and profile sections are here too, and the
// sections of the other parameter families are called through their entries.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/numerics/geometry_3d.hpp"
#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/shift_limits.hpp"

namespace ks {

void Clear_Results_Error(Results_State_Type& state);

/// The results of one cycle: applies the shifts VX to every refined quantity, lists the
/// cycle and, in the final cycle (cycle = NCY, or status 123 after convergence), writes the
/// summary and the records. Called by the least-squares cycle after the normal equations
/// were solved.
void CYCLE_RESULTS(Run_Type& run, std::int32_t cycle, std::int32_t status);

/// Atoms of phase g: new positions, isotropic thermal parameters, occupancies and betas,
/// listed by the rules of the cycle (`listed`: .out; `final`: .sum and .rpa), with the
/// U-tensor analysis of anisotropic atoms in the final cycle.
void ATOM_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                  Results_State_Type& results, std::int32_t phase, std::int32_t& n_out_of_limits, bool listed,
                  bool final, Recorded_Flags& recorded);

/// The first block of atom `atom` of phase g: slots 1 .. nslots take their shifts and x, y,
/// z, B and occ are listed (.out when `listed`, .sum and .rpa when `final`).
void ATOM_FIRST_BLOCK(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                      std::int32_t phase, std::int32_t atom, std::int32_t nslots, std::int32_t& n, bool listed,
                      bool final, Recorded_Flags& recorded);

/// Principal axes of the displacement tensor of one atom of phase g from its six betas
/// (beta11, beta22, beta33, beta12, beta13, beta23, times 10000), written to .out.
void U_EIGEN_LIST(const Model_Type& model, Results_State_Type& results, std::int32_t phase, const std::array<float, 6>& betas);

/// Profile parameters of phase g in pattern p: per-slot update with the range guards, the
/// phase guards and the listing sections of the phase in the pattern.
void PROFILE_RESULTS(Model_Type& model, const Reflections_Type& reflections, Cycle_Setup_Type& cycle_setup,
                     Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages, Codes_State_Type& codes,
                     Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                     std::int32_t& n_out_of_limits, bool write_long, bool final_cycle, Recorded_Flags& recorded);

/// Phase-level facts that the cycle listing tests, from the items of the phase.
/// A phase has atoms unless |Jbt| is 2 or 3; a rigid-body phase has |Jbt| = 4.
bool Phase_Has_Atoms(const Model_Type& model, std::int32_t phase);
/// Magnetic: Jbt +-1 or +-5, a magnetic (or superspace) group, or |Jbt| = 10 with magnetic atoms.
bool Phase_Is_Magnetic(const Model_Type& model, std::int32_t phase);
/// The extra-parameter code of the phase from its atoms: 1 anisotropic betas, 3 form-factor
/// coefficients, 4 both; 0 none.
std::int32_t Extra_Parameter_Code(Model_Type& model, std::int32_t phase);
/// Integer part (toward zero) of x, for the standard deviations in parentheses; values
/// beyond the integer range are held at its ends so that the field shows asterisks.
std::int32_t Truncated_Sigma(float x);
/// Global index of the first atom of phase g, less one (atoms of the phases before it).
std::int32_t Atom_Offset(Model_Type& model, std::int32_t phase);
/// True when at least one pattern of the run is refined.
bool Any_Pattern_Active(const Model_Type& model);

/// The "BRAG" record of phase g that the final output writes to the record file: the
/// phase number, two reals (F9.3) and four reals (F12.3).
void WRITE_RPA_BRAG(std::int32_t phase, const std::array<float, 6>& values);

/// Header records of the refined-parameter record file (unit 2, open), written once by
/// the run set-up when Rpa > 0.
void WRITE_RPA_HEADER(Model_Type& model, Messages_Type& messages);

// Sections of the cycle listing, each in a source of its own. An entry whose parameter family
// is not built yet refuses: it sets Results_Error with a message naming the section.

/// Moments of a magnetic phase that is not a superspace phase.
void MAG_WRITE(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
               Codes_State_Type& codes, Results_State_Type& results, std::int32_t phase, std::int32_t& n_out_of_limits,
               bool listed, bool final, Recorded_Flags& recorded);
/// The positions of the magnetic atoms (types 1 and 3) of a phase from the first earlier
/// symmetry-mode phase i whose name holds "magph" and i ("magph3 " for phase 3): each atom
/// takes the displaced position of the first atom of that phase with its label.
void LINK_MODE_POSITIONS(Model_Type& model, std::int32_t phase);
/// True for a phase described by magnetic symmetry modes (Jbt = -6) with a magnetic
/// amplitude present: its moments are built from the amplitudes and listed by the two below.
bool MODE_MOMENTS_APPLY(const Model_Type& model, std::int32_t phase);
/// The occupancy of atom `atom` of the phase with its occupational modes (when the phase
/// has an occupational amplitude present), otherwise its own.
float MODE_OCCUPANCY(const Model_Type& model, std::int32_t phase, std::int32_t atom);
/// The header of the listing of the moments built from magnetic modes (.out when `listed`,
/// .sum when `final`).
void MODE_MOMENT_HEADERS(bool listed, bool final);
/// The moment of magnetic atom `atom` (the j-th of its phase, from 0) built from the
/// magnetic amplitudes, with standard deviations from their variances, into the moments
/// along the axes of the results, and its listing line with the modulus.
void MODE_MOMENT_ATOM(const Model_Type& model, const Lsq_Work_Type& lsq, Results_State_Type& results,
                      std::int32_t phase, std::int32_t atom, std::size_t j, bool listed, bool final);
/// Rigid-body orientation angles and internal coordinates of phase g.
void RIGID_BODY_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                        std::int32_t phase, std::int32_t& n_out_of_limits, bool listed, bool final,
                        Recorded_Flags& recorded);
/// Homogeneous and modulated moments of a superspace phase.
/// The homogeneous and modulated moments of the `nat` atoms after `first` of a superspace
/// phase: shifts of slots 6-8 and 21-68 of every atom whose N_t is neither 0 nor 2, listed
/// in .out when `listed` and in .sum when `final`.
void HOMOGENEOUS_MODULATED_MOMENTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle,
                                   Codes_State_Type& codes, std::int32_t nat, std::int32_t first,
                                   std::int32_t& n_out_of_limits, bool listed, bool final, Recorded_Flags& recorded);
void SUPERSPACE_MOMENT_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Codes_State_Type& codes,
                               std::int32_t phase, std::int32_t& n_out_of_limits, bool listed, bool final,
                               Recorded_Flags& recorded);
/// Form-factor coefficients and the moment of form-factor atoms of phase g.
void FORM_FACTOR_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, Messages_Type& messages,
                         Codes_State_Type& codes, std::int32_t phase, std::int32_t& n_out_of_limits, bool listed,
                         bool final, Recorded_Flags& recorded);
/// The data sum S2 beside which the restraint summaries put the restraints: the W_PAT-weighted
/// sums of w (obs - calc)^2 over the points of the cycle's profile patterns and over the
/// reflections of its integrated intensities.
float Restraint_Data_Sum(const Cycle_State_Type& cycle);
/// The label of S2 in a summary line whose label, for profile data, is `profile_label`
/// (holding "Sum{w(yobs-ycal)**2}"): the sums of the cycle's kinds of data in its place.
std::string Data_Sum_Label(const Cycle_State_Type& cycle, std::string_view profile_label);
/// The field of a restraint sum over S2 (SM/S2, LR/S2): the ratio in F12.5, or, where S2 is
/// no positive number, why there is no ratio.
std::string Ratio_To_Data_Sum(const Cycle_State_Type& cycle, float sum);
/// Distance and angle restraints of phase g.
void RESTRAINT_RESULTS(const Model_Type& model, const Cycle_State_Type& cycle, std::int32_t phase, bool listed, bool final);
/// Global parameters, background and the other per-pattern constants of pattern p.
void GLOBAL_RESULTS(Model_Type& model, Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                    Codes_State_Type& codes, std::int32_t pattern, std::int32_t& n_out_of_limits, bool listed,
                    bool final, Recorded_Flags& recorded);
/// General linear restraints of the run and their sum.
void LINEAR_RESTRAINT_RESULTS(const Model_Type& model, Lsq_Work_Type& lsq, const Cycle_State_Type& cycle, bool listed, bool final);
/// The global user-weighted Chi2 line of the cycle.
void GLOBAL_CHI2_RESULTS(const Cycle_State_Type& cycle_record, const Messages_Type& messages, std::int32_t cycle, bool listed, bool final);
/// TLS parameters or symmetry-mode amplitudes of phase g (in its call for pattern 1).
void FURTHER_PARAMETER_RESULTS(Model_Type& model, Cycle_State_Type& cycle, const Results_State_Type& results,
                               std::int32_t pattern, std::int32_t phase, std::int32_t& n_out_of_limits, bool write_long,
                               bool final_cycle, Recorded_Flags& recorded);
/// Propagation vectors, cell and listing sections of the profile parameters of phase g in pattern p (after the guards).
void PROFILE_LISTINGS(Model_Type& model, const Reflections_Type& reflections, Cycle_Setup_Type& cycle_setup,
                      Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                      Codes_State_Type& codes, Results_State_Type& results, std::int32_t pattern, std::int32_t phase,
                      std::int32_t& n_out_of_limits, bool write_long, bool final_cycle, Recorded_Flags& recorded);

}  // namespace ks
