// Strain, size broadening and peak shift: the models' values on known reflections, the
// condition lines (also those that would divide by zero), and every analytic coefficient
// derivative against a central finite difference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "library/metrics/cell_metrics.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/model_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/tests/run_fixture.hpp"
#include "refinement/profile/broadening.hpp"

namespace {

using ks::Size_Strain;

using ks::Broadening_Reflection_Type;
using ks::Model_Derivs_Type;
using ks::Phase_Settings_Type;

// Only the diagonal of Metric is filled, with 1/a^2, since the reciprocal axes of a cubic cell are
// perpendicular. With a = 4 each entry is 0.0625.
Phase_Settings_Type Cubic(float a = 1.0f) {
  Phase_Settings_Type ph;
  orvl::Set_Cell_Metrics({a, a, a}, {90, 90, 90}, ph.Cell);
  ph.Cell_Par = {a, a, a, 90, 90, 90};
  for (int i = 0; i < 3; ++i) ph.Metric[i][i] = 1.0f / (a * a);
  return ph;
}

// The fourth member is q, the squared reciprocal length, worked out here and not from the phase.
// The edge `a` must therefore be the one given to Cubic: Refl(3, 2, 1, 4) gives 14/16 = 0.875. The
// last two members stay zero.
Broadening_Reflection_Type Refl(float h, float k, float l, float a = 1.0f) {
  return {h, k, l, (h * h + k * k + l * l) / (a * a), 0, 0.0f};
}

// Passed to Strain_Value as its factor, so that expected strains read as multiples of it. The last
// test shows STRAIN reaching the same number on its own from a factor argument of 1.
constexpr float F0 = 0.00018203743f;

TEST(Broadening, Cos2ToAnAxisIsMeasuredInTheMetricGiven) {
  // A monoclinic cell (unique axis b) as read, and the same cell grown by 1 % as a cycle
  // might refine it: the angles between reciprocal vectors do not change.
  orvl::Cell_Type cell;
  orvl::Set_Cell_Metrics({5.1f, 6.3f, 7.2f}, {90, 101.5f, 90}, cell);
  std::array<std::array<float, 3>, 3> g{};
  // Upper triangle only, with the off-diagonal terms doubled: q is then one sum over i <= j, and
  // the cross term of h and l is counted once. The cases below use the undoubled cell.GR for their
  // cosine.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) g[i][j] = static_cast<float>((i == j ? 1.0 : 2.0) * cell.GR[i][j]);
  struct Case {
    std::array<float, 3> x, u;
    float cos2;
  };
  const float a = static_cast<float>(cell.GR[0][0]), c = static_cast<float>(cell.GR[2][2]),
              ac = static_cast<float>(cell.GR[0][2]);
  // Parallel vectors give 1, a* and b* of a monoclinic cell give 0, and a* with c* gives the
  // squared cosine of their angle, about 0.040 for beta = 101.5.
  for (const Case& k : {Case{{2, 1, 3}, {4, 2, 6}, 1.0f}, Case{{1, 0, 0}, {0, 1, 0}, 0.0f},
                        Case{{1, 0, 0}, {0, 0, 1}, ac * ac / (a * c)}})
    for (const float grow : {1.0f, 1.0f / (1.01f * 1.01f)}) {
      std::array<std::array<float, 3>, 3> gg = g;
      for (auto& row : gg)
        for (float& e : row) e *= grow;
      // q has to come from the scaled metric as well. The factor then cancels between the squared
      // dot product and the two squared lengths; a length taken from the unscaled metric would
      // shift the result by about 2 %.
      const float q = ks::Reciprocal_Dot(gg, k.x, k.x);
      EXPECT_NEAR(ks::Cos2_To_Axis(gg, k.x, q, k.u), k.cos2, 2e-6f) << k.x[0] << k.x[1] << k.x[2] << " " << grow;
    }
}

TEST(Broadening, ZeroModelsGiveZero) {
  Phase_Settings_Type ph = Cubic();
  std::array<float, 15> c{};
  c.fill(1.0f);
  Model_Derivs_Type d;
  // Filled with a non-zero value so that the zeros checked below prove that the routine clears the
  // vector even when no model is active.
  d.fill(7.0f);
  EXPECT_EQ(ks::Strain_Value(ph, c, F0, Refl(1, 2, 3), &d), 0.0f);
  for (float v : d) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(ks::Size_Value(ph, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0.05f, Refl(1, 2, 3), &d), 0.0f);
  EXPECT_EQ(ks::Shift_Value(ph, 1.0f, {}, 0.1f, 0.5f, Refl(1, 2, 3), &d), 0.0f);
  // Unit Q, S give factor 0; model 9 of the strain does not apply it.
  EXPECT_EQ(ks::Strain_Factor(ks::X_Unit::Q_Value, 1.0f), 0.0f);
  ks::Set_Strain_Model(ph, 9);
  // The factor passed is 0, so a model that multiplied by it would return 0. At (100) one of the
  // four coefficients contributes, hence 1.
  EXPECT_FLOAT_EQ(ks::Strain_Value(ph, c, 0.0f, Refl(1, 0, 0), &d), 1.0f + 0.0f + 0.0f + 0.0f);
}

TEST(Broadening, QuarticFormOfCubicStrain) {
  Phase_Settings_Type ph = Cubic();
  ph.Str = Size_Strain::Laue_Strain;
  ks::Set_Strain_Model(ph, 14);
  std::array<float, 15> c{};
  c[0] = 1.0f;
  EXPECT_FLOAT_EQ(ks::Strain_Value(ph, c, F0, Refl(1, 0, 0), nullptr), F0);
  c = {};
  c[1] = 1.0f;
  // The second coefficient's term is 1 at (110), where q = 2. Dividing the quartic form by q^2
  // gives F0/4; at (100) above, q = 1 hides that division.
  EXPECT_FLOAT_EQ(ks::Strain_Value(ph, c, F0, Refl(1, 1, 0), nullptr), F0 / 4);
}

TEST(Broadening, HarmonicStrainWithOnlyK00) {
  Phase_Settings_Type ph = Cubic(4.0f);
  ph.Str = Size_Strain::Harmonic_Strain;
  ks::Set_Strain_Model(ph, 14);
  std::array<float, 15> c{};
  c[0] = 1.0f;
  Model_Derivs_Type d;
  for (auto r : {Refl(1, 0, 0, 4), Refl(1, 1, 1, 4), Refl(3, 2, 1, 4)}) {
    EXPECT_NEAR(ks::Strain_Value(ph, c, F0, r, &d), F0, 1e-9f);
    // The strain goes with the square of the coefficient, F0 * K^2, so the slope at K = 1 is 2 *
    // F0. Neither value may depend on the direction or length of the reflection, which is why
    // three different ones are tried.
    EXPECT_NEAR(d[0], 2 * F0, 1e-9f);
  }
}

TEST(Broadening, SizeParityModels) {
  Phase_Settings_Type ph = Cubic();
  // Only the first coefficient is set. With the factor 0.5 a reflection the model selects gives 2
  // * 0.5 = 1, and one it rejects gives 0.
  const std::array<float, 9> c{2.0f};
  const auto size = [&](int model, float h, float k, float l) {
    ph.Size_Model = static_cast<ks::Size_Broadening>(model);
    return ks::Size_Value(ph, c, 0.5f, Refl(h, k, l), nullptr);
  };
  // Indices all even, then all odd, then mixed: for model -14 only the mixed set is broadened.
  EXPECT_EQ(size(-14, 2, 0, 0), 0.0f);
  EXPECT_EQ(size(-14, 1, 1, 1), 0.0f);
  EXPECT_EQ(size(-14, 1, 0, 0), 1.0f);
  EXPECT_EQ(size(10, 2, 0, 2), 1.0f);
  EXPECT_EQ(size(10, 1, 0, 2), 0.0f);
  EXPECT_EQ(size(10, 2, 1, 2), 0.0f);
  EXPECT_EQ(size(2, 0, 0, 3), 1.0f);
  EXPECT_EQ(size(-11, 5, 3, 1), 1.0f);
  // Quadratic form: the fourth coefficient multiplies 2kl.
  ph.Str = Size_Strain::Quadratic_Size;
  const std::array<float, 9> c4{0, 0, 0, 1};
  EXPECT_NE(ks::Size_Value(ph, c4, 1.0f, Refl(0, 1, 1), nullptr), 0.0f);
  EXPECT_EQ(ks::Size_Value(ph, c4, 1.0f, Refl(1, 1, 0), nullptr), 0.0f);
}

TEST(Broadening, SizeConditionLines) {
  Phase_Settings_Type ph = Cubic();
  ph.Size_Model = ks::Size_Broadening::Conditions_2;
  // The second group holds n1 to n5, read as n1*h + n2*k + n3*l = n4*n + n5, here h = 2n + 1. The
  // first group is the sign pattern, and zeros there ask for none.
  ph.Size_Conditions[0] = {{1, 2, 3}, {1, 0, 0, 2, 1}};  // h odd, h, k, l all positive
  // With n4 = 0 there is no n to solve for, and a remainder by n4 would divide by zero. The line
  // then means plain equality with n5.
  ph.Size_Conditions[1] = {{0, 0, 0}, {0, 0, 1, 0, 0}};  // n4 = 0: only l = 0 holds
  const std::array<float, 9> c{3.0f, 5.0f};
  const auto size = [&](float h, float k, float l) { return ks::Size_Value(ph, c, 1.0f, Refl(h, k, l), nullptr); };
  EXPECT_EQ(size(1, 1, 1), 3.0f);
  EXPECT_EQ(size(1, -1, 1), 0.0f);   // sign pattern fails, l != 0
  EXPECT_EQ(size(1, -1, 0), 5.0f);   // second line
  EXPECT_EQ(size(2, 1, 1), 0.0f);
  ph.Size_Conditions[1] = {{0, 0, 0}, {0, 0, 1, 0, 2}};  // n4 = 0, n5 = 2: l = 2 only, no division
  // h = 2 fails the odd-h line, so the result can come only from the second one: l = 2 matches n5
  // and gives the coefficient 5.
  EXPECT_EQ(size(2, 1, 2), 5.0f);
  EXPECT_EQ(size(2, 1, 3), 0.0f);
}

TEST(Broadening, ShiftConditionLines) {
  Phase_Settings_Type ph = Cubic();
  ph.ModS = ks::Shift_Model::Conditions_2;
  ph.Shift_Conditions[0] = {{}, {1, 0, 0, 2, 1}};
  ph.Shift_Conditions[1] = {{}, {0, 1, 0, 0, 1}};  // n4 = 0 and n5 != 0: k = 1 holds, no division
  std::array<float, 21> c{};
  c[0] = 2.0f;
  c[1] = 4.0f;
  const auto shift = [&](float h, float k) { return ks::Shift_Value(ph, 0.0f, c, 0.5f, 0.0f, Refl(h, k, 1), nullptr); };
  EXPECT_EQ(shift(3, 0), 1.0f);
  // The second line would accept k = 1 and give 4 * 0.5 = 2. A zero sum in the first line stops
  // the search before it, so the result is 0; shift(2, 1) below has h even but not zero and does
  // reach the second line.
  EXPECT_EQ(shift(0, 1), 0.0f);  // h = 0 ends the search
  EXPECT_EQ(shift(2, 1), 2.0f);
  EXPECT_EQ(shift(2, 2), 0.0f);
  ph.ModS = ks::Shift_Model::Coefficient_File;
  EXPECT_EQ(ks::Shift_Value(ph, 1.0f, c, 0.5f, 0.3f, Refl(1, 1, 1), nullptr), 0.0f);  // PHASEN = 0
}

// Every analytic derivative of every model against a central difference of its value.
struct Deriv_Case {
  const char* name;
  // The selectors are the numeric values of the enumerations, cast in the loop. ncoef is how many
  // leading coefficients the model uses; derivatives past it must be zero.
  int str, strain_model, size_model, mods, laue, ncoef;
  int which;  // 0 strain, 1 size, 2 shift
};

TEST(Broadening, CoefficientDerivativesMatchFiniteDifferences) {
  const Deriv_Case cases[] = {
      {"strain special 1", 0, 1, 0, 0, 0, 1, 0},   {"strain special 3", 0, 3, 0, 0, 0, 1, 0},
      {"strain special 4", 0, 4, 0, 0, 0, 2, 0},   {"strain special 5", 0, 5, 0, 0, 0, 3, 0},
      {"strain special 6", 0, 6, 0, 0, 0, 3, 0},   {"strain special 7", 0, 7, 0, 0, 0, 1, 0},
      {"strain special 8", 0, 8, 0, 0, 0, 3, 0},   {"strain special 9", 0, 9, 0, 0, 0, 4, 0},
      {"strain special 10", 0, 10, 0, 0, 0, 6, 0}, {"strain special 11", 0, 11, 0, 0, 0, 8, 0},
      {"strain quartic 1", 1, 1, 0, 0, 0, 15, 0},  {"strain quartic 7", 1, 7, 0, 0, 0, 4, 0},
      {"strain harmonics 2", 4, 2, 0, 0, 0, 9, 0}, {"strain harmonics 4", 4, 4, 0, 0, 0, 8, 0},
      {"strain harmonics 13", 4, 13, 0, 0, 0, 5, 0}, {"cell variance hexagonal", 2, 0, 0, 0, 9, 3, 0},
      {"cell variance monoclinic", 2, 0, 0, 0, 2, 10, 0}, {"size harmonics 15", 0, 0, 15, 0, 0, 9, 1},
      {"size harmonics 16", 0, 0, 16, 0, 0, 7, 1}, {"size quadratic", 3, 0, 0, 0, 0, 6, 1},
      {"shift 101", 0, 0, 0, 101, 0, 21, 2},       {"shift 106", 0, 0, 0, 106, 0, 6, 2},
      {"shift -102", 0, 0, 0, -102, 0, 13, 2},
  };
  // One phase record serves all the cases, so the loop must set each selector again for every row,
  // or the model of the row before would stay active.
  Phase_Settings_Type ph;
  orvl::Set_Cell_Metrics({5.1f, 6.3f, 7.2f}, {90, 101.5f, 90}, ph.Cell);
  ph.Cell_Par = {5.1f, 6.3f, 7.2f, 90, 101.5f, 90};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) ph.Metric[i][j] = static_cast<float>((i == j ? 1.0 : 2.0) * ph.Cell.GR[i][j]);
  ph.Strain_Axis = {1, 1, 0};
  const float h = 2, k = 1, l = 3;
  const float q = ks::Reciprocal_Dot(ph.Metric, {h, k, l}, {h, k, l});
  const Broadening_Reflection_Type r{h, k, l, q, 0, 0.0f};
  for (const auto& cs : cases) {
    ph.Str = static_cast<Size_Strain>(cs.str);
    ks::Set_Strain_Model(ph, cs.strain_model);
    ph.Size_Model = static_cast<ks::Size_Broadening>(cs.size_model);
    ph.ModS = static_cast<ks::Shift_Model>(cs.mods);
    ph.Laue = static_cast<ks::Laue_Class>(cs.laue);
    std::array<double, 21> c{};
    // Distinct, non-zero values, so that a derivative stored under the wrong coefficient shows up.
    for (int n = 0; n < 21; ++n) c[n] = 0.3 + 0.17 * n;
    // Coefficients 5 to 10 become 30, 35, ... 55. The condition also holds for the size and shift
    // rows, whose strain_model is 0, so they run with these larger values too.
    if (cs.str == 2 || cs.strain_model == 0) {
      for (int n = 4; n < 10; ++n) c[n] = 10.0 + 5 * n;  // correlation angles in degrees
    }
    // Coefficients are varied in double but handed over in single precision. The factor is 1
    // instead of F0, which keeps values and derivatives well above the tolerance floor.
    const auto value = [&](const std::array<double, 21>& cc, Model_Derivs_Type* d) -> double {
      std::array<float, 21> f{};
      for (int n = 0; n < 21; ++n) f[n] = static_cast<float>(cc[n]);
      switch (cs.which) {
        case 0: {
          std::array<float, 15> s{};
          std::copy_n(f.begin(), 15, s.begin());
          return ks::Strain_Value(ph, s, 1.0f, r, d);
        }
        case 1: {
          std::array<float, 9> s{};
          std::copy_n(f.begin(), 9, s.begin());
          return ks::Size_Value(ph, s, 1.0f, r, d);
        }
        default:
          return ks::Shift_Value(ph, 0.0f, f, 1.0f, 0.0f, r, d);
      }
    };
    Model_Derivs_Type d;
    const double v0 = value(c, &d);
    for (int n = 0; n < cs.ncoef; ++n) {
      // The step is 1 % of the coefficient and at least 0.01: 0.3 for a coefficient of 30. A much
      // smaller one would drown in the rounding of the single-precision values.
      const double e = 1e-2 * std::max(1.0, std::fabs(c[n]));
      auto cp = c, cm = c;
      cp[n] += e;
      cm[n] -= e;
      const double fd = (value(cp, nullptr) - value(cm, nullptr)) / (2 * e);
      // A derivative near zero cannot be judged relative to itself. The model's value per unit of
      // coefficient then sets the scale, and 1e-12 keeps the tolerance positive when both vanish.
      const double scale = std::max({std::fabs(fd), std::fabs(v0) / std::max(1.0, std::fabs(c[n])), 1e-12});
      EXPECT_NEAR(d[n], fd, 2e-3 * scale) << cs.name << " coefficient " << n + 1;
    }
    for (int n = cs.ncoef; n < 21; ++n) EXPECT_EQ(d[n], 0.0f) << cs.name << " coefficient " << n + 1;
  }
}

}  // namespace

namespace {

TEST(Broadening, EntriesReadTheModelFromTheStore) {
  ks::Run_Type& run = ks::test::Test_Run();
  auto& it = run.Model.Phase_Data_Set(1).Items;
  // The run record is shared, so the items and the parameter slots are reset before use; a value
  // left in a slot would enter the sums.
  it = {};
  it.Str = Size_Strain::Laue_Strain;
  ks::Set_Strain_Model(it, 14);
  run.Model.Pattern_Data_Set(1).Items = {};
  run.Model.Pattern_Data_Set(1).Items.Lambda1 = 1.5f;
  for (int s = 1; s <= 97; ++s) run.Model.PHASE_PARAMS(1, s, 1) = {};
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Str1, 1).Value = 1.0f;  // S_400
  std::array<std::array<float, 3>, 3> g{};
  // A unit metric, so q is h^2 + k^2 + l^2. The q arguments below, 4 for (002) and 2 for (110),
  // must agree with it.
  g[0][0] = g[1][1] = g[2][2] = 1.0f;
  float e = 0.0f;
  ks::Model_Derivs_Type d{};
  ks::STRAIN(run.Limits, run.Model, 1, 1, 1, 0, 0, 1, e, 1.0f, g, &d);
  EXPECT_FLOAT_EQ(e, F0);
  EXPECT_FLOAT_EQ(d[0], F0);
  // Platelet size along the axis [001] and the cos shift along [100].
  it.Size_Model = ks::Size_Broadening::Platelet;
  it.Size_Axis = {0, 0, 1, 1};
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::LorSiz, 1).Value = 2.0f;
  float size = 0.0f;
  ks::SIZE_BROADENING(run.Limits, run.Model, run.Reflections, 1, 0, 1, 0, 0, 2, 1, size, 4.0f, g);
  // (002) lies along the platelet axis, so the cosine is 1 and the size is the constant times
  // Lambda1 (1.5) times the LorSiz value (2).
  EXPECT_FLOAT_EQ(size, 0.036475625f * 1.5f * 2.0f);
  it.ModS = ks::Shift_Model::Cos_Axis;
  it.Shift_Axis = {1, 0, 0, 1};
  run.Model.PHASE_PARAMS(1, ks::Phase_Slot::Shift1, 1).Value = 0.3f;
  float shift = 0.0f;
  ks::PEAK_SHIFT(run.Limits, run.Model, run.Reflections, 1, 0, 1, 1, 1, 0, 1, 0.2f, shift, 2.0f, g);
  // (110) makes 45 degrees with [100], so the shift is 0.3 * 0.7071 = 0.2121.
  EXPECT_NEAR(shift, 0.3f * std::sqrt(0.5f), 1e-6f);
}

}  // namespace
