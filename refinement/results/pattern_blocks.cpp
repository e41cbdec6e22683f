// pattern_blocks.cpp
// The final observed and calculated profile of a pattern in the listing: abscissa,
// observed and calculated intensity and variance of every point, four points a line, in
// pages of 60 lines whose four column groups each run down 60 consecutive points.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

void WRITE_PATTERN_BLOCKS(const Model_Type& model, Patterns_Type& patterns, std::int32_t pattern) {
  if (pattern < 1 || pattern > NPATT || !patterns.Y.Allocated() ||
      pattern > static_cast<std::int32_t>(patterns.Y.Extent(1)))
    return;
  const std::int32_t p = pattern;
  const auto& it = model.Pattern_Data_Set(p).Items;
  const std::int32_t n = std::clamp<std::int32_t>(it.NPTS, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
  const std::string label = it.Uni == X_Unit::Time_Of_Flight   ? "T.O.F.   YOBS    YCALC VARIANCE "
                            : it.Uni == X_Unit::Energy ? "Energy   YOBS    YCALC VARIANCE "
                                          : "2THETA   YOBS    YCALC VARIANCE ";
  const std::string layout = it.Uni == X_Unit::Time_Of_Flight || it.Uni == X_Unit::Energy ? "(4(1X,F7.0,3F8.0))" : "(4(1X,F7.3,3F8.0))";
  const std::string header = "1 " + label + label + label + label;
  // One line of `entries` points: first + 60 (c - 1) for c = 1 .. entries.
  const auto line = [&](std::int32_t first, std::int32_t entries) {
    std::vector<float> v;
    for (std::int32_t c = 0; c < entries; ++c) {
      const std::int32_t i = first + 60 * c;
      v.insert(v.end(), {patterns.TXV(i, p), patterns.Y(i, p), patterns.YC(i, p), patterns.VAR(i, p)});
    }
    orvl::Unit_Write(Out_Unit, layout, v);
  };
  const std::int32_t nb = n / 240;
  for (std::int32_t b = 0; b < nb; ++b) {
    orvl::Write_Record(Out_Unit, header);
    for (std::int32_t l = 1; l <= 60; ++l) line(240 * b + l, 4);
  }
  const std::int32_t rem = n - 240 * nb;
  if (rem == 0) return;
  orvl::Write_Record(Out_Unit, "");
  orvl::Write_Record(Out_Unit, header);
  const std::int32_t nr = rem / 60, r2 = rem - 60 * nr;
  for (std::int32_t l = 1; l <= 60; ++l) line(240 * nb + l, l <= r2 ? nr + 1 : nr);
}

}  // namespace ks
