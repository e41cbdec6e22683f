// Tests of the profile-decomposition file: the points and contributions of a small
// profile-matching pattern against an independent Gaussian, the header rules, the blocks of
// eight, the file names of two patterns, and the read-back through the control-file reader.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/control_file/spr_file.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/export/result_files.hpp"
#include "refinement/export/structure_export.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Pack;
using results_test::Read_File;

// The pattern runs from 10.00 to 13.98 in 200 steps of 0.02, so a peak at 11.00 falls on point 51
// and one at 11.60 on point 81.
constexpr float Thmin = 10.0f, Step = 0.02f, Fwhm = 0.1f, Lp = 1.5f, Corr = 0.8f, Scale = 2.0f, Bkg = 20.0f;
// Less than half a step, so the zero shift changes the contributions but not the nearest point of
// a peak.
constexpr float Zero = 0.004f;
constexpr int Npts = 200;

/// Area-normalised Gaussian of FWHM h, computed here independently of the profile code.
double Gauss(double delta, double h) {
  const double ln2 = std::log(2.0);
  return 2.0 / h * std::sqrt(ln2 / M_PI) * std::exp(-4.0 * ln2 * delta * delta / (h * h));
}

// Reads numbers up to the first text that is not one, so the count of values also tells whether a
// line is complete.
std::vector<double> Numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  for (double x; s >> x;) v.push_back(x);
  return v;
}

// Fixture for writing and reading the decomposition of pattern 1. Fill sets a flat two-phase
// model, Reflections then places the peaks and the range of reflections reaching each point, and
// Written returns the lines of the file. Fill is separate from SetUp so that a test can restore
// the starting state between runs.
class Spr_File : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    Fill();
  }
  void Fill() {
    // States left by an earlier read or export would otherwise show up in the checks on status and
    // messages.
    Clear_Read_State(run.Read);
    Clear_Export_Error(run.Export);
    run.Model.JOB_CODE = (dir_ / "job").string();
    run.Model.Pattern_Data_Set(1).SPR_File = run.Model.JOB_CODE;
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.PATTERN_REFINED = 1;
    it.Ipr = Intensity_Output::Profile_File_Job;
    it.CONST_STEP = 1;
    it.Thmin = Thmin;
    it.Step = Step;
    it.Thmax = Thmin + Step * (Npts - 1);
    it.NPTS = Npts;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = Zero;
    run.Model.NPHASE = 2;
    // Phase 1 is an ordinary phase and phase 2 the profile-matching one, whose peaks decide which
    // points are listed.
    run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(0);
    run.Model.Phase_Data_Set(2).Items.Jbt = Kind_Of(2);
    for (int ph = 1; ph <= 2; ++ph) {
      run.Model.Phase_Pattern_Data(ph, 1).Items.Npr = Shape_Of(0);
      run.Model.PHASE_PARAMS(ph, Phase_Slot::Scale, 1).Value = Scale;
    }
    for (int j = 1; j <= Npts; ++j) {
      run.Patterns.TXV(j, 1) = Thmin + Step * static_cast<float>(j - 1);
      // The observed intensity differs at each point, 100 + j, so a record that took its
      // neighbour's value would be noticed. Calculated value, background and variance are
      // constant.
      run.Patterns.Y(j, 1) = 100.0f + static_cast<float>(j);
      run.Patterns.VAR(j, 1) = 3.0f;
      run.Patterns.YC(j, 1) = 90.0f;
      run.Patterns.BK(j, 1) = Bkg;
    }
  }
  /// Reflection 1 of phase 1, then reflections of phase 2 at `positions`; every point is
  /// reached by all of them.
  void Reflections(const std::vector<float>& positions) {
    run.Reflections.NREF(1, 1) = 1;
    run.Reflections.NREF(2, 1) = static_cast<std::int32_t>(positions.size());
    // The single peak of phase 1 always has running number 1, so the peaks of phase 2 start at 2.
    // The expected values in the tests rely on this offset.
    Set(1, 10.5f, 1);
    for (std::size_t k = 0; k < positions.size(); ++k) Set(static_cast<int>(k) + 2, positions[k], 2);
    // KR packs the range of reflections reaching a point as first + MaxREFLX x last. With five
    // positions the last is 6, which gives 1 + MaxREFLX x 6.
    const std::int64_t last = 1 + static_cast<std::int64_t>(positions.size());
    for (int j = 1; j <= Npts; ++j) run.Profile_Work.KR(j, 1) = 1 + run.Limits.MaxREFLX * last;
  }
  void Set(int k, float pos, int phase) {
    run.Reflections.IREFS(k, 1) = Pack(1, 0, k, 1, phase);
    run.Reflections.REFS(k, Refl_Col::Fwhm, 1) = Fwhm;
    run.Reflections.REFS(k, Refl_Col::Position, 1) = pos;
    run.Reflections.REFS(k, Refl_Col::Geometric_Factor, 1) = Lp;
    run.Reflections.REFS(k, Refl_Col::D_Spacing, 1) = 2.0f;
    run.Reflections.CORR(k, 1) = Corr;
    // The intensity grows with the running number, so contributions paired with the wrong
    // reflection give a wrong sum.
    run.Reflections.FF(k, 1) = 10.0f * static_cast<float>(k);
  }
  /// The contribution of reflection k at point j by the independent Gaussian.
  static double Expected(int k, int j) {
    ks::Run_Type& run = ks::test::Test_Run();
    // Lp x Corr = 1.2 times the normalised Gaussian. Scale and intensity are left out, as in the
    // file, and the peak is shifted by Zero.
    return Lp * Corr *
           Gauss(static_cast<double>(run.Patterns.TXV(j, 1)) - (run.Reflections.REFS(k, Refl_Col::Position, 1) + Zero), Fwhm);
  }
  std::vector<std::string> Written(const std::string& name = "job.spr") {
    return Lines_Of(Read_File(dir_ / name));
  }
};

TEST_F(Spr_File, PointsAndContributionsFollowTheIndependentGaussian) {
  Reflections({11.0f, 11.6f, 12.2f, 12.8f, 13.4f});
  run.Profile_Work.KR(81, 1) = 1 + run.Limits.MaxREFLX * 1;  // reached by the phase-1 reflection only
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
  const auto l = Written();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "! Npoi  Neff x-unit");
  EXPECT_EQ(l[1], "     4     6     0");  // five points listed, the last not written
  EXPECT_EQ(l[2], "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
                  "2theta     2theta1     2theta2");
  EXPECT_EQ(l[3], "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");
  // Points 51, 81 (no contribution: NRef2 = NRef1 - 1 and no block), 111, 141.
  ASSERT_EQ(l.size(), 4u + 2 + 1 + 2 + 2);
  // Each pair is a pattern point and the index of its line. Point 81 takes one line and the others
  // two, so the starts are 4, 6, 7 and 9.
  const std::vector<std::pair<int, std::size_t>> records{{51, 4}, {81, 6}, {111, 7}, {141, 9}};
  for (std::size_t r = 0; r < records.size(); ++r) {
    const auto [p, at] = records[r];
    SCOPED_TRACE(p);
    const auto v = Numbers(l[at]);
    ASSERT_EQ(v.size(), 11u) << l[at];
    EXPECT_EQ(v[0], static_cast<double>(r + 1));
    EXPECT_EQ(v[1], p);
    EXPECT_EQ(v[2], 1);
    // Reflections are numbered within the phase, from 1 to 5. An empty range is written as 1 to 0.
    EXPECT_EQ(v[3], p == 81 ? 0 : 5);
    EXPECT_NEAR(v[5], 3.0, 1e-3);
    // With two phases the fourth quantity is the observed intensity less the background, although
    // its column is headed ycal; the column headed yobs holds the profile of the phase alone,
    // checked below as v[4].
    EXPECT_NEAR(v[6], 100.0 + p - Bkg, 1e-3);
    EXPECT_NEAR(v[7], Bkg, 1e-3);
    EXPECT_NEAR(v[8], run.Patterns.TXV(p, 1), 1e-3);
    EXPECT_NEAR(v[9], 11.0, 1e-3);  // the phase's reflections of running numbers NRef1, NRef2
    EXPECT_NEAR(v[10], p == 81 ? 0.0 : 13.4, 1e-3);
    // No peak of phase 2 reaches this point, so its profile is 0 and no contribution line follows
    // the record.
    if (p == 81) {
      EXPECT_EQ(v[4], 0.0);
      continue;
    }
    ASSERT_EQ(l[at + 1].substr(0, 24), std::string(24, ' '));
    const auto c = Numbers(l[at + 1]);
    ASSERT_EQ(c.size(), 5u);
    double sum = 0.0;
    // Reflection k of the pattern is entry k - 2 of the block, because number 1 belongs to phase 1
    // and is not listed.
    for (int k = 2; k <= 6; ++k) {
      EXPECT_NEAR(c[static_cast<std::size_t>(k - 2)], Expected(k, p), 1e-4) << k;
      sum += Scale * Expected(k, p) * run.Reflections.FF(k, 1);
    }
    // The phase profile is the sum of Scale x contribution x intensity, so the file's
    // contributions can be weighted again with other intensities.
    EXPECT_NEAR(v[4], sum, 2e-3 + 1e-5 * sum);
  }
}

// Every constant-wavelength shape contributes as the cycle's profile computes it: its own eta
// (or m, side lines, right-hand width), not the mixing value of the Thompson-Cox-Hastings widths.
TEST_F(Spr_File, ContributionsOfEveryShapeAreThoseOfTheProfile) {
  for (const Peak_Shape shape :
       {Peak_Shape::Gaussian, Peak_Shape::Tripled_Pseudo_Voigt, Peak_Shape::Pseudo_Voigt, Peak_Shape::Pearson_VII,
        Peak_Shape::TCH_Pseudo_Voigt, Peak_Shape::Split_Pseudo_Voigt, Peak_Shape::Pseudo_Voigt_Axial}) {
    SCOPED_TRACE(Shape_Row(shape).Name);
    // Starts each shape from the same state, before the parameters below are changed.
    Fill();
    Reflections({11.0f, 11.6f, 12.2f, 12.8f, 13.4f});
    // The file takes every reflection of the point's range; the profile reaches them all.
    run.Model.Pattern_Data_Set(1).Items.Wdt = 40.0f;
    run.Model.Phase_Pattern_Data(2, 1).Items.Npr = shape;
    run.Model.Phase_Pattern_Data(2, 1).Items.Contribution = 1;
    const auto set = [&](std::int32_t slot, float v) { run.Model.PHASE_PARAMS(2, slot, 1).Value = v; };
    set(Phase_Slot::Shape1, shape == Peak_Shape::Pearson_VII ? 1.8f : 0.4f);
    set(Phase_Slot::X, 0.003f);
    set(Phase_Slot::Y, 0.01f);
    set(Phase_Slot::Strain_Lorentzian, 0.2f);
    set(Phase_Slot::Etar0, 0.5f);
    set(Phase_Slot::Xr, 0.001f);
    set(Phase_Slot::S_L, 0.02f);
    set(Phase_Slot::D_L, 0.015f);
    // The stored mixing of 0.3 differs from the 0.4 in Shape1, so a pseudo-Voigt that took the
    // wrong one of the two would miss the expected value.
    for (int k = 2; k <= 6; ++k) {
      run.Profile_Work.GAM(k, 1) = 0.3f;
      run.Profile_Work.HALFL(k, 1) = 0.12f;
    }
    WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
    ASSERT_FALSE(run.Export.Export_Error) << run.Export.Export_Error_Text;
    const auto l = Written();
    // Four header lines, then a record and one block of five contributions for each of four
    // points.
    ASSERT_EQ(l.size(), 4u + 4 * 2);
    const CW_Pattern_Type cw = Load_CW_Pattern(run, 1);
    Profile_Context_Type pc;
    for (std::size_t r = 0; r < 4; ++r) {
      const int p = 51 + 30 * static_cast<int>(r);
      const auto c = Numbers(l[5 + 2 * r]);
      ASSERT_EQ(c.size(), 5u) << p;
      for (int k = 2; k <= 6; ++k) {
        const Slot_Data_Type sd = CW_Stored_Slot(cw, k);
        // The expected value comes from the same profile function as the calculation of the
        // pattern, not from the Gaussian above, and is scaled by the same 1.2 as in Expected.
        const double expected = Lp * Corr * CW_Reflection_Profile(cw, pc, sd, run.Patterns.TXV(p, 1));
        EXPECT_NEAR(c[static_cast<std::size_t>(k - 2)], expected, 1e-4 + 1e-6 * expected) << p << " " << k;
      }
    }
  }
}

TEST_F(Spr_File, SeventeenContributionsMakeBlocksOfEightEightAndOneBeyondTheOverlapLimit) {
  std::vector<float> pos;
  for (int k = 0; k < 17; ++k) pos.push_back(11.0f + 0.01f * static_cast<float>(k));
  pos.push_back(13.0f);  // a second listed point, so that the first is written
  Reflections(pos);
  // Guards the purpose of the test: if the overlap limit were raised to 17 or more, the case would
  // no longer go beyond it.
  ASSERT_LT(run.Limits.MaxOVERL, 17);
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  const auto l = Written();
  // 17 phase reflections fall on points 51..59; 18 reflections reach each point.
  ASSERT_GE(l.size(), 8u);
  // The 17 close peaks and the one at 13.0 make 18 contributions, split into blocks of 8, 8 and 2.
  EXPECT_EQ(Numbers(l[4])[3], 18);
  EXPECT_EQ(Numbers(l[5]).size(), 8u);
  EXPECT_EQ(Numbers(l[6]).size(), 8u);
  EXPECT_EQ(Numbers(l[7]).size(), 2u);
  // A block line starts with 24 blanks and gives each contribution 12 columns.
  EXPECT_EQ(l[7].size(), 24u + 2 * 12);
}

TEST_F(Spr_File, HeadersOfFilesWithoutPointsOrOfAnotherUnit) {
  struct Case {
    const char* what;
    std::vector<float> pos;
    std::int32_t jbt, uni;
    std::vector<std::string> lines;
  };
  const std::string h3 = "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
                         "2theta     2theta1     2theta2";
  const std::string h4 = "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions";
  // The last listed point is not written, so a single point leaves a count of 0, and the
  // reflection count is then 0 as well. Peaks at 9.0 and 14.5 lie outside 10.00 to 13.98. The
  // energy case has three points and gives 2, with 4 reflections counted over both phases, and its
  // file ends after the counts.
  const std::vector<Case> cases{
      {"no profile-matching phase", {11.0f, 12.0f}, 0, 0, {"! Npoi  Neff x-unit", "     0     0     0", h3, h4}},
      {"a single point", {11.0f}, 2, 0, {"! Npoi  Neff x-unit", "     0     0     0", h3, h4}},
      {"peaks outside the pattern", {9.0f, 14.5f}, 2, 0, {"! Npoi  Neff x-unit", "     0     0     0", h3, h4}},
      {"energy", {11.0f, 12.0f, 13.0f}, 2, 2, {"! Npoi  Neff x-unit", "     2     4     2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reflections(c.pos);
    // Phase kind and unit are set in every case because Fill is not repeated between them.
    run.Model.Phase_Data_Set(2).Items.Jbt = Kind_Of(c.jbt);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
    EXPECT_FALSE(run.Export.Export_Error);
    EXPECT_EQ(Written(), c.lines);
  }
}

TEST_F(Spr_File, ASecondPatternOfTheSameNameWritesAFileOfItsOwn) {
  run.Model.NPATTERNS = 2;
  // The arrays are sized by the number of patterns, so they are allocated again after NPATTERNS
  // changes and before Fill writes to them.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Fill();
  // Copies the file name too, which creates the clash of names this test is about.
  run.Model.Pattern_Data_Set(2) = run.Model.Pattern_Data_Set(1);
  run.Model.Pattern_Data_Set(2).Items.NPTS = 0;
  Reflections({11.0f, 12.0f, 13.0f});
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  const auto first = Read_File(dir_ / "job.spr");
  ASSERT_EQ(Lines_Of(first).at(1), "     2     4     0");
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 2, 0);
  EXPECT_FALSE(run.Export.Export_Error);
  // The first file must be unchanged after the second pattern is written. The second goes to the
  // same name with _2 added.
  EXPECT_EQ(Read_File(dir_ / "job.spr"), first);
  EXPECT_EQ(Written("job_2.spr").at(1), "     0     0     0");
}

TEST_F(Spr_File, ReadsBackTheSameDecomposition) {
  Reflections({11.0f, 11.6f, 12.2f, 12.8f, 13.4f});
  run.Profile_Work.KR(81, 1) = 1 + run.Limits.MaxREFLX * 1;
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  run.Model.RUN_ITEMS.Cry = Run_Job::Annealing;
  // With 0 the reader takes the number of reflections from the file, 6 here.
  run.Model.RUN_ITEMS.Num_Ref = 0;
  READ_SPR_FILE(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Read, 1);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0)
      << (run.Read.LINE_READ_MESSAGES.Line.empty() ? "" : run.Read.LINE_READ_MESSAGES.Line.back());
  EXPECT_EQ(run.Model.RUN_ITEMS.Num_Ref, 6);
  const auto& d = run.Read.PROFILE_INTENSITIES;
  EXPECT_EQ(d.Unit_Of_X, 0);
  ASSERT_EQ(d.Points.size(), 4u);
  const std::vector<int> points{51, 81, 111, 141};
  double total = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int p = points[i];
    SCOPED_TRACE(p);
    const auto& r = d.Points[i];
    EXPECT_EQ(r.NRef1, 1);
    EXPECT_EQ(r.NRef2, p == 81 ? 0 : 5);
    // The reader keeps the order of the columns, so Ycal receives the observed intensity and Yobs,
    // checked below, the profile of the phase.
    EXPECT_NEAR(r.Ycal, 100.0 + p - Bkg, 1e-3);  // the observed intensity above the background
    EXPECT_NEAR(r.Sigma2, 3.0, 1e-3);
    EXPECT_NEAR(r.Backg, Bkg, 1e-3);
    EXPECT_NEAR(r.X, run.Patterns.TXV(p, 1), 1e-3);
    EXPECT_EQ(r.Offset_First, run.Limits.MaxREFLX);
    // The offsets count down from MaxREFLX: 1 to 5 gives MaxREFLX and MaxREFLX - 4. For the empty
    // range of point 81 the last offset is MaxREFLX + 1, one past the first.
    EXPECT_EQ(r.Offset_Last, run.Limits.MaxREFLX - r.NRef2 + 1);
    ASSERT_EQ(r.Contribution.size(), p == 81 ? 0u : 5u);
    double sum = 0.0;
    for (std::size_t k = 0; k < r.Contribution.size(); ++k) {
      EXPECT_NEAR(r.Contribution[k], Expected(static_cast<int>(k) + 2, p), 1e-4);
      sum += Scale * r.Contribution[k] * run.Reflections.FF(static_cast<int>(k) + 2, 1);
    }
    EXPECT_NEAR(r.Yobs, sum, 2e-3 + 1e-4 * sum);  // the phase's own profile, the profile to fit
    total += r.Yobs;
  }
  // The total runs over the listed points, including point 81, which adds 0.
  EXPECT_NEAR(d.Total_Yobs, total, 1e-3);
  EXPECT_NEAR(d.Mean_Sigma2, 3.0f, 1e-5);

  run.Model.RUN_ITEMS.Num_Ref = 4;  // the first point needs reflection 5: nothing is kept
  READ_SPR_FILE(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Read, 1);
  // Too few reflections in the model is not a read error: the status stays 0 and the list of
  // points is empty.
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 0);
  EXPECT_TRUE(run.Read.PROFILE_INTENSITIES.Points.empty());
}

TEST_F(Spr_File, BadFilesAreRefusedWithTheirLine) {
  Reflections({11.0f, 11.6f, 12.2f});
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  const auto good = Written();
  // Three peaks give two written points, each with a record and one block, after four header
  // lines.
  ASSERT_EQ(good.size(), 8u);
  struct Case {
    const char* what;
    std::size_t line;  // 0-based line replaced (or the first line dropped with "")
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"counts", 1, "     x     3     0", "the numbers of points and reflections at line 2"},
      {"point record", 6, "     2   81     1", "the record of a point at line 7"},
      {"contributions", 7, "                        0.1234abc", "the contributions of a point at line 8"},
      {"reflection range", 4, "     1    51     4     1      1.000       3.000      80.000      20.000      11.000",
       "a range of reflections 4 to 1 at line 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto l = good;
    l[c.line] = c.text;
    std::ofstream out(dir_ / "job.spr");
    // Carriage returns are written as well, so the reader also has to cope with such line ends on
    // the lines before the spoiled one.
    for (const auto& s : l) out << s << "\r\n";
    out.close();
    // Without this the messages of earlier cases could remain and upset the count of two below:
    // one naming the file, one naming the place.
    Clear_Read_State(ks::test::Test_Run().Read);
    READ_SPR_FILE(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Read, 1);
    EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
    ASSERT_EQ(run.Read.LINE_READ_MESSAGES.Line.size(), 2u);
    EXPECT_NE(run.Read.LINE_READ_MESSAGES.Line[0].find("job.spr"), std::string::npos);
    EXPECT_NE(run.Read.LINE_READ_MESSAGES.Line[1].find(c.message), std::string::npos)
        << run.Read.LINE_READ_MESSAGES.Line[1];
  }
  // A file cut short after its first point.
  {
    std::ofstream out(dir_ / "job.spr");
    // Six lines are the header and the first point, while the counts still announce two points, so
    // reading stops at the missing seventh line.
    for (std::size_t i = 0; i < 6; ++i) out << good[i] << "\n";
  }
  Clear_Read_State(ks::test::Test_Run().Read);
  READ_SPR_FILE(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Read, 1);
  EXPECT_EQ(run.Read.LINE_READ_STATUS, 100);
  EXPECT_NE(run.Read.LINE_READ_MESSAGES.Line.back().find("the record of a point at line 7"), std::string::npos);
}


TEST_F(Spr_File, AnAnnealingControlFileReadsTheFileOfItsJob) {
  Reflections({11.0f, 11.6f, 12.2f, 12.8f, 13.4f});
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  ASSERT_FALSE(run.Export.Export_Error);
  std::vector<std::string> pcr;
  {
    std::ifstream in(std::string(ORVL_SOURCE_DIR) + "/refinement/writer/tests/data/annealing.pcr");
    for (std::string l; std::getline(in, l);) pcr.push_back(l);
  }
  // Line index 4 is replaced next, so a control file that was not found or is too short has to end
  // the test here.
  ASSERT_GT(pcr.size(), 5u);
  pcr[4] = "  -1   0   1   0   1   0   0   0   0   1   0   2   0   0   0   0   0";  // Ipr = -1
  {
    std::ofstream out(dir_ / "job.pcr");
    for (const auto& l : pcr) out << l << "\n";
  }
  // Emptied first, so that the points found at the end must come from the control-file reader.
  run.Read.PROFILE_INTENSITIES = Profile_Intensities_Type{};
  // The control file is read from unit 1, which has to be connected before READ_CONTROL_FILE and
  // is closed here afterwards.
  ASSERT_EQ(orvl::Open_Unit(1, (dir_ / "job.pcr").string(), orvl::Unit_Status::Old, orvl::Unit_Action::Read),
            orvl::Iostat_OK);
  READ_CONTROL_FILE(ks::test::Test_Run());
  orvl::Close_Unit(1);
  ASSERT_EQ(run.Read.LINE_READ_STATUS, 0)
      << (run.Read.LINE_READ_MESSAGES.Line.empty() ? "" : run.Read.LINE_READ_MESSAGES.Line.front());
  EXPECT_EQ(run.Model.RUN_ITEMS.Cry, Run_Job::Annealing);
  EXPECT_EQ(run.Model.RUN_ITEMS.Num_Ref, 6);
  EXPECT_EQ(run.Read.PROFILE_INTENSITIES.Points.size(), 4u);
}


/// Back-to-back exponentials (alpha, beta) convolved with a Gaussian of FWHM h, written
/// here from the textbook form.
double Back_To_Back_Gauss(double delta, double alpha, double beta, double h) {
  // 0.18033688 is 1 / (8 ln 2), which turns the squared full width into a variance. For h = 4 the
  // variance is 2.885.
  const double s2 = h * h * 0.18033688, s = std::sqrt(2.0 * s2);
  const double n = alpha * beta / (2.0 * (alpha + beta));
  const double u = 0.5 * alpha * (alpha * s2 + 2.0 * delta), v = 0.5 * beta * (beta * s2 - 2.0 * delta);
  const double y = (alpha * s2 + delta) / s, z = (beta * s2 - delta) / s;
  // Far from the peak one exponential grows while its erfc falls to 0. At delta = -400 with beta =
  // 0.2, exp(v) is about e^80, still finite, and the product is 0.
  return n * (std::exp(u) * std::erfc(y) + std::exp(v) * std::erfc(z));
}

TEST_F(Spr_File, TimeOfFlightPointsOfASinglePhase) {
  run.Model.NPHASE = 1;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(9);
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Uni = X_Unit::Time_Of_Flight;
  it.Thmin = 5000.0f;
  it.Step = 5.0f;
  it.Thmax = 5000.0f + 5.0f * (Npts - 1);
  // Peak shifts: 3 from the zero and 0.5 x d^2 = 0.5 x 4 = 2 from Dtt2, with the spacing of 2 that
  // Set stores.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 3.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Dtt2, 1).Value = 0.5f;
  run.Profile_Work.RESOLUTION_DATA(1).Zero_i = 0.0f;
  const std::vector<float> tof{5200.0f, 5400.0f, 5600.0f};
  run.Reflections.NREF(1, 1) = 3;
  for (int k = 1; k <= 3; ++k) {
    Set(k, tof[static_cast<std::size_t>(k - 1)], 1);
    run.Reflections.REFS(k, Refl_Col::Fwhm, 1) = 4.0f;
    run.Reflections.REFS(k, Refl_Col::Geometric_Factor, 1) = 150.0f;
    run.Reflections.REFS(k, Refl_Col::Tof_Alpha, 1) = 0.5f;
    run.Reflections.REFS(k, Refl_Col::Tof_Beta, 1) = 0.2f;
  }
  for (int j = 1; j <= Npts; ++j) {
    run.Patterns.TXV(j, 1) = 5000.0f + 5.0f * static_cast<float>(j - 1);
    // The range covers reflections 1 to 3 at every point, in the same packing as in Reflections,
    // which is not used here because there is no second phase.
    run.Profile_Work.KR(j, 1) = 1 + run.Limits.MaxREFLX * 3;
  }
  WRITE_SPR(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Export, 1, Npts);
  ASSERT_FALSE(run.Export.Export_Error);
  const auto l = Written();
  ASSERT_EQ(l.size(), 8u);
  // Three listed points less the last, three reflections and unit 1 for time of flight.
  EXPECT_EQ(l[1], "     2     3     1");
  EXPECT_EQ(l[2], "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
                  "   TOF        TOF1        TOF2");
  // The peak lies at T + Zero + Dtt2 d^2 = 5205: its nearest point is 42.
  const auto v = Numbers(l[4]);
  ASSERT_EQ(v.size(), 11u);
  EXPECT_EQ(v[1], 42);
  EXPECT_NEAR(v[4], 100.0 + 42 - Bkg, 1e-3);  // a single phase: yobs first, then ycal
  EXPECT_NEAR(v[6], 90.0, 1e-3);
  const auto c = Numbers(l[5]);
  ASSERT_EQ(c.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    // For the first reflection this is 5205 - 3 - 2 - 5200 = 0, the top of the peak; the others
    // are 200 and 400 away.
    const double delta = run.Patterns.TXV(42, 1) - 3.0 - 0.5 * 4.0 - tof[static_cast<std::size_t>(k - 1)];
    const double e = 150.0 * Corr * Back_To_Back_Gauss(delta, 0.5, 0.2, 4.0);
    EXPECT_NEAR(c[static_cast<std::size_t>(k - 1)], e, 1e-4 + 1e-5 * e) << k;
    // The expected value is about 11.5 for the first reflection and practically 0 for the others,
    // so this makes sure that the comparison is not merely one of zeros.
    if (k == 1) {
      EXPECT_GT(e, 1.0);
    }
  }
}

}  // namespace
}  // namespace ks
