// spr_file.hpp
// The profile intensities of pattern 1 read back from the profile-decomposition file (.spr)
// that an earlier profile-matching run wrote: per point the observed and calculated
// intensities, the background, the abscissa and the profile contributions of the
// reflections that reach it. A simulated-annealing run fits structures to them.
#pragma once
#include <cstdint>
#include <vector>

namespace ks {

/// One point of the file.
struct Profile_Point_Type {
  float Yobs = 0.0f;    ///< first real of the point record
  float Sigma2 = 0.0f;  ///< second real
  float Ycal = 0.0f;    ///< third real
  float Backg = 0.0f;   ///< fourth real
  float X = 0.0f;       ///< fifth real, the abscissa
  std::int32_t NRef1 = 0, NRef2 = 0;  ///< first and last contributing reflection
  std::vector<float> Contribution;    ///< NRef2 - NRef1 + 1 values
  /// MaxREFLX - NRef2 + 1 and MaxREFLX - NRef1 + 1, each at least 1.
  std::int32_t Offset_Last = 1, Offset_First = 1;
};

/// What READ_SPR_FILE kept: the points up to the first whose last reflection lies beyond
/// the reflections to use (Num_Ref), the sum of their Yobs and the mean Sigma2 over the
/// points the file announces.
struct Profile_Intensities_Type {
  std::int32_t Unit_Of_X = 0;  ///< last word of the count line: 0 2theta, 1 time of flight
  std::vector<Profile_Point_Type> Points;
  double Total_Yobs = 0.0;
  float Mean_Sigma2 = 0.0f;
};

inline Profile_Intensities_Type PROFILE_INTENSITIES;

}  // namespace ks
