// The time-of-flight and energy-dispersive profiles: the peak at a point against a direct
// numerical convolution, the positions and width guards, and one table per data type that
// compares every analytic derivative of the calculated intensity with a central finite
// difference of it, over profile function x parameter class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"
#include "refinement/profile/energy_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/profile/tof_profile.hpp"

namespace {

using ks::X_Unit;
using ks::Data_Job;
using ks::Size_Strain;

constexpr int Pat = 1;
constexpr int NRefl = 3;

ks::Param_Slot_Type& Ph(int s) { return ks::test::Test_Run().Model.PHASE_PARAMS(1, s, Pat); }
ks::Param_Slot_Type& Gl(int s) { return ks::test::Test_Run().Model.GLOBAL_PARAMS(s, Pat); }
ks::Pattern_Items_Type& Items() { return ks::test::Test_Run().Model.Pattern_Data_Set(Pat).Items; }
void Set(int slot, float v) { Ph(slot).Value = v; }

struct Result {
  float yc = 0.0f, d = 0.0f, t1 = 0.0f, h1 = 0.0f;
};
// yc at x from all reflections, the analytic derivative of parameter 1, and the full
// position and width of reflection 1.
Result Point(float x, bool energy = false) {
  ks::Run_Type& run = ks::test::Test_Run();
  const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(run, Pat);
  ks::TOF_Context_Type ctx;
  ks::Prepare_TOF_Context(p, ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= NRefl; ++r) energy ? ks::Ycalc_Energy(p, ctx, r) : ks::Ycalc_TOF(p, ctx, r);
  Result out;
  out.yc = energy ? ks::Deriv_Energy(p, ctx, 1, x, 1, NRefl) : ks::Deriv_TOF(p, ctx, 1, x, 1, NRefl);
  out.d = p.Base.NPar > 0 ? ctx.Base.Shape.Deriv[1] : 0.0f;
  out.t1 = ctx.Slots[static_cast<std::size_t>(ctx.Slot(1))].T;
  out.h1 = run.Reflections.REFS(1, ks::Refl_Col::Fwhm, Pat);
  return out;
}

class TofProfile : public testing::Test {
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
    run.Profile_Work.RESOLUTION_DATA(Pat) = {};
    auto& it = Items();
    it = {};
    it.Job = Data_Job::Neutrons_Tof;
    it.Uni = X_Unit::Time_Of_Flight;
    it.Wdt = 12.0f;
    it.Bkpos = 10000.0f;
    it.W_PAT = 1.0f;
    it.Dtt1_Total = 5000.0f;
    auto& pp = run.Model.Phase_Pattern_Data(1, Pat).Items;
    pp = {};
    pp.Contribution = 1;
    pp.Npr = ks::Shape_Of(9);
    run.Model.Phase_Data_Set(1).Items = {};
    run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(2);  // intensities as stored
    for (int s = 1; s <= 110; ++s) Ph(s) = {};
    for (int s = 1; s <= ks::NGL; ++s) Gl(s) = {};
    Gl(ks::Global_Slot::Dtt1).Value = 5000.0f;
    Gl(ks::Global_Slot::Lambda).Value = 1.4142135f;  // a bank at 90 degrees
    Set(1, 2.0f);
    Set(4, 6.25f);  // Sig-1: sigma = 10 microseconds at d = 4
    for (int s = 6; s <= 8; ++s) Set(s, 1.0f / 16.0f);  // cubic, a = 4
    Set(36, 0.1f);  // alph1
    Set(35, 0.02f);  // beta0
    Set(37, 0.5f);   // beta1
    const int hkl[NRefl][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (int r = 1; r <= NRefl; ++r) {
      run.Reflections.IREFS(r, Pat) = ks::Refl_Code(1, hkl[r - 1][0], hkl[r - 1][1], hkl[r - 1][2], 1);
      run.Reflections.FF(r, Pat) = 100.0f * static_cast<float>(r);
      run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f;
    }
    for (int i = 1; i <= 50; ++i) {
      run.Patterns.Y(i, Pat) = 50.0f;
      run.Patterns.VAR(i, Pat) = 4.0f;
    }
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

};

// Back-to-back exponentials (rise a, decay b) convolved with a pseudo-Voigt of FWHM h and
// mixing eta, at offset x, by direct quadrature in double precision.
double Direct_Convolution(double x, double a, double b, double h, double eta) {
  const double n = a * b / (2.0 * (a + b));
  const double sg2 = h * h / (8.0 * std::log(2.0));
  const auto pv = [&](double u) {
    const double g = std::exp(-u * u / (2.0 * sg2)) / std::sqrt(2.0 * M_PI * sg2);
    const double l = (h / (2.0 * M_PI)) / (u * u + h * h / 4.0);
    return (1.0 - eta) * g + eta * l;
  };
  double s = 0.0;
  const double lo = -40.0 / a, hi = 40.0 / b, step = 0.005;
  for (double y = lo; y <= hi; y += step) {
    const double e = y < 0.0 ? std::exp(a * y) : std::exp(-b * y);  // rise before the peak, decay after
    s += n * 2.0 * e * pv(x - y) * step;
  }
  return s;
}

TEST_F(TofProfile, PeakIsTheConvolutionOfBackToBackExponentialsAndPseudoVoigt) {
  run.Model.NPAR_REFINED = 0;
  Set(47, 2.0f);  // Gam-1: a Lorentzian of 8 microseconds at d = 4
  const Result at = Point(20000.0f);
  const float a = run.Reflections.REFS(1, ks::Refl_Col::Tof_Alpha, Pat), b = run.Reflections.REFS(1, ks::Refl_Col::Tof_Beta, Pat), h = at.h1,
              eta = run.Profile_Work.GAM(1, Pat);
  EXPECT_FLOAT_EQ(a, 0.1f / 4.0f);
  EXPECT_FLOAT_EQ(b, 0.02f + 0.5f / 256.0f);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 100.0f);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFL(1, Pat), 8.0f);
  EXPECT_GT(eta, 0.2f);
  for (float u : {-60.0f, -20.0f, -5.0f, 0.0f, 4.0f, 15.0f, 50.0f, 120.0f}) {
    const Result r = Point(20000.0f + u);
    // The other reflections lie thousands of microseconds away.
    const double ref = 200.0 * Direct_Convolution(u, a, b, h, eta);
    EXPECT_NEAR(r.yc, ref, 2e-3 * 200.0 * Direct_Convolution(0.0, a, b, h, eta)) << "offset " << u;
  }
}

TEST_F(TofProfile, PositionsHoldEveryTermTheirDerivativesAssume) {
  run.Model.NPAR_REFINED = 0;
  Gl(ks::Global_Slot::Zero).Value = 7.0f;   // Zero
  Gl(ks::Global_Slot::Dtt2).Value = -3.0f;  // Dtt2
  Items().Dtt2_Total = -3.0f;
  run.Profile_Work.RESOLUTION_DATA(Pat).Zero_i = 2.0f;
  run.Profile_Work.SL_I(1, Pat) = 1.5f;
  for (int npr : {7, 9, 13}) {
    run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(npr);
    const Result r = Point(20000.0f);
    EXPECT_FLOAT_EQ(run.Reflections.REFS(1, ks::Refl_Col::Position, Pat), 20001.5f) << npr;
    EXPECT_FLOAT_EQ(r.t1, 20001.5f + 9.0f - 3.0f * 16.0f) << npr;  // Zero', Dtt2 d^2 at the point
  }
  // Profile 10: thermal and epithermal branches mixed by the cross-over, with the shift of
  // the file as for the other functions.
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(10);
  Items().Npr = ks::Shape_Of(10);
  Gl(ks::Global_Slot::Zerot).Value = 5.0f;  // Zerot
  Items().Dtt1t_Total = 4990.0f;
  Items().Dtt2t_Total = 10.0f;
  Gl(ks::Global_Slot::X_Cross).Value = 0.3f, Gl(ks::Global_Slot::Width).Value = 20.0f;  // x-cross, width
  Set(60, 40.0f), Set(62, 20.0f), Set(14, 30.0f), Set(36, 1.0f);
  Set(61, 100.0f), Set(63, 40.0f), Set(35, 80.0f), Set(37, 5.0f);
  const Result r = Point(20000.0f);
  const float n = 0.5f * std::erfc(20.0f * (0.3f - 0.25f));
  const float t = n * (9.0f + 20000.0f) + (1.0f - n) * (5.0f + 4990.0f * 4.0f - 10.0f / 4.0f) + 1.5f;
  EXPECT_NEAR(r.t1, t, 0.01f);
  EXPECT_NEAR(run.Reflections.REFS(1, ks::Refl_Col::Tof_Alpha, Pat), 1.0f / ((1.0f - n) * (40.0f - 5.0f) + n * (30.0f + 4.0f)),
              1e-6f);
  // With the cross-over far below 1/d the thermal branch is left alone.
  Gl(ks::Global_Slot::X_Cross).Value = -3.0f;
  EXPECT_NEAR(Point(20000.0f).t1, 9.0f + 20000.0f + 1.5f, 0.01f);
}

TEST_F(TofProfile, WidthGuardsAndGaussianLimit) {
  run.Model.NPAR_REFINED = 0;
  Set(5, -200.0f);  // Sig-0: sigma^2 < 0 at d = 4
  const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(run, Pat);
  ks::TOF_Context_Type ctx;
  ks::Prepare_TOF_Context(p, ctx, 8);
  ks::Ycalc_TOF(p, ctx, 1);
  EXPECT_TRUE(ctx.Base.Negative_HG);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 1.0e-10f);
  EXPECT_GT(ks::Deriv_TOF(p, ctx, 1, 20000.0f, 1, 1), 0.0f);  // the peak is still added
  // gamma at or below 0.001: H is the Gaussian width and eta is 0.
  Set(5, 0.0f);
  Set(48, 0.0005f);
  ks::Ycalc_TOF(ks::Load_TOF_Pattern(run, Pat), ctx, 1);
  EXPECT_FLOAT_EQ(run.Reflections.REFS(1, ks::Refl_Col::Fwhm, Pat), 2.35482f * 10.0f);
  EXPECT_EQ(run.Profile_Work.GAM(1, Pat), 0.0f);
  // A layered phase along a: (1 0 0) has no layer broadening, (1 1 0) gets it.
  run.Model.Phase_Data_Set(1).Items.Layer_Type = 1;
  run.Model.Phase_Data_Set(1).Cell.Cell_Len = {4.0f, 4.0f, 4.0f};
  const ks::TOF_Pattern_Type q = ks::Load_TOF_Pattern(run, Pat);
  ks::Ycalc_TOF(q, ctx, 1);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 100.0f);
  ks::Ycalc_TOF(q, ctx, 2);
  const float d = 4.0f / std::sqrt(2.0f);
  const float lay = 5000.0f * d * d * 16.0f * d;
  EXPECT_NEAR(run.Profile_Work.HALFG(2, Pat), 6.25f * d * d + lay * lay / 5.5451775f, 1e-3f * run.Profile_Work.HALFG(2, Pat));
}

// A parameter class: how to refine it and how to move its value.
struct Param_Class {
  std::string name;
  std::function<ks::Param_Slot_Type&()> slot;
  std::function<void(float)> shift;
  float step;
};

Param_Class Phase_Class(std::string name, int slot, float step) {
  return {std::move(name), [slot]() -> ks::Param_Slot_Type& { return Ph(slot); },
          [slot](float d) { Ph(slot).Value += d; }, step};
}
Param_Class Global_Class(std::string name, int slot, float step, float* total = nullptr) {
  return {std::move(name), [slot]() -> ks::Param_Slot_Type& { return Gl(slot); },
          [slot, total](float d) {
            Gl(slot).Value += d;
            if (total != nullptr) *total += d;  // the constant with the resolution file's share
          },
          step};
}

struct Shape_Setup {
  int npr;
  std::function<void()> setup;
  std::vector<Param_Class> classes;
};

// Every class of every shape: the analytic derivative at six points around reflection 1
// against the central difference of the calculated intensity.
void Check_Table(const std::vector<Shape_Setup>& shapes, const std::function<void()>& reset,
                 const std::function<void()>& common, bool energy, float spread) {
  ks::Run_Type& run = ks::test::Test_Run();
  for (const auto& sh : shapes) {
    for (const auto& pc : sh.classes) {
      reset();
      run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(sh.npr);
      Items().Npr = ks::Shape_Of(sh.npr);
      common();
      sh.setup();
      pc.slot().Number = 1;
      pc.slot().Code = 11.0f;
      const Result r0 = Point(0.0f, energy);
      float worst = 0.0f, scale = 0.0f, ymax = 0.0f;
      std::string where;
      for (float u : {-1.5f, -0.6f, -0.1f, 0.3f, 0.9f, 2.0f}) {
        const float x = r0.t1 + u * spread * r0.h1;
        const Result a = Point(x, energy);
        pc.shift(pc.step);
        const float yp = Point(x, energy).yc;
        pc.shift(-2.0f * pc.step);
        const float ym = Point(x, energy).yc;
        pc.shift(pc.step);
        const float fd = (yp - ym) / (2.0f * pc.step);
        ymax = std::max(ymax, std::fabs(a.yc));
        scale = std::max({scale, std::fabs(fd), std::fabs(a.d)});
        if (std::fabs(a.d - fd) > worst) {
          worst = std::fabs(a.d - fd);
          where = "u = " + std::to_string(u) + " analytic " + std::to_string(a.d) + " difference " + std::to_string(fd);
        }
      }
      EXPECT_GT(scale, 0.0f) << "profile " << sh.npr << " " << pc.name << ": no derivative";
      // 2% of the largest derivative, and the rounding of single-precision intensities that
      // the difference divides by its step.
      const float noise = 4.0f * 6e-8f * ymax / pc.step;
      EXPECT_LE(worst, 0.02f * scale + noise) << "profile " << sh.npr << " " << pc.name << ": " << where;
    }
  }
}

TEST_F(TofProfile, EveryAnalyticDerivativeMatchesACentralDifference) {
  const auto common = [this] {
    Set(3, 0.5f), Set(5, 4.0f), Set(34, 0.2f);          // Sig-2, Sig-0, Z1
    Set(46, 0.3f), Set(47, 1.5f), Set(48, 1.0f), Set(49, 0.2f);  // Gam-2, Gam-1, Gam-0, LStr
    Set(33, 0.3f);                                          // xi
    run.Model.Phase_Data_Set(1).Items.Str = Size_Strain::Laue_Strain;
    ks::Set_Strain_Model(run.Model.Phase_Data_Set(1).Items, 14);
    Set(18, 4.0f);
    run.Model.Phase_Data_Set(1).Items.Size_Model = static_cast<ks::Size_Broadening>(-11);
    Set(51, 0.5f);
    Gl(ks::Global_Slot::Zero).Value = 3.0f;
    Gl(ks::Global_Slot::Dtt2).Value = -2.0f;
    Items().Dtt2_Total = -2.0f;
    run.Reflections.SPEC_REF(1, Pat) = true;
    run.Reflections.ICOD(1, Pat) = 100;
    Ph(ks::Phase_Slot::Further + 3).Value = 2.0f, Ph(ks::Phase_Slot::Further + 4).Value = 1.0f,
                             Ph(ks::Phase_Slot::Further + 5).Value = 0.5f, Ph(ks::Phase_Slot::Further + 6).Value = 0.2f,
                             Ph(ks::Phase_Slot::Further + 7).Value = 0.1f;
  };
  std::vector<Param_Class> base = {
      Phase_Class("Scale", 1, 0.01f),       Phase_Class("Sig-2", 3, 0.05f),     Phase_Class("Sig-1", 4, 0.2f),
      Phase_Class("Sig-0", 5, 0.5f),        Phase_Class("Z1", 34, 0.05f),       Phase_Class("Gam-2", 46, 0.05f),
      Phase_Class("Gam-1", 47, 0.1f),       Phase_Class("Gam-0", 48, 0.2f),     Phase_Class("LStr", 49, 0.05f),
      Phase_Class("xi", 33, 0.02f),         Phase_Class("Str1", 18, 0.2f),      Phase_Class("Size1", 51, 0.05f),
      Global_Class("Zero", 1, 0.2f),        Global_Class("Dtt1", 2, 0.05f, &Items().Dtt1_Total),
      Global_Class("Dtt2", 3, 0.02f, &Items().Dtt2_Total),
      Phase_Class("DHG2_ref", 100, 0.5f),   Phase_Class("DHLo_ref", 101, 0.2f), Phase_Class("Shft_ref", 102, 0.2f),
      Phase_Class("DUS1_ref", 103, 0.05f),  Phase_Class("DYG2_ref", 104, 0.02f),
  };
  const auto with = [&](std::vector<Param_Class> extra) {
    auto v = base;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  // Profile 10 has no Dtt2 term.
  const auto without_dtt2 = [&](std::vector<Param_Class> extra) {
    auto v = with(std::move(extra));
    v.erase(std::remove_if(v.begin(), v.end(), [](const Param_Class& c) { return c.name == "Dtt2"; }), v.end());
    return v;
  };
  const auto cross_over = [] {
    Gl(ks::Global_Slot::Zerot).Value = 5.0f;
    Items().Dtt1t_Total = Gl(ks::Global_Slot::Dtt1t).Value = 4990.0f;
    Items().Dtt2t_Total = Gl(ks::Global_Slot::Dtt2t).Value = 10.0f;
    Gl(ks::Global_Slot::X_Cross).Value = 0.27f, Gl(ks::Global_Slot::Width).Value = 20.0f;
    Set(60, 40.0f), Set(62, 20.0f), Set(14, 30.0f), Set(36, 1.0f);
    Set(61, 100.0f), Set(63, 40.0f), Set(35, 80.0f), Set(37, 5.0f);
  };
  const auto moderator = [] { Set(14, 4.0f), Set(36, 1.0f), Set(35, 33.0f), Set(37, 40.0f); };
  const std::vector<Shape_Setup> shapes = {
      {7, [] {}, base},
      {9, [] { Set(14, 0.01f); },
       with({Phase_Class("alph0", 14, 0.002f), Phase_Class("alph1", 36, 0.01f), Phase_Class("beta0", 35, 0.002f),
             Phase_Class("beta1", 37, 0.05f)})},
      {10, cross_over,
       without_dtt2({Global_Class("Zerot", 4, 0.2f), Global_Class("Dtt1t", 5, 0.05f, &Items().Dtt1t_Total),
             Global_Class("Dtt2t", 6, 0.5f, &Items().Dtt2t_Total), Global_Class("x-cross", 7, 0.002f),
             Global_Class("width", 8, 0.5f), Phase_Class("alph0", 14, 0.5f), Phase_Class("alph1", 36, 0.2f),
             Phase_Class("beta0", 35, 1.0f), Phase_Class("beta1", 37, 0.5f), Phase_Class("alph0t", 60, 0.5f),
             Phase_Class("beta0t", 61, 1.0f), Phase_Class("alph1t", 62, 0.5f), Phase_Class("beta1t", 63, 1.0f)})},
      {13, moderator,
       with({Phase_Class("alph0", 14, 0.5f), Phase_Class("alph1", 36, 0.2f), Phase_Class("beta0", 35, 1.0f),
             Phase_Class("Kappa", 37, 2.0f)})},
  };
  const auto reset = [this] { SetUp(); };
  Check_Table(shapes, reset, common, false, 1.0f);
  // The cell acts through d on every quantity: its table has no strain, size or layer term,
  // whose own dependence on the metric the derivatives leave out.
  const auto plain = [] {
    Set(3, 0.5f), Set(5, 4.0f), Set(46, 0.3f), Set(47, 1.5f), Set(48, 1.0f);
    Gl(ks::Global_Slot::Zero).Value = 3.0f;
    Gl(ks::Global_Slot::Dtt2).Value = -2.0f;
    Items().Dtt2_Total = -2.0f;
  };
  const std::vector<Param_Class> cell = {Phase_Class("Cell A", 6, 0.00002f)};
  Check_Table({{7, [] {}, cell}, {9, [] { Set(14, 0.01f); }, cell}, {10, cross_over, cell}, {13, moderator, cell}},
              reset, plain, false, 1.0f);
}

// Reflection 1 as a satellite of the propagation vector (0.1, 0, 0.05), and the classes
// that move its 1/d^2: the cell, and the vector's components.
void Make_Satellite() {
  ks::Run_Type& run = ks::test::Test_Run();
  run.Model.Phase_Data_Set(1).Items.Nvk = 1;
  run.Model.KVEC_PARAMS(1, 1, 1) = {0.1f, 0.0f, 0};
  run.Model.KVEC_PARAMS(1, 1, 2) = {0.0f, 0.0f, 0};
  run.Model.KVEC_PARAMS(1, 1, 3) = {0.05f, 0.0f, 0};
  run.Reflections.IHKL(1, Pat) = 1;
}
Param_Class Kvec_Class(std::string name, int c, float step) {
  return {std::move(name), [c]() -> ks::Param_Slot_Type& { return ks::test::Test_Run().Model.KVEC_PARAMS(1, 1, c); },
          [c](float d) { ks::test::Test_Run().Model.KVEC_PARAMS(1, 1, c).Value += d; }, step};
}
const std::vector<Param_Class>& Satellite_Classes() {
  static const std::vector<Param_Class> classes = {Phase_Class("Cell A", 6, 0.00002f),
                                                   Kvec_Class("propagation vector x", 1, 0.0002f),
                                                   Kvec_Class("propagation vector z", 3, 0.0002f)};
  return classes;
}

TEST_F(TofProfile, SatelliteFollowsTheCellAndItsPropagationVector) {
  const auto plain = [] {
    Set(3, 0.5f), Set(5, 4.0f), Set(46, 0.3f), Set(47, 1.5f), Set(48, 1.0f);
    Make_Satellite();
  };
  Check_Table({{7, [] {}, Satellite_Classes()}, {9, [] { Set(14, 0.01f); }, Satellite_Classes()}},
              [this] { SetUp(); }, plain, false, 1.0f);
}

// ----------------------------------------------------------------------------
// Energy-dispersive patterns
// ----------------------------------------------------------------------------

class EnergyProfile : public TofProfile {
 protected:
  void SetUp() override {
    TofProfile::SetUp();
    auto& it = Items();
    it.Uni = X_Unit::Energy;
    it.Job = Data_Job::X_Rays;
    it.Dtt1_Total = 40.0f;  // E = 40/d keV: 10 keV at d = 4
    Gl(ks::Global_Slot::Dtt1).Value = 40.0f;
    run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(0);
    for (int s = 35; s <= 37; ++s) Set(s, 0.0f);
    Set(4, 0.0f);
    Set(5, 0.01f);  // W: HG = 0.1 keV
  }
};

TEST_F(EnergyProfile, GaussianPeakWindowAndShape) {
  run.Model.NPAR_REFINED = 0;
  const Result at = Point(10.0f, true);
  EXPECT_FLOAT_EQ(at.t1, 10.0f);
  EXPECT_FLOAT_EQ(at.h1, 0.1f);
  EXPECT_NEAR(at.yc, 200.0f * 0.93943727f / 0.1f, 1e-3f * at.yc);
  // Beyond Wdt widths nothing, neither intensity nor derivatives.
  Items().Wdt = 2.0f;
  run.Model.NPAR_REFINED = 1;
  Ph(ks::Phase_Slot::Scale).Number = 1, Ph(ks::Phase_Slot::Scale).Code = 11.0f;
  const Result far = Point(10.25f, true);
  EXPECT_EQ(far.yc, 0.0f);
  EXPECT_EQ(far.d, 0.0f);
  // Profile 5: eta is X times the energy plus the shape value.
  run.Model.NPAR_REFINED = 0;
  Items().Wdt = 12.0f;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(5);
  Set(15, 0.02f), Set(17, 0.1f);
  const float eta = 0.02f * 10.0f + 0.1f;
  const float x = (0.03f / 0.1f) * (0.03f / 0.1f);
  EXPECT_NEAR(Point(10.03f, true).yc, 200.0f * ((1.0f - eta) * 0.93943727f * std::exp(-2.7725887f * x) +
                                                eta * 0.63661975f / (1.0f + 4.0f * x)) / 0.1f, 0.05f);
}

TEST_F(EnergyProfile, GuardsAndPhasesWithoutIntensity) {
  run.Model.NPAR_REFINED = 0;
  Set(5, -0.01f);
  const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(run, Pat);
  ks::TOF_Context_Type ctx;
  ks::Prepare_TOF_Context(p, ctx, 8);
  ks::Ycalc_Energy(p, ctx, 1);
  EXPECT_TRUE(ctx.Base.Negative_HG);
  EXPECT_FLOAT_EQ(run.Profile_Work.HALFG(1, Pat), 1.0e-10f);  // a width, not its square
  // A magnetic phase gives no intensity; a phase not used leaves its reflections alone.
  Set(5, 0.01f);
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(1);
  EXPECT_EQ(Point(10.0f, true).yc, 0.0f);
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(2);
  run.Model.Phase_Pattern_Data(1, Pat).Items.Contribution = 0;
  run.Reflections.REFS(1, ks::Refl_Col::Position, Pat) = -7.0f;
  EXPECT_EQ(Point(10.0f, true).yc, 0.0f);
  EXPECT_EQ(run.Reflections.REFS(1, ks::Refl_Col::Position, Pat), -7.0f);
}

TEST_F(EnergyProfile, AsymmetryLeftByAnEarlierPatternIsNotUsed) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(7);
  Set(16, 0.05f);  // Y: a Lorentzian width
  const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(run, Pat);
  ks::TOF_Context_Type clean, stale;
  ks::Prepare_TOF_Context(p, clean, 8);
  ks::Prepare_TOF_Context(p, stale, 8);
  for (int r = 1; r <= NRefl; ++r) ks::Ycalc_Energy(p, clean, r), ks::Ycalc_Energy(p, stale, r);
  auto& a = stale.Base.Shape.Args;
  a.AsymOn = true, a.SL = 0.05f, a.DL = 0.04f, a.KernelOpt = true;
  for (float e : {9.9f, 9.97f, 10.0f, 10.04f, 10.2f})
    EXPECT_EQ(ks::Deriv_Energy(p, stale, 1, e, 1, NRefl), ks::Deriv_Energy(p, clean, 1, e, 1, NRefl)) << e;
}

TEST_F(EnergyProfile, EveryAnalyticDerivativeMatchesACentralDifference) {
  const auto common = [] {
    Set(3, 0.0004f), Set(4, 0.001f), Set(34, 0.002f);  // U, V, GauSiz
    Gl(ks::Global_Slot::Zero).Value = 0.02f;
    Gl(ks::Global_Slot::Dtt2).Value = 0.5f;
    Items().Dtt2_Total = 0.5f;
  };
  const std::vector<Param_Class> base = {
      Phase_Class("Scale", 1, 0.01f),   Phase_Class("U", 3, 0.0001f),        Phase_Class("V", 4, 0.0005f),
      Phase_Class("W", 5, 0.001f),      Phase_Class("GauSiz", 34, 0.001f),   Global_Class("Zero", 1, 0.002f),
      Global_Class("StE1", 2, 0.01f, &Items().Dtt1_Total), Global_Class("StE2", 3, 0.05f, &Items().Dtt2_Total),
      Phase_Class("Cell A", 6, 0.00002f),
  };
  const auto with = [&](std::vector<Param_Class> extra) {
    auto v = base;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  const std::vector<Shape_Setup> shapes = {
      {0, [] {}, base},
      {5, [] { Set(15, 0.02f), Set(17, 0.1f); }, with({Phase_Class("X", 15, 0.002f), Phase_Class("eta", 17, 0.02f)})},
      {6, [] { Set(17, 1.6f); }, with({Phase_Class("m", 17, 0.05f)})},
      {7, [] { Set(15, 0.004f), Set(16, 0.03f), Set(33, 0.3f); },
       with({Phase_Class("X", 15, 0.0005f), Phase_Class("Y", 16, 0.004f)})},
      {11, [] { Set(17, 0.2f), Set(ks::Phase_Slot::Etar0, 0.6f); }, base},
  };
  Check_Table(shapes, [this] { SetUp(); }, common, true, 1.0f);
}

// The split pseudo-Voigt of an energy-dispersive pattern: eta0 below the peak, Etar0 above
// it, the one width H on both sides, and a normaliser of both halves, so that the peak
// integrates to its intensity.
TEST_F(EnergyProfile, SplitPseudoVoigtIntegratesToItsIntensity) {
  run.Model.NPAR_REFINED = 0;
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(11);
  const double eta_l = 0.2, eta_r = 0.6;
  Set(17, static_cast<float>(eta_l));
  Set(ks::Phase_Slot::Etar0, static_cast<float>(eta_r));
  const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(run, Pat);
  ks::TOF_Context_Type ctx;
  ks::Prepare_TOF_Context(p, ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= NRefl; ++r) ks::Ycalc_Energy(p, ctx, r);
  const double h = run.Reflections.REFS(1, ks::Refl_Col::Fwhm, Pat), t = 10.0;
  ASSERT_NEAR(h, 0.1, 1e-6);
  // The right-hand width, which the reflection ranges and the outputs read, is H.
  EXPECT_EQ(run.Profile_Work.HALFL(1, Pat), run.Reflections.REFS(1, ks::Refl_Col::Fwhm, Pat));
  // Each half over the window of Wdt widths, with a = sqrt(pi/ln2).
  const double wdt = Items().Wdt, ln2 = std::log(2.0), pi = std::acos(-1.0), a = std::sqrt(pi / ln2);
  const auto half = [&](double eta) {
    return eta * h / 2 * std::atan(2 * wdt) + (1 - eta) * h / 4 * a * std::erf(2 * std::sqrt(ln2) * wdt);
  };
  const double n = 0.25 * h * ((pi - a) * eta_l + a + (pi - a) * eta_r + a);
  const double intensity = 200.0;  // |F|^2 100 times the scale 2
  const auto profile = [&](double e) { return static_cast<double>(ks::Deriv_Energy(p, ctx, 1, static_cast<float>(e), 1, 1)); };
  // Each side has its own eta.
  for (double u : {-0.3, 0.3}) {
    const double eta = u < 0 ? eta_l : eta_r, x = u * u;
    EXPECT_NEAR(profile(t + u * h), intensity * (eta / (1 + 4 * x) + (1 - eta) * std::exp(-4 * ln2 * x)) / n,
                1e-4 * intensity / h)
        << u;
  }
  // Trapezoids of H/400 over the window and a little beyond it.
  const double step = h / 400;
  double area = 0.0;
  for (int j = -5200; j < 5200; ++j) area += 0.5 * step * (profile(t + j * step) + profile(t + (j + 1) * step));
  EXPECT_NEAR(area, intensity * (half(eta_l) + half(eta_r)) / n, 1e-3 * intensity);
  EXPECT_NEAR(area, intensity, 0.03 * intensity);
}

TEST_F(EnergyProfile, SatelliteFollowsTheCellAndItsPropagationVector) {
  const auto plain = [] {
    Set(3, 0.0004f), Set(4, 0.001f);
    Make_Satellite();
  };
  Check_Table({{0, [] {}, Satellite_Classes()}, {7, [] { Set(15, 0.004f), Set(16, 0.03f); }, Satellite_Classes()}},
              [this] { SetUp(); }, plain, true, 1.0f);
}

}  // namespace

namespace {

// A profile function without a form for the pattern's unit ends the run: the shapes other
// than 7, 9, 10 and 13 for time of flight, the back-to-back functions for energy.
TEST_F(TofProfile, FunctionsWithoutAFormForTheUnitEndTheRun) {
  run.Model.NPAR_REFINED = 0;
  for (const auto& [uni, npr] : {std::pair{1, 0}, {1, 5}, {1, 11}, {2, 9}, {2, 10}, {2, 13}}) {
    Items().Uni = static_cast<X_Unit>(uni);
    run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(npr);
    const ks::TOF_Pattern_Type p = ks::Load_TOF_Pattern(run, Pat);
    ks::TOF_Context_Type ctx;
    ks::Prepare_TOF_Context(p, ctx, 8);
    if (uni == 1)
      EXPECT_TRUE(ks::test::Stops([&] { ks::Ycalc_TOF(p, ctx, 1); })) << npr;
    else
      EXPECT_TRUE(ks::test::Stops([&] { ks::Ycalc_Energy(p, ctx, 1); })) << npr;
  }
}

}  // namespace
