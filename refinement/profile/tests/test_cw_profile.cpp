// The constant-wavelength profile: closed forms at a point, the reflection terms, and one
// table that compares every analytic derivative of the calculated intensity with a central
// finite difference of it, over shape x parameter class.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/background/background.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"

namespace {

using ks::Data_Job;
using ks::Weight_Scheme;
using ks::Size_Strain;

constexpr int Pat = 1;
constexpr int NRefl = 3;

ks::Param_Slot_Type& Ph(int s) { return ks::test::Test_Run().Model.PHASE_PARAMS(1, s, Pat); }
ks::Param_Slot_Type& Gl(int s) { return ks::test::Test_Run().Model.GLOBAL_PARAMS(s, Pat); }

class CwProfile : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    run.Limits.MaxPOINT = 50;
    run.Limits.MaxREFLX = 10;
    run.Limits.MaxPARAM = 4;
    run.Limits.MaxOVERL = 8;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 1;
    run.Model.NPAR_REFINED = 1;
    run.Model.CODES_SPLIT = false;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it = {};
    it.Job = Data_Job::Neutrons;
    it.Lambda1 = 1.54f;
    it.Lambda2 = 1.544f;
    it.Wdt = 12.0f;
    it.AsyLim = 0.0f;
    it.Bkpos = 30.0f;
    it.Iwg = Weight_Scheme::Variance;
    it.W_PAT = 1.0f;
    it.BKG_REFINED = 1;
    auto& pp = run.Model.Phase_Pattern_Data(1, Pat).Items;
    pp = {};
    pp.Contribution = 1;
    auto& ph = run.Model.Phase_Data_Set(1).Items;
    ph = {};
    ph.Jbt = ks::Kind_Of(2);  // intensities as stored
    for (int s = 1; s <= 110; ++s) run.Model.PHASE_PARAMS(1, s, Pat) = {};
    for (int s = 1; s <= ks::NGL; ++s) run.Model.GLOBAL_PARAMS(s, Pat) = {};
    Set(1, 2.0f);  // scale
    Set(5, 0.01f);  // W
    for (int s = 6; s <= 8; ++s) Set(s, 1.0f / 16.0f);  // cubic metric, a = 4
    const int hkl[NRefl][3] = {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    for (int r = 1; r <= NRefl; ++r) {
      run.Reflections.IREFS(r, Pat) = ks::Refl_Code(1, hkl[r - 1][0], hkl[r - 1][1], hkl[r - 1][2], r == 2 ? 2 : 1);
      run.Reflections.FF(r, Pat) = 100.0f * static_cast<float>(r);
      run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f;
    }
    for (int i = 1; i <= 50; ++i) {
      run.Patterns.Y(i, Pat) = 50.0f;
      run.Patterns.VAR(i, Pat) = 4.0f;
    }
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }
  static void Set(int slot, float v) { ks::test::Test_Run().Model.PHASE_PARAMS(1, slot, Pat).Value = v; }

  // A context whose least-squares sums go to vx and rjac (n and n x n of the pattern).
  static void With_Sums(const ks::CW_Pattern_Type& p, ks::CW_Context_Type& ctx, std::vector<float>& vx,
                        std::vector<float>& rjac) {
    ks::Prepare_CW_Context(p, ctx, 8);
    vx.assign(static_cast<std::size_t>(p.NPar), 0.0f);
    rjac.assign(static_cast<std::size_t>(p.NPar) * p.NPar, 0.0f);
    ctx.Vx = vx;
    ctx.Rjac = rjac.data();
    ctx.Rjac_Ld = p.NPar;
  }

  // A numerical shape of two tabulated profiles with a flat top, linear between its grid
  // points as the shape interpolates: the test points lie inside the stretches, where a
  // difference is exact.
  static ks::Numerical_Profile_Type Make_Numerical() {
    ks::Numerical_Profile_Type t;
    t.N_Profiles = 2;
    t.Abscissae[0] = 10.0f;
    t.Abscissae[1] = 60.0f;
    t.N_Grid = 6;
    const float u[6] = {-3, -2, -1, 1, 2, 3}, y1[6] = {0, 0.3f, 1, 1, 0.3f, 0}, y2[6] = {0, 0.2f, 0.8f, 0.8f, 0.2f, 0};
    for (int i = 0; i < 6; ++i) t.Grid[i] = u[i], t.Values[0][i] = y1[i], t.Values[1][i] = y2[i];
    return t;
  }
  inline static const ks::Numerical_Profile_Type Numerical = Make_Numerical();

  // yc at x from all reflections, with the analytic derivative of parameter 1.
  std::pair<float, float> Point(float x, const ks::Structure_Factor_Fn& sf = {}) {
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
    ctx.Structure_Factor = sf;
    ctx.Shape.Numerical = &Numerical;
    for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
    const float yc = ks::Deriv_CW(p, ctx, 1, x, 1, NRefl);
    return {yc, p.NPar > 0 ? ctx.Shape.Deriv[1] : 0.0f};
  }
};

TEST_F(CwProfile, GaussianAtThePeak) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(0);
  const float tth = 2.0f * std::asin(1.54f / 8.0f) * 57.29578f;
  const auto [yc, d] = Point(tth);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(1, ks::Refl_Col::Position, Pat), tth);
  const float h = run.Reflections.REFS(1, ks::Refl_Col::Fwhm, Pat);
  EXPECT_FLOAT_EQ(h, 0.1f);
  EXPECT_NEAR(yc, 100.0f * 2.0f * 0.93943727f / h, 1e-3f * yc);  // the other reflections lie far away
  (void)d;
}

TEST_F(CwProfile, WidthFixesAndSkips) {
  run.Model.NPAR_REFINED = 0;
  Set(3, -1.0f);  // U = -1 at tan(theta) < 1 with W = 0.01 gives HG^2 < 0
  Set(5, 0.0f);
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, 8);
  ks::Ycalc_CW(p, ctx, 1);
  EXPECT_TRUE(ctx.Negative_HG);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 1.0e-10f);
  // A phase not used in the pattern leaves the reflection untouched.
  run.Model.Phase_Pattern_Data(1, Pat).Items.Contribution = 0;
  run.Reflections.REFS(2, ks::Refl_Col::Position, Pat) = -7.0f;
  p = ks::Load_CW_Pattern(run, Pat);
  ks::Ycalc_CW(p, ctx, 2);
  EXPECT_EQ(run.Reflections.REFS(2, ks::Refl_Col::Position, Pat), -7.0f);
  // Beyond 180 degrees: untouched.
  run.Model.Phase_Pattern_Data(1, Pat).Items.Contribution = 1;
  for (int s = 6; s <= 8; ++s) Set(s, 1.0f);
  run.Reflections.REFS(3, ks::Refl_Col::Position, Pat) = -7.0f;
  run.Reflections.REFS(3, ks::Refl_Col::Fwhm, Pat) = 1.0f;
  run.Reflections.CORR(3, Pat) = 1.0f;
  ctx.Ring.Data[ctx.Ring.Slot(3)].Pos = -7.0f;  // what an earlier reflection of the slot left
  ctx.Ring.Data[ctx.Ring.Slot(3)].H = 1.0f;
  ctx.Ring.Data[ctx.Ring.Slot(3)].Reach2 = 100.0f;
  p = ks::Load_CW_Pattern(run, Pat);
  ks::Ycalc_CW(p, ctx, 3);
  EXPECT_EQ(run.Reflections.REFS(3, ks::Refl_Col::Position, Pat), -7.0f);
  // ... and no point takes it, whatever its slot held before.
  EXPECT_EQ(ks::Deriv_CW(p, ctx, 1, -7.0f, 3, 3), 0.0f);
}

TEST_F(CwProfile, SecondWavelengthTakesItsOwnWidths) {
  run.Model.NPAR_REFINED = 0;
  Set(45, 0.04f);  // W2
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, 8);
  ks::Ycalc_CW(p, ctx, 2);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(2, Pat), 0.1f);  // the switch is off: W
  run.Model.Pattern_Data_Set(Pat).Items.Ratio_Sign = 1;
  p = ks::Load_CW_Pattern(run, Pat);
  ks::Ycalc_CW(p, ctx, 2);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(2, Pat), 0.2f);  // W2
  ks::Ycalc_CW(p, ctx, 1);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 0.1f);  // the first wavelength keeps W
}

TEST_F(CwProfile, SecondWavelengthIntensityIsTheRatioOfTheInstrumentLine) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(5);
  run.Model.Pattern_Data_Set(Pat).Items.Lambda_Weight = {1.0f, 0.5f};
  struct Case {
    ks::Param_Slot_Type Slot13;  // the ratio's slot of the global parameters
    float Corr2;                 // correction of the second-wavelength reflection
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0}, 0.5f},     // not refined: the slot stays empty, the ratio counts
      {{0.46f, 11.0f, 1}, 0.46f},  // refined: the current value of the slot
  };
  for (const Case& c : cases) {
    run.Model.NPAR_REFINED = c.Slot13.Number;
    run.Model.GLOBAL_PARAMS(ks::Global_Slot::Ratio, Pat) = c.Slot13;
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, 8);
    ks::Ycalc_CW(p, ctx, 1);
    ks::Ycalc_CW(p, ctx, 2);
    EXPECT_FLOAT_EQ(run.Reflections.CORR(1, Pat), 1.0f);
    EXPECT_FLOAT_EQ(run.Reflections.CORR(2, Pat), c.Corr2);
  }
}

TEST_F(CwProfile, GeometricFactorFollowsTheRefinedAngle) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(5);
  // Neutrons (Job 1): the factor is 1 / (2 sin^2 theta cos theta), here times a layer factor 3
  // that the reflection holds besides it.
  const auto lorentz = [](float tth) {
    const float t = tth / 114.59155f;
    return 1.0f / (2.0f * std::sin(t) * std::sin(t) * std::cos(t));
  };
  for (const float placed : {20.0f, 23.5f, 40.0f}) {  // angles at which the factor was made
    run.Reflections.REFS(1, ks::Refl_Col::Position, Pat) = placed;
    run.Reflections.REFS(1, ks::Refl_Col::Geometric_Factor, Pat) = 3.0f * lorentz(placed);
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, 8);
    ks::Ycalc_CW(p, ctx, 1);
    ks::Follow_Geometric_Factor(p, ctx, 1, placed);
    const float now = run.Reflections.REFS(1, ks::Refl_Col::Position, Pat);
    EXPECT_FLOAT_EQ(ctx.Ring.Data[ctx.Ring.Slot(1)].Weight,
                    run.Reflections.REFS(1, ks::Refl_Col::Geometric_Factor, Pat) * 2.0f);  // times the scale
    EXPECT_NEAR(now, 2.0f * std::asin(1.54f / 8.0f) * 57.29578f, 1e-4f);
    EXPECT_NEAR(run.Reflections.REFS(1, ks::Refl_Col::Geometric_Factor, Pat), 3.0f * lorentz(now),
                1e-5f * run.Reflections.REFS(1, ks::Refl_Col::Geometric_Factor, Pat))
        << placed;
    ks::Ycalc_CW(p, ctx, 1);  // again at the same angle: unchanged
    ks::Follow_Geometric_Factor(p, ctx, 1, now);
    EXPECT_NEAR(run.Reflections.REFS(1, ks::Refl_Col::Geometric_Factor, Pat), 3.0f * lorentz(now),
                1e-5f * run.Reflections.REFS(1, ks::Refl_Col::Geometric_Factor, Pat))
        << placed;
  }
}

TEST_F(CwProfile, MagneticPhaseWithoutRoutineGivesNoIntensity) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(1);
  const auto [yc, d] = Point(22.0f);
  EXPECT_EQ(yc, 0.0f);
  EXPECT_EQ(run.Reflections.FF(1, Pat), 0.0f);
  (void)d;
}

TEST_F(CwProfile, StructureFactorComesFromTheContext) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(0);
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(0);
  // A structural parameter 1 with dF^2/dp = 3.
  const auto sf = [](std::int32_t, std::int32_t, std::int32_t, const std::array<float, 3>&, float,
                     std::span<float> d) {
    if (d.size() > 1) d[1] += 3.0f;
    return 10.0f;
  };
  const float tth = 2.0f * std::asin(1.54f / 8.0f) * 57.29578f;
  const auto [yc, d] = Point(tth, sf);
  EXPECT_FLOAT_EQ(run.Reflections.FF(1, Pat), 10.0f);
  EXPECT_NEAR(d / yc, 0.3f, 1e-3f);  // reflection 1 dominates; its intensity is 10, its derivative 3
}

TEST_F(CwProfile, BackgroundTermsAndLeastSquaresSums) {
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(0);
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  // Background by three points at 10, 20 and 40 degrees: heights are global slots 14 to 16.
  ks::Set_Background_Code(it, 3);
  run.Model.Pattern_Data_Set(Pat).Background_Position[1] = 10.0f;  // position k at element k, as read
  run.Model.Pattern_Data_Set(Pat).Background_Position[2] = 20.0f;
  run.Model.Pattern_Data_Set(Pat).Background_Position[3] = 40.0f;
  run.Model.NPAR_REFINED = 3;
  run.Limits.MaxPARAM = 4;
  for (int k = 0; k < 3; ++k)
    Gl(ks::Global_Slot::Background_First + k).Number = k + 1,
                                           Gl(ks::Global_Slot::Background_First + k).Code = 10.0f * (k + 1) + 1;
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  std::vector<float> vx, rjac;
  With_Sums(p, ctx, vx, rjac);
  // Points visited out of order: the interval is found wherever the pass starts.
  for (float x : {35.0f, 15.0f, 25.0f}) {
    ks::Deriv_CW(p, ctx, 1, x, 0, 0);
    const auto& d = ctx.Shape.Deriv;
    EXPECT_NEAR(d[1] + d[2] + d[3], 1.0f, 1e-6f) << x;
  }
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[2], 0.75f);  // 25 lies a quarter of the way from 20 to 40
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[3], 0.25f);
  // Weighting scheme 0 with VAR = 4: w = 1/4; residual Y - yc - BK = 50.
  EXPECT_FLOAT_EQ(vx[1], 0.25f * 50.0f * (0.25f + 0.5f + 0.75f));
  EXPECT_FLOAT_EQ(rjac[1 + 3 * 1], 0.25f * (0.25f * 0.25f + 0.5f * 0.5f + 0.75f * 0.75f));  // (2, 2)
  EXPECT_FLOAT_EQ(rjac[0 + 3 * 1], 0.25f * (0.5f * 0.5f));  // (1, 2): only x = 15 touches both
  EXPECT_EQ(rjac[1 + 3 * 0], 0.0f);  // the lower triangle stays empty
}

TEST_F(CwProfile, ScaledBackgroundFileTerms) {
  // Nba = 1 read positive: BK holds a profile, b1 .. b4 (slots 14 - 17) scale, offset,
  // stretch and shift it. The derivatives equal differences of the background at the point.
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  ks::Set_Background_Code(it, 1);
  it.BKG_REFINED = 1;  // the polynomial terms must not be formed for a file background
  it.NPTS = 50;
  it.CONST_STEP = 1;
  it.Thmin = 10.0f, it.Step = 0.5f, it.Thmax = 34.5f;
  for (int i = 1; i <= 50; ++i) {
    run.Patterns.TXV(i, Pat) = 10.0f + 0.5f * static_cast<float>(i - 1);
    run.Patterns.BK(i, Pat) = 20.0f + 5.0f * std::sin(0.3f * static_cast<float>(i));
  }
  run.Model.NPAR_REFINED = 4;
  const float v[4] = {1.2f, 3.0f, 0.004f, 0.2f};
  for (int k = 0; k < 4; ++k) Gl(ks::Global_Slot::Background_First + k) = {v[k], 10.0f * (k + 1) + 1, k + 1};
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  std::vector<float> vx, rjac;
  With_Sums(p, ctx, vx, rjac);
  const int i = 23;
  ks::Deriv_CW(p, ctx, i, run.Patterns.TXV(i, Pat), 0, 0);
  const std::vector<float> d(ctx.Shape.Deriv.begin(), ctx.Shape.Deriv.end());
  const float step[4] = {1e-3f, 1e-2f, 1e-5f, 1e-3f};
  for (int k = 0; k < 4; ++k) {
    Gl(ks::Global_Slot::Background_First + k).Value = v[k] + step[k];
    const double up = ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat);
    Gl(ks::Global_Slot::Background_First + k).Value = v[k] - step[k];
    const double dn = ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat);
    Gl(ks::Global_Slot::Background_First + k).Value = v[k];
    EXPECT_NEAR(d[k + 1], (up - dn) / (2 * step[k]), 0.02 * std::max(1.0, std::fabs((up - dn) / (2 * step[k])))) << k;
  }
  // The residual uses the transformed background: Y - yc - (a BK(x') + b).
  EXPECT_NEAR(vx[1], 0.25f * (50.0f - ks::POINT_BACKGROUND(run.Model, run.Patterns, i, Pat)) * 1.0f, 1e-4f);
}

TEST_F(CwProfile, DebyeTermsAndAdditionalProfileScales) {
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  ks::Set_Background_Code(it, -1);
  it.MORE = 2;
  it.N_Add_Profiles = 1;
  ASSERT_TRUE(run.Patterns.ADD_BACKGROUND_PROFILES.Allocate({50, 1, 1}));
  run.Patterns.ADD_BACKGROUND_PROFILES(7, 1, Pat) = 12.5f;
  // Refined: amplitude 1 (b13, slot 26), distance 1 (b19, slot 32), amplitude 6 with
  // distance 0 (slot 31) and the scale of the additional profile (slot 391).
  run.Model.NPAR_REFINED = 4;
  Gl(ks::Global_Slot::Background_Point + 13) = {30.0f, 11.0f, 1};
  Gl(ks::Global_Slot::Background_Point + 19) = {2.5f, 21.0f, 2};
  Gl(ks::Global_Slot::Background_Point + 18) = {7.0f, 31.0f, 3};
  Gl(ks::Global_Slot::Background_Point + 24) = {0.0f, 0.0f, 0};
  Gl(ks::Global_Slot::Add_Background + 1) = {0.5f, 41.0f, 4};
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, 8);
  const float x = 40.0f;
  ks::Deriv_CW(p, ctx, 7, x, 0, 0);
  const double q = 4 * 3.14159265358979 * std::sin(x / 2 * 3.14159265358979 / 180) / 1.54;
  const double qr = q * 2.5;
  EXPECT_NEAR(ctx.Shape.Deriv[1], std::sin(qr) / qr, 1e-5);
  EXPECT_NEAR(ctx.Shape.Deriv[2], 30.0 * (qr * std::cos(qr) - std::sin(qr)) / qr / 2.5, 1e-4);
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[3], 1.0f);
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[4], 12.5f);
  run.Patterns.ADD_BACKGROUND_PROFILES.Release();
}

TEST_F(CwProfile, StoreEntriesReadTheStoreAgainEachCycle) {
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(0);
  Ph(ks::Phase_Slot::W).Number = 1;
  Ph(ks::Phase_Slot::W).Code = 11.0f;
  std::int32_t neg_hg = 0, neg_hl = 0;
  for (int r = 1; r <= NRefl; ++r) ks::YCALC_CW(run, r, Pat, neg_hg, neg_hl);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 0.1f);
  const float tth = run.Reflections.REFS(1, ks::Refl_Col::Position, Pat);
  ks::DERIV_CW(run, 1, Pat, tth + 0.03f, 1, NRefl);
  const float yc = run.Patterns.YC(1, Pat);
  const float d = run.Lsq.DERIV(1);
  EXPECT_GT(yc, 0.0f);
  EXPECT_NE(d, 0.0f);
  EXPECT_NE(run.Lsq.VX(1), 0.0f);
  EXPECT_GT(run.Lsq.RJAC(1, 1), 0.0f);
  // The next cycle starts again at reflection 1 and sees the new W.
  Set(5, 0.04f);
  for (int r = 1; r <= NRefl; ++r) ks::YCALC_CW(run, r, Pat, neg_hg, neg_hl);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 0.2f);
  EXPECT_EQ(neg_hg, 0);
}

TEST_F(CwProfile, WeightingSchemes) {
  // One refined background constant: the derivative is 1, so VX = w (Y - yc - BK).
  run.Model.NPAR_REFINED = 1;
  Gl(ks::Global_Slot::Background_Point + 1).Number = 1;
  Gl(ks::Global_Slot::Background_Point + 1).Code = 11.0f;
  run.Patterns.Y(1, Pat) = 30.0f;
  run.Patterns.VAR(1, Pat) = 4.0f;
  run.Patterns.BK(1, Pat) = 10.0f;
  run.Patterns.IWW(1, Pat) = 2;
  run.Patterns.WGHT(Pat).Coefficients = {0.5f, 0.2f, 0.0f, 3.0f, 0.0f, 0.25f};
  struct Case {
    int iwg;
    float w;
  } cases[] = {
      {0, 1.0f / 4.0f},
      {1, 1.0f / (10.0f / 2.0f)},  // |(yc + b) / IWW| with the constant 1
      {2, 1.0f / (std::pow((2.0f * 10.0f + 30.0f) * 0.2f / 3.0f, 2.0f) + 4.0f)},
      {3, 1.0f / (std::pow(0.5f * (0.25f * 30.0f + 0.75f * 10.0f), 2.0f) + 4.0f + 0.2f * 15.0f + 3.0f)},
  };
  for (const auto& c : cases) {
    run.Patterns.VAR(1, Pat) = 4.0f;
    run.Model.Pattern_Data_Set(Pat).Items.Iwg = static_cast<Weight_Scheme>(c.iwg);
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    std::vector<float> vx, rjac;
    With_Sums(p, ctx, vx, rjac);
    ks::Deriv_CW(p, ctx, 1, 40.0f, 0, 0);
    EXPECT_FLOAT_EQ(vx[0], c.w * 20.0f) << "scheme " << c.iwg;
    EXPECT_FLOAT_EQ(rjac[0], c.w) << "scheme " << c.iwg;
    if (c.iwg == 1) {
      EXPECT_FLOAT_EQ(run.Patterns.VAR(1, Pat), 5.0f);  // scheme 1 keeps its model variance
    }
  }
}

TEST_F(CwProfile, PolynomialBackgroundTerms) {
  auto& it = run.Model.Pattern_Data_Set(Pat).Items;
  it.Nba = 0;
  run.Model.NPAR_REFINED = 3;
  for (int k = 0; k < 3; ++k)
    Gl(ks::Global_Slot::Background_First + k).Number = k + 1,
                                           Gl(ks::Global_Slot::Background_First + k).Code = 10.0f * (k + 1) + 1;
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, 8);
  ks::Deriv_CW(p, ctx, 1, 45.0f, 0, 0);
  const float y = 45.0f / 30.0f - 1.0f;
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[1], 1.0f);
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[2], y);
  EXPECT_FLOAT_EQ(ctx.Shape.Deriv[3], y * y);
}

TEST_F(CwProfile, PointPassRunsOnContextsOfSeveralThreads) {
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(5);
  Set(17, 0.4f);
  Set(3, 0.01f);
  Ph(ks::Phase_Slot::U).Number = 1;
  Ph(ks::Phase_Slot::U).Code = 11.0f;
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type serial;
  ks::Prepare_CW_Context(p, serial, 8);
  for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, serial, r);
  const auto x_of = [](int i) { return 21.0f + 0.005f * static_cast<float>(i); };
  std::vector<float> yc(41), d(41);
  for (int i = 1; i <= 40; ++i) {
    yc[i] = ks::Deriv_CW(p, serial, i, x_of(i), 1, NRefl);
    d[i] = serial.Shape.Deriv[1];
  }
  std::vector<float> yt(41), dt(41);
  const auto run = [&](int from, int to) {
    ks::CW_Context_Type ctx = serial;  // each thread its own argument block, vector and ring
    for (int i = from; i <= to; ++i) {
      yt[i] = ks::Deriv_CW(p, ctx, i, x_of(i), 1, NRefl);
      dt[i] = ctx.Shape.Deriv[1];
    }
  };
  std::thread a(run, 1, 20), b(run, 21, 40);
  a.join();
  b.join();
  for (int i = 1; i <= 40; ++i) {
    EXPECT_EQ(yt[i], yc[i]) << i;
    EXPECT_EQ(dt[i], d[i]) << i;
  }
}

// A parameter class: how to refine it and how to move its value.
struct Param_Class {
  std::string name;
  std::function<ks::Param_Slot_Type&()> slot;  ///< the slot refined as parameter 1
  std::function<void(float)> shift;            ///< moves the value by the given amount
  float step;
};


Param_Class Phase_Class(std::string name, int slot, float step) {
  return {std::move(name), [slot]() -> ks::Param_Slot_Type& { return Ph(slot); },
          [slot](float d) { Ph(slot).Value += d; }, step};
}
Param_Class Global_Class(std::string name, int slot, float step) {
  return {std::move(name), [slot]() -> ks::Param_Slot_Type& { return Gl(slot); },
          [slot](float d) { Gl(slot).Value += d; }, step};
}

struct Shape_Setup {
  int npr;
  std::function<void()> setup;
  std::vector<Param_Class> classes;
};

TEST_F(CwProfile, EveryAnalyticDerivativeMatchesACentralDifference) {
  const auto widths = [] {
    Set(3, 0.02f), Set(4, -0.01f), Set(5, 0.012f), Set(34, 0.001f);
  };
  const auto strain = [this] {
    run.Model.Phase_Data_Set(1).Items.Str = Size_Strain::Laue_Strain;
    ks::Set_Strain_Model(run.Model.Phase_Data_Set(1).Items, 14);
    Set(18, 40.0f);
  };
  const auto asym = [this] {
    run.Model.Pattern_Data_Set(Pat).Items.AsyLim = 100.0f;
    Set(14, 0.05f), Set(35, 0.02f), Set(36, 0.03f), Set(37, -0.01f);
  };
  const auto common = [&] {
    widths();
    strain();
    asym();
    Gl(ks::Global_Slot::Zero).Value = 0.02f;
    Gl(ks::Global_Slot::SyCos).Value = 0.01f;
    Gl(ks::Global_Slot::SySin).Value = -0.02f;
    run.Reflections.SPEC_REF(1, Pat) = true;
    run.Reflections.ICOD(1, Pat) = 100;
    Ph(ks::Phase_Slot::Further + 3).Value = 0.001f, Ph(ks::Phase_Slot::Further + 4).Value = 0.002f,
                             Ph(ks::Phase_Slot::Further + 5).Value = 0.003f, Ph(ks::Phase_Slot::Further + 6).Value = 0.001f,
                             Ph(ks::Phase_Slot::Further + 7).Value = 0.002f;
  };
  std::vector<Param_Class> base = {
      Phase_Class("Scale", 1, 0.01f),      Phase_Class("Bover", 2, 0.05f),
      Phase_Class("U", 3, 0.002f),         Phase_Class("V", 4, 0.002f),
      Phase_Class("W", 5, 0.002f),         Phase_Class("GauSiz", 34, 0.0005f),
      Phase_Class("Str1", 18, 2.0f),       Global_Class("Zero", 1, 0.005f),
      Global_Class("SyCos", 2, 0.005f),    Global_Class("SySin", 3, 0.005f),
      Phase_Class("Asy1", 14, 0.005f),     Phase_Class("Asy2", 35, 0.005f),
      Phase_Class("Asy3", 36, 0.005f),     Phase_Class("Asy4", 37, 0.005f),
      Phase_Class("DHG2_ref", 100, 0.0005f), Phase_Class("Shft_ref", 102, 0.002f),
  };
  const auto with = [&](std::vector<Param_Class> extra) {
    auto v = base;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  const std::vector<Shape_Setup> shapes = {
      {0, [] {}, base},
      {1, [] {}, base},
      {2, [] {}, base},
      {3, [] {}, base},
      {8, [] {}, base},
      {4, [] { Set(17, 0.4f), Set(15, 0.1f), Set(16, 0.08f), Set(41, 0.002f), Set(42, 0.001f); },
       with({Phase_Class("Shape1", 17, 0.02f), Phase_Class("X (w+)", 15, 0.01f), Phase_Class("Y (w-)", 16, 0.01f),
             Phase_Class("S_L (offset)", 41, 0.0005f), Phase_Class("D_L", 42, 0.001f)})},
      {5, [] { Set(17, 0.3f), Set(15, 0.002f), Set(33, 0.5f); },
       with({Phase_Class("Shape1", 17, 0.02f), Phase_Class("X", 15, 0.0005f), Phase_Class("z", 33, 0.05f)})},
      {6, [] { Set(17, 1.6f), Set(15, 0.2f), Set(16, 0.01f); },
       with({Phase_Class("Shape1", 17, 0.05f), Phase_Class("X", 15, 0.05f), Phase_Class("Y", 16, 0.002f)})},
      {7,
       [this] {
         Set(15, 0.02f), Set(16, 0.03f), Set(33, 0.3f), Set(41, 0.02f), Set(42, 0.01f);
         run.Model.Phase_Data_Set(1).Items.Size_Model = static_cast<ks::Size_Broadening>(-11);
         Set(51, 200.0f);
       },
       with({Phase_Class("X", 15, 0.004f), Phase_Class("Y", 16, 0.004f), Phase_Class("z", 33, 0.05f),
             Phase_Class("S_L", 41, 0.002f), Phase_Class("D_L", 42, 0.002f), Phase_Class("Size1", 51, 20.0f),
             Phase_Class("DHLo_ref", 101, 0.001f), Phase_Class("DUS1_ref", 103, 0.001f),
             Phase_Class("DYG2_ref", 104, 0.001f)})},
      {11,
       [] {
         Set(17, 0.3f), Set(15, 0.002f), Set(33, 0.2f), Set(46, 0.01f), Set(47, 0.0f), Set(48, 0.03f),
             Set(49, 0.6f), Set(50, 0.001f), Set(41, 0.0005f);
       },
       with({Phase_Class("Shape1", 17, 0.02f), Phase_Class("X", 15, 0.0005f), Phase_Class("z", 33, 0.05f),
             Phase_Class("Ur", 46, 0.002f), Phase_Class("Wr", 48, 0.002f), Phase_Class("Etar0", 49, 0.02f),
             Phase_Class("Xr", 50, 0.0005f), Phase_Class("S_L", 41, 0.0002f)})},
      {12, [] { Set(17, 0.3f), Set(15, 0.002f), Set(33, 0.3f), Set(41, 0.02f), Set(42, 0.01f); },
       with({Phase_Class("Shape1", 17, 0.02f), Phase_Class("X", 15, 0.0005f), Phase_Class("z", 33, 0.05f),
             Phase_Class("S_L", 41, 0.002f), Phase_Class("D_L", 42, 0.002f)})},
  };
  // Classes whose derivative goes through the peak position alone: the widths must not
  // depend on the angle for the difference to show that alone.
  const std::vector<Param_Class> position_only = {
      Phase_Class("Cell A", 6, 0.00002f),
      {"wavelength", []() -> ks::Param_Slot_Type& { return Gl(ks::Global_Slot::Lambda); },
       [this](float d) { run.Model.Pattern_Data_Set(Pat).Items.Lambda1 += d; }, 0.0001f},
      {"propagation vector x", [this]() -> ks::Param_Slot_Type& { return run.Model.KVEC_PARAMS(1, 1, 1); },
       [this](float d) { run.Model.KVEC_PARAMS(1, 1, 1).Value += d; }, 0.0002f},
      {"propagation vector z", [this]() -> ks::Param_Slot_Type& { return run.Model.KVEC_PARAMS(1, 1, 3); },
       [this](float d) { run.Model.KVEC_PARAMS(1, 1, 3).Value += d; }, 0.0002f},
  };
  for (const auto& sh : shapes) {
    // Pass 1: a satellite of a propagation vector; pass 2: a second-order satellite (m = 2)
    // of the same vector as the modulation vector of a superspace phase.
    for (int pass = 0; pass < 3; ++pass) {
      const auto& classes = pass == 0 ? sh.classes : position_only;
      for (const auto& pc : classes) {
        SetUp();
        run.Superspace.Lists.clear();
        run.Model.Phase_Data_Set(1).Items.Superspace = 0;
        run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(sh.npr);
        if (pass == 0) {
          common();
          sh.setup();
        } else {
          // Reflection 1 is a satellite of the propagation vector (0.1, 0, 0.05).
          run.Model.Phase_Data_Set(1).Items.Nvk = 1;
          run.Model.KVEC_PARAMS(1, 1, 1) = {0.1f, 0.0f, 0};
          run.Model.KVEC_PARAMS(1, 1, 2) = {0.0f, 0.0f, 0};
          run.Model.KVEC_PARAMS(1, 1, 3) = {0.05f, 0.0f, 0};
          run.Reflections.IHKL(1, Pat) = 1;
          if (pass == 2) {
            run.Model.Phase_Data_Set(1).Items.Superspace = 1;
            auto& list = run.Superspace.List(1, Pat);
            list.assign(1, ks::SREFLECT_TYPE{});
            list[0].Indices = {0, 0, 0, 2};
          }
          Set(17, ks::Shape_Of(sh.npr) == ks::Peak_Shape::Pearson_VII ? 1.5f : 0.3f);
          if (ks::Has_Axial_Divergence(ks::Shape_Of(sh.npr))) Set(41, 0.02f), Set(42, 0.01f);
        }
        pc.slot().Number = 1;
        pc.slot().Code = 11.0f;
        (void)Point(20.0f);
        const float tth = run.Reflections.REFS(1, ks::Refl_Col::Position, Pat);  // around reflection 1
        const float h = 0.11f;
        // The second-order satellite moves twice as fast: half the step keeps the same shift.
        const float step = pass == 2 ? 0.5f * pc.step : pc.step;
        float worst = 0.0f, scale = 0.0f, ymax = 0.0f;
        std::string where;
        for (float u : {-1.3f, -0.6f, -0.15f, 0.2f, 0.7f, 1.4f}) {
          const float x = tth + u * h;
          const auto [yc, d] = Point(x);
          pc.shift(step);
          const float yp = Point(x).first;
          pc.shift(-2.0f * step);
          const float ym = Point(x).first;
          pc.shift(step);
          const float fd = (yp - ym) / (2.0f * step);
          ymax = std::max(ymax, std::fabs(yc));
          scale = std::max({scale, std::fabs(fd), std::fabs(d)});
          if (std::fabs(d - fd) > worst) {
            worst = std::fabs(d - fd);
            where = "u = " + std::to_string(u) + " analytic " + std::to_string(d) + " difference " + std::to_string(fd);
          }
        }
        EXPECT_GT(scale, 0.0f) << "shape " << sh.npr << " " << pc.name << ": no derivative";
        // 2% of the largest derivative, and the rounding of single-precision intensities
        // that the difference divides by its step.
        const float noise = 4.0f * 6e-8f * ymax / step;
        // The axial-divergence kernel changes its quadrature order with S_L and D_L, so its
        // value is smooth in them only to a few per cent.
        const bool kernel =
            ks::Has_Axial_Divergence(ks::Shape_Of(sh.npr)) && (pc.name == "S_L" || pc.name == "D_L");
        EXPECT_LE(worst, (kernel ? 0.06f : 0.02f) * scale + noise)
            << "shape " << sh.npr << " pass " << pass << " " << pc.name << ": " << where;
      }
    }
  }
}

}  // namespace
