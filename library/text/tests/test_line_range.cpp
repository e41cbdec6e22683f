// The line-range view: clamping at both ends, empty and reversed ranges, and
// access that never leaves the lines there are.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/line_range.hpp"

using namespace orvl;

namespace {

// Lines are numbered from 1 in these tests, so line i of a range is compared with Five[i - 1].
const std::vector<std::string> Five = {"one", "two", "three", "four", "five"};

TEST(LineRange, ClampsToTheLinesThereAre) {
  struct Case {
    int64_t first, last;
    int32_t count;
    const char* first_line;
  };
  const Case cases[] = {
      {2, 4, 3, "two"},           {-7, 2, 2, "one"},      {4, 99, 2, "four"},     {INT32_MIN, INT32_MAX, 5, "one"},
      {INT64_MIN, INT64_MAX, 5, "one"}, {3, 3, 1, "three"}, {4, 2, 0, ""},        {6, 9, 0, ""},
      {INT32_MAX, INT32_MAX, 0, ""}, {1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const Line_Range r(Five, c.first, c.last);
    EXPECT_EQ(r.Count(), c.count) << c.first << ".." << c.last;
    EXPECT_EQ(r.Empty(), c.count == 0);
    int32_t seen = 0;
    for (int32_t i : r.Numbers()) {
      EXPECT_EQ(r[i], Five[static_cast<std::size_t>(i - 1)]);
      ++seen;
    }
    EXPECT_EQ(seen, c.count);
    // On an empty range First() still has to be an index that can be read, and it yields "".
    EXPECT_EQ(r[r.First()], c.first_line);
  }
}

TEST(LineRange, LinesOutsideTheRangeAreEmpty) {
  const Line_Range r(Five, 2, 3);
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[4], "");
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[INT64_MAX], "");
  EXPECT_TRUE(r.Contains(3));
  EXPECT_FALSE(r.Contains(4));
  const std::vector<std::string> none;
  EXPECT_TRUE(Line_Range(none, 1, 10).Empty());
}

}  // namespace
