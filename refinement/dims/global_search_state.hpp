// global_search_state.hpp
// The run state of the global searches of starting models (the simulated annealing and the
// Monte-Carlo search, refinement/global_search) as plain data, a member of the
// rigid-body state of the run record: the ranked list of kept configurations and the work
// values of the annealing cost. The values of the kept configurations are the store's SOLUC
// columns; the settings of the searches are the job items of RUN_ITEMS (T_ini, Anneal,
// Accept, NumTemps, NumThCyc, InitConf, Seed_Random, NCyclM = Nconfg, Nsolu, Num_Ref,
// Nscalef, ...) and the limited-parameter list the store's ILI, VLIM1, VLIM2, DVX, VX, JPOUT,
// NUMPAR (Nre entries, RUN_ITEMS.Nre).
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/release_limits.hpp"

namespace ks {

/// Reset value of an empty rank of the kept list in the Monte-Carlo search and in the
/// annealing.
inline constexpr float KEPT_EMPTY_MONTECARLO = 9.9999e24f;
inline constexpr float KEPT_EMPTY_ANNEALING = 9.9999e34f;

/// The global searches' state of one run.
struct Global_Search_State_Type {
  /// Figures of merit of the kept configurations, rank 1 (best) first; rank k's values are
  /// column k of SOLUC. Ranks above the stored Nsolu are not used.
  std::array<float, NSOL> RF2{};
  /// The ranks in use: Nsolu of the settings, limited to 1 .. NSOL by Kept_Ranks.
  std::int32_t N_Kept = 0;
  /// The highest parameter number on the limited list (largest ILI), which bounds the rows
  /// of IANA, SHF and SOLUC the searches clear or copy.
  std::int32_t Highest_Par = 0;
  /// The message that Nsolu was lowered to NSOL has been written.
  bool Nsolu_Announced = false;

  /// What the last cost evaluation met that has no value of its own (the first one met):
  /// 0 none, 1 a zero variance (that observation was left out of the chi-square), 2 degrees
  /// of freedom <= 0 (the chi-square sum was not divided), 3 a zero observed sum (the
  /// R-factor is 100 times the undivided sum of differences), 4 a zero scale sum (the scale
  /// factors were kept).
  std::int32_t Cost_Note = 0;
};

}  // namespace ks
