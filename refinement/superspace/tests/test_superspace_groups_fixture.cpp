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

#include "library/text/path_names.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "refinement/superspace/tests/magnetic_data_base_groups.hpp"
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Builds superspace groups from keyword lines and checks them against operators, report lines and
// absences written down by hand. Groups read from the data base in this folder are compared with
// groups generated from operator symbols, so the two routes check each other. The loaded tables
// and the error text live outside the group objects: the test class resets both around each test,
// and a test that provokes an error clears it before the next build. A failed build shows in that
// error state and not in the returned group, so the tests ask for the error first.
const std::string Db_Folder = std::string(ORVL_TEST_DATA) + "/ssg_database";

class Superspace_Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Release_SSG_Tables();
    Clear_Superspace_Groups_Error();
    Init_Rational_Groups();
  }
  void TearDown() override {
    Release_SSG_Tables();
    Clear_Superspace_Groups_Error();
  }
  // Failure is not visible in the returned group, so callers must query Superspace_Groups_Error()
  // afterwards. No cell or modulation record is passed on this path; tests that need them call
  // Set_SSG_From_Keywords directly.
  SUPERSPACEGROUP_TYPE From_Keywords(const std::vector<std::string>& lines, std::string_view folder = Db_Folder) {
    SUPERSPACEGROUP_TYPE g;
    Set_SSG_From_Keywords(folder, lines, g);
    return g;
  }
};

// Compares the operators as sets, since two routes may list the same group in different order. The
// search runs only from a to b; with equal counts that proves equality as long as a holds no
// operator twice. Multip must not exceed the length of Op in either group.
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
  // Groups 4 and 5 differ only in the half shift of x4 in the last generator, so parent, point
  // group and lattice agree and only the operator comparison separates them. Group 6 is group 4
  // with the C centring added as a generator.
  const std::vector<Case> cases = {
      {2, "-x1,-x2,-x3,-x4", 2, "-1", 'P'},
      {4, "-x1,-x2,-x3,-x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4", 47, "mmm", 'P'},
      {5, "-x1,-x2,-x3,-x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4+1/2", 47, "mmm", 'P'},
      {6, "x1+1/2,x2+1/2,x3,x4;-x1,-x2,-x3,-x4;-x1,x2,x3,x4+1/2;x1,-x2,x3,x4", 65, "mmm", 'C'},
      {7, "-x1,-x2,-x3,-x4;x1,x2,-x3,x4+1/2", 10, "2/m", 'P'},
  };
  for (const Case& c : cases) {
    // The vector component 0.3 is given on purpose: it would appear in Q_Vectors(2, 0) below if
    // this route copied it into the group.
    const SUPERSPACEGROUP_TYPE db = From_Keywords({"SSG_NUM " + std::to_string(c.num), "DIMD 1", "KVEC 0 0 0.3"});
    ASSERT_FALSE(Superspace_Groups_Error()) << c.num << ": " << Superspace_Groups_Error_Text();
    EXPECT_FALSE(SSG_Tables_Loaded);  // read for the group and released
    const SUPERSPACEGROUP_TYPE gen = From_Keywords({"GENERATORS " + c.generators});
    ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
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
  // The test depends on this folder not existing; nothing here creates it.
  const std::string nowhere = (std::filesystem::temp_directory_path() / "no_ssg_database_here").string();
  // The returned group is dropped because only the error state matters here.
  From_Keywords({"SSG_NUM 4"}, nowhere);
  EXPECT_TRUE(Superspace_Groups_Error());
  // The expected text keeps its leading blank, so the trimming concerns the end of the message
  // only. The note in brackets is taken from the library and not spelled out, so its wording can
  // change without touching this test.
  EXPECT_EQ(orvl::Trim_Text(Superspace_Groups_Error_Text()),
            " Error in generating SSG: Error opening the database file: " + nowhere +
                "/ssg_datafile.txt from the database (" + orvl::Kestrane_Note() + ")");
  // These three routes must work without any data-base file. Each describes the identity and the
  // inversion alone, hence the multiplicity of 2 whichever keyword is used.
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"GENR -x1,-x2,-x3,-x4"}, std::vector<std::string>{"GENERATORS -x1,-x2,-x3,-x4"},
        std::vector<std::string>{"SPGR P -1"}}) {
    // The failure above is still recorded at this point; without clearing it the check below could
    // report the old error.
    Clear_Superspace_Groups_Error();
    const SUPERSPACEGROUP_TYPE g = From_Keywords(lines, nowhere);
    EXPECT_FALSE(Superspace_Groups_Error()) << lines[0];
    EXPECT_EQ(g.Multip, 2) << lines[0];
  }
  // A number the fixture does not hold.
  Clear_Superspace_Groups_Error();
  From_Keywords({"SSG_NUM 8"});
  EXPECT_TRUE(Superspace_Groups_Error());
  // Only a part of the message is compared, which ties the failure to the first record of the
  // requested group and leaves the rest of the text free.
  EXPECT_NE(Superspace_Groups_Error_Text().find("line 1: unreadable first record of group 8"), std::string::npos)
      << Superspace_Groups_Error_Text();
}

TEST_F(Superspace_Fixture, TheWholeFixtureReadsWithItsConditions) {
  bool ok = false;
  std::string mess;
  // Unlike the keyword route, this direct load leaves the tables filled for the checks below;
  // TearDown releases them.
  Load_SSG_Database(Db_Folder, ok, mess);
  ASSERT_TRUE(ok) << mess;
  EXPECT_EQ(SSG_Tables.Num_Classes, 4);
  EXPECT_EQ(SSG_Tables.Num_Groups, 7);
  // The tables are indexed from zero, so entry 5 is group 6, the one whose report is pinned in the
  // next test. In the same way entries 0 and 3 below are groups 1 and 4.
  EXPECT_EQ(orvl::Trim_Text(SSG_Tables.Group_Symbol[5]), "Cmmm(00g)s00");
  EXPECT_EQ(SSG_Tables.Group_Ncond[0], 0);
  EXPECT_EQ(SSG_Tables.Group_Ncond[3], 4);
}

TEST_F(Superspace_Fixture, TheReportOfAFixtureGroupIsPinned) {
  MODULATION_VECTORS_TYPE m;
  SUPERSPACEGROUP_TYPE g;
  // The KVEC line carries the vector, then one harmonic and the limit 0.6, which return in the
  // vector table of the report. The coefficients stand on a line of their own after Q_COEFF. The
  // cell is not wanted, hence the null pointer before the modulation record.
  Set_SSG_From_Keywords(Db_Folder, {"SSG_NUM 6", "N_QC 1", "DIMD 1", "KVEC 0 0 0.2871 1 0.6", "Q_COEFF", "1"}, g,
                        nullptr, &m);
  ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
  const std::vector<std::string> lines = Captured([&](int u) { Write_SSG_Info(g, u, true, false, &m); });
  // The multiplicity of 16 is 4 reduced operators, times 2 for the centre, times 2 for the lattice
  // with its one centring vector. Operators 9 to 16 repeat 1 to 8 in order with 1/2 1/2 0 0 added.
  // Lines are compared exactly, trailing blanks included, which is why the centring line is padded
  // to 100 characters.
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
  // Stopping at the shorter list keeps both indices in range while still showing which lines
  // differ; the size check afterwards catches missing or extra lines.
  for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i)
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(lines.size(), expected.size());
}

/// The lines of a keyword fixture up to the first line holding "Atom", as the control-file
/// reader hands them over.
std::vector<std::string> Phase_Lines(const std::string& name) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/ssg_keywords/" + name);
  // ASSERT_TRUE cannot be used in a function that returns a value. A file that does not open is
  // therefore recorded as a failure and yields an empty list.
  EXPECT_TRUE(in) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line) && line.find("Atom") == std::string::npos;) lines.push_back(line);
  return lines;
}

TEST_F(Superspace_Fixture, KeywordFixturesBuildTheGroupByEachRoute) {
  const Kestrane_Scope kestrane(ORVL_SOURCE_DIR);
  struct Case {
    std::string file;
    std::int32_t multip, op_dim, magtype;
    std::string point_group;
    char lattice;
    bool records;  // with the cell and the modulation record, else as the refinement program
  };
  // The order matters: the finished groups are addressed by position after the loop. Op_Dim counts
  // three space directions, the modulation vectors and one more for the translation column, so 5
  // means one vector and 4 means none.
  const std::vector<Case> cases = {
      {"generators.txt", 16, 5, 1, "mmm", 'C', true},
      {"generator_string.txt", 16, 5, 1, "mmm", 'C', false},
      {"data_base.txt", 16, 5, 1, "mmm", 'C', true},
      {"space_group.txt", 8, 4, 2, "mmm", 'P', false},
      {"magnetic_group.txt", 8, 4, 3, "mmm", 'P', false},
  };
  std::vector<SUPERSPACEGROUP_TYPE> groups;
  for (const Case& c : cases) {
    // The group, cell and modulation record are new for each case, so no value can carry over from
    // the file before.
    SUPERSPACEGROUP_TYPE g;
    orvl::Cell_Type cell;
    MODULATION_VECTORS_TYPE m;
    Clear_Superspace_Groups_Error();
    Set_SSG_From_Keywords(Db_Folder, Phase_Lines(c.file), g, c.records ? &cell : nullptr, c.records ? &m : nullptr);
    ASSERT_FALSE(Superspace_Groups_Error()) << c.file << ": " << Superspace_Groups_Error_Text();
    EXPECT_EQ(g.Multip, c.multip) << c.file;
    EXPECT_EQ(g.Op_Dim, c.op_dim) << c.file;
    EXPECT_EQ(g.Num_Q_Vectors, c.op_dim - 4) << c.file;
    EXPECT_EQ(g.MagType, c.magtype) << c.file;
    EXPECT_EQ(g.Point_Group, c.point_group) << c.file;
    EXPECT_EQ(g.Lattice_Symbol[0], c.lattice) << c.file;
    if (c.file == "generators.txt") {
      EXPECT_FLOAT_EQ(cell.Cell_Len[1], 6.1F);
      EXPECT_EQ(m.Num_Q_Coeff, 2);
      EXPECT_EQ(m.Q_Coeff.Elements, (std::vector<std::int32_t>{1, 2}));
      EXPECT_EQ(m.Nharm[0], 2);
      EXPECT_FLOAT_EQ(g.Q_Vectors(2, 0), 0.2871F);
    }
    groups.push_back(g);
  }
  // The generators, the string and the data base give one group.
  EXPECT_TRUE(Same_Operators(groups[0], groups[1]));
  EXPECT_TRUE(Same_Operators(groups[0], groups[2]));
  // Pn'ma': its primed operators carry the time inversion.
  std::int32_t primed = 0;
  // Half of the 8 operators should be primed.
  for (const SYMM_OPER_TYPE& op : groups[4].Op) primed += op.Time_Inv == -1 ? 1 : 0;
  EXPECT_EQ(primed, 4);
  // and its reflections scatter magnetically, some of them only magnetically.
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({5.5F, 7.7F, 5.4F}, {90.0F, 90.0F, 90.0F}, cell);
  std::int32_t n = 0;
  std::vector<SREFLECT_TYPE> list;
  Gen_SSG_Reflections(cell, 0.3F, n, list, true, nullptr, false, &groups[4], true);
  // Looking up a kind that never occurred gives a count of 0, so the checks below fail cleanly
  // instead of reading a missing entry.
  std::map<std::int32_t, int> kinds;
  for (const SREFLECT_TYPE& r : list) ++kinds[r.Scatter_Kind];
  EXPECT_GT(kinds[1], 0);
  EXPECT_GT(kinds[2], 0);
}

/// The hand-pinned conditions of a fixture group: reflections of the class (zeros where the
/// pattern has a 0) whose listed indices sum to an odd number are absent.
struct Condition {
  // One character for each of h, k, l and m; '0' demands a zero index and every other character
  // leaves it free.
  std::string pattern;
  std::vector<std::size_t> indices;
};

// A reflection is absent as soon as one condition of its class is broken. For example, with
// pattern 0klm and m as the only listed index, 0 1 2 1 is absent because its sum 1 is odd, while 1
// 1 2 1 lies outside the class and is skipped.
bool Violates(const std::vector<Condition>& conds, const std::vector<std::int32_t>& h) {
  for (const Condition& c : conds) {
    bool in_class = true;
    for (std::size_t i = 0; i < 4; ++i) in_class = in_class && (c.pattern[i] != '0' || h[i] == 0);
    if (!in_class) continue;
    std::int32_t sum = 0;
    for (std::size_t i : c.indices) sum += h[i];
    // The sum can be negative, and -3 % 2 is -1 in C++, so the test is for a nonzero remainder and
    // not for 1.
    if (sum % 2 != 0) return true;
  }
  return false;
}

TEST_F(Superspace_Fixture, AbsencesFollowThePublishedConditions) {
  std::map<std::int32_t, std::vector<Condition>> conditions;
  for (const auto& row : test_support::Fixture("superspace_conditions.txt")) {
    Condition c{row.at(1), {}};
    // The position of the letter in hklm is the index into the reflection: "h+k" gives 0 and 1.
    // Each term must be a single one of these letters.
    for (const std::string& term : test_support::Split(row.at(2), "+")) c.indices.push_back(std::string("hklm").find(term));
    conditions[std::stoi(row.at(0))].push_back(c);
  }
  ASSERT_EQ(conditions.size(), 4U);
  for (std::int32_t num = 1; num <= 7; ++num) {
    const SUPERSPACEGROUP_TYPE g = From_Keywords({"SSG_NUM " + std::to_string(num)});
    ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
    const auto found = conditions.find(num);
    // Three of the seven groups have no conditions. This named empty list gives the reference
    // below something that lives as long as the loop turn.
    const std::vector<Condition> none;
    const std::vector<Condition>& conds = found == conditions.end() ? none : found->second;
    int absent = 0;
    // Each index runs over both signs and both parities, giving 625 reflections per group. The
    // comparison works in both directions: an absence that no condition explains fails just like a
    // missing one.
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
    // Guards against conditions that never apply: a group with conditions must lose at least one
    // reflection in this range, and a group without any must lose none.
    EXPECT_EQ(absent > 0, !conds.empty()) << num;
  }
}

}  // namespace
}  // namespace ks
