// Tests of the superspace groups of the committed data-base fixture (ssg_database/, made
// by tools/superspace/make_ssg_fixture.py): the data-base route of the keyword set-up, the
// whole data base, the report of a group and the reflection conditions, pinned by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

const std::string Db_Folder = std::string(ORVL_TEST_DATA) + "/ssg_database";

class Superspace_Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Release_SSG_Tables();
    Clear_SSG_Error();
    Init_Rational_Groups();
  }
  void TearDown() override {
    Release_SSG_Tables();
    Clear_SSG_Error();
  }
  SUPERSPACEGROUP_TYPE From_Keywords(const std::vector<std::string>& lines, std::string_view folder = Db_Folder) {
    SUPERSPACEGROUP_TYPE g;
    Set_SSG_From_Keywords(folder, lines, g);
    return g;
  }
};

bool Same_Operators(const SPG_TYPE& a, const SPG_TYPE& b) {
  if (a.Multip != b.Multip) return false;
  for (std::int32_t i = 0; i < a.Multip; ++i) {
    bool found = false;
    for (std::int32_t j = 0; j < b.Multip && !found; ++j)
      found = Equal_Symm_Oper(a.Op[static_cast<std::size_t>(i)], b.Op[static_cast<std::size_t>(j)]);
    if (!found) return false;
  }
  return true;
}

TEST_F(Superspace_Fixture, TheDataBaseRouteGivesTheGroupOfItsGenerators) {
  struct Case {
    std::int32_t num;
    std::string generators;
    std::int32_t parent;
    std::string point_group;
    char lattice;
  };
  const std::vector<Case> cases = {
      {2, "-x1,-x2,-x3,-x4", 2, "-1", 'P'},
      {4, "-x1,-x2,-x3,-x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4", 47, "mmm", 'P'},
      {5, "-x1,-x2,-x3,-x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4+1/2", 47, "mmm", 'P'},
      {6, "x1+1/2,x2+1/2,x3,x4;-x1,-x2,-x3,-x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4", 65, "mmm", 'C'},
      {7, "-x1,-x2,-x3,-x4;x1,x2,-x3,x4+1/2", 10, "2/m", 'P'},
  };
  for (const Case& c : cases) {
    const SUPERSPACEGROUP_TYPE db = From_Keywords({"SSG_NUM " + std::to_string(c.num), "DIMD 1", "KVEC 0 0 0.3"});
    ASSERT_FALSE(Err_SSG) << c.num << ": " << Err_SSG_Mess;
    EXPECT_FALSE(SSG_Tables_Loaded);  // read for the group and released
    const SUPERSPACEGROUP_TYPE gen = From_Keywords({"GENERATORS " + c.generators});
    ASSERT_FALSE(Err_SSG) << Err_SSG_Mess;
    EXPECT_TRUE(Same_Operators(db, gen)) << c.num;
    EXPECT_EQ(db.Parent_Group_Number, c.parent);
    EXPECT_EQ(db.Num_Q_Vectors, 1);
    EXPECT_EQ(db.Q_Vectors(2, 0), 0.0F);  // the data base gives no vector values
    EXPECT_EQ(db.Point_Group, c.point_group);
    EXPECT_EQ(db.Lattice_Symbol[0], c.lattice) << c.num;
    EXPECT_EQ(db.Centred, gen.Centred) << c.num;
  }
}

TEST_F(Superspace_Fixture, WithoutTheFilesOnlyTheDataBaseRouteFails) {
  const std::string nowhere = (std::filesystem::temp_directory_path() / "no_ssg_database_here").string();
  From_Keywords({"SSG_NUM 4"}, nowhere);
  EXPECT_TRUE(Err_SSG);
  EXPECT_EQ(orvl::Trim_Text(Err_SSG_Mess), " Error in generating SSG: Error opening the database file: " + nowhere +
                                               "/ssg_datafile.txt from the database");
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"GENR -x1,-x2,-x3,-x4"}, std::vector<std::string>{"GENERATORS -x1,-x2,-x3,-x4"},
        std::vector<std::string>{"SPGR P -1"}}) {
    Clear_SSG_Error();
    const SUPERSPACEGROUP_TYPE g = From_Keywords(lines, nowhere);
    EXPECT_FALSE(Err_SSG) << lines[0];
    EXPECT_EQ(g.Multip, 2) << lines[0];
  }
  // A number the fixture does not hold.
  Clear_SSG_Error();
  From_Keywords({"SSG_NUM 8"});
  EXPECT_TRUE(Err_SSG);
  EXPECT_NE(Err_SSG_Mess.find("line 1: unreadable first record of group 8"), std::string::npos) << Err_SSG_Mess;
}

TEST_F(Superspace_Fixture, TheWholeFixtureReadsWithItsConditions) {
  bool ok = false;
  std::string mess;
  Load_SSG_Database(Db_Folder, ok, mess);
  ASSERT_TRUE(ok) << mess;
  EXPECT_EQ(SSG_Tables.Num_Classes, 4);
  EXPECT_EQ(SSG_Tables.Num_Groups, 7);
  EXPECT_EQ(orvl::Trim_Text(SSG_Tables.Group_Symbol[5]), "Cmmm(00g)s00");
  EXPECT_EQ(SSG_Tables.Group_Ncond[0], 0);
  EXPECT_EQ(SSG_Tables.Group_Ncond[3], 4);
}

TEST_F(Superspace_Fixture, TheReportOfAFixtureGroupIsPinned) {
  MODULATION_VECTORS_TYPE m;
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Keywords(Db_Folder, {"SSG_NUM 6", "N_QC 1", "DIMD 1", "KVEC 0 0 0.2871 1 0.6", "Q_COEFF", "1"}, g,
                        nullptr, &m);
  ASSERT_FALSE(Err_SSG) << Err_SSG_Mess;
  const std::vector<std::string> lines = Captured([&](int u) { Write_SSG_Info(g, u, true, false, &m); });
  const std::vector<std::string> expected = {
      "",
      "        Information on SuperSpace Group: ",
      "        ------------------------------- ",
      "",
      " =>   Number of Space group: 65.F3.1",
      " => SuperSpace Group Symbol: Cmmm(00g)s00",
      " =>    Bravais Class Symbol: Cmmm(00g)",
      " =>      Parent Space Group: Cmmm",
      " =>             Point group: mmm",
      "                 Laue class: mmm",
      " =>           Magnetic Type:   1",
      " =>          Centrosymmetry: Centrosymmetric with centre at origin",
      " =>         Bravais Lattice:   C",
      " => Number of  Parent Group:  65",
      " => Number of Bravais Class:   3",
      " => Number of q-vectors (d):   1",
      " =>   # of Centring Vectors:   1",
      " => # Anti-Centring Vectors:   0",
      " =>  Reduced Number of S.O.:   4",
      " =>    General multiplicity:  16",
      " => List Modulation vectors:   1",
      "    n      kx        ky        kz     nharm   sintl-max",
      "    1   0.00000   0.00000   0.28710       1     0.60000",
      " => List of q_coefficients (Harmonics):   1",
      "    q_01  [ 1 ]",
      " ",
      " =>        Centring vectors:   1",
      orvl::Pad_Text(" => Latt( 1): 1/2 1/2 0 0", 100),
      "  Operator #   1  x,y,z,t",
      "  Operator #   2  x,y,-z,-t+1/2",
      "  Operator #   3  x,-y,z,t",
      "  Operator #   4  x,-y,-z,-t+1/2",
      "  Operator #   5  -x,y,z,t+1/2",
      "  Operator #   6  -x,y,-z,-t",
      "  Operator #   7  -x,-y,z,t+1/2",
      "  Operator #   8  -x,-y,-z,-t",
      "  Operator #   9  x+1/2,y+1/2,z,t",
      "  Operator #  10  x+1/2,y+1/2,-z,-t+1/2",
      "  Operator #  11  x+1/2,-y+1/2,z,t",
      "  Operator #  12  x+1/2,-y+1/2,-z,-t+1/2",
      "  Operator #  13  -x+1/2,y+1/2,z,t+1/2",
      "  Operator #  14  -x+1/2,y+1/2,-z,-t",
      "  Operator #  15  -x+1/2,-y+1/2,z,t+1/2",
      "  Operator #  16  -x+1/2,-y+1/2,-z,-t",
  };
  for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(lines.size(), expected.size());
}

/// The hand-pinned conditions of a fixture group: reflections of the class (zeros where the
/// pattern has a 0) whose listed indices sum to an odd number are absent.
struct Condition {
  std::string pattern;
  std::vector<std::size_t> indices;
};

bool Violates(const std::vector<Condition>& conds, const std::vector<std::int32_t>& h) {
  for (const Condition& c : conds) {
    bool in_class = true;
    for (std::size_t i = 0; i < 4; ++i) in_class = in_class && (c.pattern[i] != '0' || h[i] == 0);
    if (!in_class) continue;
    std::int32_t sum = 0;
    for (std::size_t i : c.indices) sum += h[i];
    if (sum % 2 != 0) return true;
  }
  return false;
}

TEST_F(Superspace_Fixture, AbsencesFollowThePublishedConditions) {
  std::map<std::int32_t, std::vector<Condition>> conditions;
  for (const auto& row : test_support::Fixture("superspace_conditions.txt")) {
    Condition c{row.at(1), {}};
    for (const std::string& term : test_support::Split(row.at(2), "+")) c.indices.push_back(std::string("hklm").find(term));
    conditions[std::stoi(row.at(0))].push_back(c);
  }
  ASSERT_EQ(conditions.size(), 4U);
  for (std::int32_t num = 1; num <= 7; ++num) {
    const SUPERSPACEGROUP_TYPE g = From_Keywords({"SSG_NUM " + std::to_string(num)});
    ASSERT_FALSE(Err_SSG) << Err_SSG_Mess;
    const auto found = conditions.find(num);
    const std::vector<Condition> none;
    const std::vector<Condition>& conds = found == conditions.end() ? none : found->second;
    int absent = 0;
    for (std::int32_t h = -2; h <= 2; ++h)
      for (std::int32_t k = -2; k <= 2; ++k)
        for (std::int32_t l = -2; l <= 2; ++l)
          for (std::int32_t mm = -2; mm <= 2; ++mm) {
            const std::vector<std::int32_t> hklm{h, k, l, mm};
            const bool expected = Violates(conds, hklm);
            EXPECT_EQ(Nuclear_Absent_SSG(hklm, g), expected)
                << "group " << num << ": " << h << " " << k << " " << l << " " << mm;
            absent += expected ? 1 : 0;
          }
    EXPECT_EQ(absent > 0, !conds.empty()) << num;
  }
}

}  // namespace
}  // namespace ks
