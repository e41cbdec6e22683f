// The point routines of the optimised constant-wavelength modes against the general one: on a
// table of patterns (shapes, asymmetry, one or two phases, one or two wavelengths, phase
// zero shifts, instrumental widths, a background file, weighting schemes) every point's
// intensity, derivative vector and least-squares sums agree. And what these modes do of
// their own: the kernel's second option for one reflection only, the illegal shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/text/file_units.hpp"

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/pattern_counts.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/cw_fast_profile.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace {

using ks::Data_Job;
using ks::Weight_Scheme;

constexpr int Pat = 1;
constexpr int NRefl = 8;
constexpr int NPts = 50;
/// The Npr2 of a case with one phase only.
constexpr int Absent = 0;
// Four reflections of each phase (a cubic cell of 4 and one of 4.3 Angstrom).
constexpr int HKL[4][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};

ks::Param_Slot_Type& Ph(int ph, int s) { return ks::test::Test_Run().Model.PHASE_PARAMS(ph, s, Pat); }
ks::Param_Slot_Type& Gl(int s) { return ks::test::Test_Run().Model.GLOBAL_PARAMS(s, Pat); }

// Refined slots: of each phase and of the pattern.
constexpr int Phase_Slots[] = {1, 3, 4, 5, 6, 14, 15, 16, 17, 33, 34, 35, 36, 37, 41, 42, 43, 44, 45, 95, 96, 97};
constexpr int Global_Slots[] = {1, 2, 3, 9, 14, 15, 16, 17};

struct Pattern_Case {
  std::string Name;
  int Mode;               ///< calculation mode of the optimised routine
  int Npr1, Npr2;         ///< shapes of the two phases (Absent: phase 2 absent)
  bool Asymmetry = false;
  bool Two_Wavelengths = false;
  bool Extras = false;    ///< phase zero shifts, instrumental widths, a background file, scheme 2
  bool Held = false;      ///< an asymmetry sum above 1 near the peaks: the factor held at 1e-4
};

class CwFastProfile : public testing::Test {
 protected:
  ks::Run_Type& run = ks::test::Test_Run();

  void SetUp() override {
    run.Limits.MaxPOINT = NPts;
    run.Limits.MaxREFLX = 20;
    run.Limits.MaxPARAM = 80;
    run.Limits.MaxOVERL = 16;
    run.Model.NPATTERNS = 1;
    run.Model.NPHASE = 2;
    run.Model.NPAR_REFINED = 0;
    run.Model.CODES_SPLIT = false;
    ks::ALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq);
  }
  void TearDown() override { ks::DEALLOCATE_WORK_ARRAYS(run.Limits, run.Model, run.Patterns, run.Reflections, run.Profile_Work, run.Lsq); }

  // The store of one case; returns the number of refined parameters.
  int Build(const Pattern_Case& c) {
    auto& it = run.Model.Pattern_Data_Set(Pat).Items;
    it = {};
    it.Job = Data_Job::Neutrons;
    it.Lambda1 = 1.54f;
    it.Lambda2 = c.Two_Wavelengths ? 1.5444f : 1.54f;
    it.Ratio_Sign = c.Two_Wavelengths ? 1 : 0;
    it.Wdt = 10.0f;
    it.AsyLim = c.Asymmetry ? 60.0f : 0.0f;
    it.Bkpos = 30.0f;
    it.Iwg = c.Extras ? Weight_Scheme::Unit : Weight_Scheme::Variance;
    it.W_PAT = 1.0f;
    it.BKG_REFINED = 1;
    it.NPTS = NPts;
    it.CONST_STEP = 1;
    it.Thmin = 21.0f, it.Step = 0.2f, it.Thmax = 21.0f + 0.2f * (NPts - 1);
    ks::Set_Background_Code(it, c.Extras ? 1 : 0);
    for (int s = 1; s <= ks::NGL; ++s) Gl(s) = {};
    Gl(ks::Global_Slot::Zero).Value = 0.02f, Gl(ks::Global_Slot::SyCos).Value = 0.01f, Gl(ks::Global_Slot::SySin).Value = -0.015f;
    if (c.Extras)
      Gl(ks::Global_Slot::Background_Point + 1).Value = 1.1f, Gl(ks::Global_Slot::Background_Point + 2).Value = 2.0f,
                                         Gl(ks::Global_Slot::Background_Point + 3).Value = 0.002f,
                                         Gl(ks::Global_Slot::Background_Point + 4).Value = 0.05f;
    const int phases = c.Npr2 == Absent ? 1 : 2;
    for (int ph = 1; ph <= 2; ++ph) {
      auto& pp = run.Model.Phase_Pattern_Data(ph, Pat).Items;
      pp = {};
      pp.Contribution = ph <= phases ? 1 : 0;
      pp.Npr = ks::Shape_Of(ph == 1 ? c.Npr1 : c.Npr2);
      pp.Ph_Shift = c.Extras ? 1 : 0;
      run.Model.Phase_Data_Set(ph).Items = {};
      run.Model.Phase_Data_Set(ph).Items.Jbt = ks::Kind_Of(2);
      for (int s = 1; s <= 110; ++s) Ph(ph, s) = {};
      const float a = ph == 1 ? 4.0f : 4.3f;
      Ph(ph, ks::Phase_Slot::Scale).Value = ph == 1 ? 2.0f : 1.3f;  // scale
      Ph(ph, ks::Phase_Slot::U).Value = 0.02f, Ph(ph, ks::Phase_Slot::V).Value = -0.01f,
             Ph(ph, ks::Phase_Slot::W).Value = 0.012f;  // U V W
      for (int s = 6; s <= 8; ++s) Ph(ph, s).Value = 1.0f / (a * a);
      Ph(ph, ks::Phase_Slot::X).Value = pp.Npr == ks::Peak_Shape::TCH_Pseudo_Voigt ? 0.02f : 0.002f;  // X
      Ph(ph, ks::Phase_Slot::Y).Value = 0.03f;                                       // Y
      Ph(ph, ks::Phase_Slot::Shape1).Value = 0.3f;                                        // Shape1
      Ph(ph, ks::Phase_Slot::Strain_Lorentzian).Value = 0.2f;                                        // z
      Ph(ph, ks::Phase_Slot::GauSiz).Value = 0.001f;                                      // GauSiz
      Ph(ph, ks::Phase_Slot::U2).Value = 0.03f, Ph(ph, ks::Phase_Slot::V2).Value = -0.01f,
             Ph(ph, ks::Phase_Slot::W2).Value = 0.015f;  // U2 V2 W2
      if (c.Asymmetry) {
        Ph(ph, ks::Phase_Slot::Asy1).Value = 0.05f, Ph(ph, ks::Phase_Slot::Asy2).Value = 0.02f,
               Ph(ph, ks::Phase_Slot::Asy3).Value = 0.03f, Ph(ph, ks::Phase_Slot::Asy4).Value = -0.01f;
        Ph(ph, ks::Phase_Slot::S_L).Value = 0.02f, Ph(ph, ks::Phase_Slot::D_L).Value = ph == 1 ? 0.01f : 0.015f;
      }
      if (c.Extras)
        Ph(ph, ks::Phase_Slot::Zero_ph).Value = 0.03f, Ph(ph, ks::Phase_Slot::SyCos_ph).Value = -0.02f,
               Ph(ph, ks::Phase_Slot::SySin_ph).Value = 0.01f;
      if (c.Held) Ph(ph, ks::Phase_Slot::Asy1).Value = 3.0f;
    }
    for (int r = 1; r <= NRefl; ++r) {
      const int ph = r <= 4 ? 1 : 2;
      const int k = (r - 1) % 4;
      // The second wavelength on every other reflection.
      const int w = c.Two_Wavelengths && r % 2 == 0 ? 2 : 1;
      run.Reflections.IREFS(r, Pat) = ks::Refl_Code(ph, HKL[k][0], HKL[k][1], HKL[k][2], w);
      run.Reflections.FF(r, Pat) = 100.0f + 37.0f * static_cast<float>(r);
      run.Reflections.REFS(r, ks::Refl_Col::Geometric_Factor, Pat) = 1.0f + 0.1f * static_cast<float>(r);
      run.Profile_Work.GGI(r, Pat) = c.Extras ? 0.002f : 0.0f;
      run.Profile_Work.CCI(r, Pat) = c.Extras ? 0.003f : 0.0f;
      run.Profile_Work.SL_I(r, Pat) = c.Extras && c.Asymmetry ? 0.001f : 0.0f;
    }
    for (int i = 1; i <= NPts; ++i) {
      run.Patterns.TXV(i, Pat) = it.Thmin + it.Step * static_cast<float>(i - 1);
      run.Patterns.Y(i, Pat) = 80.0f + 10.0f * std::sin(0.4f * static_cast<float>(i));
      run.Patterns.VAR(i, Pat) = run.Patterns.Y(i, Pat);
      run.Patterns.BK(i, Pat) = 20.0f + 3.0f * std::cos(0.2f * static_cast<float>(i));
    }
    // The refined parameters: the phase slots of the phases used, then the pattern's.
    int n = 0;
    const auto refine = [&n](ks::Param_Slot_Type& s) {
      ++n;
      s.Number = n;
      s.Code = 10.0f * static_cast<float>(n) + 1.0f;
    };
    for (int ph = 1; ph <= phases; ++ph)
      for (int s : Phase_Slots) refine(Ph(ph, s));
    for (int s : Global_Slots)
      if (s < 14 || c.Extras) refine(Gl(s));
    if (!c.Extras) refine(Gl(ks::Global_Slot::Background_Point + 1));
    run.Model.NPAR_REFINED = n;
    return n;
  }

  struct Result {
    std::vector<float> Yc, Deriv, Vx, Rjac;
  };

  // Every point of the pattern by one point routine, the reflections by Ycalc_CW.
  Result Run(ks::CW_Point_Routine_Type routine) {
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
    Result out;
    out.Vx.assign(static_cast<std::size_t>(p.NPar), 0.0f);
    out.Rjac.assign(static_cast<std::size_t>(p.NPar) * static_cast<std::size_t>(p.NPar), 0.0f);
    ctx.Vx = out.Vx;
    ctx.Rjac = out.Rjac.data();
    ctx.Rjac_Ld = p.NPar;
    for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
    for (int i = 1; i <= NPts; ++i) {
      out.Yc.push_back(routine(p, ctx, i, run.Patterns.TXV(i, Pat), 1, NRefl));
      out.Deriv.insert(out.Deriv.end(), ctx.Shape.Deriv.begin() + 1, ctx.Shape.Deriv.end());
    }
    return out;
  }

  // a agrees with b to `rel` of the largest |b|.
  static void Expect_Close(const std::vector<float>& a, const std::vector<float>& b, float rel, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    float big = 0.0f;
    for (float v : b) big = std::max(big, std::fabs(v));
    ASSERT_GT(big, 0.0f) << what;
    int bad = 0;
    for (std::size_t k = 0; k < a.size() && bad < 5; ++k)
      if (std::fabs(a[k] - b[k]) > rel * big) {
        ++bad;
        ADD_FAILURE() << what << " element " << k << ": " << a[k] << " against " << b[k];
      }
  }
};

TEST_F(CwFastProfile, OptimisedModesAgreeWithTheGeneralRoutine) {
  const std::vector<Pattern_Case> cases = {
      {"pseudo-Voigt", 5, 5, 0},
      {"pseudo-Voigt, asymmetry", 1, 5, 0, true},
      {"pseudo-Voigt, two wavelengths", 5, 5, 0, false, true},
      {"TCH axial", 5, 7, 0, true},
      {"pseudo-Voigt axial", 1, 12, 0, true, true},
      {"two phases 5 and 12", 5, 5, 12, true, true},
      {"two phases 7 and 12, extras", 1, 7, 12, true, false, true},
      {"pseudo-Voigt, extras", 5, 5, 0, false, true, true},
      {"PV mode", 10, 7, 0},
      {"PV mode, asymmetry", 15, 7, 0, true},
      {"PV mode, two phases, two wavelengths", 11, 7, 7, true, true},
      {"PV mode, two phases, extras", 15, 7, 7, true, true, true},
      {"pseudo-Voigt, asymmetry held", 5, 5, 12, true, false, false, true},
      {"PV mode, asymmetry held", 10, 7, 0, true, false, false, true},
  };
  for (const Pattern_Case& c : cases) {
    const int n = Build(c);
    const Result general = Run(&ks::Deriv_CW);
    const Result fast = Run(ks::CW_Point_Routine(c.Mode));
    ASSERT_EQ(general.Deriv.size(), static_cast<std::size_t>(n) * NPts);
    // The same sums in the same order: the two agree to the rounding of a few operations.
    Expect_Close(fast.Yc, general.Yc, 1e-6f, c.Name + ": YC");
    Expect_Close(fast.Deriv, general.Deriv, 1e-5f, c.Name + ": DERIV");
    Expect_Close(fast.Vx, general.Vx, 1e-5f, c.Name + ": VX");
    Expect_Close(fast.Rjac, general.Rjac, 1e-5f, c.Name + ": RJAC");
    // A shape 5 phase has no axial divergence: S_L and D_L get nothing from its points.
    if (ks::Shape_Of(c.Npr1) == ks::Peak_Shape::Pseudo_Voigt) {
      for (int i = 0; i < NPts; ++i)
        for (int s : {41, 42}) EXPECT_EQ(fast.Deriv[static_cast<std::size_t>(i * n + Ph(1, s).Number - 1)], 0.0f);
    }
  }
}

TEST_F(CwFastProfile, SmallDLTakesTheSecondKernelOptionForItsReflectionOnly) {
  // Phase 1 has an effective D_L of 0.5e-5, phase 2 one of 0.015: the pseudo-Voigt mode
  // computes phase 1 as the general routine does with D_L = 0 and leaves phase 2 as it is,
  // whatever the order in which the reflections come.
  const Pattern_Case c{"PV mode", 15, 7, 7, true};
  Build(c);
  Ph(1, ks::Phase_Slot::D_L).Value = 0.5e-5f;
  const Result pv = Run(&ks::Deriv_CW_PV);
  Ph(1, ks::Phase_Slot::D_L).Value = 0.0f;
  const Result general = Run(&ks::Deriv_CW);
  Expect_Close(pv.Yc, general.Yc, 1e-6f, "YC");
  Expect_Close(pv.Deriv, general.Deriv, 1e-5f, "DERIV");
  // The option does not stay with the context: the next point of phase 2 alone is as the
  // general routine's.
  Ph(1, ks::Phase_Slot::D_L).Value = 0.5e-5f;
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
  const float x = run.Reflections.REFS(5, ks::Refl_Col::Position, Pat) + 0.01f;
  (void)ks::Deriv_CW_PV(p, ctx, 1, x, 1, 4);  // phase 1: the option set
  const float y_pv = ks::Deriv_CW_PV(p, ctx, 1, x, 5, 8);
  EXPECT_FALSE(ctx.Shape.Args.KernelOpt);
  const float y_general = ks::Deriv_CW(p, ctx, 1, x, 5, 8);
  EXPECT_FLOAT_EQ(y_pv, y_general);
}

TEST_F(CwFastProfile, ShapesOutsideTheModeStopTheRun) {
  const Pattern_Case c{"general", 5, 6, 0};
  Build(c);
  ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
  ks::CW_Context_Type ctx;
  ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
  for (int r = 1; r <= NRefl; ++r) ks::Ycalc_CW(p, ctx, r);
  const float x = run.Reflections.REFS(1, ks::Refl_Col::Position, Pat);
  EXPECT_TRUE(ks::test::Stops([&] { ks::Deriv_CW_Fast(p, ctx, 1, x, 1, 4); }, " =>  Illegal profile function request"));
  run.Model.Phase_Pattern_Data(1, Pat).Items.Npr = ks::Shape_Of(5);
  p = ks::Load_CW_Pattern(run, Pat);
  EXPECT_TRUE(ks::test::Stops([&] { ks::Deriv_CW_PV(p, ctx, 1, x, 1, 4); }));
}

TEST_F(CwFastProfile, WidthsFixedTo1e10AreListedAsTheModeWritesThem) {
  const std::string out = (std::filesystem::temp_directory_path() / "ks_cw_fast_fix.out").string();
  struct Case {
    int Mode;
    std::string G, L;
  } cases[] = {
      {5, " => Square of FWHM(G) < 0 at 2theta:   22.197 for phase no.    1  Fixing to HG=1.0e-10",
       " => Lorentzian FWHM <0 at 2theta:   22.197 for phase no.    1  Fixing to HL=1.0e-10"},
      {15, " => Square of FWHM(G) < 0 at 2theta:   22.197 for phase no.    1 -> Fixing to HG=1.0e-10",
       " => Lorentzian FWHM < 0 at 2theta:   22.197 for phase no.    1 -> Fixing to HL=1.0e-10"},
      {0, " => Square of FWHM(G) < 0 at 2theta:    22.1974 for phase no.   1 -> Fixing to HG=1.0e-10",
       " => Lorentzian FWHM < 0 at 2theta:    22.1974 for phase no.   1 -> Fixing to HL=1.0e-10"},
  };
  for (const Case& c : cases) {
    Build({"negative widths", c.Mode, 7, 0});
    Ph(1, ks::Phase_Slot::W).Value = -1.0f;  // W
    Ph(1, ks::Phase_Slot::Y).Value = -1.0f;  // Y
    run.Profile_Work.CalcMode(Pat) = c.Mode;
    ASSERT_EQ(orvl::Open_Unit(7, out, orvl::Unit_Status::Replace, orvl::Unit_Action::Write), orvl::Iostat_OK);
    ks::CW_Pattern_Type p = ks::Load_CW_Pattern(run, Pat);
    ks::CW_Context_Type ctx;
    ks::Prepare_CW_Context(p, ctx, run.Limits.MaxOVERL);
    ks::Ycalc_CW(p, ctx, 1);
    orvl::Close_Unit(7);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, c.G + "\n" + c.L + "\n") << c.Mode;
    EXPECT_TRUE(ctx.Negative_HG && ctx.Negative_HL);
  }
  run.Profile_Work.CalcMode(Pat) = 0;
  std::filesystem::remove(out);
}

TEST(CwPointRoutine, ByCalculationMode) {
  EXPECT_EQ(ks::CW_Point_Routine(0), &ks::Deriv_CW);
  EXPECT_EQ(ks::CW_Point_Routine(1), &ks::Deriv_CW_Fast);
  EXPECT_EQ(ks::CW_Point_Routine(5), &ks::Deriv_CW_Fast);
  EXPECT_EQ(ks::CW_Point_Routine(3), &ks::Deriv_CW);
  EXPECT_EQ(ks::CW_Point_Routine(10), &ks::Deriv_CW_PV);
  EXPECT_EQ(ks::CW_Point_Routine(15), &ks::Deriv_CW_PV);
}

}  // namespace
