// Integrated intensities in the normal equations: derivatives against finite differences,
// observation groups, unobserved reflections, lambda/2 partners, weighting schemes, twin
// domains and the phases that take part.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/intensities/integrated_intensities.hpp"
#include "refinement/intensities/reflection_intensity_internal.hpp"
#include "refinement/intensities/tests/intensity_fixture.hpp"

namespace {

using ks::Run_Job;
using ks::Weight_Scheme;
using ks::Reflection_List;

using namespace intensity_test;

// Checks the normal equations of an intensity pass from outside: Run makes one pass, Calculated
// rebuilds the intensities from the FF and CORR it left in the store, and
// Check_Against_Finite_Differences shifts parameters to get a numerical Jacobian and compares VX
// and RJAC with it.
class IntensityCalculation : public Intensity_Store {
 protected:
  /// Scale of reflection code n as the test reads the model: Sc_n, or with twin domains Sc1
  /// times the fraction of domain n.
  float Scale_Of(std::int32_t n, bool twinned) {
    // The sign of a code does not matter for the scale, and code 0 reads the first one.
    n = std::max(std::abs(n), 1);
    if (!twinned)
      return run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale_Factors[static_cast<std::size_t>(n - 1)], 1).Value;
    // N domains store only N - 1 fractions, in the slots after the first scale; the last domain
    // takes the rest. With N = 3 and stored 0.3 and 0.2, domain 3 gets 1 - 0.3 - 0.2 = 0.5. With N
    // = 0 or 1 the loop does not run and the fraction is 1.
    const std::int32_t N = run.Model.Phase_Data_Set(1).Items.N_Domains;
    float f = 1.0f;
    for (std::int32_t i = 2; i <= N; ++i)
      f -= run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale_Factors[static_cast<std::size_t>(i - 1)], 1).Value;
    // Fraction n sits at index n, not n - 1, because index 0 holds the common scale.
    const float fn =
        n < N ? run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale_Factors[static_cast<std::size_t>(n)], 1).Value : f;
    return run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Value * fn;
  }
  /// Calculated intensity of each reflection from what the pass left: s (FF CORR + x FF' CORR').
  std::vector<double> Calculated(bool twinned) {
    std::vector<double> ic;
    std::int32_t m = 0;
    const float x = run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1).Value;
    for (std::int32_t i = 0; i < run.Reflections.NREF_INT(1, 1); ++i) {
      const std::int32_t r = Slot(static_cast<std::size_t>(i));
      double v = run.Reflections.FF(r, 1) * run.Reflections.CORR(r, 1);
      // Partner rows are numbered by the order of the flagged reflections, not by reflection
      // index, so m has to advance at every flag. If reflections 1 and 3 are flagged, they own
      // partners 1 and 2.
      if (run.Patterns.IWW(r, 1) != 0) {
        const std::int32_t r2 = Partner_Slot(++m);
        v += x * run.Reflections.FF(r2, 1) * run.Reflections.CORR(r2, 1);
      }
      // The scale multiplies the reflection and its lambda/2 partner alike, so it is applied after
      // the sum.
      ic.push_back(Scale_Of(run.Reflections.ICOD(r, 1), twinned) * v);
    }
    return ic;
  }
  // Clearing first makes VX and RJAC the result of this single pass instead of a running total
  // over the many passes a test makes.
  void Run(bool twinned) {
    Clear_Normal_Equations();
    twinned ? CALC_INT_INTENS_2(run, 1, run.Limits.MaxPARAM) : CALC_INT_INTENS(run, 1, run.Limits.MaxPARAM);
    ASSERT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
  }
  /// VX and RJAC of a pass with every reflection observed (sigma 1, unit weights) against
  /// the Jacobian of the calculated intensities by central differences.
  void Check_Against_Finite_Differences(const std::vector<Param_Slot_Type*>& params, bool twinned, float step) {
    // Parameter i gets number i + 1, which ties index i of the Jacobian to VX(i + 1) and to the
    // matching row of RJAC.
    for (std::size_t i = 0; i < params.size(); ++i) params[i]->Number = static_cast<std::int32_t>(i) + 1;
    Run(twinned);
    // VX is copied because the shifted passes below clear and refill it. The matrix is not copied:
    // rjac reads the live store.
    const std::vector<float> vx(run.Lsq.VX.Elements().begin(), run.Lsq.VX.Elements().end());
    const auto rjac = [&](std::int32_t i, std::int32_t j) { return run.Lsq.RJAC(i, j); };
    std::vector<std::vector<double>> J(params.size());
    // The intensities must be taken now, while the store still holds the pass with unshifted
    // parameters.
    const std::vector<double> ic = Calculated(twinned);
    for (std::size_t i = 0; i < params.size(); ++i) {
      // The step is relative for large values and absolute below 1: with step 0.001, a value of 4
      // moves by 0.004 and a value of 0.12 by 0.001.
      const float v = params[i]->Value, h = step * std::max(1.0f, std::fabs(v));
      const float v_up = v + h, v_down = v - h;
      params[i]->Value = v_up;
      Run(twinned);
      const auto up = Calculated(twinned);
      params[i]->Value = v_down;
      Run(twinned);
      const auto down = Calculated(twinned);
      params[i]->Value = v;
      const double dh = double{v_up} - double{v_down};  // the step as the floats took it
      for (std::size_t r = 0; r < up.size(); ++r) J[i].push_back((up[r] - down[r]) / dh);
    }
    // The last shifted pass left its own matrix in the store. This pass at the restored values is
    // needed before rjac is read below.
    Run(twinned);
    for (std::size_t i = 0; i < params.size(); ++i) {
      double expected_vx = 0.0, scale = 0.0;
      for (std::size_t r = 0; r < ic.size(); ++r) {
        // With unit weights VX is the sum of (Fo - Ic) dIc/dp. The sum of absolute terms sets the
        // tolerance, so that cancelling contributions do not make it unreasonably tight.
        expected_vx += (run.Reflections.FOBS(Slot(r), 1) - ic[r]) * J[i][r];
        scale += std::fabs((run.Reflections.FOBS(Slot(r), 1) - ic[r]) * J[i][r]);
      }
      EXPECT_NEAR(vx[i], expected_vx, 2e-3 * scale + 1e-5) << "parameter " << i + 1;
      // The loop starts at i, so the diagonal and the upper triangle of RJAC are compared.
      for (std::size_t j = i; j < params.size(); ++j) {
        double expected = 0.0, size = 0.0;
        for (std::size_t r = 0; r < ic.size(); ++r) {
          expected += J[i][r] * J[j][r];
          size += std::fabs(J[i][r] * J[j][r]);
        }
        EXPECT_NEAR(rjac(static_cast<std::int32_t>(i) + 1, static_cast<std::int32_t>(j) + 1), expected,
                    2e-3 * size + 1e-5)
            << "parameters " << i + 1 << ", " << j + 1;
      }
    }
  }
};

TEST_F(IntensityCalculation, DerivativesAgreeWithFiniteDifferences) {
  // Each entry lists indices, Fo, sigma, the reflection code and the lambda/2 flag. Codes 1 and 2
  // select different scales, and flagged entries are mixed with an unflagged one, so the partner
  // numbering is tested too.
  Store_Reflections({{{1, 2, 3}, 9.0f, 1.0f, 1, 1},
                     {{2, 1, 1}, 3.0f, 1.0f, 2, 0},
                     {{0, 3, 2}, 5.0f, 1.0f, 1, 1},
                     {{3, 1, 4}, 1.0f, 1.0f, 2, 1}});
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1).Value = 1.3f;  // Sc2
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1).Value = 0.12f;
  Check_Against_Finite_Differences(
      {&run.Model.ATOM_PARAMS(1, ks::Atom_Slot::X), &run.Model.ATOM_PARAMS(2, ks::Atom_Slot::Z),
       &run.Model.ATOM_PARAMS(2, ks::Atom_Slot::Biso), &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1)},
      false, 1e-3f);
  // With extinction the scale, lambda/2 and extinction terms stay exact. (The structural
  // terms take the factor y as fixed: they leave out the dependence of y on F^2.)
  for (Param_Slot_Type* p : {&run.Model.ATOM_PARAMS(1, ks::Atom_Slot::X), &run.Model.ATOM_PARAMS(2, ks::Atom_Slot::Z),
                             &run.Model.ATOM_PARAMS(2, ks::Atom_Slot::Biso)})
    p->Number = 0;
  // The structural parameters were set to number 0 above because the next check numbers its own
  // list from 1; numbers left from the first check would be shared by two parameters.
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 1;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1).Value = 4.0f;
  Check_Against_Finite_Differences(
      {&run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1), &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1)},
      false, 1e-3f);
  // Confirms that extinction was strong enough to matter. With a factor of 1 the second check
  // would only repeat the first without extinction.
  EXPECT_LT(run.Reflections.CORR(Slot(0), 1), 0.99f);
}

TEST_F(IntensityCalculation, TwinFractionDerivativesAgreeWithFiniteDifferences) {
  run.Model.Phase_Data_Set(1).Items.N_Domains = 3;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1).Value = 0.3f;  // f1
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::U, 1).Value = 0.2f;    // f2; f3 = 0.5
  // The two reflections of domain 3 use the remainder 1 - f1 - f2, so their intensity falls with
  // both stored fractions. This tests the derivatives of -1 that a domain without a slot of its
  // own brings in.
  Store_Reflections({{{1, 2, 3}, 9.0f, 1.0f, 1, 0},
                     {{2, 1, 1}, 3.0f, 1.0f, 2, 1},
                     {{0, 3, 2}, 5.0f, 1.0f, 3, 0},
                     {{3, 1, 4}, 1.0f, 1.0f, 3, 1}});
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1).Value = 0.05f;
  Check_Against_Finite_Differences(
      {&run.Model.ATOM_PARAMS(1, ks::Atom_Slot::Y), &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1), &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::U, 1)},
      true, 1e-3f);
  // Number 1 goes to the common scale in the second check, so the coordinate has to give it up.
  run.Model.ATOM_PARAMS(1, ks::Atom_Slot::Y).Number = 0;
  // Becker-Coppens extinction with a Lorentzian mosaic on every entry and partner slot.
  run.Model.Phase_Data_Set(1).Items.Ext_Model = 3;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1).Value = 1.5f;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1 + 1, 1).Value = 0.6f;
  for (std::int32_t r = 1; r <= Max_Reflections; ++r) {
    run.Reflections.REFS(r, Refl_Col::Extinction_Factor, 1) = 0.4f;
    run.Reflections.REFS(r, Refl_Col::Extinction_A, 1) = 0.2f;
    run.Reflections.REFS(r, Refl_Col::Extinction_B, 1) = 0.5f;
  }
  Check_Against_Finite_Differences(
      {&run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1), &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Bov, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::U, 1), &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1, 1),
       &run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Ext1 + 1, 1)},
      true, 1e-3f);
  EXPECT_LT(run.Reflections.CORR(Slot(0), 1), 0.99f);
}

TEST_F(IntensityCalculation, PartnerEntriesFormOneObservationAndUnobservedOnesAreDropped) {
  // Two entries with negative Fo, then the observed one: one observation of their sum.
  Store_Reflections({{{1, 2, 3}, -1.0f}, {{2, 1, 1}, -1.0f}, {{0, 3, 2}, 40.0f}, {{3, 1, 4}, 0.5f, 1.0f}});
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmub = 2.0f;  // the last is below 2 sigma: not observed
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Number = 1;
  Run(false);
  double sum_ff = 0.0;
  for (std::size_t i = 0; i < 3; ++i) sum_ff += run.Reflections.FF(Slot(i), 1) * run.Reflections.CORR(Slot(i), 1);
  // The scale is 2, so Ic = 2 S with S the sum over the three entries, and dIc/dscale = S. As one
  // observation they give RJAC = S^2; taken separately they would give the smaller sum of the
  // squares.
  const double ic = 2.0 * sum_ff;
  EXPECT_NEAR(run.Lsq.VX(1), (40.0 - ic) * sum_ff, 1e-4 * std::fabs((40.0 - ic) * sum_ff));
  EXPECT_NEAR(run.Lsq.RJAC(1, 1), sum_ff * sum_ff, 1e-4 * sum_ff * sum_ff);
  // An unobserved reflection (0 <= Fo < n sigma) also drops what was carried into it.
  Store_Reflections({{{1, 2, 3}, -1.0f}, {{2, 1, 1}, 1.0f}});
  Run(false);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
  EXPECT_EQ(run.Lsq.RJAC(1, 1), 0.0f);
}

TEST_F(IntensityCalculation, ExcludedReflectionsAndTheLambdaHalfSwitch) {
  Store_Reflections({{{1, 2, 3}, 5.0f, 1.0f, 0, 1}, {{2, 1, 1}, 5.0f, 1.0f, 1, 1}});
  // Values no pass would leave here mark the rows: the excluded reflection must be reset to FF = 0
  // and CORR = 1, while an untouched partner keeps its -7.
  run.Reflections.FF(Slot(0), 1) = 7.0f;
  run.Reflections.CORR(Slot(0), 1) = 7.0f;
  run.Reflections.FF(Partner_Slot(1), 1) = -7.0f;
  // A fraction of 0.00005 that is not refined: no partner at all.
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1).Value = 0.00005f;
  Run(false);
  EXPECT_EQ(run.Reflections.FF(Slot(0), 1), 0.0f);
  EXPECT_EQ(run.Reflections.CORR(Slot(0), 1), 1.0f);
  EXPECT_EQ(run.Reflections.FF(Partner_Slot(1), 1), -7.0f);
  // Refined, even at 0: the partners are computed, for the excluded reflection too.
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::X_Lambda_Half, 1) = {0.0f, 1.0f, 3};
  Run(false);
  EXPECT_GT(run.Reflections.FF(Partner_Slot(1), 1), 0.0f);
  // The excluded first reflection still owns partner 1, so the partner of the second one is in
  // slot 2.
  EXPECT_GT(run.Reflections.FF(Partner_Slot(2), 1), 0.0f);
  EXPECT_EQ(run.Reflections.FF(Slot(0), 1), 0.0f);
}

TEST_F(IntensityCalculation, WeightingSchemes) {
  Store_Reflections({{{1, 2, 3}, 20.0f, 2.0f}});
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Number = 1;
  // The factor 0.5 and the pattern weight 3 multiply every weight below; the variance only depends
  // on the scheme and on Rmuc.
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmua = 0.5f;
  run.Model.Pattern_Data_Set(1).Items.W_PAT = 3.0f;
  run.Reflections.INT_FILE_DATA(1, 1).Mean_Variance = 6.0f;
  run.Reflections.INT_FILE_DATA(1, 1).Variance_Factor = 1.5f;
  const std::int32_t r = Slot(0);
  struct Case {
    std::int32_t Iwg;
    float c;
    float Rmuc;
  };
  for (const Case& k : {Case{0, 0.0f, 0.0f}, Case{1, 0.0f, 0.0f}, Case{2, 0.0f, 0.0f}, Case{3, 0.0f, 0.0f},
                        Case{3, -2.0f, 0.0f}, Case{3, 2.0f, 1.0f}, Case{7, 0.0f, 1.0f}}) {
    run.Model.Pattern_Data_Set(1).Items.Iwg = static_cast<Weight_Scheme>(k.Iwg);
    run.Model.Phase_Pattern_Data(1, 1).Items.Rmuc = k.Rmuc;
    run.Patterns.WGHT(1).Coefficients = {0.1f, 0.4f, k.c, 0.2f, 0.3f, 0.25f};
    run.Reflections.REFS(r, Refl_Col::Stl, 1) = 0.5f;
    Run(false);
    // The scale is 2, so Ic = 2 w, and w is also the derivative of Ic with respect to the scale,
    // which is why it appears as a factor in the expected VX.
    const double w = run.Reflections.FF(r, 1) * run.Reflections.CORR(r, 1), ic = 2.0 * w, fo = 20.0, sig = 2.0, S = 0.5;
    double V = sig * sig, q = 1.0;
    // This scheme ignores the reflection's own sigma and takes the mean variance of the data file,
    // 6.
    if (static_cast<Weight_Scheme>(k.Iwg) == Weight_Scheme::Calculated) V = 6.0;
    // Despite its name the scheme does not give weight 1: the variance is sigma^2 plus a term that
    // grows with the square of the mix (2 Ic + Fo) / 3.
    if (static_cast<Weight_Scheme>(k.Iwg) == Weight_Scheme::Unit) V = sig * sig + 0.01 * std::pow((2 * ic + fo) / 3, 2);
    if (static_cast<Weight_Scheme>(k.Iwg) == Weight_Scheme::Function) {
      // The coefficients are used in array order: 0.1 and 0.4 for the terms in p^2 and p, the
      // third for q, 0.2 as a constant, 0.3 with S, and 0.25 as the share of Fo in p.
      const double p = 0.25 * fo + 0.75 * ic;
      V = sig * sig + std::pow(0.1 * p, 2) + 0.4 * p + 0.2 + 0.3 * S;
      // The sign of the third coefficient picks the form. At S = 0.5, -2 gives q = 1 - exp(-0.5) =
      // 0.39, which favours high angles, and +2 gives exp(0.5) = 1.65. Within 1e-4 of 0, q stays
      // 1.
      if (k.c < -1e-4) q = 1.0 - std::exp(-2.0 * S * S);
      if (k.c > 1e-4) q = std::exp(2.0 * S * S);
    }
    // The variance factor of the file applies only when Rmuc is switched on, and after the scheme:
    // a variance of 4 becomes 6.
    if (k.Rmuc > 0.9f) V *= 1.5;
    const double expected = (fo - ic) * w * q * 0.5 * 3.0 / V;
    EXPECT_NEAR(run.Lsq.VX(1), expected, 1e-5 * std::fabs(expected)) << k.Iwg << " " << k.c;
  }
  // The twinned variant leaves out the pattern weight.
  run.Model.Pattern_Data_Set(1).Items.Iwg = Weight_Scheme::Variance;
  run.Model.Phase_Pattern_Data(1, 1).Items.Rmuc = 0.0f;
  // A phase without domains counts as one domain of fraction 1.
  for (std::int32_t domains : {1, 0}) {
    run.Model.Phase_Data_Set(1).Items.N_Domains = domains;
    Run(true);
    const double w = run.Reflections.FF(r, 1) * run.Reflections.CORR(r, 1);
    EXPECT_NEAR(run.Lsq.VX(1), (20.0 - 2.0 * w) * w * 0.5 / 4.0, 1e-5 * w * w) << domains;
  }
}

TEST_F(IntensityCalculation, OnlyIntegratedIntensityPhasesTakePart) {
  Store_Reflections({{{1, 2, 3}, 20.0f}});
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1).Number = 1;
  run.Model.Phase_Pattern_Data(1, 1).Items.Irf = Reflection_List::File_Intensities;
  // The negative marker shows whether the phase was skipped. It survives the first pass, and once
  // the job is Single_Crystal the same phase is computed and the marker overwritten.
  run.Reflections.FF(Slot(0), 1) = -3.0f;
  Run(false);
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
  EXPECT_EQ(run.Reflections.FF(Slot(0), 1), -3.0f);
  run.Model.RUN_ITEMS.Cry = Run_Job::Single_Crystal;
  Run(false);
  EXPECT_GT(run.Reflections.FF(Slot(0), 1), 0.0f);
}

// Replaces the flipping-ratio routine with fixed results. It fills CORR itself, as the pass
// expects the routine to supply the extinction factor along with the ratio.
void Fake_Flipping_Ratio(const Sf_Records_Type&, const Sf_Reflection_Call_Type& c, float& r) {
  ks::Run_Type& run = ks::test::Test_Run();
  r = 1.25f;
  run.Reflections.CORR(c.Reflection, c.Pattern) = 0.5f;
}

TEST_F(IntensityCalculation, FlippingRatiosTakeScaleOneAndNoExtinction) {
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(10);
  run.Reflections.INT_FILE_DATA(1, 1).Itypdata = 2;
  intensity_detail::Intensity_Routines(run.Intensities).Flipr = Fake_Flipping_Ratio;
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Scale, 1) = {3.0f, 1.0f, 1};
  // Fo = 1 differs from the ratio 1.25, so a scale derivative that slipped in would leave a
  // nonzero VX(1).
  Store_Reflections({{{1, 2, 3}, 1.0f, 0.1f}});
  Run(false);
  const std::int32_t r = Slot(0);
  EXPECT_EQ(run.Reflections.FF(r, 1), 1.25f);
  EXPECT_EQ(run.Reflections.CORR(r, 1), 0.5f);
  // Scale 1 and the scale not derived: Ic = 1.25 (the ratio carries its own extinction),
  // no term for parameter 1.
  EXPECT_EQ(run.Lsq.VX(1), 0.0f);
}

TEST_F(IntensityCalculation, RefusalOfAStructureFactorEndsThePass) {
  // A structure factor that refuses stands in for one that is not built.
  run.Model.Phase_Data_Set(1).Items.Jbt = ks::Kind_Of(-6);
  intensity_detail::Intensity_Routines(run.Intensities).Mag_Modes = [](const Sf_Records_Type& r, const Sf_Reflection_Call_Type&,
                                                           const Magnetic_Domain_Call_Type&, float& n, float& m) {
    n = m = 0.0f;
    r.Structure_Factors.Structure_Factor_Error = true;
    r.Structure_Factors.Structure_Factor_Error_Text = " Magnetic symmetry-mode structure factors are not available in this build";
  };
  Store_Reflections({{{1, 2, 3}, 1.0f}});
  // The pass is called directly because Run asserts that no error is set, and here the error is
  // the expected result.
  CALC_INT_INTENS(run, 1, run.Limits.MaxPARAM);
  // The built-in routines must be back before the second pass, which checks that the same phase
  // kind then goes through without an error.
  intensity_detail::Intensity_Routines(run.Intensities) = intensity_detail::Built_In_Intensity_Routines();
  EXPECT_TRUE(run.Intensities.Intensities_Error);
  EXPECT_NE(run.Intensities.Intensities_Error_Text.find("Magnetic symmetry-mode structure factors"), std::string::npos);
  // The built routine computes the phase (without atoms: no intensity) and refuses nothing.
  Clear_Intensities_Error(run.Intensities);
  CALC_INT_INTENS(run, 1, run.Limits.MaxPARAM);
  EXPECT_FALSE(run.Intensities.Intensities_Error) << run.Intensities.Intensities_Error_Text;
}

}  // namespace
