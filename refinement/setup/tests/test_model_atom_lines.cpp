// The listing lines under an atom: its extra parameter groups by N_t and the description of
// its density model and local frame, character for character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refinement/dims/model_items.hpp"
#include "refinement/setup/model_atom_lines.hpp"

namespace ks {
namespace {

// Makes an atom whose values tell their own position and checks the lines listed under it. Value i
// is 0.01 (i + 1), so a printed 0.13000 must come from index 12, and the three nonzero codes sit
// at the first index of the magnetic, beta and form-factor groups. N_t decides which groups are
// listed, the species name selects the density description after them, and an attached frame or
// shape record adds its own lines. These records are attached by pointer, so they must outlive the
// calls, and a change to one shows in the next listing.
Model_Atom_Listing_Type Atom(const std::string& typ, std::int32_t nt) {
  Model_Atom_Listing_Type a;
  a.Typ = typ;
  a.N_t = nt;
  for (std::size_t i = 0; i < a.Value.size(); ++i) a.Value[i] = 0.01f * static_cast<float>(i + 1);
  a.Code[5] = 11.0f;
  a.Code[12] = -21.0f;
  a.Code[18] = 31.5f;
  return a;
}

// Ends every line with a newline, the last one included, so the expected text must do the same; no
// lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// N_t = 5 lists the six betas from index 12 to 17, then five rows of seven form-factor values from
// index 18 to 52, printed as 0.19 to 0.53. The description names 32 coefficients, fewer than the
// 35 values listed.
TEST(ModelAtomLines, MultipoleAtomWithBetasAndAnAngleFrame) {
  Local_Frame_Type f;
  f.Angle = 45.0f;
  f.Axis = {0.0f, 0.0f, 1.0f};
  f.Radial = {4, 4, 3, 4, 5, 6};
  Model_Atom_Listing_Type a = Atom("MULT", 5);
  a.Frame = &f;
  const std::string want =
      "                 Betas:    0.13000   0.14000   0.15000   0.16000   0.17000   0.18000\n"
      "                 Codes:     -21.00      0.00      0.00      0.00      0.00      0.00\n"
      "                 Formf:    0.19000   0.20000   0.21000   0.22000   0.23000   0.24000   0.25000\n"
      "                 Codes:      31.50      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "                 Formf:    0.26000   0.27000   0.28000   0.29000   0.30000   0.31000   0.32000\n"
      "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "                 Formf:    0.33000   0.34000   0.35000   0.36000   0.37000   0.38000   0.39000\n"
      "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "                 Formf:    0.40000   0.41000   0.42000   0.43000   0.44000   0.45000   0.46000\n"
      "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "                 Formf:    0.47000   0.48000   0.49000   0.50000   0.51000   0.52000   0.53000\n"
      "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "   Scattering density approximated by multipolar development \n"
      "   List of 32 coefficients read:\n"
      "       A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)\n"
      "       Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)\n"
      "       A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)\n"
      "       Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)\n"
      "       A(41+),  A(41-), A(40+),  Zed(4)\n"
      "   Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):  4  4  3  4  5  6\n"
      "   Rotation to local cartesian axes: \n"
      "                -> Angle:  45.0000    -> Axis:   0.0000  0.0000  1.0000\n";
  EXPECT_EQ(Joined(Model_Atom_Lines(a)), want);
}

TEST(ModelAtomLines, OrbitalAtomsWithAFrameFromAtoms) {
  Local_Frame_Type f;
  f.From_Atoms = true;
  // The trailing blanks are there to be dropped: the last line expected below ends at O3.
  f.Info = "1 3 Cu1 O1 O2 O3   ";
  f.Radial = {0, 3, 0, 0, 0, 0};
  Model_Atom_Listing_Type a = Atom("DIPO", 4);
  a.Frame = &f;
  const std::vector<std::string> lines = Model_Atom_Lines(a);
  // Four lines for the two form-factor rows with their codes, four for the p-orbital and its
  // radial model, and two for the frame.
  ASSERT_EQ(lines.size(), 4u + 4u + 2u);
  EXPECT_EQ(lines[4], "   Scattering density from a p-orbital (l=1) ");
  EXPECT_EQ(lines[6], "       Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff");
  // This species takes its single radial number from the second entry of Radial, here 3; the first
  // entry is not printed.
  EXPECT_EQ(lines[7], "   Radial Model (n):  3");
  EXPECT_EQ(lines[8], "   Local cartesian axes obtained from the following info: ");
  EXPECT_EQ(lines[9], "   -> V1 V2  Atoms 1->4 : 1 3 Cu1 O1 O2 O3");
  // The atom still points to f, so the new numbers reach the next call without attaching the frame
  // again. DISP prints both entries, 2 and 1, one line further down than DIPO did.
  f.Radial = {2, 1, 0, 0, 0, 0};
  a.Typ = "DISP";
  EXPECT_EQ(Model_Atom_Lines(a)[8], "   Radial Model (np, ns):  2  1");
  a.Typ = "HXAP";
  EXPECT_EQ(Model_Atom_Lines(a)[8], "       Zeff");
}

// Each group takes a line of values and a line of codes, so the number of lines is even as long as
// no density model follows. N_t = 1 gives the magnetic group alone, index 5 to 11, and N_t = 0
// gives no lines.
TEST(ModelAtomLines, GroupsByNtAndNoModelForOtherSpecies) {
  const std::vector<std::string> mag = Model_Atom_Lines(Atom("FE3+", 1));
  ASSERT_EQ(mag.size(), 2u);
  EXPECT_EQ(mag[0], "                Mag Par    0.06000   0.07000   0.08000   0.09000   0.10000   0.11000   0.12000");
  EXPECT_EQ(mag[1], "                 Codes:      11.00      0.00      0.00      0.00      0.00      0.00      0.00");
  EXPECT_EQ(Model_Atom_Lines(Atom("FE3+", 3)).size(), 4u);
  EXPECT_TRUE(Model_Atom_Lines(Atom("FE3+", 0)).empty());
  EXPECT_EQ(Model_Atom_Lines(Atom("MUL", 4)).size(), 4u);  // "MUL " is no model: two Formf rows only
  EXPECT_EQ(Model_Atom_Lines(Atom("DIPO", 4)).size(), 4u + 3u);  // without its frame set: no radial model
}

// After the four form-factor lines come six more: the title with the number of terms, the heading
// of the matrix, its three rows and the indices. The kind decides how many indices each term
// shows: klj prints two and leaves out the third, ylmp prints all three.
TEST(ModelAtomLines, ShapeHarmonicsListTheirIndices) {
  Shape_Record_Type s;
  s.Kind = "klj";
  s.N_Terms = 2;
  s.Index[0] = {2, 1, 0};
  s.Index[1] = {4, 3, 0};
  s.Orientation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Model_Atom_Listing_Type a = Atom("SASH", 4);
  a.Shape = &s;
  const std::vector<std::string> lines = Model_Atom_Lines(a);
  ASSERT_EQ(lines.size(), 4u + 6u);
  EXPECT_EQ(lines[4], "Symmetry Adapted Spherical Harmonics: klj    Number of coefficients:   2");
  EXPECT_EQ(lines[5], "Transformation matrix to local cartesian axes: ");
  EXPECT_EQ(lines[6], "                   1.0000    0.0000    0.0000");
  EXPECT_EQ(lines[9], "Indices of Klj (l,j):   2  1    4  3  ");
  // Changing the kind in the attached record is enough; the same atom then lists the third index,
  // 0 for both terms.
  s.Kind = "ylmp";
  EXPECT_EQ(Model_Atom_Lines(a)[9], "Indices of ylmp (l,m,p):   2  1  0    4  3  0  ");
}

}  // namespace
}  // namespace ks
