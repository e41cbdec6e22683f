// cycle_setup.hpp
// Values the run set-up leaves for the cycles (Cycle_Setup_Type, a member of the run
// record): the run conditions, the varied parameters among the atoms, the switch of the
// stop on divergence, the cell limits and volumes and the work matrices of the phases.
#pragma once
#include <array>
#include <cstdint>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// The phase's crystal-to-orthonormal and orthonormal-to-crystal matrices and the transpose
/// of the latter, copied from its cell by the profile block.
struct Phase_Work_Matrices_Type {
  orvl::Cell_Matrix Cr_Orth{};
  orvl::Cell_Matrix Orth_Cr{};
  orvl::Cell_Matrix Orth_Cr_T{};
  bool operator==(const Phase_Work_Matrices_Type&) const = default;
};

/// Values the run set-up leaves for the cycles: the run conditions, the varied parameters
/// among the atoms, the switch of the stop on divergence, the cell limits and volumes and
/// the work matrices of the phases.
struct Cycle_Setup_Type {
  // Run conditions: 1 for an X-ray pattern (Job 0 or 2), set by the run set-up's listing of
  // the conditions; it selects the geometry and low-angle scale lines of the listing.
  Fixed_Table<std::int32_t, NPATT> RADIATION_FLAG{"RADIATION_FLAG"};
  // The varied parameters found among the atoms of each phase, and the switch that lets the
  // cycles stop the run on divergence (off with a fixed-scale profile-matching phase).
  Fixed_Table<std::int32_t, NPHT> NPAR_ATOMS{"NPAR_ATOMS"};
  bool DIVERGENCE_STOP = true;

  // Cell limits of the run set-up, read by the control-file writer (SET_CELL_LIMITS): the
  // lower (1) and upper (2) limit of cell parameter c (1-6: a, b, c, alpha, beta, gamma) of
  // each phase, (phase, c, 1 or 2).
  Fixed_Table<float, NPHT, 6, 2> CELL_LIMITS{"CELL_LIMITS"};
  /// (phase, pattern): the cell volume of the phase for the pattern, then two reals kept with it.
  Fixed_Table<std::array<float, 3>, NPHT, NPATT> CELL_VOL{"CELL_VOL"};
  /// (phase, pattern): the standard deviations of a, b, c, alpha, beta, gamma of the phase
  /// for the pattern, as the last cycle derived them from the phase's own metric (a
  /// parameter that several phases' cells share records only one of them).
  Fixed_Table<std::array<float, 6>, NPHT, NPATT> CELL_SIGMA{"CELL_SIGMA"};
  Fixed_Table<Phase_Work_Matrices_Type, NPHT> PHASE_WORK_MATRICES{"PHASE_WORK_MATRICES"};
};

}  // namespace ks
