// Orbital form-factor models against a direct quadrature of their densities (pinned), the
// real Gaunt table against quadrature of the library's harmonics, the closed forms of the
// simple orbitals, the derivatives against central differences, the invariances and the
// zero-norm and phase rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/tests/form_factor_test_support.hpp"
#include "refinement/form_factors/orbital_models.hpp"
#include "refinement/form_factors/radial_functions.hpp"
#include "refinement/form_factors/real_gaunt.hpp"

namespace ks {
namespace {

/// Gauss-Legendre nodes and weights on [-1, 1].
void Gauss_Legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  // Both outputs are resized here, so the caller may pass empty vectors. The nodes come out in
  // descending order, starting with the one nearest +1.
  x.assign(n, 0.0);
  w.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    // Close starting guess for the i-th root of the Legendre polynomial of degree n. For n = 16
    // and i = 0 it is cos(0.1428) = 0.9898, against the root 0.9894, so Newton's method converges
    // to the intended root and no root is found twice.
    double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = z;
      for (int k = 2; k <= n; ++k) {
        // Three-term recurrence of the Legendre polynomials. After the loop p1 holds the value of
        // degree n and p0 that of degree n - 1, and the derivative below needs both.
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // The division is sound because the roots lie strictly inside (-1, 1). The last dp is kept
      // for the weight, which needs the derivative at the root.
      dp = n * (z * p1 - p0) / (z * z - 1);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-15) break;
    }
    x[i] = z;
    w[i] = 2.0 / ((1 - z * z) * dp * dp);
  }
}

// The quadrature has no truncation error here. For l = 3 and L = 6 the product of three harmonics
// has degree 12, while 16 Gauss nodes are exact up to degree 31 and 32 equal steps in the azimuth
// integrate every frequency below 32. What remains is rounding, mostly from the single-precision
// direction vector, hence the tolerance of 2e-6.
TEST(RealGaunt, TableEqualsQuadratureOfTheLibraryHarmonics) {
  std::vector<double> x, w;
  Gauss_Legendre(16, x, w);
  const int nphi = 32;
  for (std::int32_t l = 1; l <= 3; ++l) {
    const auto entries = Real_Gaunt_Entries(l);
    ASSERT_FALSE(entries.empty());
    // Every fifth entry, and every zero the table leaves out for l = 1.
    for (std::size_t n = 0; n < entries.size(); n += 5) {
      const Real_Gaunt_Entry& e = entries[n];
      const Harmonic_Index a = Orbital_Component(l, e.i), b = Orbital_Component(l, e.j), c = Density_Harmonic(e.L, e.K);
      double sum = 0.0;
      for (std::size_t t = 0; t < x.size(); ++t)
        for (int p = 0; p < nphi; ++p) {
          const double ph = 2 * std::numbers::pi * p / nphi, st = std::sqrt(1 - x[t] * x[t]);
          const orvl::Harmonic_Vector v{static_cast<float>(st * std::cos(ph)), static_cast<float>(st * std::sin(ph)),
                                        static_cast<float>(x[t])};
          sum += w[t] * (2 * std::numbers::pi / nphi) * orvl::Real_Spher_Harmonic(a.L, a.M, a.Kind, v) *
                 orvl::Real_Spher_Harmonic(b.L, b.M, b.Kind, v) * orvl::Real_Spher_Harmonic(c.L, c.M, c.Kind, v);
        }
      EXPECT_NEAR(sum, e.G, 2e-6) << l << " " << e.i << " " << e.j << " " << e.L << " " << e.K;
    }
  }
  // Values of the three models that characterise the table.
  auto find = [](std::int32_t l, std::int32_t i, std::int32_t j, std::int32_t L, std::int32_t K) {
    for (const Real_Gaunt_Entry& e : Real_Gaunt_Entries(l))
      if (e.i == i && e.j == j && e.L == L && e.K == K) return e.G;
    // An absent entry reads as zero, so a combination missing from the table fails the checks
    // below, whose expected values are all far from zero.
    return 0.0;
  };
  // The l = 1 values have closed forms: sqrt(1/(5 pi)) = 0.25231325 for the z component with
  // itself, minus half of that for component 1, and sqrt(3/(20 pi)) = 0.21850969 for the cross
  // term.
  EXPECT_NEAR(find(1, 1, 1, 2, 0), -0.12615663, 1e-8);
  EXPECT_NEAR(find(1, 3, 3, 2, 0), 0.25231325, 1e-8);
  EXPECT_NEAR(find(1, 1, 3, 2, 1), 0.21850969, 1e-8);
  EXPECT_NEAR(find(2, 1, 1, 4, 7), 0.23841361, 1e-8);
  EXPECT_NEAR(find(2, 5, 5, 4, 0), 0.24179554, 1e-8);
  EXPECT_NEAR(find(3, 1, 1, 6, 11), 0.25480060, 1e-8);
  EXPECT_NEAR(find(3, 7, 7, 6, 0), 0.23708793, 1e-8);
}

using Fixture = test::Model_Fixture;

// The sign and size of `radial` choose the radial function: a positive n above l is hydrogen-like,
// a negative one Slater-type with |n|, and n = l takes the tabulated forms of the species.
// Occupation is 1; amplitudes and phases are left for the caller, and without an amplitude the
// orbital has zero norm.
Model_Atom_Type Orbital_Atom(std::int32_t l, std::int32_t radial, float zeff) {
  Model_Atom_Type a;
  a.Label = l == 1 ? "DIPO" : l == 2 ? "QUAD" : "HXAP";
  a.Frame[1] = radial;
  a.P(19) = 1.0f;
  a.P(Zeff_Slot(l)) = zeff;
  return a;
}

TEST(OrbitalModels, MatchDirectQuadratureOfTheDensity) {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/orbital_form_factors.txt");
  Fixture fx;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::int32_t l = 0, radial = 0;
    float zeff = 0, q = 0;
    orvl::Harmonic_Vector u{};
    s >> l >> radial >> zeff >> q >> u[0] >> u[1] >> u[2];
    Model_Atom_Type a = Orbital_Atom(l, radial, zeff);
    for (std::int32_t k = 1; k <= 2 * l + 1; ++k) s >> a.P(Amplitude_Slot(k));
    // Phases start at component 2: component 1 has no phase slot, since only phase differences
    // affect the density. A row therefore holds 2l + 1 amplitudes but 2l phases.
    for (std::int32_t k = 2; k <= 2 * l + 1; ++k) s >> a.P(Phase_Slot_Of(k));
    double expected = 0;
    s >> expected;
    // The table lists Q = 4 pi sin(theta)/lambda, whereas the models take the square of
    // sin(theta)/lambda.
    const float s2 = (q / FOUR_PI) * (q / FOUR_PI);
    // Fim starts at 1 so that the zero expected below proves the call wrote it.
    float F = 0, Fim = 1;
    ORBITAL_FORM_FACTOR(l, fx.context, a, s2, u, F, Fim);
    EXPECT_NEAR(F, expected, 2e-4 + 1e-3 * std::fabs(expected)) << line;
    EXPECT_EQ(Fim, 0.0f);
    ++checked;
  }
  // A file that cannot be opened gives no rows and no failed comparison; only this count reveals
  // it.
  EXPECT_EQ(checked, 28);
}

TEST(OrbitalModels, SimpleOrbitalsGiveTheirClosedForms) {
  Fixture fx;
  const float s2 = 0.05f, Q = FOUR_PI * std::sqrt(s2);
  // A p_z orbital: F = <j0> - 2<j2> along z, <j0> + <j2> along x.
  Model_Atom_Type p = Orbital_Atom(1, 3, 2.5f);
  p.P(Amplitude_Slot(3)) = 1.0f;
  std::array<float, 2> j1{}, dj1{};
  HYDROGEN_JL(fx.messages, 3, 1, 2, 2.5f, Q, j1, dj1);
  float F = 0, Fim = 0;
  // The p_z density is 3 cos^2 = 1 + 2 P2, and the order-2 term carries i^2 = -1, which gives <j0>
  // - 2 <j2> P2. P2 is 1 along z and -1/2 along x.
  DIPO_FORM_FACTOR(fx.context, p, s2, {0, 0, 1}, F, Fim);
  EXPECT_NEAR(F, j1[0] - 2 * j1[1], 1e-5);
  DIPO_FORM_FACTOR(fx.context, p, s2, {1, 0, 0}, F, Fim);
  EXPECT_NEAR(F, j1[0] + j1[1], 1e-5);
  // A d_z2 orbital along z: <j0> - (10/7)<j2> + (18/7)<j4>.
  Model_Atom_Type d = Orbital_Atom(2, -3, 4.0f);
  d.P(Amplitude_Slot(5)) = 1.0f;
  std::array<float, 3> j2{}, dj2{};
  SLATER_JL(3, 4, 4.0f, Q, j2, dj2);
  // The direction has length 2 on purpose: the result must depend on the direction alone. The
  // coefficients follow from the d_z2 density 1 + (10/7) P2 + (18/7) P4 with alternating signs.
  QUAD_FORM_FACTOR(fx.context, d, s2, {0, 0, 2}, F, Fim);
  EXPECT_NEAR(F, j2[0] - 10.0f / 7 * j2[1] + 18.0f / 7 * j2[2], 1e-5);
  // Q = 0: the occupation.
  Model_Atom_Type f = Orbital_Atom(3, 5, 6.0f);
  // The amplitudes run from -0.7 to 1.1 and their squares add up to 2.8, so F equals the
  // occupation 0.7 only if the model normalises them.
  for (std::int32_t k = 1; k <= 7; ++k) f.P(Amplitude_Slot(k)) = 0.3f * k - 1.0f;
  f.P(19) = 0.7f;
  HXAP_FORM_FACTOR(fx.context, f, 0.0f, {0.3f, 0.5f, 0.8f}, F, Fim);
  EXPECT_NEAR(F, 0.7f, 2e-4);
}

TEST(OrbitalModels, TabulatedRadialFormsAtRadialModelL) {
  Fixture fx;
  test::Set_Coefficients(fx.slots, 3);
  // A radial number equal to l is no valid hydrogen-like n, which leaves it free to select the
  // tabulated forms. Zeff is then ignored: the 99 must not influence F, and its derivative must be
  // zero.
  Model_Atom_Type d = Orbital_Atom(2, 2, 99.0f);
  d.Mag_Species = 3;
  d.P(Amplitude_Slot(5)) = 1.0f;
  std::array<float, 3> j{}, dj{};
  ANALYTIC_JL(fx.slots, 3, 0.04f, j, dj);
  std::array<float, NAT_P> dF{}, dFim{};
  float F = 0, Fim = 0;
  QUAD_FORM_FACTOR(fx.context, d, 0.04f, {0, 0, 1}, F, Fim, dF, dFim);
  EXPECT_NEAR(F, j[0] - 10.0f / 7 * j[1] + 18.0f / 7 * j[2], 1e-5);
  EXPECT_EQ(dF[Zeff_Slot(2) - 1], 0.0f);
}

TEST(OrbitalModels, DerivativesMatchCentralDifferences) {
  Fixture fx;
  for (std::int32_t l = 1; l <= 3; ++l) {
    // One Slater-type and one hydrogen-like function per l, for example -2 and 3 for l = 1.
    for (std::int32_t radial : {-(l + 1), l + 2}) {
      Model_Atom_Type a = Orbital_Atom(l, radial, 3.5f);
      a.P(19) = 0.8f;
      for (std::int32_t k = 1; k <= 2 * l + 1; ++k) {
        // Signs alternate and no amplitude vanishes (0.37, -0.14, 0.71, ...), so every
        // interference term contributes to the derivatives.
        a.P(Amplitude_Slot(k)) = 0.2f + 0.17f * k * (k % 2 ? 1.0f : -1.0f);
        if (k > 1) a.P(Phase_Slot_Of(k)) = 25.0f * k - 60.0f;
      }
      const orvl::Harmonic_Vector u{0.36f, -0.48f, 0.8f};
      const float s2 = 0.03f;
      std::array<float, NAT_P> dF{}, dFim{};
      float F = 0, Fim = 0;
      ORBITAL_FORM_FACTOR(l, fx.context, a, s2, u, F, Fim, dF, dFim);
      // Slot 19 is the occupation and the last one Zeff. Between them lie the amplitudes 20, 21,
      // 23, ... and the phases 22, 24, ...; for l = 1 Zeff is slot 25.
      for (std::int32_t slot = 19; slot <= Zeff_Slot(l); ++slot) {
        // Phases (the even slots from 22 on) are in degrees.
        const float step = (slot % 2 == 0 && slot > 20 && slot < Zeff_Slot(l)) ? 0.5f : 1e-2f;
        // Fresh copies for each slot, because the model may rewrite the phases of the atom it is
        // given.
        Model_Atom_Type p = a, m = a;
        p.P(slot) += step;
        m.P(slot) -= step;
        float Fp = 0, Fm = 0, dummy = 0;
        ORBITAL_FORM_FACTOR(l, fx.context, p, s2, u, Fp, dummy);
        ORBITAL_FORM_FACTOR(l, fx.context, m, s2, u, Fm, dummy);
        EXPECT_NEAR(dF[slot - 1], (Fp - Fm) / (2 * step), 2e-3 + 2e-3 * std::fabs(dF[slot - 1]))
            << "l " << l << " radial " << radial << " slot " << slot;
      }
      for (float v : dFim) EXPECT_EQ(v, 0.0f);
      for (std::int32_t slot = Zeff_Slot(l) + 1; slot <= NAT_P; ++slot) EXPECT_EQ(dF[slot - 1], 0.0f);
      // The amplitudes enter only through their normalised values.
      float sum = 0;
      // F does not change when all amplitudes are scaled together, so by Euler's theorem the sum
      // of amplitude times derivative is zero.
      for (std::int32_t k = 1; k <= 2 * l + 1; ++k) sum += a.P(Amplitude_Slot(k)) * dF[Amplitude_Slot(k) - 1];
      EXPECT_NEAR(sum, 0.0f, 1e-4f) << l;
    }
  }
}

TEST(OrbitalModels, ScaledAmplitudesAndSinglePhasesChangeNothing) {
  Fixture fx;
  Model_Atom_Type a = Orbital_Atom(2, 3, 3.0f);
  for (std::int32_t k = 1; k <= 5; ++k) a.P(Amplitude_Slot(k)) = 0.1f * k;
  for (std::int32_t k = 2; k <= 5; ++k) a.P(Phase_Slot_Of(k)) = 20.0f * k;
  Model_Atom_Type b = a;
  // The factor 3 drops out in the normalisation and the common sign in the squared orbital.
  for (std::int32_t k = 1; k <= 5; ++k) b.P(Amplitude_Slot(k)) *= -3.0f;
  const orvl::Harmonic_Vector u{0.6f, 0.0f, 0.8f};
  float Fa = 0, Fb = 0, Fim = 0;
  QUAD_FORM_FACTOR(fx.context, a, 0.07f, u, Fa, Fim);
  QUAD_FORM_FACTOR(fx.context, b, 0.07f, u, Fb, Fim);
  EXPECT_NEAR(Fa, Fb, 1e-6);
  // One amplitude: its phase does nothing and has a zero derivative.
  Model_Atom_Type one = Orbital_Atom(2, 3, 3.0f);
  one.P(Amplitude_Slot(3)) = 1.0f;
  // With a single component the phase multiplies the whole orbital and cancels in its squared
  // modulus.
  one.P(Phase_Slot_Of(3)) = 75.0f;
  Model_Atom_Type zero = one;
  zero.P(Phase_Slot_Of(3)) = 0.0f;
  std::array<float, NAT_P> dF{}, dFim{};
  QUAD_FORM_FACTOR(fx.context, one, 0.07f, u, Fa, Fim, dF, dFim);
  QUAD_FORM_FACTOR(fx.context, zero, 0.07f, u, Fb, Fim);
  EXPECT_NEAR(Fa, Fb, 1e-6);
  EXPECT_EQ(dF[Phase_Slot_Of(3) - 1], 0.0f);
}

TEST(OrbitalModels, PhasesAreReducedAndZeroNormGivesZero) {
  Fixture fx;
  Model_Atom_Type a = Orbital_Atom(1, 3, 3.0f);
  // The phases are reduced in the atom itself, even though the zero norm ends the calculation.
  // Reduction keeps the sign: 370 becomes 10, -370 becomes -10 and -30 stays.
  a.P(Phase_Slot_Of(2)) = 370.0f;
  a.P(Phase_Slot_Of(3)) = -30.0f;
  std::array<float, NAT_P> dF, dFim;
  // Nonzero starting values show that the early exit clears the results and both derivative arrays
  // instead of leaving them untouched.
  dF.fill(5.0f);
  dFim.fill(5.0f);
  float F = 7, Fim = 7;
  testing::internal::CaptureStdout();
  DIPO_FORM_FACTOR(fx.context, a, 0.02f, {0, 0, 1}, F, Fim, dF, dFim);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Zero norm of an orbital, nothing is calculated"), std::string::npos) << out;
  EXPECT_EQ(a.P(Phase_Slot_Of(2)), 10.0f);
  EXPECT_EQ(a.P(Phase_Slot_Of(3)), -30.0f);
  EXPECT_EQ(F, 0.0f);
  EXPECT_EQ(Fim, 0.0f);
  for (std::size_t s = 0; s < dF.size(); ++s) EXPECT_EQ(dF[s] + dFim[s], 0.0f) << s;
  EXPECT_EQ(Reduce_Phase(-370.0f), -10.0f);
  // 370 and 10 give the same form factor.
  Model_Atom_Type b = Orbital_Atom(1, 3, 3.0f), c = b;
  b.P(20) = c.P(20) = 0.6f;
  b.P(21) = c.P(21) = 0.8f;
  b.P(22) = 370.0f;
  c.P(22) = 10.0f;
  float Fb = 0, Fc = 0;
  // A direction in the xy plane keeps the cross term of the first two components, which carries
  // the phase; along z it would vanish and the comparison would prove nothing.
  DIPO_FORM_FACTOR(fx.context, b, 0.02f, {0.6f, 0.8f, 0}, Fb, Fim);
  DIPO_FORM_FACTOR(fx.context, c, 0.02f, {0.6f, 0.8f, 0}, Fc, Fim);
  EXPECT_EQ(Fb, Fc);
}

}  // namespace
}  // namespace ks
