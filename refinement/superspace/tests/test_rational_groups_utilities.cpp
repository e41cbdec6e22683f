// Tests of the operator utilities: the matrix of one operator and the sums of test vectors
// under the rotations of a reduced set.
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Checks the printed matrix of an operator, with the time inversion on its third row, and the sums
// of six test vectors over the rotations of a reduced set.
TEST_F(Rational_Groups, OperatorMatrixAndRotatedTestVectors) {
  SYMM_OPER_TYPE id;
  Allocate_Symm_Oper(4, id);
  const auto lines = Captured([&](int u) { Write_Oper_Matrix(id, u); });
  EXPECT_EQ(lines, (std::vector<std::string>{"      1       0       0       0 ", "      0       1       0       0 ",
                                             "      0       0       1       0   time_inv= 1",
                                             "      0       0       0       1 "}));
  const auto half = Captured([&](int u) { Write_Oper_Matrix(Op("-x+1/2,y,z,-1"), u); });
  EXPECT_EQ(half[0], "     -1       0       0     1/2 ");
  EXPECT_EQ(half[2], "      0       0       1       0   time_inv=-1");

  orvl::Real_Matrix_Type sums;
  SPG_TYPE inversion;
  // Filled by hand because a constructed centric group leaves the inversion out of its NumOps
  // reduced operators; here the two must cancel.
  inversion.NumOps = 2;
  inversion.Op = {Op("x,y,z"), Op("-x,-y,-z")};
  Sum_Rotated_Test_Vectors(inversion, sums);
  for (float s : sums.Elements) EXPECT_FLOAT_EQ(s, 0.0f);
  Sum_Rotated_Test_Vectors(Build("-x,-y,z"), sums);
  EXPECT_FLOAT_EQ(sums(0, 0), 0.0f);
  // The twofold rotation along z cancels x and y but keeps z, so each z component is counted
  // twice.
  EXPECT_FLOAT_EQ(sums(2, 0), 2 * 0.7512f);
  EXPECT_FLOAT_EQ(sums(2, 5), 2 * 0.6666f);
  // With no operators the sums still get their 3 x 6 shape.
  SPG_TYPE none;
  Sum_Rotated_Test_Vectors(none, sums);
  EXPECT_EQ(sums.Rows, 3);
  EXPECT_EQ(sums.Columns, 6);
}


}  // namespace
}  // namespace ks
