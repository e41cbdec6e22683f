// Tests of the magnetic space-group report: the header lines, the centring and
// anti-centring vector layout, the paramagnetic note, the centre line and the
// operator lines with primed symbols.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/magnetic/magnetic_space_group_report.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/tests/scratch_root.hpp"

using namespace orvl;

namespace {

// The report goes through a real unit and comes back as whole lines, so the expectations see the
// exact layout, trailing blanks included. `all` is handed on to the writer: false asks for the
// reduced set of operators, true for the list of all of them.
std::vector<std::string> Report(const Magnetic_Space_Group_Type& g, bool all) {
  // One file per test and process: ctest runs the tests of this file side by side.
  const std::string path = scratch_root::Scratch_Root().string() + "/magnetic_report_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           std::to_string(::getpid()) + ".txt";
  const int32_t unit = Find_Free_Unit_Number();
  EXPECT_EQ(Open_Unit(unit, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Write_MagSpaceGroup_Info(g, unit, all);
  // The unit has to be closed before the stream below opens the same path; lines still held in the
  // unit's buffer would otherwise be lacking from what is read back.
  Close_Unit(unit);
  std::vector<std::string> lines;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}

/// A magnetic group made from a space group: moments as axial vectors, the operators
/// of the second half of the reduced set primed.
Magnetic_Space_Group_Type From_Space_Group(const std::string& symbol) {
  // The space group supplies the lattice vectors, the counts and the operators. The labels and
  // numbers below are fixed texts, the same for whichever symbol is passed, so the F m m m test
  // carries R-3' in its header too; a test sets afterwards the fields it wants different.
  Space_Group_Type s;
  Set_SpaceGroup(symbol, s);
  Magnetic_Space_Group_Type g;
  g.Shubnikov_Number = 7;
  g.BNS_Number = "148.19";
  g.OG_Number = "148.3.1247";
  g.BNS_Symbol = "R-3'";
  g.OG_Symbol = "R-3'";
  g.Mag_Point_Group = "-3'";
  g.Group_Kind = 3;
  g.Parent_Number = 148;
  g.Parent_Symbol = "R -3";
  g.Trn_To_Standard = "a,b,c;0,0,0";
  g.Crystal_System = "Trigonal";
  g.Lattice_Type = "R";
  g.Lattice_Symbol = "R";
  g.N_Lattice_Vectors = s.Num_Lattice;
  g.Lattice_Vectors = s.Centring_Vectors;
  g.Centrosymmetry_Text = "Centrosymmetric, -1@the origin";
  g.Centred = 2;
  g.N_Reduced_Ops = s.Num_Ops;
  g.Multiplicity = s.Multiplicity;
  g.N_Generators = s.Num_Generators;
  g.Sym_Ops = s.Sym_Ops;
  g.Sym_Op_Texts = s.Op_Texts;
  for (const auto& op : s.Sym_Ops) {
    MSym_Op_Type m;
    // A moment is an axial vector: it turns with det(R) R, not with R. For the inversion R is -I
    // and det(R) is -1, so its moment part is I, while a proper rotation keeps R as it is.
    const int32_t d = Rotation_Type(op.Rotation) < 0 ? -1 : 1;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) m.Rot[i][j] = d * op.Rotation[i][j];
    // Each operator leaves here unprimed. A test that wants a primed one sets its Phase to -1
    // later, and negates Rot as well where the moment part has to follow.
    m.Phase = 1.0f;
    g.MSym_Ops.push_back(m);
  }
  return g;
}

// Finds the first line that starts with `start`; rfind with position 0 can match at the beginning
// only. The size of the list stands for "not found", so the tests expect an index below the size
// for a line that must be there and one equal to it for a line that must not.
std::size_t Index_Of(const std::vector<std::string>& lines, const std::string& start) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  return lines.size();
}

TEST(MagneticSpaceGroupReport, HeaderAndReducedSet) {
  // On the hexagonal axes this group has 3 reduced operators, 3 centring translations and the
  // inversion: 3 x 3 x 2 = 18, the multiplicity expected in the header. Index 3 is therefore the
  // first operator after the reduced set, which this report does not list.
  Magnetic_Space_Group_Type g = From_Space_Group("R -3");
  // The inversion primed: -1' with its moment part unchanged.
  g.MSym_Ops[3].Phase = -1.0f;
  for (auto& row : g.MSym_Ops[3].Rot)
    for (auto& e : row) e = -e;
  const auto lines = Report(g, false);
  const std::vector<std::string> head = {
      "",
      "",
      "        Information on Magnetic Space Group: ",
      "        ------------------------------------ ",
      "",
      " =>              Shubnikov Number:    7",
      " =>                    BNS Number: 148.19",
      " =>                     OG Number: 148.3.1247",
      " =>                    BNS Symbol: R-3'",
      " =>                     OG Symbol: R-3'",
      " =>        Type of Magnetic group:   3",
      " =>           Parent group number: 148",
      " =>           Parent group Symbol: R -3",
      " =>   Magnetic point group Symbol: -3'",
      " =>    Transformation   to parent: ",
      " =>    Transformation from parent: ",
      " =>    Transformation to standard: a,b,c;0,0,0",
      " =>  Transformation from standard: ",
      " =>                Crystal system: Trigonal    ",
      " =>                  Lattice type: R  ",
      " =>           Lattice type Symbol: R   ",
      " =>    Number of centring vectors:   2",
      " =>   Number of anti-translations:   0",
      " => Number of reduced set of S.O.:   3",
      " =>         General Multiplicitiy:  18",
      " =>                       Centred:   2",
      " =>                Centrosymmetry: " + std::string("Centrosymmetric, -1@the origin") + std::string(50, ' '),
      " =>        Generators (exc. -1&L):   1",
      " => Centring vectors:  2",
  };
  ASSERT_GE(lines.size(), head.size());
  // Whole lines are compared, so the padding counts: Trigonal is filled to 12 characters, and the
  // 30 characters of the centrosymmetry text are followed by 50 blanks to make 80.
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
  // Three centring translations: vectors 1 and 2 on one line, then a blank line.
  const std::size_t c = head.size();
  EXPECT_EQ(lines[c], " => Latt( 1): (2/3,1/3,1/3)                        => Latt( 2): (1/3,2/3,2/3)                       ");
  EXPECT_EQ(lines[c + 1], std::string(100, ' '));
  EXPECT_EQ(lines[c + 2], "");
  EXPECT_EQ(lines[c + 3], " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
  EXPECT_EQ(lines[c + 4], "");
  EXPECT_EQ(lines[c + 5], " => SYMM(  1): x,y,z mx,my,mz +1" + std::string(27, ' ') + "Symbol: 1");
  EXPECT_EQ(lines[c + 7], " => SYMM(  3): -x+y,-x,z -mx+my,-mx,mz +1" + std::string(18, ' ') + "Symbol: 3- 0,0,z");
  // Two heading lines and three operators end the report, at c + 3 to c + 7; an equal size shows
  // that nothing follows them.
  EXPECT_EQ(lines.size(), c + 8);
  // Neither note is due here, with Centred 2 and Group_Kind 3. The next test sets 0 and 2 and
  // expects both.
  EXPECT_EQ(Index_Of(lines, " =>                     Centre at:"), lines.size());
  EXPECT_EQ(Index_Of(lines, " =>  This is a Paramagnetic"), lines.size());
}

TEST(MagneticSpaceGroupReport, AllOperatorsAntiTranslationsAndNotes) {
  Magnetic_Space_Group_Type g = From_Space_Group("F m m m");
  g.Group_Kind = 2;
  g.Centred = 0;
  g.Centre_Coord = {0.25f, 0.25f, 0.25f};
  g.N_Anti_Lattice_Vectors = 1;
  g.Anti_Lattice_Vectors = {{0, 0, 0.5f}};
  // Operator 2 primed: the prime follows the first word of its symbol.
  g.MSym_Ops[1].Phase = -1.0f;
  const auto lines = Report(g, true);
  EXPECT_LT(Index_Of(lines, " =>                     Centre at: (1/4,1/4,1/4)"), lines.size());
  const std::size_t p = Index_Of(lines, " =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with TimeReversal = +1");
  ASSERT_LT(p, lines.size());
  EXPECT_EQ(lines[p - 1], "");
  // Four centring translations: two lines and no blank line after them.
  const std::size_t c = Index_Of(lines, " => Centring vectors:  3");
  ASSERT_LT(c + 3, lines.size());
  EXPECT_EQ(lines[c + 2].substr(0, 25), " => Latt( 3): (0,1/2,1/2)");
  EXPECT_EQ(lines[c + 3], "");
  EXPECT_EQ(lines[c + 4], " => Anti-Centring vectors:  1");
  EXPECT_EQ(lines[c + 5].substr(0, 26), " => aLatt( 1): (0,0,1/2)  ");
  const std::size_t h = Index_Of(lines, " => List of all Symmetry Operators and Symmetry Symbols");
  ASSERT_LT(h, lines.size());
  // F m m m has 8 operators times 4 centring translations, 32 in all, with one line each after the
  // heading and its blank line. Operator 1 stands at h + 2, so operator 2 is the line h + 3 looked
  // at below.
  EXPECT_EQ(lines.size(), h + 2 + 32);
  // The prime takes the place of the blank after the first word.
  EXPECT_EQ(lines[h + 3], " => SYMM(  2): x,-y,-z mx,-my,-mz +1" + std::string(23, ' ') + "Symbol: 2'x,0,0");
}

}  // namespace
