// intensities_state.hpp
// The run state of the integrated intensities (refinement/intensities) as plain data, a
// member of the run record (run_record.hpp): their error state, the switch of the second
// variants of the routines, the agreement values and weighted sums of the phases, the Laue
// files read and what the R-factors of single-crystal and Laue data keep between calls. The
// routines stay in refinement/intensities.
#pragma once
#include <array>
#include <string>

#include "refinement/dims/dims_state.hpp"

namespace ks {

/// The run state of the integrated intensities.
struct Intensities_State_Type {
  /// Error state of the integrated-intensity routines (text of at most 150 characters).
  bool Intensities_Error = false;
  std::string Intensities_Error_Text;

  /// The second variants of the calculation routines are used.
  bool ALT_INT_ROUTINES = false;

  /// (pattern, phase): the agreement value of an integrated-intensity phase that enters the
  /// global chi-square when |Irf| is 4.
  Fixed_Table<float, NPATT, NPHT> INT_PHASE_CHI2{"INT_PHASE_CHI2"};

  /// The weighted sums of the observed values (all, fundamental, satellite reflections) of
  /// the last R-factor call of each phase and pattern, (phase, pattern).
  Fixed_Table<std::array<float, 3>, NPHT, NPATT> INT_WEIGHTED_FOBS2{"INT_WEIGHTED_FOBS2"};

  /// The files of pattern p have been read (set by READ_LAUE_INTENS, never cleared by the run).
  Fixed_Table<bool, NPATT> LAUE_FILES_READ{"LAUE_FILES_READ"};

  // State kept between calls of the R-factors of integrated intensities
  // (intensity_rfactors.cpp): the domain fractions f(0..24) of the last call, the largest
  // weighted difference of the last mode-0 call.
  std::array<float, 25> Domain_Fraction{};
  float Largest_D_Sigma = 0.0f;

  // The same of the Laue R-factors (laue_rfactors.cpp).
  float Largest_Dif_Sig = 0.0f;         ///< of the last statistics pass
  std::array<float, 25> Fractions{};    ///< domain fractions f(0..24) of the last call
};

}  // namespace ks
