// cycle_state.hpp
// What the least-squares cycle leaves for the rest of the run (Cycle_State_Type, a member
// of the run record): the cycle under way, the global chi-square, the flag of the calls
// after convergence, the once-per-cycle flags of the magnetic and symmetry-mode structure
// factors, the agreement of each phase with each pattern as the phase R-factors of the last
// cycle left it, the partition sums of the last point pass, the range holds and the
// restraint figures of the cycle.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// A refined quantity that a range guard (or a box limit) stopped at the edge of its range,
/// as the guard left it. While its parameter is held out of the normal equations its shift
/// is zero, so it keeps this value.
struct Range_Hold_Type {
  std::int32_t Number = 0;  ///< refined-parameter number
  float Value = 0.0f;       ///< the value the guard set: the bound, or the value before the shift
  float Step = 0.0f;        ///< the quantity's shift per unit of VX(Number): relaxation times multiplier
  float Low = 0.0f;         ///< the range: the quantity leaves it below Low ...
  float High = 0.0f;        ///< ... or above High
  bool Limit = false;       ///< held at a box limit of its parameter (listed among the parameters out of limits)
};

/// Count of the restraints of one kind in a phase, Sum W(obs-calc)^2 / count,
/// sqrt(Sum (obs-calc)^2 / count), and Sum (obs-calc)^2 / sigma^2 (the restraints' terms
/// before their weight Chi2).
struct Restraint_Figures_Type {
  std::int32_t Count = 0;
  float Weighted = 0.0f;
  float Rms = 0.0f;
  float Squares = 0.0f;
};

/// The fit of a restrained refinement at one cycle: the data Chi2, the data sum S2 (the
/// W_PAT-weighted sums of w (obs - calc)^2 of the profiles and the integrated intensities),
/// and the restraints' Sum (obs - calc)^2 / sigma^2, which the cycle's restraint weight (its
/// Chi2) multiplies in the sum the cycles minimise.
struct Restrained_Fit_Type {
  float Data_Chi2 = 0.0f;
  float Data_Sum = 0.0f;
  float Restraint_Squares = 0.0f;
};

/// The Rietveld partition of one pattern as its last per-point pass gathered it: for every
/// reflection k (1..Reflections), Omega_Sum(k) is the sum over the points of the pass of the
/// reflection's profile value times the width of the point, Pobs(k) the same sum with each
/// term times the observed share of the point (net counts over calculated counts). The
/// chunks of the points of the pass add into sums of their own, which are added into these
/// in chunk order after each region of the pass, so that the sums are the same on any
/// number of threads.
struct Partition_Sums_Type {
  bool Open = false;      ///< a pass is gathering the sums
  bool Complete = false;  ///< the last pass of the pattern gathered them to its end
  std::int32_t Reflections = 0;
  std::int32_t Points = 0;
  /// The sum of the calculated counts of the pattern when the pass ended: the sums hold for
  /// the counts of that pass only.
  double Counts_Sum = 0.0;
  std::vector<double> Omega_Sum, Pobs;
};

/// The cycle under way, the global chi-square, the flag of the calls after convergence, the
/// once-per-cycle flags of the magnetic and symmetry-mode structure factors, the agreement
/// of each phase with each pattern as the phase R-factors of the last cycle left it, the
/// partition sums of the last point pass, the range holds and the restraint figures of the
/// cycle.
struct Cycle_State_Type {
  /// Number of the cycle under way; set to NCY when the refinement converges.
  std::int32_t CURRENT_CYCLE = 0;
  /// Global chi-square of the last cycle.
  float GLOBAL_CHI2 = 0.0f;
  /// 0 during the cycles; 123 on the calls after convergence.
  std::int32_t CONV_FLAG = 0;
  /// Sum over the profile patterns of W_PAT times the pattern's chi-square sum.
  float CHI2_POWDER_SUM = 0.0f;
  /// Sum over the patterns of integrated intensities of W_PAT times the sum of
  /// w (Fobs^2 - Fcal^2)^2 of their phases whose agreement enters the chi-square.
  float CHI2_INTENSITY_SUM = 0.0f;
  /// The kinds of data whose sums the chi-square of the cycle took: the points of profile
  /// patterns, the reflections of integrated intensities.
  bool CHI2_HAS_PROFILES = false;
  bool CHI2_HAS_INTENSITIES = false;

  /// Per phase: 1 once the symmetry-mode (MODES_READY) or magnetic (MAG_READY) structure
  /// factors have built their per-cycle tables; the cycle clears both at the start of a cycle.
  Fixed_Table<std::int32_t, NPHT> MODES_READY{"MODES_READY"};
  Fixed_Table<std::int32_t, NPHT> MAG_READY{"MAG_READY"};
  /// The same of the symmetry-mode structure factor without derivatives, whose geometry is
  /// its own.
  Fixed_Table<std::int32_t, NPHT> MODES_ND_READY{"MODES_ND_READY"};

  /// Agreement of phase ph with pattern pat after the last cycle, in % (ph, pat): the Bragg
  /// R-factor (read by the control-file writer and the final output), the RF-factor, and for
  /// phases with nuclear and magnetic scattering the nuclear, magnetic and pure magnetic
  /// R-factors.
  Fixed_Table<float, NPHT, NPATT> RBRAGG_CURRENT{"RBRAGG_CURRENT"};
  Fixed_Table<float, NPHT, NPATT> RF_CURRENT{"RF_CURRENT"};
  Fixed_Table<float, NPHT, NPATT> R_NUCLEAR{"R_NUCLEAR"};
  Fixed_Table<float, NPHT, NPATT> R_MAGNETIC{"R_MAGNETIC"};
  Fixed_Table<float, NPHT, NPATT> R_PURE_MAGNETIC{"R_PURE_MAGNETIC"};
  /// The partition sums of each pattern (1..NPATT; made by the first pass that gathers them),
  /// which the phase R-factors take instead of forming every profile value again.
  std::vector<Partition_Sums_Type> PARTITION_SUMS;

  /// The quantities held at the edge of their ranges. The guards of the cycle results add to
  /// it; the solution of the next cycle keeps a parameter out of the normal equations while
  /// its solved shift would carry one of its quantities outside the range again, and drops the
  /// quantities of a parameter whose solved shift keeps them inside. Cleared when the cycles
  /// of a problem start.
  std::vector<Range_Hold_Type> RANGE_HOLDS;
  /// The parameters that the solution of the current cycle left out of the normal equations,
  /// in increasing order.
  std::vector<std::int32_t> HELD_PARAMETERS;

  // Restraint figures of the cycle, filled by the least-squares cycle from the values at which
  // the cycle was evaluated and listed by the cycle results.
  Fixed_Table<Restraint_Figures_Type, NPHT> DISTANCE_FIGURES{"DISTANCE_FIGURES"};
  Fixed_Table<Restraint_Figures_Type, NPHT> ANGLE_FIGURES{"ANGLE_FIGURES"};
  /// The same figures of the magnetic-moment restraints of each phase.
  Fixed_Table<Restraint_Figures_Type, NPHT> MOMENT_FIGURES{"MOMENT_FIGURES"};
  /// Calculated value of distance (angle) restraint j of phase g, (j, g).
  Fixed_Table<float, NCONST, NPHT> DISTANCE_CALC{"DISTANCE_CALC"};
  Fixed_Table<float, NCONST, NPHT> ANGLE_CALC{"ANGLE_CALC"};
  /// Calculated value of linear restraint i (1 .. NLI), and LR, the sum over the linear
  /// restraints of Chi2 (Vobs - Vcal)^2 / sigma^2.
  Fixed_Table<float, 30> LINEAR_CALC{"LINEAR_CALC"};
  float LINEAR_RESTRAINT_SUM = 0.0f;
  /// The same sum of (Vobs - Vcal)^2 / sigma^2, without the weight Chi2.
  float LINEAR_RESTRAINT_SQUARES = 0.0f;

  /// A refinement under restraints: the cycles evaluated restraints (RESTRAINED), the
  /// restraint weight of the last of them (the Chi2 that the restraints' terms were weighted
  /// with), and the fit of the first and of the last cycle.
  bool RESTRAINED = false;
  float RESTRAINT_WEIGHT = 0.0f;
  Restrained_Fit_Type FIRST_FIT, LAST_FIT;
};

}  // namespace ks
