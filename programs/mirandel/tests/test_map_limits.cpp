// Tests of the layer-sum intervals.
#include <gtest/gtest.h>

#include "programs/mirandel/map_limits.hpp"

namespace {

TEST(MapLimits, FromAndToBecomeIntervalsAcrossTheCell) {
  struct Case {
    float f, t;
    int count;
    std::array<float, 2> from, to;
    const char* error;
  };
  // A range that crosses a cell edge is split in two, and the order of the parts counts: 0.8 to
  // 1.2 gives 0.8-1.0 then 0-0.2, but -0.2 to 0.3 gives 0-0.3 then 0.8-1.0.
  const Case cases[] = {
      {0.25f, 0.75f, 1, {0.25f, 0}, {0.75f, 0}, ""},   {0.75f, 0.25f, 1, {0.25f, 0}, {0.75f, 0}, ""},
      {0.8f, 1.2f, 2, {0.8f, 0.0f}, {1.0f, 0.2f}, ""}, {1.2f, 1.5f, 1, {0.2f, 0}, {0.5f, 0}, ""},
      {-0.5f, -0.25f, 1, {0.5f, 0}, {0.75f, 0}, ""},   {-0.2f, 0.3f, 2, {0.0f, 0.8f}, {0.3f, 1.0f}, ""},
      {-0.9f, 1.5f, 0, {0, 0}, {0, 0}, "Interval exceedes 2 units"},
      {-0.2f, 1.5f, 0, {0, 0}, {0, 0}, "Upper conditions exceedes the unit"},
  };
  for (const Case& c : cases) {
    const mv::Sum_Intervals r = mv::Layer_Sum_Intervals(c.f, c.t);
    SCOPED_TRACE(std::to_string(c.f) + " " + std::to_string(c.t));
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.count, c.count);
    // Slots past count are filler in the table and are not compared; a refused range has count 0,
    // so only its error and count are checked.
    for (int k = 0; k < c.count; ++k) {
      EXPECT_NEAR(r.from[k], c.from[k], 1e-6);
      EXPECT_NEAR(r.to[k], c.to[k], 1e-6);
    }
  }
}

}  // namespace
