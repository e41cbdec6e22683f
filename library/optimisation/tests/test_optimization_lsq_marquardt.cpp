// Tests of the Marquardt curve fit: the step and the drivers on a peak on a
// background against a numpy transcription of the method and scipy's minimum
// (tools/lsq/curfit_reference.py), the refusals, the restoring of diverging
// parameters, the cycle listing, the final report and the file "LM_fit.xy".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"
#include "library/optimisation/tests/lsq_test_support.hpp"
#include "library/text/fixed_text.hpp"

using namespace orvl;
using lsq_test::Trimmed;

namespace {

class Marquardt : public lsq_test::Lsq {};

// Pairs the observations of one test case with the results to compare against. x and y are float
// because the fit takes float, while the reference numbers stay double. a, sa, minimum and sigma
// hold one entry per free parameter, so the fixed entry of the record form has no place in them.
struct Peak {
  std::vector<float> x, y;
  struct Cycle {
    int number = 0;
    double chi2 = 0, lambda = 0;
    int ntrials = 0;
  };
  std::vector<Cycle> cycles;
  std::vector<double> a, sa, minimum, sigma;
  double final_chi2 = 0, final_lambda = 0;
};

// Reads a file line by line and sorts the numbers by the first word of the line. Lines of "data"
// and "cycle" append, so their order in the file becomes the order of points and cycles; the other
// keys replace. An unknown key is skipped. A missing file records a test failure but still
// returns, with an empty Peak.
Peak Read_Peak(const std::string& file = "curfit_peak.txt") {
  Peak p;
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/" + file);
  EXPECT_TRUE(in.good());
  const auto numbers = [](std::istringstream& s) {
    std::vector<double> v;
    // Takes numbers up to the end of the line or the first word that is no number, so the count of
    // parameters need not be known.
    for (double d = 0; s >> d;) v.push_back(d);
    return v;
  };
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "data") {
      double a = 0, b = 0;
      s >> a >> b;
      p.x.push_back(static_cast<float>(a));
      p.y.push_back(static_cast<float>(b));
    } else if (key == "cycle") {
      Peak::Cycle c;
      s >> c.number >> c.chi2 >> c.lambda >> c.ntrials;
      p.cycles.push_back(c);
    } else if (key == "a") {
      p.a = numbers(s);
    } else if (key == "sa") {
      p.sa = numbers(s);
    } else if (key == "minimum") {
      p.minimum = numbers(s);
    } else if (key == "sigma") {
      p.sigma = numbers(s);
    } else if (key == "final") {
      s >> p.final_chi2 >> p.final_lambda;
    }
  }
  return p;
}

/// b0 + b1 x + h exp(-(x - x0)^2 / (2 s^2)) and its derivatives.
float Peak_Value(float x, std::span<const float> p, std::span<float> d) {
  // The parameters arrive as b0, b1, h, x0, s. With 5, 0, 50, 28, 3 and x = 30: u = 2, g =
  // exp(-4/18) = 0.8007, and the value is 5 + 50 * 0.8007 = 45.04.
  const float u = x - p[3];
  const float g = std::exp(-u * u / (2.0f * p[4] * p[4]));
  // An empty span asks for the value alone; otherwise d needs room for five entries.
  if (!d.empty()) {
    d[0] = 1.0f;
    d[1] = x;
    d[2] = g;
    // Derivative by the position x0. It carries the factor h, as does the one by the width below,
    // so a height of 0 makes both vanish at every x. The tests of singular steps rely on this.
    d[3] = p[2] * g * u / (p[4] * p[4]);
    d[4] = p[2] * g * u * u / (p[4] * p[4] * p[4]);
  }
  return p[0] + p[1] * x + p[2] * g;
}

const Point_Model Peak_Point = [](std::int32_t, float x, float& yc, std::span<const float> a,
                                  std::optional<std::span<float>> d) {
  // A missing optional becomes an empty span, which Peak_Value reads as no derivatives wanted.
  yc = Peak_Value(x, a, d ? *d : std::span<float>());
};

/// The record form: entries 1, 2, 4, 5, 6 are the five parameters, entry 3 is fixed.
const Vector_Model Peak_Vector = [](std::int32_t, float x, float& yc, LSQ_Parameter_Vector_Type& v,
                                    bool want_derivatives) {
  // Closes the gap left by the fixed entry: value[2] is passed over, so value[3] becomes the
  // height p[2].
  const std::vector<float> p = {v.value[0], v.value[1], v.value[3], v.value[4], v.value[5]};
  std::vector<float> d(5);
  yc = Peak_Value(x, p, want_derivatives ? std::span<float>(d) : std::span<float>());
  if (want_derivatives) {
    v.derivative[0] = d[0];
    v.derivative[1] = d[1];
    // The model does not depend on the fixed entry, so its derivative is zero. The derivatives
    // after it move up by one place to stay beside their values.
    v.derivative[2] = 0.0f;
    v.derivative[3] = d[2];
    v.derivative[4] = d[3];
    v.derivative[5] = d[4];
  }
};

// Start values for the peak in record form. Entry 2 has code 0, which keeps it out of the fit. Its
// value 99 plays no part in the model, so a test can tell from it whether the fit has touched a
// fixed entry.
LSQ_Parameter_Vector_Type Peak_Parameters() {
  LSQ_Parameter_Vector_Type v;
  v.count = 6;
  const float start[] = {5.0f, 0.0f, 99.0f, 50.0f, 28.0f, 3.0f};
  const char* names[] = {"Background", "Slope", "Fixed", "Height", "Position", "Width"};
  for (std::size_t i = 0; i < 6; ++i) {
    v.value[i] = start[i];
    v.code[i] = i == 2 ? 0 : 1;
    v.name[i] = names[i];
  }
  return v;
}

// Maps the index of a free parameter in the reference results to its entry in the record: k = 2,
// the height, is entry 3, because entry 2 is fixed.
const std::size_t Free_Entry[] = {0, 1, 3, 4, 5};

TEST_F(Marquardt, FitOverArraysFollowsTheTranscriptionAndReachesTheMinimum) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size()), yc(p.y.size());
  // Weight 1 / y is the inverse variance of a count y, so the data must not contain y = 0.
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0f / p.y[i];
  LSQ_Parameter_Vector_Type v = Peak_Parameters();
  LSQ_Control_Type control;
  control.ncyc = 30;
  float chi2 = 0;
  // Room for 30 cycles and two more lines. The filling "x" shows whether the fit blanks the lines
  // it does not use: the line after the convergence message must come back empty.
  std::vector<std::string> lines(32, "x");
  const auto listing = Captured([&](int u) {
    Marquardt_Fit_V1(Peak_Point, p.x, p.y, w, yc, static_cast<std::int32_t>(p.x.size()), control, v, u, chi2, &lines);
  });
  EXPECT_TRUE(control.converged);
  EXPECT_EQ(control.nfree_par, 5);
  // One line per cycle that did not converge, then the convergence message.
  for (std::size_t c = 0; c < p.cycles.size(); ++c) {
    std::istringstream s(lines[c]);
    std::string w1, w2, w3, w4, w5, w6, w7;
    int number = 0, ntrials = 0;
    float chi2_c = 0, lambda = 0;
    // The seven strings swallow the words between the numbers. The count of words must match the
    // layout of the line, or the numbers that follow fail to parse.
    s >> w1 >> w2 >> w3 >> number >> w4 >> w5 >> chi2_c >> w6 >> lambda >> w7 >> ntrials;
    EXPECT_EQ(number, p.cycles[c].number);
    EXPECT_NEAR(chi2_c, p.cycles[c].chi2, 1e-5 * p.cycles[c].chi2 + 2e-6);
    EXPECT_NEAR(lambda, p.cycles[c].lambda, 1e-6);
    EXPECT_EQ(ntrials, p.cycles[c].ntrials);
  }
  // The converging cycle writes no line of its own, so its message stands right after the last
  // listed cycle. The line is padded with blanks to 180 characters, hence the trimming here and
  // the check of the size below.
  EXPECT_EQ(Trimmed(lines[p.cycles.size()]), " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
  EXPECT_EQ(lines[p.cycles.size()].size(), 180u);
  EXPECT_EQ(Trimmed(lines[p.cycles.size() + 1]), "");
  for (std::size_t k = 0; k < 5; ++k) {
    // Two independent checks: p.a comes from the transcription of the same method, p.minimum from
    // another minimiser. Agreement with the first alone could hide an error common to both codes.
    EXPECT_NEAR(v.value[Free_Entry[k]], p.a[k], 2e-5 * std::fabs(p.a[k]) + 1e-6);
    EXPECT_NEAR(v.value[Free_Entry[k]], p.minimum[k], 2e-5 * std::fabs(p.minimum[k]) + 1e-6);
    EXPECT_NEAR(v.sigma[Free_Entry[k]], p.sa[k], 1e-3 * p.sa[k]);
    EXPECT_NEAR(v.sigma[Free_Entry[k]], p.sigma[k], 1e-3 * p.sigma[k]);
  }
  EXPECT_EQ(v.value[2], 99.0f);
  EXPECT_EQ(v.sigma[2], 0.0f);
  EXPECT_NEAR(chi2, p.final_chi2, 1e-5 * p.final_chi2);
  // The listing: header, per-cycle tables, the convergence message and the final report.
  ASSERT_GT(listing.size(), 20u);
  EXPECT_EQ(listing[2], " => Marquardt Least Squares Fitting for  30 cycles");
  EXPECT_EQ(listing[5], " => Number of observations   :     61");
  EXPECT_EQ(listing[6], " => Number of free parameters:      5");
  EXPECT_EQ(listing[7], " => Range of variable X      : (      0.0000,     60.0000)");
  int tables = 0, final_values = 0;
  for (const auto& l : listing) {
    // rfind with position 0 tests whether the line starts with the text. The count of tables must
    // equal the count of reference cycles, as the converging cycle prints none.
    if (l.rfind(" => Cycle No.:", 0) == 0) ++tables;
    if (l.rfind("  Final value of Marquardt F-Lambda =            0.000", 0) == 0) ++final_values;
  }
  EXPECT_EQ(tables, static_cast<int>(p.cycles.size()));
  EXPECT_EQ(final_values, 1);
  EXPECT_EQ(Trimmed(listing.back()).rfind(" => Final value of Chi2:", 0), 0u);
}

TEST_F(Marquardt, FitOverRecordsKeepsTheValuesFromBeforeTheConvergingStep) {
  const Peak p = Read_Peak();
  LSQ_Observations_Type obs;
  obs.nobs = static_cast<std::int32_t>(p.x.size());
  obs.x = p.x;
  obs.y_obs = p.y;
  // The calculated values get one slot per observation before the fit.
  obs.y_calc.assign(p.x.size(), 0.0f);
  for (float y : p.y) obs.weight.push_back(1.0f / y);
  LSQ_Parameter_Vector_Type v = Peak_Parameters();
  LSQ_Control_Type control;
  control.ncyc = 30;
  float chi2 = 0;
  std::vector<std::string> lines(32);
  Captured([&](int u) { Marquardt_Fit_V2(Peak_Vector, obs, control, v, u, chi2, &lines); });
  EXPECT_TRUE(control.converged);
  for (std::size_t c = 0; c < p.cycles.size(); ++c)
    EXPECT_EQ(lines[c].rfind(" => Cycle No.:" + std::string(4, ' ') + std::to_string(c + 1), 0), 0u) << lines[c];
  for (std::size_t k = 0; k < 5; ++k) {
    // Close to the minimum, but one small step short of the arrays' fit.
    EXPECT_NEAR(v.value[Free_Entry[k]], p.minimum[k], 1e-3 * std::fabs(p.minimum[k]) + 1e-4);
    EXPECT_NEAR(v.sigma[Free_Entry[k]], p.sigma[k], 1e-2 * p.sigma[k]);
  }
  EXPECT_EQ(v.value[2], 99.0f);
  EXPECT_NEAR(chi2, p.final_chi2, 1e-4 * p.final_chi2);
}

TEST_F(Marquardt, StepWithoutDampingMakesNoTrial) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size()), yc(p.y.size());
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0f / p.y[i];
  LSQ_Control_Type control;
  control.nfree_par = 5;
  // Starts at the reference minimum, narrowed to float. The copy a0 lets the test demand exactly
  // unchanged parameters and later serves as the point of the first pass.
  std::vector<float> a(p.minimum.begin(), p.minimum.end()), sa(5);
  const std::vector<float> a0 = a;
  float lambda = 0.0f, chi2 = 0.0f;
  // Start values of -1 make sure that ifail = 0 below was set by the call.
  std::int32_t ifail = -1, ntrials = -1;
  CURFIT_V1(Peak_Point, p.x, p.y, w, static_cast<std::int32_t>(p.x.size()), control, a, sa, lambda, yc, chi2, ifail,
            ntrials);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(lambda, 0.0f);
  EXPECT_NEAR(chi2, p.final_chi2, 1e-4 * p.final_chi2);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(sa[k], p.sigma[k], 1e-3 * p.sigma[k]);
  // Weighting scheme 1 replaces the weights by 1 / y_calc of the first pass.
  control.weighting = 1;
  // With lambda above zero the step may now move a. The expected weight is therefore computed from
  // a0, where the first pass was made, and not from a. The weights change in place: w[30] belongs
  // to x = 30.
  lambda = 0.001f;
  CURFIT_V1(Peak_Point, p.x, p.y, w, static_cast<std::int32_t>(p.x.size()), control, a, sa, lambda, yc, chi2, ifail,
            ntrials);
  std::vector<float> d;
  EXPECT_FLOAT_EQ(w[30], 1.0f / Peak_Value(30.0f, a0, d));
}

TEST_F(Marquardt, SingularAndRefusedStepsNameTheirReason) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size(), 1.0f), yc(p.y.size());
  LSQ_Control_Type control;
  control.nfree_par = 5;
  // No driver runs here to fill in the names, so the test sets the one the message needs. Index 3
  // is the fourth free parameter, and the message counts from 1.
  LSQ_Free_Names[3] = "Position";
  // A peak of height 0: the position and the width have no influence.
  std::vector<float> a = {10.0f, 0.1f, 0.0f, 30.0f, 4.0f}, sa(5, -1.0f);
  // chi2 = -7 is a value no sum of squares can give. Finding it and lambda unchanged afterwards
  // shows that a singular step leaves both as they were.
  float lambda = 0.001f, chi2 = -7.0f;
  std::int32_t ifail = 0, ntrials = -1;
  CURFIT_V1(Peak_Point, p.x, p.y, w, 61, control, a, sa, lambda, yc, chi2, ifail, ntrials);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(ntrials, 0);
  EXPECT_EQ(chi2, -7.0f);
  EXPECT_EQ(lambda, 0.001f);
  EXPECT_TRUE(Optimization_LSQ_Error());
  EXPECT_EQ(Message(), " => Singular matrix!!, problem with parameter no.:    4 -> Position");
  // No degree of freedom, or more free parameters than the module holds.
  for (const auto& [npts, n] : {std::pair{5, 5}, std::pair{61, 3001}}) {
    // Clears the flag left by the step before, so that the error seen below belongs to this call.
    Clear_Optimization_LSQ_Error();
    control.nfree_par = n;
    std::vector<float> big(3001, 1.0f), sbig(3001);
    CURFIT_V1(Peak_Point, p.x, p.y, w, npts, control, big, sbig, lambda, yc, chi2, ifail, ntrials);
    EXPECT_EQ(ifail, 2);
    EXPECT_TRUE(Optimization_LSQ_Error());
    EXPECT_NE(Message().find(n == 5 ? "5 observations for 5 free parameters" : "3001 free parameters"),
              std::string::npos)
        << Message();
  }
}

TEST_F(Marquardt, DivergingParametersAreRestoredAndMarked) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size()), yc(p.y.size());
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0f / p.y[i];
  LSQ_Parameter_Vector_Type v = Peak_Parameters();
  // A move from -0.001 to about 0.1 is a change of some 10000%, far above the limit of 50% set
  // below.
  v.value[1] = -0.001f;  // the slope moves to about 0.1 in the first cycle
  v.value[3] = 60.0f;
  LSQ_Control_Type control;
  control.ncyc = 2;
  control.constr = true;
  control.percent = 50.0f;
  float chi2 = 0;
  const auto listing = Captured([&](int u) { Marquardt_Fit_V1(Peak_Point, p.x, p.y, w, yc, 61, control, v, u, chi2); });
  // The exact start value must return: the parameter is put back, not cut to the edge of the
  // allowed change. The mark is added to the name in LSQ_Free_Names.
  EXPECT_EQ(v.value[1], -0.001f);
  EXPECT_EQ(Trimmed(LSQ_Free_Names[1]), "Slope-*-*");
  int restored = 0;
  for (const auto& l : listing)
    if (l == "    because of local divergence (change > 50%)") ++restored;
  EXPECT_EQ(restored, 2);
}

TEST_F(Marquardt, CycleListingCutsLongNames) {
  LSQ_Parameter_Vector_Type v;
  v.count = 2;
  v.code[1] = 1;
  v.value[1] = 1.5f;
  v.sigma[1] = 0.25f;
  // The new value and the change are stored at the entry's own index 1, but the name at index 0,
  // because this entry is the first free one.
  LSQ_New_Values[1] = 2.0f;
  LSQ_Changes[1] = 0.5f;
  LSQ_Free_Names[0] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  const auto lines = Captured([&](int u) { Write_Marquardt_Cycle(7, u, 1.25f, v); });
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], " => Cycle No.:    7  Chi2 =      1.250000");
  // The name is cut to 24 characters and the entry is numbered from 1. Then come value 1.5, change
  // 0.5, new value 2.0, sigma 0.25 and the ratio of change to sigma, 0.5 / 0.25 = 2.
  EXPECT_EQ(lines[7],
            " abcdefghijklmnopqrstuvwx     2         1.500000        0.500000        2.000000        0.250000"
            "        2.000000");
}

TEST_F(Marquardt, FinalReportWritesTheFitFileThatReadsBack) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size()), yc(p.y.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = 1.0f / p.y[i];
    // Residuals of 0.5 with alternating sign: over 61 points their absolute values add up to 30.5,
    // the numerator of the R factor expected below.
    yc[i] = p.y[i] + (i % 2 == 0 ? 0.5f : -0.5f);
  }
  // The matrices must exist before the test writes their elements by hand.
  Allocate_LSQ_Matrices();
  LSQ_Control_Type control;
  control.nfree_par = 1;
  LSQ_Curvature_Matrix(0, 0) = 4.0f;
  LSQ_Correlation_Matrix(0, 0) = 1.0f;
  LSQ_Parameter_Vector_Type v;
  v.count = 1;
  v.code[0] = 1;
  v.name[0] = "Scale";
  const auto old = std::filesystem::current_path();
  // The report writes "LM_fit.xy" to the current directory, so the test moves to its own one. The
  // file is read back by the same relative name, and the old directory must be restored after
  // that.
  std::filesystem::current_path(dir);
  const auto lines =
      Captured([&](int u) { Write_Marquardt_Final_Report(1.5f, 0.0001f, 61, p.x, p.y, yc, w, u, control, v, true); });
  double sy = 0;
  for (float y : p.y) sy += y;
  std::ostringstream rfact;
  rfact.setf(std::ios::fixed);
  rfact.precision(3);
  rfact << 100.0 * 30.5 / sy;
  EXPECT_NE(lines[1].find("  Rfact=    " + rfact.str()), std::string::npos) << lines[1];
  // A single parameter has no partner to correlate with.
  EXPECT_EQ(Trimmed(lines[8]), " => There is no correlations greater than 50%");
  std::ifstream fit("LM_fit.xy");
  std::string header;
  std::getline(fit, header);
  EXPECT_EQ(header, "!        X             Y-obs          Y-calc           Sigma");
  std::size_t rows = 0;
  for (float x = 0, y = 0, c = 0, s = 0; fit >> x >> y >> c >> s; ++rows) {
    EXPECT_FLOAT_EQ(x, p.x[rows]);
    EXPECT_NEAR(y, p.y[rows], 1e-4);
    EXPECT_NEAR(c, yc[rows], 1e-4);
    // The column of sigma is 1 / sqrt(w), which is sqrt(y) for the weights 1 / y.
    EXPECT_NEAR(s, std::sqrt(p.y[rows]), 1e-4);
  }
  // The loop above ends quietly at the first row it cannot read; this count catches a file that is
  // empty or too short.
  EXPECT_EQ(rows, p.x.size());
  std::filesystem::current_path(old);
}

TEST_F(Marquardt, WithoutCyclesOnlyTheHeaderAndTheReportAreWritten) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size(), 1.0f), yc(p.y.size(), 0.0f);
  LSQ_Parameter_Vector_Type v = Peak_Parameters();
  LSQ_Control_Type control;
  control.ncyc = 0;
  // With no cycle to compute it, the chi2 passed in is the one the report prints.
  float chi2 = 3.25f;
  const auto listing = Captured([&](int u) { Marquardt_Fit_V1(Peak_Point, p.x, p.y, w, yc, 61, control, v, u, chi2); });
  EXPECT_FALSE(control.converged);
  EXPECT_EQ(v.value[3], 50.0f);
  EXPECT_EQ(Trimmed(listing.back()), " => Final value of Chi2:    3.2500");
  for (const auto& l : listing) EXPECT_EQ(l.find("Cycle No."), std::string::npos);
}

TEST_F(Marquardt, ASingularStepEndsTheFitWithItsMessageAndTheDiagonal) {
  const Peak p = Read_Peak();
  std::vector<float> w(p.y.size(), 1.0f), yc(p.y.size());
  LSQ_Parameter_Vector_Type v = Peak_Parameters();
  // The message below says parameter 4 although Position is the fifth entry of the record: it
  // counts free parameters and skips the fixed one.
  v.value[3] = 0.0f;  // no peak: position and width have no influence
  LSQ_Control_Type control;
  control.ncyc = 5;
  float chi2 = 0;
  std::vector<std::string> lines(7);
  const auto listing =
      Captured([&](int u) { Marquardt_Fit_V1(Peak_Point, p.x, p.y, w, yc, 61, control, v, u, chi2, &lines); });
  EXPECT_FALSE(control.converged);
  EXPECT_EQ(Trimmed(lines[0]),
            " => IFAIL /= 0 :   2  => Singular matrix!!, problem with parameter no.:    4 -> Position");
  EXPECT_EQ(Trimmed(lines[1]), " => Marquardt convergence not reached (F-lambda increased too much, see output file).");
  std::size_t diagonal = 0;
  while (diagonal < listing.size() && listing[diagonal] != " =>  Diagonal elements of LSQ-matrix before inversion")
    ++diagonal;
  ASSERT_LT(diagonal + 6, listing.size());
  // The derivative by the background is 1 and the weights are 1, so the diagonal element is the
  // sum of 61 ones.
  EXPECT_EQ(listing[diagonal + 2], std::string(17, ' ') + "Background  (  1,  1)       61.000000");
  // Compares the first 38 characters, that is the name and the indices, and leaves the value open.
  EXPECT_EQ(listing[diagonal + 5].substr(0, 38), std::string(19, ' ') + "Position  (  4,  4)");
}

// A model that is worse at every trial point than at the start: every trial raises
// chi2. The step gives up at the trial limit (40 up to 2000 observations, 20 beyond)
// or when lambda passes 1e20.
TEST_F(Marquardt, TrialsEndAtTheTrialLimitOrAtTheLargestLambda) {
  // The model tells the passes apart by whether derivatives are asked for. With them it returns a
  // * x, without them 100 more. As y stays below about 4, a trial made without derivatives is far
  // worse than the start, whatever parameter it tries.
  const Point_Model wrong = [](std::int32_t, float x, float& yc, std::span<const float> a,
                               std::optional<std::span<float>> d) {
    yc = a[0] * x;
    if (d)
      (*d)[0] = x;
    else
      yc += 100.0f;
  };
  // With 2000 points the limit of 40 trials is not reached: at trial 25 lambda is 0.001 * 10^23 =
  // 1e20. With 2001 points the limit of 20 comes first, at lambda = 0.001 * 10^18 = 1e15.
  for (const auto& [npts, trials] : {std::pair{2000, 25}, std::pair{2001, 20}}) {
    std::vector<float> x(static_cast<std::size_t>(npts)), y(x.size()), w(x.size(), 1.0f), yc(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      x[i] = 0.001f * static_cast<float>(i);
      y[i] = 2.0f * x[i];
    }
    LSQ_Control_Type control;
    control.nfree_par = 1;
    std::vector<float> a = {0.0f}, sa(1);
    float lambda = 0.001f, chi2 = 0.0f;
    std::int32_t ifail = 0, ntrials = 0;
    CURFIT_V1(wrong, x, y, w, npts, control, a, sa, lambda, yc, chi2, ifail, ntrials);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(ntrials, trials);
    // No trial was accepted, so the parameter keeps its start value, yet the step still delivers a
    // sigma.
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_FLOAT_EQ(lambda, 0.001f * std::pow(10.0f, static_cast<float>(trials - 2)));
    EXPECT_GT(sa[0], 0.0f);
  }
}

/// a0 + a1 exp(-x / a3) + a2 exp(-x / a4): the textbook's decay of silver.
const Point_Model Silver_Point = [](std::int32_t, float x, float& yc, std::span<const float> a,
                                    std::optional<std::span<float>> d) {
  // a[3] and a[4] are divisors here and in the derivatives, so neither may become zero during the
  // fit.
  const float e1 = std::exp(-x / a[3]), e2 = std::exp(-x / a[4]);
  yc = a[0] + a[1] * e1 + a[2] * e2;
  if (d) {
    (*d)[0] = 1.0f;
    (*d)[1] = e1;
    (*d)[2] = e2;
    (*d)[3] = a[1] * e1 * x / (a[3] * a[3]);
    (*d)[4] = a[2] * e2 * x / (a[4] * a[4]);
  }
};

// The worked example of the Marquardt fit in the textbook of CURFIT: 59 counts of the
// decay of silver, two lifetimes on a background, weights 1 / y, from its start values.
TEST_F(Marquardt, TextbookSilverDecayReachesTheMinimumWithItsSigmas) {
  const Peak p = Read_Peak("curfit_silver.txt");
  // Stops the test at once on a wrong count, because the fit below is told 59 points as a fixed
  // number.
  ASSERT_EQ(p.x.size(), 59u);
  std::vector<float> w(p.y.size()), yc(p.y.size());
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0f / p.y[i];
  LSQ_Parameter_Vector_Type v;
  v.count = 5;
  const float start[] = {10.0f, 900.0f, 80.0f, 27.0f, 225.0f};
  for (std::size_t i = 0; i < 5; ++i) {
    v.value[i] = start[i];
    v.code[i] = 1;
    v.name[i] = "a" + std::to_string(i + 1);
  }
  LSQ_Control_Type control;
  control.ncyc = 30;
  // Comes back divided by the degrees of freedom, 59 - 5 = 54, which is why the last check
  // multiplies by 54.
  float chi2 = 0;
  std::vector<std::string> lines(32);
  Captured([&](int u) { Marquardt_Fit_V1(Silver_Point, p.x, p.y, w, yc, 59, control, v, u, chi2, &lines); });
  EXPECT_TRUE(control.converged);
  for (std::size_t c = 0; c < p.cycles.size(); ++c) {
    // Skips the 27 characters of " => Cycle No.:", the cycle number in five columns and "  Chi2
    // =", so that the next number read is chi2.
    std::istringstream s(lines[c].substr(27));
    float chi2_c = 0;
    s >> chi2_c;
    EXPECT_NEAR(chi2_c, p.cycles[c].chi2, 2e-5 * p.cycles[c].chi2) << lines[c];
  }
  EXPECT_EQ(Trimmed(lines[p.cycles.size()]), " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(v.value[k], p.a[k], 1e-4 * p.a[k]);
    EXPECT_NEAR(v.value[k], p.minimum[k], 1e-4 * p.minimum[k]);
    EXPECT_NEAR(v.sigma[k], p.sigma[k], 2e-3 * p.sigma[k]);
  }
  // chi2 = 66.1 for 54 degrees of freedom.
  EXPECT_NEAR(chi2 * 54.0f, 66.08f, 0.01f);
}

}  // namespace
