// Tests of the analysis of a refined pattern: effective numbers of reflections worked out
// by hand for overlapping peaks, classes and shared codes of refined parameters, the
// warnings and verdicts, the records of .rpa, and patterns without points, reflections or
// phase fractions.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/results/profile_file.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;

// Builds a small synthetic pattern, runs the refinement analysis on it and compares whole lines of
// the .sum and .rpa listings with figures worked out by hand. SetUp fills 100 points and the
// agreement factors, Reflections packs a list of Refl entries into the stores and links each point
// to the reflections that reach it, and Run calls the analysis and returns the .sum lines. Tests
// change the stores between these steps, so Reflections has to come before any manual change to
// the point links. Loops over cases reopen the listing so that each one reads only its own lines.
struct Refl {
  float pos, fwhm;
  std::int32_t phase = 1, code = 1;
};

class Refinement_Analysis : public results_test::Store_Test {
 protected:
  // Prepares a pattern with zero residual, in which observed, variance and calculated are all 100
  // at each point. The agreement sums fit together: 100 points of 100 give SumYobs 10000, and
  // halving the denominator to SumYnet 5000 doubles Rp from 5 to 10.
  void SetUp() override {
    Store_Test::SetUp();
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.CONST_STEP = 1;
    it.Thmin = 10.0f;
    it.Step = 0.1f;
    it.NPTS = 100;
    it.Lambda1 = 1.54f;
    run.Main.BKG_EACH_CYCLE(1) = false;
    for (std::int32_t i = 1; i <= 100; ++i) {
      // Point 1 lies at Thmin and point 100 at 19.9, so reflections listed at 25 or beyond are
      // reached by no point but still belong to the list.
      run.Patterns.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
      run.Patterns.Y(i, 1) = 100.0f;
      run.Patterns.VAR(i, 1) = 100.0f;
      run.Patterns.YC(i, 1) = 100.0f;
      run.Profile_Work.KR(i, 1) = 0;
    }
    auto& ag = run.Model.Pattern_Data_Set(1).Agreement;
    ag.All.SumYobs = 10000.0f;
    ag.All.SumYnet = 5000.0f;
    ag.All.Rp = 5.0f;
    ag.All.RpConv = 10.0f;
    ag.Chi2_Bragg = 1.5f;
    ag.Scor = 1.25f;
    run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 1;
    orvl::Set_SpaceGroup("P 1", run.Model.Phase_Data_Set(1).Space_Group);
    run.Cycle_Setup.CELL_VOL(1, 1) = {100.0f, 0.0f, 0.0f};
  }
  /// Reflections of pattern 1; each point within 0.6 of a reflection is reached by it.
  static void Reflections(Run_Type& run, const std::vector<Refl>& r) {
    // Counts are zeroed first because a test may load several lists in turn, and the loop below
    // only increments.
    std::fill(run.Reflections.NREF.Elements.begin(), run.Reflections.NREF.Elements.end(), 0);
    for (std::size_t k = 0; k < r.size(); ++k) {
      const auto j = static_cast<std::int32_t>(k) + 1;
      // The code takes the three bits above bit 24 and the phase the bits from 27 up. In a signed
      // 32-bit integer this leaves room for phases up to 15; phase 10 gives 10 x 2^27 =
      // 1342177280, which still fits.
      run.Reflections.IREFS(j, 1) = (r[k].phase << 27) + (r[k].code << 24) + (128 << 16) + (128 << 8) + 129;
      run.Reflections.REFS(j, Refl_Col::Fwhm, 1) = r[k].fwhm;
      run.Reflections.REFS(j, Refl_Col::Position, 1) = r[k].pos;
      run.Reflections.REFS(j, Refl_Col::D_Spacing, 1) = 2.0f;
      ++run.Reflections.NREF(r[k].phase, 1);
    }
    for (std::int32_t i = 1; i <= 100; ++i) {
      std::int32_t first = 0, last = 0;
      for (std::size_t k = 0; k < r.size(); ++k)
        if (std::fabs(run.Patterns.TXV(i, 1) - r[k].pos) <= 0.6f) {
          if (first == 0) first = static_cast<std::int32_t>(k) + 1;
          last = static_cast<std::int32_t>(k) + 1;
        }
      // One integer holds both ends of the range: a point reached by reflections 1 and 2 stores 1
      // + 2 x MaxREFLX, and a point reached by none stores 0. The product is formed in 64 bits to
      // avoid overflow. Only the ends are kept, so the list should run in ascending position for
      // the range to mean what it says.
      run.Profile_Work.KR(i, 1) = first + static_cast<std::int64_t>(last) * run.Limits.MaxREFLX;
    }
  }
  /// Runs the analysis of pattern 1 and returns the lines of .sum.
  std::vector<std::string> Run(Run_Type& run, std::vector<float> si = {1.0f}, std::vector<float> rb = {3.0f}) {
    std::vector<float> chi(si.size(), 20.0f), rf(si.size(), 4.0f);
    rb.resize(si.size(), 3.0f);
    REFINEMENT_ANALYSIS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Cycle_Setup, run.Main, 1, run.Model.NPHASE, run.Model.NPAR_REFINED, chi, rb, rf, si);
    // After the call si holds the phase fractions instead of the input weights, so it is saved for
    // the tests to read.
    fractions_ = si;
    return Lines_Of(Sum());
  }
  // Compares complete lines, leading blanks included, so a change of column width makes the test
  // fail as well.
  static bool Has(const std::vector<std::string>& l, const std::string& s) {
    return std::find(l.begin(), l.end(), s) != l.end();
  }
  std::vector<float> fractions_;
};

TEST_F(Refinement_Analysis, EffectiveNumbersOfOverlappingReflections) {
  // 15 and 15.08 overlap within 1/2 FWHM but not within 1/4; 20 is alone and sharpest.
  Reflections(run, {{15.0f, 0.2f}, {15.08f, 0.2f}, {20.0f, 0.1f}, {30.0f, 0.1f, 1, 0}});
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  const auto sum = Run(run);
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  ASSERT_GE(rpa.size(), 5u);
  // The pair is 0.08 apart, which lies within the full width 0.2 and half of it, 0.1, but outside
  // a quarter, 0.05. It therefore counts as one reflection in the first two figures and as two in
  // the last: 2, 2 and 3 with the lone peak. The entry at 30 has code 0 and is left out.
  EXPECT_EQ(rpa[1], "REFL     3    2.00    2.00    3.00");
  EXPECT_EQ(rpa[2], "REFP     0    0    0");
  EXPECT_EQ(rpa[3], "SOLV     2.00    2.00    3.00");
  EXPECT_EQ(rpa[4], "SCOR     1.2500");
  EXPECT_EQ(rpa[5].substr(0, 7), "SCOR1  ");
  EXPECT_TRUE(Has(sum, "                      at level p=1.00  :   2.0")) << sum.size();
  EXPECT_TRUE(Has(sum, "                      at level p=0.25  :   3.0"));
  EXPECT_TRUE(Has(sum, " => Total number of \"independent\" reflections:      3"));
  // The range ends at 20 and not at 30, since the reflection with code 0 is not counted here
  // either.
  EXPECT_TRUE(Has(sum, "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         15.000        20.000"));
  // The mean is (0.2 + 0.2 + 0.1) / 3 = 0.1667, and dividing by the step of 0.1 gives 1.6667
  // points per width.
  EXPECT_TRUE(Has(sum, "    The average FWHM is:   0.1667  Fwhm(av)/step =   1.6667"));
  // Sharpest reflection of phase 1 at 20 degrees: Q = 4 pi sin(10)/lambda, DQ its FWHM in Q,
  // Delta = n 2 pi^2 / (V Q^2) with one operator and V = 100.
  const double Q = 4 * M_PI * std::sin(10 * M_PI / 180) / 1.54;
  // The factor pi / 360 turns the width from degrees to radians and halves it, because Q depends
  // on theta while the width is in two-theta. The numbers come to Q = 1.4170, DQ = 0.00701 and a
  // ratio of 0.495 percent.
  const double DQ = 4 * M_PI * std::cos(10 * M_PI / 180) / 1.54 * (0.1 * M_PI / 360);
  char line[80];
  std::snprintf(line, sizeof line, "       1      20.00   0.1000%9.4f%9.5f%9.5f%7.3f", Q, DQ,
                2 * M_PI * M_PI / (100 * Q * Q), 100 * DQ / Q);
  EXPECT_TRUE(Has(sum, line)) << line;
  EXPECT_TRUE(Has(sum, "     1  100.00       0       0       3    2.00    2.00    3.00"));
  EXPECT_FLOAT_EQ(fractions_[0], 1.0f);
}

TEST_F(Refinement_Analysis, ClassesAndSharedCodes) {
  Reflections(run, {{15.0f, 0.2f}, {20.0f, 0.2f}, {25.0f, 0.2f}, {30.0f, 0.2f}, {35.0f, 0.2f}, {40.0f, 0.2f}});
  run.Model.NATM(1) = 1;
  // Five slots are given a number below, but only four numbers are in use, because 2 appears in a
  // profile slot and again in an atom.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Number = 1;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Str3, 1).Number = 2;
  run.Model.PHASE_PARAMS(1, Phase_Slot::Pref1, 1).Number = 3;  // preferred orientation
  run.Model.ATOM_PARAMS(1, Atom_Slot::X).Number = 4;
  run.Model.ATOM_PARAMS(1, Atom_Slot::Y).Number = 2;  // the profile code again, for an atom
  run.Model.NPAR_REFINED = 4;
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutrons;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  const auto sum = Run(run);
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  // The three classes add up to 4, the count of distinct numbers, so the shared number 2 is
  // counted once.
  EXPECT_EQ(rpa[2], "REFP     1    1    2");
  EXPECT_TRUE(Has(sum, "  -> The parameter:    2 appears   2 times"));
  EXPECT_TRUE(Has(sum, "  -> The number of correlated parameters is :   1"));
  EXPECT_TRUE(Has(sum, " => WARNING!!!  Parameter:    2 -> correlation of distinct kind"));
  EXPECT_TRUE(Has(sum, "  Are you really dealing with a preferred orientation problem?"));
  EXPECT_EQ(sum.back(), " => Please, check carefully what are you doing!");
}

TEST_F(Refinement_Analysis, WarningsAndVerdicts) {
  const std::string very = " => Your refinement seems to be very good!", bad = "    a bad structural model and/or a rather poor statistic",
                    shape = "  Try to improve the peak shape model!", nothigh = "    if the statistic is good enough!";
  // Each row gives the reduced chi-square, the R-Bragg of the single phase and the number of
  // reflections, then lines that must appear and lines that must not. The absent lists matter
  // because the verdicts share conditions: at chi-square 12, raising R-Bragg from 6 to 9 replaces
  // the peak-shape hint by a message about both figures.
  struct Case {
    float chi2, rb;
    int reflections;
    std::vector<std::string> present, absent;
  } cases[] = {
      {1.5f, 3.0f, 6, {very}, {bad, shape, " => WARNING!:"}},
      {2.0f, 10.0f, 6, {bad}, {nothigh, very}},
      {12.0f, 6.0f, 6, {"  Reduced Chi-square  TOO HIGH, the model is probably good but", shape}, {very, bad, nothigh}},
      {12.0f, 9.0f, 6, {"  Reduced Chi-square and average R-Bragg are TOO HIGH"}, {shape}},
      {4.0f, 3.0f, 6, {" => Your refinement seems to be rather good!"}, {very}},
      {4.0f, 20.0f, 6, {nothigh}, {bad}},
      {5.0f, 6.0f, 6, {" => Your refinement could still be improved!"}, {very}},
      // low chi-square and too few reflections: two warnings, no verdict
      {0.5f, 3.0f, 2,
       {"  Reduced Chi-square  TOO LOW, probably the standard deviations",
        "  your intensity-affecting parameters could be rather inaccurate !"},
       {very, " => Please, check carefully what are you doing!"}},
  };
  for (const auto& c : cases) {
    std::vector<Refl> r;
    // Peaks 5 degrees apart with a width of 0.2 never overlap, so the effective number equals the
    // number listed.
    for (int k = 0; k < c.reflections; ++k) r.push_back({15.0f + 5.0f * static_cast<float>(k), 0.2f});
    Reflections(run, r);
    run.Model.Pattern_Data_Set(1).Agreement.Chi2_Bragg = c.chi2;
    Open(8, "run.sum");
    const auto sum = Run(run, {1.0f}, {c.rb});
    for (const auto& s : c.present) EXPECT_TRUE(Has(sum, s)) << c.chi2 << " " << c.rb << " " << s;
    for (const auto& s : c.absent) EXPECT_FALSE(Has(sum, s)) << c.chi2 << " " << c.rb << " " << s;
    // With only two reflections the warning has to be the last line, which shows that no verdict
    // was printed after it.
    if (c.reflections == 2) {
      EXPECT_EQ(sum.back(), "  your intensity-affecting parameters could be rather inaccurate !") << "no verdict";
    }
  }
}

TEST_F(Refinement_Analysis, EmptyPatternsAndPhasesListFiniteFigures) {
  // The rows take away one divisor at a time: no points, no reflections, a zero observed sum, and
  // finally three points at 10.0 to 10.2 that no reflection reaches.
  struct Case {
    int npts;
    bool reflections;
    std::int32_t irf;
    float sumyobs;
  } cases[] = {{0, false, 0, 0.0f}, {100, false, 0, 10000.0f}, {100, true, 4, 0.0f}, {3, true, 0, 10000.0f}};
  for (const auto& c : cases) {
    run.Model.Pattern_Data_Set(1).Items.NPTS = c.npts;
    Reflections(run, c.reflections ? std::vector<Refl>{{15.0f, 0.2f}, {15.05f, 0.2f}} : std::vector<Refl>{});
    // This has to follow Reflections, which rewrites the links of all 100 points. The stored range
    // runs from 7 to 250 while the list has two entries, so the analysis must cope with ends that
    // point past it.
    if (c.reflections) run.Profile_Work.KR(50, 1) = 7 + 250 * run.Limits.MaxREFLX;  // a range beyond the list
    run.Model.Phase_Pattern_Data(1, 1).Items.Irf = static_cast<Reflection_List>(c.irf);
    run.Model.Pattern_Data_Set(1).Agreement.All.SumYobs = c.sumyobs;
    run.Model.Pattern_Data_Set(1).Agreement.All.SumYnet = c.sumyobs;
    Open(8, "run.sum");
    const auto sum = Run(run);
    ASSERT_FALSE(sum.empty());
    // A zero divisor would show up in the listing as NaN or Inf, so each line is searched for
    // both.
    for (const auto& l : sum) {
      EXPECT_EQ(l.find("NaN"), std::string::npos) << c.npts << " " << l;
      EXPECT_EQ(l.find("Inf"), std::string::npos) << c.npts << " " << l;
    }
  }
}

TEST_F(Refinement_Analysis, PhasesFromTenTakeTwoDigitsInTheirRecord) {
  run.Model.NPHASE = 10;
  run.Model.Phase_Pattern_Data(1, 1).Items.Contribution = 0;
  run.Model.Phase_Pattern_Data(10, 1).Items.Contribution = 1;
  // SetUp gives a space group to phase 1 only, so the phase that contributes here needs its own.
  orvl::Set_SpaceGroup("P 1", run.Model.Phase_Data_Set(10).Space_Group);
  Reflections(run, {{15.0f, 0.2f, 10}, {20.0f, 0.2f, 10}});
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  Open(2, "run.rpa");
  const auto sum = Run(run, std::vector<float>(10, 1.0f));
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  // The blanks after the number are part of the prefix: they keep the record of phase 10 from
  // being counted as one of phase 1.
  EXPECT_EQ(std::count_if(rpa.begin(), rpa.end(), [](const std::string& l) { return l.rfind("SCOR10  ", 0) == 0; }), 1);
  EXPECT_EQ(std::count_if(rpa.begin(), rpa.end(), [](const std::string& l) { return l.rfind("SCOR1  ", 0) == 0; }), 1);
  // Ten equal weights of 1.0 are normalised to 1 / 10 each.
  EXPECT_NEAR(fractions_[9], 0.1f, 1e-6);
}


TEST_F(Refinement_Analysis, ExpectedRpFromCountingNoiseAndRegionSums) {
  Reflections(run, {{15.0f, 0.2f}, {16.0f, 0.2f}, {17.0f, 0.2f}, {18.0f, 0.2f}, {19.0f, 0.2f}, {20.0f, 0.2f}});
  for (std::int32_t i = 1; i <= 100; ++i) {
    run.Patterns.Y(i, 1) = 400.0f;
    run.Patterns.VAR(i, 1) = 400.0f;
    // Integer division makes the steps: points 1 to 25 get residual 1, points 26 to 50 get 2, and
    // so on up to 4. Summed over all points, the four regions give 25, 50, 75 and 100.
    run.Patterns.YC(i, 1) = 400.0f - static_cast<float>((i - 1) / 25 + 1);  // residual 1, 2, 3, 4 by quarter
  }
  // Finds the line that starts with the heading and reads the eight characters after it as the
  // number.
  const auto value = [](const std::vector<std::string>& sum, const std::string& head) {
    for (const auto& l : sum)
      if (l.rfind(head, 0) == 0) return std::stof(l.substr(head.size(), 8));
    return -1.0f;
  };
  // Counting noise of 400 counts: the mean |deviation| is sqrt(2 x 400 / pi) = 15.96.
  struct Case {
    bool all_points;
    float var;
  } cases[] = {{false, 400.0f}, {true, 400.0f}, {true, 1e-3f}};
  for (const auto& c : cases) {
    // With this flag set every point counts; without it, only points reached by a reflection. The
    // six peaks reach from about 14.4 to the end without a gap, so the first region then sums to
    // 0.
    run.Main.BKG_EACH_CYCLE(1) = c.all_points;
    for (std::int32_t i = 1; i <= 100; ++i) run.Patterns.VAR(i, 1) = c.var;
    std::int32_t used = 0;
    float s[4] = {0, 0, 0, 0};
    // Repeats the choice of points with the stored links themselves, so rounding at the edge of a
    // peak's reach cannot make the expected sums differ.
    for (std::int32_t i = 1; i <= 100; ++i)
      if (c.all_points || run.Profile_Work.KR(i, 1) != 0) {
        ++used;
        s[(i - 1) / 25] += run.Patterns.Y(i, 1) - run.Patterns.YC(i, 1);
      }
    // The analysis takes this sum as given, so it has to cover the same points as the simulated
    // deviations; otherwise the expected Rp would be scaled by the wrong total.
    run.Model.Pattern_Data_Set(1).Agreement.All.SumYobs = 400.0f * static_cast<float>(used);
    Open(8, "run.sum");
    const auto sum = Run(run);
    const float exp_rp = value(sum, "  Expected Rp (background uncorrected): ");
    // The noise is drawn afresh on every run (a clock seed): allow five standard errors of
    // the mean |deviation| over the points used, each of spread 20 sqrt(1 - 2/pi).
    const double spread = 100.0 * 20.0 * std::sqrt(1.0 - 2.0 / M_PI) / 400.0 / std::sqrt(static_cast<double>(used));
    // For variance 400 the expected figure is 100 x 15.96 / 400 = 3.99. With all 100 points the
    // standard error is about 0.30, so the tolerance is about 1.5. For variance 0.001 the same
    // formula gives about 0.006, well under the bound of 0.05.
    if (c.var > 1.0f)
      EXPECT_NEAR(exp_rp, 100.0 * std::sqrt(2 * 400 / M_PI) / 400, 5.0 * spread) << used;
    else
      EXPECT_LT(exp_rp, 0.05f);  // tiny variances: the simulated counts scale back to the observation
    char line[160];
    std::snprintf(line, sizeof line, " => Sum(Yiobs-Yical): %11.2f%11.2f%11.2f%11.2f <- Four regions", s[0], s[1], s[2],
                  s[3]);
    EXPECT_TRUE(Has(sum, line)) << line;
  }
}

}  // namespace
}  // namespace ks
