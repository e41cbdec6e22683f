// Tests of the phase-contribution file: the per-point intensity of one phase against an
// independent Gaussian, with and without the background, the peak range, the magnetic part,
// the abscissa of variable-step files and the layouts without a body.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Lines_Of;
using results_test::Pack;
using results_test::Read_File;

// Checks the phase-contribution writer against intensities worked out separately in the test. The
// fixture loads a small pattern with two phases into the run record, each test changes a few
// settings and calls the writer, and the result is read both from run1.sub and from the VAR
// column. The constants give the points 30.00, 30.05 and so on, up to 30 + 0.05 * 94 = 34.70.
constexpr float Thmin = 30.0f, Step = 0.05f, Fwhm = 0.2f, Lp = 1.5f, Corr = 0.9f, Scale = 3.0f, Bkg = 40.0f;
constexpr int Npts = 95;

// Gaussian of unit area with full width h at half maximum. For h = 0.2 its top is 10 * sqrt(ln 2 /
// pi) = 4.697, and at delta = h / 2 the exponent is -ln 2, which halves it.
double Gauss(double delta, double h) {
  const double ln2 = std::log(2.0);
  return 2.0 / h * std::sqrt(ln2 / M_PI) * std::exp(-4.0 * ln2 * delta * delta / (h * h));
}

// Reads whitespace-separated integers from line index `from` onwards. Extraction stops for a line
// at the first text that is no integer, so the caller has to check the number of values as well.
std::vector<long> Integers(const std::vector<std::string>& lines, std::size_t from) {
  std::vector<long> v;
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::istringstream s(lines[i]);
    for (long x; s >> x;) v.push_back(x);
  }
  return v;
}

class Phase_Contribution : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    Clear_Read_State(run.Read);
    run.Model.JOB_CODE = (dir_ / "run").string();
    run.Main.MULTI_PATTERN_NAMING = false;
    run.Main.PATTERN_SUFFIX.clear();
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    it.Ipr = Intensity_Output::Phase_Files;
    // A reflection reaches 4 widths to each side, here 4 * 0.2 = 0.8 degrees. The Gaussian has
    // fallen to 2^-64 of its top there, so rounding at the edge cannot disturb the comparison.
    it.Wdt = 4.0f;
    it.CONST_STEP = 1;
    it.Thmin = Thmin;
    it.Step = Step;
    it.Thmax = Thmin + Step * (Npts - 1);
    it.NPTS = Npts;
    run.Model.NPHASE = 2;
    // The headers show the first 30 characters of this name, which end at "of m".
    run.Model.Phase_Data_Set(1).Name = "Corundum from a long name of more than thirty characters";
    for (int ph = 1; ph <= 2; ++ph) {
      run.Model.Phase_Pattern_Data(ph, 1).Items.Npr = Shape_Of(0);
      run.Model.Phase_Pattern_Data(ph, 1).Items.Contribution = 1;
      // Both phases have the same scale, so a reflection of phase 2 counted by mistake would show
      // at full strength.
      run.Model.PHASE_PARAMS(ph, Phase_Slot::Scale, 1).Value = Scale;
    }
    // Reflections 1 and 2 of phase 1, reflection 3 of phase 2 beside them.
    run.Reflections.NREF(1, 1) = 2;
    run.Reflections.NREF(2, 1) = 1;
    // Position and phase of each reflection. The one of phase 2 lies at 32.5, between the two of
    // phase 1, where phase 1 itself gives almost nothing.
    const std::vector<std::pair<float, int>> r{{32.0f, 1}, {33.0f, 1}, {32.5f, 2}};
    for (int k = 1; k <= 3; ++k) {
      run.Reflections.IREFS(k, 1) = Pack(1, 0, k, 1, r[static_cast<std::size_t>(k - 1)].second);
      run.Reflections.REFS(k, Refl_Col::Fwhm, 1) = Fwhm;
      run.Reflections.REFS(k, Refl_Col::Position, 1) = r[static_cast<std::size_t>(k - 1)].first;
      run.Reflections.REFS(k, Refl_Col::Geometric_Factor, 1) = Lp;
      run.Reflections.REFS(k, Refl_Col::D_Spacing, 1) = 2.0f;
      run.Reflections.CORR(k, 1) = Corr;
      // Different squared structure factors, 100, 200 and 300, make a mix-up of reflections
      // visible in the intensities.
      run.Reflections.FF(k, 1) = 100.0f * static_cast<float>(k);
    }
    for (int j = 1; j <= Npts; ++j) {
      run.Patterns.TXV(j, 1) = Thmin + Step * static_cast<float>(j - 1);
      run.Patterns.BK(j, 1) = Bkg;
      // The reflection range of a point is packed as first + MaxREFLX * last, here 1 and 3, so the
      // writer is offered the reflection of phase 2 too and has to leave it out. The 64-bit factor
      // keeps the product out of 32-bit arithmetic.
      run.Profile_Work.KR(j, 1) = 1 + std::int64_t{run.Limits.MaxREFLX} * 3;
    }
    // Has to come after the loop, which gives point 1 the full range as well.
    run.Profile_Work.KR(1, 1) = run.Limits.MaxREFLX;  // a point without reflections
  }
  /// The intensity of phase 1 at point j by the independent Gaussian (Wdt = 4 widths).
  double Expected(int j) const {
    if (j == 1) return 0.0;
    double s = 0.0;
    // Reflection 3 belongs to phase 2 and stays out of the sum.
    for (int k = 1; k <= 2; ++k) {
      const double d = run.Patterns.TXV(j, 1) - run.Reflections.REFS(k, Refl_Col::Position, 1);
      // The limit 16 is the square of Wdt = 4. At point 41 (32.0) reflection 1 gives 3 * 1.5 * 0.9
      // * 100 * 4.697 = 1902, while reflection 2 is 5 widths away and is skipped.
      if (d * d / (Fwhm * Fwhm) <= 16.0) s += Scale * Lp * Corr * run.Reflections.FF(k, 1) * Gauss(d, Fwhm);
    }
    return s;
  }
};

TEST_F(Phase_Contribution, ConstantStepCountsFollowTheIndependentGaussian) {
  for (int ipr : {2, 3}) {
    SCOPED_TRACE(ipr);
    run.Model.Pattern_Data_Set(1).Items.Ipr = static_cast<Intensity_Output>(ipr);
    WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    // Both passes write the same file name, and the line count below holds in the second pass only
    // because the file is replaced.
    const auto l = Lines_Of(Read_File(dir_ / "run1.sub"));
    ASSERT_EQ(l.size(), 1u + 10u);  // 95 points, ten a line
    EXPECT_EQ(l[0], "   30.0000  0.050000   34.7000   ! Phase No:   1 Corundum from a long name of m");
    // Ten fields of eight characters.
    EXPECT_EQ(l[1].size(), 80u);
    const auto v = Integers(l, 1);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(Npts));
    for (int j = 1; j <= Npts; ++j) {
      const double e = Expected(j) + (ipr > 2 ? Bkg : 0.0);
      // Half a count allows for rounding to integers, the relative term for single precision.
      EXPECT_NEAR(static_cast<double>(v[static_cast<std::size_t>(j - 1)]), e, 0.5 + 1e-5 * e) << j;
      // VAR keeps the unrounded intensity without the background, also for Ipr = 3, where the file
      // includes it.
      EXPECT_NEAR(run.Patterns.VAR(j, 1), Expected(j), 1e-3 + 1e-5 * Expected(j)) << j;
    }
  }
}

TEST_F(Phase_Contribution, PeakRangeAndMagneticPart) {
  // Point 41 at 32.0 and a reflection of width 0.25 half a degree below: with Wdt = 2 it
  // lies exactly at the edge of its range and counts; a little further it does not.
  run.Model.Pattern_Data_Set(1).Items.Wdt = 2.0f;
  // Set directly, because 30 + 0.05 * 40 in single precision need not be exactly 32. With 31.5 and
  // 0.25, also exact in binary, the distance is exactly 2 widths.
  run.Patterns.TXV(41, 1) = 32.0f;
  run.Reflections.REFS(1, Refl_Col::Fwhm, 1) = 0.25f;
  for (const auto& [pos, counted] : {std::pair{31.5f, true}, std::pair{31.49f, false}}) {
    run.Reflections.REFS(1, Refl_Col::Position, 1) = pos;
    WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
    // Computed here because Expected() assumes the common width and the range of 4 widths. The
    // values are about 0.023 at 31.5 and 0.015 at 31.49.
    const double e = Scale * Lp * Corr * run.Reflections.FF(1, 1) * Gauss(32.0 - pos, 0.25);
    EXPECT_GT(e, 1.0e-2);
    EXPECT_NEAR(run.Patterns.VAR(41, 1), counted ? e : 0.0, 1e-3 * e) << pos;
  }
  // The magnetic part of the squared structure factor sits at the end of the background.
  SetUp();
  // The entry for reflection k is MaxPOINT - MaxREFLX + k. With 7 in place of FF = 100 the top
  // falls from 1902 to 133, so the two sources cannot be confused.
  run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + 1, 1) = 7.0f;
  run.Patterns.BK(run.Limits.MaxPOINT - run.Limits.MaxREFLX + 2, 1) = 0.0f;
  // The last argument -1 selects the magnetic part, where the other calls pass 0.
  WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, -1);
  EXPECT_NEAR(run.Patterns.VAR(41, 1), Scale * Lp * Corr * 7.0 * Gauss(0.0, Fwhm), 1e-2);
}

TEST_F(Phase_Contribution, VariableStepAbscissaAndLayoutsWithoutBody) {
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.CONST_STEP = 0;
  it.NPTS = 3;
  run.Patterns.TXV(1, 1) = 40.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.1f;
  run.Model.GLOBAL_PARAMS(Global_Slot::SySin, 1).Value = 0.2f;
  WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
  auto l = Lines_Of(Read_File(dir_ / "run1.sub"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "! Phase No.:   1 Corundum from a long name of m");
  // The abscissa is corrected for zero shift and sine term: 40 - 0.1 - 0.2 * sin(20 deg) =
  // 39.831596, the sine being taken of half the angle. The intensity is 0 because point 1 has no
  // reflections.
  EXPECT_EQ(l[1], "     39.831596        0.0000");

  it.Uni = X_Unit::Energy;  // energy, variable step: the header alone
  WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
  EXPECT_EQ(Lines_Of(Read_File(dir_ / "run1.sub")).size(), 1u);

  it.Uni = X_Unit::Two_Theta;  // constant step without points: the header and one empty line
  it.CONST_STEP = 1;
  it.NPTS = 0;
  WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
  l = Lines_Of(Read_File(dir_ / "run1.sub"));
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "");
}

TEST_F(Phase_Contribution, AFileThatCannotBeOpenedEndsTheRun) {
  // The folder "missing" is never created, so opening fails. The error must be reported through
  // the read state and name the file.
  run.Model.JOB_CODE = (dir_ / "missing" / "run").string();
  WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
  EXPECT_TRUE(run.Read.PCR_Error);
  EXPECT_NE(run.Read.PCR_Error_Text.find("run1.sub"), std::string::npos) << run.Read.PCR_Error_Text;
}

}  // namespace
}  // namespace ks
