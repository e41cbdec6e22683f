// Tests of the agreement factors: point sums of both point sets against a plain
// recomputation, the goodness-of-fit figures, the guards of empty denominators and the
// listing of one cycle.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <vector>

#include "refinement/dims/agreement_items.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/agreement_factors.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

/// Plain double-precision recomputation of the sums of one point set.
struct Plain {
  // `dev` is half the deviance and `inv` the sum of 1/ycalc before its division by 6; Expect_Set
  // applies both factors. `dw` is only the numerator of the Durbin-Watson figure, which is divided
  // by `res` there.
  double ydif = 0, res = 0, yobs = 0, wyobs = 0, ynet = 0, wynet = 0, dw = 0, dev = 0, inv = 0;
  int n = 0;
  // A percentage, as is Rwp; both need a set whose observed sums are not 0.
  double Rp() const { return 100 * ydif / yobs; }
  double Rwp() const { return 100 * std::sqrt(res / wyobs); }
};

// `yc` is the calculated intensity without the background `bk`. A `kr` of 0 or of MaxREFLX marks a
// point without reflections; another value makes it a Bragg point.
struct Point {
  float y, var, yc, bk;
  std::int64_t kr;
  bool excluded;
};

/// Sums of the points selected by `bragg_only`; the Durbin-Watson differences run over all
/// counted points and belong to the set of the point that closes them.
Plain Recompute(Run_Type& run, const std::vector<Point>& pts, bool bragg_only) {
  Plain s;
  double prev = 0;
  int counted = 0;
  for (const auto& p : pts) {
    if (p.excluded) continue;
    // Counted before the selection of Bragg points, because the differences of residuals run over
    // both kinds of point.
    ++counted;
    const double yc = double(p.yc) + p.bk, d = p.y - yc, r = d / std::sqrt(double(p.var));
    const bool bragg = p.kr != 0 && p.kr != run.Limits.MaxREFLX;
    // The first counted point has no predecessor and adds nothing.
    const double dw = counted > 1 ? (r - prev) * (r - prev) : 0.0;
    // Has to stay ahead of the Bragg test: a point without reflections is still the predecessor of
    // the next one, even when its own difference is left out of the set.
    prev = r;
    if (bragg_only && !bragg) continue;
    ++s.n;
    s.dw += dw;
    s.ydif += std::fabs(d);
    s.res += d * d / p.var;
    s.yobs += p.y;
    s.wyobs += double(p.y) * p.y / p.var;
    s.ynet += p.y - p.bk;
    s.wynet += (p.y - p.bk) * double(p.y - p.bk) / p.var;
    if (yc != 0) s.inv += 1 / yc;
    // Half the deviance of the point, for y = 100 and yc = 95 about 100 ln(100/95) - 5 = 0.129.
    // The bounds keep the logarithm away from a zero observation or calculation.
    if (std::fabs(yc) > 1e-10 && std::fabs(p.y) > 1e-10) s.dev += p.y * std::log(std::fabs(p.y / yc)) - d;
  }
  return s;
}

class Agreement_Factors : public results_test::Store_Test {
 protected:
  // The settings come after Store_Test::SetUp, which resets the pattern. Start and step agree with
  // the positions that Load writes.
  void SetUp() override {
    Store_Test::SetUp();
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.CONST_STEP = 1;
    it.Thmin = 10.0f;
    it.Step = 0.5f;
  }
  /// Loads the points into pattern 1; excluded points are covered by regions.
  static void Load(Run_Type& run, const std::vector<Point>& pts) {
    auto& pd = run.Model.Pattern_Data_Set(1);
    pd.Items.NPTS = static_cast<std::int32_t>(pts.size());
    pd.Items.Nex = 0;
    // Point i of the vector becomes point i + 1 of the pattern, at 10 + 0.5 i degrees.
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto j = static_cast<std::int32_t>(i) + 1;
      run.Patterns.TXV(j, 1) = 10.0f + 0.5f * static_cast<float>(i);
      run.Patterns.Y(j, 1) = pts[i].y;
      run.Patterns.VAR(j, 1) = pts[i].var;
      run.Patterns.YC(j, 1) = pts[i].yc;
      run.Patterns.BK(j, 1) = pts[i].bk;
      run.Profile_Work.KR(j, 1) = pts[i].kr;
      // Only the first excluded point of a stretch opens a region, so that neighbouring excluded
      // points share one entry of the region list.
      if (pts[i].excluded && (i == 0 || !pts[i - 1].excluded)) {
        pd.Excluded_Low[pd.Items.Nex] = run.Patterns.TXV(j, 1) - 0.1f;
        std::size_t e = i;
        while (e + 1 < pts.size() && pts[e + 1].excluded) ++e;
        // The margin of 0.1 is well below the step of 0.5, so no neighbour is caught: excluded
        // points at indices 2 and 3 lie at 11.0 and 11.5, and their region runs from 10.9 to 11.6,
        // between the kept points at 10.5 and 12.0.
        pd.Excluded_High[pd.Items.Nex] = 10.0f + 0.5f * static_cast<float>(e) + 0.1f;
        ++pd.Items.Nex;
      }
    }
  }
  static void Expect_Set(const Point_Set_Statistics& got, const Plain& want) {
    // A relative tolerance for figures above 1 and an absolute one below, since single-precision
    // results meet double-precision ones: 440 may differ by 0.0088. A NaN fails the comparison.
    const auto near = [](double g, double w) { return std::fabs(g - w) <= 2e-5 * std::max(1.0, std::fabs(w)); };
    EXPECT_PRED2(near, got.SumYdif, want.ydif);
    EXPECT_PRED2(near, got.Residual, want.res);
    EXPECT_PRED2(near, got.SumYobs, want.yobs);
    EXPECT_PRED2(near, got.SumwYobsSQ, want.wyobs);
    EXPECT_PRED2(near, got.SumYnet, want.ynet);
    EXPECT_PRED2(near, got.SumwYnetSQ, want.wynet);
    EXPECT_PRED2(near, got.Deviance, 2 * want.dev);
    EXPECT_PRED2(near, got.SumInvYcal6, want.inv / 6);
    EXPECT_PRED2(near, got.Rp, want.Rp());
    EXPECT_PRED2(near, got.Rwp, want.Rwp());
    EXPECT_PRED2(near, got.RpConv, 100 * want.ydif / want.ynet);
    EXPECT_PRED2(near, got.RwpConv, 100 * std::sqrt(want.res / want.wynet));
    EXPECT_PRED2(near, got.DW, want.dw / want.res);
  }
};

TEST_F(Agreement_Factors, SumsAgreeWithAPlainRecomputation) {
  // MaxREFLX is 100 in this fixture, so `some` is 503, which is neither of the two values for a
  // point without reflections.
  const std::int64_t none = 0, marker = run.Limits.MaxREFLX, some = 3 + run.Limits.MaxREFLX * 5;
  const std::vector<std::vector<Point>> patterns = {
      // every point with reflections
      {{100, 100, 80, 15, some, false}, {120, 120, 110, 15, some, false}, {90, 90, 95, 14, some, false},
       {130, 130, 120, 14, some, false}},
      // an excluded region in the middle and points without reflections
      {{50, 50, 10, 40, none, false}, {60, 60, 18, 40, some, false}, {500, 500, 2, 40, some, true},
       {510, 510, 3, 40, some, true}, {75, 75, 30, 41, some, false}, {44, 44, 2, 41, marker, false},
       {43, 43, 1, 41, none, false}},
      // an observed zero: no deviance term, 1/ycalc still summed; a point calculated as
      // exactly 0 adds no infinite inverse
      {{0.0f, 1, 2, 3, some, false}, {12, 12, 9, 3, some, false}, {1e-11f, 1, -3, 3, none, false},
       {8, 8, 4, 3, some, false}, {2e-11f, 1, 1e-11f, 0, some, false}},
  };
  for (const auto& pts : patterns) {
    Load(run, pts);
    SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 1, 0);
    const auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
    Expect_Set(ag.All, Recompute(run, pts, false));
    // The same call fills both sets, so the Bragg set is checked against a recomputation that
    // skips the points without reflections but keeps them as predecessors.
    Expect_Set(ag.Bragg, Recompute(run, pts, true));
  }
}

TEST_F(Agreement_Factors, AllBraggPatternGivesEqualSets) {
  // Without a point outside the Bragg set nothing separates the two sets, so they are compared for
  // exact equality and not within a tolerance.
  Load(run, {{100, 100, 80, 15, 7, false}, {120, 120, 110, 15, 7, false}, {90, 90, 95, 14, 7, false}});
  SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 1, 0);
  const auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
  EXPECT_EQ(ag.All, ag.Bragg);
}

TEST_F(Agreement_Factors, GoodnessOfFitFigures) {
  // Each variance equals its observed value, so SumwYobsSQ is the plain sum 100 + 120 + 90 + 130 =
  // 440 that the expected R-factor divides by.
  Load(run, {{100, 100, 80, 15, 7, false},
             {120, 120, 110, 15, 7, false},
             {90, 90, 95, 14, 7, false},
             {130, 130, 120, 14, 0, false}});
  SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 1, 0);
  // The degrees of freedom share the parameters among the patterns in whole numbers: 20 points
  // with 15 parameters over 2 patterns give 20 - 7 = 13. With more parameters than points the
  // magnitude counts: 4 - 9 gives 5. The last case has no points at all.
  struct Case {
    int npatterns, npar, npoints;
    float dof;
  } cases[] = {{2, 15, 20, 13.0f}, {1, 3, 4, 1.0f}, {1, 9, 4, 5.0f}, {1, 0, 0, 0.0f}};
  for (const auto& c : cases) {
    run.Model.NPATTERNS = c.npatterns;
    run.Model.NPAR_REFINED = c.npar;
    auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
    // The counts are overwritten by hand while the sums of the four loaded points stay, so each
    // case changes only what GOF_STATS derives from the counts and parameters.
    ag.NPoints_All = c.npoints;
    ag.NPoints_Bragg = c.npoints;
    GOF_STATS(run.Model, 1);
    EXPECT_FLOAT_EQ(ag.DOF_All, c.dof);
    // For 13 degrees of freedom this is 100 sqrt(13/440), about 17.2. Without any, it is 0, and
    // Chi2 below becomes 0 instead of a division by it.
    const float rexp = c.dof > 0 ? 100.0f * std::sqrt(c.dof / ag.All.SumwYobsSQ) : 0.0f;
    EXPECT_FLOAT_EQ(ag.Rexp_All, rexp);
    const float chi2 = rexp > 0 ? (ag.All.Rwp / rexp) * (ag.All.Rwp / rexp) : 0.0f;
    EXPECT_FLOAT_EQ(ag.Chi2_All, chi2);
    EXPECT_FLOAT_EQ(ag.NsigmaGoF_All, (chi2 - 1.0f) * std::sqrt(c.dof / 2.0f));
    // With 4 points and 1 degree of freedom this is 2 (3 - 3.0902/sqrt 6), about 3.477. Without
    // degrees of freedom the ratio drops out, and the case of no points leaves -2 * 3.0902/sqrt 2,
    // about -4.37.
    const float dwexp = 2.0f * ((c.dof > 0 ? float(c.npoints - 1) / c.dof : 0.0f) - 3.0902f / std::sqrt(c.npoints + 2.0f));
    EXPECT_FLOAT_EQ(ag.DWexp_All, dwexp);
    EXPECT_TRUE(std::isfinite(ag.DevStar_All));
  }
  run.Model.NPATTERNS = 1;
}

TEST_F(Agreement_Factors, EmptyDenominatorsGiveZeros) {
  // Each pattern empties another denominator: all sums, the net sums, the sums of the Bragg set
  // alone, and all sums again although a point is loaded.
  const std::vector<std::vector<Point>> patterns = {
      {},                                                    // no points
      {{5, 5, 10, 5, 7, false}, {5, 5, 10, 5, 7, false}},    // net intensity 0
      {{5, 5, 10, 1, 0, false}, {7, 5, 10, 1, 0, false}},    // no point with reflections
      {{5, 5, 10, 1, 7, true}},                              // every point excluded
  };
  for (const auto& pts : patterns) {
    Load(run, pts);
    SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 1, 0);
    auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
    ag.NPoints_All = static_cast<std::int32_t>(pts.size());
    // No Bragg points in any case, so the figures of that set are also formed from a count of 0.
    ag.NPoints_Bragg = 0;
    GOF_STATS(run.Model, 1);
    Fit_Labels_Type labels;
    labels.fill("L.S.");
    // Listed as a final cycle, so that the lines written only then are covered by the search of
    // the text below as well.
    RFACTORS_ALL_POINTS(run.Model, run.Lsq, run.Messages, 1, true, true, 1, labels);
    for (const float v : {ag.All.Rp, ag.All.Rwp, ag.All.RpConv, ag.All.RwpConv, ag.All.DW, ag.Bragg.Rp,
                          ag.Bragg.Rwp, ag.Bragg.RpConv, ag.Bragg.RwpConv, ag.Bragg.DW, ag.Rexp_All, ag.Rexp_Bragg,
                          ag.Chi2_All, ag.Chi2_Bragg, ag.DevStar_All, ag.DevStar_Bragg, ag.DWexp_All,
                          ag.DWexp_Bragg, ag.RexpConv_All, ag.RexpConv_Bragg, ag.NsigmaGoF_All})
      EXPECT_TRUE(std::isfinite(v)) << pts.size();
  }
  // Read after the loop, since Out closes the unit; the text holds the listings of all four
  // patterns.
  const std::string out = Out();
  EXPECT_EQ(out.find("NaN"), std::string::npos);
  EXPECT_EQ(out.find("Infinity"), std::string::npos);
}

TEST_F(Agreement_Factors, ListingOfAnIntermediateAndAFinalCycle) {
  Load(run, {{100, 100, 80, 15, 7, false},
             {120, 120, 110, 15, 7, false},
             {90, 90, 95, 14, 0, false},
             {130, 130, 120, 14, 7, false}});
  // Two parameters against 4 points and 3 Bragg points leave 2 and 1 degrees of freedom, the two
  // N-P+C figures expected below.
  run.Model.NPAR_REFINED = 2;
  run.Model.RUN_ITEMS.NCY = 5;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 2, 0);
  auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
  ag.NPoints_All = 4;
  ag.NPoints_Bragg = 3;
  GOF_STATS(run.Model, 1);
  Fit_Labels_Type labels;
  labels.fill("L.S.");
  // Entry 0 belongs to pattern 1; its different label shows up in the summary line of the final
  // cycle.
  labels[0] = "M.L.";
  RFACTORS_ALL_POINTS(run.Model, run.Lsq, run.Messages, 1, true, false, 2, labels);
  // Out, Sum, Text and Screen each close their unit before reading, so they come after the call
  // under test, and the units are opened again before the next one.
  const auto out = Lines_Of(Out());
  // An intermediate cycle writes neither to the summary nor to the record file, although the
  // latter is asked for and open.
  EXPECT_EQ(Sum(), "");
  EXPECT_EQ(Text(2, "run.rpa"), "");
  const std::vector<std::string> expect = {
      "",
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
      "",
      // Rp 33/440, Rwp sqrt(4.5925/440), Rexp sqrt(2/440), DW 1.31407, DWexp 2(3/2 - 3.0902/sqrt 6)
      " => R-Factors:   7.50      10.2     Chi2:  2.30     DW-Stat.:  1.3141   Patt#:  1",
      " => Expected :            6.74                                0.4769",
      " => Deviance :  4.11         Dev*:   2.047    ",
      " => GoF-index:  1.1         Sqrt(Residual/N)",
      " => N-P+C:     2",
  };
  // Ends the test before the range of the first lines below could run past the end of a shorter
  // listing.
  ASSERT_GE(out.size(), expect.size());
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + expect.size()), expect);
  // One line for all points and one for the Bragg points, with 4 - 2 = 2 and 3 - 2 = 1.
  EXPECT_EQ(std::count(out.begin(), out.end(), " => N-P+C:     2"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), " => N-P+C:     1"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), " => (Values obtained using Ynet, but true sigma(y))"), 2);
  for (const auto& l : out) EXPECT_EQ(l.find("N-sigma"), std::string::npos);
  const std::string screen = Screen();
  EXPECT_NE(screen.find(" => R-Factors:   7.50      10.2     Chi2:  2.30     DW-Stat.:  1.3141   Patt#:  1\n"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Conventional Rietveld R-factors for Pattern:       1\n"), std::string::npos);
  // Screen closed the message unit, and the second listing writes to it again.
  Open(34, "run.log");

  // The final cycle adds the summary, the records and the N-sigma lines.
  Open(7, "run.out");
  Open(8, "run.sum");
  Open(2, "run.rpa");
  // Cycle 5 equals NCY and `final` is set, which brings in the parts that the first call left out.
  RFACTORS_ALL_POINTS(run.Model, run.Lsq, run.Messages, 1, true, true, 5, labels);
  const auto sum = Lines_Of(Sum());
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  const auto out2 = Lines_Of(Out());
  EXPECT_EQ(std::count_if(out2.begin(), out2.end(), [](const std::string& l) { return l.find("N-sigma") != std::string::npos; }), 2);
  // Guards the fixed positions 3 and 4 read next.
  ASSERT_GE(sum.size(), 6u);
  EXPECT_EQ(sum[3], "  => Cycle:  5 => MaxCycle:  5");
  EXPECT_EQ(sum[4], " => N-P+C:     2");
  EXPECT_NE(std::find(sum.begin(), sum.end(), " =>  R-factors (not corrected for background) for Pattern:  1"), sum.end());
  const auto ml = std::find_if(sum.begin(), sum.end(), [](const std::string& l) { return l.find("M.L. refinement") != std::string::npos; });
  ASSERT_NE(ml, sum.end());
  EXPECT_EQ(*ml, " => Rp:  7.50     Rwp:  10.2     Rexp:    6.74 Chi2:  2.30      M.L. refinement");
  // The records are told apart by their first five characters; the last eight of records 1 and 4
  // hold the degrees of freedom of the two sets.
  ASSERT_EQ(rpa.size(), 6u);
  EXPECT_EQ(rpa[0].substr(0, 5), "RFAR ");
  EXPECT_EQ(rpa[1].substr(0, 5), "RFAC ");
  EXPECT_EQ(rpa[1].substr(rpa[1].size() - 8), "       2");
  EXPECT_EQ(rpa[3].substr(0, 5), "RFBR ");
  EXPECT_EQ(rpa[4].substr(rpa[4].size() - 8), "       1");
  EXPECT_EQ(rpa[5].substr(0, 5), "DEVB ");
}


/// The sum behind the correlated-residuals factor in precision Real: runs of equal sign over
/// the points with reflections from point 2 on.
template <class Real>
Real Residual_Runs_Sum(Run_Type& run, const std::vector<Point>& pts) {
  // S holds what is settled and R what is still pending: either a single residual or the growing
  // sum of a run. R is squared only when it is closed, so residuals of one sign add up before
  // squaring. The zero start of `dprev` makes the first point used open no run.
  Real dprev = 0, vprev = 1, S = 0, R = 0;
  bool in_run = false;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto& p = pts[i];
    const bool bragg = p.kr != 0 && p.kr != run.Limits.MaxREFLX;
    // A skipped point leaves `dprev` and `vprev` alone, so a run continues across it. The first
    // point is skipped even when it has reflections.
    if (i == 0 || !bragg || p.excluded) continue;
    // The float instance is compared for exact equality further down, so the order of these
    // operations matters; regrouping them could change the last bits.
    const Real d = Real(p.y) - p.bk - p.yc;
    // A residual of exactly 0 gives a product of 0 and so ends a run.
    if (dprev * d > 0) {
      // At the start of a run the single residual still pending is settled first; otherwise it
      // would be added to the run's sum and squared with it.
      if (!in_run) S += R * R, R = 0, in_run = true;
      // `a` and `b` are the squared normalised residuals of the two points, and rho lies from 0 to
      // below 1. For two residuals of 1 with unit variances, t = sqrt(4 pi) = 3.545 and rho =
      // 0.639.
      const Real a = dprev * dprev / vprev, b = d * d / p.var, t = std::sqrt(static_cast<Real>(2 * M_PI) * (a + b)),
                 rho = t / (2 + t);
      R += std::sqrt(a) * rho;
      S += a * (1 - rho * rho);
    } else {
      // A change of sign closes what is pending and leaves the previous residual, normalised, as
      // the new pending one.
      S += R * R;
      R = std::fabs(dprev) / std::sqrt(vprev);
      in_run = false;
    }
    dprev = d;
    vprev = p.var;
  }
  // Settles the last pending part, which no later point closes.
  return S + R * R;
}

/// Plain recomputation of the correlated-residuals factor in double precision.
double Plain_Scor(Run_Type& run, const std::vector<Point>& pts) {
  double res = 0;
  for (const auto& p : pts) {
    const double d = double(p.y) - p.bk - p.yc;
    // The first point counts here when it has reflections, unlike in the sum over runs.
    if (p.kr != 0 && p.kr != run.Limits.MaxREFLX && !p.excluded) res += d * d / p.var;
  }
  // A residual of 0, from a perfect fit or from no Bragg points, gives 0 instead of a division by
  // 0.
  return res > 0 ? std::sqrt(Residual_Runs_Sum<double>(run, pts) / res) : 0.0;
}

/// Points 2 .. 5 with reflections, unit variances and the given residuals; point 1 without.
std::vector<Point> Residual_Run(const std::vector<float>& r) {
  // Since the sum over runs skips the first point, an extra one without reflections stands in
  // front, and all the given residuals take part.
  std::vector<Point> pts = {{10, 1, 10, 0, 0, false}};
  for (const float d : r) pts.push_back({10 + d, 1, 10, 0, 7, false});
  return pts;
}

TEST_F(Agreement_Factors, CorrelatedResidualsFactorOfTheFinalCycle) {
  // The calls below pass cycle 3, so it is the last one and the factor is computed.
  run.Model.RUN_ITEMS.NCY = 3;
  // Traced by hand, residuals 1, 1, 1, -1 settle 2 (1 - 0.639^2) = 1.183, close the run with
  // 1.279^2 = 1.635 and end with a pending 1. The sum 3.817 over the residual 4 has the root
  // 0.9769. The alternating signs give 3 over 4, hence 0.8660.
  struct Case {
    std::vector<Point> pts;
    double want;  // < 0: the plain recomputation
  } cases[] = {
      {Residual_Run({1, 1, 1, -1}), 0.9769},
      {Residual_Run({1, -1, 1, -1}), 0.8660},
      // a point without reflections and an excluded point inside a run do not break it
      {{{10, 1, 10, 0, 7, false},
        {12, 2, 10, 0, 7, false},
        {14, 3, 10, 1, 0, false},
        {40, 1, 10, 0, 7, true},
        {11.5f, 1.5f, 10, 0, 7, false},
        {13, 2, 10, 0, 7, false},
        {7, 1, 10, 0, run.Limits.MaxREFLX, false},
        {8, 2, 10, 0, 7, false},
        {6, 1, 10, 0, 7, false},
        {12, 1, 10, 0, 7, false}},
       -1},
      {{{100, 90, 80, 15, 7, false},
        {120, 100, 110, 15, 7, false},
        {90, 80, 95, 14, 7, false},
        {130, 120, 120, 14, 7, false},
        {140, 130, 120, 14, 7, false},
        {100, 100, 120, 14, 7, false}},
       -1},
      {{{10, 1, 10, 0, 0, false}, {11, 1, 10, 0, 0, false}}, 0.0},  // no point with reflections
      {{{10, 1, 10, 0, 7, false}, {10, 1, 10, 0, 7, false}}, 0.0},  // Bragg residual 0
      {{}, 0.0},                                                    // no points
  };
  for (const auto& c : cases) {
    Load(run, c.pts);
    SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 3, 0);
    const float got = run.Model.Pattern_Data_Set(1).Agreement.Scor;
    const double want = c.want >= 0 ? c.want : Plain_Scor(run, c.pts);
    EXPECT_NEAR(got, want, 1e-4) << c.pts.size();
    // Repeated for the cases with a figure worked by hand, which ties the plain recomputation
    // itself to those figures.
    EXPECT_NEAR(got, Plain_Scor(run, c.pts), 1e-4) << c.pts.size();
  }
}

/// The sums of one point set in single precision, one point after the other in point order:
/// the figures a pattern has always been listed with.
struct Float_Sums {
  // Kept in float on purpose: the results are compared bit for bit, and a wider type or another
  // order of additions would round differently.
  float dev = 0, inv = 0, ydif = 0, res = 0, yobs = 0, wyobs = 0, ycal = 0, ynet = 0, wynet = 0, dw = 0;
  // The Durbin-Watson term comes from the caller, because it needs the residual of the previous
  // counted point, which may belong to another set or run.
  void Add(float y, float var, float yc, float bk, float dwi) {
    const float ycalc = bk + yc, d = y - ycalc;
    if (std::fabs(ycalc) > 1e-10f && std::fabs(y) > 1e-10f) dev += y * std::log(std::fabs(y / ycalc)) - d;
    if (ycalc != 0.0f) inv += 1.0f / ycalc;
    ydif += std::fabs(d);
    res += d * d / var;
    yobs += y;
    wyobs += y * y / var;
    ycal += ycalc;
    ynet += y - bk;
    wynet += (y - bk) * (y - bk) / var;
    dw += dwi;
  }
};

/// `n` points of counts, backgrounds and reflections drawn from `seed`, point i excluded
/// where `excluded(i)`; about one in ten without reflections.
template <class Excluded>
std::vector<Point> Random_Points(const Run_Type& run, int n, std::uint32_t seed, Excluded&& excluded) {
  const auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same points on every platform.
    // The upper 24 bits divided by 2^24 lie in [0, 1) and fit a float exactly.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  std::vector<Point> pts;
  for (int i = 0; i < n; ++i) {
    // Backgrounds lie from 20 to 25 and the noise within 15 either way, so observed values stay at
    // about 5 or more.
    const float bk = 20.0f + 5.0f * next(), yc = 200.0f * next() * next(), y = bk + yc + 30.0f * (next() - 0.5f);
    // About half of the points without reflections carry 0 and half MaxREFLX, so both marks occur.
    const std::int64_t kr = next() < 0.1f ? (next() < 0.5f ? 0 : run.Limits.MaxREFLX) : 5;
    pts.push_back({y, std::max(y, 1.0f), yc, bk, kr, excluded(i)});
  }
  return pts;
}

TEST_F(Agreement_Factors, ALongPatternSumsBitForBitAsPointAfterPoint) {
  // A pattern of several stretches of points read at a time, with excluded regions across
  // their ends, points without reflections, a point calculated as 0 and a tiny observation.
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  // The limit changes only between releasing and allocating the arrays; 1400 leaves room for the
  // 1300 points.
  run.Limits.MaxPOINT = 1400;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.RUN_ITEMS.NCY = 3;
  // The index is zero-based: two regions inside the pattern, of 12 and 100 points, and one that
  // takes its last 10 points.
  std::vector<Point> pts = Random_Points(run, 1300, 12345, [](int i) {
    return (i >= 250 && i < 262) || (i >= 700 && i < 800) || i >= 1290;
  });
  // Calculated and observed both 0: neither a deviance term nor an inverse, but the point still
  // counts as a predecessor. The 1e-12 at index 511 drops only the deviance term, being below
  // 1e-10.
  pts[3] = {0.0f, 1.0f, 0.0f, 0.0f, 5, false};
  pts[511].y = 1e-12f;
  Load(run, pts);
  SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 3, 0);
  Float_Sums all, none;
  float rprev = 0.0f;
  int counted = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& p = pts[i];
    if (p.excluded) continue;
    const float r = (p.y - (p.bk + p.yc)) / std::sqrt(p.var);
    const float dw = ++counted >= 2 ? (r - rprev) * (r - rprev) : 0.0f;
    rprev = r;
    all.Add(p.y, p.var, p.yc, p.bk, dw);
    const bool bragg = p.kr != 0 && p.kr != run.Limits.MaxREFLX;
    // Only the points without reflections are summed apart; the Bragg sums follow by subtraction
    // below.
    if (!bragg) none.Add(p.y, p.var, p.yc, p.bk, dw);
  }
  const auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
  const auto expect_set = [](const Point_Set_Statistics& got, const Float_Sums& s) {
    const std::vector<float> sums = {got.SumYdif, got.Residual, got.SumYcal,    got.SumYobs,     got.SumwYobsSQ,
                                     got.SumYnet, got.SumwYnetSQ, got.Deviance, got.SumInvYcal6, got.DW};
    const std::vector<float> want = {s.ydif, s.res, s.ycal, s.yobs, s.wyobs, s.ynet, s.wynet, 2.0f * s.dev, s.inv / 6.0f, s.dw / s.res};
    // Compares the vectors element by element without a tolerance.
    EXPECT_EQ(sums, want);
  };
  expect_set(ag.All, all);
  // Formed as all points minus those without reflections, in single precision. Adding up the Bragg
  // points directly would round differently and miss the exact comparison.
  Float_Sums bragg;
  bragg.dev = all.dev - none.dev, bragg.inv = all.inv - none.inv, bragg.ydif = all.ydif - none.ydif;
  bragg.res = all.res - none.res, bragg.yobs = all.yobs - none.yobs, bragg.wyobs = all.wyobs - none.wyobs;
  bragg.ycal = all.ycal - none.ycal, bragg.ynet = all.ynet - none.ynet, bragg.wynet = all.wynet - none.wynet;
  bragg.dw = all.dw - none.dw;
  expect_set(ag.Bragg, bragg);
  EXPECT_EQ(ag.Scor, std::sqrt(Residual_Runs_Sum<float>(run, pts) / bragg.res));
}

// A pattern longer than a run of points (4096) sums each run point after point and adds the
// runs' sums in run order: the same bit for bit on any number of threads. Excluded regions
// across the ends of runs and over a whole run, points without reflections, and the
// Durbin-Watson step and the correlated-residuals factor across the ends of runs.
TEST_F(Agreement_Factors, AVeryLongPatternAddsItsRunsInOrderOnAnyNumberOfThreads) {
  // 40000 / 4096 leaves nine full runs and a tenth of 3136 points, hence the + 1 in the number of
  // runs below.
  constexpr int Points = 40000, Run = 4096;
  DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Limits.MaxPOINT = Points;
  ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Model.RUN_ITEMS.NCY = 3;
  // The first region straddles the boundary at 4096, the second ends right before the one at 8192,
  // and the third covers the run from 12288 to 16383 whole, so the sums of that run stay 0.
  const std::vector<Point> pts = Random_Points(run, Points, 987, [](int i) {
    return (i >= 4090 && i < 4105) || (i >= 8185 && i < 8192) || (i >= 12280 && i < 16400);
  });
  Load(run, pts);
  // Each run's sums in single precision, point after point, the Durbin-Watson step taken
  // from the counted point before, whatever run it is in; the runs added in order.
  std::vector<Float_Sums> all_runs(Points / Run + 1), none_runs(all_runs.size());
  // Not reset at the start of a run: the step of point 16400 reaches back over the empty run to
  // point 12279.
  float rprev = 0.0f;
  int counted = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& p = pts[i];
    if (p.excluded) continue;
    const float r = (p.y - (p.bk + p.yc)) / std::sqrt(p.var);
    const float dw = ++counted >= 2 ? (r - rprev) * (r - rprev) : 0.0f;
    rprev = r;
    all_runs[i / Run].Add(p.y, p.var, p.yc, p.bk, dw);
    if (!(p.kr != 0 && p.kr != run.Limits.MaxREFLX)) none_runs[i / Run].Add(p.y, p.var, p.yc, p.bk, dw);
  }
  const auto add_runs = [](const std::vector<Float_Sums>& runs) {
    // Starts from the sums of run 0 and adds the others in rising order. Float addition is not
    // associative, so another order could change the last bits.
    Float_Sums s = runs[0];
    for (std::size_t k = 1; k < runs.size(); ++k) {
      const Float_Sums& b = runs[k];
      s.dev += b.dev, s.inv += b.inv, s.ydif += b.ydif, s.res += b.res, s.yobs += b.yobs, s.wyobs += b.wyobs;
      s.ycal += b.ycal, s.ynet += b.ynet, s.wynet += b.wynet, s.dw += b.dw;
    }
    return s;
  };
  const Float_Sums all = add_runs(all_runs), none = add_runs(none_runs);
  // Again a difference of totals, each of them first added up over all runs.
  const float bragg_res = all.res - none.res;
  const std::vector<float> want = {all.ydif, all.res, all.ycal, all.wyobs, all.dw / all.res, bragg_res};
  // The thread count is a setting of the OpenMP runtime that outlives the loop, so it is kept here
  // and put back at the end for later tests.
  const int threads = omp_get_max_threads();
  // One thread, fewer threads than the ten runs, and more threads than runs.
  for (const int t : {1, 4, 15}) {
    omp_set_num_threads(t);
    SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 3, 0);
    const auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
    EXPECT_EQ((std::vector<float>{ag.All.SumYdif, ag.All.Residual, ag.All.SumYcal, ag.All.SumwYobsSQ, ag.All.DW,
                                  ag.Bragg.Residual}),
              want)
        << t << " threads";
    EXPECT_EQ(ag.All.Deviance, 2.0f * all.dev) << t;
    EXPECT_EQ(ag.Bragg.SumYnet, all.ynet - none.ynet) << t;
    // The factor of correlated residuals goes point after point over the whole pattern.
    EXPECT_EQ(ag.Scor, std::sqrt(Residual_Runs_Sum<float>(run, pts) / bragg_res)) << t;
  }
  omp_set_num_threads(threads);
}

TEST_F(Agreement_Factors, CorrelatedResidualsFactorOnlyAtTheEnd) {
  run.Model.RUN_ITEMS.NCY = 3;
  Load(run, Residual_Run({1, -1, 1, -1}));
  // A marker value that the computation would not give for these residuals, so that an untouched
  // factor can be told from a recomputed one.
  run.Model.Pattern_Data_Set(1).Agreement.Scor = 0.5f;
  SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 2, 0);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Agreement.Scor, 0.5f);  // not recomputed, nothing listed
  // Cycle 2 of 3 as before, but a last argument other than 0 makes it count as the end, and the
  // factor becomes sqrt(3/4).
  SCOR_FACTOR(run.Limits, run.Model, run.Patterns, run.Profile_Work, 1, 2, 123);                                    // converged before the last cycle
  EXPECT_NEAR(run.Model.Pattern_Data_Set(1).Agreement.Scor, 0.8660f, 1e-4);
  // The summary holds a single line, so the first call wrote nothing there.
  EXPECT_EQ(Lines_Of(Sum()), std::vector<std::string>{" => Scor: 0.8660"});
  const auto out = Lines_Of(Out());
  // Fixes the length before the lines are read by position; it also covers the first call, whose
  // lines would add to the seven.
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[2], "   Standard deviations have to be multiplied by: 0.8660");
  EXPECT_EQ(out[3], "   (correlated residuals) See references:");
  EXPECT_EQ(out[4].substr(0, 3), "  -");
  EXPECT_EQ(out[5].substr(0, 3), "  -");
  EXPECT_EQ(out[6], "");
}

}  // namespace
}  // namespace ks
