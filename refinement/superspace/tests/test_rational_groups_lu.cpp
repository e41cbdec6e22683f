// Tests of the LU factors of a real matrix with a row index.
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Checks that LU_Decomposition factors a matrix in place, lists the pivot row of each column
// counted from 1, and reports failure through both its result and the error state.
TEST_F(Rational_Groups, LuFactorsWithARowIndex) {
  orvl::Double_Matrix_Type a = {{0.0, 1.0}, {1.0, 0.0}};
  std::vector<std::int32_t> p;
  EXPECT_TRUE(LU_Decomposition(a, p));
  EXPECT_EQ(p, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(a, (orvl::Double_Matrix_Type{{0.0, 1.0}, {1.0, 0.0}}));

  a = {{2.0, 1.0}, {4.0, 3.0}};
  EXPECT_TRUE(LU_Decomposition(a, p));
  EXPECT_EQ(p, (std::vector<std::int32_t>{2, 1}));
  // Row 2 gives the pivot 4 and stays where it is; row 1 keeps the multiplier 2/4 = 0.5 and the
  // remainder 1 - 0.5*3 = -0.5.
  EXPECT_DOUBLE_EQ(a(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(a(0, 1), -0.5);
  EXPECT_DOUBLE_EQ(a(1, 0), 4.0);
  EXPECT_DOUBLE_EQ(a(1, 1), 3.0);

  a = {{5.0}};
  EXPECT_TRUE(LU_Decomposition(a, p));
  EXPECT_EQ(p, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(a(0, 0), 5.0);
}

TEST_F(Rational_Groups, LuReportsASingularMatrix) {
  orvl::Double_Matrix_Type a = {{0.0, 1.0, 2.0}, {0.0, 3.0, 4.0}, {0.0, 5.0, 6.0}};
  std::vector<std::int32_t> p;
  EXPECT_FALSE(LU_Decomposition(a, p));
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), "Error in LU_Decomposition. Singular matrix: zero pivot in column 1");
  for (double x : a.Elements) EXPECT_TRUE(std::isfinite(x));
  // Column 1 has a pivot here, but elimination leaves 1 - 1*1 = 0, so the failure is found in
  // column 2.
  a = {{1.0, 1.0}, {1.0, 1.0}};
  EXPECT_FALSE(LU_Decomposition(a, p));
  EXPECT_EQ(Message(), "Error in LU_Decomposition. Singular matrix: zero pivot in column 2");
  // A successful call also clears the error left by the failed one.
  a = {{1.0, 2.0}, {3.0, 4.0}};
  EXPECT_TRUE(LU_Decomposition(a, p));
  EXPECT_FALSE(Rational_Groups_Error());
  orvl::Double_Matrix_Type r(2, 3);
  EXPECT_FALSE(LU_Decomposition(r, p));
}


}  // namespace
}  // namespace ks
