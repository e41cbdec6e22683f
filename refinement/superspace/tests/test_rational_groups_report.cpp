// Tests of the report of every field of a general group.
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Captures what Write_General_Group_Info writes for a freshly initialised group and for a built
// one, and compares chosen lines by position, so adding a line to the report shifts these indices.
TEST_F(Rational_Groups, GeneralReportOfAnEmptyAndOfABuiltGroup) {
  SPG_TYPE empty;
  Init_Group(empty);
  const auto lines = Captured([&](int u) { Write_General_Group_Info(empty, u); });
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "    General Space Group");
  EXPECT_EQ(lines[2], "                  Op-Dimension:    0");
  // The space dimension is the operator dimension less one, hence -1 for a group with no
  // operators.
  EXPECT_EQ(lines[3], "               Space-Dimension:   -1");
  EXPECT_EQ(lines[10], "  Crystallographic Point group: " + std::string(31, ' '));
  EXPECT_EQ(lines[18], "                  Centre_coord: none!");
  EXPECT_EQ(lines[19], "             Anti-Centre_coord: none!");
  EXPECT_EQ(lines[21], "  Complete list of symmetry operators:");

  SPG_TYPE g = Build("x1+1/2,x2+1/2,x3,x4+1/2;-x1+1/2,-x2,-x3,-x4");
  const auto full = Captured([&](int u) { Write_General_Group_Info(g, u); });
  EXPECT_EQ(full[18], "               Generators List: x1+1/2,x2+1/2,x3,x4+1/2;-x1+1/2,-x2,-x3,-x4");
  // The inversion carries the translation 1/2 along x, and its fixed point is half of that.
  EXPECT_EQ(full[19], "                  Centre_coord: [ 1/4 0 0 0 ]");
  EXPECT_EQ(full[22], "        Centring translations:");
  EXPECT_EQ(full[23], "             [ 1/2 1/2 0 1/2 ]");
  EXPECT_EQ(full[26], "    1  ->  x,y,z,t,1");
  // Inversion combined with the centring: 1/2 + 1/2 along x wraps to 0, while y and t keep 1/2.
  EXPECT_EQ(full.back(), "    4  ->  -x,-y+1/2,-z,-t+1/2,1");
}


}  // namespace
}  // namespace ks
