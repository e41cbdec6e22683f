// The charge-flipping and EDMA inputs of the first phase, and the text replacement they use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refinement/dims/read_state.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/charge_flipping.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/export/tests/solution_inputs_fixture.hpp"

namespace {

using namespace ks;
using ks::solution_test::Lines_Of_File;

// The text behaves as a field of fixed width: each expected string is as long as its input, so
// longer replacements push the tail out and shorter content is followed by blanks.
TEST(ReplaceText, KeepsLengthAndEndsWhenReplacementHoldsTheSearch) {
  struct Case {
    std::string Text, Search, Replacement, Expected;
  };
  // In the first case two commas become two blanks each, so 15 characters grow to 17 and the last
  // two blanks are dropped. In the second, a,b,c grows from 5 to 7 and loses the blank and the c
  // at its end.
  const std::vector<Case> cases = {
      {"-x+1/2,y,-z    ", ",", "  ", "-x+1/2  y  -z  "},
      {"a,b,c", ",", "  ", "a  b "},          // cut to the length of the text
      {"a,b   ", ",", ",,", "a,,b  "},        // the replacement holds the search: inserted once
      {"x y z ", ",", "  ", "x y z "},        // nothing to replace
      {"ab    ", "", "  ", "ab    "},
  };
  for (const Case& c : cases) {
    // REPLACE_TEXT changes its argument in place, so it works on a copy and the message can still
    // show the input.
    std::string t = c.Text;
    REPLACE_TEXT(t, c.Search, c.Replacement);
    EXPECT_EQ(t, c.Expected) << c.Text;
  }
}

// Builds on the shared solution fixture and adds a title, the charge-flipping request and a
// primitive monoclinic phase 1. A test that needs another lattice calls Set_Phase again, which
// replaces this one before the writer runs.
class ChargeFlipping : public ks::solution_test::Solution_Test {
 protected:
  void SetUp() override {
    Solution_Test::SetUp();
    // The leading COMM does not reach the output: the title line expected below is "title Hematite
    // test".
    run.Model.RUN_ITEMS.Title = "COMMHematite test";
    // The patterns ask for the inputs of charge flipping.
    for (int p = 1; p <= 2; ++p) run.Model.Pattern_Data_Set(p).Items.Fou = Fourier_Output::Charge_Flipping;
    Set_Phase(1, "P 1 21/c 1", {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
  }
};

TEST_F(ChargeFlipping, SuperflipInputOfAPrimitiveCentricGroup) {
  run.Model.NATM(1) = 3;
  Set_Atom(1, "Fe1", 1, 0.5f);     // Cen 2 x L 1 x Nsym 2 x 0.5 = 2 atoms per cell
  Set_Atom(2, "O1", 2, 0.99975f);  // 3.999 -> 3
  // Fe2 shares species 1 with Fe1, so their 2 + 2 atoms are summed to the single entry Fe4.
  Set_Atom(3, "Fe2", 1, 0.5f);
  Set_Species(1, "FE", 0.0f, 0.0f);
  Set_Species(2, "O3-", 0.0f, 0.0f);
  WRITE_SUPERFLIP_INPUT(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto l = Lines_Of_File(dir_ / "abc.spf");
  // The size is asserted first because the fixed indices below would read past the end of a
  // shorter file.
  ASSERT_EQ(l.size(), 49u);
  EXPECT_EQ(l[0], "# Superflip input file from Kestrane");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "title Hematite test");
  EXPECT_EQ(l[14], "voxel  AUTO");
  EXPECT_EQ(l[15], "cell     5.0000    6.0000    7.0000   90.0000  100.0000   90.0000");
  EXPECT_EQ(l[17], "# Space group  P 1 21/c 1");
  EXPECT_EQ(l[19], "symmetry");
  // Operators are padded with blanks to 48 columns: 7 characters of x  y  z plus 41 blanks. The
  // commas of the symbol have become two blanks each.
  EXPECT_EQ(l[20], std::string("x  y  z") + std::string(41, ' '));
  EXPECT_EQ(l[21].substr(0, 16), "-x  y+1/2  -z+1/");
  EXPECT_EQ(l[21].size(), 48u);
  EXPECT_EQ(l[24], "endsymmetry");
  EXPECT_EQ(l[28], "derivesymmetry yes");
  EXPECT_EQ(l[36], "composition   Fe4  O3-3");  // O3- with 3.999 atoms
  EXPECT_EQ(l[39], "convergencemode normal       0.80");
  EXPECT_EQ(l[46], "dataformat shelx");
  EXPECT_EQ(l[47], "fbegin  abc.fou");
  EXPECT_EQ(l[48], "endf");
}

TEST_F(ChargeFlipping, EdmaInputWithoutAtomsAndCentredLattice) {
  Set_Phase(1, "F m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  WRITE_EDMA_INPUT(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto l = Lines_Of_File(dir_ / "edma.input");
  const std::size_t ops = static_cast<std::size_t>(run.Model.Phase_Data_Set(1).Space_Group.Multiplicity);
  ASSERT_EQ(ops, 192u);
  // 19 lines come before the operators and endsymmetry comes after them, so the file grows by one
  // line per operator and ends at 212 lines here.
  ASSERT_EQ(l.size(), 20 + ops);
  EXPECT_EQ(l[0], "# EDMA input file from Kestrane");
  EXPECT_EQ(l[5], "inputfile superflip.xplor");
  // With no atoms there is no content to sum, and the composition line stays a commented example.
  EXPECT_EQ(l[9], "#composition C62 H46 N14 (cell content !)");
  EXPECT_EQ(l[10], "numberofatoms composition");
  EXPECT_EQ(l[11], "plimit 1.5 sigma");
  EXPECT_EQ(l[13], "# keywords describing crystallographic data");
  EXPECT_EQ(l[14].substr(0, 15), "cell     4.0000");
  EXPECT_EQ(l[16], "# Space group  F m -3 m");
  EXPECT_EQ(l[18], "symmetry");
  EXPECT_EQ(l.back(), "endsymmetry");
}

TEST_F(ChargeFlipping, CompositionBeyondOldLimits) {
  // Twenty species and a composition far beyond 80 characters are written whole; F lattice
  // counts four points, and a one-letter lower-case name is written in upper case.
  Set_Phase(1, "F m -3 m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  const int n = 20;
  run.Model.NATM(1) = n;
  std::string expected = "composition ";
  for (int s = 1; s <= n; ++s) {
    const std::string name = s == 1 ? "c" : "X" + std::to_string(s);
    Set_Species(s, name, 0.0f, 0.0f);
    // An occupancy of 1/48 gives 192 x 1/48 = 4 atoms per cell, hence the 4 after every name in
    // the expected line.
    Set_Atom(s, "A" + std::to_string(s), s, 1.0f / 48.0f);
    expected += "  " + (s == 1 ? std::string("C") : "X" + std::to_string(s)) + "4";
  }
  // Guards the test itself: 92 is the 12 characters of the keyword and its blank plus 80 of
  // composition. The line built here has 122.
  ASSERT_GT(expected.size(), 92u);
  WRITE_EDMA_INPUT(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  EXPECT_EQ(Lines_Of_File(dir_ / "edma.input")[9], expected);
}

TEST_F(ChargeFlipping, LongOperatorSymbolIsWrittenWhole) {
  auto& g = run.Model.Phase_Data_Set(1).Space_Group;
  // The multiplicity must agree with Op_Texts, which now holds a single operator.
  g.Multiplicity = 1;
  g.Op_Texts = {"x+1/2-y+1/3-z+1/4,-x+2/3+y+1/5+z,x-y+z+1/2+1/3+1/4+1/6"};
  WRITE_SUPERFLIP_INPUT(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  const auto l = Lines_Of_File(dir_ / "abc.spf");
  // The result has 56 characters, more than the 48 to which short operators are padded, so the
  // padding must not cut.
  EXPECT_EQ(l[20], "x+1/2-y+1/3-z+1/4  -x+2/3+y+1/5+z  x-y+z+1/2+1/3+1/4+1/6");
}

TEST_F(ChargeFlipping, ReflectionFileNamedWithoutPatternSuffix) {
  // Even with several patterns and pattern 2 requested, fbegin must name abc.fou without a pattern
  // number.
  run.Main.MULTI_PATTERN_NAMING = true;
  run.Model.NPATTERNS = 2;
  WRITE_SUPERFLIP_INPUT(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 2);
  const auto l = Lines_Of_File(dir_ / "abc.spf");
  // Needed before back() and size() - 2, which are undefined or wrap around on an empty list.
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), "endf");
  EXPECT_EQ(l[l.size() - 2], "fbegin  abc.fou");
}

TEST_F(ChargeFlipping, UnwritableFileEndsWithTheOpenersMessage) {
  // The folder in this path is not created by the test, so opening fails. The error must arrive in
  // run.Read together with the path that was tried.
  CODEFIL(run.Model, run.Main, 0) = (dir_ / "missing" / "abc").string();
  WRITE_SUPERFLIP_INPUT(run.Model, run.Messages, run.Read, run.Structure_Factors, run.Export, run.Main, 1);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("Error opening file"), std::string::npos) << run.Read.PCR_Error_Text;
  EXPECT_NE(run.Read.PCR_Error_Text.find("missing/abc.spf"), std::string::npos) << run.Read.PCR_Error_Text;
}

}  // namespace
