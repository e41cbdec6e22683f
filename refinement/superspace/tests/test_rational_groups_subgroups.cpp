// Tests of group equality and of the subgroups built from reduced operators and from
// combinations of generators.
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

TEST_F(Rational_Groups, GroupEquality) {
  EXPECT_TRUE(Equal_Groups(Build("-y,x,z"), Build("y,-x,z")));
  EXPECT_FALSE(Equal_Groups(Build("-y,x,z"), Build("-x,-y,-z;x,y,-z")));
  EXPECT_FALSE(Equal_Groups(Build("-x,-y,z"), Build("x,y,-z")));
  EXPECT_TRUE(Equal_Groups(Build("x,y,z"), Build("x1,x2,x3,x4")));
}

TEST_F(Rational_Groups, SubgroupsOfReducedOperators) {
  std::vector<SPG_TYPE> subs(16);
  std::int32_t n_sub = -1;
  Get_SubGroups(Build("x,y,z"), subs, n_sub);
  EXPECT_EQ(n_sub, 0);

  // A fourfold rotation and its inverse generate one subgroup, listed once.
  const SPG_TYPE c4 = Build("-y,x,z");
  orvl::Logical_Matrix_Type member;
  Get_SubGroups(c4, subs, n_sub, std::nullopt, &member);
  ASSERT_EQ(n_sub, 2);  // C4 (from the rotation) and C2
  EXPECT_EQ(subs[0].Multip, 4);
  EXPECT_EQ(subs[1].Multip, 2);
  for (std::int32_t i = 0; i < n_sub; ++i) EXPECT_TRUE(member(0, i));
  EXPECT_EQ(std::count(member.Elements.begin(), member.Elements.end(), 1), 4 + 2);

  Get_SubGroups(c4, subs, n_sub, 2);
  EXPECT_EQ(n_sub, 1);
  EXPECT_EQ(subs[0].Multip, 2);
  Get_SubGroups(c4, subs, n_sub, 3);
  EXPECT_EQ(n_sub, 0);
  EXPECT_EQ(subs[0].Multip, 4);  // the unfiltered list stays

  std::vector<SPG_TYPE> one(1);
  Get_SubGroups(c4, one, n_sub, std::nullopt, &member);
  EXPECT_EQ(n_sub, 1);

  // Symbols in other letters match nothing in the membership table.
  const SPG_TYPE other = Build("-y,x,z", "x1x2x3");
  Get_SubGroups(other, subs, n_sub, std::nullopt, &member);
  EXPECT_EQ(std::count(member.Elements.begin(), member.Elements.end(), 1), 0);
}

TEST_F(Rational_Groups, SubgroupsExtendedByCentreAndCentrings) {
  std::vector<SPG_TYPE> subs(64);
  std::int32_t n_sub = 0;
  const SPG_TYPE c2m = Build("-x,y,-z;-x,-y,-z;x+1/2,y+1/2,z");  // C2/m
  Get_SubGroups(c2m, subs, n_sub);
  EXPECT_FALSE(subs.empty());
  // C2 itself, C2 with the centre (P2/m), with the centring (C2), and both (C2/m).
  std::vector<std::int32_t> orders;
  for (std::int32_t i = 0; i < n_sub; ++i) orders.push_back(subs[static_cast<std::size_t>(i)].Multip);
  EXPECT_EQ(orders, (std::vector<std::int32_t>{2, 4, 4, 8}));
  for (std::int32_t i = 0; i < n_sub; ++i)
    for (std::int32_t j = 0; j < i; ++j)
      EXPECT_FALSE(Equal_Groups(subs[static_cast<std::size_t>(i)], subs[static_cast<std::size_t>(j)]));
  std::vector<SPG_TYPE> small(3);
  Get_SubGroups(c2m, small, n_sub);
  EXPECT_EQ(n_sub, 3);
}

TEST_F(Rational_Groups, SubgroupsFromCombinationsOfGenerators) {
  std::vector<SPG_TYPE> subs(64);
  std::int32_t n_sub = 0;
  SPG_TYPE blank;
  Init_Group(blank);
  Get_SubGroups_From_Gens(blank, subs, n_sub);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(Message(), " A list of the generators of the main group is needed!");

  // Only a centre and a centring: no generator text, nothing listed.
  Get_SubGroups_From_Gens(Build("-x,-y,-z;x+1/2,y+1/2,z"), subs, n_sub);
  EXPECT_EQ(n_sub, 0);

  // A fourfold rotation and its cube give one subgroup.
  Get_SubGroups_From_Gens(Build("-y,x,z;y,-x,z"), subs, n_sub);
  EXPECT_EQ(n_sub, 1);
  EXPECT_EQ(subs[0].Multip, 4);

  const SPG_TYPE mmm = Build("-x,-y,z;x,-y,-z;-x,-y,-z");
  Get_SubGroups_From_Gens(mmm, subs, n_sub, 2);
  ASSERT_GT(n_sub, 0);
  for (std::int32_t i = 0; i < n_sub; ++i) EXPECT_EQ(subs[static_cast<std::size_t>(i)].Multip, 4);
}

// Four generator texts and four centring translations give 70 combinations.
TEST_F(Rational_Groups, CombinationListHasRoomForEveryExtension) {
  const SPG_TYPE g = Build("x,y,z+1/5;-x,-y,z;x,-y,-z;-x,-y,-z");
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_EQ(g.Num_Lat, 4);
  std::vector<SPG_TYPE> subs(200);
  std::int32_t n_sub = 0;
  Get_SubGroups_From_Gens(g, subs, n_sub);
  EXPECT_GT(n_sub, 0);
  for (std::int32_t i = 0; i < n_sub; ++i) {
    EXPECT_EQ(g.Multip % subs[static_cast<std::size_t>(i)].Multip, 0);
    for (std::int32_t j = 0; j < i; ++j)
      EXPECT_FALSE(Equal_Groups(subs[static_cast<std::size_t>(i)], subs[static_cast<std::size_t>(j)]));
  }
  std::vector<SPG_TYPE> few(5);
  Get_SubGroups_From_Gens(g, few, n_sub);
  EXPECT_EQ(n_sub, 5);
}

// More than 30 centring translations all extend the subgroups: the 31st of 61 is the only
// one that gives the subgroup with the translation (0, 0, 1/2).
TEST_F(Rational_Groups, EveryCentringTranslationExtendsTheSubgroups) {
  const SPG_TYPE g = Build("x,y,z+1/62;-x,-y,z");
  ASSERT_FALSE(Rational_Groups_Error()) << Message();
  EXPECT_EQ(g.Num_Lat, 61);
  std::vector<SPG_TYPE> subs(16);
  std::int32_t n_sub = 0;
  Get_SubGroups_From_Gens(g, subs, n_sub);
  std::vector<std::int32_t> orders;
  for (std::int32_t i = 0; i < n_sub; ++i) orders.push_back(subs[static_cast<std::size_t>(i)].Multip);
  std::sort(orders.begin(), orders.end());
  EXPECT_EQ(orders, (std::vector<std::int32_t>{2, 4, 62, 124}));
}


}  // namespace
}  // namespace ks
