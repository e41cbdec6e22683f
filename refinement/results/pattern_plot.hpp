// pattern_plot.hpp
// Pieces shared by the pattern files of plotting programs (Grace project file, IGOR text
// waves): the excluded regions of a pattern, the run title as a plot title, safe integer
// conversions of plot levels, and the axis scale of a Grace graph.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"
#include "refinement/dims/release_limits.hpp"

namespace ks {

/// The excluded regions of pattern p; both limits belong to a region.
class Excluded_Regions {
 public:
  Excluded_Regions(const Model_Type& model, std::int32_t p) : pd_(model.Pattern_Data_Set(p)) {}
  std::int32_t Count() const { return std::clamp(pd_.Items.Nex, 0, IEXCL); }
  bool Holds(float x) const {
    for (std::int32_t r = 0; r < Count(); ++r)
      if (pd_.Excluded_Low[r] <= x && x <= pd_.Excluded_High[r]) return true;
    return false;
  }

 private:
  const Pattern_Data_Type& pd_;
};

/// x truncated toward zero, held within the 32-bit range (0 for a value that is not a number).
inline std::int32_t Truncated(double x) {
  if (std::isnan(x)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(x), -2147483647.0, 2147483647.0));
}

/// A plot level held within the 32-bit range; a value too wide for its field still prints as asterisks.
inline std::int32_t Clamped(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -2147483647, 2147483647));
}

/// The run title as plots show it: without a leading "COMM" (upper case), whose rest is kept as it stands.
inline std::string Plot_Title(Model_Type& model) {
  const std::string& t = model.RUN_ITEMS.Title;
  return t.compare(0, 4, "COMM") == 0 ? t.substr(4) : t;
}

/// Decimals of the intensity column and major tick spacings of a Grace graph.
struct Grace_Scale_Type {
  std::int32_t Decimals = 4, Y_Tick = 100, X_Tick = 10;
};
/// The scale for largest intensity ymax, lowest curve point ymin, data type uni (1 time of
/// flight) and abscissa range xrange: each spacing is doubled until it gives at most nine intervals.
Grace_Scale_Type Grace_Scale(float ymax, float ymin, X_Unit uni, float xrange);

/// Levels of an IGOR plot of pattern p with nph phases: the plot step g (a thirtieth of the
/// largest intensity within the pattern's limits), its quarter, the offset that moves the
/// difference curve below the tick rows of all phases, and the level of the excluded regions.
struct Igor_Levels_Type {
  std::int32_t Step = 0, Quarter = 0, Diff_Offset = 0, Excluded_Level = 0;
};
Igor_Levels_Type Igor_Levels(const Model_Type& model, Patterns_Type& patterns, std::int32_t p, std::int32_t nph);

/// Position at which plots mark reflection j of pattern p, with the zero and displacement
/// terms of the pattern (and those of `phase` when it is 1 or more).
float Reflection_Plot_Position(Model_Type& model, const Reflections_Type& reflections,
                               const Profile_Work_Type& profile_work, std::int32_t j, std::int32_t p,
                               std::int32_t phase);

}  // namespace ks
