// Tests of the report of a superspace group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "refinement/superspace/tests/rational_groups_test_support.hpp"

namespace ks {
namespace {

// Checks the written report of a superspace group line by line, once in the long form with
// modulation vectors and once in the short form without. Report passes Write_SSG_Info to Captured,
// which supplies the output unit and gives back the lines. Both tests first build their group from
// keyword lines and assert that no error was raised, since later checks index lines by position.
std::vector<std::string> Report(const SUPERSPACEGROUP_TYPE& g, bool long_form, bool matrix_symbols,
                                const MODULATION_VECTORS_TYPE* m) {
  return Captured([&](int unit) { Write_SSG_Info(g, unit, long_form, matrix_symbols, m); });
}

TEST(Superspace_Report, ACentredGroupWithItsVectorsIsListedToTheCharacter) {
  Clear_Superspace_Groups_Error();
  SUPERSPACEGROUP_TYPE g;
  MODULATION_VECTORS_TYPE m;
  // The first two generators are translations whose sum gives a third, 1/2 1/2 1/2 1/2. With the
  // identity that makes 4 translations, which the inversion doubles to the multiplicity of 8.
  Set_SSG_From_Keywords("", {"DIMD 1", "N_QC 2", "KVEC 0 0 0.3145 2 0.75", "Q_COEFF", "1", "2",
                             "GENR x1+1/2,x2+1/2,x3,x4", "GENR x1,x2,x3+1/2,x4+1/2", "GENR -x1+1/2,-x2,-x3,-x4"},
                        g, nullptr, &m);
  ASSERT_FALSE(Superspace_Groups_Error()) << Superspace_Groups_Error_Text();
  // Each centre coordinate fills 81 characters, so a 0 takes these 80 blanks and 1/4 takes 78. The
  // 1/4 is half the inversion's translation of 1/2.
  const std::string pad81(80, ' ');
  const std::vector<std::string> expected = {
      "",
      "        Information on SuperSpace Group: ",
      "        ------------------------------- ",
      "",
      " =>   Number of Space group: ",
      " => SuperSpace Group Symbol: ",
      " =>    Bravais Class Symbol: ",
      " =>      Parent Space Group: ",
      " =>             Point group: -1",
      "                 Laue class: -1",
      " =>           Magnetic Type:   1",
      " =>          Centrosymmetry: Centrosymmetric",
      " =>         Bravais Lattice:   Z",  // c/2 with the satellite index: no 3-D letter
      " => Number of  Parent Group:   0",
      " => Number of Bravais Class:   0",
      " => Number of q-vectors (d):   1",
      " =>   # of Centring Vectors:   3",
      " => # Anti-Centring Vectors:   0",
      " =>  Reduced Number of S.O.:   1",
      " =>    General multiplicity:   8",
      " =>               Centre at: 1/4" + std::string(78, ' '),
      "0" + pad81 + "0" + pad81,
      "0" + pad81,
      " => List Modulation vectors:   1",
      "    n      kx        ky        kz     nharm   sintl-max",
      "    1   0.00000   0.00000   0.31450       2     0.75000",
      " => List of q_coefficients (Harmonics):   2",
      "    q_01  [ 1 ]",
      "    q_02  [ 2 ]",
      " ",
      " =>        Centring vectors:   3",
  };
  const std::vector<std::string> lines = Report(g, true, false, &m);
  ASSERT_GE(lines.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // Vectors go two to a line in 50 characters each; the odd third one has its line padded to 100.
  EXPECT_EQ(lines[expected.size()],
            orvl::Pad_Text(" => Latt( 1): 1/2 1/2 0 0", 50) + orvl::Pad_Text(" => Latt( 2): 0 0 1/2 1/2", 50));
  EXPECT_EQ(lines[expected.size() + 1], orvl::Pad_Text(" => Latt( 3): 1/2 1/2 1/2 1/2", 100));
  ASSERT_EQ(lines.size(), expected.size() + 2 + 8);
  EXPECT_EQ(lines[expected.size() + 2], "  Operator #   1  " + orvl::Trim_Text(g.Op_Symb[0]));
  EXPECT_EQ(lines.back(), "  Operator #   8  " + orvl::Trim_Text(g.Op_Symb[7]));
}

TEST(Superspace_Report, TheShortFormStopsAtTheReducedSet) {
  SUPERSPACEGROUP_TYPE g;
  Clear_Superspace_Groups_Error();
  // These close to 4 operators, and the short form lists only the 2 left once the centring is
  // factored out.
  Set_SSG_From_Keywords("", {"GENR -x1,-x2,x3,x4+1/2", "GENR x1+1/2,x2+1/2,x3,x4"}, g);
  ASSERT_FALSE(Superspace_Groups_Error());
  // A non-standard setting adds two transformation lines at indexes 10 and 11, so the centring
  // count moves from index 16 in the long report to 18 here.
  g.Standard_Setting = false;
  g.Transf_From_Parent = orvl::Pad_Text("a,b,c;0,0,0", SSG_Transformation_Length);
  // A negative count must print as 0, with no vector lines after the 22 heading lines.
  g.Num_Lat = -1;
  const std::vector<std::string> lines = Report(g, false, true, nullptr);
  ASSERT_EQ(lines.size(), 22U + 2U);
  EXPECT_EQ(lines[10], " =>     Transf. from Parent: a,b,c;0,0,0");
  EXPECT_EQ(lines[11], " =>     Transf. to Standard: ");
  EXPECT_EQ(lines[18], " =>   # of Centring Vectors:   0");
  EXPECT_EQ(lines[22], "  Operator #   1  x1,x2,x3,x4,1");
  EXPECT_EQ(lines[23], "  Operator #   2  -x1,-x2,x3,x4+1/2,1");
}

}  // namespace
}  // namespace ks
