// The multipole and hybrid sp-orbital models against a direct quadrature of their densities
// (pinned), their derivatives against central differences, the spherical form factor from
// <jL> coefficients and the selection of a model by label with its clearing and scaling.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/tests/form_factor_test_support.hpp"
#include "refinement/form_factors/form_factor_models.hpp"
#include "refinement/form_factors/radial_functions.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace ks {
namespace {

using Fixture = test::Model_Fixture;

// Compares the form-factor models, one atom at a time, with pinned quadrature results and with
// their own shifted values. Read_Cases turns each row of the data file into a Model_Case, and
// Evaluate sends its atom to the multipole or the hybrid routine by label. Those routines return
// unscaled values; the selection by label and the spherical model multiply by 0.269542, so their
// tests include that factor. Slots are counted from 1 in P and from 0 in Code and in the
// derivative vectors, so slot 19 is element 18.
struct Model_Case {
  std::string Kind;
  float S2 = 0;
  orvl::Harmonic_Vector U{};
  Model_Atom_Type Atom;
  double Re = 0, Im = 0;
};

std::vector<Model_Case> Read_Cases() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/model_form_factors.txt");
  std::vector<Model_Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Model_Case c;
    s >> c.Kind >> c.S2 >> c.U[0] >> c.U[1] >> c.U[2];
    const float n = std::sqrt(c.U[0] * c.U[0] + c.U[1] * c.U[1] + c.U[2] * c.U[2]);
    // The direction is made a unit vector here, so the file may give any non-zero vector.
    for (float& v : c.U) v /= n;
    c.Atom.Label = c.Kind;
    // A multipole row has six frame words and slots 19 to 50, a hybrid row three words and slots
    // 19 to 28. The reading order depends on this, since the two reference values follow the last
    // slot.
    const int words = c.Kind == "MULT" ? 6 : 3, last = c.Kind == "MULT" ? 50 : 28;
    for (int w = 0; w < words; ++w) s >> c.Atom.Frame[static_cast<std::size_t>(w)];
    for (int slot = 19; slot <= last; ++slot) s >> c.Atom.P(slot);
    s >> c.Re >> c.Im;
    // Every slot counts as refined, so the selection routine clears a derivative only where a test
    // sets a code to 0.
    c.Atom.Code.fill(1);
    cases.push_back(c);
  }
  return cases;
}

// The atom is taken by a reference that can be written, because the hybrid routine brings its
// phases into range in the atom itself. Empty spans ask for the value alone.
void Evaluate(const Fixture& fx, Model_Atom_Type& a, float s2, const orvl::Harmonic_Vector& u, float& re, float& im,
              std::span<float> dre = {}, std::span<float> dim = {}) {
  if (a.Label == "MULT") MULTIPOLE_FORM_FACTOR(a, s2, u, re, im, dre, dim);
  else DISP_FORM_FACTOR(fx.context, a, s2, u, re, im, dre, dim);
}

TEST(FormFactorModels, MatchDirectQuadratureOfTheDensities) {
  Fixture fx;
  const auto cases = Read_Cases();
  // Stops here if the file was not read, since the loop would otherwise compare nothing.
  ASSERT_EQ(cases.size(), 8u);
  for (Model_Case c : cases) {
    float re = 0, im = 0;
    Evaluate(fx, c.Atom, c.S2, c.U, re, im);
    EXPECT_NEAR(re, c.Re, 2e-5 + 1e-4 * std::fabs(c.Re)) << c.Kind << " " << c.S2;
    EXPECT_NEAR(im, c.Im, 2e-5 + 1e-4 * std::fabs(c.Im)) << c.Kind << " " << c.S2;
  }
}

TEST(FormFactorModels, DerivativesMatchCentralDifferences) {
  Fixture fx;
  for (Model_Case c : Read_Cases()) {
    std::array<float, NAT_P> dre{}, dim{};
    float re = 0, im = 0;
    Evaluate(fx, c.Atom, c.S2, c.U, re, im, dre, dim);
    const int last = c.Kind == "MULT" ? 50 : 28;
    for (int slot = 19; slot <= last; ++slot) {
      // These hybrid slots are phases in degrees and need a larger step than the dimensionless or
      // radial parameters.
      const bool phase = c.Kind == "DISP" && (slot == 22 || slot == 24 || slot == 26);
      const float h = phase ? 0.5f : 2e-3f;
      // Each shift starts from a fresh copy, so neither an earlier shift nor a wrapped phase is
      // carried over.
      Model_Atom_Type p = c.Atom, m = c.Atom;
      p.P(slot) += h;
      m.P(slot) -= h;
      float rp = 0, ip = 0, rm = 0, im2 = 0;
      Evaluate(fx, p, c.S2, c.U, rp, ip);
      Evaluate(fx, m, c.S2, c.U, rm, im2);
      EXPECT_NEAR(dre[slot - 1], (rp - rm) / (2 * h), 1e-3 + 2e-3 * std::fabs(dre[slot - 1])) << c.Kind << " " << slot;
      EXPECT_NEAR(dim[slot - 1], (ip - im2) / (2 * h), 1e-3 + 2e-3 * std::fabs(dim[slot - 1])) << c.Kind << " " << slot;
    }
    // Slots past the last one of the model must not receive anything.
    for (int slot = last + 1; slot <= NAT_P; ++slot) EXPECT_EQ(dre[slot - 1] + dim[slot - 1], 0.0f) << slot;
  }
}

TEST(FormFactorModels, MultipoleMonopoleAndOddOrders) {
  Model_Atom_Type a;
  a.P(19) = 1.0f;
  a.P(20) = 3.0f;  // the first monopole only, n = 0
  float re = 0, im = 0;
  MULTIPOLE_FORM_FACTOR(a, 0.0f, {0, 0, 1}, re, im);
  // At Q = 0 a normalised density gives its population, here 1.
  EXPECT_NEAR(re, 1.0f, 1e-5f);
  EXPECT_EQ(im, 0.0f);
  // Odd orders only: a purely imaginary form factor; an exponent 0 switches l = 2 off.
  Model_Atom_Type b;
  b.Frame = {0, 0, 1, 2, 3, 4};
  b.P(24) = 0.7f;
  b.P(26) = 2.5f;
  b.P(36) = 0.4f;
  b.P(40) = 3.0f;
  // This l = 2 population has no exponent beside it, so the whole order drops out, together with
  // its derivatives in slots 27 to 32.
  b.P(29) = 0.9f;
  std::array<float, NAT_P> dre{}, dim{};
  MULTIPOLE_FORM_FACTOR(b, 0.05f, {0.6f, 0, 0.8f}, re, im, dre, dim);
  // Order l carries the factor i to the power l, so odd orders add nothing to the real part; the
  // zero is exact.
  EXPECT_EQ(re, 0.0f);
  EXPECT_NE(im, 0.0f);
  for (int slot = 27; slot <= 32; ++slot) EXPECT_EQ(dre[slot - 1], 0.0f) << slot;
  for (int slot = 51; slot <= NAT_P; ++slot) EXPECT_EQ(dim[slot - 1], 0.0f);
}

TEST(FormFactorModels, HybridLimitsAndPhases) {
  Fixture fx;
  Model_Atom_Type s;
  s.Label = "DISP";
  s.Frame = {2, 2, -1};
  s.P(19) = 0.8f;
  s.P(25) = 1.0f;
  s.P(27) = 2.0f;
  s.P(28) = 3.0f;
  s.P(26) = -370.0f;
  s.P(22) = 370.0f;
  float re = 0, im = 0;
  DISP_FORM_FACTOR(fx.context, s, 0.0f, {0, 0, 1}, re, im);
  EXPECT_NEAR(re, 0.8f, 1e-5f);  // a pure s orbital at Q = 0
  EXPECT_EQ(im, 0.0f);
  // The call has written the wrapped phases back: -370 becomes -10 and keeps its sign, and 370
  // becomes 10.
  EXPECT_EQ(s.P(26), -10.0f);
  EXPECT_EQ(s.P(22), 10.0f);
  // A hydrogen-like function with n = l stops the run (radial model 0 is hydrogen-like).
  Model_Atom_Type h = s;
  h.Frame = {1, 1, 0};
  h.P(20) = 1.0f;
  EXPECT_TRUE(test::Stop_Of([&] { DISP_FORM_FACTOR(fx.context, h, 0.05f, {0, 0, 1}, re, im); }).Stopped);
}

TEST(FormFactorModels, SphericalFormFactorFromCoefficients) {
  Fixture fx;
  test::Set_Coefficients(fx.slots, 4);
  Model_Atom_Type a;
  a.Label = "MPOL";
  a.P(19) = 1.0f;
  a.P(20) = 0.5f;
  a.P(21) = -0.2f;
  a.P(22) = 0.1f;
  a.Code[18] = a.Code[19] = a.Code[21] = 1;  // c4 not refined
  // im starts at 1 so that the routine has to write the zero itself.
  float re = 0, im = 1;
  MAG_FORM_FACTOR(fx.slots, 4, a, 0.0f, re, im);
  // At s2 = 0 the higher orders vanish and the first group sums to 1, so the result is 0.269542
  // whatever c2, c4 and c6 are.
  EXPECT_NEAR(re, 0.269542f * (0.4f + 0.5f + 0.1f), 1e-6f);
  std::array<float, 4> j{}, dj{};
  ANALYTIC_JL(fx.slots, 4, 0.09f, j, dj);
  std::array<float, NAT_P> dre, dim;
  // The fill values show that every slot is overwritten, also those the model does not use.
  dre.fill(3.0f);
  dim.fill(3.0f);
  MAG_FORM_FACTOR(fx.slots, 4, a, 0.09f, re, im, dre, dim);
  EXPECT_NEAR(re, 0.269542f * (j[0] + 0.5f * j[1] - 0.2f * j[2] + 0.1f * j[3]), 1e-6f);
  EXPECT_EQ(im, 0.0f);
  EXPECT_FLOAT_EQ(dre[18], 0.269542f * j[0]);
  EXPECT_FLOAT_EQ(dre[19], 0.269542f * j[1]);
  // c4 still adds to the value above; only its derivative is dropped because its code is 0.
  EXPECT_EQ(dre[20], 0.0f);
  EXPECT_FLOAT_EQ(dre[21], 0.269542f * j[3]);
  for (float v : dim) EXPECT_EQ(v, 0.0f);
  // Species 0 has no coefficient slot and stops the run.
  EXPECT_TRUE(test::Stop_Of([&] { MAG_FORM_FACTOR(fx.slots, 0, a, 0.1f, re, im); }).Stopped);
}

TEST(FormFactorModels, SelectionClearsUnrefinedSlotsAndScales) {
  Fixture fx;
  Model_Case c = Read_Cases().front();  // a multipole atom, every slot refined
  std::array<float, NAT_P> d0{}, i0{}, dre{}, dim{};
  float r0 = 0, m0 = 0;
  Model_Atom_Type plain = c.Atom;
  // The unscaled result of a direct call is the reference for the selection below.
  MULTIPOLE_FORM_FACTOR(plain, c.S2, c.U, r0, m0, d0, i0);
  Model_Atom_Type a = c.Atom;
  a.Code[20] = 0;  // slot 21
  a.Code[40] = 0;  // slot 41: beyond 32, kept
  float re = 0, im = 0;
  FORM_FACTOR_MODEL(fx.context, a, c.S2, c.U, re, im, dre, dim);
  EXPECT_FLOAT_EQ(re, 0.269542f * r0);
  EXPECT_FLOAT_EQ(im, 0.269542f * m0);
  EXPECT_EQ(dre[20], 0.0f);
  EXPECT_EQ(dim[20], 0.0f);
  EXPECT_FLOAT_EQ(dre[40], 0.269542f * d0[40]);
  EXPECT_FLOAT_EQ(dim[40], 0.269542f * i0[40]);
  // One vector only: the model runs without derivatives and the vector comes back zero.
  std::array<float, NAT_P> only;
  only.fill(9.0f);
  // Derivatives need both vectors; the value must be right all the same.
  FORM_FACTOR_MODEL(fx.context, a, c.S2, c.U, re, im, only);
  for (float v : only) EXPECT_EQ(v, 0.0f);
  EXPECT_FLOAT_EQ(re, 0.269542f * r0);
  // "OCTU" and "dipo" select nothing: the preset value, scaled.
  for (const char* label : {"OCTU", "dipo"}) {
    Model_Atom_Type o = c.Atom;
    o.Label = label;
    float f = 2.0f, g = 0.0f;
    FORM_FACTOR_MODEL(fx.context, o, c.S2, c.U, f, g, dre, dim);
    EXPECT_FLOAT_EQ(f, 2.0f * 0.269542f) << label;
    EXPECT_EQ(g, 0.0f);
    // dre still held the derivatives of the multipole call, so zeros here show that the vectors
    // are cleared even when no model runs.
    for (float v : dre) EXPECT_EQ(v, 0.0f);
  }
  EXPECT_TRUE(Is_Model_Label("QUAD"));
  EXPECT_FALSE(Is_Model_Label("MPOL"));
}

}  // namespace
}  // namespace ks
