// laue_lists.hpp
// The tables of Laue patterns that the run set-up builds and the cycles fill (Laue_Lists_Type,
// a member of the run record): the unique reflections generated for each phase that
// contributes to a Laue pattern (one column per such phase), and the correction list, one
// entry per observation computed in the last pass with its wavelength and its flux,
// absorption, efficiency and extinction factors.
#pragma once
#include <cstdint>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// Tables of Laue patterns that the run set-up builds and the cycles fill: the unique
/// reflections generated for each phase that contributes to a Laue pattern (one column per
/// such phase), and the correction list, one entry per observation computed in the last
/// pass with its wavelength and its flux, absorption, efficiency and extinction factors.
struct Laue_Lists_Type {
  /// Phases that contribute to a Laue pattern, and the column of each (0: not a Laue phase).
  std::int32_t N_LAUE_PHASES = 0;
  Fixed_Table<std::int32_t, NPHT> LAUE_COLUMN{"LAUE_COLUMN"};
  /// Unique reflections generated for each phase (0 for the other phases).
  Fixed_Table<std::int32_t, NPHT> NUNIQ{"NUNIQ"};
  /// Rows of the unique lists.
  std::int32_t NEST = 0;
  /// (component, row, column): h, k, l of the generated reflections.
  Work_Array<std::int32_t, 3> UNIQ_HKL{"UNIQ_HKL"};
  /// (row, column): sin(theta)/lambda, ascending over rows 1..NUNIQ.
  Work_Array<float, 2> UNIQ_STL{"UNIQ_STL"};
  /// (row, column): -1 once an observation was assigned to the row.
  Work_Array<std::int32_t, 2> UNIQ_USED{"UNIQ_USED"};
  /// (row, column): propagation-vector number of the row (0: fundamental).
  Work_Array<std::int32_t, 2> UNIQ_KV{"UNIQ_KV"};
  /// (row, column): the squared structure factor of the row in the last pass.
  Work_Array<float, 2> UNIQ_F2{"UNIQ_F2"};

  /// Entries of the correction list in use, and the list: (component, entry) for h, k, l.
  std::int32_t N_LCORR = 0;
  Work_Array<std::int32_t, 2> LCORR_HKL{"LCORR_HKL"};
  Work_Array<float, 1> LCORR_LAMBDA{"LCORR_LAMBDA"};
  Work_Array<float, 1> LCORR_FLUX{"LCORR_FLUX"};
  Work_Array<float, 1> LCORR_ABS{"LCORR_ABS"};
  Work_Array<float, 1> LCORR_EFF{"LCORR_EFF"};
  Work_Array<float, 1> LCORR_EXT{"LCORR_EXT"};
};

}  // namespace ks
