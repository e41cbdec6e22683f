// Tests of the harmonics module: Legendre functions and real harmonics against
// closed forms and orthonormality, the density factors against their defining
// integral, the cubic harmonics against cubic invariance, the spherical Bessel
// functions against closed forms, and the radial integrals against quadrature.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/reflections/harmonics.hpp"
#include "library/text/file_units.hpp"

using namespace orvl;

namespace {

constexpr double Pi = 3.141592653589793238;

// Angles are in radians with z as the polar axis, so theta = 0 gives (0, 0, 1). Narrowing to float
// leaves the length one only to within float rounding, which the tolerances of the callers have to
// absorb.
Harmonic_Vector Direction(double theta, double phi) {
  return {static_cast<float>(std::sin(theta) * std::cos(phi)), static_cast<float>(std::sin(theta) * std::sin(phi)),
          static_cast<float>(std::cos(theta))};
}

/// Integral over the unit sphere of f(theta, phi) by Gauss-Legendre in cos(theta)
/// and the trapezoidal rule in phi.
template <class F>
double Sphere_Integral(F f, int nt = 64, int np = 128) {
  // The weights in cos(theta) add up to 2 and the phi steps to 2 pi, so a constant f = 1 gives 4
  // pi. Both arrays start at zero and are filled only when a node has converged.
  std::vector<double> x(nt), w(nt);
  for (int i = 0; i < nt; ++i) {  // Gauss-Legendre nodes by Newton iteration
    // Starting guess for the i-th root of P_nt, counted down from the root nearest +1; it is close
    // enough for Newton to settle on that root and not on a neighbour.
    double z = std::cos(Pi * (i + 0.75) / (nt + 0.5));
    for (int it = 0; it < 100; ++it) {
      double p1 = 1, p2 = 0;
      // Upward recurrence in the degree: on exit p1 holds P_nt(z) and p2 holds P_nt-1(z), which
      // the derivative below needs together.
      for (int j = 1; j <= nt; ++j) {
        double p3 = p2;
        p2 = p1;
        p1 = ((2 * j - 1) * z * p2 - (j - 1) * p3) / j;
      }
      // Derivative of P_nt from the last two degrees. The division holds because the roots lie
      // strictly inside (-1, 1).
      double pp = nt * (z * p1 - p2) / (z * z - 1);
      double dz = p1 / pp;
      z -= dz;
      if (std::fabs(dz) < 1e-15) {
        x[i] = z;
        w[i] = 2 / ((1 - z * z) * pp * pp);
        break;
      }
    }
  }
  double sum = 0;
  for (int i = 0; i < nt; ++i)
    for (int j = 0; j < np; ++j) sum += w[i] * (2 * Pi / np) * f(std::acos(x[i]), 2 * Pi * j / np);
  return sum;
}

TEST(Harmonics, AssociatedLegendre) {
  // The only odd m compared with a non-zero value here, so it alone fixes the sign convention:
  // P_1^1(0.5) = -sqrt(0.75), with the factor (-1)^m included.
  EXPECT_NEAR(Assoc_Legendre(1, 1, 0.5f), -0.8660254f, 1e-6f);
  for (float x : {-1.0f, -0.3f, 0.0f, 0.7f, 1.0f}) {
    EXPECT_NEAR(Assoc_Legendre(2, 0, x), (3 * x * x - 1) / 2, 1e-6f);
    EXPECT_NEAR(Assoc_Legendre(3, 2, x), 15 * x * (1 - x * x), 1e-5f);
    EXPECT_NEAR(Assoc_Legendre(4, 4, x), 105 * std::pow(1 - x * x, 2.0f), 1e-3f);
  }
  // Arguments outside the domain (m > l, |x| > 1, m < 0) give exactly zero and not NaN.
  EXPECT_EQ(Assoc_Legendre(3, 4, 0.2f), 0.0f);
  EXPECT_EQ(Assoc_Legendre(2, 1, 1.5f), 0.0f);
  EXPECT_EQ(Assoc_Legendre(2, -1, 0.5f), 0.0f);
}

TEST(Harmonics, RealHarmonicsOfDirections) {
  const float c = 0.4886025f;
  // The vector is scaled to unit length first: (0, 0, 2) gives c = sqrt(3 / (4 pi)), not 2c.
  EXPECT_NEAR(Real_Spher_Harmonic(1, 0, 1, {0, 0, 2}), c, 1e-6f);
  // The third argument picks the phi part, 1 for cosine and -1 for sine. The minus sign comes from
  // P_1^1, which is -1 on the equator.
  EXPECT_NEAR(Real_Spher_Harmonic(1, 1, 1, {1, 0, 0}), -c, 1e-6f);
  EXPECT_NEAR(Real_Spher_Harmonic(1, 1, -1, {0, 1, 0}), -c, 1e-6f);
  EXPECT_EQ(Real_Spher_Harmonic(2, 1, 1, {0, 0, 1}), 0.0f);
  // Order 0 is answered before the direction or the parity matters, so even a zero vector with
  // parity -1 gives 1 / sqrt(4 pi). The angle form on the next line differs: it returns zero for
  // that parity.
  EXPECT_FLOAT_EQ(Real_Spher_Harmonic(0, 0, -1, {0, 0, 0}), 0.28209478f);
  EXPECT_EQ(Real_Spher_Harmonic_Angles(0, 0, -1, 30.0f, 40.0f), 0.0f);
  EXPECT_NEAR(Real_Spher_Harmonic_Angles(0, 0, 1, 30.0f, 40.0f), 0.28209478f, 1e-7f);
  // Above order 0 a zero vector has no direction, and the result is zero instead of a division by
  // zero.
  EXPECT_EQ(Real_Spher_Harmonic(2, 0, 1, {0, 0, 0}), 0.0f);
  EXPECT_EQ(Real_Spher_Harmonic(2, 3, 1, {0.3f, 0.4f, 0.5f}), 0.0f);
  // A vector just above unit length is used unscaled and still gives the pole value.
  EXPECT_NEAR(Real_Spher_Harmonic(2, 0, 1, {0, 0, 1.000005f}), std::sqrt(5 / (4 * Pi)), 1e-5);
  // Direction and angle forms agree.
  const double t = 1.1, p = 2.3;
  // Starts at l = 1 because the two forms disagree at l = 0 with parity -1, as checked above. The
  // vector is built from radians while the angle form takes degrees.
  for (int l = 1; l <= 6; ++l)
    for (int m = 0; m <= l; ++m)
      for (int par : {1, -1})
        EXPECT_NEAR(Real_Spher_Harmonic(l, m, par, Direction(t, p)),
                    Real_Spher_Harmonic_Angles(l, m, par, static_cast<float>(t * 180 / Pi),
                                               static_cast<float>(p * 180 / Pi)),
                    2e-5f)
            << l << " " << m << " " << par;
}

TEST(Harmonics, RealHarmonicsAreOrthonormal) {
  struct Y {
    int l, m, p;
  };
  std::vector<Y> ys;
  for (int l = 0; l <= 4; ++l)
    for (int m = 0; m <= l; ++m) {
      ys.push_back({l, m, 1});
      // For m = 0 the sine function vanishes everywhere; listing it would put a function of norm
      // zero on the diagonal. Without it each l adds 2l + 1 functions, 25 in total.
      if (m > 0) ys.push_back({l, m, -1});
    }
  for (const auto& a : ys)
    for (const auto& b : ys) {
      // The products have degree 8 at most, far below what 64 nodes integrate exactly, so the
      // tolerance covers the float arithmetic and not the quadrature.
      double v = Sphere_Integral([&](double t, double p) {
        auto u = Direction(t, p);
        return double(Real_Spher_Harmonic(a.l, a.m, a.p, u)) * Real_Spher_Harmonic(b.l, b.m, b.p, u);
      });
      const bool same = a.l == b.l && a.m == b.m && a.p == b.p;
      EXPECT_NEAR(v, same ? 1.0 : 0.0, 2e-5) << a.l << a.m << a.p << " " << b.l << b.m << b.p;
    }
}

TEST(Harmonics, DensityNormalisedHarmonics) {
  // Order 0 is scaled to integrate to 1, giving 1 / (4 pi), whereas the higher orders have a
  // modulus that integrates to 2. That is why the loop over all factors below begins at l = 1.
  EXPECT_NEAR(Sym_Adapted_Harmonic(0, 0, 1, {0.2f, 0.3f, 0.1f}), 0.0795775f, 1e-7f);
  EXPECT_NEAR(Sym_Adapted_Harmonic(1, 0, 1, {0, 0, 1}), 0.3183099f, 1e-6f);
  // The factors end at l = 10; a higher order gives zero, as does m > l.
  EXPECT_EQ(Sym_Adapted_Harmonic(11, 0, 1, {0, 0, 1}), 0.0f);
  EXPECT_EQ(Sym_Adapted_Harmonic(3, 4, 1, {0, 0, 1}), 0.0f);
  EXPECT_EQ(Sym_Adapted_Harmonic(3, 0, -1, {0.3f, 0.2f, 0.5f}), 0.0f);  // no sine-type m = 0
  // Tabulated factors as stored.
  const struct {
    int l, m, p;
    // Expected ratio of Sym_Adapted_Harmonic to Real_Spher_Harmonic for the same l, m and p.
    double f;
  } rows[] = {{1, 0, 1, 0.65147001}, {1, 1, 1, 0.65146995}, {1, 1, -1, 0.65147001}, {2, 0, 1, 0.65552908},
              {2, 1, 1, 0.68646836}, {4, 4, 1, 0.74899834}, {6, 6, -1, 0.80047959}, {10, 0, 1, 0.65590489},
              {10, 10, 1, 0.88188988}};
  const Harmonic_Vector u = Direction(0.7, 0.4);
  for (const auto& r : rows) {
    const float y = Real_Spher_Harmonic(r.l, r.m, r.p, u);
    EXPECT_NEAR(Sym_Adapted_Harmonic(r.l, r.m, r.p, u), y * r.f, 1e-7) << r.l << " " << r.m;
  }
  // Every factor makes the integral of the modulus 2: F N_lm Phi_m times the integral of
  // |P_l^m| over [-1, 1] (midpoint rule), Phi_0 = 2 pi and Phi_m = 4 for m >= 1.
  for (int l = 1; l <= 10; ++l)
    for (int m = 0; m <= l; ++m)
      for (int p : {1, -1}) {
        // The density harmonic is zero for this combination, so the ratio below would carry no
        // factor.
        if (m == 0 && p < 0) continue;
        const Harmonic_Vector v = Direction(0.9, 0.35);
        // Both functions share the same angular dependence, so the ratio leaves the bare factor.
        // This works only in a direction where none of the harmonics is zero; keep that in mind
        // when changing the angles.
        const double f = double(Sym_Adapted_Harmonic(l, m, p, v)) / Real_Spher_Harmonic(l, m, p, v);
        // Builds (2l + 1)(l - m)! / (l + m)! by dividing out only the factors that do not cancel.
        // For l = 2, m = 1 it divides 5 by 2 and 3, giving 5/6 and norm = sqrt(5 / (12 pi)), about
        // 0.3642.
        double q = 2 * l + 1;
        for (int k = l - m + 1; k <= l + m; ++k) q /= k;
        const double norm = m == 0 ? std::sqrt(q / (4 * Pi)) : std::sqrt(q / (2 * Pi));
        const int steps = 200000;
        double integral = 0;
        for (int i = 0; i < steps; ++i)
          integral += std::fabs(Assoc_Legendre(l, m, static_cast<float>(-1 + (i + 0.5) * 2.0 / steps)));
        integral *= 2.0 / steps;
        // For l = 1, m = 0 the product is 0.65147 * 0.48860 * 1 * 2 pi = 2.0000.
        EXPECT_NEAR(f * norm * integral * (m == 0 ? 2 * Pi : 4.0), 2.0, 2e-5) << l << " " << m << " " << p;
      }
}

TEST(Harmonics, CubicHarmonicsTable) {
  const Harmonic_Vector u{0.3f, -0.5f, 0.7f};
  // Order 0 has a single constant harmonic, so the index k is ignored.
  for (int k : {1, 2, 7}) EXPECT_FLOAT_EQ(Cubic_Harmonic(0, k, u), 0.28209478f);
  for (int l : {1, 2, 5, 11, 13, 21}) EXPECT_EQ(Cubic_Harmonic(l, 1, u), 0.0f) << l;
  // Along z only the m = 0 term survives: sqrt(7/12) * 0.846284 = 0.646360. Along x and y the m =
  // 4 term has to supply the rest, so the three equal values together check the relative weights
  // and signs of the combination.
  EXPECT_NEAR(Cubic_Harmonic(4, 1, {0, 0, 1}), 0.6463604f, 1e-6f);
  EXPECT_NEAR(Cubic_Harmonic(4, 1, {1, 0, 0}), 0.6463604f, 1e-6f);
  EXPECT_NEAR(Cubic_Harmonic(4, 1, {0, 1, 0}), 0.6463604f, 1e-6f);
  EXPECT_NE(Cubic_Harmonic(6, 1, u), Cubic_Harmonic(6, 2, u));
  // Order 4 has one harmonic, and index 2 falls back to it instead of giving zero.
  EXPECT_EQ(Cubic_Harmonic(4, 2, u), Cubic_Harmonic(4, 1, u));
  // The angle form stops short of order 12 although the vector form goes on, so the two are not
  // interchangeable at high orders.
  EXPECT_EQ(Cubic_Harmonic_Angles(12, 1, 30.0f, 20.0f), 0.0f);
  EXPECT_NE(Cubic_Harmonic(12, 1, u), 0.0f);
  EXPECT_NEAR(Cubic_Harmonic_Angles(6, 2, 30.0f, 20.0f),
              Cubic_Harmonic(6, 2, Direction(30 * Pi / 180, 20 * Pi / 180)), 2e-5f);
}

TEST(Harmonics, CubicHarmonicsAreInvariantAndNormalised) {
  // Every combination is invariant under the operations of its point group (here the
  // three-fold axis along [111] and, for the centric orders, a four-fold axis along z
  // when the point group allows it) and has unit norm.
  const Harmonic_Vector u{0.31f, -0.52f, 0.79f};
  const Harmonic_Vector u3{u[2], u[0], u[1]};  // 3-fold about [111]
  // Each row is an order l and the index k of the harmonic within that order.
  const int orders[][2] = {{3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2},
                           {12, 1}, {12, 2}, {14, 1}, {16, 1}, {16, 2}, {18, 1}, {18, 2}, {20, 1}, {20, 2}};
  for (const auto& o : orders) {
    const float a = Cubic_Harmonic(o[0], o[1], u);
    EXPECT_NEAR(a, Cubic_Harmonic(o[0], o[1], u3), 2e-4f) << o[0] << " " << o[1];
    EXPECT_NEAR(a, Cubic_Harmonic(o[0], o[1], {-u[0], -u[1], u[2]}), 2e-4f);  // 2-fold along z
    // The norm is integrated only up to order 12; the higher orders are checked for invariance
    // alone.
    if (o[0] <= 12) {
      double n = Sphere_Integral([&](double t, double p) {
        double v = Cubic_Harmonic(o[0], o[1], Direction(t, p));
        return v * v;
      });
      EXPECT_NEAR(n, 1.0, 1e-4) << o[0] << " " << o[1];
    }
  }
}

TEST(Harmonics, AllowedCubicHarmonics) {
  Cubic_Harmonic_Pairs pairs{};
  int32_t n = -1;
  pikout_lj_cubic("m3m", pairs, n);
  EXPECT_FALSE(Harmonics_Error());
  EXPECT_EQ(n, 5);
  EXPECT_EQ(pairs[4], (std::array<int32_t, 2>{10, 1}));
  // Trailing blanks in the point-group symbol are ignored.
  pikout_lj_cubic("23  ", pairs, n);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(pairs[10], (std::array<int32_t, 2>{10, 2}));
  pikout_lj_cubic("432", pairs, n);
  EXPECT_EQ(n, 6);
  // The index need not start at 1 within an order: 432 takes the second harmonic of order 9, while
  // the listing for -43m further down shows the first.
  EXPECT_EQ(pairs[4], (std::array<int32_t, 2>{9, 2}));

  // Keeps the result for 432, to show that a rejected symbol leaves both the pairs and the count
  // of 6 untouched.
  Cubic_Harmonic_Pairs before = pairs;
  // Symbols are case-sensitive, so this one is refused and the error stays set until it is
  // cleared.
  pikout_lj_cubic("M3M", pairs, n);
  EXPECT_TRUE(Harmonics_Error());
  EXPECT_EQ(Harmonics_Error_Text(), " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
  EXPECT_EQ(n, 6);
  EXPECT_EQ(pairs, before);
  Clear_Harmonics_Error();
  EXPECT_FALSE(Harmonics_Error());
  // The cleared message is 150 blanks, not an empty string.
  EXPECT_EQ(Harmonics_Error_Text(), std::string(150, ' '));
}

TEST(Harmonics, AllowedCubicHarmonicsListing) {
  // The process id keeps test runs going on at the same time from writing to one another's file.
  const std::string path = testing::TempDir() + "pikout_listing_" + std::to_string(getpid()) + ".txt";
  const int u = Find_Free_Unit_Number();
  ASSERT_EQ(Open_Unit(u, path, Unit_Status::Replace, Unit_Action::Write), Iostat_OK);
  Cubic_Harmonic_Pairs pairs{};
  int32_t n = 0;
  pikout_lj_cubic("-43m", pairs, n, u);
  // Closed before reading back, so that all the output is in the file.
  Close_Unit(u);
  std::vector<std::string> lines;
  ASSERT_TRUE(Read_Text_File(path, lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " => Allowed cubic harmonics for point group < Td, -43m >");
  EXPECT_EQ(lines[1], " => Eight coefficients");
  EXPECT_EQ(lines[2], "  (  0  1)  (  3  1)  (  4  1)  (  6  1)  (  7  1)  (  8  1)  (  9  1)  ( 10  1)");
  std::remove(path.c_str());
}

// ---------------------------------------------------------------------------
// Bessel functions
// ---------------------------------------------------------------------------
double Closed_Form_J(int k, double x) {
  const double s = std::sin(x), c = std::cos(x);
  switch (k) {
    case 0: return s / x;
    case 1: return s / (x * x) - c / x;
    case 2: return (3 / (x * x) - 1) * s / x - 3 * c / (x * x);
    case 3: return (15 / (x * x * x) - 6 / x) * s / x - (15 / (x * x) - 1) * c / x;
  }
  return 0;
}

TEST(Harmonics, SphericalBesselSpecialCases) {
  int32_t nm = -1;
  std::vector<double> sj, dj;
  Spher_Bessel_J(0, 0.0, nm, sj, dj);
  EXPECT_EQ(nm, 0);
  EXPECT_EQ(sj[0], 1.0);
  EXPECT_EQ(dj[0], 0.0);
  // So small an argument is handled as zero: j1 comes back as exactly 0, not x / 3, while its
  // derivative keeps the limit 1/3.
  Spher_Bessel_J(3, 1e-31, nm, sj, dj);
  EXPECT_EQ(nm, 3);
  EXPECT_EQ(sj, (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(dj, (std::vector<double>{0, 1.0 / 3.0, 0, 0}));
  Spher_Bessel_J(1, 2.0, nm, sj, dj);
  EXPECT_EQ(nm, 1);
  EXPECT_NEAR(sj[0], 0.4546487, 1e-7);
  EXPECT_NEAR(sj[1], 0.4353978, 1e-7);
  // Follows from j0' = -j1; the next value from j1' = j0 - 2 j1 / x = 0.4546487 - 0.4353978.
  EXPECT_NEAR(dj[0], -0.4353978, 1e-7);
  EXPECT_NEAR(dj[1], 0.0192509, 1e-7);
}

TEST(Harmonics, SphericalBesselRecurrence) {
  // Covers arguments below and above the highest order, and a negative one, where odd orders
  // change sign.
  for (double x : {0.3, 2.0, 7.5, 25.0, -4.0}) {
    int32_t nm = -1;
    std::vector<double> sj, dj;
    Spher_Bessel_J(20, x, nm, sj, dj);
    ASSERT_EQ(nm, 20);
    for (int k = 0; k <= 3; ++k) EXPECT_NEAR(sj[k], Closed_Form_J(k, x), 1e-13) << x << " " << k;
    // Central differences with this step have truncation and rounding errors that both stay small
    // against the derivatives' tolerance.
    const double h = 1e-6;
    for (int k = 0; k <= 3; ++k)
      EXPECT_NEAR(dj[k], (Closed_Form_J(k, x + h) - Closed_Form_J(k, x - h)) / (2 * h), 1e-8) << x << " " << k;
    // The three-term recurrence holds across all returned orders.
    for (int k = 1; k < nm; ++k)
      EXPECT_NEAR(sj[k - 1] + sj[k + 1], (2 * k + 1) * sj[k] / x, 1e-12 * std::max(1.0, std::fabs(sj[k]) / std::fabs(x)));
  }
}

struct Bessel_Reference {
  double x;
  double values[8];  // j0..j3, then j0'..j3'
};

// mpmath values (tools/numeric_checks/spherical_bessel.py), reaching down to the
// arguments where the closed forms of j0' and j1 cancel to nothing.
const Bessel_Reference Bessel_References[] = {
#include "spherical_bessel_cases.inc"
};

TEST(Harmonics, SphericalBesselSmallArguments) {
  for (const Bessel_Reference& c : Bessel_References) {
    int32_t nm = -1;
    std::vector<double> sj, dj;
    Spher_Bessel_J(3, c.x, nm, sj, dj);
    ASSERT_EQ(nm, 3);
    for (int k = 0; k <= 3; ++k) {
      // The tolerance is relative because j3 falls off as x^3 / 105: at x = 1e-4 it is about
      // 1e-14, and a fixed tolerance of 1e-13 would accept plain zero.
      EXPECT_NEAR(sj[k], c.values[k], 1e-13 * std::fabs(c.values[k])) << "j" << k << "(" << c.x << ")";
      EXPECT_NEAR(dj[k], c.values[4 + k], 1e-12 * std::fabs(c.values[4 + k])) << "j" << k << "'(" << c.x << ")";
    }
  }
  // Order 0 alone still gets its derivative.
  int32_t nm = -1;
  std::vector<double> sj, dj;
  Spher_Bessel_J(0, 1e-8, nm, sj, dj);
  // Near zero j0'(x) is -x / 3. With order 0 as the highest, the returned values hold no j1 to
  // take it from.
  EXPECT_NEAR(dj[0], -3.3333333333333333e-9, 1e-22);
}

TEST(Harmonics, BesselStartingOrders) {
  EXPECT_EQ(Bessel_Start_Order(0.5, 200), 92);
  EXPECT_EQ(Bessel_Start_Order_Digits(2.0, 5, 15), 27);
  EXPECT_EQ(Bessel_Start_Order_Digits(10.0, 30, 15), 48);
  int32_t nm = -1;
  std::vector<double> sj, dj;
  Spher_Bessel_J(100, 0.5, nm, sj, dj);
  // The request for order 100 is cut to the 92 that Bessel_Start_Order gives above. The arrays
  // keep their full size of 101, so a caller must read nm to know which entries were computed.
  EXPECT_EQ(nm, 92);
  EXPECT_EQ(sj.size(), 101u);
  EXPECT_GT(sj[92], 0.0);
  EXPECT_EQ(sj[93], 0.0);  // not written
  // Tiny arguments stay finite.
  Spher_Bessel_J(10, 1e-25, nm, sj, dj);
  for (int k = 0; k <= nm; ++k) EXPECT_TRUE(std::isfinite(sj[k]) && std::isfinite(dj[k])) << k;
  // A non-finite argument has no values: every order is NaN, at once.
  for (double x : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    Spher_Bessel_J(20, x, nm, sj, dj);
    EXPECT_EQ(nm, 20);
    for (int k = 0; k <= 20; ++k) EXPECT_TRUE(std::isnan(sj[k]) && std::isnan(dj[k])) << k;
    // The search for a starting order must still end with a positive integer when x is infinite or
    // NaN.
    EXPECT_GT(Bessel_Start_Order(x, 200), 0);
  }
}

double Numerical_Slater(int n, int l, double z, double s) {
  // Simpson's rule on [0, 60/z] with the spherical Bessel function by upward recurrence.
  const int steps = 200000;
  // At the upper limit the exponential is exp(-60), about 1e-26, so the cut-off tail does not
  // matter.
  const double rmax = 60.0 / z, h = rmax / steps;
  auto f = [&](double r) {
    // Avoids 0 / 0 in sin(x) / x; the factor r^(n + 2) makes the integrand zero there for n >= -1.
    if (r == 0) return 0.0;
    double x = s * r;
    double j0 = std::sin(x) / x, j1 = std::sin(x) / (x * x) - std::cos(x) / x, jl = j0;
    if (l == 1) jl = j1;
    // Each pass raises the order by one, from j0 and j1 upwards, so l = 3 takes two passes and l
    // below 2 takes none.
    for (int k = 1; k < l; ++k) {
      double j2 = (2 * k + 1) / x * j1 - j0;
      j0 = j1;
      j1 = j2;
      jl = j2;
    }
    return std::pow(r, n + 2) * std::exp(-z * r) * jl;
  };
  double sum = f(0) + f(rmax);
  // Simpson weights 4, 2, 4, ... between the end points, which requires an even number of steps.
  for (int i = 1; i < steps; ++i) sum += (i % 2 ? 4 : 2) * f(i * h);
  return sum * h / 3;
}

TEST(Harmonics, SlaterIntegrals) {
  const float z = 2.3f, s = 1.7f, d = z * z + s * s;
  // Here the integrand is r exp(-z r) j0(s r), whose integral is 1 / (z^2 + s^2) = 1 / 8.18.
  // Differentiating by -z gives the next case, 2z / d^2.
  EXPECT_FLOAT_EQ(Slater_Bessel_Integral(-1, 0, z, s), 1 / d);
  EXPECT_FLOAT_EQ(Slater_Bessel_Integral(0, 0, z, s), 2 * z / (d * d));
  EXPECT_FLOAT_EQ(Slater_Bessel_Integral(0, 1, z, s), 2 * s / (d * d));
  // The order l may reach n + 1, as in the case above, but 2 is too high for n = 0 and gives zero.
  // So do n below -1 and a negative l.
  EXPECT_EQ(Slater_Bessel_Integral(0, 2, z, s), 0.0f);
  EXPECT_EQ(Slater_Bessel_Integral(-2, 0, z, s), 0.0f);
  EXPECT_EQ(Slater_Bessel_Integral(3, -1, z, s), 0.0f);
  // Closed form 2(3 z^2 - s^2) / d^3 = 25.96 / 547.34.
  EXPECT_NEAR(Slater_Bessel_Integral(1, 0, z, s), 0.047429f, 1e-6f);
  EXPECT_NEAR(Slater_Bessel_Integral(2, 1, z, s), 0.071565f, 1e-6f);
  EXPECT_NEAR(Slater_Bessel_Integral(4, 2, z, s), 0.24163f, 1e-5f);
  for (auto [n, l] : {std::pair{1, 0}, {2, 1}, {4, 2}, {5, 3}, {6, 2}})
    EXPECT_NEAR(Slater_Bessel_Integral(n, l, z, s), Numerical_Slater(n, l, z, s),
                1e-5 * std::max(1.0, std::fabs(Numerical_Slater(n, l, z, s))))
        << n << " " << l;
}

}  // namespace
