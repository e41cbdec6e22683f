// The cell and its standard deviations from refined metric coefficients against cctbx.uctbx
// (cases of tools/cell_from_metric/make_cell_from_metric_cases.py): triclinic, monoclinic
// with an obtuse angle, orthorhombic with and without refined cross terms, hexagonal, cubic
// and rhombohedral; and coefficients that describe no cell.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/profile_listings.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

// Runs PARAM_COVARIANCE on phase 1 of pattern 1 and compares the cell, its standard deviations and
// the covariances with reference values read from a text file. The reader fills one record per
// case, and the fixture's loader then copies its coefficients and matrix into the run, so the
// loader has to be called before PARAM_COVARIANCE. A second test feeds coefficients that form no
// cell and expects the stored cell back, zero deviations and a message in the log.
struct Metric_Case {
  std::string Name;
  std::array<float, 6> Coef{};
  std::array<int, 6> Code{};
  std::array<float, 6> Mult{};
  std::vector<std::vector<double>> Rjac;
  std::array<double, 6> Cell{}, Sigma{};
};

// The first word of a line picks the field to fill. A "case" line has to come before the other
// keys, because they write to cases.back().
std::vector<Metric_Case> Read_Cases() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/cell_from_metric_cases.txt");
  std::vector<Metric_Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "case") {
      cases.emplace_back();
      s >> cases.back().Name;
      continue;
    }
    Metric_Case& c = cases.back();
    if (key == "coef") {
      for (auto& v : c.Coef) s >> v;
    } else if (key == "code") {
      for (auto& v : c.Code) s >> v;
    } else if (key == "mult") {
      for (auto& v : c.Mult) s >> v;
    } else if (key == "rjac") {
      // The key line carries the size n and the n rows follow on lines of their own. They are
      // taken from the same stream, so the outer loop goes on after the matrix.
      int n = 0;
      s >> n;
      c.Rjac.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
      for (auto& row : c.Rjac) {
        std::getline(in, line);
        std::istringstream r(line);
        for (auto& v : row) r >> v;
      }
    } else if (key == "cell") {
      for (auto& v : c.Cell) s >> v;
    } else if (key == "sigma") {
      for (auto& v : c.Sigma) s >> v;
    }
  }
  return cases;
}

class Cell_From_Metric : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Model.CODES_SPLIT = true;
  }
  static void Load(Run_Type& run, const Metric_Case& c) {
    for (int q = 0; q < 6; ++q) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + q, 1) = {c.Coef[q], c.Mult[q], c.Code[q]};
    // RJAC counts from 1 and the case matrix from 0, hence the + 1 on both indices.
    for (std::size_t i = 0; i < c.Rjac.size(); ++i)
      for (std::size_t j = 0; j < c.Rjac.size(); ++j)
        run.Lsq.RJAC(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = static_cast<float>(c.Rjac[i][j]);
  }
};

TEST_F(Cell_From_Metric, AgreesWithCctbx) {
  const std::vector<Metric_Case> cases = Read_Cases();
  // A missing or truncated data file would leave the loop below with little or nothing to check,
  // so the count is required first.
  ASSERT_EQ(cases.size(), 8u);
  for (const Metric_Case& c : cases) {
    Load(run, c);
    Cell_Covariance cov{};
    std::array<float, 6> cell{};
    PARAM_COVARIANCE(run.Model, run.Lsq, run.Messages, 1, 1, cov, cell);
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(cell[p], c.Cell[p], 3e-6 * c.Cell[p]) << c.Name << " length " << p;
      EXPECT_NEAR(cell[3 + p], c.Cell[3 + p], 2e-4) << c.Name << " angle " << p;
    }
    // The diagonal holds standard deviations of the cell itself, not variances of the
    // coefficients. The absolute 2e-6 keeps a tolerance where the reference sigma is 0.
    for (int p = 0; p < 6; ++p)
      EXPECT_NEAR(cov[p][p], c.Sigma[p], 2e-3 * c.Sigma[p] + 2e-6) << c.Name << " sigma " << p;
    // Off the diagonal: the covariance of the coefficients.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        if (i == j) continue;
        // Code 0 means not refined: it gives 0 and also keeps the index Code - 1 from becoming -1.
        // Codes 1 and 2 with multipliers 1 and 0.5 give 0.5 * Rjac[1][0].
        const double expected = c.Code[i] && c.Code[j] ? c.Mult[i] * c.Mult[j] * c.Rjac[c.Code[j] - 1][c.Code[i] - 1] : 0.0;
        EXPECT_NEAR(cov[i][j], expected, 1e-6 * std::fabs(expected)) << c.Name << " " << i << "," << j;
      }
  }
}

TEST_F(Cell_From_Metric, CoefficientsThatDescribeNoCellKeepTheLastCell) {
  // Delta <= 0 (A = B = C = 1, F = 3: a form with a negative eigenvalue), and a form whose
  // Delta is positive although two of its eigenvalues are negative.
  const std::array<std::array<float, 6>, 2> forms = {{{1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 3.0f},
                                                      {1.0f, 1.0f, 1.0f, 4.0f, 4.0f, 4.0f}}};
  // As symmetric matrices with half of each cross term off the diagonal, the first form has
  // eigenvalues 2.5, 1 and -0.5, the second 5, -1 and -1. The second determinant is +5, so its
  // sign alone would not reject the form.
  for (const auto& form : forms) {
    for (int q = 0; q < 6; ++q) run.Model.PHASE_PARAMS(1, Phase_Slot::Cell + q, 1) = {form[q], 1.0f, q + 1};
    // The variances are not zero, so the zero deviations expected below must come from the
    // rejection.
    for (int k = 1; k <= 6; ++k) run.Lsq.RJAC(k, k) = 1e-8f;
    run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.0f, 5.0f, 6.0f, 90.0f, 95.0f, 90.0f};
    Cell_Covariance cov{};
    std::array<float, 6> cell{};
    PARAM_COVARIANCE(run.Model, run.Lsq, run.Messages, 1, 1, cov, cell);
    EXPECT_EQ(cell, run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell);
    for (int p = 0; p < 6; ++p) EXPECT_EQ(cov[p][p], 0.0f) << p;
  }
  // The log is read back from disk, so its buffered text has to be written out first.
  orvl::Flush_Unit(34);
  EXPECT_NE(results_test::Read_File((dir_ / "run.log").string()).find(
                " => The metric coefficients of phase  1 in pattern  1 describe no cell: the cell keeps its last values"),
            std::string::npos);
}

}  // namespace
}  // namespace ks
