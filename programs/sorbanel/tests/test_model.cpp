// The observed-data readers, the input file, the super-cells and pair tables, and the G(r)
// calculation: analytic fcc shells, the faults of the earlier forms built soundly, and the
// further numerics against the calculation and an analytic sine transform.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "library/formats/structure_files.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorbanel/tests/sorbanel_test_support.hpp"

namespace {

using namespace sorbanel;
using namespace sorbanel_test;

const std::string Nickel_Phase =
    "PHASE_ 1\nTITLE Nickel\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni Ni 0 0 0 0.45 1.0\n";

// Makes n rows at steps of 0.1 from r0. The value 2 + sin(r) never falls below 1, so it stays
// positive; three columns add a constant sigma of 0.05.
std::string Numbers(int n, int columns, double r0 = 1.0) {
  std::string t;
  for (int k = 0; k < n; ++k) {
    const double r = r0 + 0.1 * k;
    t += orvl::Fortran_Write("(f8.3,f10.4)", r, 2.0 + std::sin(r));
    if (columns == 3) t += "  0.05";
    t += "\n";
  }
  return t;
}

class Sorbanel_Readers : public Folder_Test {
 protected:
  // Only the file name is set in the pattern, so whatever else a test finds there was put in by
  // the reader.
  PDF_Pattern_Type Pattern_For(const std::string& name, const std::string& text) {
    Write_File(dir / name, text);
    PDF_Pattern_Type p;
    p.Datafile = (dir / name).string();
    return p;
  }
};

TEST_F(Sorbanel_Readers, XYSigmaKeepsItsPoints) {
  PDF_Pattern_Type three = Pattern_For("three.gr", "# header\n" + Numbers(40, 3));
  ASSERT_TRUE(Read_XYSigma_File(three));
  EXPECT_EQ(three.Npts, 40);
  EXPECT_FLOAT_EQ(three.Sigma[39], 0.05f);
  // Twenty points are refused with false where forty are accepted: too little data is an ordinary
  // failure here, not a Sorbanel_Stop.
  PDF_Pattern_Type short_file = Pattern_For("short.gr", "# header\n" + Numbers(20, 3));
  EXPECT_FALSE(Read_XYSigma_File(short_file));
  // Two columns behind a header: the header is skipped, not taken as the end of the data.
  PDF_Pattern_Type two = Pattern_For("two.gr", "# header\n! more\n" + Numbers(50, 2));
  ASSERT_TRUE(Read_XYSigma_File(two));
  EXPECT_EQ(two.Npts, 50);
  EXPECT_EQ(two.R.size(), 50u);
  // Without a sigma column the reader makes one as sqrt(G - c). The level c lies 1% of the data's
  // span below the lowest value, so the root is taken of a positive number even at the minimum.
  const float c = two.Gmin - 0.01f * (two.Gmax - two.Gmin);
  EXPECT_NEAR(two.Sigma[7], std::sqrt(two.Gobs[7] - c), 1e-6);
  PDF_Pattern_Type none = Pattern_For("none.gr", "# only a header\n");
  EXPECT_FALSE(Read_XYSigma_File(none));
}

TEST_F(Sorbanel_Readers, PDFguiHeaderAndRange) {
  std::string text;
  for (int l = 1; l < 30; ++l) text += "header line\n";
  text += "#### start data\n#L r G dr dG\n# comment\n";
  for (int k = 0; k < 68; ++k) text += orvl::Fortran_Write("(4f10.4)", 1.0 + 0.1 * k, 0.5, 0.0, 0.01) + "\n";
  PDF_Pattern_Type p = Pattern_For("a.gr", text);
  ASSERT_TRUE(Read_PDFgui_File(p, 0.0f, 100.0f));
  // Of the 68 points written, 64 are expected to be kept.
  EXPECT_EQ(p.Npts, 64);  // 100 - 30 - 6
  EXPECT_FLOAT_EQ(p.Sigma[0], 0.01f);
  PDF_Pattern_Type q = Pattern_For("b.gr", text);
  // The points lie at 1.0, 1.1, 1.2 and so on, so both limits fall on a point, and both are kept.
  ASSERT_TRUE(Read_PDFgui_File(q, 1.5f, 2.0f));
  EXPECT_FLOAT_EQ(q.R.front(), 1.5f);
  EXPECT_FLOAT_EQ(q.R.back(), 2.0f);
  PDF_Pattern_Type out = Pattern_For("c.gr", text);
  EXPECT_FALSE(Read_PDFgui_File(out, 50.0f, 60.0f));  // nothing in the range
}

TEST_F(Sorbanel_Readers, DataColumns) {
  // Two kinds of comment mark and an empty line stand before the data. The doubled tab in the rows
  // must not count as an empty column, so three columns are expected.
  std::string text = "# one\n! two\n\n";
  for (int k = 0; k < 200; ++k) text += "1.0\t2.0\t\t3.0\n";
  Write_File(dir / "t.dat", text);
  Data_Table_Type t;
  ASSERT_TRUE(Read_Data_Columns((dir / "t.dat").string(), t));
  EXPECT_EQ(t.Rows, 200);
  EXPECT_EQ(t.Columns, 3);
  // At counts rows and columns from 1, so this is the last value of the table.
  EXPECT_FLOAT_EQ(t.At(200, 3), 3.0f);
  Write_File(dir / "c.dat", "# only\n# comments\n");
  EXPECT_FALSE(Read_Data_Columns((dir / "c.dat").string(), t));
  PDF_Pattern_Type missing;
  missing.Datafile = (dir / "absent.dat").string();
  // A file that can't be opened throws, unlike a file without data, which returns false. FAIL is
  // reached only if no exception came, and the catch then checks the text of the message.
  try {
    Read_XYSigma_File(missing);
    FAIL();
  } catch (const Sorbanel_Stop& s) {
    EXPECT_NE(s.Lines[1].find("Error opening the file: "), std::string::npos);
  }
}

class Sorbanel_Input : public Folder_Test {};

// One job text covers given, missing and odd values together: the first pattern and phase are
// mostly complete, the second ones leave values out or give them wrongly, to show what the reader
// puts in their place.
TEST_F(Sorbanel_Input, PatternAndPhaseKeywords) {
  Sorbanel_Model_Type m;
  ASSERT_TRUE(Read_Job("job",
                       "PATTERN_1 0.3\nPDF_RANGE 1.0 0.02 10.0\nQMAX 25\nRADIATION neutrons\nPDFGETFILE x.gr ! c\n"
                       "PATTERN_\nPDF_RANGE 1.0 0 10.0\nQMAX 2.5\n"
                       "PHASE_ 1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni Ni 0 0 0 0 1.0\n"
                       "SPHSIZE 4.6 50(2)\nMODEL_SHARPF EXPONENT INTRA_DIST x\nDNS 5.0\nSUPCEL 2 2 2 n\n"
                       "PHASE_ 3\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni Ni 0 0 0 0.3 1.0\n"
                       "SUPCEL 2 2\nMODEL_SHARPF other\n",
                       m));
  ASSERT_EQ(m.N_Patterns, 2);
  // The second pattern gives no weight and counts as 1, and the weights are scaled to a sum of 1:
  // 0.3 / (0.3 + 1) = 0.231.
  EXPECT_FLOAT_EQ(m.Patterns[0].Weight, 0.3f / 1.3f);
  // Both ends count: (10.0 - 1.0) / 0.02 + 1 = 451.
  EXPECT_EQ(m.Patterns[0].Npts, 451);
  EXPECT_TRUE(m.Patterns[0].Qmax_On);
  EXPECT_EQ(m.Patterns[0].Radiation, 1);
  // The text from the exclamation mark on is a remark and must not end up in the file name.
  EXPECT_EQ(m.Patterns[0].Datafile, "x.gr");
  // The step was given as 0, which can't be divided by; the pattern still gets a finite grid.
  EXPECT_EQ(m.Patterns[1].Npts, 1991);
  // QMAX 2.5 leaves the cut-off switched off, while 25 in the first pattern switches it on.
  EXPECT_FALSE(m.Patterns[1].Qmax_On);
  ASSERT_EQ(m.N_Phases, 2);
  // The number after PHASE_ is an amount, not an index: 1 and 3 give 1 / (1 + 3) = 0.25 for the
  // first phase.
  EXPECT_FLOAT_EQ(m.Phases[0].Xfract, 0.25f);
  // The count 4.6 is rounded to 5, and 50(2) is read as the value 50 with a standard deviation of
  // 2.
  EXPECT_EQ(m.Phases[0].Nsize, 5);
  EXPECT_FLOAT_EQ(m.Phases[0].Size_Std, 2.0f);
  EXPECT_EQ(m.Sharp_Model[0], "EXPONENT");
  EXPECT_EQ(m.Sharp_Distances[0], 2);
  EXPECT_TRUE(m.Write_Sharp_Distances);
  // A model word that isn't known falls back to Factor, with distance class 4, and the job is
  // still read.
  EXPECT_EQ(m.Sharp_Model[1], "Factor");
  EXPECT_EQ(m.Sharp_Distances[1], 4);
  EXPECT_FLOAT_EQ(m.Phase_Atoms[0].Atoms[0].Biso, 0.1f);  // zero Biso raised to 0.1
  // DNS is a density in g/cm3, turned into atoms per cubic angstrom: 5.0 * 6.0221 / (58.69 * 10) =
  // 0.0513. The second phase has no DNS, so its value comes from 4 atoms in the cell volume, about
  // 0.0914.
  EXPECT_NEAR(m.Phases[0].Number_Density, 5.0f * 6.0221f / (58.69f * 10.0f), 1e-4);
  EXPECT_EQ(m.Phases[0].Supercell, (std::array<int32_t, 3>{2, 2, 2}));
  // Reading the job already builds the super-cell: 4 nickel atoms in the F cell times 8 cells.
  EXPECT_EQ(m.Supercell_Atoms[0].Atom_Count, 32);
  EXPECT_EQ(m.Phases[1].Supercell, (std::array<int32_t, 3>{1, 1, 1}));  // three numbers only: ignored
  EXPECT_NEAR(m.Phases[1].Number_Density, 4.0f / std::pow(3.524f, 3.0f), 1e-5);
}

// Refusals come in two forms. The first group makes Read_Job return false, with the message in
// Formats_Error_Text and the place in Input_Error_Where; the second throws Sorbanel_Stop, with the
// message in Lines[1] and the place in Lines[2].
TEST_F(Sorbanel_Input, RefusalsNameTheLine) {
  struct Case {
    std::string text, message, where;
  };
  std::string vtl;
  for (int k = 1; k <= 16; ++k) vtl += "VTL_CMD CONN Ni Ni 0 3\n";
  const std::vector<Case> cases = {
      {"PATTERN_\nRADIATION electrons\n" + Nickel_Phase, "Unknown radiation type: electron", "line 2"},
      {"PATTERN_\n" + Nickel_Phase + vtl, "Too many VTL_CMD lines (at most 15)", "line 22"},
      {"PATTERN_\n" + Nickel_Phase + "CHEM_FORM Fe2O3\n", "discrepancy in the number of different chemical species", "file"},
      {"PATTERN_\n" + Nickel_Phase + "CHEM_FORM (CH3)2Ni\n", "Elements after the multiplier", "file"},
      {"PATTERN_\n" + Nickel_Phase + "SUPCEL 10 10 10 N\n", "more than 1023 atoms", "line 7"},
      {"PATTERN_\n" + Nickel_Phase + "ATOM Ni Ni 0.5 0.5 0.5 0.4 1\n", "have the label Ni", "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new model for every case, so that patterns and phases of one refused job can't reach the
    // next.
    Sorbanel_Model_Type m;
    EXPECT_FALSE(Read_Job("bad", c.text, m));
    EXPECT_NE(orvl::Formats_Error_Text().find(c.message), std::string::npos) << orvl::Formats_Error_Text();
    EXPECT_NE(m.Input_Error_Where.find(c.where), std::string::npos) << m.Input_Error_Where;
  }
  // SPHSIZE needs two values. The message quotes both the expected form and the line as it was
  // given.
  Sorbanel_Model_Type m;
  try {
    Read_Job("stop", "PATTERN_\n" + Nickel_Phase + "SPHSIZE 4\n", m);
    FAIL();
  } catch (const Sorbanel_Stop& s) {
    EXPECT_NE(s.Lines[1].find("The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: SPHSIZE 4"),
              std::string::npos);
    EXPECT_NE(s.Lines[2].find("line 7"), std::string::npos);
  }
  // A word that is no number where a value stands stops the run at its line, naming it:
  // the value would otherwise be left at its default.
  struct Word_Case {
    std::string text, said, line;
  };
  // A word must be a number as a whole: 1.0x and 5.0abc start with one and are still refused. A
  // remark behind the value, as in the QMAX line, doesn't change that.
  const Word_Case words[] = {
      {"PATTERN_\nPDF_RANGE a b c\n" + Nickel_Phase, "a is not a number. Line read as: PDF_RANGE a b c", "line 2"},
      {"PATTERN_\nPDF_RANGE 1.0x 0.01 12.0\n" + Nickel_Phase, "1.0x is not a number", "line 2"},
      {"PATTERN_\nQMAX 25.0.0 ! c\n" + Nickel_Phase, "25.0.0 is not a number", "line 2"},
      {"PATTERN_ 1.0\n" + Nickel_Phase + "DNS 5.0abc\n", "5.0abc is not a number", "line 7"},
      {"PATTERN_ 1.0\n" + Nickel_Phase + "SUPCEL 2 2x 2 n\n", "2x is not a number", "line 7"},
  };
  for (const Word_Case& c : words) {
    SCOPED_TRACE(c.text);
    try {
      Read_Job("stop", c.text, m);
      ADD_FAILURE() << "the line was read";
    } catch (const Sorbanel_Stop& s) {
      EXPECT_NE(s.Lines[1].find(c.said), std::string::npos) << s.Lines[1];
      EXPECT_NE(s.Lines[2].find(c.line), std::string::npos) << s.Lines[2];
    }
  }
}

TEST(Sorbanel_Atoms, OccupancyAndDisplacementSetUp) {
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, cell);
  orvl::Space_Group_Type g;
  orvl::Set_SpaceGroup("P m m m", g);
  orvl::Atom_Site_List_Type atoms;
  orvl::Allocate_Atom_List(2, atoms);
  atoms.Atoms[0].Label = "A";
  atoms.Atoms[0].Mult = 1;
  atoms.Atoms[0].Occ = 0.0f;
  // The returned text is the error, and an empty text means success. Occupancies are scaled by
  // that of the first atom, so zero there has to be refused.
  EXPECT_NE(Normalise_Phase_Atoms(atoms, cell, g).find("has no occupancy"), std::string::npos);
  atoms.Atoms[0].Occ = 0.5f;
  atoms.Atoms[1].Mult = 1;
  atoms.Atoms[1].Occ = 0.25f;
  atoms.Atoms[1].Thermal_Kind = "aniso";
  atoms.Atoms[1].Aniso_Kind = "beta";
  atoms.Atoms[1].Aniso = {0.01f, 0.01f, 0.01f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(Normalise_Phase_Atoms(atoms, cell, g), "");
  // The first atom is scaled to 1 and multiplied by site over group multiplicity, 1/8 in P m m m.
  // The second is 0.25 / 0.5 = 0.5 of it, hence 1/16.
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f / 8.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 1.0f / 16.0f);
  EXPECT_EQ(atoms.Atoms[1].Aniso_Kind, "u_ij");  // the kind follows the conversion
  // With right angles U11 = beta11 * a^2 / (2 pi^2), here 0.01 * 16 / 19.74 = 0.0081.
  EXPECT_NEAR(atoms.Atoms[1].Aniso[0], 0.01f * 16.0f / (2.0f * std::numbers::pi_v<float> * std::numbers::pi_v<float>), 1e-5);
  EXPECT_EQ(atoms.Atoms[0].Aniso_Kind, "u_ij");
}

TEST_F(Sorbanel_Input, AsciiDataKeepAPatternInactive) {
  // Sixty points from 1.0 to 6.9, wider at both ends than the range asked for, so the reader has
  // to cut on both sides.
  Write_File(dir / "d.dat", Numbers(60, 2));
  Sorbanel_Model_Type m;
  ASSERT_TRUE(Read_Job("j", "PATTERN_\nPDF_RANGE 1.2 0.1 5\nPATT_NOACTIVE\nPDFGETFILE " + (dir / "d.dat").string() +
                               "\nPDFFORMAT plain\n" + Nickel_Phase,
                       m));
  ASSERT_TRUE(Read_Ascii_Pattern(m, 1));
  // Reading data into the pattern must not switch it on again after PATT_NOACTIVE.
  EXPECT_FALSE(m.Pattern_Active[0]);
  EXPECT_NEAR(m.Patterns[0].R.front(), 1.2f, 1e-5);
  EXPECT_NEAR(m.Patterns[0].R.back(), 5.0f, 1e-5);
  // From 1.2 to 5.0 in steps of 0.1, both ends included: 38 + 1 points.
  EXPECT_EQ(m.Patterns[0].Npts, 39);
  EXPECT_NEAR(m.Patterns[0].Dr, 0.1f, 1e-5);  // the step of the points
}

class Sorbanel_Cells : public Folder_Test {};

TEST_F(Sorbanel_Cells, SupercellLabelsAndPairTypes) {
  Sorbanel_Model_Type m;
  ASSERT_TRUE(Read_Job("c",
                       "PATTERN_\nRADIATION N\nPHASE_ 1\nCELL 5 6 7 90 90 90\nSPGR P 2 2 2\nSUPCEL 2 1 1 N\n"
                       "ATOM Mn1 Mn 0.1 0.2 0.3 0.5 1\nATOM O1 O 0.5 0.5 0.5 0.5 0.125\n"
                       "ATOM Ni1 Ni 0 0 0 0.5 0.125\n",
                       m));
  // A label longer than 8 characters, which the unit-cell and super-cell labels keep whole.
  m.Phase_Atoms[0].Atoms[0].Label = "Longlabel9";
  // Reading the job built a super-cell with the old label, so it has to be built again after the
  // change.
  Generate_Supercell_Atoms(m, 1);
  const orvl::Atom_Site_List_Type& s = m.Supercell_Atoms[0];
  // Mn1 is on a general position of P 2 2 2 and has 4 images; O1 and Ni1 lie on special positions
  // with one each. SUPCEL doubles the cell, which gives 12.
  ASSERT_EQ(s.Atom_Count, 2 * (4 + 1 + 1));
  EXPECT_EQ(s.Atoms[0].Label, "Longlabel9_001_000000");  // labels over 8 characters are kept whole
  EXPECT_EQ(s.Atoms[3].Label, "Longlabel9_004_000000");
  // The last six digits are the cell translations, two for each axis, so 010000 is the second cell
  // along a.
  EXPECT_EQ(s.Atoms[6].Label, "Longlabel9_001_010000");
  EXPECT_NEAR(s.Atoms[6].Pos[0], (1.0f + 0.1f) / 2.0f, 1e-6);
  Set_Pair_Tables(m);
  const Pair_Table_Type& t = Pair_Table_Of(m, 1, 1);
  EXPECT_EQ(t.Index(1, 1), 1);
  EXPECT_EQ(t.Index(1, 3), 3);
  // The order of the two atoms doesn't matter: 3-1 finds the type already numbered for 1-3.
  EXPECT_EQ(t.Index(3, 1), 3);
  EXPECT_EQ(t.Index(2, 2), 4);
  EXPECT_EQ(t.Index(3, 3), 6);
  EXPECT_EQ(t.Pair_Label[1], "Longlabel9-O1");
  const float mean = m.Phases[0].Mean_Scatt[0];
  // Multiplying by the squared mean undoes the scaling in Set_Pair_Tables and leaves the bare
  // product. Index 1 counts from zero, so this is type 2, Mn with O.
  EXPECT_NEAR(t.Pair_Weight[1] * mean * mean, Scattering_Power(1, "Mn") * Scattering_Power(1, "O"), 1e-4);
  EXPECT_LT(Scattering_Power(1, "Mn"), 0.0f);  // a negative neutron length
  // The G(r) of the phase is computed: the parent of every super-cell atom is found.
  PDF_Pattern_Type& p = m.Patterns[0];
  p.Rmin = 1.0f;
  p.Dr = 0.05f;
  p.Rmax = 6.0f;
  // The 101 points run from 1.0 to 1.0 + 100 * 0.05 = 6.0. The arrays must be allocated before R
  // is filled.
  Allocate_PDF_Pattern(p, 101);
  for (int k = 0; k < 101; ++k) p.R[static_cast<std::size_t>(k)] = 1.0f + 0.05f * static_cast<float>(k);
  Compute_PDF(m, 1, 1, p);
  EXPECT_GT(m.N_Gaussians, 0);
}

TEST(Sorbanel_Orbits, CubicOperatorsKeepAnIsotropicTensor) {
  // The model is put together without a job file, so the per-phase lists used by
  // Generate_Supercell_Atoms must be given their one entry by hand.
  Sorbanel_Model_Type m;
  m.N_Phases = 1;
  m.Phases.resize(1);
  m.Phase_Cell.resize(1);
  m.Phase_SpG.resize(1);
  m.Phase_Atoms.resize(1);
  m.Supercell_Atoms.resize(1);
  m.Supercell_Operator.resize(1);
  orvl::Set_SpaceGroup("P m -3 m", m.Phase_SpG[0]);
  orvl::Allocate_Atom_List(1, m.Phase_Atoms[0]);
  orvl::Atom_Site_Type& a = m.Phase_Atoms[0].Atoms[0];
  a.Label = "X";
  a.Pos = {0.1f, 0.2f, 0.3f};
  // A general position of P m -3 m has 48 images, so the occupancy factor is 48 / 48 = 1.
  a.Mult = 48;
  a.Occ = 1.0f;
  a.Aniso = {0.01f, 0.01f, 0.01f, 0.0f, 0.0f, 0.0f};
  Generate_Supercell_Atoms(m, 1);
  ASSERT_EQ(m.Supercell_Atoms[0].Atom_Count, 48);
  // The cubic operators are signed permutations of the axes, with R R^T = 1. A tensor that is a
  // multiple of the unit matrix must therefore come through unchanged, without off-diagonal terms.
  for (const orvl::Atom_Site_Type& s : m.Supercell_Atoms[0].Atoms) {
    EXPECT_FLOAT_EQ(s.Aniso[0], 0.01f);
    EXPECT_FLOAT_EQ(s.Aniso[2], 0.01f);
    EXPECT_FLOAT_EQ(s.Aniso[3], 0.0f);
  }
}

// ---------------------------------------------------------------------------
// G(r)
// ---------------------------------------------------------------------------
class Sorbanel_Gr : public Folder_Test {
 protected:
  Sorbanel_Model_Type m;
  // Reads a nickel job, sets the pair tables, lays a grid of n points from rmin and calculates the
  // curve, in that order, since the calculation needs both the tables and the grid. The result
  // stays in m.Patterns[0].
  void Nickel(const std::string& extra, float rmin, float dr, int n) {
    ASSERT_TRUE(Read_Job("ni", "PATTERN_\n" + Nickel_Phase + extra, m));
    Set_Pair_Tables(m);
    PDF_Pattern_Type& p = m.Patterns[0];
    p.Rmin = rmin;
    p.Dr = dr;
    p.Rmax = rmin + dr * static_cast<float>(n - 1);
    Allocate_PDF_Pattern(p, n);
    for (int k = 0; k < n; ++k) p.R[static_cast<std::size_t>(k)] = rmin + dr * static_cast<float>(k);
    // Set before the calculation, because the histogram tests read the pairs it leaves in
    // m.Pairs_PDF.
    m.Phases[0].Write_Pairs = true;
    Compute_PDF(m, 1, 1, p);
  }
};

TEST_F(Sorbanel_Gr, FccShellsAndBaseline) {
  Nickel("", 0.0f, 0.001f, 7001);
  // Narrow peaks, so that the shells do not overlap.
  m.Phase_Atoms[0].Atoms[0].Biso = 0.1f;
  // The super-cell atoms carry their own copy of Biso, made while the job was read, so changing
  // the parent atom alone would not reach them.
  for (orvl::Atom_Site_Type& a : m.Supercell_Atoms[0].Atoms) a.Biso = 0.1f;
  Compute_PDF(m, 1, 1, m.Patterns[0]);
  const PDF_Pattern_Type& p = m.Patterns[0];
  const double rho0 = m.Phases[0].Number_Density, a = 3.524;
  EXPECT_NEAR(rho0, 4.0 / (a * a * a), 1e-6);
  EXPECT_EQ(p.Gcalc[0], 0.0f);  // r = 0: the limit
  // Below the first shell G(r) is the baseline -4 pi rho0 r.
  for (int k : {500, 1000, 1800}) {
    const double r = p.R[static_cast<std::size_t>(k)];
    EXPECT_NEAR(p.Gcalc[static_cast<std::size_t>(k)], -4.0 * std::numbers::pi * rho0 * r, 1e-5);
  }
  // Peak areas of r (G + 4 pi rho0 r): the coordination numbers 12, 6, 24, 12.
  const std::vector<std::pair<double, double>> shells = {{a / std::sqrt(2.0), 12}, {a, 6}, {a * std::sqrt(1.5), 24},
                                                         {a * std::sqrt(2.0), 12}};
  for (const auto& [d, n] : shells) {
    double area = 0.0;
    for (std::size_t k = 0; k < p.R.size(); ++k) {
      const double r = p.R[k];
      // Adding the baseline back leaves the peaks alone, and the factor 0.001 is the grid step of
      // the sum.
      if (std::fabs(r - d) < 0.3) area += r * (p.Gcalc[k] + 4.0 * std::numbers::pi * rho0 * r) * 0.001;
    }
    EXPECT_NEAR(area, n, 1e-3 * n) << d;
  }
}

TEST_F(Sorbanel_Gr, SupercellGivesTheSameCurve) {
  Nickel("", 1.0f, 0.01f, 801);
  // A copy is needed, since the model is replaced on the next line.
  const std::vector<float> unit = m.Patterns[0].Gcalc;
  // A new model, so that nothing read or calculated for the single cell enters the second run.
  m = Sorbanel_Model_Type{};
  Nickel("SUPCEL 2 2 1 N\n", 1.0f, 0.01f, 801);
  const std::vector<float>& super = m.Patterns[0].Gcalc;
  ASSERT_EQ(super.size(), unit.size());
  // The curve is normalised per atom, so four times as many atoms must not change it beyond
  // rounding.
  for (std::size_t k = 0; k < unit.size(); ++k) EXPECT_NEAR(super[k], unit[k], 2e-4) << k;
}

TEST_F(Sorbanel_Gr, PeaksFallOnThePointsOfTheData) {
  // Data that begin above the requested Rmin (as a PDFgui file with points from 1.0 for a
  // range from 0.5): the peaks are laid on the points read.
  Nickel("", 1.0f, 0.01f, 801);
  const std::vector<float> same = m.Patterns[0].Gcalc;
  // Only Rmin changes and R stays as it was. If the peaks were placed by counting from Rmin, they
  // would shift by 0.5.
  m.Patterns[0].Rmin = 0.5f;
  Compute_PDF(m, 1, 1, m.Patterns[0]);
  for (std::size_t k = 0; k < same.size(); ++k) EXPECT_NEAR(m.Patterns[0].Gcalc[k], same[k], 1e-5) << k;
}

TEST_F(Sorbanel_Gr, PeaksAboveTheGridAddAtItsLastPoint) {
  Nickel("", 1.0f, 0.01f, 51);  // 1.0 to 1.5: the first shell (2.49) lies wholly above
  const PDF_Pattern_Type& p = m.Patterns[0];
  const double rho0 = m.Phases[0].Number_Density;
  // With the peaks beyond the grid, nothing but the baseline -4 pi rho0 r may remain.
  for (std::size_t k = 0; k < p.R.size(); ++k)
    EXPECT_NEAR(p.Gcalc[k], -4.0 * std::numbers::pi * rho0 * p.R[k], 1e-5) << k;
  EXPECT_GT(m.N_Gaussians, 0);  // the pairs are laid (at the last point, where their tails are 0) and recorded
}

TEST_F(Sorbanel_Gr, HistogramsGroupPairs) {
  Nickel("", 1.0f, 0.01f, 801);
  const Pairs_PDF_Type& pairs = m.Pairs_PDF;
  ASSERT_EQ(pairs.Histograms.size(), 1u);
  const Pair_Histogram_Type& h = pairs.Histograms[0];
  EXPECT_NEAR(h.Distance[0], 3.524f / std::sqrt(2.0f), 1e-4);
  // Four atoms in the cell with 12 nearest neighbours each fall into one entry of 48.
  EXPECT_EQ(h.Multiplicity[0], 4 * 12);
  std::array<int32_t, 4> f{};
  // The pair code unpacks into four numbers, the last of which is the multiplicity.
  UNPACK_PAIR_CODE(h.Code[0], f);
  EXPECT_EQ(f[3], 48);
  EXPECT_EQ(static_cast<int32_t>(pairs.Codes.size()), m.N_Gaussians);
  // Strictly rising distances also show that equal ones were merged into a single entry.
  for (std::size_t k = 1; k < h.Distance.size(); ++k) EXPECT_GT(h.Distance[k], h.Distance[k - 1]);
}

TEST_F(Sorbanel_Gr, HistogramRecalculationAgreesWithThePairs) {
  Nickel("", 1.0f, 0.01f, 801);
  const std::vector<float> direct = m.Patterns[0].Gcalc;
  // The working values of the recalculation from the phase and its tables.
  Histogram_Work_Type& w = m.Histogram_Work;
  Pair_Table_Type& t = Pair_Table_Of(m, 1, 1);
  // The tensors are worked out into t, so this must come before Pair_Work is copied to
  // Type_Tensor.
  Set_Pair_Type_Tensors(m.Phase_Atoms[0], m.Phase_Cell[0], t);
  // One atom in the asymmetric unit makes a single pair type, Ni with Ni.
  w.N_Pair_Types = 1;
  w.Type_Weight = t.Pair_Weight;
  w.Type_Tensor = t.Pair_Work;
  w.Rho0 = m.Phases[0].Number_Density;
  w.N_Atoms = m.Supercell_Atoms[0].Atom_Count;
  // The first atoms come from the super-cell, the second ones from the asymmetric unit.
  w.First_Atoms = m.Supercell_Atoms[0].Atoms;
  w.Second_Atoms = m.Phase_Atoms[0].Atoms;
  w.Cr_Orth_cel = m.Phase_Cell[0].Cr_Orth_cel;
  m.Module_Pattern = m.Patterns[0];
  Update_PDF_From_Histograms(m);
  for (std::size_t k = 0; k < direct.size(); ++k) EXPECT_NEAR(m.Module_Pattern.Gcalc[k], direct[k], 2e-3) << k;

  // The same Gaussians laid one by one.
  std::vector<std::vector<float>> dist(1), fwhm(1);
  std::vector<std::vector<int32_t>> mult(1);
  const Pair_Histogram_Type& h = m.Pairs_PDF.Histograms[0];
  dist[0] = h.Distance;
  fwhm[0] = h.FWHM;
  mult[0] = h.Multiplicity;
  // Gcalc still holds the curve of the recalculation, so it is cleared before the Gaussians are
  // laid.
  std::fill(m.Module_Pattern.Gcalc.begin(), m.Module_Pattern.Gcalc.end(), 0.0f);
  Calc_All_Gaussians(m, dist, fwhm, w.Type_Weight, mult, std::vector<int32_t>{h.Count});
  for (std::size_t k = 0; k < direct.size(); ++k) {
    const double r = m.Module_Pattern.R[k];
    // The laid sum is not yet G(r): it is divided by the number of atoms and by r, and the
    // baseline is taken off. The grid starts at 1.0, so r is never zero.
    const double g = m.Module_Pattern.Gcalc[k] / w.N_Atoms / r - 4.0 * std::numbers::pi * w.Rho0 * r;
    EXPECT_NEAR(g, direct[k], 1e-2) << k;  // the histogram distances are rounded to 1e-4 angstrom
  }
}

TEST(Sorbanel_Numerics, EnvelopeAndTimeUnits) {
  const std::vector<float> r = {0.0f, 10.0f, 25.0f, 60.0f};
  std::vector<float> f, df;
  Size_Distribution_Envelope(r, 50.0f, 5, f, &df);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  // p = 5 in closed form: c = 1, 0.8, 0.6, 0.4 ... the first four terms.
  for (std::size_t k = 0; k < r.size(); ++k) {
    const double u = r[k] / 50.0;
    // At r = 10 the ratio u is 0.2 and the bracket 1.14807, which times exp(-0.2) gives 0.9400.
    const double closed = std::exp(-u) * (1.0 + 0.7 * u + (1.0 - 0.4 * (1.5 + 0.0)) * u * u / 2.0 +
                                          (1.0 - 0.6 * (1.5 + 2.0 / 24.0)) * u * u * u / 6.0);
    EXPECT_NEAR(f[k], closed, 1e-5) << k;
    // The returned derivative is with respect to the size, so it is checked by a central
    // difference between sizes 50.01 and 49.99.
    const float h = 1e-2f;
    std::vector<float> fp, fm;
    Size_Distribution_Envelope(r, 50.0f + h, 5, fp);
    Size_Distribution_Envelope(r, 50.0f - h, 5, fm);
    EXPECT_NEAR(df[k], (fp[k] - fm[k]) / (2.0f * h), 2e-4) << k;
  }
  Size_Distribution_Envelope(r, 50.0f, 1, f);
  EXPECT_EQ(f[1], 0.0f);
  // The pairs sit close to the two limits. They fit a change of unit on whole seconds: 59.6 counts
  // as 60 and becomes minutes, while 3600.4 counts as 3600 and is not yet hours. The names are
  // padded to eight characters.
  for (const auto& [s, unit] : std::vector<std::pair<float, std::string>>{
           {59.4f, " seconds"}, {59.6f, " minutes"}, {3600.4f, " minutes"}, {3600.6f, " hours  "}}) {
    float factor = 0.0f;
    std::string u;
    Get_Time_Unit(s, factor, u);
    EXPECT_EQ(u, unit) << s;
  }
}

TEST(Sorbanel_Numerics, SineTransformOfAGaussian) {
  // (2/pi) int Q exp(-a Q^2) sin(Qr) dQ = r exp(-r^2 / 4a) / (2 sqrt(pi) a^1.5).
  const double a = 0.05;
  std::vector<std::array<float, 2>> data;
  for (int k = 1; k <= 1500; ++k) {
    const double q = 0.02 * k;
    // The data hold the Gaussian without the factor Q, which the transform supplies. They end at Q
    // = 30, where exp(-45) is negligible, so the finite sum can be compared with the integral to
    // infinity.
    data.push_back({static_cast<float>(q), static_cast<float>(std::exp(-a * q * q))});
  }
  Sorbanel_Model_Type m;
  m.Module_Pattern.R = {0.5f, 1.0f, 2.0f, 3.0f};
  Fourier_Transform_Data(m, data);
  ASSERT_EQ(m.Module_Pattern.Gobs.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    const double r = m.Module_Pattern.R[k];
    // At r = 1 the formula gives exp(-5) / 0.03963 = 0.170.
    EXPECT_NEAR(m.Module_Pattern.Gobs[k], r * std::exp(-r * r / (4 * a)) / (2 * std::sqrt(std::numbers::pi) * std::pow(a, 1.5)),
                2e-3)
        << r;
  }
}

TEST(Sorbanel_Numerics, SineTransformAgainstNumpy) {
  // Pinned by tools/sorbanel/pdf_oracle.py (print_sine_transforms).
  std::vector<std::array<float, 2>> data;
  for (int k = 1; k <= 600; ++k) {
    const double q = 0.05 * k;
    // The factor sin(2.5 q) puts the peak at r = 2.5, the second of the four points; the other
    // three see only small ripples.
    data.push_back({static_cast<float>(q), static_cast<float>(std::exp(-0.02 * q * q) * std::sin(2.5 * q))});
  }
  const std::array<double, 4> plain = {-0.123544, 7.970541, -0.142231, -0.009606};
  // With the modification function switched on the peak is lower, 6.88 against 7.97.
  const std::array<double, 4> modif = {-0.123698, 6.882933, -0.144236, -0.009619};
  for (const bool with_modif : {false, true}) {
    Sorbanel_Model_Type m;
    m.Module_Pattern.R = {1.0f, 2.5f, 4.0f, 7.5f};
    m.Module_Pattern.Modif_On = with_modif;
    Fourier_Transform_Data(m, data);
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(m.Module_Pattern.Gobs[k], with_modif ? modif[k] : plain[k], 2e-4) << k << " " << with_modif;
  }
}

}  // namespace
