// lsq_cycle.hpp
// The steps of the least-squares cycles of one problem that ITER (job_stages.hpp) runs in
// order: the message lines, the global chi-square of a cycle, the shift convergence test,
// the matrix prints, the structure-viewer files of a cycle and the restraints entries.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "refinement/dims/codes_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Message line 0 ("Control file *.pcr: " and the job code) and line n of pattern n.
std::string Cycle_Message_Line(Model_Type& model, Main_State_Type& main_state, std::int32_t n);

/// The run has integrated-intensity data (a pattern of integrated data, or Cry not 0).
bool INT_DATA_PRESENT(Model_Type& model);

/// Convergence on shifts (1) or on the change of chi-square (0).
std::int32_t CONV_BY_SHIFTS(const Model_Type& model);

/// The global chi-square of cycle c: the weighted chi-square of every profile pattern over
/// its points with reflections less its share of the refined parameters, and the agreement of
/// the integrated-intensity phases with |Irf| = 4. `final_pass` (after convergence) calls no
/// integrated-intensity R-factor routine and passes 123 to SCOR_FACTOR. Nothing when a
/// pattern has no observation left for its share of the parameters (the message says which)
/// or a routine it needs is not available; the reason is in the reader's error state.
std::optional<float> Cycle_Chi2(Run_Type& run, std::int32_t c, bool final_pass);

/// The first parameter k with the largest |VX(k) / max(sqrt|RJAC(k,k)| eps, 1e-7)| and that
/// ratio, over the parameters in the equations of the cycle (those of HELD_PARAMETERS are
/// not); k = 0, ratio 0 without any.
struct Shift_Ratio_Type {
  std::int32_t K = 0;
  float Ratio = 0.0f;
};
Shift_Ratio_Type Largest_Shift_Ratio(const Lsq_Work_Type& lsq, Cycle_State_Type& cycle, std::int32_t n, float eps);

/// A front end asked to stop after the cycle's results (it lowered NCY below the cycle
/// number `asked` that CHECK_STOP_REQUEST handed back, or raised that number above NCY): the
/// two messages, with the number of the cycle just finished, are written to the screen and
/// the listing, and the cycles end.
bool Stop_Requested(const Model_Type& model, const Cycle_State_Type& cycle, const Messages_Type& messages, std::int32_t asked);

/// A signal was caught (CATCH_INTERRUPTS) during the cycle: the two messages are written; the
/// cycles end after the results of this cycle, which are listed as those of the last one.
bool Interrupt_Requested(const Cycle_State_Type& cycle, const Messages_Type& messages);

/// Strong divergence: from cycle 2 on, a chi-square above 5000 times that of cycle 1.
bool Strong_Divergence(std::int32_t c, float first_chi2, float s);

/// What the tests at the end of a cycle decide.
enum class Cycle_End { Next, Converged, Diverged };

/// The convergence test after cycle results with chi-square s: on the change of chi-square
/// (by_shifts false: converged when it changes by 0.001 or less), or on the shifts (the
/// largest |shift / (eps sigma)| at most 1; under a rule that stops on divergence (Dum = 2) a
/// chi-square that does not decrease is a divergence). `prev_chi2` is the remembered chi-square (1e38 at the start). The
/// message of a shift above its limit is written here.
Cycle_End Convergence_Test(const Lsq_Work_Type& lsq, Cycle_State_Type& cycle, const Messages_Type& messages,
                           const Codes_State_Type& codes, float& prev_chi2, float s, std::int32_t n, bool by_shifts,
                           Convergence_Rule rule, float eps);

/// The listing print `what` of the normal matrix at cycle c (Prints_Each_Cycle tells which
/// prints the run's Mat asks for).
void Print_Normal_Matrix(const Lsq_Work_Type& lsq, const Messages_Type& messages, Matrix_Print what, std::int32_t n, std::int32_t c);

/// Where the structure-viewer description of phase ph goes: the file name, the mode of
/// WRITE_VTL, and the phase whose file receives it (ph itself for a file of its own).
struct Viewer_File_Type {
  std::string Name;
  std::int32_t Mode = 0;
  std::int32_t Host = 0;
};
Viewer_File_Type Viewer_File_Of(Model_Type& model, std::int32_t ph);

/// Distance, angle or moment restraints are given in some phase of the run.
bool RESTRAINTS_PRESENT(const Model_Type& model);

/// The restraints' terms in the normal equations (restraints.cpp), weighted with w = s /
/// sigma^2 from the chi-square s of the cycle: the distance, angle and moment restraints of
/// every phase, with their calculated values and figures (cycle_state.hpp), and the linear
/// restraints of the run (NLI of them), with their values and LINEAR_RESTRAINT_SUM. Only
/// parameters 1 to NPAR_REFINED receive terms, in the upper triangle of RJAC.
/// The sum over the restraints of the cycle (distance, angle and moment restraints of every
/// phase, the linear restraints) of (obs - calc)^2 / sigma^2: their terms of the sum the
/// cycles minimise, before their weight Chi2.
float Restraint_Squares(const Model_Type& model, const Cycle_State_Type& cycle);
void PHASE_RESTRAINTS(Run_Type& run, float s);
void LINEAR_RESTRAINTS(Run_Type& run, float s);

}  // namespace ks
