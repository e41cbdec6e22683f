// Tests of the background set-up: the starting background of every model, the background
// file, the additional background profiles, the Fourier-filtering size check and the
// background lines of the listing.
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/setup/background_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/kestrane_params.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/setup/tests/setup_test_support.hpp"

namespace ks {
namespace {

using test::Count_Containing;

// The tests run the background routines on one shared run record and compare the array BK with
// formulas worked out in the test, with an independent table, or with values from files the test
// has written. The fixture allocates the arrays once for the suite and clears the patterns,
// parameters and abscissae before each test. A test then gives the pattern its points, selects the
// model by its signed code, sets coefficients and calls the routine. Runs expected to stop go
// through test::Stops while Caught_Output holds the message unit, so that the messages can be
// counted afterwards. Deg turns degrees into radians for the sines and cosines of the expected
// values.
constexpr double Deg = std::numbers::pi / 180.0;

// The arrays live as long as the suite, while patterns, parameters and limits are set again for
// each test. The helpers below write straight into the run record, so the order of their calls
// matters where two of them touch the same item, as with Thmax after Equal_Steps.
class Background_Test : public ::testing::Test {
 protected:
  /// The run record the test sets up and passes to the routines it tests.
  ks::Run_Type& run = ks::test::Test_Run();

  static void SetUpTestSuite() {
    ks::Run_Type& run = ks::test::Test_Run();
    // The limits go in before the allocation, which is handed them. 6000 points cover the longest
    // pattern used here, the 5000 points of the Chebychev test, and the second pattern is needed
    // by the test of the additional profiles.
    run.Limits.MaxREFLX = 16;
    run.Limits.MaxPOINT = 6000;
    run.Limits.MaxPARAM = 16;
    run.Limits.MaxOVERL = 16;
    run.Model.NPATTERNS = 2;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  }
  static void TearDownTestSuite() {
    ks::Run_Type& run = ks::test::Test_Run();
    DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    // These two arrays are released by name, so that neither additional profiles nor kept file
    // values of this suite stay behind in the run record.
    run.Patterns.ADD_BACKGROUND_PROFILES.Release();
    run.Patterns.BACKGROUND_FILE_VALUES.Release();
  }
  void SetUp() override {
    run.Model.NPATTERNS = 2;
    // The Fourier size test moves this limit to 8192 and 8191 without allocating again, so it must
    // return to the 6000 the arrays were allocated for.
    run.Limits.MaxPOINT = 6000;
    Clear_Read_State(run.Read);
    // Pattern 2 is reset too: the additional profile test gives it points and a profile count, and
    // the array extents follow the largest of the patterns.
    for (std::int32_t p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      run.Model.INTEGRATED_DATA(p) = false;
      // A test sets only the coefficients it needs and relies on the rest being 0, since a term
      // left over from another test would add to the expected background.
      for (std::int32_t s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
    }
    // The zeros also serve as a marker: the integrated data test reads a 0 here as proof that the
    // point was not written.
    run.Patterns.BK.Fill(0.0f);
    run.Patterns.TXV.Fill(0.0f);
    // ctest runs the tests of this suite in parallel processes: each has its own job code.
    run.Model.JOB_CODE =
        test::Temp_Path(std::string("bkgjob_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The test without the selector checks that this array is not allocated, which would fail if
    // an earlier test's profiles were still there.
    run.Patterns.ADD_BACKGROUND_PROFILES.Release();
  }
  /// Pattern p of n equally spaced points from thmin by step.
  void Equal_Steps(std::int32_t p, std::int32_t n, float thmin, float step) {
    Pattern_Items_Type& it = run.Model.Pattern_Data_Set(p).Items;
    it.NPTS = n;
    it.Thmin = thmin;
    it.Step = step;
    // n points span n - 1 steps: 36 points from 5 by 1 end at 40, not at 41. Tests that need a
    // different range overwrite Thmin or Thmax after this call and leave the abscissae in TXV as
    // they are.
    it.Thmax = thmin + static_cast<float>(n - 1) * step;
    // Marks the steps as equal. Tests of unequal steps set it back to 0 after the call, which also
    // changes the layout expected of a background file.
    it.CONST_STEP = 1;
    for (std::int32_t i = 1; i <= n; ++i) run.Patterns.TXV(i, p) = thmin + static_cast<float>(i - 1) * step;
  }
  // Sets only the model and its count from the signed code. Coefficients and points stay, so a
  // test can evaluate the same parameters under another model.
  void Model(std::int32_t p, std::int32_t nba) {
    Set_Background_Code(run.Model.Pattern_Data_Set(p).Items, nba);
  }
  // Coefficients count from 1, b(1) being the slot just after Background_Point. The code is 0
  // unless given; only the listing test gives others.
  void Set_B(std::int32_t p, std::int32_t k, float v, float code = 0.0f) {
    run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + k, p).Value = v;
    run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + k, p).Code = code;
  }
  // Position and height share the index k, one in the pattern's row and the other in the parameter
  // slots. The end point that the set-up appends as number n + 1 is therefore looked up under one
  // index in both places.
  void Set_Point(std::int32_t p, std::int32_t k, float x, float h) {
    run.Model.Pattern_Data_Set(p).Background_Position[static_cast<std::size_t>(k)] = x;  // as the reader keeps it
    Set_B(p, k, h);
  }
};

// Every signed code of the job line falls in one model, keeps its magnitude as the count and
// comes back as it was read; the file, Fourier filtering and the 12-terms polynomial take a file.
TEST_F(Background_Test, SignedModelAndTheModelsThatTakeAFile) {
  // The cases sit on the borders between models: 1 is the file but 2 already a list of two points,
  // and -5 is a series but -6 a spline of six points. -377 is the spline with the longest point
  // list.
  const struct {
    std::int32_t nba;
    Background_Model model;
    bool file;
  } cases[] = {
      {0, Background_Model::Polynomial, false},        {1, Background_Model::File, true},
      {2, Background_Model::Linear_Points, false},     {7, Background_Model::Linear_Points, false},
      {-1, Background_Model::Debye_Polynomial, false}, {-2, Background_Model::Fourier_Filtering, true},
      {-3, Background_Model::Polynomial_12, true},     {-4, Background_Model::Cosine_Series, false},
      {-5, Background_Model::Chebychev, false},        {-6, Background_Model::Spline_Points, false},
      {-377, Background_Model::Spline_Points, false},
  };
  for (const auto& c : cases) {
    Model(1, c.nba);
    const Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
    EXPECT_EQ(it.Bkg_Model, c.model) << c.nba;
    // The count loses its sign and the model carries it instead: -3 is kept as Polynomial_12 with
    // Nba 3, from which Background_Code must give -3 again.
    EXPECT_EQ(it.Nba, c.nba < 0 ? -c.nba : c.nba) << c.nba;
    EXPECT_EQ(Background_Code(it), c.nba);
    EXPECT_EQ(Model_Takes_Background_File(it.Bkg_Model), c.file) << c.nba;
  }
}

// The polynomial with its inverse powers, the Debye-like terms added for Nba = -1, against
// the formulas evaluated in double precision.
TEST_F(Background_Test, PolynomialAndDebyeLikeTerms) {
  // The abscissae run from 10 to 108, so with the origin at 40 the reduced variable g goes from
  // -0.75 to 1.7 and odd powers are tested with both signs.
  Equal_Steps(1, 50, 10.0f, 2.0f);
  run.Model.Pattern_Data_Set(1).Items.Bkpos = 40.0f;
  run.Model.Pattern_Data_Set(1).Items.Lambda1 = 1.54f;
  // The first nine values multiply the powers 0 to 8 of g, the last three 1/x, 1/x^2 and 1/x^3. At
  // x = 40, where g is 0, the sum is 120 + 1.25 - 0.125 + 0.015625 = 121.140625.
  const std::vector<double> b{120.0, -3.0, 2.0, 0.5, -0.25, 0.1, 0.0, 0.0, 0.01, 50.0, -200.0, 1000.0};
  for (std::size_t k = 0; k < b.size(); ++k) Set_B(1, static_cast<std::int32_t>(k + 1), static_cast<float>(b[k]));
  const auto poly = [&](double x) {
    const double g = x / 40.0 - 1.0;
    double v = 0.0;
    for (int k = 0; k < 9; ++k) v += b[static_cast<std::size_t>(k)] * std::pow(g, k);
    return v + b[9] / x + b[10] / (x * x) + b[11] / (x * x * x);
  };
  Model(1, 0);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // The tolerance is relative because BK is single precision and the reference double, and the
  // high powers of g make the values grow along the pattern.
  for (std::int32_t i = 1; i <= 50; ++i)
    EXPECT_NEAR(run.Patterns.BK(i, 1), poly(run.Patterns.TXV(i, 1)), 2e-4 * std::fabs(poly(run.Patterns.TXV(i, 1)))) << i;

  // Debye-like terms: amplitude 30 at distance 2.5, and amplitude 7 at distance 0 (full amplitude).
  Set_B(1, 13, 30.0f);
  // Amplitudes start at b(13) and distances at b(19), so a pair lies six slots apart: b(13) goes
  // with b(19), and b(14) with b(20), which is still 0.
  Set_B(1, 19, 2.5f);
  Set_B(1, 14, 7.0f);
  Model(1, -1);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  for (std::int32_t i = 1; i <= 50; ++i) {
    // The abscissa is 2theta, hence the half angle in q = 4 pi sin(theta) / lambda. At x = 10, q
    // is about 0.711 and t about 1.78, so the first term adds about 30 * 0.55 = 16.5.
    const double x = run.Patterns.TXV(i, 1), q = 4.0 * std::numbers::pi * std::sin(0.5 * x * Deg) / 1.54, t = q * 2.5;
    // The second term has distance 0, where sin(t)/t has the limit 1; it adds its whole amplitude
    // of 7 at every point.
    const double want = poly(x) + 30.0 * std::sin(t) / t + 7.0;
    EXPECT_NEAR(run.Patterns.BK(i, 1), want, 2e-4 * std::fabs(want)) << i;
  }
}

// Coefficients of 0 leave their terms out, so that an origin or abscissa of 0 gives the
// constant instead of a NaN.
TEST_F(Background_Test, PolynomialWithoutItsTermsAtAZeroOrigin) {
  // The first abscissa is 0 as well as the origin, so x / origin would be 0/0 there and infinite
  // at the other points, and the inverse powers would divide by zero. Multiplying such a term by a
  // coefficient of 0 would still give a NaN, so the term has to be skipped.
  Equal_Steps(1, 5, 0.0f, 1.0f);
  run.Model.Pattern_Data_Set(1).Items.Bkpos = 0.0f;
  Set_B(1, 1, 42.0f);
  Model(1, 0);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  for (std::int32_t i = 1; i <= 5; ++i) EXPECT_EQ(run.Patterns.BK(i, 1), 42.0f) << i;
}

// Checks the sum b(1) + b(2) cos(x) + ... + b(18) cos(17 x) for both abscissa units, which differ
// in how x becomes an angle.
TEST_F(Background_Test, CosineFourierSeries) {
  struct Case {
    std::int32_t uni;
    float thmax_factor;
  };
  for (const Case c : {Case{0, 1.0f}, Case{1, 1.0f}}) {
    Equal_Steps(1, 40, c.uni == 1 ? 1000.0f : 5.0f, c.uni == 1 ? 250.0f : 3.0f);
    run.Model.Pattern_Data_Set(1).Items.Uni = static_cast<X_Unit>(c.uni);
    // With Uni 1 the abscissa is scaled so that Thmax falls on 180 degrees. Here Thmax is 1000 +
    // 39 * 250 = 10750, so the first point, 1000, becomes about 16.7 degrees. With Uni 0 the
    // abscissa is already in degrees and the factor is 1.
    const double f = c.uni == 1 ? 180.0 / run.Model.Pattern_Data_Set(1).Items.Thmax : 1.0;
    std::vector<double> b(18);
    for (std::size_t k = 0; k < 18; ++k) b[k] = 10.0 / static_cast<double>(k + 1);
    for (std::size_t k = 0; k < 18; ++k) Set_B(1, static_cast<std::int32_t>(k + 1), static_cast<float>(b[k]));
    Model(1, -4);
    SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
    for (std::int32_t i = 1; i <= 40; ++i) {
      double want = b[0];
      for (int k = 1; k <= 17; ++k)
        want += b[static_cast<std::size_t>(k)] * std::cos(k * f * run.Patterns.TXV(i, 1) * Deg);
      EXPECT_NEAR(run.Patterns.BK(i, 1), want, 1e-3) << "Uni " << c.uni << " point " << i;
    }
  }
}

// The Chebychev series on the reduced abscissa, clamped to [-1, 1] outside the range, and
// the parallel loop giving exactly the numbers of the serial one.
TEST_F(Background_Test, ChebychevSeriesSerialAndParallel) {
  Equal_Steps(1, 5000, 10.0f, 0.02f);
  // Narrowing the range after Equal_Steps leaves the abscissae at 10 to 109.98, so points fall
  // outside it at both ends and the clamping to -1 and to 1 is tested.
  run.Model.Pattern_Data_Set(1).Items.Thmin = 11.0f;  // the first 50 points lie below the range
  run.Model.Pattern_Data_Set(1).Items.Thmax = 100.0f;
  std::vector<double> b(24);
  for (std::size_t k = 0; k < 24; ++k) b[k] = (k % 2 ? -1.0 : 1.0) * 5.0 / static_cast<double>(k + 1);
  for (std::size_t k = 0; k < 24; ++k) Set_B(1, static_cast<std::int32_t>(k + 1), static_cast<float>(b[k]));
  Model(1, -5);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // Takes a copy of the column before BK is cleared. It relies on the points of one pattern lying
  // next to each other in memory.
  std::vector<float> parallel(&run.Patterns.BK(1, 1), &run.Patterns.BK(1, 1) + 5000);
  // Clearing first makes sure that the comparison sees numbers written by the serial call and not
  // those left by the first one.
  run.Patterns.BK.Fill(0.0f);
  Chebychev_Start_Background(run.Model, run.Patterns, 1, false);
  for (std::int32_t i = 1; i <= 5000; ++i) {
    // Equality is exact on purpose: the way the loop is run must not change a single bit of the
    // background.
    ASSERT_EQ(run.Patterns.BK(i, 1), parallel[static_cast<std::size_t>(i - 1)]) << i;
    // The range 11 to 100 has its centre at 55.5 and a half width of 44.5, which maps it onto [-1,
    // 1]. The reference then uses T_k(x) = cos(k acos(x)), valid only inside that interval.
    const double xr = std::clamp((run.Patterns.TXV(i, 1) - 55.5) / 44.5, -1.0, 1.0);
    double want = b[0];
    for (int k = 1; k <= 23; ++k) want += b[static_cast<std::size_t>(k)] * std::cos(k * std::acos(xr));
    EXPECT_NEAR(run.Patterns.BK(i, 1), want, 2e-4) << i;
  }
  // The 50th point is 10 + 49 * 0.02 = 10.98, still below 11, so it shares the clamped value of
  // the first.
  EXPECT_EQ(run.Patterns.BK(1, 1), run.Patterns.BK(50, 1));  // clamped at x' = -1
}

// Between two points the background is a straight line; before the first and after the last it
// keeps the height of the nearest point.
TEST_F(Background_Test, LinearInterpolationBetweenPoints) {
  Equal_Steps(1, 36, 5.0f, 1.0f);  // 5 .. 40
  Model(1, 3);
  Set_Point(1, 1, 10.0f, 100.0f);
  Set_Point(1, 2, 20.0f, 200.0f);
  Set_Point(1, 3, 30.0f, 150.0f);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // The slopes are (200 - 100) / 10 = 10 and (150 - 200) / 10 = -5, so x = 25 gives 200 - 25 =
  // 175.
  const auto want = [](double x) {
    if (x <= 10.0) return 100.0;
    if (x <= 20.0) return 100.0 + 10.0 * (x - 10.0);
    if (x <= 30.0) return 200.0 - 5.0 * (x - 20.0);
    return 150.0;
  };
  // The loop leaves out the last point, which is compared with its neighbour below because it
  // takes that value and is not interpolated.
  for (std::int32_t i = 1; i < 36; ++i) EXPECT_NEAR(run.Patterns.BK(i, 1), want(run.Patterns.TXV(i, 1)), 1e-3) << i;
  EXPECT_EQ(run.Patterns.BK(36, 1), run.Patterns.BK(35, 1));
  // The end point (Thmax, b(n)) stays in the rows.
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Background_Position[4], 40.0f);
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 4, 1).Value, 150.0f);
}

// Unequal steps locate the first background point among the abscissae; two points at the
// same position give a flat segment, not a division by zero; a first point below the
// range fills nothing at the start.
TEST_F(Background_Test, LinearInterpolationEdgeCases) {
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.NPTS = 6;
  // Without equal steps the index of the first background point cannot be computed from Thmin and
  // Step, neither of which describes these abscissae; it has to be searched for in TXV.
  it.CONST_STEP = 0;
  it.Thmin = 2.0f;
  it.Thmax = 12.0f;
  const float x[] = {2.0f, 3.0f, 5.0f, 8.0f, 9.00002f, 12.0f};
  for (std::int32_t i = 1; i <= 6; ++i) run.Patterns.TXV(i, 1) = x[i - 1];
  Model(1, 4);
  Set_Point(1, 1, 4.0f, 10.0f);
  Set_Point(1, 2, 9.0f, 20.0f);
  // Only 0.00005 away from the point before, close enough to count as the same position although
  // the two numbers differ.
  Set_Point(1, 3, 9.00005f, 50.0f);
  Set_Point(1, 4, 14.0f, 50.0f);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // Point 2 (x = 3) is the located first point: it takes b(1), then the interpolation,
  // extrapolated along the first segment, rewrites it.
  EXPECT_FLOAT_EQ(run.Patterns.BK(1, 1), 10.0f);
  // The first segment rises by (20 - 10) / (9 - 4) = 2 per unit, so x = 3, one unit before its
  // start, gives 10 - 2 = 8. The same line gives 12 at x = 5 and 18 at x = 8.
  EXPECT_FLOAT_EQ(run.Patterns.BK(2, 1), 8.0f);
  EXPECT_FLOAT_EQ(run.Patterns.BK(3, 1), 12.0f);
  EXPECT_FLOAT_EQ(run.Patterns.BK(4, 1), 18.0f);
  // Plain interpolation at 9.00002 would be about 20 + 30 * 0.4 = 32; the expected 20 shows that
  // the height of the segment's start is used.
  EXPECT_FLOAT_EQ(run.Patterns.BK(5, 1), 20.0f);  // inside the segment of zero width: flat
  // The last segment is level at 50, so interpolation at x = 12 would give 50. The last point
  // copies its neighbour instead and gets 20.
  EXPECT_FLOAT_EQ(run.Patterns.BK(6, 1), run.Patterns.BK(5, 1));
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Background_Position[5], 0.0f);  // 14 lies beyond Thmax: no end point

  // A value that no model here produces, so that a first point left unwritten would show.
  run.Patterns.BK.Fill(-1.0f);
  Set_Point(1, 1, 1.0f, 10.0f);  // below Thmin
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // The first segment now runs from (1, 10) to (9, 20) with slope 1.25, so x = 2 gives 11.25.
  EXPECT_FLOAT_EQ(run.Patterns.BK(1, 1), 10.0f + 2.0f * 1.0f / 8.0f * 5.0f);  // interpolated, not filled
}

// With all 377 points the appended end point does not overwrite the first coefficient of
// the additional profiles, which follows b(377) in the parameter row.
TEST_F(Background_Test, FullPointListKeepsTheAdditionalCoefficients) {
  Equal_Steps(1, 400, 0.0f, 1.0f);
  Model(1, IBACP);
  // Point k stands at k - 1 with height k, so while the list lasts the background at pattern point
  // i is simply i: point 100 lies at x = 99 and gets 100.
  for (std::int32_t k = 1; k <= IBACP; ++k) Set_Point(1, k, static_cast<float>(k - 1), static_cast<float>(k));
  // The pattern reaches 399 and the last background point only 376, so an end point is due.
  // Written as b(378) it would land in this slot and replace 0.75 by 377.
  run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + 1, 1).Value = 0.75f;
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + 1, 1).Value, 0.75f);
  EXPECT_NEAR(run.Patterns.BK(100, 1), 100.0f, 1e-4);
  EXPECT_NEAR(run.Patterns.BK(390, 1), 377.0f, 1e-4);  // beyond the last point: the appended end point
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Background_Position[IBACP], 376.0f);  // the row has no slot for it
}

// A natural spline through points of a straight line is that line.
TEST_F(Background_Test, SplineThroughPointsOfALine) {
  Equal_Steps(1, 56, 5.0f, 1.0f);  // 5 .. 60
  Model(1, -6);
  // Heights are a tenth of the positions, from (10, 1) to (60, 6). The second derivative of a line
  // is 0, so the natural end conditions do not bend it; below 10 the first height is held.
  for (std::int32_t k = 1; k <= 6; ++k) Set_Point(1, k, 10.0f * static_cast<float>(k), static_cast<float>(k));
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  for (std::int32_t i = 1; i <= 56; ++i) {
    const double x = run.Patterns.TXV(i, 1);
    EXPECT_NEAR(run.Patterns.BK(i, 1), x < 10.0 ? 1.0 : x / 10.0, 1e-4) << x;
  }
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Background_Position[7], 0.0f);  // Thmax is not beyond p(6)

  // Only Thmax moves, not the abscissae. It now lies beyond the sixth point, so a seventh is
  // expected at 70 with the height of the sixth, 6.
  run.Model.Pattern_Data_Set(1).Items.Thmax = 70.0f;
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  EXPECT_EQ(run.Model.Pattern_Data_Set(1).Background_Position[7], 70.0f);
  EXPECT_EQ(run.Model.GLOBAL_PARAMS(Global_Slot::Background_Point + 7, 1).Value, 6.0f);
}

// Natural splines through three sets of points against scipy's CubicSpline
// (tests/data/spline_background.txt, made by tools/setup_background/make_spline_background.py).
TEST_F(Background_Test, SplineAgainstAnIndependentSpline) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/spline_background.txt");
  ASSERT_TRUE(in.good());
  std::string tag;
  std::int32_t cases = 0, values = 0;
  std::int32_t n = 0, npts = 0;
  float thmin = 0.0f, step = 0.0f;
  std::vector<std::pair<std::int32_t, double>> want;
  // Evaluates the case collected so far. It is called when the next case begins and once more
  // after the loop, as nothing in the file marks the end of a case; the very first call finds n =
  // 0 and returns.
  const auto check = [&] {
    if (n == 0) return;
    Equal_Steps(1, npts, thmin, step);
    // Must follow Equal_Steps, which sets Thmax from the point count. With Thmax on the last
    // background point no end point is added, so the spline passes through the same points as the
    // reference.
    run.Model.Pattern_Data_Set(1).Items.Thmax =
        run.Model.Pattern_Data_Set(1).Background_Position[static_cast<std::size_t>(n)];
    Model(1, -n);
    SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
    for (const auto& [i, v] : want) {
      // Relative part for large backgrounds, absolute part for small ones: a value of 100 may
      // differ by 0.002 + 0.0002 = 0.0022.
      EXPECT_NEAR(run.Patterns.BK(i, 1), v, 2e-5 * std::max(1.0, std::fabs(v)) + 2e-4)
          << "case " << cases << " point " << i;
      ++values;
    }
    ++cases;
    // The expected values belong to one case only; without this the next case would be compared
    // with them too.
    want.clear();
  };
  std::int32_t k = 0;
  while (in >> tag) {
    if (tag == "case") {
      // The finished case has to be evaluated before the next line overwrites n, the range and the
      // point count, and before new points replace the old ones.
      check();
      in >> n >> thmin >> step >> npts;
      k = 0;
    } else if (tag == "p") {
      float x = 0.0f, h = 0.0f;
      in >> x >> h;
      Set_Point(1, ++k, x, h);
    } else {
      std::int32_t i = 0;
      double v = 0.0;
      in >> i >> v;
      want.emplace_back(i, v);
    }
  }
  check();
  // The two totals guard against a file that is cut short or stops parsing, where the loop would
  // end early and the test would pass with little or nothing compared.
  EXPECT_EQ(cases, 3);
  EXPECT_EQ(values, 703);
}

// The size is the smallest power of 2, at least 2, that is not below 2 * (NPTS + FWINDOW). An
// exact power is kept: 4096 points without a window give 8192, and 4097 need 16384. The fraction
// of the window counts: 4094 with 2.5 gives 8193 and so 16384, while 1.49 gives 8190.98 and stays
// at 8192.
TEST_F(Background_Test, FourierFilterSize) {
  struct Case {
    std::int32_t npts;
    float fwindow;
    std::int64_t m;
  };
  for (const Case c : {Case{3000, 10.0f, 8192}, Case{0, 0.0f, 2}, Case{1, 0.0f, 2}, Case{1, 0.5f, 4},
                       Case{4095, 1.0f, 8192}, Case{4096, 0.0f, 8192}, Case{4097, 0.0f, 16384},
                       Case{4094, 1.49f, 8192}, Case{4094, 2.5f, 16384}, Case{70000, 50.0f, 262144}})
    EXPECT_EQ(Fourier_Filter_Size(c.npts, c.fwindow), c.m) << c.npts << " " << c.fwindow;
}

// 3000 points with a window of 10 need 2 * 3010 = 6020, rounded up to 8192. The limit is tried at
// that size and one below it, the latter also under a model that does no Fourier filtering.
TEST_F(Background_Test, FourierFilterSizeAgainstThePointLimit) {
  Model(1, -2);
  run.Model.Pattern_Data_Set(1).Items.NPTS = 3000;
  run.Model.Pattern_Data_Set(1).Items.Fourier_Window = 10.0f;
  run.Limits.MaxPOINT = 8192;
  CHECK_FOURIER_SIZE(run.Limits, run.Model, run.Messages, 1);  // returns: equality passes
  Model(1, -5);
  run.Limits.MaxPOINT = 8191;
  CHECK_FOURIER_SIZE(run.Limits, run.Model, run.Messages, 1);  // another model is not checked
  Model(1, -2);
  // The message unit has to be caught before the stopping call. Messages_Of then closes the files
  // before reading them, so that what was written is complete.
  test::Caught_Output out("fourier_size");
  EXPECT_TRUE(test::Stops([&] { CHECK_FOURIER_SIZE(run.Limits, run.Model, run.Messages, 1); }));
  const auto msg = test::Messages_Of(out);
  EXPECT_EQ(Count_Containing(msg, " Too many data points for Fourier filtering, NPTS=    3000"), 1);
  EXPECT_EQ(Count_Containing(msg, "FWINDOW="), 1);
  EXPECT_EQ(Count_Containing(msg, " Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)=    8192"), 1);
  EXPECT_EQ(Count_Containing(msg, " M(2^k) should be less than    8191"), 1);
  EXPECT_EQ(Count_Containing(msg, " You should diminish your maximum 2Theta/TOF/En !"), 1);
}

// ---------------------------------------------------------------------------
// Background file
// ---------------------------------------------------------------------------

TEST_F(Background_Test, BackgroundFileWithEqualStepsHoldsSeveralValuesPerLine) {
  Equal_Steps(1, 7, 10.0f, 0.5f);
  Model(1, 1);
  // The title takes the first line, then values are read one after another across line ends,
  // however many a line holds. Reading stops at the seventh value, so the 99 is never used.
  test::Write_File(run.Model.JOB_CODE + ".bac", "title line\n1 2 3\n4.5\n5 6\n7.25 99\n");
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, true);
  const float want[] = {1, 2, 3, 4.5f, 5, 6, 7.25f};
  for (std::int32_t i = 1; i <= 7; ++i) EXPECT_EQ(run.Patterns.BK(i, 1), want[i - 1]) << i;
  // The unit must be free again after the read, because the next background file is opened on the
  // same one.
  EXPECT_FALSE(orvl::Unit_Is_Connected(BACKGROUND_UNIT));
}

TEST_F(Background_Test, BackgroundFileWithUnequalStepsSkipsCommentLines) {
  Equal_Steps(1, 5, 10.0f, 0.5f);
  // With unequal steps a line of the file holds one point, abscissa and background, instead of a
  // run of values.
  run.Model.Pattern_Data_Set(1).Items.CONST_STEP = 0;
  Model(1, -2);
  // Marks the points the file does not reach, so that the test can tell an untouched point from
  // one set to 0.
  for (std::int32_t i = 1; i <= 5; ++i) run.Patterns.BK(i, 1) = -7.0f;
  test::Write_File(run.Model.JOB_CODE + ".bac",
                   "title\n10.0 11\n! a remark\n   10.5 12\n11.0 13\nnot a number\n12.0 99\n");
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, true);
  EXPECT_EQ(run.Patterns.BK(1, 1), 11.0f);
  EXPECT_EQ(run.Patterns.BK(2, 1), 12.0f);
  EXPECT_EQ(run.Patterns.BK(3, 1), 13.0f);
  EXPECT_EQ(run.Patterns.BK(4, 1), -7.0f);  // reading ended at the unreadable line
  EXPECT_EQ(run.Patterns.BK(5, 1), -7.0f);
  // A point with a number damaged is no end of the points: it stops the run at its line.
  const std::pair<const char*, const char*> damaged[] = {{"11.0 13x", "13x"}, {"11.9.0 13", "11.9.0"}, {"11.0 abc", "abc"}};
  // Unlike the line of plain words above, these lines begin like a point. Taking them as the end
  // of the data would silently shorten the background, so they must stop the run.
  for (const auto& [point, word] : damaged) {
    test::Write_File(run.Model.JOB_CODE + ".bac", std::string("title\n10.0 11\n! a remark\n   10.5 12\n") + point + "\n");
    test::Caught_Output out("bac_damaged");
    EXPECT_TRUE(test::Stops([&] { SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, true); })) << point;
    EXPECT_EQ(Count_Containing(test::Messages_Of(out), "The background point " + std::string(word) + " is not a number at line 5 of " +
                                                           run.Model.JOB_CODE + ".bac"),
              1)
        << point;
    EXPECT_FALSE(orvl::Unit_Is_Connected(BACKGROUND_UNIT));
  }
}

// A file of equal steps that ends before its last value, holds an unreadable value or has
// no title stops the run, after a message naming the file and the line.
TEST_F(Background_Test, BackgroundFileEndingEarlyStopsTheRun) {
  struct Case {
    std::string tag, text, where;
  };
  // The pattern wants seven values. The first file ends after four, the second has a word among
  // the values of its third line, and the third has not even a title, so its count of lines stays
  // at 0.
  const Case cases[] = {
      {"bac_short", "title line\n1 2 3\n4\n", ".bac ends early or is unreadable after line 3"},
      {"bac_bad", "title line\n1 2 3\n4 five 6\n7\n", ".bac ends early or is unreadable after line 3"},
      {"bac_empty", "", ".bac ends early or is unreadable after line 0"},
  };
  Equal_Steps(1, 7, 10.0f, 0.5f);
  Model(1, 1);
  for (const Case& c : cases) {
    test::Write_File(run.Model.JOB_CODE + ".bac", c.text);
    test::Caught_Output out(c.tag);
    EXPECT_TRUE(test::Stops([&] { SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, true); })) << c.tag;
    const auto msg = test::Messages_Of(out);
    EXPECT_EQ(Count_Containing(msg, c.where), 1) << c.tag;
    EXPECT_EQ(Count_Containing(msg, " End of file *.BAC"), 1) << c.tag;
  }
}

TEST_F(Background_Test, MissingBackgroundFileStopsWithTheOpenersMessage) {
  Equal_Steps(1, 3, 10.0f, 0.5f);
  Model(1, 1);
  // Removes a file that an earlier run may have left under the same name, without which the open
  // would succeed.
  std::remove((run.Model.JOB_CODE + ".bac").c_str());
  test::Caught_Output out("bac_missing");
  EXPECT_TRUE(test::Stops([&] { SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, true); }));
  EXPECT_EQ(Count_Containing(test::Messages_Of(out), " => Error opening a BAC-file: "), 1);
}

// Nba = -3 reads its file, adds the polynomial to it and keeps the file's values for the
// cycles; without the file flag only the polynomial is evaluated.
TEST_F(Background_Test, PolynomialWithFilePartReadsItsFile) {
  Equal_Steps(1, 4, 10.0f, 1.0f);
  Model(1, -3);
  // With the origin at 10, g is 0 to 0.3 over the four points. At the last one the polynomial
  // gives 100 + 10 * 0.3 = 103, and the file's 4 makes it 107.
  run.Model.Pattern_Data_Set(1).Items.Bkpos = 10.0f;
  Set_B(1, 1, 100.0f);
  Set_B(1, 2, 10.0f);
  test::Write_File(run.Model.JOB_CODE + ".bac", "title\n1 2 3 4\n");
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, true);
  for (std::int32_t i = 1; i <= 4; ++i) {
    const float g = run.Patterns.TXV(i, 1) / 10.0f - 1.0f;
    EXPECT_FLOAT_EQ(run.Patterns.BK(i, 1), static_cast<float>(i) + 100.0f + 10.0f * g) << i;
    // The file's values are kept apart from BK, without the polynomial, so that the sum can be
    // formed again when the coefficients change.
    EXPECT_EQ(run.Patterns.BACKGROUND_FILE_VALUES(i, 1), static_cast<float>(i));
  }
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // BK is rebuilt and not added to: the second call gives 103, neither the earlier 107 nor 210.
  EXPECT_FLOAT_EQ(run.Patterns.BK(4, 1), 103.0f);
}

// The constant of 5 would reach the first point if the pattern were evaluated; the 0 left by SetUp
// shows that the flag for integrated data comes first.
TEST_F(Background_Test, ASinglePatternOfIntegratedDataIsSkipped) {
  Equal_Steps(1, 3, 10.0f, 1.0f);
  Model(1, 0);
  Set_B(1, 1, 5.0f);
  run.Model.INTEGRATED_DATA(1) = true;
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  EXPECT_EQ(run.Patterns.BK(1, 1), 0.0f);
}

// ---------------------------------------------------------------------------
// Additional background profiles
// ---------------------------------------------------------------------------

TEST_F(Background_Test, AdditionalProfileNames) {
  run.Model.Pattern_Data_Set(1).Data_File = test::Temp_Path("mydata");
  // The codes are stored from 0 and the profiles numbered from 1, so this is the code of profile
  // 2. A code replaces the whole name; without one, the name is the data file's with an underscore
  // and the profile number.
  run.Model.Pattern_Data_Set(1).Add_Profile_Codes[1] = "amorph";
  EXPECT_EQ(Additional_Background_Name(run.Model, 1, 1), test::Temp_Path("mydata_1.bac"));
  EXPECT_EQ(Additional_Background_Name(run.Model, 1, 2), "amorph.bac");
  EXPECT_EQ(Additional_Background_Name(run.Model, 1, 9), test::Temp_Path("mydata_9.bac"));
  EXPECT_EQ(Additional_Background_Name(run.Model, 1, 10), test::Temp_Path("mydata_10.bac"));
  // A path of more than 150 characters must come back whole, with the number and extension still
  // at its end.
  const std::string deep = "/" + std::string(150, 'd') + "/pattern";
  run.Model.Pattern_Data_Set(1).Data_File = deep;
  EXPECT_EQ(Additional_Background_Name(run.Model, 1, 3), deep + "_3.bac");
}

TEST_F(Background_Test, AdditionalProfilesAreReadListedAndAdded) {
  Equal_Steps(1, 4, 10.0f, 1.0f);
  Equal_Steps(2, 6, 10.0f, 1.0f);
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.MORE = 2;
  it.N_Add_Profiles = 10;
  run.Model.Pattern_Data_Set(1).Data_File = test::Temp_Path("adddata");
  // Profile j holds j, 0, 0 on its first line and 10j on the next, so its four points are j, 0, 0,
  // 10j. Ten profiles make the number in the file name and in the listing reach two digits.
  for (std::int32_t j = 1; j <= 10; ++j) {
    test::Write_File(Additional_Background_Name(run.Model, 1, j), "profile title\n" + std::to_string(j) + " 0 0\n " +
                                                           std::to_string(10 * j) + " 0\n");
    // Only profile 10 gets a coefficient and a code other than 0, so the sum below depends on that
    // profile alone.
    run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + j, 1).Value = j == 10 ? 0.5f : 0.0f;
    run.Model.GLOBAL_PARAMS(Global_Slot::Add_Background + j, 1).Code = j == 10 ? 391.0f : 0.0f;
  }
  run.Model.Pattern_Data_Set(2).Items.MORE = 3;
  run.Model.Pattern_Data_Set(2).Items.N_Add_Profiles = 2;
  const std::int64_t bytes_before = run.Limits.ALLOCATED_BYTES;
  test::Caught_Output out("add_profiles");
  READ_ADDITIONAL_BACKGROUNDS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1);
  const auto lines = test::Listing_Of(out);
  // Allocated with the largest NPTS (6), the largest count (10) and the 2 patterns.
  ASSERT_TRUE(run.Patterns.ADD_BACKGROUND_PROFILES.Allocated());
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES.Extent(0), 6);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES.Extent(1), 10);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES.Extent(2), 2);
  // The memory account must grow by exactly this array: 6 * 10 * 2 values of 4 bytes are 480
  // bytes.
  EXPECT_EQ(run.Limits.ALLOCATED_BYTES - bytes_before, 4 * 6 * 10 * 2);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(1, 10, 1), 10.0f);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(4, 10, 1), 100.0f);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(1, 3, 1), 3.0f);
  EXPECT_EQ(Count_Containing(lines, " => Additional background profiles read :  10"), 1);
  EXPECT_EQ(Count_Containing(lines, "    Coefficients of the linear combination and codes : "), 1);
  EXPECT_EQ(Count_Containing(lines, "    Background profile #10 read from file: " + test::Temp_Path("adddata_10.bac")),
            1);
  EXPECT_EQ(Count_Containing(lines, " read from file: "), 10);

  Model(1, 0);
  Set_B(1, 1, 1.0f);
  SET_START_BACKGROUND(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, run.Read, run.Main, 1, false);
  // The constant 1 plus half of profile 10: 1 + 0.5 * 10 = 6 at the first point and 1 + 0.5 * 100
  // = 51 at the fourth.
  EXPECT_FLOAT_EQ(run.Patterns.BK(1, 1), 1.0f + 0.5f * 10.0f);
  EXPECT_FLOAT_EQ(run.Patterns.BK(4, 1), 1.0f + 0.5f * 100.0f);
}

// INSTR = 10: six header lines, then one (abscissa, value) read per point; an unreadable
// point is set to 0 with a message and reading goes on; the end of the file ends it with
// one message.
TEST_F(Background_Test, AdditionalProfileOfPairsNullifiesUnreadablePoints) {
  Equal_Steps(1, 6, 10.0f, 1.0f);
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.MORE = 2;
  it.N_Add_Profiles = 1;
  it.Ins = Data_Format::Xy_Sigma;
  run.Model.Pattern_Data_Set(1).Add_Profile_Codes[0] = test::Temp_Path("pairs");
  // Six pattern points but only four pairs. The x spoils point 2 alone, and points 5 and 6 find
  // the end of the file.
  test::Write_File(test::Temp_Path("pairs.bac"), "h1\nh2\nh3\nh4\nh5\nh6\n10 5\n11 x\n12 7\n13 8\n");
  test::Caught_Output out("add_pairs");
  READ_ADDITIONAL_BACKGROUNDS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1);
  const auto msg = test::Messages_Of(out);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(1, 1, 1), 5.0f);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(2, 1, 1), 0.0f);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(3, 1, 1), 7.0f);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(4, 1, 1), 8.0f);
  EXPECT_EQ(run.Patterns.ADD_BACKGROUND_PROFILES(5, 1, 1), 0.0f);
  EXPECT_EQ(Count_Containing(msg, " Read background has been nullified at point:       2"), 1);
  EXPECT_EQ(Count_Containing(msg, " Read background has been nullified at point:       5"), 1);
  // One message for the unreadable point 2 and one for point 5, where the file ends; point 6 gets
  // none because reading is over by then.
  EXPECT_EQ(Count_Containing(msg, "nullified"), 2);
}

TEST_F(Background_Test, AdditionalProfileErrorsStopTheRun) {
  Equal_Steps(1, 6, 10.0f, 1.0f);
  Pattern_Items_Type& it = run.Model.Pattern_Data_Set(1).Items;
  it.MORE = 2;
  it.N_Add_Profiles = 1;
  run.Model.Pattern_Data_Set(1).Add_Profile_Codes[0] = test::Temp_Path("nosuchprofile");
  {
    test::Caught_Output out("add_missing");
    EXPECT_TRUE(test::Stops([&] { READ_ADDITIONAL_BACKGROUNDS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1); }));
    const auto msg = test::Messages_Of(out);
    EXPECT_EQ(Count_Containing(msg, " Error opening the file: " + test::Temp_Path("nosuchprofile.bac")), 1);
    EXPECT_EQ(Count_Containing(msg, " Error opening additional background file: "), 1);
  }
  run.Model.Pattern_Data_Set(1).Add_Profile_Codes[0] = test::Temp_Path("shortprofile");
  test::Write_File(test::Temp_Path("shortprofile.bac"), "title\n1 2 3\n4 5\n");
  test::Caught_Output out("add_short");
  EXPECT_TRUE(test::Stops([&] { READ_ADDITIONAL_BACKGROUNDS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1); }));
  const auto msg = test::Messages_Of(out);
  EXPECT_EQ(Count_Containing(msg, " Error reading background profile in the file: " + test::Temp_Path("shortprofile.bac")),
            2);
  EXPECT_EQ(Count_Containing(msg, "6 values expected; reading failed after line 3"), 1);
}

TEST_F(Background_Test, NoProfilesWithoutTheirSelector) {
  Equal_Steps(1, 3, 10.0f, 1.0f);
  // Only the selector differs from a pattern that reads profiles: the count of 2 alone must not
  // lead to a read or an allocation.
  run.Model.Pattern_Data_Set(1).Items.MORE = 1;
  run.Model.Pattern_Data_Set(1).Items.N_Add_Profiles = 2;
  READ_ADDITIONAL_BACKGROUNDS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq, run.Messages, 1);
  EXPECT_FALSE(run.Patterns.ADD_BACKGROUND_PROFILES.Allocated());
}

// ---------------------------------------------------------------------------
// Listing
// ---------------------------------------------------------------------------

TEST_F(Background_Test, ListingOfEachModel) {
  struct Case {
    std::int32_t nba;
    std::vector<std::string> heads;
    // The lengths follow from rows of six coefficients, each a line of values and a line of codes.
    // The cosine series has 18 coefficients, so 1 heading + 3 * 2 = 7 lines; the Chebychev series
    // has 24, so 1 + 4 * 2 = 9.
    std::size_t lines;
  };
  const Case cases[] = {
      {0, {" => Background parameters and codes ==>", " => Origin of polynomial at 2theta/TOF/E(KeV): "}, 4},
      {-3, {" => Background parameters and codes ==>"}, 6},
      {-4, {" => Background parameters and codes for cosine Fourier series ==>"}, 7},
      {-5, {" => Background parameters and codes for Chebychev polynomials ==>"}, 9},
      {-1,
       {" => Background Polynomial parameters and codes ==>", " => Background Bc(i) parameters and codes ==>",
        " => Background D(i) parameters and codes ==>"},
       9},
      {1,
       {" => Background read from file and transformed according to:", "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b",
        " => Background coefficients a,b,c,d and codes ==>"},
       5},
      {-2, {" => Window for Fourier filtering :"}, 1},
      {5, {}, 0},
      {-7, {}, 0},
  };
  // Value k and code 10k + 1 make a coefficient recognisable in the listing: b(13) appears as
  // 13.0000 with the code 131.00.
  for (std::int32_t k = 1; k <= 24; ++k) Set_B(1, k, static_cast<float>(k), 10.0f * static_cast<float>(k) + 1.0f);
  run.Model.Pattern_Data_Set(1).Items.Fourier_Window = 12.5f;
  for (const Case& c : cases) {
    Model(1, c.nba);
    test::Caught_Output out("bkg_listing");
    LIST_BACKGROUND_PARAMETERS(run.Model, 1);
    // Closing comes before the two files are read by path, so that buffered lines are on disk. The
    // paths repeat the tag given to Caught_Output.
    out.Close();
    const auto lines = test::Caught_Output::Read(test::Temp_Path("bkg_listing.out"));
    const auto summary = test::Caught_Output::Read(test::Temp_Path("bkg_listing.sum"));
    EXPECT_EQ(lines.size(), c.lines) << c.nba;
    for (const auto& h : c.heads) EXPECT_EQ(Count_Containing(lines, h), 1) << c.nba << h;
    // The Fourier window is the one entry written to the summary as well as to the listing.
    EXPECT_EQ(summary.size(), c.nba == -2 ? 1u : 0u) << c.nba;
  }
  // The value and code lines of the Debye-like amplitudes: b(13) .. b(18).
  Model(1, -1);
  test::Caught_Output out("bkg_listing_debye");
  LIST_BACKGROUND_PARAMETERS(run.Model, 1);
  const auto lines = test::Listing_Of(out);
  // Stops the test here if the length is wrong, since the checks below index into the lines.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_NE(lines[4].find("13.0000"), std::string::npos) << lines[4];
  EXPECT_NE(lines[4].find("18.0000"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find("131.00"), std::string::npos) << lines[5];
}

}  // namespace
}  // namespace ks
