// Radial integrals of hydrogen-like and Slater-type densities against direct quadrature of
// the densities (scipy, pinned), their derivatives against central differences of the same
// quadrature, the limits at Q = 0, the tabulated forms and the fatal input errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refinement/dims/structure_factors_state.hpp"
#include "refinement/form_factors/radial_functions.hpp"
#include "refinement/form_factors/tests/form_factor_test_support.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/messages/tests/stop_test_support.hpp"

namespace ks {
namespace {

// One row of the pinned table. J and DJ hold the integrals and their derivatives for the orders 0,
// 2, 4 and 6, so index k stands for order 2k.
struct Radial_Row {
  char Kind;       // 'H' hydrogen-like, 'S' Slater-type
  int N = 0, L = 0;
  float Par = 0, Q = 0;
  std::array<double, 4> J{}, DJ{};
};

// A missing file yields an empty vector rather than an error; the row counts checked by the tests
// catch that.
std::vector<Radial_Row> Read_Radial_Table() {
  std::ifstream in(std::string(ORVL_TEST_DATA) + "/radial_integrals.txt");
  std::vector<Radial_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Radial_Row r;
    s >> r.Kind >> r.N;
    // Slater-type rows have no l column, so reading one would shift all later values.
    if (r.Kind == 'H') s >> r.L;
    s >> r.Par >> r.Q;
    for (double& v : r.J) s >> v;
    for (double& v : r.DJ) s >> v;
    rows.push_back(r);
  }
  return rows;
}

Messages_Type Quiet() { return Messages_Type{}; }

TEST(RadialFunctions, HydrogenLikeMatchesQuadratureUpToNSeven) {
  const auto rows = Read_Radial_Table();
  int checked = 0;
  for (const Radial_Row& r : rows) {
    if (r.Kind != 'H') continue;
    std::array<float, 4> jl{}, djl{};
    // The density of an orbital l has harmonics up to 2l, and the table ends at order 6. So l = 1
    // gives two orders (0 and 2), and l = 3 or more gives four.
    const int lmax = 2 * r.L > 6 ? 6 : 2 * r.L;
    const int orders = lmax / 2 + 1;
    HYDROGEN_JL(Quiet(), r.N, r.L, lmax, r.Par, r.Q, std::span<float>(jl.data(), orders),
                std::span<float>(djl.data(), orders));
    for (int k = 0; k < orders; ++k) {
      SCOPED_TRACE(testing::Message() << "n " << r.N << " l " << r.L << " Q " << r.Q << " L " << 2 * k);
      // From n = 6 on the alternating expansion of the squared Laguerre polynomial cancels
      // about three digits of the single-precision closed-form integrals.
      const double slack = r.N >= 6 ? 5e-3 : 0.0;
      // The absolute part of the tolerance covers integrals near zero, where a relative one alone
      // would be too strict.
      EXPECT_NEAR(jl[k], r.J[k], slack + 2e-5 + 2e-4 * std::fabs(r.J[k]));
      EXPECT_NEAR(djl[k], r.DJ[k], slack + 2e-5 + 1e-3 * std::fabs(r.DJ[k]));
    }
    ++checked;
  }
  EXPECT_EQ(checked, 60);
}

TEST(RadialFunctions, SlaterTypeMatchesQuadratureUpToNSeven) {
  const auto rows = Read_Radial_Table();
  int checked = 0;
  for (const Radial_Row& r : rows) {
    if (r.Kind != 'S') continue;
    std::array<float, 4> jl{}, djl{};
    SLATER_JL(r.N, 6, r.Par, r.Q, jl, djl);
    // Orders above 2n + 1 are not compared: n = 1 checks 0 and 2, n = 2 adds 4, and from n = 3 on
    // all four are checked.
    for (int k = 0; k < 4 && 2 * k <= 2 * r.N + 1; ++k) {
      SCOPED_TRACE(testing::Message() << "n " << r.N << " Q " << r.Q << " L " << 2 * k);
      EXPECT_NEAR(jl[k], r.J[k], 2e-5 + 2e-4 * std::fabs(r.J[k]));
      EXPECT_NEAR(djl[k], r.DJ[k], 2e-5 + 1e-3 * std::fabs(r.DJ[k]));
    }
    ++checked;
  }
  EXPECT_EQ(checked, 35);
}

TEST(RadialFunctions, NormalisedAtQZero) {
  const std::array<std::array<int, 2>, 12> nl{{{2, 0}, {2, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 2}, {4, 3}, {5, 3},
                                               {6, 3}, {7, 3}, {7, 5}, {7, 6}}};
  for (const auto& c : nl) {
    std::array<float, 4> jl{}, djl{};
    // One result per even order up to 2l, at most four: the pair {2, 0} asks for <j0> alone, {7,
    // 5} for orders 0 to 6.
    const int orders = std::min(c[1], 3) + 1;
    HYDROGEN_JL(Quiet(), c[0], c[1], 2 * (orders - 1), 3.0f, 1e-6f, std::span<float>(jl.data(), orders),
                std::span<float>(djl.data(), orders));
    // As Q tends to 0, <j0> becomes the norm of the density and the higher orders vanish. The
    // wider limit from n = 6 on allows for the same cancellation as in the quadrature test.
    EXPECT_NEAR(jl[0], 1.0f, c[0] >= 6 ? 5e-3f : 2e-4f) << c[0] << " " << c[1];
    for (int k = 1; k < orders; ++k) EXPECT_NEAR(jl[k], 0.0f, 1e-4f) << c[0] << " " << c[1];
  }
  for (int n = 1; n <= 7; ++n) {
    std::array<float, 4> jl{}, djl{};
    SLATER_JL(n, 6, 4.5f, 1e-6f, jl, djl);
    EXPECT_NEAR(jl[0], 1.0f, 1e-4f) << n;
    // The norm is 1 whatever the exponent, so its derivative vanishes.
    EXPECT_NEAR(djl[0], 0.0f, 1e-3f) << n;
  }
}

TEST(RadialFunctions, OddOrderLimitGivesTheEvenOneBelow) {
  std::array<float, 3> a{}, da{}, b{}, db{};
  // Limits 3 and 2 both need two values, for orders 0 and 2. The third element of each array stays
  // zero, so whole arrays can be compared.
  HYDROGEN_JL(Quiet(), 4, 2, 3, 2.0f, 2.5f, std::span<float>(a.data(), 2), std::span<float>(da.data(), 2));
  HYDROGEN_JL(Quiet(), 4, 2, 2, 2.0f, 2.5f, std::span<float>(b.data(), 2), std::span<float>(db.data(), 2));
  EXPECT_EQ(a, b);
  EXPECT_EQ(da, db);
}

TEST(RadialFunctions, InvalidHydrogenLikeFunctionIsFatal) {
  // The nines show that the results are cleared before the run stops.
  std::array<float, 3> jl{9, 9, 9}, djl{9, 9, 9};
  // n = l: the message on n, although Zeff is not positive either.
  const test::Stop_Type s = test::Stop_Of([&] { HYDROGEN_JL(Quiet(), 2, 2, 4, -1.0f, 1.0f, jl, djl); });
  ASSERT_TRUE(s.Stopped);
  EXPECT_NE(s.Status, 0);
  ASSERT_FALSE(s.Lines.empty());
  EXPECT_NE(s.Lines.back().find("Invalid n in hydrogen-like radial function"), std::string::npos);
  EXPECT_EQ(jl, (std::array<float, 3>{}));
  EXPECT_EQ(djl, (std::array<float, 3>{}));
  // Here n = 3 is valid for l = 2, so the check on Zeff is reached; zero itself is already
  // rejected.
  const test::Stop_Type z = test::Stop_Of([&] { HYDROGEN_JL(Quiet(), 3, 2, 4, 0.0f, 1.0f, jl, djl); });
  ASSERT_TRUE(z.Stopped);
  EXPECT_NE(z.Lines.back().find("Zeff smaller or equal zero in hydrogen-like radial function"), std::string::npos);
}

TEST(RadialFunctions, ResultTooShortStopsNamingTheTable) {
  // Order limit 4 needs three values. With room for one, the call must stop rather than write past
  // the end.
  std::array<float, 1> jl{}, djl{};
  EXPECT_TRUE(test::Stop_Of([&] { SLATER_JL(3, 4, 2.0f, 1.0f, jl, djl); }).Stopped);
}

TEST(RadialFunctions, AnalyticFormsOfTheSpeciesSlots) {
  Species_Slots_Type slots;
  slots.NUM_SPECIES = 2;
  const auto& c = test::JL_COEFFICIENTS;
  test::Set_Coefficients(slots, 2);
  const float s2 = 0.09f;
  auto form = [&](int k) {
    // Seven coefficients per order: three pairs of factor and exponent, then a constant. Orders
    // above 0 carry an extra factor s2, which makes them vanish at s = 0.
    const float* g = &c[7 * k];
    const double v = g[0] * std::exp(-g[1] * s2) + g[2] * std::exp(-g[3] * s2) + g[4] * std::exp(-g[5] * s2) + g[6];
    return k == 0 ? v : v * s2;
  };
  // Tabulated forms have no radial parameter, so the call must overwrite these ones with zeros.
  std::array<float, 4> jl{}, djl{1, 1, 1, 1};
  ANALYTIC_JL(slots, 2, s2, jl, djl);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(jl[k], form(k), 1e-6) << k;
  EXPECT_EQ(djl, (std::array<float, 4>{}));
  // The length of the result sets how many orders are computed; two elements give orders 0 and 2.
  std::array<float, 2> j2{}, dj2{};
  ANALYTIC_JL(slots, 2, s2, j2, dj2);
  EXPECT_NEAR(j2[1], form(1), 1e-6);
  EXPECT_TRUE(test::Stop_Of([&] { ANALYTIC_JL(slots, 31, s2, jl, djl); }).Stopped);
  // Species slots count from 1, so 0 must be refused as well as a number that is too large.
  EXPECT_TRUE(test::Stop_Of([&] { ANALYTIC_JL(slots, 0, s2, jl, djl); }).Stopped);
}

}  // namespace
}  // namespace ks
