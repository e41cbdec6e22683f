// Tests of the parent space group of a superspace group and of the space group common to
// several groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {
namespace {

// Checks how superspace groups are reduced to ordinary space groups and how several space groups
// are reduced to their common operators. Parent_Of builds a superspace group from a generator
// string and passes it to Get_Parent_SpaceGroup, after which Texts lists the operators of the
// result for comparison. The common-group tests run inside Stdout_Of, because the operators
// discarded are reported on standard output rather than returned. The rational-groups error state
// is shared between calls, so a test that provokes a refusal has to clear it.
std::vector<std::string> Texts(const orvl::Space_Group_Type& g) {
  std::vector<std::string> t;
  for (std::int32_t i = 0; i < g.Multiplicity; ++i) t.push_back(orvl::Trim_Text(g.Op_Texts[static_cast<std::size_t>(i)]));
  return t;
}

orvl::Space_Group_Type Parent_Of(const std::string& gens) {
  SUPERSPACEGROUP_TYPE ssg;
  Group_Constructor_Str(gens, ssg);
  // A construction error is reported here and the function goes on, since a fatal gtest assertion
  // cannot be used in a function that returns a value.
  EXPECT_FALSE(Rational_Groups_Error()) << Rational_Groups_Error_Text();
  orvl::Space_Group_Type spg;
  // A value no group here would have: a refusal must overwrite it with 0, which a record left
  // untouched could not show.
  spg.Multiplicity = 99;
  Get_Parent_SpaceGroup(ssg, spg);
  return spg;
}

// Dropping the fourth coordinate and the time inversion turns the third generator into the plain
// translation (1/2,0,0), which then counts as lattice centring. The multiplicity is the product of
// the parts checked below: 1 operator x 2 for the inversion x 2 lattice translations = 4.
TEST(Superspace_Parent, GeneratorsLoseTheirAdditionalCoordinatesAndTimeInversion) {
  const orvl::Space_Group_Type p = Parent_Of("x1,x2,x3,x4,1;-x1,-x2,-x3,-x4,1;x1+1/2,x2,x3,x4+1/2,-1");
  ASSERT_FALSE(Rational_Groups_Error()) << Rational_Groups_Error_Text();
  EXPECT_EQ(p.Multiplicity, 4);
  EXPECT_EQ(p.Num_Generators, 2);  // the identity is not kept among the generators
  EXPECT_EQ(p.Num_Lattice, 2);
  ASSERT_EQ(p.Centring_Vectors.size(), 2U);
  EXPECT_EQ(p.Centring_Vectors[0], (orvl::Real_Vector_3{0, 0, 0}));
  EXPECT_EQ(p.Centring_Vectors[1], (orvl::Real_Vector_3{0.5F, 0, 0}));
  EXPECT_EQ(p.Centric_Code, 2);
  EXPECT_EQ(p.Centrosymmetry, "Centrosymmetric");  // the text matches the code
  EXPECT_EQ(p.Num_Ops, 1);
  const std::vector<std::string> t = Texts(p);
  EXPECT_EQ(t[0], "x,y,z");
  EXPECT_NE(std::find(t.begin(), t.end(), "-x,-y,-z"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "x+1/2,y,z"), t.end());
  // Identity and inversion, with or without the translation, have 1 or -1 as first rotation
  // element; a zero would mean that the rotation was not filled in.
  for (const orvl::Sym_Op_Type& op : p.Sym_Ops) EXPECT_EQ(std::abs(op.Rotation[0][0]), 1);
}

TEST(Superspace_Parent, LetterAxesAndTwoAdditionalCoordinates) {
  const orvl::Space_Group_Type letters = Parent_Of("x,y,z,t,1;-x,-y,-z,-t,1");
  ASSERT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(Texts(letters), (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
  // The second generator exchanges x4 and x5. That exchange disappears with the additional
  // coordinates, and the plain two-fold -x,y,-z remains.
  const orvl::Space_Group_Type two = Parent_Of("x1,x2,x3,x4,x5,1;-x1,x2,-x3,x5,x4,1");
  ASSERT_FALSE(Rational_Groups_Error());
  EXPECT_EQ(Texts(two), (std::vector<std::string>{"x,y,z", "-x,y,-z"}));
  EXPECT_EQ(two.Centrosymmetry, "Acentric");
  EXPECT_EQ(two.Centric_Code, 1);
}

TEST(Superspace_Parent, GroupsWithoutTheFourthCoordinateOrGeneratorsAreRefused) {
  // These operators form a valid three-dimensional group, so the construction inside Parent_Of
  // succeeds and the error comes from the parent step, which needs a fourth coordinate.
  const orvl::Space_Group_Type p = Parent_Of("x,y,z;-x,-y,-z");
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(p.Multiplicity, 0);
  SUPERSPACEGROUP_TYPE empty;
  orvl::Space_Group_Type spg;
  // The refusal above left the error set; clearing it makes the next check prove that the empty
  // group raises its own error.
  Clear_Rational_Groups_Error();
  Get_Parent_SpaceGroup(empty, spg);
  EXPECT_TRUE(Rational_Groups_Error());
  EXPECT_EQ(spg.Multiplicity, 0);
  Clear_Rational_Groups_Error();
}

/// What `run` writes on standard output.
std::string Stdout_Of(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  run();
  // Text still held in the C output buffer must be written out before the capture is read, or it
  // would be missing from the result.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

orvl::Space_Group_Type Space_Group(const std::string& symbol) {
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup(symbol, g);
  return g;
}

TEST(Superspace_Common, TheReferenceIsTheGroupOfLeastMultiplicity) {
  const std::vector<orvl::Space_Group_Type> same = {Space_Group("P 2/m"), Space_Group("P 2/m")};
  orvl::Space_Group_Type r;
  // An empty capture means that no operator of the reference was discarded.
  EXPECT_EQ(Stdout_Of([&] { Common_SpaceGroup(same, r); }), "");
  EXPECT_EQ(r.Multiplicity, 4);

  // P 2/m against P -1: the two-fold and the mirror go, the inversion stays.
  const std::vector<orvl::Space_Group_Type> mixed = {Space_Group("P 2/m"), Space_Group("P -1")};
  // The reference is the smaller group even though it stands second: P -1 has 2 operators against
  // 4, and both are found in P 2/m. Nothing is discarded, so nothing is printed.
  const std::string out = Stdout_Of([&] { Common_SpaceGroup(mixed, r); });
  EXPECT_EQ(r.Multiplicity, 2);
  EXPECT_EQ(out, "");  // the reference is P -1, whose operators P 2/m has

  const std::vector<orvl::Space_Group_Type> lacking = {Space_Group("P 2/m"), Space_Group("P m m m")};
  const std::string lines = Stdout_Of([&] { Common_SpaceGroup(lacking, r); });
  EXPECT_EQ(r.Multiplicity, 4);
  EXPECT_EQ(lines, "");

  const std::vector<orvl::Space_Group_Type> p1 = {Space_Group("P 2/m"), Space_Group("P 1")};
  EXPECT_EQ(Stdout_Of([&] { Common_SpaceGroup(p1, r); }), "");
  EXPECT_EQ(r.Multiplicity, 1);
}

TEST(Superspace_Common, TheLinesNumberTheOperatorsKept) {
  // P 2/m (b unique) against P 2/m with c unique: only the identity and the inversion are common.
  const std::vector<orvl::Space_Group_Type> groups = {Space_Group("P 1 2/m 1"), Space_Group("P 1 1 2/m")};
  orvl::Space_Group_Type r;
  const std::string out = Stdout_Of([&] { Common_SpaceGroup(groups, r); });
  EXPECT_EQ(r.Multiplicity, 2);
  // The number after ng= counts the operators kept so far: 1 when the two-fold goes, as only the
  // identity is held, and 2 when the mirror goes, after the inversion has been kept.
  EXPECT_NE(out.find("  Operator: -x,y,-z  Discarded  ng=  1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Discarded  ng=  2\n"), std::string::npos) << out;
}

TEST(Superspace_Common, LittleGroupsOfTwoVectorsAreListed) {
  const orvl::Space_Group_Type parent = Space_Group("P m m m");
  // One column for each vector: column 0 is (1/2,0,0) and column 1 is (0,0.3,0).
  orvl::Real_Matrix_Type k(3, 2, 0.0F);
  k(0, 0) = 0.5F;
  k(1, 1) = 0.3F;
  // An error planted before the call shows that Common_Kvector_Group clears the state on a
  // successful run.
  Set_Superspace_Groups_Error("stale");
  const std::string out = Stdout_Of([&] { Common_Kvector_Group(parent, 2, k); });
  EXPECT_FALSE(Superspace_Groups_Error());
  // Three reports: the little groups of (1/2,0,0), (0,0.3,0) and their common group.
  std::size_t reports = 0;
  // The heading is taken to appear once in each report, so counting it counts the reports. Each
  // search restarts one character past the last hit; restarting at the hit itself would never end.
  for (std::size_t p = out.find("Information on Space Group"); p != std::string::npos;
       p = out.find("Information on Space Group", p + 1))
    ++reports;
  EXPECT_EQ(reports, 3U);
}

}  // namespace
}  // namespace ks
