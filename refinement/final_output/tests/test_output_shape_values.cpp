// The outputs draw and report the peaks the refinement computed. For every peak shape and
// abscissa unit one reflection is placed in the store; the shape values that its row gives
// (those of the reflection results, the phase-contribution file and the non-resonant pattern)
// are compared with the values the cycle's profile forms (the point loop at constant
// wavelength, the dispersive profiles for time of flight and energy), and the peak each of the
// three outputs draws (phase contribution, non-resonant pattern) or integrates (the reflection
// results' coverage) with the profile's own peak.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/numerical_profile.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/final_output/final_output.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/peak_shapes.hpp"
#include "refinement/profile/tof_profile.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/results/tests/results_test_support.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {
namespace {

using results_test::Pack;

constexpr int Npts = 301;
constexpr float Wdt = 4.0f, Lp = 1.5f, Corr = 0.9f, F2 = 100.0f, Scale = 2.0f;

/// Where a pattern of each unit puts its one reflection and its points.
struct Unit_Layout {
  X_Unit Unit;
  float Pos, H, HL, Step;
};
const Unit_Layout Angle{X_Unit::Two_Theta, 40.0f, 0.2f, 0.25f, 0.01f};
// The Lorentzian width of the time-of-flight reflection is below 0.001: the back-to-back
// kernels then leave their Lorentzian part out, whatever eta the widths gave.
const Unit_Layout Flight{X_Unit::Time_Of_Flight, 20000.0f, 20.3f, 0.0005f, 1.0f};
const Unit_Layout Energy{X_Unit::Energy, 30.0f, 0.3f, 0.3f, 0.005f};

struct Case {
  Peak_Shape Shape;
  const Unit_Layout* Layout;
};

std::string Name(const Case& c) {
  return std::string(Shape_Row(c.Shape).Name) + " / unit " + std::to_string(Code_Number(c.Layout->Unit));
}

/// Every shape with every unit whose profile computes it: at constant wavelength all but the
/// time-of-flight kernels, for time of flight the shapes with a time-of-flight form, for energy
/// all but the back-to-back kernels, which it refuses.
std::vector<Case> Cases() {
  std::vector<Case> v;
  for (const Peak_Shape_Row& row : Peak_Shape_Rows) {
    const Peak_Shape s = row.Shape;
    if (!Is_Back_To_Back(s)) v.push_back({s, &Angle});
    if (Has_Time_Of_Flight_Form(s)) v.push_back({s, &Flight});
    if (!Is_Back_To_Back(s)) v.push_back({s, &Energy});
  }
  return v;
}

class Output_Shape_Values : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Limits.MaxPOINT = 400;
    run.Limits.MaxREFLX = 50;
    run.Model.NPATTERNS = 2;
    ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
    Clear_Read_State(run.Read);
    run.Model.JOB_CODE = (dir_ / "run").string();
    run.Main.MULTI_PATTERN_NAMING = false;
    run.Main.PATTERN_SUFFIX.clear();
    run.Model.NPHASE = 1;
    run.Model.Phase_Data_Set(1).Name = "Phase";
  }

  /// Pattern 1 of unit `u` with shape `shape` and its one reflection; pattern 2 the same, as
  /// the reference of the non-resonant pattern.
  void Place(Peak_Shape shape, const Unit_Layout& u) {
    for (int p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      for (int s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
      run.Profile_Work.RESOLUTION_DATA(p) = Resolution_Data_Type{};
      run.Profile_Work.RESOLUTION_DATA(p).Beta1_i = 0.005f;
      auto& it = run.Model.Pattern_Data_Set(p).Items;
      it.PATTERN_REFINED = 1;
      it.Uni = u.Unit;
      it.Npr = shape;
      it.Job = Data_Job::X_Rays;
      it.Ipr = Intensity_Output::Phase_Files;
      it.Wdt = Wdt;
      it.AsyLim = 0.0f;  // no asymmetry: the shapes alone are compared
      it.Lambda1 = 1.54f;
      it.CONST_STEP = 1;
      it.Thmin = u.Pos - u.Step * (Npts - 1) / 2;
      it.Step = u.Step;
      it.Thmax = it.Thmin + u.Step * (Npts - 1);
      it.NPTS = Npts;
      run.Model.Phase_Pattern_Data(1, p).Items = Phase_Pattern_Items_Type{};
      run.Model.Phase_Pattern_Data(1, p).Items.Contribution = 1;
      run.Model.Phase_Pattern_Data(1, p).Items.Npr = shape;
      for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(1, s, p) = Param_Slot_Type{};
      const auto set = [&](std::int32_t slot, float v) { run.Model.PHASE_PARAMS(1, slot, p).Value = v; };
      set(Phase_Slot::Scale, Scale);
      set(Phase_Slot::Shape1, shape == Peak_Shape::Pearson_VII ? 1.8f : 0.3f);
      set(Phase_Slot::X, 0.004f);
      set(Phase_Slot::Y, 0.02f);
      set(Phase_Slot::Strain_Lorentzian, 0.3f);
      set(Phase_Slot::Etar0, 0.45f);
      set(Phase_Slot::Xr, 0.002f);
      set(Phase_Slot::S_L, 0.02f);
      set(Phase_Slot::D_L, 0.015f);
      set(Phase_Slot::Beta1, 0.01f);
      run.Reflections.NREF(1, p) = 1;
      run.Reflections.IREFS(1, p) = Pack(1, 1, 0, 1, 1);
      run.Reflections.MLT(1, p) = 4;
      run.Reflections.REFS(1, Refl_Col::Position, p) = u.Pos;
      run.Reflections.REFS(1, Refl_Col::Fwhm, p) = u.H;
      run.Reflections.REFS(1, Refl_Col::Geometric_Factor, p) = Lp;
      run.Reflections.REFS(1, Refl_Col::D_Spacing, p) = 1.5f;
      run.Reflections.REFS(1, Refl_Col::Tof_Alpha, p) = 0.08f;
      run.Reflections.REFS(1, Refl_Col::Tof_Beta, p) = 0.03f;
      run.Profile_Work.HALFG(1, p) = u.H;
      run.Profile_Work.HALFL(1, p) = u.HL;
      run.Profile_Work.GAM(1, p) = 0.3f;
      run.Profile_Work.SL_I(1, p) = 0.01f;
      run.Profile_Work.DL_I(1, p) = 0.005f;
      run.Reflections.CORR(1, p) = Corr;
      run.Reflections.FF(1, p) = F2;
      for (int j = 1; j <= Npts; ++j) {
        run.Patterns.TXV(j, p) = it.Thmin + u.Step * static_cast<float>(j - 1);
        run.Profile_Work.KR(j, p) = 1 + std::int64_t{run.Limits.MaxREFLX} * 1;
        run.Patterns.BK(j, p) = 0.0f;
      }
    }
    // The numerical shape: one tabulated triangle of half width 1.5 H, as the set-up fills it.
    Numerical_Profile_Type& t = run.Profile_Work.NUMERICAL_PROFILE;
    t = Numerical_Profile_Type{};
    t.N_Profiles = 1;
    t.Abscissae[0] = u.Pos;
    t.N_Grid = 61;
    for (int g = 0; g < t.N_Grid; ++g) {
      t.Grid[static_cast<std::size_t>(g)] = -3.0f + 0.1f * static_cast<float>(g);
      t.Values[0][static_cast<std::size_t>(g)] = std::max(0.0f, 1.0f - std::fabs(t.Grid[static_cast<std::size_t>(g)]) / 1.5f) / 1.5f;
    }
  }

  /// The profile's own peak at every point (intensity times the normalised shape; 0 where the
  /// profile does not reach the point), and in `at_peak` the shape values it formed at the peak.
  std::vector<float> Profile_Peak(const Unit_Layout& u, Profile_Context_Type& at_peak) {
    std::vector<float> y(Npts + 1, 0.0f);
    Profile_Context_Type pc;
    pc.Numerical = &run.Profile_Work.NUMERICAL_PROFILE;
    at_peak.Numerical = pc.Numerical;
    if (u.Unit == X_Unit::Two_Theta) {
      const CW_Pattern_Type cw = Load_CW_Pattern(run, 1);
      const Slot_Data_Type sd = CW_Stored_Slot(cw, 1);
      for (int j = 1; j <= Npts; ++j)
        y[j] = sd.Weight * sd.Intensity * CW_Reflection_Profile(cw, pc, sd, run.Patterns.TXV(j, 1));
      (void)CW_Reflection_Profile(cw, at_peak, sd, u.Pos);
    } else {
      const TOF_Pattern_Type tp = Load_TOF_Pattern(run, 1);
      const TOF_Slot_Type sd = TOF_Stored_Slot(tp, 1);
      EXPECT_TRUE(sd.Placed);
      for (int j = 1; j <= Npts; ++j)
        y[j] = sd.Weight * sd.Intensity * TOF_Reflection_Profile(tp, pc, sd, run.Patterns.TXV(j, 1));
      (void)TOF_Reflection_Profile(tp, at_peak, sd, u.Pos);
    }
    return y;
  }
};

// The shape values of the row are those the profile formed, to the last bit, for the fields
// the shape reads.
TEST_F(Output_Shape_Values, EveryRowGivesTheValuesOfTheProfile) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Name(c));
    Place(c.Shape, *c.Layout);
    Profile_Context_Type kernel;
    (void)Profile_Peak(*c.Layout, kernel);
    Profile_Context_Type out;
    Set_Shape_Values(c.Shape, Stored_Shape_Reflection(run.Model, run.Reflections, run.Profile_Work, 1, 1, 1), out);
    const Profile_Args_Type &k = kernel.Args, &o = out.Args;
    const bool angle = c.Layout->Unit == X_Unit::Two_Theta;
    switch (c.Shape) {
      case Peak_Shape::Gaussian:
      case Peak_Shape::Lorentzian:
      case Peak_Shape::Modified_Lorentzian:
      case Peak_Shape::Intermediate_Lorentzian:
      case Peak_Shape::Numerical: break;  // no shape value
      case Peak_Shape::Tripled_Pseudo_Voigt:
        EXPECT_EQ(o.WPlus, k.WPlus);
        EXPECT_EQ(o.WMinus, k.WMinus);
        EXPECT_EQ(o.Offset, k.Offset);
        EXPECT_EQ(out.Shape.SHAPE1, kernel.Shape.SHAPE1);
        break;
      case Peak_Shape::Pseudo_Voigt:
      case Peak_Shape::Pearson_VII:
      case Peak_Shape::TCH_Pseudo_Voigt:
      case Peak_Shape::Split_Pseudo_Voigt:
      case Peak_Shape::Pseudo_Voigt_Axial:
        EXPECT_EQ(out.Shape.SHAPE1, kernel.Shape.SHAPE1);
        EXPECT_EQ(out.Shape.SHAPE2, kernel.Shape.SHAPE2);
        EXPECT_EQ(out.Shape.PVII.PVII_NORM, kernel.Shape.PVII.PVII_NORM);
        if (c.Shape == Peak_Shape::Split_Pseudo_Voigt) {
          EXPECT_EQ(o.FwhmRight, k.FwhmRight);
        }
        if (Has_Axial_Divergence(c.Shape)) {
          EXPECT_EQ(o.SL, k.SL);
          EXPECT_EQ(o.DL, k.DL);
        }
        break;
      case Peak_Shape::Back_To_Back:
      case Peak_Shape::Back_To_Back_Crossover:
      case Peak_Shape::Back_To_Back_Moderator:
        EXPECT_EQ(o.TofAlpha, k.TofAlpha);
        EXPECT_EQ(o.TofBeta, k.TofBeta);
        EXPECT_EQ(o.TofFwhm, k.TofFwhm);
        EXPECT_EQ(o.TofEta, k.TofEta);
        EXPECT_EQ(o.TofPar5, k.TofPar5);
        EXPECT_EQ(o.TofPar6, k.TofPar6);
        break;
      case Peak_Shape::Count:
        ADD_FAILURE() << "a case of no shape";
        break;
    }
    // The constant-wavelength eta of the pseudo-Voigt forms carries the strain mixing term.
    if (angle && Linear_Eta(c.Shape)) {
      EXPECT_NEAR(out.Shape.SHAPE1, 0.3f + 0.004f * 40.0f + 0.3f * 0.2f, 1e-6f);
    }
  }
}

// The phase-contribution file and the non-resonant pattern draw the profile's peak.
TEST_F(Output_Shape_Values, PhaseContributionAndNonresonantPatternDrawTheProfilesPeak) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Name(c));
    Place(c.Shape, *c.Layout);
    Profile_Context_Type at_peak;
    const std::vector<float> y = Profile_Peak(*c.Layout, at_peak);
    std::vector<float> nonresonant(Npts, -1.0f);
    NONRESONANT_PATTERN(run, 1, 2, nonresonant);
    WRITE_PHASE_CONTRIBUTION(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Messages, run.Read, run.Main, 1, 1, 0);
    ASSERT_FALSE(run.Read.PCR_Error) << run.Read.PCR_Error_Text;
    float top = 0.0f;
    for (int j = 1; j <= Npts; ++j) top = std::max(top, y[j]);
    ASSERT_GT(top, 1.0f);
    int compared = 0;
    for (int j = 1; j <= Npts; ++j) {
      const float x = run.Patterns.TXV(j, 1);
      // Within the peak's range on both sides (the right width of shape 11 is the wider).
      if (std::fabs(x - c.Layout->Pos) > Wdt * c.Layout->H) continue;
      ++compared;
      EXPECT_NEAR(run.Patterns.VAR(j, 1), y[j], 2e-6f * top) << "phase contribution, point " << j;
      EXPECT_NEAR(nonresonant[static_cast<std::size_t>(j - 1)], y[j], 2e-6f * top) << "non-resonant, point " << j;
    }
    EXPECT_GT(compared, 100);
  }
}

// The reflection results integrate the profile's peak: their calculated intensity is the
// stored intensity times the coverage of the peak over the points, summed here from the
// profile's own values.
TEST_F(Output_Shape_Values, ReflectionResultsIntegrateTheProfilesPeak) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Name(c));
    Place(c.Shape, *c.Layout);
    Profile_Context_Type at_peak;
    const std::vector<float> y = Profile_Peak(*c.Layout, at_peak);
    auto& it = run.Model.Pattern_Data_Set(1).Items;
    float ymax = 0.0f;
    for (int j = 1; j <= Npts; ++j) {
      // Observed twice the calculated peak on a flat background.
      run.Patterns.BK(j, 1) = 10.0f;
      run.Patterns.YC(j, 1) = 10.0f + y[j];
      run.Patterns.Y(j, 1) = 10.0f + 2.0f * y[j];
      run.Patterns.VAR(j, 1) = run.Patterns.Y(j, 1);
      ymax = std::max(ymax, run.Patterns.Y(j, 1));
    }
    it.YMAX = ymax;
    it.Ioc = Reflection_Output::None;
    const Reflection_Sums_Type s = REFLECTION_PASS(run, 1, 1, 0.0f);
    ASSERT_EQ(s.Count, 1);
    const double icalc0 = static_cast<double>(Lp) * Scale * F2 * Corr;
    // The range the reflection results integrate over: where the profile reaches (Wdt widths;
    // for time of flight the kernels' reach, which adds the decay lengths).
    std::array<float, 2> reach{-1e30f, 1e30f};
    if (c.Layout->Unit == X_Unit::Time_Of_Flight) {
      const TOF_Pattern_Type tp = Load_TOF_Pattern(run, 1);
      reach = TOF_Reach(tp, TOF_Stored_Slot(tp, 1));
    }
    double coverage = 0.0;
    for (int j = 1; j <= Npts; ++j) {
      const float x = run.Patterns.TXV(j, 1);
      if (x >= reach[0] && x <= reach[1]) coverage += static_cast<double>(y[j]) / icalc0 * c.Layout->Step;
    }
    const double icalc = s.Sum_Iobs - s.Sum_dI;
    EXPECT_NEAR(icalc / icalc0, coverage, 2e-5);
    EXPECT_NEAR(s.Sum_Iobs / icalc, 2.0, 1e-3);
  }
}

}  // namespace
}  // namespace ks
