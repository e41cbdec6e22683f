// agreement_items.hpp
// The agreement statistics of one pattern in the current cycle: the sums of the points
// used and of the points with Bragg contributions, and the profile R-factors, expected
// R-factors, Chi2 and goodness-of-fit figures derived from them. The least-squares cycle
// counts the points, the cycle results fill the rest; the final output and the result
// writers read the values of the last cycle.
#pragma once
#include <cstdint>

namespace ks {

/// Sums and R-factors of one set of points, in the order of the record.
struct Point_Set_Statistics {
  float SumYdif = 0.0f;      ///< sum of |Yobs - Ycalc|
  float Residual = 0.0f;     ///< sum of (Yobs - Ycalc)^2 / variance
  float SumYcal = 0.0f;
  float SumYobs = 0.0f;
  float SumwYobsSQ = 0.0f;   ///< sum of Yobs^2 / variance
  float RpConv = 0.0f;       ///< R-factors with the background-corrected intensities, percent
  float Rp = 0.0f;
  float Rwp = 0.0f;
  float RwpConv = 0.0f;
  float Deviance = 0.0f;
  float SumInvYcal6 = 0.0f;  ///< sum of 1/Ycalc, divided by 6
  float DW = 0.0f;           ///< Durbin-Watson statistic
  float SumYnet = 0.0f;      ///< sum of Yobs - background
  float SumwYnetSQ = 0.0f;
  bool operator==(const Point_Set_Statistics&) const = default;
};

/// Agreement statistics of one pattern in the current cycle.
struct Agreement_Type {
  std::int32_t NPoints_All = 0;    ///< points used in the cycle (counted by the least-squares cycle)
  std::int32_t NPoints_Bragg = 0;  ///< of those, points with Bragg contributions
  Point_Set_Statistics All;
  float Scor = 0.0f;  ///< correlated-residuals factor
  Point_Set_Statistics Bragg;
  float Rexp_All = 0.0f;
  float Rexp_Bragg = 0.0f;
  float DWexp_All = 0.0f;
  float DevStar_All = 0.0f;
  float DWexp_Bragg = 0.0f;
  float DevStar_Bragg = 0.0f;
  float NsigmaGoF_Bragg = 0.0f;
  float NsigmaGoF_All = 0.0f;
  float DOF_All = 0.0f;
  float DOF_Bragg = 0.0f;
  float Chi2_All = 0.0f;
  float Chi2_Bragg = 0.0f;
  float RexpConv_All = 0.0f;
  float RexpConv_Bragg = 0.0f;
  bool operator==(const Agreement_Type&) const = default;
};

// The condition number of the normal matrix of the current cycle (CYCLE_CONDITION_NUMBER)
// is a member of the least-squares workspace (Lsq_Work_Type, lsq_work.hpp).

}  // namespace ks
