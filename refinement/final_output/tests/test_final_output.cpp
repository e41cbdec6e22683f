// Tests of the final output: the observed intensities of the Rietveld partition against an
// independent computation with its own Gaussian, the skips of the reflection pass, the
// reflection files, the listing header rhythm, weight fractions and correlations against
// hand computations, the Bragg block and its records, the pattern files and the order
// rules of EXPUT on a small store.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/codes/refined_set.hpp"
#include "refinement/dims/final_output_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/final_output/final_output_internal.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Read_File;

// Builds the reflection word kept in IREFS: one byte each for l, k and h with 128 added, the
// category code from bit 24 and the phase from bit 27. Pack(1, 0, 1, 1, 1) is 129 + 256 * 128 +
// 65536 * 129 + 2^24 + 2^27 = 159481985. The fields are joined by addition, so an index fits its
// byte only from -128 to 127. Phases above 8 are stored as phase - 8 with the whole word negated,
// so phase 9 has q = 1 and a minus sign.
std::int32_t Pack(int h, int k, int l, int code, int phase) {
  const std::int32_t q = phase <= 8 ? phase : phase - 8;
  const std::int32_t a = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (code << 24) + (q << 27);
  return phase <= 8 ? a : -a;
}

/// Area-normalised Gaussian of FWHM h, computed here independently of the profile code.
double Gauss(double delta, double h) {
  // The factor in front gives unit area, so a sum of values times the step over the whole peak is
  // close to 1. For h = 0.1 the top is 0.9394 / 0.1 = 9.394, and at delta = h / 2 the exponent is
  // -ln 2, which halves it.
  const double ln2 = std::log(2.0);
  return 2.0 / h * std::sqrt(ln2 / M_PI) * std::exp(-4.0 * ln2 * delta * delta / (h * h));
}

/// Area-normalised Lorentzian of FWHM h: its tails stay above the partition threshold over
/// the whole range of every shape.
double Lorentz(double delta, double h) { return 2.0 / (M_PI * h) / (1.0 + 4.0 * delta * delta / (h * h)); }

// The intensity factor Lp * Scale is 3, so a peak with F2 = 100 has a calculated intensity of 300,
// the number behind most expected values below. The points run from 10.0 to 10.0 + 0.02 * 399 =
// 17.98; a peak placed above that is outside the pattern.
constexpr float Thmin = 10.0f, Step = 0.02f, Fwhm = 0.1f, Lp = 1.5f, Scale = 2.0f, Bkg = 50.0f;
constexpr int Npts = 400;

struct Peak {
  float Pos, F2, Alpha;  // position, |F|^2, observed/calculated ratio put into Y
};

class Final_Output : public results_test::Store_Test {
 protected:
  // Prepares a run with one pattern and one phase that the tests then alter. The limits must be
  // set before ALLOCATE_WORK_ARRAYS, which is handed them to size the arrays, and the arrays must
  // exist before Pattern fills them.
  void SetUp() override {
    Store_Test::SetUp();
    run.Limits.MaxPOINT = 500;
    run.Limits.MaxREFLX = 200;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    Clear_Read_State(run.Read);
    Clear_Results_Error(run.Results);
    run.Model.JOB_CODE = (dir_ / "run").string();
    run.Model.Pattern_Data_Set(1).Data_File = (dir_ / "data").string();
    // The first four characters are not part of the title that reaches the files: the tests of
    // run.sim and run.sav look for "Two reflections" alone.
    run.Model.RUN_ITEMS.Title = "COMMTwo reflections";
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.PATTERN_REFINED = 1;
    it.Npr = Shape_Of(0);
    // Range of a reflection in units of its FWHM, on each side of its position: 6 * 0.1 = 0.6
    // degrees here. Expected_Partition uses the same 6.0, so the two numbers must change together.
    it.Wdt = 6.0f;
    it.CONST_STEP = 1;
    it.Thmin = Thmin;
    it.Step = Step;
    it.Thmax = Thmin + Step * (Npts - 1);
    it.NPTS = Npts;
    it.Ioc = Reflection_Output::Integrated;
    it.TSAMP = 295.0f;
    it.Lambda1 = 1.5406f;
    run.Model.NPHASE = 1;
    // All NPHT phases get the same scale, volume and ATZ although NPHASE is 1. A test that only
    // raises NPHASE then has phases of equal weight, for instance 50 % each for two or 9.09 % each
    // for eleven.
    for (int g = 1; g <= NPHT; ++g) {
      run.Model.Phase_Data_Set(g).Name = "Phase " + std::to_string(g);
      run.Model.PHASE_PARAMS(g, Phase_Slot::Scale, 1).Value = Scale;
      run.Model.Phase_Pattern_Data(g, 1).Items.Contribution = 1;
      run.Model.Phase_Pattern_Data(g, 1).Items.Brind = 1.0f;
      run.Cycle_Setup.CELL_VOL(g, 1) = {100.0f, 0.0f, 0.0f};
      run.Model.Phase_Data_Set(g).Items.ATZ = 100.0f;
    }
  }
  /// Reflections of phase 1 at the given positions; Y = background + alpha x the calculated
  /// Bragg profile of each peak, YC = background + the calculated profile (as after the
  /// background has joined it).
  void Pattern(const std::vector<Peak>& peaks, double (*shape)(double, double) = Gauss) {
    // Refills every array the reflection pass reads, so a test can call it again after EXPUT has
    // changed YC or Y. It does not touch the switches of the pattern or the phase, which keep what
    // the test set.
    run.Reflections.NREF(1, 1) = static_cast<std::int32_t>(peaks.size());
    for (std::size_t k = 0; k < peaks.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      // The index l is the number of the reflection, so a test that reads a record back can tell
      // from l which peak it belongs to.
      run.Reflections.IREFS(i, 1) = Pack(1, 0, i, 1, 1);
      run.Reflections.REFS(i, Refl_Col::Fwhm, 1) = Fwhm;
      run.Reflections.REFS(i, Refl_Col::Position, 1) = peaks[k].Pos;
      run.Reflections.REFS(i, Refl_Col::Geometric_Factor, 1) = Lp;
      run.Reflections.REFS(i, Refl_Col::D_Spacing, 1) = 2.0f;
      run.Reflections.FF(i, 1) = peaks[k].F2;
      run.Reflections.CORR(i, 1) = 1.0f;
      run.Reflections.MLT(i, 1) = 6;
    }
    float ymax = 0.0f;
    for (int j = 1; j <= Npts; ++j) {
      const double x = Thmin + Step * (j - 1);
      double calc = 0.0, obs = 0.0;
      for (const auto& p : peaks) {
        // Both sums use the same shape, and only the observed one is multiplied by Alpha. For a
        // peak standing alone, (Y - Bkg) / (YC - Bkg) is therefore Alpha at every point; where
        // peaks overlap it is the mean of their Alphas weighted by their calculated parts.
        const double c = Lp * Scale * p.F2 * shape(x - p.Pos, Fwhm);
        calc += c;
        obs += p.Alpha * c;
      }
      run.Patterns.TXV(j, 1) = static_cast<float>(x);
      run.Patterns.BK(j, 1) = Bkg;
      run.Patterns.YC(j, 1) = static_cast<float>(Bkg + calc);
      run.Patterns.Y(j, 1) = static_cast<float>(Bkg + obs);
      // The variance of a point is its own count, background included, as for counting statistics.
      // It enters the expected sum of Chi2 through V.
      run.Patterns.VAR(j, 1) = run.Patterns.Y(j, 1);
      // Gives every point the same value, 1 + 200 * 2 = 401. SkippedAndUncoveredReflections
      // replaces it with 0 or 200 to make points unusable. The product is formed in 64 bits.
      run.Profile_Work.KR(j, 1) = 1 + std::int64_t{run.Limits.MaxREFLX} * 2;
      ymax = std::max(ymax, run.Patterns.Y(j, 1));
    }
    // The largest observed value has to be stored with the points, because the partition threshold
    // of Expected_Partition is 1e-6 of it.
    run.Model.Pattern_Data_Set(1).Items.YMAX = ymax;
  }
  /// The partition of the observed profile computed here in double precision from the
  /// stored points (the calculated part is what the stored YC keeps above the background, so
  /// far tails drop below the threshold as they do in the store): observed intensities, their
  /// relative variances and the calculated intensities within the range.
  struct Expected {
    // Iobs and Icalc are on the scale of Lp * Scale * F2. V is left relative to that intensity, so
    // the deviation of Iobs is sqrt(V) times the calculated intensity.
    double Iobs, V, Icalc;
  };
  std::vector<Expected> Expected_Partition(const std::vector<Peak>& peaks) {
    std::vector<Expected> out;
    // For one peak with F2 = 100 and Alpha = 1.3 the maximum is about 50 + 390 * 9.394 = 3714 and
    // the threshold 0.0037. The calculated Gaussian, 2818 at its top, falls below that about 0.22
    // degrees from the centre, well inside the range of 0.6.
    const double threshold = 1.0e-6 * run.Model.Pattern_Data_Set(1).Items.YMAX;
    for (const auto& p : peaks) {
      const double i0 = Lp * Scale * p.F2;
      double S = 0, V = 0, C = 0;
      for (int j = 1; j <= Npts; ++j) {
        const double x = run.Patterns.TXV(j, 1);
        if (std::fabs(x - p.Pos) > 6.0 * Fwhm) continue;
        const double calc = static_cast<double>(run.Patterns.YC(j, 1)) - Bkg, obs = static_cast<double>(run.Patterns.Y(j, 1)) - Bkg;
        // Weight of the point: the share of this peak's unit area that falls into one step. The
        // sum of the weights, C, is the part of the peak covered by its range and by the measured
        // points.
        const double w = Gauss(x - p.Pos, Fwhm) * Step;
        if (std::fabs(calc) >= threshold && calc != 0.0) {
          // Each point gives the peak its calculated share of the observed counts, i0 * w * obs /
          // calc. Midway between the peaks 12.00 and 12.08 of the overlap test both profiles are
          // equal, so obs / calc = (1.5 * 300 + 0.7 * 180) / (300 + 180) = 1.2, and both peaks
          // take 1.2 times their own weight there.
          S += w * obs / calc;
          V += (w / calc) * (w / calc) * run.Patterns.VAR(j, 1);
        } else {
          // Where nothing is calculated the ratio cannot be formed, and dividing by a rounding
          // remainder of YC would blow it up. The observed excess is then weighted directly, which
          // adds next to nothing in these patterns because obs vanishes with calc.
          S += w * obs;
          V += w * w * run.Patterns.VAR(j, 1);
        }
        C += w;
      }
      out.push_back({S * i0, V, C * i0});
    }
    return out;
  }
  std::vector<std::string> Out_Lines() { return Lines_Of(Out()); }
};

TEST_F(Final_Output, PartitionGivesTheObservedIntensityOfAnIsolatedPeak) {
  // One peak exactly on point 151 (10.0 + 0.02 * 150), with obs / calc = 1.3 everywhere. The
  // intensities must come out as 390 observed and 300 calculated, a difference of 90.
  Pattern({{13.0f, 100.0f, 1.3f}});
  const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(s.Count, 1);
  const double icalc0 = Lp * Scale * 100.0;
  // Iobs / Icalc is the ratio put into Y, whatever the coverage of the range.
  EXPECT_NEAR(s.Sum_Iobs / (s.Sum_Iobs - s.Sum_dI), 1.3, 1e-4);
  // The absolute intensity is held less tightly than the ratio above, as it also depends on how
  // well the sum over steps of 0.02 reproduces the area of the profile. The tolerance is 0.78 on
  // 390.
  EXPECT_NEAR(s.Sum_Iobs, 1.3 * icalc0, 1.3 * icalc0 * 2e-3);
  // Fo = sqrt(Iobs / (L Scale)), Fc likewise.
  EXPECT_NEAR(s.Sum_Fobs, std::sqrt(1.3 * 100.0), 0.02);
  EXPECT_NEAR(s.Sum_dF, std::sqrt(1.3 * 100.0) - 10.0, 0.02);
  // Turns the sums into the R-factors in percent. Bragg: 100 * 90 / 390 = 23.08; on structure
  // factors: 100 * (11.40 - 10) / 11.40 = 12.29. The Bragg value must land both in the final
  // output state and in the state of the cycle.
  FINAL_PHASE_RFACTORS(run.Model, run.Cycle, run.Messages, run.Final_Output, 1, 1, s);
  EXPECT_NEAR(run.Final_Output.FINAL_RBRAGG(1, 1), 100.0 * 0.3 / 1.3, 0.01);
  EXPECT_FLOAT_EQ(run.Cycle.RBRAGG_CURRENT(1, 1), run.Final_Output.FINAL_RBRAGG(1, 1));
  EXPECT_NEAR(run.Final_Output.FINAL_RF(1, 1), 100.0 * (std::sqrt(130.0) - 10.0) / std::sqrt(130.0), 0.01);
}

// The data are Lorentzian whatever shape the pass uses. With a Gaussian the far points would drop
// below the threshold and leave the ratio, while shapes with tails still give them weight. Here
// calc at the edge of the range is still about 13, so the ratio 1.3 must survive each shape.
TEST_F(Final_Output, EveryProfileShapeIntegratesToItsCoverageAndKeepsTheObservedRatio) {
  struct Case {
    int npr;
    float eta0, gam;
    double min_coverage;  // the range of 6 FWHM cuts the Lorentzian tails
  };
  // Lower bounds on the part of the area within six widths on each side. A full Lorentzian keeps 2
  // / pi * atan(12) = 0.947 there, so a shape with a share of 0.3 of it keeps about 1 - 0.3 *
  // 0.053 = 0.984, above its bound of 0.97.
  const std::vector<Case> cases{{0, 0.0f, 0.0f, 0.999}, {5, 0.3f, 0.0f, 0.97}, {6, 1.5f, 0.0f, 0.95},
                                {7, 0.0f, 0.4f, 0.96},  {11, 0.3f, 0.0f, 0.97}};
  for (const auto& c : cases) {
    Pattern({{13.0f, 100.0f, 1.3f}}, Lorentz);
    run.Model.Pattern_Data_Set(1).Items.Npr = Shape_Of(c.npr);
    run.Model.PHASE_PARAMS(1, Phase_Slot::Shape1, 1).Value = c.eta0;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Etar0, 1).Value = c.eta0;
    run.Profile_Work.GAM(1, 1) = c.gam;
    run.Profile_Work.HALFL(1, 1) = Fwhm;  // right-side width of the split pseudo-Voigt
    const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    // Sum_dI is observed minus calculated, so subtracting it from the observed sum recovers the
    // calculated intensity within the range. Divided by the nominal 300 this is the coverage.
    const double icalc = s.Sum_Iobs - s.Sum_dI, icalc0 = Lp * Scale * 100.0;
    EXPECT_NEAR(s.Sum_Iobs / icalc, 1.3, 1e-4) << c.npr;
    EXPECT_GE(icalc / icalc0, c.min_coverage) << c.npr;
    EXPECT_LE(icalc / icalc0, 1.005) << c.npr;
  }
}

TEST_F(Final_Output, PartitionOfOverlappingPeaksAgreesWithAnIndependentSum) {
  // The first two peaks are closer than one FWHM and share their points, while the third stands
  // alone. Their different ratios, 1.5 and 0.7, pull each other's observed intensity, so the
  // result is no longer a plain Alpha times the calculated intensity.
  const std::vector<Peak> peaks{{12.00f, 100.0f, 1.5f}, {12.08f, 60.0f, 0.7f}, {15.0f, 30.0f, 1.1f}};
  Pattern(peaks);
  run.Model.Pattern_Data_Set(1).Items.Hkl = Reflection_File::Intensities;
  // The pass writes its records to a unit that is already connected, so the file is opened between
  // setting the Hkl switch and the pass. The same order is kept wherever REFLECTION_PASS is called
  // directly for a file.
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Reflections, 1, 0);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
  const auto expected = Expected_Partition(peaks);
  const auto hkl = Lines_Of(Text(10, "run.hkl"));
  // Header: pattern line, cell line, column line; then one record per reflection with
  // code, h, k, l, multiplicity, d, 2theta, H, Iobs, Icalc, Iobs - Icalc.
  ASSERT_EQ(hkl.size(), 6u);
  EXPECT_EQ(hkl[0].substr(0, 9), " Pattern#");
  double sum = 0.0, chi = 0.0;
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    int code = 0, h = 0, kk = 0, l = 0, mult = 0;
    float d = 0, t = 0, fw = 0, iobs = 0, icalc = 0, diff = 0;
    ASSERT_EQ(orvl::Fortran_Read(hkl[3 + k], "(I3,3I4,I6,F10.6,F10.3,F10.6,3F12.1)", code, h, kk, l, mult, d, t, fw,
                                 iobs, icalc, diff),
              0);
    EXPECT_EQ(l, static_cast<int>(k) + 1);
    const Expected& e = expected[k];
    EXPECT_NEAR(iobs, e.Iobs, e.Iobs * 2e-3) << k;
    // The additional 0.05 is the rounding of the F12.1 field the intensity is read back from.
    EXPECT_NEAR(icalc, e.Icalc, e.Icalc * 1e-4 + 0.05) << k;
    EXPECT_NEAR(icalc, Lp * Scale * peaks[k].F2, Lp * Scale * peaks[k].F2 * 2e-3) << k;
    sum += e.Iobs;
    // Contribution of one reflection to Chi2: the square of its difference over its deviation. The
    // deviation is sqrt(V) * Icalc because V was summed without the intensity factor.
    chi += std::pow((e.Iobs - e.Icalc) / (std::sqrt(e.V) * e.Icalc), 2);
  }
  EXPECT_NEAR(s.Sum_Iobs, sum, sum * 2e-3);
  EXPECT_NEAR(s.Sum_Chi2, chi, chi * 5e-3);

}

// The same pattern with its x axis in Q (4 pi sin(theta)/lambda) or in s (2 sin(theta)/lambda
// = 1/d), converted here point by point from 2theta, positions and widths with it: the
// partition gives the observed and calculated intensities of the 2theta pattern, and the
// reflection file names the positions in the new unit. The Q pattern carries a zero shift,
// its peaks drawn that far up the axis.
TEST_F(Final_Output, PatternsInQOrInSGiveTheResultsOfTheirTwoThetaTwin) {
  const std::vector<Peak> peaks{{12.00f, 100.0f, 1.5f}, {12.08f, 60.0f, 0.7f}, {15.0f, 30.0f, 1.1f}};
  const double lambda = 1.5406;
  struct Row {
    int code, h, k, l, mult;
    float d, t, fw, iobs, icalc, diff;
  };
  // Opens the reflection file, runs the pass and reads the records after the three header lines.
  // It returns a value, and the ASSERT macros of GoogleTest need a function returning void, so the
  // checks inside are EXPECT and the callers assert the number of rows.
  const auto pass = [&]() {
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Reflections, 1, 0);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    const Reflection_Sums_Type sums = REFLECTION_PASS(run, 1, 1, 0.0f);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    const auto hkl = Lines_Of(Text(10, "run.hkl"));
    std::vector<Row> rows;
    for (std::size_t k = 3; k < hkl.size(); ++k) {
      Row r{};
      EXPECT_EQ(orvl::Fortran_Read(hkl[k], "(I3,3I4,I6,F10.6,F10.3,F10.6,3F12.1)", r.code, r.h, r.k, r.l, r.mult, r.d,
                                   r.t, r.fw, r.iobs, r.icalc, r.diff),
                0)
          << hkl[k];
      rows.push_back(r);
    }
    return std::pair{sums, rows};
  };
  Pattern(peaks);
  run.Model.Pattern_Data_Set(1).Items.Hkl = Reflection_File::Intensities;
  // The 2theta pass must come first: its sums and rows are the reference for both converted
  // patterns.
  const auto [sums_2t, rows_2t] = pass();
  ASSERT_EQ(rows_2t.size(), peaks.size());

  struct Unit_Case {
    int uni;
    double factor;  // Q = factor sin(theta), s = factor sin(theta)
    float zero;
  };
  for (const Unit_Case u : {Unit_Case{3, 4.0 * M_PI / lambda, 0.02f}, Unit_Case{4, 2.0 / lambda, 0.0f}}) {
    SCOPED_TRACE(u.uni);
    // Half of the angle in radians is two_theta * pi / 360. At 12 degrees Q is 8.157 * sin(6
    // degrees) = 0.8526.
    const auto convert = [&](double two_theta) { return u.factor * std::sin(two_theta * M_PI / 360.0); };
    // Derivative of convert per degree of 2theta, which carries a small width over to the new
    // axis. At 12 degrees it is 0.0708 for Q, so a width of 0.1 degrees becomes 0.00708.
    const auto slope = [&](double two_theta) { return u.factor * std::cos(two_theta * M_PI / 360.0) * M_PI / 360.0; };
    // Builds the pattern in 2theta again, because the loop below converts the x values in place
    // and a second conversion would start from Q. Y and YC keep their heights: the partition works
    // on obs / calc, in which a common factor of the height cancels.
    Pattern(peaks);
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Hkl = Reflection_File::Intensities;
    it.Uni = static_cast<X_Unit>(u.uni);
    // Equal steps in 2theta are not equal in Q or s, so the constant step must be switched off.
    // The Step set below is only the mean spacing.
    it.CONST_STEP = 0;
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = u.zero;
    // The zero shift goes into the points and not into the stored reflection positions, so the
    // pass has to apply it to bring the two together. The record must still show the unshifted
    // position. A shift of 0.02 in Q is almost three peak widths at 12 degrees, so leaving it out
    // could not go unnoticed.
    for (int j = 1; j <= Npts; ++j) run.Patterns.TXV(j, 1) = static_cast<float>(convert(run.Patterns.TXV(j, 1)) + u.zero);
    it.Thmin = run.Patterns.TXV(1, 1);
    it.Thmax = run.Patterns.TXV(Npts, 1);
    it.Step = (it.Thmax - it.Thmin) / (Npts - 1);
    for (std::size_t k = 0; k < peaks.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      run.Reflections.REFS(i, Refl_Col::Fwhm, 1) = static_cast<float>(Fwhm * slope(peaks[k].Pos));
      run.Reflections.REFS(i, Refl_Col::Position, 1) = static_cast<float>(convert(peaks[k].Pos));
    }
    const auto [sums, rows] = pass();
    ASSERT_EQ(rows.size(), peaks.size());
    for (std::size_t k = 0; k < peaks.size(); ++k) {
      const Row &a = rows[k], &b = rows_2t[k];
      EXPECT_EQ(a.l, b.l);
      EXPECT_NEAR(a.t, convert(peaks[k].Pos), 1e-3) << k;  // the uncorrected position, in the unit
      EXPECT_NEAR(a.fw, run.Reflections.REFS(static_cast<int>(k) + 1, Refl_Col::Fwhm, 1), 1e-6) << k;
      EXPECT_NEAR(a.iobs, b.iobs, 2e-3 * b.iobs) << k;
      EXPECT_NEAR(a.icalc, b.icalc, 2e-3 * b.icalc) << k;
    }
    EXPECT_EQ(sums.Count, sums_2t.Count);
    EXPECT_NEAR(sums.Sum_Iobs, sums_2t.Sum_Iobs, 2e-3 * sums_2t.Sum_Iobs);
    EXPECT_NEAR(sums.Sum_Fobs, sums_2t.Sum_Fobs, 1e-3 * sums_2t.Sum_Fobs);
    // Chi2 has the widest tolerance because it squares a difference between two intensities, which
    // magnifies small changes in the sums.
    EXPECT_NEAR(sums.Sum_Chi2, sums_2t.Sum_Chi2, 1e-2 * sums_2t.Sum_Chi2);
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.0f;
  }
}

TEST_F(Final_Output, SkippedAndUncoveredReflections) {
  struct Case {
    const char* what;
    float pos;
    bool excluded, no_points;
    int count;
    // Observed intensity over the nominal 300; a negative value marks a case without this check.
    double iobs_over_icalc0;  // < 0: not checked
  };
  // At 18.5 the range of 0.6 still reaches back to 17.9, below the last point at 17.98, and yet
  // the count must be 0: the position decides, not the overlap. A reflection without usable points
  // is counted all the same, with a tiny positive intensity, 1e-8 * 300 = 3e-6, in place of zero.
  const std::vector<Case> cases{{"inside", 13.0f, false, false, 1, 1.0},
                                {"above Thmax", 18.5f, false, false, 0, -1},
                                {"in an excluded region", 13.0f, true, false, 0, -1},
                                {"no usable point", 13.0f, false, true, 1, 1e-8}};
  for (const auto& c : cases) {
    Pattern({{c.pos, 100.0f, 1.0f}});
    auto& d = run.Model.Pattern_Data_Set(1);
    // The limits 12.5 and 13.5 are set in every case; the number of regions, Nex, switches them
    // on. This keeps the case "inside", at the same position 13.0, apart from the excluded one.
    d.Items.Nex = c.excluded ? 1 : 0;
    d.Excluded_Low[0] = 12.5f;
    d.Excluded_High[0] = 13.5f;
    if (c.no_points)
      for (int j = 1; j <= Npts; ++j) run.Profile_Work.KR(j, 1) = j % 2 == 0 ? 0 : run.Limits.MaxREFLX;
    const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
    EXPECT_EQ(s.Count, c.count) << c.what;
    if (c.count == 0) {
      EXPECT_EQ(s.Sum_Iobs, 0.0f) << c.what;
    }
    if (c.iobs_over_icalc0 > 0) {
      EXPECT_NEAR(s.Sum_Iobs / (Lp * Scale * 100.0), c.iobs_over_icalc0, c.iobs_over_icalc0 * 2e-3) << c.what;
    }
  }
}

TEST_F(Final_Output, ListingHeaderBeforeEverySixtiethRowAndCategoryTwoSkipped) {
  std::vector<Peak> peaks;
  // Positions run from 11.0 to 17.04 in steps of 0.04, all inside the pattern, so none of the 152
  // is dropped for its position. What is left out is left out for its category alone.
  for (int k = 0; k < 152; ++k) peaks.push_back({11.0f + 0.04f * k, 10.0f, 1.0f});
  Pattern(peaks);
  run.Reflections.IREFS(151, 1) = Pack(1, 0, 151, 2, 1);  // category 2: neither counted nor listed with Ioc 1
  run.Reflections.IREFS(152, 1) = Pack(1, 0, 152, 2, 1);
  const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
  EXPECT_EQ(s.Count, 150);
  const auto lines = Out_Lines();
  std::vector<int> rows_after_header;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("   No.  Code", 0) == 0) {
      // The first row of a block stands two lines below the line with the column names. The bound
      // is checked before that row is read.
      ASSERT_LT(i + 2, lines.size());
      int no = 0;
      // Only the row number is read. With 150 rows listed, the headers have to stand before rows
      // 1, 61 and 121.
      ASSERT_EQ(orvl::Fortran_Read(lines[i + 2], "(1X,I6)", no), 0);
      rows_after_header.push_back(no);
    }
  EXPECT_EQ(rows_after_header, (std::vector<int>{1, 61, 121}));
}

TEST_F(Final_Output, ATimeOfFlightReflectionRowKeepsABlankBetweenValuesThatFillTheirFields) {
  // Row 169 of the TOF spinel example: its HwG fills its field, which once ran it into the
  // Sigma before it ("1362.456241.155121"). A row whose values fit keeps the format's layout.
  Reflection_Listing_Type listing(run, 1, 1, Peak_Shape::Back_To_Back);
  Reflection_Result_Type r;
  r.H = 4, r.K = 0, r.L = 0, r.Code = 1, r.Mult = 6;
  r.Fwhm = 39.841190f, r.T = 15154.098f, r.Icalc = 285909.7f, r.Iobs = 287610.1f, r.SigmaI = 1362.456f;
  r.HG = 241.155121f, r.HL = 6.075426f, r.Eta = 0.197605f, r.D = 2.020789f, r.Corr = 95.423416f, r.LP = 1.0f;
  // HG = 241.155121 takes all ten columns of its F10.6 field, so the row must become one column
  // wider for the blank. Row 170 differs only in HG = 41.155121, which leaves a column free, and
  // must equal the plain format.
  listing.Row(169, r);
  Reflection_Result_Type fits = r;
  fits.HG = 41.155121f;
  listing.Row(170, fits);
  const auto lines = Out_Lines();
  ASSERT_GE(lines.size(), 2u);
  // The rows are taken from the end of the listing, so the check does not depend on how many lines
  // precede them.
  EXPECT_EQ(lines[lines.size() - 2],
            "    169   1      4   0   0     6 39.841190   15154.098   285909.7   287610.1   1362.456 241.155121  6.075426"
            "  0.197605  2.020789     95.423416");
  EXPECT_EQ(lines.back(), orvl::Fortran_Write("(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,F10.6,F14.6)", 170, 1,
                                              4, 0, 0, 6, fits.Fwhm, fits.T, fits.Icalc, fits.Iobs, fits.SigmaI, fits.HG,
                                              fits.HL, fits.Eta, fits.D, fits.Corr));
  // Split on blanks, each row gives its sixteen values.
  for (const std::string& row : {lines[lines.size() - 2], lines.back()}) {
    std::istringstream words(row);
    // Counts the words of the row. Two values run together would give 15.
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()), 16)
        << row;
  }
}

TEST_F(Final_Output, FourierAndShortReflectionRecords) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Fou = Fourier_Output::Coefficients;
  it.Hkl = Reflection_File::Squared_Factors_Short;
  // The parts 6 and 8 give |F| = sqrt(36 + 64) = 10, which agrees with F2 = 100, and a phase of
  // atan2(8, 6) = 0.9273 radians. Fo equals Fc because the observed ratio is 1.
  run.Reflections.ASFA(1, 1) = 6.0f;
  run.Reflections.BSFA(1, 1) = 8.0f;
  run.Reflections.FHASEN(1, 1) = 0.9273f;
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Fourier, 1, 0);
  OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Reflections, 1, 0);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  (void)REFLECTION_PASS(run, 1, 1, 0.0f);
  const auto fou = Lines_Of(Text(9, "run.fou"));
  ASSERT_EQ(fou.size(), 2u);
  EXPECT_EQ(fou[0], " Phase No.:   1 Phase 1                       ");
  int h = 0, k = 0, l = 0;
  float fc = 0, phi = 0, fo = 0, sf = 0;
  ASSERT_EQ(orvl::Fortran_Read(fou[1], "(3I5,4F10.4)", h, k, l, fc, phi, fo, sf), 0);
  // Checks the three indices in one number: 1 0 1 becomes 101.
  EXPECT_EQ(h * 100 + k * 10 + l, 101);
  EXPECT_NEAR(fc, 10.0, 0.01);  // sqrt(Icalc/(L Scale)) = |F|
  EXPECT_NEAR(phi, 0.9273, 1e-4);
  EXPECT_NEAR(fo, 10.0, 0.01);
  const auto hkl = Lines_Of(Text(10, "run.hkl"));
  ASSERT_EQ(hkl.size(), 2u);
  EXPECT_EQ(hkl[0], ">  h   k   l          Fwhm         F2 ");
  EXPECT_EQ(hkl[1], orvl::Fortran_Write("(3I4,F15.6,F15.4)", 1, 0, 1, Fwhm, 100.0f));
}

TEST_F(Final_Output, CalculatedPatternsTakeTheCalculatedIntensities) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  run.Model.Pattern_Data_Set(1).Items.Job = Data_Job::Neutron_Calculation;
  const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
  // There is no observation to compare with, so the denominators must be 1 and the differences 0.
  // An R-factor formed from them is then 0 rather than a division by zero.
  EXPECT_EQ(s.Sum_Iobs, 1.0f);
  EXPECT_EQ(s.Sum_Fobs, 1.0f);
  EXPECT_EQ(s.Sum_dI, 0.0f);
  EXPECT_EQ(s.Sum_dF, 0.0f);
}

// ----------------------------------------------------------------------------
// Weight fractions, correlations, Bragg block, parameter list
// ----------------------------------------------------------------------------

TEST_F(Final_Output, WeightFractionsAgainstAHandComputation) {
  // Weights are S * V * ATZ: 2 * 100 * 100 = 20000 and 1 * 50 * 300 = 15000, thus 57.14 % and
  // 42.86 %. Phase 3 would add another 20000 with its values from SetUp, so the fractions also
  // show that it is left out of the total.
  run.Model.NPHASE = 3;
  // Phase 1: S = 2, V = 100, ATZ 100, Brind 1, var(S) = 0.04, var(V) = 1.
  run.Cycle_Setup.CELL_VOL(1, 1) = {100.0f, 1.0f, 0.04f};
  // Phase 2: S = 1, V = 50, ATZ 300, Brind 0 (taken as 1), var(S) = 0.01, var(V) = 0.25.
  run.Model.PHASE_PARAMS(2, Phase_Slot::Scale, 1).Value = 1.0f;
  // The triple holds the volume, its variance and the variance of the scale, in that order.
  run.Cycle_Setup.CELL_VOL(2, 1) = {50.0f, 0.25f, 0.01f};
  run.Model.Phase_Data_Set(2).Items.ATZ = 300.0f;
  run.Model.Phase_Pattern_Data(2, 1).Items.Brind = 0.0f;
  // Phase 3: magnetic only.
  run.Model.Phase_Data_Set(3).Items.Jbt = Kind_Of(-1);
  const Weight_Fractions_Type w = WEIGHT_FRACTIONS(run.Model, run.Cycle_Setup, run.Final_Output, 1);
  const double w1 = 2 * 100 * 100, w2 = 1 * 50 * 300;
  // Relative variances of the weights, var(S) / S^2 + var(V) / V^2. Both phases come to 0.0101.
  const double v1 = 0.04 / 4 + 1.0 / 1e4, v2 = 0.01 / 1 + 0.25 / 2500;
  const double t = w1 + w2, q = w1 * w1 * v1 + w2 * w2 * v2;
  EXPECT_NEAR(w.Fraction[0], 100 * w1 / t, 1e-4);
  EXPECT_NEAR(w.Fraction[1], 100 * w2 / t, 1e-4);
  // The relative variance of a fraction is that of its own weight plus that of the total. With q /
  // t^2 = 0.005153 the deviations are 57.14 * sqrt(0.015253) = 7.06 and 42.86 * 0.1235 = 5.29.
  EXPECT_NEAR(w.Sigma[0], 100 * w1 / t * std::sqrt(v1 + q / (t * t)), 1e-4);
  EXPECT_NEAR(w.Sigma[1], 100 * w2 / t * std::sqrt(v2 + q / (t * t)), 1e-4);
  EXPECT_EQ(w.Fraction[2], 0.0f);
  // The factor of 0 is not only read as 1 but replaced by 1 in the model.
  EXPECT_EQ(run.Model.Phase_Pattern_Data(2, 1).Items.Brind, 1.0f);
}

TEST_F(Final_Output, WeightFractionsOfEqualPhasesAndOfAPhaseWithoutScaleOrVolume) {
  run.Model.NPHASE = 3;
  run.Model.Phase_Data_Set(3).Items.Jbt = Kind_Of(5);  // magnetic only
  Weight_Fractions_Type w = WEIGHT_FRACTIONS(run.Model, run.Cycle_Setup, run.Final_Output, 1);
  EXPECT_NEAR(w.Fraction[0], 50.0f, 1e-5);
  EXPECT_NEAR(w.Fraction[1], 50.0f, 1e-5);
  EXPECT_EQ(w.Fraction[2], 0.0f);
  // A zero scale or a zero volume with variances given: weight 0 and a finite deviation.
  for (int kind = 0; kind < 2; ++kind) {
    // The relative variance divides by the squares of scale and volume, and the nonzero variances
    // would make it infinite here. The first round zeroes the scale, the second the volume,
    // restoring the scale so that each is tested alone.
    run.Cycle_Setup.CELL_VOL(2, 1) = {kind == 0 ? 100.0f : 0.0f, 1.0f, 0.04f};
    run.Model.PHASE_PARAMS(2, Phase_Slot::Scale, 1).Value = kind == 0 ? 0.0f : Scale;
    run.Cycle_Setup.CELL_VOL(1, 1) = {100.0f, 1.0f, 0.04f};
    w = WEIGHT_FRACTIONS(run.Model, run.Cycle_Setup, run.Final_Output, 1);
    EXPECT_NEAR(w.Fraction[0], 100.0f, 1e-4) << kind;
    EXPECT_EQ(w.Fraction[1], 0.0f) << kind;
    EXPECT_TRUE(std::isfinite(w.Sigma[0]) && std::isfinite(w.Sigma[1])) << kind;
    EXPECT_EQ(w.Sigma[1], 0.0f) << kind;
  }
}

TEST_F(Final_Output, CorrelationsAboveFiftyPercentFromAKnownCovariance) {
  run.Model.RUN_ITEMS.Mat = Matrix_Output::Correlations;
  const char* names[] = {"Scale", "Cell_a", "Biso", "Occ"};
  run.Model.NPAR_REFINED = 4;
  for (int i = 1; i <= 4; ++i) {
    run.Lsq.NAMPAR(i).Set(names[i - 1]);
    // The diagonal holds variances, so an element (i, j) set below as r * i * j has the
    // correlation r. For (1, 4) it is 0.5051 * 4 = 2.0204, and 2.0204 / sqrt(1 * 16) gives back
    // 0.5051.
    run.Lsq.RJAC(i, i) = static_cast<float>(i * i);  // sigma_i = i
  }
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  // Correlations 0.6 (1,2), -0.9 (1,3), 0.2 (2,3), 0.5051 (1,4), 0.5049 (2,4), 0.0 (3,4):
  // 50.51 % rounds to 51 and is listed, 50.49 % rounds to 50 and is not.
  run.Lsq.RJAC(1, 2) = 0.6f * 1 * 2;
  run.Lsq.RJAC(1, 3) = -0.9f * 1 * 3;
  run.Lsq.RJAC(2, 3) = 0.2f * 2 * 3;
  run.Lsq.RJAC(1, 4) = 0.5051f * 1 * 4;
  run.Lsq.RJAC(2, 4) = 0.5049f * 2 * 4;
  LIST_CORRELATIONS(run.Limits, run.Model, run.Lsq, run.Codes);
  std::vector<std::string> listed;
  for (const auto& l : Out_Lines())
    if (l.rfind(" -> Correlation", 0) == 0) listed.push_back(l);
  // Two lines, for 60 % and 51 %. The pair with -0.9 must not appear, although its size is the
  // largest: the listing is by signed value.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], " -> Correlation of parameter: Scale                     with: Cell_a                -> "
                       "  60%");
  EXPECT_EQ(listed[1].substr(listed[1].size() - 5), "  51%");
  EXPECT_NE(listed[1].find("Occ"), std::string::npos);
}

TEST_F(Final_Output, OneRefinedParameterListsNoCorrelationsAndMatThreeListsTheMatrix) {
  run.Model.RUN_ITEMS.Mat = Matrix_Output::Correlations;
  run.Model.NPAR_REFINED = 1;
  run.Lsq.RJAC(1, 1) = 1.0f;
  // This call must leave no line: the checks below find the heading of the matrix at the top of
  // the listing, where lines from a single parameter would have pushed it down.
  LIST_CORRELATIONS(run.Limits, run.Model, run.Lsq, run.Codes);
  run.Model.NPAR_REFINED = 2;
  run.Model.RUN_ITEMS.Mat = Matrix_Output::Whole_Matrix;
  run.Lsq.RJAC(2, 2) = 4.0f;
  run.Lsq.RJAC(1, 2) = run.Lsq.RJAC(2, 1) = 0.5f;
  // The shifts are printed at the end of each matrix row, after the two elements, in the wider
  // G14.3 field.
  run.Lsq.VX(1) = 0.25f;
  run.Lsq.VX(2) = -0.5f;
  LIST_CORRELATIONS(run.Limits, run.Model, run.Lsq, run.Codes);
  const auto lines = Out_Lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], " ==> Inverse of the LSQ matrix and final list of shifts:");
  EXPECT_EQ(lines[3], orvl::Fortran_Write("(4X,50I11)", 1, 2));
  EXPECT_EQ(lines[4], orvl::Fortran_Write("(i4,  2g11.3,g14.3)", 1, 1.0f, 0.5f, 0.25f));
  EXPECT_EQ(lines[5], orvl::Fortran_Write("(i4,  2g11.3,g14.3)", 2, 0.5f, 4.0f, -0.5f));
}

TEST_F(Final_Output, BraggBlockAndRecordsWithTwoDigitPhases) {
  run.Model.NPHASE = 11;
  Open(2, "run.rpa");
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(1);
  // Phase 2 loses its line in the block and its record in run.rpa, so eleven phases give ten
  // records. Its weight still counts: each phase has 100 / 11 = 9.09 %, not 10 %.
  run.Model.Phase_Pattern_Data(2, 1).Items.Irf = Reflection_List::Integrated;  // integrated intensities: no line
  for (int g = 1; g <= 11; ++g) run.Final_Output.FINAL_RBRAGG(g, 1) = 1.5f * g;
  const Weight_Fractions_Type w = WEIGHT_FRACTIONS(run.Model, run.Cycle_Setup, run.Final_Output, 1);
  LIST_BRAGG_BLOCK(run.Model, run.Cycle_Setup, run.Cycle, run.Final_Output, 1, w);
  const std::string out = Out(), sum = Sum();
  EXPECT_NE(out.find("     BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_EQ(out.find(" => Phase:  2 "), std::string::npos);
  EXPECT_NE(out.find(" => Phase: 11     Phase 11"), std::string::npos);
  // Eleven equal phases: the one given as integrated intensities keeps its weight.
  EXPECT_NE(sum.find(" => Bragg R-factor:  0.150E+01   Vol:  100.000( 0.000)  Fract(%):    9.09( 0.00)"),
            std::string::npos);
  const auto rpa = Lines_Of(Text(2, "run.rpa"));
  ASSERT_EQ(rpa.size(), 10u);
  EXPECT_EQ(rpa[0].substr(0, 5), "BRAG1");
  EXPECT_EQ(rpa[9].substr(0, 6), "BRAG11");
  // Fortran fills a field with asterisks when a number does not fit, so this shows that phase
  // number 11 has room in the record.
  EXPECT_EQ(rpa[9].find('*'), std::string::npos);
}

TEST_F(Final_Output, ParameterListHeaderByJobMode) {
  run.Model.NPAR_REFINED = 1;
  run.Lsq.NAMPAR(1).Set("Scale_ph1_pat1");
  BUILD_REFINED_SET(run.Limits, run.Model, run.Lsq, run.Codes);
  run.Lsq.VALX(1) = 1.25f;
  run.Lsq.SVALX(1) = 0.01f;
  // Both modes write to the same listing, and the two headings can only be found together if the
  // sign of Cry selects between them.
  for (int cry : {3, -3}) {
    run.Model.RUN_ITEMS.Cry = static_cast<Run_Job>(cry);
    LIST_FINAL_PARAMETERS(run.Limits, run.Model, run.Lsq, run.Codes);
  }
  const std::string out = Out();
  EXPECT_NE(out.find(" SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"),
            std::string::npos);
  // The deviation prints as 0.99999998E-02 because 0.01 has no exact float; the nearest one is
  // slightly smaller.
  EXPECT_NE(out.find(" SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"), std::string::npos);
  EXPECT_NE(out.find("      ->  Parameter number    1 : Scale_ph1_pat1          0.12500000E+01( +/-    0.99999998E-02 )"),
            std::string::npos);
}

// ----------------------------------------------------------------------------
// Pattern files
// ----------------------------------------------------------------------------

TEST_F(Final_Output, BackgroundDifferenceAndZeroCorrectedFiles) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  // Twelve points at ten a record make two records, which with the header gives the three lines
  // expected below.
  it.NPTS = 12;
  for (int j = 1; j <= 12; ++j) {
    run.Patterns.TXV(j, 1) = Thmin + Step * (j - 1);
    // The halves at points 1 and 2 test the rounding away from zero: 12.5 becomes 13 and -12.5
    // becomes -13.
    run.Patterns.BK(j, 1) = j == 1 ? 12.5f : j == 2 ? -12.5f : 10.0f;
    run.Patterns.YC(j, 1) = 5.0f;
    run.Patterns.Y(j, 1) = 20.0f;
    run.Patterns.VAR(j, 1) = 16.0f;
  }
  const std::string bac = (dir_ / "run.bac").string();
  it.Ppl = ks::Plot_Output::Background_File;
  WRITE_BACKGROUND_FILE(run.Limits, run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  auto lines = Lines_Of(Read_File(bac));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("  Background of: " + (dir_ / "data").string()), std::string::npos);
  EXPECT_EQ(lines[1].substr(0, 16), "      13     -13");
  it.Ppl = ks::Plot_Output::Difference_File;
  WRITE_BACKGROUND_FILE(run.Limits, run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  lines = Lines_Of(Read_File(bac));
  ASSERT_EQ(lines.size(), 3u);  // rewritten from its start
  EXPECT_NE(lines[0].find("  Difference of: " + run.Model.JOB_CODE), std::string::npos);
  // The difference is Y - YC - BK, since YC holds no background here: 20 - 5 - 12.5 = 2.5 gives 3,
  // 20 - 5 + 12.5 = 27.5 gives 28, and 20 - 5 - 10 gives 5.
  EXPECT_EQ(lines[1].substr(0, 24), "       3      28       5");
  it.Ppl = ks::Plot_Output::Difference_Plus_Background;
  WRITE_BACKGROUND_FILE(run.Limits, run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  lines = Lines_Of(Read_File(bac));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "XYDATA");
  // With the background put back the difference is Y - YC = 15 at each point, and the third column
  // is the deviation sqrt(16) = 4. Six header lines and twelve points make the 18 lines.
  EXPECT_EQ(lines[6], orvl::Fortran_Write("(F17.4,2F14.2)", Thmin, 15.0f, 4.0f));
}

TEST_F(Final_Output, BackgroundFileCountsAreTheLibrarysNearestIntegers) {
  // Halves away from zero, not-a-number as 0 and counts beyond the 32-bit range saturated
  // (written as asterisks by I8), one point each.
  const std::vector<float> background = {2.5f, -2.5f, -0.5f, std::nanf(""), 3.0e12f, -3.0e12f, 7.49f};
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.NPTS = static_cast<std::int32_t>(background.size());
  it.Ppl = ks::Plot_Output::Background_File;
  std::vector<std::int32_t> expected;
  for (std::size_t j = 0; j < background.size(); ++j) {
    run.Patterns.BK(static_cast<int>(j) + 1, 1) = background[j];
    // The expected counts come from the library's Nint, and the literal line below fixes the
    // result independently. A saturated count has ten digits and cannot fit I8, so the two large
    // values leave 16 asterisks in a row.
    expected.push_back(orvl::Nint(background[j]));
  }
  WRITE_BACKGROUND_FILE(run.Limits, run.Model, run.Patterns, run.Profile_Work, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto lines = Lines_Of(Read_File(dir_ / "run.bac"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], orvl::Fortran_Write("(10I8)", expected));
  EXPECT_EQ(lines[1], "       3      -3      -1       0****************       7");
}

TEST_F(Final_Output, SimulatedPatternOnlyForCalculationsWithDum) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.NPTS = 20;
  it.Job = Data_Job::X_Ray_Calculation;
  // Every fifth point is zero, to show that a point without counts gets none from the noise.
  for (int j = 1; j <= 20; ++j) run.Patterns.Y(j, 1) = j % 5 == 0 ? 0.0f : 1000.0f;
  run.Model.RUN_ITEMS.Dum = Convergence_Rule::None;
  WRITE_SIMULATED_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Main, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run.sim"));
  // Without a value in Dum neither the file nor the stored pattern may change, so the first call
  // is checked before the second one overwrites Y in place.
  EXPECT_EQ(run.Patterns.Y(1, 1), 1000.0f);
  run.Model.RUN_ITEMS.Dum = Convergence_Rule::Profile_Matching;
  WRITE_SIMULATED_PATTERN(run.Limits, run.Model, run.Patterns, run.Messages, run.Read, run.Main, 1);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto lines = Lines_Of(Read_File(dir_ / "run.sim"));
  ASSERT_EQ(lines.size(), 4u);  // header and 20 counts eight a record
  EXPECT_NE(lines[0].find("  Two reflections"), std::string::npos);
  for (int j = 1; j <= 20; ++j) {
    if (j % 5 == 0) EXPECT_EQ(run.Patterns.Y(j, 1), 0.0f);
    else EXPECT_NEAR(run.Patterns.Y(j, 1), 1000.0f, 200.0f);
    EXPECT_EQ(run.Patterns.Y(j, 1), std::round(run.Patterns.Y(j, 1)));
  }
}

// ----------------------------------------------------------------------------
// The whole final output
// ----------------------------------------------------------------------------

TEST_F(Final_Output, WholeRunAddsTheBackgroundAndListsThePhase) {
  Pattern({{13.0f, 100.0f, 1.2f}});
  // EXPUT adds the background itself: start from the Bragg part alone.
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.RUN_ITEMS.Pcr = 0;
  run.Model.NPAR_REFINED = 0;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  // Point 200 lies at 13.98, where the Gaussian centred on 13.0 has vanished, so YC and Y should
  // both be 50. Had EXPUT left out the background or added it twice, YC would be off by 50.
  EXPECT_NEAR(run.Patterns.YC(200, 1) - run.Patterns.Y(200, 1), (run.Patterns.YC(200, 1) - Bkg) * (1 - 1.2), 0.5);
  EXPECT_FLOAT_EQ(run.Final_Output.PLOT_YMIN(1), Bkg);
  const std::string out = Out();
  EXPECT_NE(out.find(" Pattern#  1 Phase No.:   1 Phase name: Phase 1"), std::string::npos);
  EXPECT_NE(out.find("BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_NEAR(run.Final_Output.FINAL_RBRAGG(1, 1), 100.0 * 0.2 / 1.2, 0.01);
  // With Pcr = 0 no parameter file is written.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run.new"));
}

TEST_F(Final_Output, RefinedRunEndsWithTheAnalysisAndTheCellMass) {
  Pattern({{13.0f, 100.0f, 1.2f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.RUN_ITEMS.Pcr = 0;
  run.Model.NPAR_REFINED = 1;
  // One refined parameter needs both the count above and this number on a value; the analysis then
  // reports it among the global ones.
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Number = 1;
  run.Model.Pattern_Data_Set(1).Items.Ana = Refinement_Analysis::At_End;
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  run.Model.Phase_Data_Set(2).Items.Jbt = Kind_Of(2);  // not a phase whose mass is worked out
  run.Model.NATM(1) = 1;
  // The general position of P m -3 m has 48 equivalents, so an occupancy of 1/48 puts a single
  // atom in the cell: 48 * (1 / 48) * 55.847. SetUp left ATZ at 100, so the value seen after EXPUT
  // must have been worked out by it.
  run.Model.ATOM_PARAMS(1, Atom_Slot::Occ).Value = 1.0f / 48;
  run.Model.Atom_Data_Set(1).Typ = "FE";
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_NEAR(run.Model.Phase_Data_Set(1).Items.ATZ, 55.847f, 0.01f);  // one Fe atom at the origin of the cell
  EXPECT_EQ(run.Model.Phase_Data_Set(2).Items.ATZ, 100.0f);
  const std::string sum = Sum();
  EXPECT_NE(sum.find("       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -"), std::string::npos);
  EXPECT_NE(sum.find(" =>             Number of global  refined parameters:      1"), std::string::npos);
}

TEST_F(Final_Output, PureCalculationTakesTheCalculatedPatternAndJobFourKeepsItsData) {
  for (int job : {3, 4}) {
    // Built anew for each job, as EXPUT adds the background to YC in place and job 3 also
    // overwrites Y.
    Pattern({{13.0f, 100.0f, 1.2f}});
    for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
    const float y200 = run.Patterns.Y(200, 1);
    run.Model.Pattern_Data_Set(1).Items.Job = static_cast<Data_Job>(job);
    EXPUT(run, 16);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    if (job == 3) EXPECT_EQ(run.Patterns.Y(200, 1), run.Patterns.YC(200, 1));
    else EXPECT_EQ(run.Patterns.Y(200, 1), y200);
  }
}

TEST_F(Final_Output, ListingEndsWithTheTableOfDimensions) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const std::string out = Out();
  // The position of this heading starts the two searches below, so equal text earlier in the
  // listing cannot satisfy them. MaxPOINT must show the 500 that SetUp chose.
  const auto table = out.find(" => Dimensions of dynamic allocated arrays in this run of Kestrane:");
  ASSERT_NE(table, std::string::npos);
  EXPECT_NE(out.find("    MaxPOINT=      500", table), std::string::npos);
  EXPECT_NE(out.find("    NSOL    =       10", table), std::string::npos);
}

TEST_F(Final_Output, APhaseInAMagneticSpaceGroupGetsItsVestaAndMagneticCifFiles) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  auto& it = run.Model.Phase_Data_Set(1).Items;
  it.Jbt = Kind_Of(10);
  it.Isy = Symmetry_Input::Magnetic_Group;
  auto& g = run.Model.Phase_Data_Set(1).Magnetic_Group.Group;
  g.BNS_Number = "2.4";
  g.BNS_Symbol = "P-1";
  // The operator texts and MSym_Ops are parallel lists, so the resize and the multiplicity of 2
  // must match them. The second operator, with phase -1, appears in the magnetic CIF as its text
  // followed by -1.
  g.Sym_Op_Texts = {"x,y,z", "-x,-y,-z"};
  g.MSym_Ops.resize(2);
  g.MSym_Ops[0].Phase = 1.0f;
  g.MSym_Ops[1].Phase = -1.0f;
  g.N_Reduced_Ops = g.Multiplicity = 2;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  // The VESTA file of the phase imports its magnetic CIF, written right after it.
  const std::string vesta = Read_File(dir_ / "run1.vesta");
  EXPECT_NE(vesta.find("IMPORT_STRUCTURE\nrun1.mcif\n"), std::string::npos) << vesta;
  const std::string mcif = Read_File(dir_ / "run1.mcif");
  EXPECT_NE(mcif.find("_space_group_magn.name_BNS   P-1\n"), std::string::npos) << mcif;
  EXPECT_NE(mcif.find("   2  -x,-y,-z,-1\n"), std::string::npos) << mcif;
}

TEST_F(Final_Output, APhaseWithMagneticDomainsGetsOneViewerFilePerDomain) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  run.Model.Phase_Data_Set(1).Items.Magdom_Set = 1;
  auto& rec = run.Model.MAGDOM_PARAMS(1);
  // Starts from an empty record so that only the fields set here count. Domain 1 keeps the
  // identity, and domain 2 is turned by 180 degrees about the third axis and shifted by half a
  // cell along the first.
  rec = Magdom_Record_Type{};
  rec.N_Domains = 2;
  rec.Crystallographic = true;
  rec.Rotation[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  rec.Rotation[1] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  rec.Translation[1] = {0.5f, 0.0f, 0.0f};
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  for (int n : {1, 2}) {
    const auto lines = Lines_Of(Read_File(dir_ / ("run_ph1_dom" + std::to_string(n) + ".vtl")));
    ASSERT_GT(lines.size(), 8u) << n;
    EXPECT_EQ(lines[0], "!   FILE for Vantorel: Magnetic Domain # " + std::to_string(n));
    EXPECT_EQ(lines.back(), "}");
  }
  // The number of files follows N_Domains.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run_ph1_dom3.vtl"));
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST_F(Final_Output, WorseFitGoesToTheNewFileWithItsWarnings) {
  struct Case {
    float previous, final_chi2;
    std::int32_t pcr_after;
  };
  // The ratios are 1.3 and 1.19, on either side of the limit of 1.2. The worse fit must come
  // first: its warning is then already in the log, and a count of still one after the second run
  // shows that this run added none.
  for (const Case& c : {Case{100.0f, 130.0f, 2}, Case{100.0f, 119.0f, 1}}) {
    Pattern({{13.0f, 100.0f, 1.0f}});
    for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
    Clear_Read_State(ks::test::Test_Run().Read);
    run.Model.RUN_ITEMS.Pcr = 1;
    run.Model.RUN_ITEMS.PREVIOUS_CHI2 = c.previous;
    run.Cycle.GLOBAL_CHI2 = c.final_chi2;
    EXPUT(run, 16);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    EXPECT_EQ(run.Model.RUN_ITEMS.Pcr, c.pcr_after) << c.final_chi2;
    // The log unit may hold text that has not reached the disk, so it is flushed before the file
    // is read.
    orvl::Flush_Unit(34);
    const std::string log = Read_File(dir_ / "run.log");
    // The warnings are written once, by the worse fit (the log keeps both runs).
    std::size_t n = 0;
    for (std::size_t at = log.find("final(Chi2) > 1.2*initial(Chi2)"); at != std::string::npos;
         at = log.find("final(Chi2) > 1.2*initial(Chi2)", at + 1))
      ++n;
    EXPECT_EQ(n, 1u) << c.final_chi2;
    // run.new is looked for only after the worse fit. In the second round the file of the first
    // would still be in the directory, so its presence would say nothing.
    if (c.pcr_after == 2) {
      EXPECT_TRUE(std::filesystem::exists(dir_ / "run.new"));
    }
  }
}

TEST_F(Final_Output, IntegratedJobModesEndThePassAfterTheFirstRefinedPattern) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.Pattern_Data_Set(1).Items.Prf = Profile_File::Standard;
  // The profile file is switched on in both runs. In this mode the reflections are listed, but the
  // pass ends before the file is written; the second run, in profile mode, writes it.
  run.Model.RUN_ITEMS.Cry = Run_Job::Integrated;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run.prf"));
  EXPECT_NE(Out().find(" Pattern#  1 Phase No.:   1"), std::string::npos);
  run.Model.RUN_ITEMS.Cry = Run_Job::Profile;
  // The second run needs new data, because the first has changed YC, and a newly opened listing on
  // unit 7.
  Pattern({{13.0f, 100.0f, 1.0f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  Open(7, "run.out");
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "run.prf"));
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST_F(Final_Output, ProfileMatchingPhaseWritesItsReflectionFileAndTheSavedIntensities) {
  Pattern({{13.0f, 100.0f, 1.0f}, {25.0f, 80.0f, 1.0f}});  // the second lies beyond Thmax
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
  run.Model.Phase_Data_Set(1).Space_Group_Symbol = "P m -3 m";
  run.Model.Pattern_Data_Set(1).Items.NUMOR = 7;
  run.Model.RUN_ITEMS.Rpa = ks::Output_Of(2);
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto pm = Lines_Of(Read_File(dir_ / "run1.hkl"));
  // Two header lines and one record. The header still counts both reflections, while run.sav below
  // gives 1, the number it really holds, followed by that record and the closing -100.
  ASSERT_EQ(pm.size(), 3u);
  EXPECT_EQ(pm[0].substr(0, 49), " Pattern#  1 Phase No.:   1 " + orvl::Pad_Text("Phase 1", 20) + " ");
  EXPECT_NE(pm[0].find(" Lambda:  1.540600 CELL: "), std::string::npos);
  EXPECT_EQ(pm[1], orvl::Fortran_Write("(2I8,F8.2,3A)", 2, 7, 295.0f, "  SPGr: ", "P m -3 m",
                                       "  <-- The number of effective reflections may be lower"));
  int h = 0, k = 0, l = 0, mult = 0;
  float ipm = 0, spm = 0, t = 0, fw = 0;
  ASSERT_EQ(orvl::Fortran_Read(pm[2], "(3I4,I5,2F15.3,2(1X,F12.4))", h, k, l, mult, ipm, spm, t, fw), 0);
  EXPECT_EQ(mult, 6);
  EXPECT_NEAR(ipm, Lp * Scale * 100.0f, 1.0f);  // Icalc0 / r with r = 1 for an exact fit
  EXPECT_NEAR(t, 13.0f, 1e-4);
  const auto sav = Lines_Of(Read_File(dir_ / "run.sav"));
  ASSERT_EQ(sav.size(), 4u);
  EXPECT_EQ(orvl::Trim_Text(sav[0]), "Two reflections");
  EXPECT_EQ(sav[1], orvl::Fortran_Write("(2I8,F8.2)", 1, 7, 295.0f));
  EXPECT_EQ(sav[3], "-100");
}

TEST_F(Final_Output, AResolutionFunctionGivesEachPhaseItsMicroStructuralFile) {
  Pattern({{13.0f, 100.0f, 1.0f}, {15.0f, 80.0f, 1.0f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.Pattern_Data_Set(1).Items.Res = Resolution_Kind::Widths_Linear;
  run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(7);
  run.Model.PHASE_PARAMS(1, Phase_Slot::Y, 1).Value = 0.05f;  // Lorentzian size broadening, no strain
  run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files::Size_Strain;                   // and the size file of the phase
  for (int k = 1; k <= 2; ++k) {
    // Widths are put in by hand for both reflections. HALFL = 0.03 exceeds CCI = 0.01, so
    // broadening from the sample remains and a size can be worked out; the next test reverses this
    // relation.
    run.Profile_Work.HALFG(k, 1) = 0.08f;
    run.Profile_Work.HALFL(k, 1) = 0.03f;
    run.Profile_Work.GAM(k, 1) = 0.3f;
    run.Profile_Work.GGI(k, 1) = 0.0025f;
    run.Profile_Work.CCI(k, 1) = 0.01f;
  }
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto mic = Lines_Of(Read_File(dir_ / "run1.mic"));
  // A preamble of 51 lines, one line for each reflection, two lines on the size and five saying
  // why there is no strain.
  ASSERT_EQ(mic.size(), 51u + 2u + 2u + 5u);
  EXPECT_EQ(mic[0], "!  MICRO-STRUCTURAL ANALYSIS FROM KESTRANE (still under development!)");
  double sizes[2];
  for (int k = 0; k < 2; ++k) sizes[k] = std::stod(mic[static_cast<std::size_t>(51 + k)].substr(90, 10));
  EXPECT_LT(sizes[0], 99999.0);
  EXPECT_EQ(mic[53], "");
  // For two values the standard deviation about their mean is half their difference: sizes of 100
  // and 120 give 110 and 10. The tolerance of 0.011 allows for the rounding of the printed numbers
  // on both sides.
  const double m = (sizes[0] + sizes[1]) / 2, sd = std::fabs(sizes[0] - sizes[1]) / 2;
  EXPECT_EQ(mic[54].substr(0, 63), "  Average apparent size   and standard deviation (anisotropy): ");
  EXPECT_NEAR(std::stod(mic[54].substr(63, 9)), m, 0.011);
  EXPECT_NEAR(std::stod(mic[54].substr(74, 9)), sd, 0.011);
  // No strain parameter: the strain average cannot be formed.
  EXPECT_EQ(mic[56], "  Average apparent strain cannot be calculated! ");
  EXPECT_EQ(mic[59], "                    (3) The resolution function is not properly given");
  // A size was averaged, no strain: the size file and its diagrams, no strain file.
  for (const char* f : {"run_size_1.siz", "run_size_1.bin", "run_size_1.vts", "run_size_1.ggrid"})
    EXPECT_TRUE(std::filesystem::exists(dir_ / f)) << f;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run_strain_1.str"));
}

TEST_F(Final_Output, AllResolutionLimitedReflectionsGiveBothBlocksOnlyForProfileSeven) {
  for (int npr : {7, 5}) {
    Pattern({{13.0f, 100.0f, 1.0f}});
    for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
    run.Model.Pattern_Data_Set(1).Items.Res = Resolution_Kind::Widths_Linear;
    run.Model.Phase_Pattern_Data(1, 1).Items.Npr = Shape_Of(npr);
    run.Profile_Work.HALFG(1, 1) = 0.08f;
    run.Profile_Work.HALFL(1, 1) = 0.01f;
    run.Profile_Work.CCI(1, 1) = 0.02f;  // narrower than the resolution
    EXPUT(run, 16);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    const auto mic = Lines_Of(Read_File(dir_ / "run1.mic"));
    // With profile 7 two blocks of five lines follow the single reflection, 62 lines in all, and
    // the same line of each is checked five apart, at 53 and 58. With profile 5 the file ends
    // after the reflection, at 52 lines.
    ASSERT_EQ(mic.size(), npr == 7 ? 51u + 1u + 10u : 52u) << npr;
    EXPECT_NE(mic[51].find(" <- Resolution limited"), std::string::npos);
    if (npr != 7) continue;
    EXPECT_EQ(mic[53], "  Average apparent size cannot be calculated (no size broadening)! ");
    EXPECT_EQ(mic[58], "  Average apparent strain cannot be calculated! ");
  }
}

TEST_F(Final_Output, ResonantPatternsGetTheirAnomalousFilesAgainstTheLastReferencePattern) {
  run.Model.NPATTERNS = 5;
  // The arrays were sized in SetUp for the earlier number of patterns. They must be allocated
  // again with NPATTERNS = 5 before Pattern and the copies below write to columns 2 to 5.
  ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
  Pattern({{13.0f, 100.0f, 1.2f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  for (int q = 2; q <= 5; ++q) {
    // Patterns 2 to 5 become copies of pattern 1, so only the Anm switches tell them apart. Each
    // gets a data file name of its own.
    run.Model.Pattern_Data_Set(q) = run.Model.Pattern_Data_Set(1);
    run.Model.Pattern_Data_Set(q).Data_File = (dir_ / ("data" + std::to_string(q))).string();
    run.Reflections.NREF(1, q) = run.Reflections.NREF(1, 1);
    for (int g = 1; g <= NPHT; ++g) {
      run.Model.Phase_Pattern_Data(g, q) = run.Model.Phase_Pattern_Data(g, 1);
      run.Cycle_Setup.CELL_VOL(g, q) = run.Cycle_Setup.CELL_VOL(g, 1);
      for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(g, s, q) = run.Model.PHASE_PARAMS(g, s, 1);
    }
    for (int j = 1; j <= Npts; ++j) {
      run.Patterns.TXV(j, q) = run.Patterns.TXV(j, 1), run.Patterns.Y(j, q) = run.Patterns.Y(j, 1), run.Patterns.YC(j, q) = run.Patterns.YC(j, 1), run.Patterns.BK(j, q) = run.Patterns.BK(j, 1), run.Patterns.VAR(j, q) = run.Patterns.VAR(j, 1);
      run.Profile_Work.KR(j, q) = run.Profile_Work.KR(j, 1);
    }
    run.Reflections.IREFS(1, q) = run.Reflections.IREFS(1, 1), run.Reflections.FF(1, q) = run.Reflections.FF(1, 1), run.Reflections.CORR(1, q) = run.Reflections.CORR(1, 1), run.Reflections.MLT(1, q) = run.Reflections.MLT(1, 1);
    for (int c = 1; c <= Refl_Col::Count; ++c) run.Reflections.REFS(1, c, q) = run.Reflections.REFS(1, c, 1);
  }
  // Patterns 1 and 2 compared with the measured reference, pattern 5 with the simulated
  // one; of the two references (3 and 4) the last is taken.
  for (int q = 1; q <= 5; ++q) run.Model.Pattern_Data_Set(q).Items.Anm = static_cast<Anomalous_Pattern>(std::array<int, 5>{1, 1, -1, -1, 2}[q - 1]);
  run.Model.RUN_ITEMS.Pcr = 0;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  // The two digits are the pattern and its reference: 1, 2 and 5, each against 4. A file
  // run_13.pgf would mean that the first reference had been taken.
  for (const char* f : {"run_14.pgf", "run_24.pgf", "run_54.pgf", "run_54.prf"})
    EXPECT_TRUE(std::filesystem::exists(dir_ / f)) << f;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "run_13.pgf"));
  const std::string screen = Screen();
  std::size_t n = 0;
  // The message for the simulated reference has another word inside, so this search counts only
  // patterns 1 and 2.
  for (std::size_t at = screen.find("Calculating Anomalous_Difference_Patterns"); at != std::string::npos;
       at = screen.find("Calculating Anomalous_Difference_Patterns", at + 1))
    ++n;
  EXPECT_EQ(n, 2u);
  EXPECT_NE(screen.find("Calculating Anomalous_Simulated_Difference_Patterns"), std::string::npos);
}

}  // namespace
}  // namespace ks

// The result files of a phase that the final output writes by their switches.
namespace ks {
namespace {

TEST_F(Final_Output, SwitchedOnPhaseFilesAreWrittenInTheRun) {
  Pattern({{13.0f, 100.0f, 1.0f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  auto& ph = run.Model.Phase_Data_Set(1);
  ph.Space_Group_Symbol = "P m -3 m";
  orvl::Set_SpaceGroup("P m -3 m", ph.Space_Group);
  run.Model.Phase_Pattern_Data(1, 1).Pattern_Cell = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
  ph.Items.Jvi = Phase_Files::Structure_Plot_Symbol;
  run.Model.Pattern_Data_Set(1).Items.Ipr = Intensity_Output::Phase_Files_Background;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  for (const char* name : {"run1.sub", "run1.sch"})
    EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;

  // The second run turns the phase into a profile matching one and asks for the .spr file, whose
  // name comes from SPR_File without the extension. The pattern is rebuilt because the first run
  // added the background to YC.
  Pattern({{13.0f, 100.0f, 1.0f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  ph.Items.Jbt = Kind_Of(2);
  ph.Items.Jvi = Phase_Files::None;
  run.Model.Pattern_Data_Set(1).Items.Ipr = Intensity_Output::Profile_File_Job;
  run.Model.Pattern_Data_Set(1).SPR_File = run.Model.JOB_CODE;
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  EXPECT_EQ(Lines_Of(Read_File(dir_ / "run.spr")).at(0), "! Npoi  Neff x-unit");
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST_F(Final_Output, ProfileMatchingPhaseGroupsItsOverlappingIntensities) {
  // Peaks 0.08 degrees apart with widths of 0.1 form one group; the third stands alone.
  Pattern({{13.0f, 100.0f, 1.0f}, {13.08f, 80.0f, 1.0f}, {16.0f, 50.0f, 1.0f}});
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.Phase_Data_Set(1).Items.Jbt = Kind_Of(2);
  run.Model.Phase_Data_Set(1).Items.Jvi = Phase_Files::Groups_Intensities;
  run.Model.Phase_Data_Set(1).Space_Group_Symbol = "P m -3 m";
  EXPUT(run, 16);
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto l = Lines_Of(Read_File(dir_ / "run1_cltr.int"));
  ASSERT_EQ(l.size(), 7u);
  std::vector<float> inten;
  // Four header lines, then one record for each reflection, so record r belongs to l = r - 3.
  for (std::size_t r = 4; r < 7; ++r) {
    int h = 0, k = 0, ll = 0, code = 0;
    float i = 0, s = 0, a = 0, b = 0, t = 0;
    ASSERT_EQ(orvl::Fortran_Read(l[r], "(3I4,2F16.5,I4,3F14.4)", h, k, ll, i, s, code, a, b, t), 0) << l[r];
    EXPECT_EQ(ll, static_cast<int>(r) - 3);
    inten.push_back(i);
  }
  // Members of a group before its last carry -1, and the last carries the sum: 3 * (100 + 80) =
  // 540. The third reflection is a group of its own with 3 * 50 = 150.
  EXPECT_FLOAT_EQ(inten[0], -1.0f);
  EXPECT_NEAR(inten[1], Lp * Scale * 180.0f, 2.0f);
  EXPECT_NEAR(inten[2], Lp * Scale * 50.0f, 1.0f);
}

TEST_F(Final_Output, MaximumEntropyFilesOfAPhase) {
  Pattern({{13.0f, 100.0f, 1.0f}, {25.0f, 80.0f, 1.0f}});  // the second lies beyond Thmax
  for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
  run.Model.Phase_Data_Set(1).Space_Group_Symbol = "P m -3 m";
  orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
  run.Model.Pattern_Data_Set(1).Items.Fou = Fourier_Output::Maximum_Entropy;
  EXPUT(run, 16);
  // The maximum entropy files come after a file that needs a template, so without the template
  // they cannot be reached. Only that one error skips the test; any other still fails below.
  if (run.Read.PCR_Error && run.Read.PCR_Error_Text.find("Fourier-program template is not available") != std::string::npos)
    GTEST_SKIP() << "the Fourier-program template, written before these files, is not built";
  ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
  const auto mem = Lines_Of(Read_File(dir_ / "run_dys_01.mem"));
  ASSERT_GE(mem.size(), 17u);
  EXPECT_EQ(mem[15], "      1");
  // The file must be closed once it is written, so that no unit stays connected to it.
  EXPECT_FALSE(orvl::Unit_Is_Connected(orvl::Unit_Of_File((dir_ / "run_dys_01.mem").string())));
  EXPECT_EQ(Lines_Of(Read_File(dir_ / "run_dys_01.prf")).size(), 75u);
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST_F(Final_Output, ChargeFlippingInputsByFourierSwitch) {
  // The working directory belongs to the whole process, so it is kept here and restored at the
  // end. The loop uses EXPECT for this reason: a failing ASSERT would leave the function before
  // the restore and move the tests that follow.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // edma.input goes to the working directory
  for (const std::int32_t fou : {-7, 1}) {
    // Removes what the round with -7 wrote; otherwise the files would still exist in the round
    // with 1, where they must be absent.
    std::filesystem::remove(dir_ / "run.spf");
    std::filesystem::remove(dir_ / "edma.input");
    Pattern({{13.0f, 100.0f, 1.0f}});
    for (int j = 1; j <= Npts; ++j) run.Patterns.YC(j, 1) -= Bkg;
    run.Model.Phase_Data_Set(1).Space_Group_Symbol = "P m -3 m";
    orvl::Set_SpaceGroup("P m -3 m", run.Model.Phase_Data_Set(1).Space_Group);
    run.Model.Pattern_Data_Set(1).Items.Fou = static_cast<Fourier_Output>(fou);
    // An error left by one round would otherwise still be set in the next.
    Clear_Read_State(ks::test::Test_Run().Read);
    EXPUT(run, 16);
    EXPECT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    EXPECT_EQ(std::filesystem::exists(dir_ / "run.spf"), fou == -7) << fou;
    EXPECT_EQ(std::filesystem::exists(dir_ / "edma.input"), fou == -7) << fou;
  }
  std::filesystem::current_path(old);
}

}  // namespace
}  // namespace ks
