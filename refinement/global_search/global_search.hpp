// global_search.hpp
// The global searches of starting models: the simulated annealing and the Monte-Carlo search
// replace the least-squares cycles when the job line asks for them (|Cry| = 3 and |Cry| = 2),
// the run driver calling their entries SIMULATED_ANNEALING and MONTECARLO_SEARCH declared
// here. This header also holds what both searches share: the cost of a
// trial configuration against integrated intensities, the intensity of one reflection summed
// over the atoms of a phase without derivatives, the ranked list of kept configurations and
// the writer of the kept configurations as control-file phase blocks.
//
// Where the searches keep their state (all in the run record, passed by reference):
// - settings: run.Model.RUN_ITEMS: T_ini, Anneal, Accept (Accept_Negative is the chi-square
//   flag), NumTemps, NumThCyc, InitConf, NCyclM (also Nconfg of the Monte-Carlo line),
//   Nsolu, Num_Ref, Nscalef, NAlgor, ISwap, Var_Real_Imag, Switch_Coefficients, and the
//   8-word Seed_Random; Nre is the length of the limited-parameter list;
// - the limited-parameter list, entry i = 1 .. Nre: run.Lsq.ILI(i) (its parameter number
//   c), DVX(i) (step), VX(i) (1 when the step was read negative), JPOUT(i) (0 clamp at the
//   limits, otherwise periodic); per parameter number c: VLIM1(c), VLIM2(c) (limits),
//   NUMPAR(c) (not 0 for a limited parameter), NAMPAR(c); IANA, SHF are scratch;
// - the kept configurations: run.Rigid_Bodies.Search.RF2 (ranked figures of merit) and the
//   columns of run.Lsq.SOLUC(c, rank);
// - the scattering factors of an annealed range: run.Patterns.VAR column 1 (real part, at row
//   (first - r) * Nat + atom) and column 2 (magnetic form factor).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// The simulated-annealing job of a control file with |Cry| = 3.
void SIMULATED_ANNEALING(Run_Type& run, std::int32_t mode, std::int32_t nre);

/// The Monte-Carlo or grid search of starting configurations (|Cry| = 2).
void MONTECARLO_SEARCH(Run_Type& run, std::int32_t mode);

/// Intensity of reflection `refl` of pattern `pattern` for a phase of independent atoms
/// (Jbt 0, nuclear reflections of Jbt +-10), summed over the atoms rows offset + 1 ..
/// offset + nat and the first `nsym` operators of the phase's space group, without
/// derivatives. The real scattering factor of atom i comes from VAR((first - refl) * nat + i, 1),
/// the imaginary one from the pattern's species table. Leaves the structure factor in ASFA,
/// BSFA (or adds the stored parts for Irf 3 and -4) and gives `intensity` the phase's
/// Multiplicity_3 times |F|^2.
void STFAC_ATOM_CONTRIB(const Model_Type& model, const Patterns_Type& patterns, Reflections_Type& reflections,
                        const Structure_Factors_State_Type& structure_factors, std::int32_t pattern, std::int32_t first,
                        std::int32_t refl, std::int32_t phase, std::int32_t nsym, std::int32_t nat, std::int32_t offset,
                        std::int32_t cen, const std::array<float, 3>& h, float s2, float& intensity);

/// What the cost of a configuration met that has no value of its own (the first one met is
/// left in run.Rigid_Bodies.Search.Cost_Note): a zero variance leaves that observation out
/// of the chi-square, no degree of freedom leaves the chi-square sum undivided, a zero
/// observed sum leaves the R-factor's sum of differences undivided, a zero scale sum keeps
/// the scale factors as they were.
enum class Cost_Note_Kind : std::int32_t { None = 0, Zero_Variance = 1, No_Freedom = 2, Zero_Observed_Sum = 3,
                                           Zero_Scale_Sum = 4 };

/// The annealing cost of phase `phase` (atoms offset + 1 ..) against the integrated
/// intensities of pattern `pattern`, reflections first, first - 1, .. last: 100 sum|u - t| /
/// obs_sum, or the reduced chi-square when the annealing's chi-square flag is set. Refills FF
/// (and the magnetic part in the BK tail) of the range; with Nscalef the phase's scale factors
/// are renormalised first. With `plot` the observed and calculated values are also copied
/// into Y, YC, TXV of the pattern (NPTS their number). For grouped intensities (Ipr -1, -2)
/// the observations are the groups of overlapping reflections of run.Read.PROFILE_INTENSITIES:
/// each group's calculated intensity (scale slot 1 times its weighted sum of FF, reflection n
/// of the group at slot first - n + 1) is stored in its Icalc, the R-factor is taken on the
/// groups' observed sum, the chi-square has the number of groups less Nre degrees of freedom, Nscalef
/// renormalises slot 1 only, and the plot copy holds one point per group. A group that
/// reaches outside the range stops the run.
void CALC_COST(Run_Type& run, std::int32_t pattern, std::int32_t phase, std::int32_t offset, std::int32_t first,
               std::int32_t last, float obs_sum, float& cost, bool plot = false);

/// The number of kept ranks the searches use: Nsolu of the settings clamped to 0 .. NSOL (10).
/// A larger Nsolu is lowered to 10 with a message (once per run, `announce`).
std::int32_t Kept_Ranks(const Model_Type& model, const Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, bool announce = false);

/// The rank holds a kept configuration (its figure of merit is not the reset value).
bool Rank_Holds_Configuration(const Rigid_Bodies_State_Type& rb, std::int32_t rank);

/// Sets every kept figure of merit to `empty` (KEPT_EMPTY_MONTECARLO, KEPT_EMPTY_ANNEALING)
/// and the highest limited parameter number from ILI.
void Reset_Kept_List(const Model_Type& model, const Lsq_Work_Type& lsq, const Messages_Type& messages, Rigid_Bodies_State_Type& rigid_bodies, float empty);

/// Inserts the current configuration of the phase at rank `rank` with figure of merit
/// `value`, moving the ranks below it down (the last one falls off); with `listing` not 0
/// writes its parameter listing. A rank outside 1 .. Kept_Ranks is refused: nothing changes.
void STORE_BEST_CONFIG(Model_Type& model, Lsq_Work_Type& lsq, const Messages_Type& messages,
                       Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern, std::int32_t rank,
                       std::int32_t config_number, std::int32_t phase, std::int32_t offset, std::int32_t nat,
                       float value, std::int32_t listing);

/// Puts rank 1 of the kept list into the atoms, the phase-profile items and the magnetic
/// domains of the phase (every later occurrence of a parameter number follows the first).
void RESTORE_BEST_CONFIG(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                         std::int32_t nat);
/// Puts rank `rank` (1 .. NSOL) into the phase in the same way.
void Restore_Kept_Config(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                         std::int32_t nat, std::int32_t rank);

/// Draws a random configuration of the phase: every limited parameter uniformly between its
/// limits (the domain populations keep their values).
void DRAW_RANDOM_CONFIG(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t phase, std::int32_t offset,
                        std::int32_t nat);

/// The parameter listing of rank `rank`: line pairs of 8 parameter numbers (8I9) and their
/// kept values (8F9.4), Nre / 8 + 1 pairs.
std::vector<std::string> Kept_Parameter_Lines(const Model_Type& model, const Lsq_Work_Type& lsq, std::int32_t rank);

/// Writes each kept configuration k = min(Nsolu, 9) .. 1 as control-file phase blocks to
/// <code>.so<k>, the files the row of the kept configurations names (a Monte-Carlo search or
/// an annealing; ranks that hold no configuration are skipped); the model's atoms end at
/// rank 1. A multiplier whose code word would not read back (|m| >= 10), or a phase whose
/// atom layout this build cannot write, stops the run with a message before any file is
/// written.
void WRITE_CONFIGS(Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Messages_Type& messages,
                   Writer_State_Type& writer, Rigid_Bodies_State_Type& rigid_bodies, const Main_State_Type& main_state,
                   std::int32_t pattern);

/// The text of the phase blocks of rank `rank`, as WRITE_CONFIGS writes them to its file
/// (puts rank `rank` into the atoms).
std::vector<std::string> Config_Lines(Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq,
                                      Messages_Type& messages, Writer_State_Type& writer,
                                      const Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern,
                                      std::int32_t rank);

/// True once a signal was caught (CATCH_INTERRUPTS): a search then stops at the end of its
/// current step, `step` ("configuration 12 of 300", ...), saying so on the screen and in both
/// listings; it goes on to list and write the configurations kept so far, and the run ends
/// as an interrupted refinement does, its control file left as it was.
bool Search_Interrupted(const Messages_Type& messages, const std::string& step);

// SET_RANDOM_SEED (refinement/messages/messages.hpp) seeds the uniform source of both searches
// from Seed_Random: the same non-zero seed gives the same draws, 0 seeds from the clock.

}  // namespace ks
