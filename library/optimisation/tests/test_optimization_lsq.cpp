// Tests of the least-squares records, their small services (weighted chi-square,
// restoring diverging parameters) and the result reports of the Levenberg-Marquardt
// fits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/tests/lsq_test_support.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;
using lsq_test::Trimmed;

namespace {

// Checks the record defaults, the two small services and both result reports against values worked
// out by hand. The base fixture clears the error state and the free names before each test and
// supplies the scratch file through which report text is read back. It does not reset the module's
// matrices or its change arrays, so each test sets the cells it depends on. Reports are compared
// line by line with trailing blanks removed.
class LsqRecords : public lsq_test::Lsq {};

// ---------------------------------------------------------------------------
// Records and small services
// ---------------------------------------------------------------------------
TEST_F(LsqRecords, NewRecordsHoldTheirDefaults) {
  const LSQ_Control_Type c;
  EXPECT_EQ(c.corrmax, 50);
  EXPECT_FALSE(c.constr);
  EXPECT_FALSE(c.converged);
  EXPECT_EQ(c.ncyc, 0);
  EXPECT_EQ(c.tol, 0.0f);
  const LSQ_Parameter_Vector_Type v;
  EXPECT_EQ(v.value.size(), 3000u);
  EXPECT_EQ(v.code.size(), 3000u);
  EXPECT_EQ(v.count, 0);
}

TEST_F(LsqRecords, WeightedChi2DividesByTheFreeCountOrReturnsTheSum) {
  // The three terms are 1 * 1 = 1, 0 * 2 = 0 and 4 * 0.5 = 2, so the plain sum is 3.
  const std::vector<float> y = {1, 2, 3}, w = {1, 2, 0.5f}, yc = {0, 2, 5};
  EXPECT_FLOAT_EQ(LSQ_Weighted_Chi2(2, 3, y, w, yc), (1.0f + 0.0f + 2.0f) / 2.0f);
  EXPECT_FLOAT_EQ(LSQ_Weighted_Chi2(0, 3, y, w, yc), 3.0f);
  // A negative free count takes the same path as zero: the sum comes back undivided.
  EXPECT_FLOAT_EQ(LSQ_Weighted_Chi2(-4, 3, y, w, yc), 3.0f);
  EXPECT_FLOAT_EQ(LSQ_Weighted_Chi2(2, 0, y, w, yc), 0.0f);
  EXPECT_FLOAT_EQ(LSQ_Weighted_Chi2(1, 9, y, w, yc), 3.0f);  // only the elements there are
}

TEST_F(LsqRecords, RestoreDivergingParametersByTheSizeOfTheOldValue) {
  struct Case {
    float old_value, new_value;
    bool restored;
  };
  // With a limit of 0.5 the relative moves are 0.75, 0.75, 0.45, untested and 1.5. The fourth old
  // value lies below the 1e-7 floor, so even a jump to 5 is kept.
  for (const Case c : {Case{2.0f, 3.5f, true}, Case{-2.0f, -3.5f, true}, Case{2.0f, 2.9f, false},
                       Case{1.0e-8f, 5.0f, false}, Case{-2.0f, -5.0f, true}}) {
    LSQ_Control_Type control;
    control.percent = 50.0f;
    LSQ_Parameter_Vector_Type v;
    v.count = 3;
    // Entries 0 and 2 are free and entry 1 is fixed, so x[1] belongs to entry 2. Using one index
    // for both would fail here.
    v.code[0] = 1;
    v.code[2] = 1;
    v.value[0] = 7.0f;
    v.value[2] = c.old_value;
    LSQ_Free_Names[0] = "First";
    // 39 characters plus the two of the mark exceed the field of 40, so only the dash survives, as
    // checked below.
    LSQ_Free_Names[1] = std::string(39, 'n');
    // A nonzero start value, so that the zero expected after a restore proves that the element was
    // written.
    LSQ_Changes[2] = 9.0f;
    std::vector<float> x = {7.0f, c.new_value}, s = {0.5f, 0.25f};
    bool restored = false;
    Restore_Diverging_Parameters(x, s, restored, control, v);
    SCOPED_TRACE(c.new_value);
    EXPECT_EQ(restored, c.restored);
    EXPECT_EQ(x[1], c.restored ? c.old_value : c.new_value);
    EXPECT_EQ(s[1], c.restored ? 0.0f : 0.25f);
    // The first parameter did not move, so its name must stay unmarked even when the second one is
    // restored.
    EXPECT_EQ(Trimmed(LSQ_Free_Names[0]), "First");
    if (c.restored) {
      EXPECT_EQ(LSQ_Free_Names[1], std::string(39, 'n') + "-");
      EXPECT_EQ(LSQ_Changes[2], 0.0f);
      EXPECT_EQ(LSQ_New_Values[2], c.old_value);
    }
  }
}

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------
TEST_F(LsqRecords, ResultsOfAPlainVectorFit) {
  Allocate_LSQ_Matrices();
  LSQ_Control_Type control;
  control.nfree_par = 3;
  control.corrmax = 80;
  Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  // The diagonal is scaled with the rest but never listed, since pairs start at j = i + 1.
  for (int i = 0; i < 3; ++i) c(i, i) = 1.0f;
  c(0, 1) = 1.5f;    // listed as 100, not 150
  c(0, 2) = -0.95f;  // negative correlations are never listed
  c(1, 2) = 0.5f;
  // The third value has more digits than a float holds, hence the 1234.56787 in the expected text.
  const std::vector<float> values = {1.5f, -2.0f, 1234.56789f}, sigmas = {0.1f, 0.02f, 3.0f};
  // This report prints names exactly as given, so the caller's padding to equal width keeps the
  // columns aligned; the first name of a pair has its blanks moved to the front.
  const std::vector<std::string> names = {"Scale   ", "Zero    ", "Width   "};
  const auto lines = Captured([&](int u) { Write_LM_Results_LSQ(1.01f, u, control, values, sigmas, names); });
  const std::vector<std::string> expected = {
      "",
      " => Correlation Matrix: ",
      "",
      "    Correlation: 100 > 80% for parameters:      Scale & Zero    ",
      "",
      " => There are   1 values of Correlation > 80%",
      "",
      "",
      "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
      "      --------------------------------------------------------",
      "",
      "",
      "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation",
      "",
      "    Scale        1             1.50000             0.10000",
      "    Zero         2            -2.00000             0.02000",
      "    Width        3          1234.56787             3.00000",
      "",
      " => Final value of Chi2:    1.0100",
      " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)",
      " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to 10^-6*Maximum(Singular Value) "
      "in SVDecomposition",
      " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)"};
  // Stops the test on a length mismatch, because the loop below indexes both lists with the same
  // i.
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Trimmed(lines[i]), Trimmed(expected[i])) << i;
  // The percentages stay in the matrix; chi2 = 1 writes no scaling note.
  EXPECT_FLOAT_EQ(c(1, 2), 50.0f);
  // One free parameter forms no pair, so the other closing sentence must appear, and only the
  // first of the three values is reported.
  control.nfree_par = 1;
  const auto one = Captured([&](int u) { Write_LM_Results_LSQ(1.0f, u, control, values, sigmas, names); });
  EXPECT_EQ(Trimmed(one[4]), " => There is no correlations greater than 80%");
  EXPECT_EQ(Trimmed(one.back()).find("mutiplied"), std::string::npos);
}

// The first report leaves percentages in the matrix, and the second must still print the same
// text. On the second pass 100, 60 and 100 become 25, 10 and 11.11, and 10 / sqrt(25 * 11.11) is
// again 0.6: the common factor cancels.
TEST_F(LsqRecords, ResultsOfAVectorFitNormaliseTheInverseTheSameWayTwice) {
  Allocate_LSQ_Matrices();
  // The threshold is left at its default of 50, which the 60 % pair exceeds.
  LSQ_Control_Type control;
  control.nfree_par = 2;
  LSQ_Curvature_Matrix(0, 0) = 4.0f;
  LSQ_Curvature_Matrix(1, 1) = 9.0f;
  Real_Matrix_Type& c = LSQ_Correlation_Matrix;
  c(0, 0) = 0.5f;
  c(1, 1) = 0.5f;
  c(0, 1) = c(1, 0) = 0.3f;  // covariances 0.125, 0.05, 0.0556: a correlation of 60 %
  LSQ_Parameter_Vector_Type v;
  v.count = 3;
  v.code = {1, 0, 2};
  // Assigning the short list shrank the array to three; this brings back its default length, with
  // zeros, meaning fixed, in the added entries.
  v.code.resize(3000);
  v.name[0] = "Scale";
  v.name[2] = "Width";
  v.value[0] = 2.5f;
  v.value[2] = -0.125f;
  v.sigma[0] = 0.1f;
  v.sigma[2] = 0.01f;
  // No fit has run to fill the free names, and the fixture blanked them, so they are set here in
  // free order: entry 2 is free parameter 1.
  LSQ_Free_Names[0] = "Scale";
  LSQ_Free_Names[1] = "Width";
  const auto first = Captured([&](int u) { Write_LM_Results_Model(2.0f, u, control, v); });
  const auto second = Captured([&](int u) { Write_LM_Results_Model(2.0f, u, control, v); });
  EXPECT_EQ(first, second);
  const std::vector<std::string> expected = {
      "",
      " => Correlation Matrix: ",
      "",
      "    Correlation:  60 > 50% for parameters:   " + std::string(35, ' ') + "Scale & Width",
      "",
      " => There are   1 values of Correlation > 50%",
      "",
      "",
      "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
      "      --------------------------------------------------------",
      "",
      "",
      "    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation",
      "",
      "    1    Scale                                        1             2.50000             0.10000",
      "    2    Width                                        3            -0.12500             0.01000",
      "",
      " => Final value of Chi2:    2.0000"};
  ASSERT_EQ(first.size(), expected.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Trimmed(first[i]), Trimmed(expected[i])) << i;
}

}  // namespace
