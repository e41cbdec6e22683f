// montecarlo_search.cpp
// The Monte-Carlo (and grid) search of starting configurations: for each phase of integrated
// intensities, random configurations of the limited parameters drawn between their limits
// and ranked by RF2 on the first Num_Ref reflections; the best is put back into the model and
// scored on all reflections, and the kept ones are written as control-file phase blocks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/numerics/random_deviates.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/global_search_state.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/intensities/extinction.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/global_search/global_search.hpp"

namespace ks {
namespace {

using namespace intensity_detail;

/// What one searched phase needs for its scoring.
struct Search_Phase_Type {
  std::int32_t Pattern = 1;
  std::int32_t Phase = 0;
  std::int32_t Offset = 0;
  std::int32_t Top = 0;  ///< Z: the slot of the phase's first reflection (the block's top)
  Metric_Type Metric{};
};

/// The scale factor of reflection r.
float Reflection_Scale(const Model_Type& model, const Reflections_Type& reflections, const Search_Phase_Type& w, std::int32_t r) {
  const std::int32_t slot = Scale_Slot(reflections.ICOD(r, w.Pattern));
  return slot == 0 ? 0.0f : model.PHASE_PARAMS(w.Phase, slot, w.Pattern).Value;
}

/// FF, the magnetic part and CORR of reflection r for the current configuration.
void Score_Reflection(Run_Type& run, const Search_Phase_Type& w, std::int32_t r) {
  const std::int32_t K = w.Pattern;
  const Reflection_Geometry_Type x = Reflection_Geometry(run.Model, run.Reflections, K, r, w.Phase, w.Metric);
  const Sf_Reflection_Call_Type c = Reflection_Call(run.Model, K, r, w.Phase, x.Hkl, x.H, x.S2);
  const Reflection_Intensity_Type e = Reflection_Intensity(Sf_Records_Of(run), run.Intensities, c, {});
  if (run.Intensities.Intensities_Error || Take_Structure_Factor_Refusal(run.Structure_Factors, run.Intensities))
    WRITE_MESSAGE_STOP(run.Messages, run.Intensities.Intensities_Error_Text, 1);
  if (e.Magnetic) Store_Magnetic_Part(run.Limits, run.Patterns, K, r, e.Im);
  run.Reflections.FF(r, K) = e.I;
  const Phase_Pattern_Items_Type& pp = run.Model.Phase_Pattern_Data(w.Phase, K).Items;
  EXTINCTION_CORR(run.Model, run.Reflections, run.Lsq, run.Main, K, r, w.Phase, x.H, x.S2,
                  pp.Jtyp == Data_Job::Neutrons_Tof ? run.Reflections.REFS(r, Refl_Col::Wavelength, K) : pp.Lambda);
}

/// RF2 of the current configuration over the reflections Top down to `low`, with P the
/// observed sum; q is the scale ratio (1 unless Nscalef).
float Score(Run_Type& run, const Search_Phase_Type& w, std::int32_t low, float P, float& q) {
  Model_Type& model = run.Model;
  Reflections_Type& reflections = run.Reflections;
  const std::int32_t K = w.Pattern;
  const float rmub = model.Phase_Pattern_Data(w.Phase, K).Items.Rmub;
  double S = 0.0;
  for (std::int32_t r = w.Top; r >= low; --r) {
    if (reflections.ICOD(r, K) == 0) continue;
    Score_Reflection(run, w, r);
    S += Reflection_Scale(run.Model, run.Reflections, w, r) * reflections.FF(r, K) * reflections.CORR(r, K);
  }
  q = model.RUN_ITEMS.Nscalef != 0 && S != 0.0 ? static_cast<float>(P / S) : 1.0f;
  float a = 0.0f;
  double D = 0.0;
  for (std::int32_t r = w.Top; r >= low; --r) {
    if (reflections.ICOD(r, K) == 0) continue;
    a += q * Reflection_Scale(run.Model, run.Reflections, w, r) * reflections.CORR(r, K) * reflections.FF(r, K);
    if (reflections.FOBS(r, K) >= rmub * reflections.SIGM(r, K)) {
      D += std::fabs(reflections.FOBS(r, K) - a);
      a = 0.0f;
    }
  }
  // Without an observed intensity the sum of differences stands undivided.
  return static_cast<float>(P > 0.0f ? 100.0 * D / P : 100.0 * D);
}

void Message(Messages_Type& messages, std::string_view text) { WRITE_MESSAGE(messages, text); }

void Both_Files(std::string_view text) {
  (void)orvl::Write_Record(Out_Unit, text);
  (void)orvl::Write_Record(Sum_Unit, text);
}
void Both_Files(const std::vector<std::string>& records) {
  for (const std::string& r : records) Both_Files(r);
}

/// The listing of the kept configurations of phase W between the passes.
void List_Kept(const Model_Type& model, const Lsq_Work_Type& lsq, Messages_Type& messages,
               const Rigid_Bodies_State_Type& rigid_bodies, std::int32_t W, std::int32_t n_kept) {
  Message(messages, "");
  const std::string head = "     => BEST STARTING CONFIGURATIONS FOR PHASE:";
  WRITE_MESSAGE_NUM(messages, head, W, 0.0f, 1);
  Both_Files(orvl::Fortran_Write_Records("(/,5X,A,I3,/)", orvl::Trim_Text(head), W));
  std::string line = " -> Configuration parameters (       reflections):";
  line.replace(30, 6, orvl::Fortran_Write("(I6)", model.RUN_ITEMS.Num_Ref));
  Message(messages, line);
  Both_Files(orvl::Fortran_Write_Records("(A,/)", line));
  for (std::int32_t k = 1; k <= n_kept; ++k) {
    const float rf2 = rigid_bodies.Search.RF2[static_cast<std::size_t>(k - 1)];
    Message(messages, "   ");
    Message(messages, orvl::Fortran_Write("(A,I2,A,F8.3,A)", " Sol#:", k, " RF2=", rf2, " :: "));
    const auto records = orvl::Fortran_Write_Records("(/,A,I2,A,F8.3,A)", " Sol#:", k, " RF2=", rf2, " :: ");
    for (int unit : {Sum_Unit, Out_Unit})
      for (const std::string& r : records) (void)orvl::Write_Record(unit, r);
    const std::vector<std::string> pairs = Kept_Parameter_Lines(model, lsq, k);
    for (const std::string& p : pairs) {
      const std::string text = "  " + p;
      Message(messages, text);
      Both_Files(text);
    }
  }
}

/// Pass 1: `n` random configurations over the trial range, the better ones kept.
void Trial_Pass(Run_Type& run, const Search_Phase_Type& w, std::int32_t low, float P, std::int32_t n,
                const std::string& title) {
  Global_Search_State_Type& g = run.Rigid_Bodies.Search;
  const std::int32_t n_kept = Kept_Ranks(run.Model, run.Messages, run.Rigid_Bodies, true);
  std::int32_t entries = 0;
  const std::int32_t nat = run.Model.NATM(w.Phase);
  for (std::int32_t config = 1; config <= n; ++config) {
    DRAW_RANDOM_CONFIG(run.Model, run.Lsq, w.Pattern, w.Phase, w.Offset, nat);
    float q = 1.0f;
    const float rf2 = Score(run, w, low, P, q);
    if (n == 1) {
      Message(run.Messages, "");
      Message(run.Messages, orvl::Fortran_Write("(A,F8.3)", " => RF2-Factor for the best solution (all reflections): ", rf2));
      Message(run.Messages, "");
    } else {
      std::int32_t k = 1;
      while (k <= n_kept && !(g.RF2[static_cast<std::size_t>(k - 1)] > rf2)) ++k;
      if (k <= n_kept) {
        if (entries++ % 4 == 0) {
          Message(run.Messages, "");
          Message(run.Messages, title);
          Message(run.Messages, "");
        }
        Message(run.Messages, "  ");
        Message(run.Messages, orvl::Fortran_Write("(A,I2,A,F8.3)", " => RF2-Factor for the best", k, "th solution: ", rf2));
        STORE_BEST_CONFIG(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, w.Pattern, k, config, w.Phase, w.Offset, nat, rf2, 1);
      }
    }
    ++run.Cycle.CURRENT_CYCLE;
    if (Search_Interrupted(run.Messages, "configuration " + std::to_string(config) + " of " + std::to_string(n)))
      break;
  }
}

void Search_Phase(Run_Type& run, std::int32_t K, std::int32_t W, std::int32_t offset, const std::string& title) {
  Model_Type& model = run.Model;
  Reflections_Type& reflections = run.Reflections;
  const Phase_Range_Type range = Phase_Range(run.Limits, run.Reflections, K, W);
  const std::int32_t n = std::max(range.Last - range.First + 1, 0);
  std::int32_t& num_ref = model.RUN_ITEMS.Num_Ref;
  if (num_ref == 0 || num_ref > n) num_ref = n;
  if (!Is_Integrated_List(model.Phase_Pattern_Data(W, K).Items.Irf) || n == 0) return;
  Search_Phase_Type w{K, W, offset, range.Last, Phase_Metric(run.Model, K, W)};
  const std::int32_t low = std::max(0, w.Top - num_ref) + 1;
  const float rmub = model.Phase_Pattern_Data(W, K).Items.Rmub;
  float P = 0.0f;
  for (std::int32_t r = w.Top; r >= low; --r)
    if (reflections.FOBS(r, K) >= rmub * reflections.SIGM(r, K) && reflections.FOBS(r, K) > 0.0f) P += reflections.FOBS(r, K);
  Reset_Kept_List(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, KEPT_EMPTY_MONTECARLO);
  const std::int32_t nconfg = model.RUN_ITEMS.NCyclM;
  if (nconfg >= 1) {
    run.Cycle.CURRENT_CYCLE = 1;
    Trial_Pass(run, w, low, P, nconfg, title);
  } else {
    run.Cycle.CURRENT_CYCLE = 0;
  }
  const std::int32_t nat = model.NATM(W);
  // Without a kept configuration (no trial, or none kept) the model stays as it is, rather
  // than taking whatever column 1 of SOLUC held.
  if (Rank_Holds_Configuration(run.Rigid_Bodies, 1)) RESTORE_BEST_CONFIG(run.Model, run.Lsq, K, W, offset, nat);
  List_Kept(run.Model, run.Lsq, run.Messages, run.Rigid_Bodies, W, Kept_Ranks(run.Model, run.Messages, run.Rigid_Bodies));
  ++run.Cycle.CURRENT_CYCLE;
  float q = 1.0f;
  const float rf2 = Score(run, w, range.First, reflections.INT_FILE_DATA(W, K).SumF2, q);
  Message(run.Messages, "");
  Message(run.Messages, orvl::Fortran_Write("(A,F8.3)", " => RF2-Factor for the best solution (all reflections): ", rf2));
  Message(run.Messages, "");
  if (model.RUN_ITEMS.Nscalef != 0)
    for (std::int32_t slot : {1, 2, 3, 4, 5, 12}) model.PHASE_PARAMS(W, slot, K).Value *= q;
}

}  // namespace

void MONTECARLO_SEARCH(Run_Type& run, std::int32_t pattern) {
  Model_Type& model = run.Model;
  Reflections_Type& reflections = run.Reflections;
  Lsq_Work_Type& lsq = run.Lsq;
  if (pattern < 1 || pattern > std::min(model.NPATTERNS, NPATT) || !reflections.FF.Allocated() || !lsq.SOLUC.Allocated()) return;
  // The control-file line of the search holds no seed: one drawn from the clock is
  // told, so that the search can be repeated by setting it.
  SET_RANDOM_SEED(model.RUN_ITEMS.Seed_Random);
  if (model.RUN_ITEMS.Seed_Random[0] == 0) {
    const auto seed = orvl::Get_Random_Seed();
    Message(run.Messages, orvl::Fortran_Write("(a,i0,1x,i0)", " => Random seed of the search (from the clock): ", seed[0], seed[1]));
  }
  (void)Kept_Ranks(run.Model, run.Messages, run.Rigid_Bodies, true);
  const std::string title = model.RUN_ITEMS.Cry == Run_Job::Grid_Search ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                                  : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
  std::int32_t offset = 0;
  for (std::int32_t W = 1; W <= std::clamp(model.NPHASE, 0, NPHT); ++W) {
    Search_Phase(run, pattern, W, offset, title);
    offset += std::max(model.NATM(W), 0);
    // An interrupted search ends with the phase it was in: the phases after it keep their model.
    if (Interrupt_Signal() != 0) break;
  }
  WRITE_CONFIGS(run.Limits, run.Model, run.Lsq, run.Messages, run.Writer, run.Rigid_Bodies, run.Main, pattern);
}

}  // namespace ks
