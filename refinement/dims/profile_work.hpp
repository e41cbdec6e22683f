// profile_work.hpp
// The profile's work arrays (Profile_Work_Type, a member of the run record): the widths
// and shape values of each reflection, the reflections that reach each point, the
// per-point counters of the cycle's pass, the calculation modes, and the resolution and
// numerical-profile data of the patterns. Work arrays: created by ALLOCATE_WORK_ARRAYS
// (kestrane_params.hpp), R = MaxREFLX, M = MaxPOINT, O = MaxOVERL, N = NPATTERNS.
//
// Arrays are indexed with the numbers the program uses: patterns, phases and atoms from 1;
// Element_Offset (work_array.hpp) turns them into storage positions.
#pragma once
#include <cstdint>

#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/work_array.hpp"

namespace ks {

/// The profile's work arrays: the widths and shape values of each reflection, the
/// reflections that reach each point, the per-point counters of the cycle's pass, the
/// calculation modes, and the resolution and numerical-profile data of the patterns.
struct Profile_Work_Type {
  Work_Array<float, 2> HALFL{"HALFL"};      ///< (R, N)
  Work_Array<float, 2> HALFG{"HALFG"};      ///< (R, N)
  Work_Array<float, 2> GAM{"GAM"};          ///< (R, N)
  Work_Array<float, 2> GGI{"GGI"};          ///< (R, N)
  Work_Array<float, 2> CCI{"CCI"};          ///< (R, N)
  Work_Array<float, 2> ALFI{"ALFI"};        ///< (R, N)
  Work_Array<float, 2> Aux_Arr{"Aux_Arr"};  ///< (4, R)
  Work_Array<float, 2> BETI{"BETI"};        ///< (R, N)
  Work_Array<float, 2> SL_I{"SL_I"};        ///< (R, N)
  Work_Array<float, 2> DL_I{"DL_I"};        ///< (R, N)
  Work_Array<std::int64_t, 2> KR{"KR"};     ///< (M, N)
  Work_Array<float, 1> TANN{"TANN"};        ///< (O)
  Work_Array<float, 1> TANN2{"TANN2"};      ///< (O)
  Work_Array<float, 1> HSS{"HSS"};          ///< (O)

  // Written by the per-point pass of each cycle: the first and last reflection of the point
  // being computed (the per-point routine reads them), the points of the cycle not marked out
  // of it, and the points that had contributing reflections (the observations of the
  // pattern's chi-square). The cycle zeroes the two counters before the pass.
  Fixed_Table<std::int32_t, NPATT> NRef1{"NRef1"};
  Fixed_Table<std::int32_t, NPATT> NRef2{"NRef2"};
  Fixed_Table<std::int32_t, NPATT> N_POINTS_CALC{"N_POINTS_CALC"};
  Fixed_Table<std::int32_t, NPATT> N_POINTS_REFL{"N_POINTS_REFL"};

  /// Calculation mode of each pattern (0 the general path; 1, 5, 10, 11, 15 optimised paths).
  Fixed_Table<std::int32_t, NPATT> CalcMode{"CalcMode"};
  /// (component, pattern): U, V, W of the first wavelength (1-3) and of the second (4-6).
  Fixed_Table<float, 6, NPATT> UVW_LAMBDA{"UVW_LAMBDA"};

  /// The resolution-file values of each pattern, written by READ_IRF.
  Fixed_Table<Resolution_Data_Type, NPATT> RESOLUTION_DATA{"RESOLUTION_DATA"};

  /// The numerical profile table of the run (shape code 8).
  Numerical_Profile_Type NUMERICAL_PROFILE;
  /// The numerical-profile file has been read in this run (it is read once).
  bool NUMERICAL_PROFILE_READ = false;
};

}  // namespace ks
