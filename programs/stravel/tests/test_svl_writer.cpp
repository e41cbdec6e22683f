// Tests of the .svl writer: the layout of a small model line by line, the one-number
// codes, the lines that the reader must take back whole (average-cell list, viewer
// commands), the fields that grow with the model, and refusals of models the file cannot
// describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/tests/output_fixture.hpp"

namespace stravel_test {
namespace {

using Svl_Writer = Output_Test;

TEST_F(Svl_Writer, WritesTheSectionsOfASmallModelLineByLine) {
  One_Layer_Model();
  To_Engine();
  // The blanks are part of the layout, trailing ones included, and a line of two blanks differs
  // from an empty one. Under a line of refinable values stands the line of their codes, all zero
  // here. The cell angle appears in degrees.
  const std::vector<std::string> expected = {
      "TITLE",
      "One layer",
      "  ",
      "INSTRUMENTAL  AND  SIZE  BROADENING",
      "!type of radiation",
      " Radiation      X-RAY",
      "!               lambda1    lambda2   ratio ",
      " Wavelength      1.5406    1.5444    0.5000",
      "!instrumental aberrations      zero      sycos     sysin",
      " Aberrations                   0.0000    0.0000    0.0000",
      "                               0.00      0.00      0.00",
      "!instr. broadening       u           v           w           x         Dg         Dl",
      " Pseudo-Voigt       0.100000   -0.036000    0.009000    0.500000    5000.00    5000.00 TRIM",
      "                        0.00        0.00        0.00        0.00       0.00       0.00",
      "  ",
      " STRUCTURAL  ",
      "!         a            b            c          gamma ",
      " Cell      2.460000    2.460000    6.700000      120.00",
      "               0.00        0.00        0.00        0.00",
      "!Laue symmetry",
      " Symm  6/MMM       ",
      "!number of layer types",
      " NLAYERS   1",
      "!layer width",
      " Lwidth  Infinite",
      "  ",
      " LAYER     1",
      "!Layer symmetry   ",
      " LSYM   CentroSymmetric" + std::string(65, ' '),
      "",
      "!Atom name   number   x         y         z         Biso      Occ  ",
      " Atom C           1   0.00000   0.00000   0.25000   1.00000   1.00000",
      "                         0.00      0.00      0.00      0.00      0.00",
      "  ",
      " STACKING",
      "!stacking type",
      " RECURSIVE",
      "!number of layers",
      " INFINITE",
      "  ",
      " TRANSITIONS",
      "  ",
      "  ",
      "!layer  1 to layer  1",
      "LT     1.000000    0.000000    0.000000    1.000000",
      "           0.00        0.00        0.00        0.00",
      "FW     0.000000    0.000000    0.000000    0.000000    0.000000    0.000000",
      "           0.00        0.00        0.00        0.00        0.00        0.00",
      "  ",
      " CALCULATION  ",
      " SIMULATION",
      " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level",
      "POWDER   10.0000  100.0000    0.0200    ScaleF     1.0000       Bckg_Level   100.0000",
  };
  // Comparing the whole vector also catches a line too many or too few, which searches for single
  // lines would miss.
  EXPECT_EQ(Write_Svl(), expected);
}

TEST_F(Svl_Writer, EncodesTheCodesFromACopyAndWritesTheSameCodesTwice) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  // A code is written as ten times the number plus the size of the multiplier, with the
  // multiplier's sign in front. Number 3 with -1 gives -31, 12 with 0.5 gives 120.5, 4 with 1
  // gives 41, and 7 with -2.5 gives -72.5.
  m.glb_num(G_SYCOS) = 3;
  m.glb_code(G_SYCOS) = -1.0f;
  m.glb_num(G_CELL_B) = 12;
  m.glb_code(G_CELL_B) = 0.5f;
  // Entry 2 is the z coordinate, so 41.00 must appear in the third column of the atom's code line.
  m.atom_num(1, 1)[2] = 4;
  m.atom_code(1, 1)[2] = 1.0f;
  m.trans_num(1, 1)[0] = 7;
  m.trans_code(1, 1)[0] = -2.5f;
  To_Engine();
  const std::vector<std::string> first = Write_Svl("first.svl");
  // Had the first call left encoded values in the model, this one would encode them again and the
  // files would differ.
  const std::vector<std::string> second = Write_Svl("second.svl");
  EXPECT_EQ(first, second);
  // Find gives the index of the line, or -1 if it is not there; the blanks in the text fix the
  // column as well as the value.
  EXPECT_NE(Find(first, "                               0.00    -31.00      0.00"), -1);
  EXPECT_NE(Find(first, "               0.00      120.50        0.00        0.00"), -1);
  EXPECT_NE(Find(first, "                         0.00      0.00     41.00      0.00      0.00"), -1);
  EXPECT_NE(Find(first, "         -72.50        0.00        0.00        0.00"), -1);
  // The model keeps its numbers and multipliers.
  EXPECT_EQ(m.glb_num(G_SYCOS), 3);
  EXPECT_FLOAT_EQ(m.glb_code(G_SYCOS), -1.0f);
  EXPECT_FLOAT_EQ(m.trans_code(1, 1)[0], -2.5f);

  Encoded_Codes_Type codes;
  ENCODE_REFINEMENT_CODES(m, codes);
  // The encoded array counts from 0 while the G_ constants count from 1, hence the - 1.
  EXPECT_FLOAT_EQ(codes.global[G_SYCOS - 1], -31.0f);
  EXPECT_FLOAT_EQ(codes.global[G_CELL_B - 1], 120.5f);
  // A parameter without a number is encoded as zero, which the file shows as not refined.
  EXPECT_FLOAT_EQ(codes.global[G_U - 1], 0.0f);
}

TEST_F(Svl_Writer, WritesALongAverageCellListOnOneLine) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.calc_avercell = true;
  m.n_aver_layers = 30;
  // Sets one entry more than the 30 in use; the comparison below shows that the extra one is not
  // written.
  for (int32_t k = 1; k <= 31; ++k) m.aver_layer_seq(k) = 1;
  To_Engine();
  const std::vector<std::string> lines = Write_Svl();
  const int at = Find(lines, "CalcAverCell 30");
  ASSERT_NE(at, -1);
  EXPECT_EQ(lines[static_cast<size_t>(at - 1)],
            "!Layers to be stacked to calculate the average cell (for Bragg positions in PRF file)");
  // 30 layers of three columns make a line of 90 characters. A specific sequence is broken after
  // 25 layers, but this list must stay on one line for the reader.
  std::string list;
  for (int k = 0; k < 30; ++k) list += "  1";
  EXPECT_EQ(lines[static_cast<size_t>(at + 1)], list);
  EXPECT_EQ(lines[static_cast<size_t>(at + 2)], "  ");  // the LAYER section follows
}

TEST_F(Svl_Writer, WritesTheViewerCommandsWhetherOrNotOneAsksForASequence) {
  for (bool with_seq : {false, true}) {
    // Sets the base model up again for the second round, so that the commands of the first do not
    // remain.
    One_Layer_Model();
    Stacking_Model_Type& m = run_->model;
    m.vtl_cmd = {"BOX -1 2 -1 2 0 1", "CONN C C 0.0 1.6"};
    if (with_seq) m.vtl_cmd.push_back("SEQ 2 1 1");
    // The count is kept apart from the list and must be brought into step after the optional third
    // command.
    m.n_vtl_cmd = static_cast<int32_t>(m.vtl_cmd.size());
    m.vtl_seq = with_seq;
    To_Engine();
    const std::vector<std::string> lines = Write_Svl();
    const int at = Find(lines, "!Commands for structural visualization output (files *.cif, *.vesta and *.vtl)");
    ASSERT_NE(at, -1) << with_seq;
    // Another line stands between the heading and the first command, hence + 2.
    EXPECT_EQ(lines[static_cast<size_t>(at + 2)], "VTL_CMD  BOX -1 2 -1 2 0 1");
    EXPECT_EQ(lines[static_cast<size_t>(at + 3)], "VTL_CMD  CONN C C 0.0 1.6");
    // Without a sequence command, the list ends in a line of one blank.
    EXPECT_EQ(lines[static_cast<size_t>(at + 4)], with_seq ? "VTL_CMD  SEQ 2 1 1" : " ");
  }
}

TEST_F(Svl_Writer, WidensTheFieldsThatGrowWithTheModel) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  const int32_t n = 12;
  m.n_layers = n;
  m.n_layer_lines = n;
  // Layers 2 to 12 repeat layer 1, which gives two-digit layer numbers without further atoms.
  for (int32_t k = 2; k <= n; ++k) {
    m.layer_defined(k) = 0;
    m.layer_equiv(k) = 1;
    m.layer_map(k) = 1;
  }
  // Each layer is followed by the next with certainty, and 12 by 1 again, as 12 % 12 + 1 = 1.
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) m.trans_alpha(j, i) = j == i % n + 1 ? 1.0f : 0.0f;
  m.table_given[3] = true;
  m.atom_number(1, 1) = 1234;
  To_Engine();
  const std::vector<std::string> lines = Write_Svl();
  EXPECT_NE(Find(lines, " LAYER 2 = 1"), -1);
  // With a two-digit layer number, the layer referred to is written two columns wide.
  EXPECT_NE(Find(lines, " LAYER 12 =  1"), -1);
  // The four digits of the number use up blanks on their left, so the coordinates stay in the
  // columns they have for a one-digit number.
  EXPECT_NE(Find(lines, " Atom C        1234   0.00000   0.00000   0.25000   1.00000   1.00000"), -1);
  const int table = Find(lines, " TABLE ALPHA");
  ASSERT_NE(table, -1);
  const std::string& columns = lines[static_cast<size_t>(table + 1)];
  EXPECT_EQ(columns.substr(0, 8), "! \\TO  1");
  // A column of the table is 8 characters wide, so the heading of layer 10 starts at 9 * 8 = 72
  // and the 12 layers fill 96.
  EXPECT_EQ(columns.substr(72, 8), "      10");
  EXPECT_EQ(columns.size(), 96u);
  EXPECT_EQ(lines[static_cast<size_t>(table + 2)], "!FROM\\");
  EXPECT_EQ(lines[static_cast<size_t>(table + 3)].size(), 96u);
  // Row 1 holds the probabilities out of layer 1: 0 to itself and 1 to layer 2.
  EXPECT_EQ(lines[static_cast<size_t>(table + 3)].substr(0, 16), "  0.0000  1.0000");
}

TEST_F(Svl_Writer, WritesTheProfileAndStackingVariants) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.broadening_type = GAUSSIAN_UVW;
  m.explicit_stacking = true;
  m.recursive_stacking = false;
  m.specific_seq = true;
  m.num_layers = 30.0f;
  for (int32_t k = 1; k <= 30; ++k) m.explicit_seq(k) = 1;
  To_Engine();
  const std::vector<std::string> lines = Write_Svl();
  // The Gaussian line has a single value between x and TRIM, where the Pseudo-Voigt line has two.
  EXPECT_NE(Find(lines, "    Gaussian        0.100000   -0.036000    0.009000    0.500000    5000.00 TRIM"), -1);
  const int at = Find(lines, " SPECIFIC");
  ASSERT_NE(at, -1);
  EXPECT_EQ(lines[static_cast<size_t>(at - 1)], " EXPLICIT ");
  // The 30 layers are split into 25 on the first line, 25 * 3 = 75 characters, and the other 5 on
  // the second.
  EXPECT_EQ(lines[static_cast<size_t>(at + 1)].size(), 75u);
  EXPECT_EQ(lines[static_cast<size_t>(at + 2)], "  1  1  1  1  1");
  EXPECT_EQ(lines[static_cast<size_t>(at + 3)], "  ");
}

TEST_F(Svl_Writer, WritesTheRefinementSections) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.run_mode = LMA_RUN;
  m.lsq_control.corrmax = 50;
  m.lsq_control.ncyc = 200;
  m.lsq_control.tol = 1.0e-5f;
  m.lsq_control.nprint = 1;
  m.pattern_file = "obs.dat";
  m.pattern_format = "XYSIGMA";
  m.Scale_Factor = 0.25f;
  // 17 named globals, then 2 Chebyshev coefficients, then 2 pattern scales. Entry 19 is therefore
  // the second coefficient, and its number 2 shows as 21.00 below -1.25.
  m.n_global = 17 + 2 + 2;
  // Entry 1 is the scale factor; its number 1 shows as 11.00 on the File line.
  m.glb_num(1) = 1;
  m.glb_code(1) = 1.0f;
  m.bgr_cheb = true;
  m.n_cheb = 2;
  m.cheb_coeff(1) = 10.5f;
  m.cheb_coeff(2) = -1.25f;
  m.glb_num(19) = 2;
  m.glb_code(19) = 1.0f;
  m.bgr_patt = true;
  m.n_bgr_patt = 2;
  m.bgr_patt_file(1) = "si.dat";
  m.bgr_patt_file(2) = "al.dat";
  // The first pattern has no hkl file, so its line must end in blanks while the second names
  // al.hkl.
  m.bgr_patt_hkl(2) = "al.hkl";
  m.bgr_patt_scale(1) = 1.5f;
  m.bgr_patt_scale(2) = 2.0f;
  m.n_excluded = 1;
  m.excl_low(1) = 10.0f;
  m.excl_high(1) = 12.5f;
  m.replace_files = true;
  To_Engine();
  const std::vector<std::string> lines = Write_Svl();
  const int lma = Find(lines, " LMA");
  ASSERT_NE(lma, -1);
  // Seven lines from the LMA header on, with the empty line before Replace_Files counted.
  const std::vector<std::string> calculation(lines.begin() + lma, lines.begin() + lma + 7);
  EXPECT_EQ(calculation, (std::vector<std::string>{" LMA", " Corrmax      50", " Maxfun      200",
                                                   " Tol       0.100000E-04", " Nprint      1", "", " Replace_Files"}));
  const int exp = Find(lines, " EXPERIMENTAL");
  ASSERT_NE(exp, -1);
  // The experimental section is the last of the file, so taking it to the end also shows that
  // nothing follows it.
  const std::vector<std::string> experimental(lines.begin() + exp, lines.end());
  EXPECT_EQ(experimental,
            (std::vector<std::string>{
                " EXPERIMENTAL",
                "!Filename                    Scale factor     code",
                " File  obs.dat               0.250000        11.00",
                " Excluded_Regions   1",
                "   10.0000   12.5000",
                " Fformat  XYSIGMA             ",
                "!Polynomial  Number of coefficients",
                " BgrCheb           2",
                "!Chebychev Polynomial coefficients",
                "    10.50000    -1.25000",
                "        0.00       21.00",
                "!Number of background patterns",
                " BgrNum  2",
                "!Pattern file           Filename      Scale factor     code        hkl-file",
                " BgrPatt    si.dat                      1.5000          0.00    ",
                " BgrPatt    al.dat                      2.0000          0.00    al.hkl",
            }));
}

// A file name longer than its column is written whole, a blank after it, so that the next
// run reads the same file.
TEST_F(Svl_Writer, WritesLongFileNamesWhole) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.run_mode = LMA_RUN;
  m.pattern_file = "measured_pattern_at_300K.dat";
  m.pattern_format = "XYSIGMA";
  m.Scale_Factor = 0.25f;
  m.bgr_patt = true;
  m.n_bgr_patt = 1;
  m.bgr_patt_file(1) = "silicon_standard_2026.dat";
  m.bgr_patt_scale(1) = 1.5f;
  To_Engine();
  const std::vector<std::string> lines = Write_Svl();
  // Looks for a line by its start, since the numbers after the name are not in question here. The
  // starts passed in below end with blanks, so a name that was cut or run into the next value
  // would not match.
  const auto written = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(written(" File  measured_pattern_at_300K.dat  "));
  EXPECT_TRUE(written(" BgrPatt    silicon_standard_2026.dat  "));
}

TEST_F(Svl_Writer, RefusesAModelItCannotDescribeAndKeepsWhatIsWritten) {
  One_Layer_Model();
  run_->model.broadening_type = 6;
  To_Engine();
  run_->output_error = false;
  // The eleven lines are those up to the codes of the aberrations: the unknown profile type stops
  // the writer before the heading of the broadening line, and what came before stays in the file.
  EXPECT_EQ(Write_Svl("bad.svl").size(), 11u);
  EXPECT_TRUE(run_->output_error);
  EXPECT_EQ(run_->output_error_text, " ERROR writing *.slv file: Problem with instrumental parameters!");

  // The base model is set up again, so that the unknown profile type does not stop the writer
  // before it gets to the run mode.
  One_Layer_Model();
  run_->model.run_mode = 7;
  To_Engine();
  run_->output_error = false;
  // The run mode is needed after the CALCULATION header, so that header is the last line written.
  EXPECT_EQ(Write_Svl("bad2.svl").back(), " CALCULATION  ");
  EXPECT_TRUE(run_->output_error);
  EXPECT_EQ(run_->output_error_text, " ERROR writing *.slv file: Problem with calculation section");

  // A model the file describes leaves the error state clear.
  One_Layer_Model();
  To_Engine();
  // Lowered by hand because the refusals above raised it; otherwise the check below could not tell
  // an old error from a new one.
  run_->output_error = false;
  Write_Svl("good.svl");
  EXPECT_FALSE(run_->output_error);
}

}  // namespace
}  // namespace stravel_test
