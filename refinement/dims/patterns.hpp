// patterns.hpp
// The patterns of the run (Patterns_Type, a member of the run record): the observed,
// calculated and background counts of each point, their positions, weights and counts,
// the additional background profiles and the fixed incident spectra of Laue patterns,
// written by the pattern readers, the run set-up, the background and the profile.
// Work arrays: created by ALLOCATE_WORK_ARRAYS (kestrane_params.hpp), M = MaxPOINT,
// N = NPATTERNS.
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms from 1;
// Element_Offset (work_array.hpp) turns them into storage positions.
#pragma once
#include <array>
#include <cstdint>

#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// Weighting record of one pattern (the control file's "WGHT" line).
struct Weighting_Type {
  bool Refine = false;  ///< the weighting parameters are refined
  std::array<float, 6> Coefficients{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f};
};

/// The patterns: observed, calculated and background counts of each point, their positions,
/// weights and counts, written by the pattern readers, the background and the profile.
struct Patterns_Type {
  /// True while the data file of a pattern stays open because the next pattern reads on in it.
  bool KEEP_OPEN = false;

  Work_Array<float, 2> TXV{"TXV"};                 ///< (M, N) position of each point
  Work_Array<float, 2> Y{"Y"};                     ///< (M, N) observed intensity of each point
  Work_Array<float, 2> VAR{"VAR"};                 ///< (M, max(N, 2))
  Work_Array<float, 2> YC{"YC"};                   ///< (M, N) calculated intensity
  Work_Array<float, 2> BK{"BK"};                   ///< (M, N) background
  Work_Array<std::int32_t, 2> IWW{"IWW"};          ///< (M, N)
  Work_Array<Weighting_Type, 1> WGHT{"WGHT"};      ///< (N) weighting record of each pattern

  // Counts of each pattern that the run set-up fills and the profile reads: the points, and
  // whether they are equally spaced.
  /// Points of each pattern.
  Fixed_Table<std::int32_t, NPATT> NPTS{"NPTS"};
  /// 1 when the abscissae of the pattern are Thmin + (i - 1) Step.
  Fixed_Table<std::int32_t, NPATT> EQUAL_STEP{"EQUAL_STEP"};

  /// (point, profile, pattern): the additional background profiles, allocated by the run
  /// set-up at its first use with the largest NPTS, the largest count and the number of patterns.
  Work_Array<float, 3> ADD_BACKGROUND_PROFILES{"ADD_BACKGROUND_PROFILES"};
  /// (point, pattern): the values of the background file of a pattern whose polynomial
  /// background has a file part (Nba = -3), added to the polynomial; allocated at first use.
  Work_Array<float, 2> BACKGROUND_FILE_VALUES{"BACKGROUND_FILE_VALUES"};

  // Fixed incident spectra of Laue patterns (Inc_Spect = 2), read by the run set-up from
  // the file named on the pattern's W_HISTOGRAM line: the wavelength of each tabulated point
  // per pattern and the number of points; the flux of point k of pattern p is BK(k, p).
  /// (point, pattern): the wavelengths of the fixed spectra. Created at the first fixed
  /// spectrum of the run and grown, keeping what it holds, when a later file is longer.
  Work_Array<float, 2> LAUE_SPECTRUM_LAMBDA{"LAUE_SPECTRUM_LAMBDA"};
  /// Points of the fixed spectrum of each pattern (0: none read).
  Fixed_Table<std::int32_t, NPATT> LAUE_SPECTRUM_POINTS{"LAUE_SPECTRUM_POINTS"};
};

}  // namespace ks
