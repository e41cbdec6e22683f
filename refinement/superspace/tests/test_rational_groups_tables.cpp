// Tests of multiplication tables, index sets, cyclic subgroups by table and coset
// representatives.
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Checks the index arithmetic built on multiplication tables, whose entries are operator numbers
// counted from 1, and the choice of coset representatives.
TEST_F(Rational_Groups, MultiplicationTablesAndIndexSets) {
  orvl::Int_Matrix_Type t;
  Get_Multiplication_Table(Build("-x,-y,-z").Op, t);
  EXPECT_EQ(t, (orvl::Int_Matrix_Type{{1, 2}, {2, 1}}));
  Get_Multiplication_Table({Op("x,y,z"), Op("-y,x,z")}, t);
  // The square of the fourfold rotation is -x,-y,z, which is not in the list, so its entry is 0.
  EXPECT_EQ(t(1, 1), 0);

  const SPG_TYPE c4 = Build("-y,x,z");
  Get_Multiplication_Table(c4.Op, t);
  std::vector<std::int32_t> list = {1, 2};
  std::int32_t m = 0;
  Close_Int_Set(2, list, t, m);
  EXPECT_EQ(m, 4);
  EXPECT_TRUE(Equal_Int_Sets(list, {1, 2, 3, 4}));

  orvl::Int_Matrix_Type sub;
  std::vector<std::int32_t> order;
  std::int32_t n_sub = 0;
  Get_Cyclic_Subgroups(t, sub, order, n_sub);
  // The rotation and its inverse generate the same index set, which counts once; the twofold
  // rotation gives the other.
  EXPECT_EQ(n_sub, 2);
  EXPECT_EQ(order[0], 4);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(sub.Columns, Max_Cyclic_Subgroups);

  EXPECT_TRUE(Equal_Int_Sets({1, 2}, {2, 1}));
  // Repeated members do not count: both lists are the set {1, 2}.
  EXPECT_TRUE(Equal_Int_Sets({1, 1, 2}, {1, 2, 2}));
  EXPECT_FALSE(Is_Int_Subset({1, 2, 3}, {1, 2}));
  EXPECT_TRUE(Is_Int_Subset({}, {1}));
}

TEST_F(Rational_Groups, CosetRepresentativesPreferTheCentre) {
  const SPG_TYPE g = Build("-x,-y,z;-x,-y,-z");
  const SPG_TYPE h = Build("-x,-y,z");
  std::vector<std::int32_t> reps;
  Get_Coset_Representatives(g, h, reps);
  ASSERT_EQ(reps.size(), 1u);
  // The coset outside h holds the inversion and the mirror x,y,-z; the inversion must be chosen.
  EXPECT_TRUE(Is_Inversion_Oper(g.Op[static_cast<std::size_t>(reps[0] - 1)]));
}


}  // namespace
}  // namespace ks
