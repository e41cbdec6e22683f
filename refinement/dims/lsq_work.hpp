// lsq_work.hpp
// The least-squares workspace (Lsq_Work_Type, a member of the run record): the names,
// numbers, limits, shifts, values and standard deviations of the refinable parameters, the
// derivatives, the normal matrix, the Monte-Carlo solutions and the condition number of
// the cycle. Work arrays: created by ALLOCATE_WORK_ARRAYS (kestrane_params.hpp),
// P = MaxPARAM, O = MaxOVERL; `VALX` and `SVALX` are indexed from parameter 0, the others
// from 1.
#pragma once
#include <cmath>
#include <cstdint>

#include "refinement/dims/work_array.hpp"

namespace ks {

/// The least-squares workspace: the names, numbers, limits, shifts, values and standard
/// deviations of the refinable parameters, the derivatives, the normal matrix, the
/// Monte-Carlo solutions and the condition number of the cycle.
struct Lsq_Work_Type {
  Work_Array<Fixed_Text<20>, 1> NAMPAR{"NAMPAR"};  ///< (P) names of the refinable parameters
  Work_Array<std::int32_t, 1> ILI{"ILI"};          ///< (P)
  Work_Array<std::int32_t, 1> NUMPAR{"NUMPAR"};    ///< (P)
  Work_Array<std::int32_t, 1> JPOUT{"JPOUT"};      ///< (P)
  Work_Array<std::int32_t, 1> IANA{"IANA"};        ///< (P)
  Work_Array<float, 1> SHF{"SHF"};                 ///< (P)
  Work_Array<float, 1> VLIM1{"VLIM1"};             ///< (P) first limit of each parameter
  Work_Array<float, 1> VLIM2{"VLIM2"};             ///< (P) second limit of each parameter
  Work_Array<bool, 1> VL_Ch{"VL_Ch"};              ///< (P)
  Work_Array<float, 1> DERIV{"DERIV"};             ///< (P) derivatives at the current point
  Work_Array<float, 1> VX{"VX"};                   ///< (P)
  Work_Array<float, 1> DVX{"DVX"};                 ///< (P)
  Work_Array<float, 1> VALX{"VALX"};               ///< (0:P) values of the refined parameters
  Work_Array<float, 1> SVALX{"SVALX"};             ///< (0:P) their standard deviations
  Work_Array<float, 2> RJAC{"RJAC"};               ///< (P, P) normal matrix
  Work_Array<float, 2> DERSTO{"DERSTO"};           ///< (O, P)
  Work_Array<float, 2> SOLUC{"SOLUC"};             ///< (P, NSOL) best solutions of the Monte-Carlo search

  /// Condition number of the normal matrix of the current cycle (1 with one refined
  /// parameter), set by the least-squares cycle and listed with the agreement sums.
  float CYCLE_CONDITION_NUMBER = 1.0f;
};

/// The correlation c·sign(ab)/sqrt|ab| of an element c of an inverse normal matrix whose
/// diagonal elements are a and b; 0 when one of them has no variance (ab = 0) or when the
/// quotient is not finite.
inline double Correlation_Of(double c, double a, double b) {
  const double ab = a * b;
  if (ab == 0.0) return 0.0;
  const double r = c * (ab < 0.0 ? -1.0 : 1.0) / std::sqrt(std::fabs(ab));
  return std::isfinite(r) ? r : 0.0;
}

}  // namespace ks
