// Tests of the non-resonant calculated pattern: a resonant pattern whose reference holds the
// squared structure factors of the same structure without anomalous scattering (f' = f'' =
// 0) must give what the cycle's own point loop gives for the resonant pattern with those
// structure factors, and for Gaussian peaks what a plain double-precision sum gives; then
// the matching window of the reference list, an empty reference, and the peak positions of
// time-of-flight patterns.
#include <cmath>
#include <complex>
#include <vector>

#include "refinement/dims/kestrane_params.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/profile/cw_profile.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/tests/results_test_support.hpp"

namespace ks {
namespace {

using results_test::Pack;

constexpr int Npts = 400;
constexpr float Thmin = 10.0f, Step = 0.02f, Fwhm = 0.15f, Lp = 1.7f, Corr = 1.1f, Scale = 2.0f;

struct Refl {
  int h, k, l;
  float pos;
};
const std::vector<Refl> Reflections = {{1, 0, 0, 12.0f}, {1, 1, 0, 13.5f}, {1, 1, 1, 14.0f}, {2, 0, 0, 16.0f}};

/// |F|^2 of a two-atom cubic structure (A at 0 0 0, B at 1/2 1/2 1/2) with form factors fa
/// and fb, complex so that the anomalous terms can enter.
float F2(const Refl& r, std::complex<double> fa, std::complex<double> fb) {
  const std::complex<double> f = fa + fb * std::exp(std::complex<double>(0.0, M_PI * (r.h + r.k + r.l)));
  return static_cast<float>(std::norm(f));
}

class Nonresonant : public results_test::Store_Test {
 protected:
  void SetUp() override {
    Store_Test::SetUp();
    run.Limits.MaxPOINT = 500;
    run.Limits.MaxREFLX = 200;
    run.Model.NPATTERNS = 2;
    ALLOCATE_WORK_ARRAYS(ks::test::Test_Run().Limits, ks::test::Test_Run().Model, ks::test::Test_Run().Patterns, ks::test::Test_Run().Reflections, ks::test::Test_Run().Profile_Work, ks::test::Test_Run().Lsq);
    for (int p = 1; p <= 2; ++p) {
      run.Model.Pattern_Data_Set(p) = Pattern_Data_Type{};
      for (int s = 1; s <= NGL; ++s) run.Model.GLOBAL_PARAMS(s, p) = Param_Slot_Type{};
      auto& it = run.Model.Pattern_Data_Set(p).Items;
      it.NPTS = Npts;
      it.Wdt = 8.0f;
      it.AsyLim = 15.0f;
      it.Lambda1 = 1.54f;
      it.Thmin = Thmin;
      it.Step = Step;
      for (int g = 1; g <= NPHT; ++g) {
        run.Model.Phase_Pattern_Data(g, p).Items = Phase_Pattern_Items_Type{};
        for (int s = 1; s <= MPAR; ++s) run.Model.PHASE_PARAMS(g, s, p) = Param_Slot_Type{};
      }
      run.Model.Phase_Pattern_Data(1, p).Items.Contribution = 1;
      run.Model.PHASE_PARAMS(1, Phase_Slot::Scale, p).Value = Scale;
      for (int i = 1; i <= Npts; ++i) run.Patterns.TXV(i, p) = Thmin + Step * static_cast<float>(i - 1);
    }
    run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.03f;
    // The resonant pattern: its own list, with the structure factors of f' and f''.
    const std::complex<double> fa(20.0, 0.0), fb(8.0, 0.0), anomalous(-4.0, 3.5);
    run.Reflections.NREF(1, 1) = static_cast<std::int32_t>(Reflections.size());
    for (std::size_t n = 0; n < Reflections.size(); ++n) {
      const int k = static_cast<int>(n) + 1;
      const Refl& r = Reflections[n];
      run.Reflections.IREFS(k, 1) = Pack(r.h, r.k, r.l, 0, 1);
      run.Reflections.REFS(k, Refl_Col::Fwhm, 1) = Fwhm;
      run.Reflections.REFS(k, Refl_Col::Position, 1) = r.pos;
      run.Reflections.REFS(k, Refl_Col::Geometric_Factor, 1) = Lp;
      run.Reflections.REFS(k, Refl_Col::D_Spacing, 1) = 2.0f;
      run.Reflections.CORR(k, 1) = Corr;
      run.Reflections.FF(k, 1) = F2(r, fa + anomalous, fb);
      Resonant_F2.push_back(run.Reflections.FF(k, 1));
      Plain_F2.push_back(F2(r, fa, fb));
    }
    // The reference: an extra reflection first, then the same reflections with f' = f'' = 0.
    run.Reflections.NREF(1, 2) = run.Reflections.NREF(1, 1) + 1;
    run.Reflections.IREFS(1, 2) = Pack(3, 3, 3, 0, 1);
    run.Reflections.FF(1, 2) = 999.0f;
    for (std::size_t n = 0; n < Reflections.size(); ++n) {
      run.Reflections.IREFS(static_cast<int>(n) + 2, 2) = run.Reflections.IREFS(static_cast<int>(n) + 1, 1);
      run.Reflections.FF(static_cast<int>(n) + 2, 2) = Plain_F2[n];
    }
    for (int i = 1; i <= Npts; ++i) run.Profile_Work.KR(i, 1) = 1 + std::int64_t{run.Limits.MaxREFLX} * run.Reflections.NREF(1, 1);
  }
  /// The resonant pattern computed by the cycle's point loop with the structure factors of
  /// the reference in place of its own.
  std::vector<float> Cycle_Path(Run_Type& run) {
    for (int k = 1; k <= run.Reflections.NREF(1, 1); ++k) run.Reflections.FF(k, 1) = Plain_F2[static_cast<std::size_t>(k - 1)];
    const CW_Pattern_Type cw = Load_CW_Pattern(run, 1);
    CW_Context_Type ctx;
    Prepare_CW_Context(cw, ctx, 10);
    for (int k = 1; k <= run.Reflections.NREF(1, 1); ++k)
      ctx.Ring.Data[static_cast<std::size_t>(ctx.Ring.Slot(k))] = CW_Stored_Slot(cw, k);
    std::vector<float> y;
    for (int i = 1; i <= Npts; ++i) y.push_back(Deriv_CW(cw, ctx, i, run.Patterns.TXV(i, 1), 1, run.Reflections.NREF(1, 1)));
    for (int k = 1; k <= run.Reflections.NREF(1, 1); ++k) run.Reflections.FF(k, 1) = Resonant_F2[static_cast<std::size_t>(k - 1)];
    return y;
  }
  std::vector<float> Nonresonant_Out() {
    std::vector<float> out(Npts, -1.0f);
    NONRESONANT_PATTERN(run, 1, 2, out);
    return out;
  }
  std::vector<float> Resonant_F2, Plain_F2;
};

TEST_F(Nonresonant, EqualsTheCyclePathWithTheNonResonantStructureFactors) {
  struct Shape {
    int npr;
    float x, shape1, z, asy1;
  };
  // Gaussian, and pseudo-Voigt with the strain mixing term and asymmetry below AsyLim.
  for (const Shape s : {Shape{0, 0.0f, 0.0f, 0.0f, 0.0f}, Shape{5, 0.004f, 0.35f, 0.2f, 0.03f}}) {
    for (int p = 1; p <= 2; ++p) run.Model.Phase_Pattern_Data(1, p).Items.Npr = Shape_Of(s.npr);
    run.Model.PHASE_PARAMS(1, Phase_Slot::X, 1).Value = s.x;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Shape1, 1).Value = s.shape1;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Strain_Lorentzian, 1).Value = s.z;
    run.Model.PHASE_PARAMS(1, Phase_Slot::Asy1, 1).Value = s.asy1;
    const std::vector<float> out = Nonresonant_Out(), cycle = Cycle_Path(run);
    float top = 0.0f;
    for (int i = 0; i < Npts; ++i) {
      EXPECT_NEAR(out[static_cast<std::size_t>(i)], cycle[static_cast<std::size_t>(i)],
                  1e-5f * std::max(1.0f, cycle[static_cast<std::size_t>(i)]))
          << "Npr " << s.npr << " point " << i + 1;
      top = std::max(top, out[static_cast<std::size_t>(i)]);
    }
    EXPECT_GT(top, 100.0f);
    if (Shape_Of(s.npr) != Peak_Shape::Gaussian) continue;
    // Gaussian peaks, summed here in double precision.
    const double ln2 = std::log(2.0);
    for (int i = 1; i <= Npts; ++i) {
      double y = 0.0;
      for (std::size_t n = 0; n < Reflections.size(); ++n) {
        const double d = run.Patterns.TXV(i, 1) - (Reflections[n].pos + 0.03);
        if (d * d > 64.0 * Fwhm * Fwhm) continue;
        y += Scale * Lp * Corr * Plain_F2[n] * 2.0 / Fwhm * std::sqrt(ln2 / M_PI) *
             std::exp(-4.0 * ln2 * d * d / (Fwhm * Fwhm));
      }
      // Single-precision abscissae near 15 degrees move a Gaussian of this width by up to 3e-4.
      EXPECT_NEAR(out[static_cast<std::size_t>(i - 1)], y, 3e-4 * std::max(1.0, y)) << "point " << i;
    }
  }
}

TEST_F(Nonresonant, AReferenceFarBeforeThePreviousMatchIsNotFoundAndAnEmptyReferenceGivesZero) {
  // Reference order: reflection 2 of p first, seven others, then reflection 1 of p: after
  // reflection 1 is matched at entry 9, the search starts at entry 4 and misses entry 1.
  run.Reflections.NREF(1, 1) = 2;
  for (int i = 1; i <= Npts; ++i) run.Profile_Work.KR(i, 1) = 1 + std::int64_t{run.Limits.MaxREFLX} * 2;
  run.Reflections.NREF(1, 2) = 9;
  run.Reflections.IREFS(1, 2) = run.Reflections.IREFS(2, 1);
  for (int j = 2; j <= 8; ++j) run.Reflections.IREFS(j, 2) = Pack(5, j, 0, 0, 1);
  run.Reflections.IREFS(9, 2) = run.Reflections.IREFS(1, 1);
  run.Reflections.FF(1, 2) = 100.0f;
  run.Reflections.FF(9, 2) = 100.0f;
  const std::vector<float> out = Nonresonant_Out();
  const auto at = [&](float x) { return out[static_cast<std::size_t>(std::lround((x - Thmin) / Step))]; };
  EXPECT_GT(at(12.03f), 100.0f);    // reflection 1 found
  EXPECT_EQ(at(13.53f), 0.0f);      // reflection 2 missed
  run.Reflections.NREF(1, 2) = 0;
  for (float v : Nonresonant_Out()) EXPECT_EQ(v, 0.0f);
}

TEST_F(Nonresonant, TimeOfFlightPeaksMoveWithTheCalibrationUnlessTheZeroIsBuiltIn) {
  // One back-to-back peak at TOF 10200 on a grid of 1 microsecond.
  run.Reflections.NREF(1, 1) = 1;
  for (int p = 1; p <= 2; ++p) {
    auto& it = run.Model.Pattern_Data_Set(p).Items;
    it.Uni = X_Unit::Time_Of_Flight;
    it.AsyLim = 0.0f;
    it.Wdt = 10.0f;
    run.Model.Phase_Pattern_Data(1, p).Items.Npr = Shape_Of(9);
  }
  for (int i = 1; i <= Npts; ++i) {
    run.Patterns.TXV(i, 1) = 10000.0f + static_cast<float>(i - 1);
    run.Profile_Work.KR(i, 1) = 1 + std::int64_t{run.Limits.MaxREFLX};
  }
  run.Reflections.REFS(1, Refl_Col::Fwhm, 1) = 10.0f;
  run.Reflections.REFS(1, Refl_Col::Position, 1) = 10200.0f;
  run.Reflections.REFS(1, Refl_Col::D_Spacing, 1) = 2.0f;
  run.Reflections.REFS(1, Refl_Col::Tof_Alpha, 1) = 0.1f;
  run.Reflections.REFS(1, Refl_Col::Tof_Beta, 1) = 0.05f;
  run.Profile_Work.GAM(1, 1) = 0.0f;
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 0.0f;
  auto& it = run.Model.Pattern_Data_Set(1).Items;
  it.Npr = Shape_Of(9);
  it.Dtt2_Total = 0.0f;
  const std::vector<float> base = Nonresonant_Out();
  it.Dtt2_Total = 3.0f / 4.0f;  // shifts the peak by 3 points (d = 2)
  const std::vector<float> moved = Nonresonant_Out();
  float top = 0.0f;
  for (int i = 3; i < Npts; ++i) {
    EXPECT_NEAR(moved[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(i - 3)], 1e-4f) << i;
    top = std::max(top, base[static_cast<std::size_t>(i)]);
  }
  EXPECT_GT(top, 1.0f);
  // With the pattern's profile 10 the peak lies at its stored position whatever the zero.
  it.Npr = Shape_Of(10);
  run.Model.GLOBAL_PARAMS(Global_Slot::Zero, 1).Value = 7.0f;
  const std::vector<float> fixed = Nonresonant_Out();
  for (int i = 0; i < Npts; ++i) EXPECT_FLOAT_EQ(fixed[static_cast<std::size_t>(i)], base[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace ks
