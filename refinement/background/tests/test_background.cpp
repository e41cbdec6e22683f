// The background of the profile patterns: the models of each cycle against their closed
// forms, the flags, the clipping, the background at a point of a scaled profile with its
// derivatives, and the Fourier filter against a plain discrete Fourier transform.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/background/background.hpp"

namespace {

using ks::X_Unit;
using ks::Data_Job;

// The run arrays and parameter tables are indexed from 1, and SetUp allocates for one pattern, so
// 1 is the pattern number used throughout.
constexpr int Pat = 1;

// Background coefficient k, counted from 1. It is returned by reference, so a test sets a
// coefficient by assigning to the call.
float& Bc(int k) { return ks::test::Test_Run().Model.GLOBAL_PARAMS(ks::Global_Slot::Background_Point + k, Pat).Value; }
ks::Pattern_Items_Type& It() { return ks::test::Test_Run().Model.Pattern_Data_Set(Pat).Items; }

class Background : public testing::Test {
 protected:
  // The same run that Bc() and It() reach through Test_Run(). It outlives each test, which is why
  // SetUp has to clear what an earlier test stored in it.
  ks::Run_Type& run = ks::test::Test_Run();
  void SetUp() override {
    // The limits must be set before ALLOCATE_WORK_ARRAYS, which receives them. 400 points cover
    // the short grids here, the longest being 200; the long-pattern test allocates again.
    run.Limits.MaxPOINT = 400;
    run.Limits.MaxREFLX = 10;
    run.Limits.MaxPARAM = 4;
    run.Limits.MaxOVERL = 4;
    run.Model.NPATTERNS = 1;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    // Cleared before the items below are filled in, because this assignment resets the whole
    // pattern record, Items included.
    run.Model.Pattern_Data_Set(Pat) = {};
    for (int s = 1; s <= ks::NGL; ++s) run.Model.GLOBAL_PARAMS(s, Pat) = {};
    It().Job = Data_Job::X_Rays;
    // Background values above YMAX are replaced by 0 in a refinement pattern, so this must stay
    // well above the values a test expects.
    It().YMAX = 1.0e6f;
    It().Lambda1 = 1.5406f;
    // The origin of the polynomial, whose variable is t = x / 40 - 1: t is 0 at x = 40 and 1 at x
    // = 80.
    It().Bkpos = 40.0f;
    Grid(20.0f, 1.0f, 101);
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }
  // Makes an equal-step grid in both the items and the abscissa table, so the two agree. Each
  // abscissa is computed from its index, not by repeated addition, so rounding does not build up.
  // n must not exceed MaxPOINT, and the unit of the abscissa is left as it was.
  void Grid(float first, float step, int n) {
    It().Thmin = first;
    It().Step = step;
    It().Thmax = first + step * static_cast<float>(n - 1);
    It().NPTS = n;
    It().CONST_STEP = 1;
    for (int i = 1; i <= n; ++i) run.Patterns.TXV(i, Pat) = first + step * static_cast<float>(i - 1);
  }
  // Selects the background type by its signed code and refreshes the flags at once.
  // Cycle_Background decides from BKG_EACH_CYCLE whether to rebuild, so a code changed without the
  // flags would run under the previous type's decision. A count of 0 gives code 0 whatever the
  // sign.
  void Model(int nba, int sign) {
    Set_Background_Code(It(), (sign) < 0 ? -(nba) : (nba));
    ks::Set_Background_Flags(run.Model, run.Main, Pat);
  }
  float X(int i) { return run.Patterns.TXV(i, Pat); }
  float Bk(int i) { return run.Patterns.BK(i, Pat); }
};

TEST_F(Background, FlagsByModel) {
  struct Case {
    // The sign matters as much as the number: 1 with a minus is rebuilt each cycle, while 1 with a
    // plus is not and is the one case that sets NBA_ONE_POSITIVE. Codes -2 and -6 set neither
    // flag.
    int nba, sign;
    bool each, one_positive;
  } cases[] = {{0, 1, true, false},  {1, -1, true, false}, {3, -1, true, false}, {4, -1, true, false},
               {5, -1, true, false}, {2, -1, false, false}, {1, 1, false, true}, {6, -1, false, false},
               {3, 1, true, false},  {2, 1, true, false},  {0, 0, true, false}};
  for (const Case& c : cases) {
    Model(c.nba, c.sign);
    EXPECT_EQ(run.Main.BKG_EACH_CYCLE(Pat), c.each) << c.nba << " " << c.sign;
    EXPECT_EQ(run.Main.NBA_ONE_POSITIVE(Pat), c.one_positive) << c.nba << " " << c.sign;
  }
}

TEST_F(Background, BackgroundNotRebuiltIsLeftAlone) {
  for (int i = 1; i <= 101; ++i) run.Patterns.BK(i, Pat) = 7.0f + static_cast<float>(i);
  Model(2, -1);  // Fourier-filtered background: adjusted after the cycle, not here
  // A coefficient that would show a rebuild: a constant background of 100 differs from the stored
  // ramp 8 .. 108 everywhere but at point 93.
  Bc(1) = 100.0f;
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 101; ++i) EXPECT_EQ(Bk(i), 7.0f + static_cast<float>(i));
}

TEST_F(Background, InterpolationThroughPoints) {
  auto& pos = run.Model.Pattern_Data_Set(Pat).Background_Position;
  // Three points are in use, so the fourth position and the fourth coefficient are markers,
  // checked at the end to be untouched.
  pos[1] = 30.0f, pos[2] = 50.0f, pos[3] = 100.0f, pos[4] = -1.0f;
  Bc(1) = 10.0f, Bc(2) = 20.0f, Bc(3) = 20.0f, Bc(4) = 55.0f;
  // A value that no interpolated point can take, so a point the cycle skips is recognisable.
  for (int i = 1; i <= 101; ++i) run.Patterns.BK(i, Pat) = 5.0f;
  Model(3, 1);
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 100; ++i) {
    const float x = X(i);
    // Flat at 10 before the first point, then a slope of (20 - 10) / (50 - 30) = 0.5, so x = 40
    // gives 15. The last coefficient, 20, also holds from 100 up to Thmax = 120.
    const float want = x <= 30.0f ? 10.0f : x < 50.0f ? 10.0f + (x - 30.0f) * 0.5f : 20.0f;
    EXPECT_NEAR(Bk(i), want, 1e-5f) << x;
  }
  // The last point lies on the end point at Thmax: no point beyond it, it keeps its value.
  EXPECT_EQ(Bk(101), 5.0f);
  // The end point is the cycle's own: the position row and the next coefficient stay.
  EXPECT_EQ(pos[4], -1.0f);
  EXPECT_EQ(Bc(4), 55.0f);
}

TEST_F(Background, CoincidentPointsGiveAFlatSegment) {
  auto& pos = run.Model.Pattern_Data_Set(Pat).Background_Position;
  // The second and third points are 0.00005 apart while their coefficients jump from 10 to 90.
  // Dividing by that gap would give a slope of about 1.6 million. No grid abscissa falls strictly
  // inside it: x = 60 still reads 10 and x = 61 reads 90.
  pos[1] = 10.0f, pos[2] = 60.0f, pos[3] = 60.00005f, pos[4] = 200.0f;
  Bc(1) = 10.0f, Bc(2) = 10.0f, Bc(3) = 90.0f, Bc(4) = 90.0f;
  // With a plus sign, 4 means four interpolated points; with a minus sign the same number selects
  // the Fourier cosine series.
  Model(4, 1);
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 101; ++i) {
    EXPECT_TRUE(std::isfinite(Bk(i)));
    EXPECT_NEAR(Bk(i), X(i) <= 60.0f ? 10.0f : 90.0f, 1e-4f) << X(i);  // 60 lies on the flat segment
  }
}

TEST_F(Background, PolynomialWithInversePowers) {
  Grid(0.0f, 0.5f, 200);  // the first abscissa is 0: taken as 0.1
  // Element 0 is a filler so that b[k] matches Bc(k). Coefficients 1 to 9 multiply powers 0 to 8
  // of t, and 10 to 12 multiply 1/x, 1/x² and 1/x³.
  const float b[13] = {0, 50.0f, -3.0f, 2.0f, 0.5f, -0.25f, 0.1f, 0.05f, -0.02f, 0.01f, 4.0f, 0.3f, 0.02f};
  for (int k = 1; k <= 12; ++k) Bc(k) = b[k];
  Model(0, 1);
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 200; ++i) {
    // The floor of 0.1 keeps the inverse powers finite at x = 0. There they add 4/0.1 + 0.3/0.01 +
    // 0.02/0.001 = 40 + 30 + 20 = 90, and t is taken from the same floored x.
    const double x = std::max(0.1, static_cast<double>(X(i))), t = x / 40.0 - 1.0;
    double v = b[1];
    for (int k = 2; k <= 9; ++k) v += b[k] * std::pow(t, k - 1);
    v += b[10] / x + b[11] / (x * x) + b[12] / (x * x * x);
    EXPECT_NEAR(Bk(i), v, 1e-5 * std::max(1.0, std::fabs(v))) << x;
  }
}

// A long pattern's polynomial goes on several threads: every point the same, bit for bit,
// as on one, and as its closed form.
TEST_F(Background, PolynomialOfALongPatternIsTheSameOnAnyNumberOfThreads) {
  constexpr int points = 200000;
  // The arrays are released while the limits still describe them, and only then is MaxPOINT
  // raised. Grid must come after the new allocation because it writes the abscissa of each point;
  // TearDown releases the larger arrays.
  ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  run.Limits.MaxPOINT = points;
  ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  Grid(10.0f, 0.0007f, points);
  const float b[13] = {0, 50.0f, -3.0f, 2.0f, 0.5f, -0.25f, 0.1f, 0.05f, -0.02f, 0.01f, 4.0f, 0.3f, 0.02f};
  for (int k = 1; k <= 12; ++k) Bc(k) = b[k];
  Model(0, 1);
  It().YMAX = 1.0e9f;
  const int saved = omp_get_max_threads();
  std::vector<std::vector<float>> runs;
  for (const int threads : {1, 3, 15}) {
    omp_set_num_threads(threads);
    // A refinement pattern clips negative values to 0, so -1 cannot be a computed result. A point
    // that a thread misses therefore cannot pass with the value of the previous run.
    for (int i = 1; i <= points; ++i) run.Patterns.BK(i, Pat) = -1.0f;
    ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
    runs.emplace_back();
    for (int i = 1; i <= points; ++i) runs.back().push_back(Bk(i));
  }
  // The thread setting would otherwise carry over into the tests that follow.
  omp_set_num_threads(saved);
  // Compared exactly, with no tolerance: splitting the points among threads must not change the
  // arithmetic of any point.
  for (std::size_t r = 1; r < runs.size(); ++r) EXPECT_TRUE(runs[r] == runs[0]) << r;
  for (int i = 1; i <= points; i += 997) {
    const double x = X(i), t = x / 40.0 - 1.0;
    double v = b[1];
    for (int k = 2; k <= 9; ++k) v += b[k] * std::pow(t, k - 1);
    v += b[10] / x + b[11] / (x * x) + b[12] / (x * x * x);
    EXPECT_NEAR(runs[0][static_cast<std::size_t>(i - 1)], v, 1e-4 * std::max(1.0, std::fabs(v))) << x;
  }
}

TEST_F(Background, DebyeTermsByUnit) {
  for (int k = 1; k <= 24; ++k) Bc(k) = 0.0f;
  Bc(1) = 100.0f;
  const float amp[6] = {30.0f, -10.0f, 5.0f, 2.0f, 1.0f, 7.0f};
  const float dist[6] = {2.5f, 3.1f, 4.0f, 5.5f, 6.0f, 0.0f};  // the last: full amplitude
  // Term m keeps its amplitude in coefficient 12 + m and its distance in 18 + m, so the six terms
  // fill 13 .. 18 and 19 .. 24, behind the 12 polynomial coefficients.
  for (int m = 1; m <= 6; ++m) Bc(12 + m) = amp[m - 1], Bc(18 + m) = dist[m - 1];
  It().Dtt1_Total = 6000.0f;
  struct Case {
    int uni;
    float first, step;
  } cases[] = {{0, 10.0f, 1.0f}, {1, 5000.0f, 50.0f}, {2, 10.0f, 0.5f}, {3, 0.5f, 0.1f}, {4, 1.0f, 0.5f}};
  for (const Case& c : cases) {
    Grid(c.first, c.step, 101);
    // Grid does not set the unit, so it is set for each case; the conversion of the abscissa to q
    // depends on it.
    It().Uni = static_cast<X_Unit>(c.uni);
    Model(1, -1);
    ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
    for (int i = 1; i <= 101; i += 10) {
      const double x = X(i);
      const double pi = 3.14159265358979;
      // The abscissa converted to q for each unit. For unit 0 at x = 60 the half angle is 30
      // degrees and q = 4π · 0.5 / 1.5406, about 4.08; for unit 1 at x = 5000, q = 2π · 6000 /
      // 5000, about 7.54.
      const double q = c.uni == 0   ? 4 * pi * std::sin(x / 2 * pi / 180) / 1.5406
                       : c.uni == 1 ? 2 * pi * 6000.0 / x
                       : c.uni == 2 ? 2 * pi * x / 6000.0
                       : c.uni == 3 ? x
                                    : x / (4 * pi);
      const double t = x / 40.0 - 1.0;
      double v = 100.0;
      // A zero distance takes the limit 1 of sin(qr)/(qr), so the last term adds its full
      // amplitude of 7 and 0/0 is never formed.
      for (int m = 0; m < 6; ++m) v += dist[m] == 0.0f ? amp[m] : amp[m] * std::sin(q * dist[m]) / (q * dist[m]);
      (void)t;
      EXPECT_NEAR(Bk(i), v, 2e-4 * std::fabs(v)) << "Uni " << c.uni << " x " << x;
    }
  }
}

TEST_F(Background, FourierSeriesOnTimeOfFlight) {
  Grid(2000.0f, 180.0f, 101);  // Thmax 20000: f = 0.009
  It().Uni = X_Unit::Time_Of_Flight;
  for (int k = 1; k <= 18; ++k) Bc(k) = 1.0f / static_cast<float>(k);
  Model(4, -1);
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  const double rad = 3.14159265358979 / 180.0;
  for (int i = 1; i <= 101; ++i) {
    double v = 1.0;
    // Coefficient n + 1 goes with harmonic n, and the first is the constant. The base angle of
    // 0.009 degrees per unit is 180 / 20000, so at Thmax harmonic n has turned through n half
    // circles and its cosine is 1 or -1.
    for (int n = 1; n <= 17; ++n) v += (1.0 / (n + 1)) * std::cos(n * 0.009 * X(i) * rad);
    EXPECT_NEAR(Bk(i), v, 2e-5) << X(i);
  }
}

TEST_F(Background, ChebyshevSeriesClampedAndThreadIndependent) {
  Grid(20.0f, 1.0f, 101);
  // Changed after Grid so that the abscissas still run from 20 to 120 while the series covers 25
  // to 110. The centre is then 67.5 and the span 85: x = 20 would give t = -1.12 and is held at
  // -1.
  It().Thmin = 25.0f, It().Thmax = 110.0f;  // points below and above the range
  for (int k = 1; k <= 24; ++k) Bc(k) = std::sin(static_cast<float>(k)) * 10.0f;
  Model(5, -1);
  It().YMAX = 1.0e9f;
  for (int i = 1; i <= 101; ++i) run.Patterns.BK(i, Pat) = 0.0f;
  omp_set_num_threads(1);
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  std::vector<float> serial(101);
  for (int i = 1; i <= 101; ++i) serial[i - 1] = Bk(i);
  omp_set_num_threads(4);
  // Cleared again so that the values of the one-thread run cannot stand in for those of the
  // four-thread run.
  for (int i = 1; i <= 101; ++i) run.Patterns.BK(i, Pat) = 0.0f;
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 101; ++i) {
    EXPECT_EQ(Bk(i), serial[i - 1]);
    // The series by the three-term recurrence of T_n, t clamped to [-1, 1].
    const double t = std::clamp(2.0 * (X(i) - 67.5) / 85.0, -1.0, 1.0);
    double t0 = 1, t1 = t, v = Bc(1) + Bc(2) * t;
    // Each T_n comes from the two before it, and coefficient n + 1 multiplies T_n, so n = 23 uses
    // the 24th and last coefficient.
    for (int n = 2; n <= 23; ++n) {
      const double t2 = 2 * t * t1 - t0;
      v += Bc(n + 1) * t2;
      t0 = t1, t1 = t2;
    }
    const double want = v < 0 ? 0.0 : v;  // a refinement pattern clips negative values
    EXPECT_NEAR(Bk(i), want, 1e-4 * std::max(1.0, std::fabs(v))) << X(i);
  }
  // Points 1 to 5 lie at 20 .. 24, below Thmin = 25, so their t is the same clamped value and the
  // results must be equal.
  EXPECT_EQ(Bk(1), Bk(5));  // both below Thmin: the series at -1
}

TEST_F(Background, ClippingOnlyForRefinementPatterns) {
  Model(0, 1);
  Bc(1) = -3.0f;
  It().Job = Data_Job::Neutrons;
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  EXPECT_EQ(Bk(50), 0.0f);
  // With this job the negative constant is kept as it is, whereas the neutron job above turned the
  // same -3 into 0.
  It().Job = static_cast<Data_Job>(-2);  // pattern calculation
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  EXPECT_EQ(Bk(50), -3.0f);
  It().Job = Data_Job::X_Rays;
  Bc(1) = 2.0e6f;  // above the largest observed intensity
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  // A value above YMAX becomes 0; it is not cut down to YMAX.
  EXPECT_EQ(Bk(50), 0.0f);
}

TEST_F(Background, PolynomialWithAFilePart) {
  ASSERT_TRUE(run.Patterns.BACKGROUND_FILE_VALUES.Allocate({101, 1}));
  // The file part rises by 0.5 per point and is added to the constant 10, so point 21 must give
  // 20.5.
  for (int i = 1; i <= 101; ++i) run.Patterns.BACKGROUND_FILE_VALUES(i, Pat) = 0.5f * static_cast<float>(i);
  Bc(1) = 10.0f;
  Model(3, -1);
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 101; i += 20) EXPECT_FLOAT_EQ(Bk(i), 10.0f + 0.5f * static_cast<float>(i));
  run.Patterns.BACKGROUND_FILE_VALUES.Release();
  Model(3, -1);  // without file values the polynomial alone
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  // Point 40 held 10 + 20 = 30 after the first build, so reading 10 shows that the file part was
  // dropped and the point rebuilt.
  EXPECT_FLOAT_EQ(Bk(40), 10.0f);
}

TEST_F(Background, AdditionalProfilesScaled) {
  ASSERT_TRUE(run.Patterns.ADD_BACKGROUND_PROFILES.Allocate({101, 2, 1}));
  for (int i = 1; i <= 101; ++i) {
    run.Patterns.ADD_BACKGROUND_PROFILES(i, 1, Pat) = static_cast<float>(i);
    run.Patterns.ADD_BACKGROUND_PROFILES(i, 2, Pat) = 100.0f;
  }
  // Scale j, in slot Add_Background + j, multiplies additional profile j. Point 26 becomes 10 +
  // 0.5 · 26 + 2 · 100 = 223.
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Add_Background + 1, Pat).Value = 0.5f;
  run.Model.GLOBAL_PARAMS(ks::Global_Slot::Add_Background + 2, Pat).Value = 2.0f;
  It().MORE = 2;
  It().N_Add_Profiles = 2;
  Model(0, 1);
  Bc(1) = 10.0f;
  ks::Cycle_Background(run.Model, run.Patterns, run.Main, Pat);
  for (int i = 1; i <= 101; i += 25) EXPECT_FLOAT_EQ(Bk(i), 10.0f + 0.5f * static_cast<float>(i) + 200.0f);
  run.Patterns.ADD_BACKGROUND_PROFILES.Release();
}

// ---------------------------------------------------------------------------
// The background at a point
// ---------------------------------------------------------------------------

TEST_F(Background, PointBackgroundIsTheStoredValueUnlessScaledProfile) {
  for (int i = 1; i <= 101; ++i) run.Patterns.BK(i, Pat) = 3.0f * static_cast<float>(i);
  // Values that would show if scale and offset were applied to the wrong type: point 1 would read
  // 2 · 3 + 5 = 11 and not the stored 3.
  Bc(1) = 2.0f, Bc(2) = 5.0f;
  for (auto [nba, sign] : {std::pair{0, 1}, {1, -1}, {5, -1}, {2, -1}, {3, 1}}) {
    Model(nba, sign);
    for (int i = 1; i <= 101; i += 20) EXPECT_EQ(ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat), run.Patterns.BK(i, Pat));
  }
  Model(1, 1);
  // The neutral setting: scale 1 with zero offset, stretch and shift reads the profile back
  // unchanged. The stretch is thus a change relative to the abscissa, not a factor of it.
  Bc(1) = 1.0f, Bc(2) = 0.0f, Bc(3) = 0.0f, Bc(4) = 0.0f;
  for (int i = 1; i <= 101; ++i) EXPECT_NEAR(ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat), run.Patterns.BK(i, Pat), 1e-4f);
  // One step of shift moves the profile by one point; the last point is extrapolated.
  Bc(4) = 1.0f;
  for (int i = 1; i <= 100; ++i) EXPECT_NEAR(ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat), run.Patterns.BK(i + 1, Pat), 1e-3f);
  // Shifted to x = 121 the reading lies past the last point, and the ramp goes on at its slope of
  // 3 per point to 306.
  EXPECT_NEAR(ks::POINT_BACKGROUND(run.Model, run.Patterns, 101, Pat), 3.0f * 102.0f, 1e-3f);
  ks::BACKGROUND_AT_POINT(run.Model, run.Patterns, 1, Pat);
}

TEST_F(Background, PointBackgroundOnUnequalSteps) {
  It().CONST_STEP = 0;
  for (int i = 1; i <= 101; ++i) {
    run.Patterns.TXV(i, Pat) = 20.0f + 0.01f * static_cast<float>(i * i);
    run.Patterns.BK(i, Pat) = 100.0f - static_cast<float>(i);
  }
  // The rewritten table begins at 20.01, not at the 20 that Grid stored, so Thmin has to follow
  // it.
  It().Thmin = run.Patterns.TXV(1, Pat);
  Model(1, 1);
  Bc(1) = 1.5f, Bc(2) = 4.0f, Bc(3) = 0.3f, Bc(4) = -2.0f;
  // BK(1) = 99 scaled by 1.5 and offset by 4 gives 152.5: for this point the stretch and the shift
  // leave the profile value read at that of the first point.
  EXPECT_FLOAT_EQ(ks::POINT_BACKGROUND(run.Model, run.Patterns, 1, Pat), 99.0f * 1.5f + 4.0f);
}

TEST_F(Background, ScaledProfileDerivativesAgainstDifferences) {
  for (int i = 1; i <= 101; ++i) run.Patterns.BK(i, Pat) = 50.0f + 20.0f * std::sin(0.1f * static_cast<float>(i));
  Model(1, 1);
  for (bool equal : {true, false}) {
    // The grid itself stays equal in step; only the flag changes, so the same derivatives are
    // checked with the flag on and off.
    It().CONST_STEP = equal ? 1 : 0;
    // Stretch and shift together put the reading between 0.3 and 0.5 of a step past a grid point
    // at the three points tried. The small changes below therefore do not carry it across a grid
    // point, where the slope of the interpolated profile may jump.
    Bc(1) = 1.3f, Bc(2) = 2.0f, Bc(3) = 0.002f, Bc(4) = 0.31f;
    for (int i : {10, 37, 64}) {
      const ks::Point_Background_Type t = ks::Point_Background_Terms(run.Model, run.Patterns, i, Pat);
      const float d[4] = {t.D_Scale, t.D_Offset, t.D_Stretch, t.D_Shift};
      const float step[4] = {1e-3f, 1e-2f, 1e-5f, 1e-3f};
      for (int k = 1; k <= 4; ++k) {
        const float v0 = Bc(k);
        Bc(k) = v0 + step[k - 1];
        const double up = ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat);
        Bc(k) = v0 - step[k - 1];
        const double dn = ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat);
        // Restored before the next coefficient, so each centred difference is taken about the same
        // base values.
        Bc(k) = v0;
        const double fd = (up - dn) / (2.0 * step[k - 1]);
        EXPECT_NEAR(d[k - 1], fd, 2e-2 * std::max(1.0, std::fabs(fd))) << "b" << k << " point " << i << " " << equal;
      }
    }
  }
}

TEST_F(Background, FourierFilteredBackgroundBlanksExcludedRegions) {
  Model(2, -1);
  It().Fourier_Window = 4.0f;
  auto& d = run.Model.Pattern_Data_Set(Pat);
  It().Nex = 3;
  d.Excluded_Low[0] = 0.0f, d.Excluded_High[0] = 10.0f;   // below the first abscissa: ignored
  d.Excluded_Low[1] = 40.0f, d.Excluded_High[1] = 45.0f;  // points 21 .. 26
  d.Excluded_Low[2] = 110.0f, d.Excluded_High[2] = 200.0f;  // to the end: the last one examined
  for (int i = 1; i <= 101; ++i) {
    run.Patterns.Y(i, Pat) = 100.0f + 10.0f * std::sin(0.2f * i);
    run.Patterns.YC(i, Pat) = 20.0f;
    run.Patterns.BK(i, Pat) = 70.0f;
  }
  // Elements past the 101 points stay zero and serve as the padding of the filter.
  std::vector<float> w(800, 0.0f);
  for (int i = 1; i <= 101; ++i) {
    const float x = run.Patterns.TXV(i, Pat);
    const bool out = (x >= 39.5f && x <= 45.5f) || x >= 109.5f;
    // YC + BK is 20 + 70 = 90 at each point, so the residual is Y - 90, and 0 inside an excluded
    // region. The vector counts from 0 and the points from 1.
    w[i - 1] = out ? 0.0f : run.Patterns.Y(i, Pat) - 90.0f;
  }
  // The filter runs over 202 values, twice the number of points. The work length here is 800 and
  // in the call below 4 · (101 + 4) = 420, yet the results must agree.
  ks::FOURIER_FILTER(w, 202, 4.0f, 800);
  ks::FOURIER_FILTER_BACKGROUND(run.Model, run.Patterns, Pat, 4 * (101 + 4));
  for (int i = 1; i <= 101; ++i) EXPECT_FLOAT_EQ(run.Patterns.BK(i, Pat), 70.0f + 2.0f * w[i - 1]) << i;
}

}  // namespace
