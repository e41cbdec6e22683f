// Tests of the superspace records, the modulation vectors and the superspace data base.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/text/path_names.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Exercises the default superspace records, the allocation of modulation vectors, and the reading
// of the superspace data base from text files. The data base tests write a tiny fixture into a
// directory of their own, load one group or the whole file into the global SSG_Tables, and then
// check either the raw tables or a group built by Set_SSG_From_Database. Because tables and error
// text are shared state, tests release or clear them around their calls. Several fixtures and
// expected messages depend on exact line numbers, so inserting a line into the fixture shifts
// them.
TEST(Superspace_Records, DefaultsOfANewGroup) {
  const ESSGROUP_TYPE g;
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_EQ(g.Centrosymmetry.size(), Centrosymmetry_Length);
  EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), "Acentric");
  EXPECT_EQ(g.SSG_Symbol, std::string(60, ' '));
  EXPECT_EQ(g.SSG_Number_Label.size(), 40U);
  EXPECT_EQ(g.Parent_Group_Symbol.size(), 20U);
  EXPECT_EQ(g.Num_Q_Vectors, 0);
  EXPECT_EQ(g.Q_Vectors.Elements.size(), 0U);
  EXPECT_TRUE(g.Aux_Array.Values.empty());
}

TEST(Superspace_Records, ModulationVectorsAreResetOnEveryAllocation) {
  MODULATION_VECTORS_TYPE m;
  Allocate_Modulation_Vectors(2, 3, m);
  EXPECT_EQ(m.Num_Vectors, 2);
  EXPECT_EQ(m.Num_Q_Coeff, 3);
  EXPECT_EQ(m.Vectors.Rows, 3);
  EXPECT_EQ(m.Vectors.Columns, 2);
  EXPECT_EQ(m.Sintl_Max, (std::vector<float>{0.5F, 0.5F}));
  EXPECT_EQ(m.Nharm, (std::vector<std::int32_t>{1, 1}));
  // Q_Coeff has one row for each modulation vector and one column for each coefficient, whereas
  // Vectors holds one vector in each column.
  EXPECT_EQ(m.Q_Coeff.Rows, 2);
  EXPECT_EQ(m.Q_Coeff.Columns, 3);
  for (auto v : m.Q_Coeff.Elements) EXPECT_EQ(v, 1);
  // Values changed by hand, so that the smaller allocation below must bring the defaults back
  // rather than keep the old contents.
  m.Vectors(0, 0) = 0.3F;
  m.Sintl_Max[0] = 1.0F;
  m.Q_Coeff(0, 0) = 7;
  Allocate_Modulation_Vectors(1, 0, m);
  EXPECT_EQ(m.Vectors(0, 0), 0.0F);
  EXPECT_EQ(m.Sintl_Max, (std::vector<float>{0.5F}));
  EXPECT_EQ(m.Q_Coeff.Rows, 1);
  EXPECT_EQ(m.Q_Coeff.Columns, 0);
  // Negative counts are stored unchanged while the arrays are sized as empty, so the counts alone
  // do not tell how many elements exist.
  Allocate_Modulation_Vectors(-2, -1, m);
  EXPECT_EQ(m.Num_Vectors, -2);
  EXPECT_EQ(m.Num_Q_Coeff, -1);
  EXPECT_TRUE(m.Vectors.Elements.empty());
  EXPECT_TRUE(m.Sintl_Max.empty() && m.Nharm.empty() && m.Q_Coeff.Elements.empty());
}

// Longer text is cut to 180 characters, and the cleared text is 180 blanks rather than an empty
// string; comparisons need trimming or the full width.
TEST(Superspace_Records, ErrorTextHasItsFixedLength) {
  Set_Superspace_Groups_Error(std::string(200, 'x'));
  EXPECT_TRUE(Superspace_Groups_Error());
  EXPECT_EQ(Superspace_Groups_Error_Text(), std::string(180, 'x'));
  Clear_Superspace_Groups_Error();
  EXPECT_FALSE(Superspace_Groups_Error());
  EXPECT_EQ(Superspace_Groups_Error_Text(), std::string(180, ' '));
}

// A small data base of two (3+1)-dimensional classes (primitive, C-centred) and two groups:
// 1 (class 1, the identity) and 2 (class 2, the identity and the inversion, one condition).
struct Db_Text {
  // Element n is line n + 1 of the file, which is the number that error messages give.
  std::vector<std::string> data;
  std::vector<std::string> pos;
};

Db_Text Small_Database() {
  Db_Text t;
  auto& d = t.data;
  d = {"superspace data base", "test fixture", "classes and groups", "2"};
  // class 1: d = 1, primitive
  d.insert(d.end(), {"1 1 5 6 1 7", "\"1.1\" \"P(00g)\"", "0 0 0 0 0 0 0 0 1", "1", "0 0 0 0 1"});
  // class 2: d = 1, centred by (1/2,1/2,0,0)
  d.insert(d.end(), {"2 1 0 0 0", "\"2.1\" \"C(00g)\"", "0 0 0", "0 0 0", "0 0 1", "2",
                     "0 0 0 0 1", "1 1 0 0 2"});
  while (d.size() < 2526) d.emplace_back("");
  d.emplace_back("2");
  const auto group1_line = static_cast<int>(d.size()) + 1;
  d.insert(d.end(), {"1 3 1 1", "\"1.1.1.1\" \"P1(abg)\"", "1",
                     "1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 1 0  0 0 0 0 1", "0"});
  const auto group2_line = static_cast<int>(d.size()) + 1;
  d.insert(d.end(), {"2 4 2 2", "\"2.1.2.1\" \"C-1(abg)\"", "2",
                     "1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 1 0  0 0 0 0 1",
                     "-1 0 0 0 0  0 -1 0 0 0  0 0 -1 0 0  0 0 0 -1 0  0 0 0 0 1", "1",
                     "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  2 0 0 0 1"});
  // The position lists must be complete, 322 classes and 16697 groups, so unused entries are 0.
  // The group list is broken into several lines, which shows that the numbers are read across line
  // ends. The class positions 1 and 5 are not the real lines of the classes.
  std::string cls = "1 5";
  for (int i = 2; i < 322; ++i) cls += " 0";
  std::string grp = std::to_string(group1_line) + " " + std::to_string(group2_line);
  for (int i = 2; i < 16697; ++i) grp += (i % 20 == 0) ? "\n0" : " 0";
  t.pos = {"class positions", cls, "group positions", grp};
  return t;
}

class Superspace_Database : public ::testing::Test {
 protected:
  // Named after the process and the test, so that runs at the same time do not share files.
  fs::path dir;
  void SetUp() override {
    // The tables are global; without this, data loaded by an earlier test could stand in for the
    // files of this one.
    Release_SSG_Tables();
    dir = fs::temp_directory_path() /
          ("ks_ssg_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    Release_SSG_Tables();
    fs::remove_all(dir);
  }
  void Write(const std::string& name, const std::vector<std::string>& lines, bool crlf = false) {
    // Binary mode keeps the line ends exactly as written, so the CRLF variant is the same on each
    // platform.
    std::ofstream out(dir / name, std::ios::binary);
    for (const auto& l : lines) out << l << (crlf ? "\r\n" : "\n");
  }
  void Write(const Db_Text& t, bool crlf = false) {
    Write("ssg_datafile.txt", t.data, crlf);
    Write("class+group_pos.txt", t.pos, crlf);
  }
  std::string Load(std::int32_t num, bool& ok) {
    // Filled with question marks so that an empty result shows that a successful load blanks the
    // message instead of leaving it alone.
    std::string mess(60, '?');
    Load_SSG_Group(dir.string(), num, ok, mess);
    return orvl::Trim_Text(mess);
  }
};

TEST_F(Superspace_Database, ReadsTheClassesAndOneGroup) {
  for (bool crlf : {false, true}) {
    // Empties the tables so that the CRLF pass cannot succeed on values left by the first one.
    Release_SSG_Tables();
    Write(Small_Database(), crlf);
    bool ok = false;
    EXPECT_EQ(Load(2, ok), "");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(SSG_Tables_Loaded);
    const SSG_Tables_Type& t = SSG_Tables;
    EXPECT_EQ(t.Num_Classes, 2);
    EXPECT_EQ(t.Class_Pos[0], 1);
    EXPECT_EQ(t.Class_Pos[1], 5);
    EXPECT_EQ(t.Class_Nq[0], 1);
    EXPECT_EQ(t.Class_Int1[0], 5);
    EXPECT_EQ(t.Class_List[0], (std::vector<std::int32_t>{7}));
    EXPECT_EQ(orvl::Trim_Text(t.Class_Symbol[1]), "C(00g)");
    EXPECT_EQ(t.Class_Symbol[1].size(), 50U);
    EXPECT_EQ(t.Class_Label[1], "2.1  ");
    EXPECT_EQ(t.Class_Ncentring[1], 2);
    // Each vector is stored as four numerators and a denominator: 1 1 0 0 2 is (1/2,1/2,0,0),
    // after the zero vector.
    EXPECT_EQ(t.Class_Centring[1], (std::vector<std::int32_t>{0, 0, 0, 0, 1, 1, 1, 0, 0, 2}));
    EXPECT_EQ(t.Class_Qmat[1], (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(t.Group_Class[1], 2);
    EXPECT_EQ(t.Group_Parent[1], 2);
    EXPECT_EQ(t.Group_Int1[1], 4);
    EXPECT_EQ(orvl::Trim_Text(t.Group_Symbol[1]), "C-1(abg)");
    EXPECT_EQ(orvl::Trim_Text(t.Group_Label[1]), "2.1.2.1");
    EXPECT_EQ(t.Group_Nops[1], 2);
    ASSERT_EQ(t.Group_Ops[1].size(), 50U);
    // Two 5 x 5 matrices lie one after the other, 50 numbers in all, so index 25 is the first
    // entry of the inversion.
    EXPECT_EQ(t.Group_Ops[1][25], -1);
    EXPECT_EQ(t.Group_Ncond[1], 0);  // conditions are not read for one group
    EXPECT_EQ(t.Group_Nops[0], 0);   // nor any other group
  }
  Release_SSG_Tables();
  EXPECT_FALSE(SSG_Tables_Loaded);
  Release_SSG_Tables();  // a second release does nothing
  EXPECT_FALSE(SSG_Tables_Loaded);
}

TEST_F(Superspace_Database, ReadsTheWholeDatabase) {
  Write(Small_Database());
  bool ok = false;
  std::string mess;
  Load_SSG_Database(dir.string(), ok, mess);
  ASSERT_TRUE(ok) << mess;
  const SSG_Tables_Type& t = SSG_Tables;
  EXPECT_EQ(t.Num_Groups, 2);
  // Here the positions are worked out from the data file, so they are 5 and 10 and not the 1 and 5
  // of the position file.
  EXPECT_EQ(t.Class_Pos[0], 5);  // the line before each double-quote line
  EXPECT_EQ(t.Class_Pos[1], 10);
  EXPECT_EQ(t.Group_Pos[0], 2528);
  EXPECT_EQ(t.Group_Ncond[1], 1);
  // The condition is a 4 x 4 matrix followed by a vector of five numbers; unlike the load of a
  // single group, this one reads conditions.
  EXPECT_EQ(t.Group_Cond_Mat[1].size(), 16U);
  EXPECT_EQ(t.Group_Cond_Vec[1], (std::vector<std::int32_t>{2, 0, 0, 0, 1}));
  EXPECT_TRUE(SSG_Tables_Loaded);
}

TEST_F(Superspace_Database, MissingFilesNameTheirPath) {
  bool ok = true;
  EXPECT_EQ(Load(1, ok), "Error opening the database file: " + (dir / "ssg_datafile.txt").string() + " (" + orvl::Kestrane_Note() + ")");
  EXPECT_FALSE(ok);
  // With the data file present, the next failure must name the position file, which shows the
  // order in which the two are opened.
  Write("ssg_datafile.txt", Small_Database().data);
  EXPECT_EQ(Load(1, ok), "Error opening the database file: " + (dir / "class+group_pos.txt").string() + " (" + orvl::Kestrane_Note() + ")");
  // A folder typed with a trailing separator gets no second one.
  std::string mess;
  Load_SSG_Database(dir.string() + "/nowhere/", ok, mess);
  EXPECT_EQ(mess, "Error opening the database file: " + (dir / "nowhere/ssg_datafile.txt").string() + " (" + orvl::Kestrane_Note() + ")");
}

TEST_F(Superspace_Database, AGroupAtTheWrongPositionGivesBothNumbers) {
  Db_Text t = Small_Database();
  // Replaces the position of group 2 with that of group 1. The reader then finds group 1 at that
  // line, and the message gives the requested number first and the found one second.
  t.pos[3] = "2528 2528" + t.pos[3].substr(t.pos[3].find(' ', 5));
  Write(t);
  bool ok = true;
  EXPECT_EQ(Load(2, ok), "Error in ssg_datafile @reading group#:     2    1");
  EXPECT_FALSE(ok);
}

TEST_F(Superspace_Database, MalformedOrTruncatedFilesAreRefusedWithTheirLine) {
  const std::string data = (dir / "ssg_datafile.txt").string();
  struct Case {
    int line;  // 0-based line of the data file to replace
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {3, "400", data + ", line 4: count of Bravais classes 400 out of 1..322"},
      {4, "1 4 5 6 1 7", data + ", line 5: number of modulation vectors 4 out of 1..3 of Bravais class 1"},
      {7, "17", data + ", line 8: centring count 17 out of 1..16 of Bravais class 1"},
      {7, "x", data + ", line 8: unreadable centring count of Bravais class 1"},
      {2534, "49", data + ", line 2535: operator count 49 out of 1..48 of group 2"},
      {2532, "2 4 9 2", data + ", line 2533: Bravais class 9 not in the data base of group 2"},
      {15, "0 0 0 0 1 1 1 0 0 0", data + ", line 16: zero denominator of centring vector 2 of Bravais class 2"},
  };
  for (const auto& c : cases) {
    Db_Text t = Small_Database();
    t.data[static_cast<std::size_t>(c.line)] = c.text;
    Write(t);
    bool ok = true;
    EXPECT_EQ(Load(2, ok), "Error in " + c.message) << c.text;
    EXPECT_FALSE(ok);
    Release_SSG_Tables();
  }
  // The file ends inside the operators of group 2.
  Db_Text t = Small_Database();
  t.data.resize(2536);
  Write(t);
  bool ok = true;
  EXPECT_EQ(Load(2, ok), "Error in " + data + ", line 2536: unreadable operators of group 2");
  // Too few group positions.
  t = Small_Database();
  t.pos.resize(3);
  Write(t);
  EXPECT_EQ(Load(2, ok), "Error in " + (dir / "class+group_pos.txt").string() +
                             ", line 4: missing or unreadable line positions");
  // A whole data base that ends before the end of the class section.
  t.data.resize(100);
  Write(t);
  std::string mess;
  Load_SSG_Database(dir.string(), ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(mess, "Error in " + data + ": the file ends before line 2526 (end of the class section)");
}

TEST_F(Superspace_Database, GroupNumbersOutsideTheDatabaseAreRefused) {
  Write(Small_Database());
  // 16698 is one above the upper limit. The limit is the fixed size of the position table, not the
  // two groups of the fixture.
  for (std::int32_t num : {0, -3, 16698}) {
    bool ok = true;
    EXPECT_EQ(Load(num, ok), "Error in ssg_datafile: group number " + std::to_string(num) + " out of 1..16697");
    EXPECT_FALSE(ok);
  }
}

// Group 3 of the fixture: P-1 in a centred class, the inversion off the origin by
// (1/2,0,0,0), written in eighths.
Db_Text Database_With_Shifted_Centre() {
  Db_Text t = Small_Database();
  t.data[3] = "2";
  t.data[2526] = "3";
  const auto group3_line = static_cast<int>(t.data.size()) + 1;
  t.data.insert(t.data.end(), {"3 0 2 2", "\"2.1.2.2\" \"P-1\"", "2",
                               "8 0 0 0 0  0 8 0 0 0  0 0 8 0 0  0 0 0 8 0  0 0 0 0 8",
                               "-8 0 0 0 0  0 -8 0 0 0  0 0 -8 0 0  0 0 0 -8 0  4 0 0 0 8", "0"});
  // Finds the end of the second position, then replaces the third entry, a filler 0, with the new
  // line number. The list therefore keeps its full length of 16697 entries.
  const std::size_t third = t.pos[3].find(' ', t.pos[3].find(' ') + 1);
  t.pos[3] = t.pos[3].substr(0, third) + " " + std::to_string(group3_line) + t.pos[3].substr(t.pos[3].find(' ', third + 1));
  return t;
}

std::vector<std::string> Symbols(const SUPERSPACEGROUP_TYPE& g) {
  std::vector<std::string> s;
  for (const auto& x : g.Op_Symb) s.push_back(orvl::Trim_Text(x));
  return s;
}

TEST_F(Superspace_Database, BuildsACentredGroupWithItsCentringOperators) {
  Write(Small_Database());
  Clear_Superspace_Groups_Error();
  ESSGROUP_TYPE g;
  bool ok = false;
  std::string mess;
  Set_SSG_From_Database(dir.string(), 2, g, ok, mess);
  ASSERT_TRUE(ok) << mess;
  EXPECT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
  EXPECT_FALSE(SSG_Tables_Loaded);  // released after the group was built
  EXPECT_EQ(g.Op_Dim, 5);
  EXPECT_EQ(g.Num_Q_Vectors, 1);
  // Two operators of the group times two centring vectors of the class make 4. The reduced set has
  // just the identity, since the inversion is represented by Centred. The operator list puts the
  // uncentred pair first and repeats it with (1/2,1/2,0,0) added.
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Num_Lat, 1);
  EXPECT_EQ(g.Lattice_Symbol[0], 'C');
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.NumOps, 1);
  EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), "Centrosymmetric with centre at origin");
  // The parent symbol is the part of the group symbol before the bracket: C-1(abg) gives C-1.
  EXPECT_EQ(orvl::Trim_Text(g.Parent_Group_Symbol), "C-1");
  EXPECT_EQ(orvl::Trim_Text(g.SSG_Symbol), "C-1(abg)");
  EXPECT_EQ(orvl::Trim_Text(g.Bravais_Class_Symbol), "C(00g)");
  EXPECT_EQ(orvl::Trim_Text(g.SSG_Number_Label), "2.1.2.1");
  EXPECT_EQ(orvl::Trim_Text(g.Transf_From_Parent), "a,b,c;0,0,0");
  EXPECT_EQ(g.Parent_Group_Number, 2);
  EXPECT_EQ(g.Bravais_Class_Number, 2);
  EXPECT_EQ(g.Q_Vectors.Rows, 3);
  EXPECT_EQ(g.Q_Vectors.Columns, 1);
  EXPECT_EQ(Symbols(g), (std::vector<std::string>{"x,y,z,t", "-x,-y,-z,-t", "x+1/2,y+1/2,z,t",
                                                 "-x+1/2,-y+1/2,-z,-t"}));
}

TEST_F(Superspace_Database, APrimitiveSymbolInACentredClassGetsLatticeZ) {
  Write(Database_With_Shifted_Centre());
  Clear_Superspace_Groups_Error();
  SUPERSPACEGROUP_TYPE g;
  bool ok = false;
  std::string mess;
  // The trailing words must not disturb the choice of letters: the operators below are still
  // written in x1, x2, x3, x4.
  Set_SSG_From_Database(dir.string(), 3, g, ok, mess, "x1x2x3         cut off after 15 characters");
  ASSERT_TRUE(ok) << mess;
  // The symbol begins with P although the class has a centring vector, so the lattice letter
  // becomes Z.
  EXPECT_EQ(g.Lattice_Symbol[0], 'Z');
  EXPECT_EQ(g.Centred, 0);
  // The translation is stored as 4 over the common divisor 8, which is 1/2, and the centre lies at
  // half of it.
  EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), "Centrosymmetric with centre at : 1/4,0,0,0");
  // P-1 has no bracketed part, and the parent symbol then stays blank, unlike that of group 2.
  EXPECT_EQ(orvl::Trim_Text(g.Parent_Group_Symbol), "");
  EXPECT_EQ(Symbols(g)[1], "-x1+1/2,-x2,-x3,-x4");
}

TEST_F(Superspace_Database, TheDatabaseRouteFailsCleanlyWithoutItsFiles) {
  Clear_Superspace_Groups_Error();
  SUPERSPACEGROUP_TYPE g;
  // A stale value; the failed call must reset the record, so it reads 0 afterwards.
  g.Multip = 7;
  bool ok = true;
  std::string mess;
  Set_SSG_From_Database(dir.string(), 1, g, ok, mess);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Superspace_Groups_Error());
  const std::string expected =
      "Error opening the database file: " + (dir / "ssg_datafile.txt").string() + " (" + orvl::Kestrane_Note() + ")";
  // The stored text holds 180 characters, and a long temporary path can exceed that, so the
  // expected text is cut the same way.
  EXPECT_EQ(orvl::Trim_Text(Superspace_Groups_Error_Text()), expected.substr(0, 180));
  EXPECT_EQ(g.Multip, 0);
  EXPECT_FALSE(SSG_Tables_Loaded);
  Clear_Superspace_Groups_Error();
}

TEST_F(Superspace_Database, AWholeLoadedDatabaseIsUsedWithoutReading) {
  Write(Small_Database());
  bool ok = false;
  std::string mess;
  Load_SSG_Database(dir.string(), ok, mess);
  ASSERT_TRUE(ok);
  // With the files gone, the group can come only from the tables in memory.
  fs::remove_all(dir);
  fs::create_directories(dir);
  Clear_Superspace_Groups_Error();
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Database(dir.string(), 1, g, ok, mess);
  EXPECT_FALSE(Superspace_Groups_Error());
  EXPECT_EQ(g.Multip, 1);
  EXPECT_EQ(g.Lattice_Symbol[0], 'P');
  EXPECT_EQ(orvl::Trim_Text(g.Centrosymmetry), "Acentric");
  // Tables loaded as a whole stay loaded after a group is built, whereas those read for a single
  // group are released.
  EXPECT_TRUE(SSG_Tables_Loaded);
  // Group 3 lies within the general limit but not among the two loaded groups, so the call must
  // fail.
  Set_SSG_From_Database(dir.string(), 3, g, ok, mess);
  EXPECT_TRUE(Superspace_Groups_Error());
  Clear_Superspace_Groups_Error();
}

}  // namespace
}  // namespace ks
