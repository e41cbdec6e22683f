// The result files: comparison-file names, the VESTA file from the viewer commands, the
// selection of sharpened pairs, and the columns of the curve files.
#include <gtest/gtest.h>

#include "programs/sorbanel/tests/sorbanel_test_support.hpp"

namespace {

using namespace sorbanel;
using namespace sorbanel_test;

// Two sites of multiplicity 4 give a cell of 8 atoms.
const std::string Rock_Salt =
    "PATTERN_\nPDF_RANGE 1.0 0.01 6.0\nPHASE_ 1\nTITLE Rock salt\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
    "ATOM Na Na 0 0 0 1.0 1\nATOM Cl Cl 0.5 0.5 0.5 1.0 1\n";

class Sorbanel_Files : public Folder_Test {
 protected:
  Sorbanel_Model_Type m;
  // Output_Code is a path without an extension, to which the writers add their own. The pair
  // tables are set here because Compute_PDF, used further down, works from them.
  void Read(const std::string& extra) {
    ASSERT_TRUE(Read_Job("rs", Rock_Salt + extra, m));
    m.Output_Code = (dir / "rs").string();
    Set_Pair_Tables(m);
  }
};

TEST_F(Sorbanel_Files, VestaFileFromTheViewerCommands) {
  Read("VTL_CMD box -0.5 1.5 -0.5 1.5 -0.5 1.5\nVTL_CMD CONN N Cl 0 3.2\nVTL_CMD POLY Na\n");
  Write_PDF_Vesta(m);
  const std::vector<std::string> l = Lines_Of(Read_File(dir / "rs.vesta"));
  ASSERT_GE(l.size(), 22u);
  EXPECT_EQ(l[0], "#VESTA_FORMAT_VERSION 3.1.9");
  EXPECT_EQ(l[5], "  Rock salt");
  // The box limits are passed on as they were typed.
  EXPECT_EQ(l[12], " -0.5 1.5 -0.5 1.5 -0.5 1.5");
  // The label N stays as given and is not completed to Na.
  EXPECT_EQ(l[15], "  1  N   Cl   0 3.2  0  1  0  0  1");
  EXPECT_EQ(l.back(), "POLYS  1");
}

TEST_F(Sorbanel_Files, VestaRefusesMoreBondsThanAtoms) {
  Read("VTL_CMD CONN Na Cl 0 3\nVTL_CMD CONN Cl Na 0 3\nVTL_CMD CONN Na Na 0 3\n");
  // Three bonds stand against two atoms. The refusal must come before the file is created, which
  // the next check confirms.
  EXPECT_THROW(Write_PDF_Vesta(m), Sorbanel_Stop);
  EXPECT_FALSE(fs::exists(dir / "rs.vesta"));
}

TEST_F(Sorbanel_Files, SharpenedPairsByClass) {
  Read("SHARPF 0.8\nMODEL_SHARPF FACTOR INTRA_DIST list\n");
  Write_Sharpened_Distances(m, (dir / "rs").string(), true);
  const std::vector<bool>& t = m.Sharp_Pair_Table[0];
  // The table is flat, with a mark for each super-cell atom and atom of the asymmetric unit: 8 * 2
  // = 16.
  ASSERT_EQ(t.size(), m.Supercell_Atoms[0].Atoms.size() * 2);
  // The only intra-unit distance (Na-Cl, 4.885) is taken for the images of operator 1.
  int marked = 0;
  for (bool b : t) marked += b ? 1 : 0;
  EXPECT_GT(marked, 0);
  const std::string listing = Read_File(dir / "rs_dist_sharp.out");
  EXPECT_NE(listing.find("Mode  :Intra_Dist"), std::string::npos);
  EXPECT_NE(listing.find("Sharpening Factor:"), std::string::npos);

  // Sharpening narrows the peaks of the marked pairs with zero translation.
  PDF_Pattern_Type& p = m.Patterns[0];
  Allocate_PDF_Pattern(p, 501);
  for (int k = 0; k < 501; ++k) p.R[static_cast<std::size_t>(k)] = 1.0f + 0.01f * static_cast<float>(k);
  // The marks written by Write_Sharpened_Distances have to exist before this call, since they
  // select the pairs to be narrowed.
  Compute_PDF(m, 1, 1, p);
  // Copied, because the second calculation overwrites p.Gcalc.
  const std::vector<float> sharp = p.Gcalc;
  m.Sharpen[0] = false;
  Compute_PDF(m, 1, 1, p);
  float diff = 0.0f;
  for (std::size_t k = 0; k < p.Gcalc.size(); ++k) diff = std::max(diff, std::fabs(p.Gcalc[k] - sharp[k]));
  EXPECT_GT(diff, 1e-3f);

  // Class 3 takes every pair, whatever its distance.
  m.Sharp_Distances[0] = 3;
  Write_Sharpened_Distances(m, (dir / "rs").string(), false);
  for (bool b : m.Sharp_Pair_Table[0]) EXPECT_TRUE(b);
  m.Sharp_Distances[0] = 1;  // restraint distances, with no restraints: nothing
  Write_Sharpened_Distances(m, (dir / "rs").string(), false);
  for (bool b : m.Sharp_Pair_Table[0]) EXPECT_FALSE(b);
}

TEST_F(Sorbanel_Files, CurveFilesKeepABlankBetweenColumns) {
  Read("");
  PDF_Pattern_Type& p = m.Patterns[0];
  Allocate_PDF_Pattern(p, 2);
  // Values long enough to crowd their columns, so that a field one character too narrow would join
  // two numbers.
  p.R = {123.45678f, 1.23456f};
  p.Gcalc = {-1234.5f, 2.0f};
  p.Gobs = {-1234.5f, 2.0f};
  p.Sigma = {0.5f, 0.5f};
  p.Datafile = "obs.gr";
  Write_Calculated_GR(p, (dir / "c.dat").string());
  const std::vector<std::string> c = Lines_Of(Read_File(dir / "c.dat"));
  EXPECT_EQ(c[7], "     123.45678  -1234.500000      0.500000");
  // The extension is added when it is missing and not doubled when it is there, so both x and
  // y.prf end up as .prf files.
  Write_PDF_Prf(m, p, (dir / "x").string());
  Write_PDF_Prf(m, p, (dir / "y.prf").string());
  EXPECT_TRUE(fs::exists(dir / "x.prf"));
  EXPECT_TRUE(fs::exists(dir / "y.prf"));
  const std::vector<std::string> f = Lines_Of(Read_File(dir / "x.prf"));
  EXPECT_EQ(f[6], "   123.45678 -1234.500000     0.500000 -1234.500000");
  EXPECT_EQ(f[2], "Pairs file for phase 'Rock salt' : ");
  // A pattern without values (a second pattern of a calculation) says it has no points.
  PDF_Pattern_Type empty;
  // Npts claims 451 points while the value lists are empty; the header must count the values, not
  // repeat Npts.
  empty.Npts = 451;
  Write_PDF_Prf(m, empty, (dir / "e").string());
  EXPECT_NE(Read_File(dir / "e.prf").find("NPOINTS:      0"), std::string::npos);
}

}  // namespace
