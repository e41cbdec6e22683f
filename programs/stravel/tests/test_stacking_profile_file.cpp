// Tests of the profile file: its layout, the intensity factor and the point formats, the
// average cell of a closed layer sequence, the phase table and the Bragg marks of the
// background patterns, and the average cell's Bragg positions of a template built from a
// CIF file against cctbx's reflection list (tools/stravel_outputs, pinned).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/tests/output_fixture.hpp"
#include "refinement/dims/model_kinds.hpp"

namespace stravel_test {
namespace {

class Profile_File : public Output_Test {
 protected:
  /// A pattern of the given observed and calculated intensities from 10 degrees in steps of 1.
  static orvl::Diffraction_Pattern_Type Pattern(const std::vector<float>& y, const std::vector<float>& yc) {
    orvl::Diffraction_Pattern_Type p;
    p.npts = static_cast<int32_t>(y.size());
    for (size_t i = 0; i < y.size(); ++i) p.x.push_back(10.0f + static_cast<float>(i));
    p.y = y;
    p.ycalc = yc;
    p.bgr.assign(y.size(), 2.0f);
    p.ymin = *std::min_element(y.begin(), y.end());
    return p;
  }

  std::vector<std::string> Write_Prf(const orvl::Diffraction_Pattern_Type& pattern) {
    EXPECT_EQ(orvl::Open_Unit(25, "model.prf", orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
    WRITE_STACKING_PRF(*run_, pattern, 25);
    EXPECT_EQ(orvl::Close_Unit(25), orvl::Iostat_OK);
    return Lines("model.prf");
  }

  /// The Bragg positions of the rows that follow the point rows.
  static std::vector<double> Mark_Positions(const std::vector<std::string>& lines, size_t first) {
    std::vector<double> pos;
    for (size_t i = first; i < lines.size(); ++i) pos.push_back(std::stod(lines[i].substr(0, 12)));
    return pos;
  }
};

TEST_F(Profile_File, WritesTheLayoutOfASmallPattern) {
  One_Layer_Model();
  To_Engine();
  Stacking_Model_Type& m = run_->model;
  m.svl_title = "";
  m.n_excluded = 1;
  m.excl_low(1) = 10.5f;
  m.excl_high(1) = 11.5f;
  orvl::Diffraction_Pattern_Type p = Pattern({10.0f, 50.0f, 20.0f}, {12.0f, 40.0f, 20.0f});
  p.title = "  measured  ";
  const std::vector<std::string> expected = {
      "  measured",
      "  1      3     1.54060     1.54440     0.00000     0.00000     0.00000    0",
      "     0     0     1",
      "      10.50000      11.50000",
      " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK",
      "     10.0000\t 10.0000\t 12.0000\t-14.5000\t -0.5000",
      "     11.0000\t 50.0000\t 40.0000\t-12.5000\t -0.5000",
      "     12.0000\t 20.0000\t 20.0000\t-12.5000\t -0.5000",
  };
  EXPECT_EQ(Write_Prf(p), expected);
}

TEST_F(Profile_File, TitlesTheColumnsOfAStreakFit) {
  One_Layer_Model();
  run_->model.svl_title = " ";
  run_->model.multi_streak = true;
  To_Engine();
  const std::vector<std::string> lines = Write_Prf(Pattern({1.0f}, {1.0f}));
  EXPECT_EQ(lines[0], "Title: Streak (Q-scan) Refinement");
  EXPECT_EQ(lines[3], " r.l.u.\tLog(Yobs)\tLog(Ycal)\tLog(Yobs)-Log(Ycal)\tBackg\tPosr\t(hkl)\tK");
  run_->model.multi_streak = false;
  EXPECT_EQ(Write_Prf(Pattern({1.0f}, {1.0f}))[0], "Title: Powder-Pattern Refinement");
}

TEST_F(Profile_File, ScalesTheIntensitiesAndChoosesTheDecimals) {
  struct Case {
    float y_max;
    std::string first_row;
  };
  // y_max = 5.0e7 gives f = 0.01 (5.0e6 is still too large): y_s = 5.0e5 and f8.0.
  const std::vector<Case> cases = {
      {5.0e7f, "     10.0000\t 500000.\t 500000.\t-125000.\t      0."},
      {99.9f, "     10.0000\t 99.9000\t 99.9000\t-24.9750\t  0.0000"},
      {100.0f, "     10.0000\t 100.000\t 100.000\t -25.000\t   0.000"},
      {12345.0f, "     10.0000\t 12345.0\t 12345.0\t -3086.2\t     0.0"},
  };
  for (const Case& c : cases) {
    One_Layer_Model();
    To_Engine();
    orvl::Diffraction_Pattern_Type p = Pattern({c.y_max, 0.0f}, {c.y_max, 0.0f});
    p.bgr.assign(2, 0.0f);
    const std::vector<std::string> lines = Write_Prf(p);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], c.first_row) << c.y_max;
  }
}

TEST_F(Profile_File, ComputesTheAverageCellOfAClosedSequence) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.cell_c = 3.0f;
  m.n_layers = 2;
  m.layer_defined(2) = 0;
  m.layer_equiv(2) = 1;
  m.layer_map(2) = 1;
  m.trans_vec(2, 1) = {0.25f, 0.0f, 1.0f};
  m.trans_vec(1, 2) = {-0.25f, 0.0f, 1.0f};
  m.calc_avercell = true;
  m.n_aver_layers = 2;
  m.aver_layer_seq(1) = 1;
  m.aver_layer_seq(2) = 2;
  m.aver_layer_seq(3) = 1;
  To_Engine();
  Write_Prf(Pattern({1.0f}, {1.0f}));
  EXPECT_FLOAT_EQ(m.aver_cell.Cell_Len[2], 6.0f);
  EXPECT_FLOAT_EQ(m.aver_cell.Cell_Ang[0], 90.0f);
  EXPECT_FLOAT_EQ(m.aver_cell.Cell_Ang[1], 90.0f);
  EXPECT_NEAR(m.aver_cell.Cell_Ang[2], 120.0f, 1e-4);
  const std::string said = console_.str();
  EXPECT_NE(said.find(" => Calculating average cell ... \n => The average c vector is      0.00000     0.00000     2.00000\n"
                      " => The average cell is:\n    a=         2.46000    b=        2.46000   c=         6.00000\n"
                      "    alpha=    90.00000    beta=    90.00000   gamma=   120.00000\n"),
            std::string::npos)
      << said;
  // No SPGR: no Bragg rows, entry 1 counts none.
  EXPECT_EQ(said.find("Writting Bragg positions"), std::string::npos);
}

TEST_F(Profile_File, MarksTheReflectionsOfTheBackgroundPatterns) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.zero = 0.05f;
  m.bgr_patt = true;
  m.n_bgr_patt = 3;
  m.bgr_patt_hkl(1) = "a.hkl";  // the first and third patterns have reflection lists
  m.bgr_patt_hkl(3) = "c.hkl";
  m.bgr_hkl_rows = 2;
  m.bgr_nhkl = {2, 0, 1};
  m.bgr_hkl = {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
  m.bgr_hkl_pos = {20.0f, 30.0f, 0.0f, 0.0f, 25.0f, 0.0f};
  To_Engine();
  const std::vector<std::string> lines = Write_Prf(Pattern({1000.0f, 16.0f}, {1000.0f, 16.0f}));
  EXPECT_EQ(lines[2], "     0     2     1     0     0     0     0");
  // d = trunc(0.0625 * 1000) = 62: the second entry is marked at -62, the third at -124.
  const std::string blanks = "\t        \t        \t        \t        \t";
  EXPECT_EQ(lines[lines.size() - 3], "     20.0500" + blanks + "     -62\t(  1  0  0)\t  0  1");
  EXPECT_EQ(lines[lines.size() - 2], "     30.0500" + blanks + "     -62\t(  1  1  0)\t  0  1");
  EXPECT_EQ(lines[lines.size() - 1], "     25.0500" + blanks + "    -124\t(  2  0  0)\t  0  1");
}

TEST_F(Profile_File, WritesNinePhaseEntriesOnTwoLines) {
  One_Layer_Model();
  Stacking_Model_Type& m = run_->model;
  m.bgr_patt = true;
  m.n_bgr_patt = 8;
  m.bgr_hkl_rows = 1;
  m.bgr_nhkl.assign(8, 1);
  m.bgr_hkl.assign(8, {1, 0, 0});
  m.bgr_hkl_pos.assign(8, 20.0f);
  for (int32_t b = 1; b <= 8; ++b) m.bgr_patt_hkl(b) = "p.hkl";
  m.n_excluded = 0;
  To_Engine();
  const std::vector<std::string> lines = Write_Prf(Pattern({1.0f}, {1.0f}));
  EXPECT_EQ(lines[1].substr(0, 3), "  9");
  EXPECT_EQ(lines[2], "     0     1     1     1     1     1     1     1     0     0     0     0     0     0     0     0");
  EXPECT_EQ(lines[3], "     1     0     0");
}

/// The positions cctbx gives for the reflections of the Bi2Te3 cell in R -3 m.
std::vector<double> Cctbx_Positions() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/bragg_reference_bi2te3.txt");
  std::string comment;
  std::getline(in, comment);
  size_t n = 0;
  in >> n;
  std::vector<double> pos(n);
  for (double& p : pos) in >> p;
  return pos;
}

TEST_F(Profile_File, MarksTheReflectionsOfTheAverageCellAtTheirCctbxPositions) {
  // The quintuple layers of Bi2Te3 cut from the CIF and stacked 1, 2, 3 rebuild the
  // R -3 m cell as their average cell.
  BUILD_TEMPLATE_FROM_CIF(*run_, std::string(ORVL_TEST_DATA) + "/bi2te3_gemmi.cif", 3, 0.3333f);
  Stacking_Model_Type& m = run_->model;
  m.calc_avercell = true;
  m.n_aver_layers = 3;
  for (int32_t k = 1; k <= 3; ++k) m.aver_layer_seq(k) = k;
  m.aver_layer_seq(4) = 1;
  m.spgr_given = true;
  m.aver_spg_symbol = "R -3 m";
  orvl::Set_SpaceGroup("R -3 m", m.aver_spg);
  m.th2_max_deg = 58.0f;
  COPY_MODEL_TO_ENGINE(m, run_->engine);
  const std::vector<std::string> lines = Write_Prf(Pattern({100.0f, 200.0f}, {90.0f, 210.0f}));

  EXPECT_NEAR(m.aver_cell.Cell_Len[0], 4.386, 1e-4);
  EXPECT_NEAR(m.aver_cell.Cell_Len[2], 30.497, 2e-3);
  EXPECT_NEAR(m.aver_cell.Cell_Ang[0], 90.0, 1e-3);
  EXPECT_NEAR(m.aver_cell.Cell_Ang[1], 90.0, 1e-3);
  const std::vector<double> expected = Cctbx_Positions();
  ASSERT_EQ(expected.size(), 31u);
  EXPECT_EQ(std::stoi(lines[2].substr(0, 6)), static_cast<int>(expected.size()));
  std::vector<double> got = Mark_Positions(lines, 4 + 2);  // head, counts, titles, 2 points
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 2e-3) << k;
}

}  // namespace
}  // namespace stravel_test
