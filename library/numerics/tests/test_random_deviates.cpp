// Random deviates: every distribution's mean and variance on large samples
// from fixed seeds, with 6 standard errors of margin (a correct generator
// passes for any seed with overwhelming probability; a wrong shape or scale
// fails), and the errors, edge cases and the interactive seeding.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <functional>
#include <numeric>
#include <vector>

#include "library/numerics/random_deviates.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/tests/console_capture.hpp"

using namespace orvl;

namespace {

constexpr double Pi = 3.141592653589793;

// The source takes two seed words. Most tests vary the first and leave the second at 99, which is
// why 99 turns up in the seed read back below.
void Seed(int32_t a, int32_t b = 99) {
  const int32_t s[2] = {a, b};
  Put_Random_Seed(s);
}

// Trimming lets the tests compare message texts without regard to surrounding blanks.
std::string Message() { return Trim_Text(Random_Error_Text()); }

// Sample mean and variance with their standard errors.
struct Sample_Moments {
  double mean = 0, var = 0, se_mean = 0, se_var = 0;
};

// The draws are stored because the central moments need a second pass over the same numbers;
// calling draw again would give others. n must be at least 2 for the variance.
Sample_Moments Moments_Of(const std::function<double()>& draw, int n) {
  std::vector<double> x(n);
  for (auto& v : x) v = draw();
  Sample_Moments m;
  m.mean = std::accumulate(x.begin(), x.end(), 0.0) / n;
  double m2 = 0, m4 = 0;
  for (double v : x) {
    const double d = (v - m.mean) * (v - m.mean);
    m2 += d;
    m4 += d * d;
  }
  m2 /= n;
  m4 /= n;
  // The factor n/(n - 1) makes the variance estimate unbiased; the standard errors below use the
  // plain central moments.
  m.var = m2 * n / (n - 1);
  m.se_mean = std::sqrt(m2 / n);
  // The large-sample error of a variance depends on the fourth central moment. For a standard
  // normal m4 = 3 and m2 = 1, so with 200000 draws it is sqrt(2/200000), about 0.0032. The formula
  // needs a distribution whose fourth moment is finite.
  m.se_var = std::sqrt((m4 - m2 * m2) / n);
  return m;
}

// The margin comes from the sample's own spread. For uniform numbers the standard error of the
// mean is 0.2887/447, about 0.00065, so the mean may be off by about 0.0039.
void Expect_Moments(const std::function<double()>& draw, double mean, double var, const char* what, int n = 200000) {
  const Sample_Moments m = Moments_Of(draw, n);
  EXPECT_NEAR(m.mean, mean, 6 * m.se_mean) << what;
  EXPECT_NEAR(m.var, var, 6 * m.se_var) << what;
}

// Fraction of draws with |x| < 1 (1/2 for the standard Cauchy distribution).
void Expect_Cauchy(const std::function<double()>& draw, const char* what) {
  // The Cauchy distribution has neither mean nor variance, so a probability is tested instead.
  // With 200000 draws the binomial standard error is 0.0011 and the margin about 0.0067.
  const int n = 200000;
  int inside = 0;
  for (int i = 0; i < n; ++i) inside += std::abs(draw()) < 1.0;
  EXPECT_NEAR(inside / double(n), 0.5, 6 * std::sqrt(0.25 / n)) << what;
}

// Integral of f over [a, b] by the trapezoid rule with n intervals.
double Integral(const std::function<double(double)>& f, double a, double b, int n) {
  const double h = (b - a) / n;
  // End points count half. The rule converges very quickly for the integrands used here, which
  // either vanish at both ends or are periodic over the whole interval.
  double s = 0.5 * (f(a) + f(b));
  for (int i = 1; i < n; ++i) s += f(a + i * h);
  return s * h;
}

// A draw from a generator with a `first` argument: true on the first call only.
template <class G>
std::function<double()> First_Then(G g) {
  // The flag lives inside the closure, so wrapping a generator anew starts again with first =
  // true. That matters when a loop moves to other parameters, because the first call is the one
  // that announces them.
  return [g, first = true]() mutable {
    const double x = g(first);
    first = false;
    return x;
  };
}

}  // namespace

TEST(RandomDeviates, UniformSourceIsSeededAndReproducible) {
  Seed(1);
  std::vector<float> a(10), b(10), c(10);
  for (auto& v : a) v = Random_Uniform();
  Seed(1);
  for (auto& v : b) v = Random_Uniform();
  Seed(2);
  for (auto& v : c) v = Random_Uniform();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Ten numbers were drawn since seeding, yet the call returns the seed that was put in and not
  // the advanced state of the source.
  EXPECT_EQ(Get_Random_Seed(), (std::array<int32_t, 2>{2, 99}));
  Seed(3);
  Expect_Moments([] { return Random_Uniform(); }, 0.5, 1.0 / 12.0, "uniform");
  // The interval is half open: 0 may occur, 1 may not. ASSERT ends the test at the first violation
  // rather than reporting thousands.
  for (int i = 0; i < 100000; ++i) {
    const float u = Random_Uniform();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(RandomDeviates, SeedingPromptAndEcho) {
  Seed(5);
  std::string out;
  // The comma in the input shows that it is accepted as a separator between the two integers.
  test::With_Stdin("17, 42\n", [&] { out = test::Capture_Stdout([] { Seed_Random_Generator(); }); });
  // Prompt and echo arrive in one captured text, so this fixes their order and their spacing to
  // the character.
  EXPECT_EQ(out, " Enter  2 integers for random no. seeds: \n Random no. seeds:         17        42\n");
  EXPECT_EQ(Get_Random_Seed(), (std::array<int32_t, 2>{17, 42}));
  // End of input: the source is left as it was.
  Clear_Random_Error();
  test::With_Stdin("", [&] { out = test::Capture_Stdout([] { Seed_Random_Generator(); }); });
  EXPECT_TRUE(Random_Error());
  EXPECT_EQ(Get_Random_Seed(), (std::array<int32_t, 2>{17, 42}));
  // The first number is readable and the second is not; one good value is not enough.
  test::With_Stdin("12 x\n", [&] { out = test::Capture_Stdout([] { Seed_Random_Generator(); }); });
  EXPECT_TRUE(Random_Error());
}

TEST(RandomDeviates, NormalExponentialCauchyWeibull) {
  Seed(11);
  Expect_Moments([] { return Random_Normal(); }, 0.0, 1.0, "normal");
  Expect_Moments([] { return Random_Exponential(); }, 1.0, 1.0, "exponential");
  Expect_Cauchy([] { return Random_Cauchy(); }, "cauchy");
  for (float a : {0.8f, 2.0f, 5.0f}) {
    // Moments of the Weibull distribution with unit scale. For a = 2 the mean is 0.886 and the
    // variance 1 - 0.785 = 0.215.
    const double m = std::tgamma(1 + 1 / a), v = std::tgamma(1 + 2 / a) - m * m;
    Expect_Moments([a] { return Random_Weibull(a); }, m, v, "weibull");
  }
  for (int method : {2, 3}) {
    Expect_Moments(
        [method] {
          float z = 0;
          Random_Normal_Std(method, z);
          return z;
        },
        0.0, 1.0, "normal std");
  }
  // For method 1 the routine leaves its output argument alone, which the preset 123 makes visible.
  float z = 123.0f;
  Random_Normal_Std(1, z);
  EXPECT_EQ(z, 123.0f);
}

TEST(RandomDeviates, GammaFamily) {
  Seed(12);
  // Shapes below 1, exactly 1 and above 1 are all covered, since they have separate routines or
  // formulas. With unit scale the mean and the variance both equal the shape.
  for (float s : {0.05f, 0.3f, 0.9f, 1.0f, 1.5f, 4.0f, 25.0f}) {
    Expect_Moments(First_Then([s](bool first) { return Random_Gamma(s, first); }), s, s, "gamma");
    EXPECT_FALSE(Random_Error());
  }
  for (int ndf : {1, 2, 3, 10}) {
    Expect_Moments(First_Then([ndf](bool first) { return Random_Chi_Square(ndf, first); }), ndf, 2.0 * ndf,
                   "chi-square");
  }
  // Shape 1 is the exponential; two degrees of freedom twice an exponential.
  Seed(7);
  // The order matters: after reseeding, the first exponential must reproduce the gamma draw and
  // the second one the chi-square draw. Exact equality also shows that the special cases use up
  // the same uniform numbers as the exponential.
  const float g1 = Random_Gamma(1.0f, true);
  const float c2 = Random_Chi_Square(2, true);
  Seed(7);
  EXPECT_EQ(g1, Random_Exponential());
  EXPECT_EQ(c2, 2.0f * Random_Exponential());

  EXPECT_EQ(Random_Gamma(0.0f, true), 0.0f);
  EXPECT_EQ(Message(), "Shape Parameter Value Must Be Positive");
  Random_Chi_Square(0, true);
  EXPECT_EQ(Message(), "Shape Parameter Value Must Be Positive");
  // Shape 1 is refused by both the large-shape and the small-shape routine; the general function
  // serves it with the exponential instead.
  Random_Gamma_Large_Shape(1.0f, true);
  EXPECT_EQ(Message(), "Impermissible Shape Parameter Value");
  Random_Gamma_Small_Shape(1.0f, true);
  EXPECT_EQ(Message(), "Shape Parameter Value Outside Permitted Range");
  // 1e-39 is positive and below 1 but smaller than the smallest normal float, so it gets a message
  // of its own.
  Random_Gamma_Small_Shape(1e-39f, true);
  EXPECT_EQ(Message(), "Shape Parameter Value Too Small");
  // A valid call must clear the error left by the refused one before it.
  Random_Gamma(2.0f, true);
  EXPECT_FALSE(Random_Error());
}

TEST(RandomDeviates, Beta) {
  Seed(13);
  struct Case { float a, b; };
  // The pairs put the shapes on both sides of 1 and in both orders. The mean is a/s and the
  // variance ab/(s^2 (s + 1)); for (2, 5) that is 0.286 and 10/(49 * 8) = 0.0255.
  for (const Case c : {Case{0.5f, 0.5f}, Case{2.0f, 5.0f}, Case{0.7f, 3.0f}, Case{5.0f, 1.5f}, Case{3.0f, 3.0f},
                       Case{0.3f, 0.2f}}) {
    const double s = c.a + c.b;
    Expect_Moments(First_Then([c](bool first) { return Random_Beta(c.a, c.b, first); }), c.a / s,
                   c.a * c.b / (s * s * (s + 1)), "beta");
  }
  Random_Beta(0.0f, 1.0f, true);
  EXPECT_EQ(Message(), "Impermissible Shape Parameter Value(s)");
}

TEST(RandomDeviates, BetaLowerTailOfSwappedShapes) {
  // B(0.3, 4) is drawn as 1 - B(4, 0.3): its small values must survive the complement.
  // P(X <= x) from scipy (tools/numeric_checks/beta_tail.py).
  struct Tail { double x, p; };
  const Tail tails[] = {{1e-12, 0.0004130797236614645}, {1e-08, 0.006546872374427763},
                        {1e-06, 0.02606355050602422},   {0.0001, 0.1037537522564125},
                        {0.01, 0.41023606739596136},    {0.1, 0.7702924515085485},
                        {0.3, 0.9454995657578007}};
  Seed(21);
  const int n = 400000;
  std::vector<float> draws;
  // Draws are kept as float, the type the generator returns, because the question is whether tiny
  // values survive in that type.
  for (int i = 0; i < n; ++i) draws.push_back(Random_Beta(0.3f, 4.0f, i == 0));
  // Near 1 floats are 2^-24, about 6e-8, apart, so a complement taken from a rounded value would
  // give either exactly 0 or at least that much. Yet about 0.65 per cent of the draws, some 2600
  // of 400000, should lie below 1e-8.
  EXPECT_EQ(std::count(draws.begin(), draws.end(), 0.0f), 0);
  for (const Tail t : tails) {
    const double below = std::count_if(draws.begin(), draws.end(), [&](float x) { return x <= t.x; }) / double(n);
    // The margin is 6 binomial standard errors of the fraction. At 1e-8 the standard error is
    // 0.00013, so the allowed deviation is about 0.0008.
    EXPECT_NEAR(below, t.p, 6 * std::sqrt(t.p * (1 - t.p) / n)) << t.x;
  }
}

TEST(RandomDeviates, StudentT) {
  Seed(14);
  // The variance of Student's t is m/(m - 2) for m > 2 degrees of freedom, here 10/8. With 1
  // degree the distribution is the Cauchy distribution, and with 2 the variance is infinite, so
  // those two are tested by a probability.
  Expect_Moments([] { return Random_Student_T(10); }, 0.0, 10.0 / 8.0, "t10");
  Expect_Cauchy([] { return Random_Student_T(1); }, "t1");
  // P(|t2| < 1) = 1/sqrt(3).
  int inside2 = 0;
  for (int i = 0; i < 200000; ++i) inside2 += std::abs(Random_Student_T(2)) < 1.0f;
  // sqrt(0.25/n) is the largest standard error a fraction can have, so the margin holds whatever
  // the true probability is.
  EXPECT_NEAR(inside2 / 200000.0, 1.0 / std::sqrt(3.0), 6 * std::sqrt(0.25 / 200000));
  // Alternating degrees of freedom: each keeps its own distribution.
  std::vector<double> t5, t3;
  // This generator has no argument to announce new parameters, so it has to notice by itself that
  // the degrees of freedom changed between calls.
  for (int i = 0; i < 200000; ++i) {
    t5.push_back(Random_Student_T(5));
    t3.push_back(Random_Student_T(3));
  }
  std::size_t k = 0;
  // The stored draws are replayed one by one. Their number equals the default sample size of
  // Expect_Moments; a larger n there would read past the end of the vector.
  Expect_Moments([&] { return t5[k++]; }, 0.0, 5.0 / 3.0, "t5 alternating");
  // P(|t3| < 1) = 0.6090...
  int inside = 0;
  // For 3 degrees of freedom the variance exists but the fourth moment is infinite, so the error
  // estimate for the variance would mean nothing; a probability is used instead.
  for (double v : t3) inside += std::abs(v) < 1.0;
  EXPECT_NEAR(inside / 200000.0, 0.60899778, 6 * std::sqrt(0.25 / 200000));
  Random_Student_T(0);
  EXPECT_EQ(Message(), "Impermissible Degrees Of Freedom");
}

TEST(RandomDeviates, InverseGaussian) {
  Seed(15);
  struct Case { float h, b; };
  for (const Case c : {Case{0.5f, 1.0f}, Case{2.0f, 3.0f}, Case{0.0f, 0.5f}}) {
    // The density is left unnormalised; the extra power of x turns the same integrand into that of
    // a moment.
    auto dens = [&](double x, int power) {
      return std::pow(x, c.h - 1 + power) * std::exp(-c.b * (x + 1 / x) / 2);
    };
    // Moments of the density, by x = e^t.
    auto moment = [&](int p) {
      // The factor exp(t) is dx/dt. The limits cover x from 3e-7 to about 2980, where exp(-b/(2x))
      // and exp(-bx/2) have made the integrand vanish for the values of b used here.
      return Integral([&](double t) { return dens(std::exp(t), p) * std::exp(t); }, -15, 8, 200000);
    };
    // moment(0) is the missing normalising constant, so the higher moments are divided by it.
    const double z = moment(0), m1 = moment(1) / z, m2 = moment(2) / z;
    Expect_Moments(First_Then([c](bool first) { return Random_Inverse_Gaussian(c.h, c.b, first); }), m1,
                   m2 - m1 * m1, "inverse gaussian");
  }
  Random_Inverse_Gaussian(-1.0f, 1.0f, true);
  EXPECT_EQ(Message(), "Impermissible Distribution Parameter Values");
  // Both parameters are positive and finite here; it is their extreme ratio that is refused, with
  // a message of its own.
  Random_Inverse_Gaussian(1e20f, 1.0f, true);
  EXPECT_EQ(Message(), "The Ratio H:B Is Too Small");
}

TEST(RandomDeviates, MultivariateNormal) {
  Seed(16);
  // Covariance [[4, 1, 0.5], [1, 2, -0.3], [0.5, -0.3, 1]] packed by columns of its upper triangle.
  const std::vector<float> d = {4, 1, 2, 0.5f, -0.3f, 1};
  const std::vector<float> h = {1, -2, 3};
  std::vector<float> f(6), x(3);
  int32_t ier = -1;
  const int n = 200000;
  double s[3] = {0, 0, 0}, sxy[3][3] = {};
  for (int i = 0; i < n; ++i) {
    // The first call fills f with the triangular factor, and the later calls are handed the same
    // f, so it must not be changed inside the loop. Starting ier at -1 shows that the routine sets
    // it.
    Random_Multivariate_Normal(3, h, d, f, i == 0, x, ier);
    ASSERT_EQ(ier, 0);
    for (int a = 0; a < 3; ++a) {
      s[a] += x[a];
      for (int b = 0; b < 3; ++b) sxy[a][b] += x[a] * x[b];
    }
  }
  const double cov[3][3] = {{4, 1, 0.5}, {1, 2, -0.3}, {0.5, -0.3, 1}};
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(s[a] / n, h[a], 6 * std::sqrt(cov[a][a] / n));
    for (int b = 0; b < 3; ++b) {
      // Sample covariance: the mean product less the product of the means.
      const double c = sxy[a][b] / n - (s[a] / n) * (s[b] / n);
      // For normal variables the variance of a sample covariance is (Caa Cbb + Cab^2)/n. For the
      // first diagonal element that is 32/200000, so the margin is 6 * 0.0126, about 0.076.
      EXPECT_NEAR(c, cov[a][b], 6 * std::sqrt((cov[a][a] * cov[b][b] + cov[a][b] * cov[a][b]) / n));
    }
  }
  EXPECT_NEAR(f[0], 2.0f, 1e-6f);  // U(1,1) = sqrt(C(1,1))
  // This is the matrix [[1, 2], [2, 1]] with determinant -3, so it has no real triangular factor.
  // The routine must report it through ier and leave the output vector at its preset -7.
  const std::vector<float> not_pd = {1, 2, 1};
  std::vector<float> f2(3), x2(2, -7.0f);
  Random_Multivariate_Normal(2, h, not_pd, f2, true, x2, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(x2[0], -7.0f);
  Random_Multivariate_Normal(0, h, d, f, true, x, ier);
  EXPECT_EQ(Message(), "Size Of Vector Is Non Positive");
  // Size 3 needs six packed elements but the matrix has three, so the call must be refused.
  Random_Multivariate_Normal(3, h, not_pd, f, true, x, ier);
  EXPECT_TRUE(Random_Error());
}

TEST(RandomDeviates, LnGamma) {
  EXPECT_NEAR(Ln_Gamma(1.0), 0.0, 1e-15);
  EXPECT_NEAR(Ln_Gamma(2.0), 0.0, 1e-15);
  // Gamma has poles at 0 and at the negative integers; the function returns 0 there.
  EXPECT_EQ(Ln_Gamma(-3.0), 0.0);
  EXPECT_EQ(Ln_Gamma(0.0), 0.0);
  // At negative arguments that are not integers, std::lgamma gives the logarithm of |Gamma|, so
  // this also fixes the convention where Gamma itself is negative. The tolerance is relative for
  // large results and absolute where the logarithm is near 0.
  for (double x : {0.1, 0.5, 1.5, 3.7, 10.0, 10.5, 57.3, 1000.0, -0.5, -1.5, -2.5, -3.3})
    EXPECT_NEAR(Ln_Gamma(x), std::lgamma(x), 1e-12 * std::max(1.0, std::abs(std::lgamma(x)))) << x;
}

TEST(RandomDeviates, BinomialProbability) {
  float p;
  // The exact value is 252/1024: there are 252 ways to choose 5 of 10.
  Binomial_Probability(10, 0.5f, 5, p);
  EXPECT_NEAR(p, 0.24609375f, 1e-7f);
  // Over all outcomes from 0 to 30 the probabilities must add up to 1, which would reveal an error
  // in any sizeable term.
  double sum = 0;
  for (int k = 0; k <= 30; ++k) {
    Binomial_Probability(30, 0.37f, k, p);
    sum += p;
  }
  EXPECT_NEAR(sum, 1.0, 1e-6);
}

TEST(RandomDeviates, Binomial) {
  Seed(17);
  struct Case { int n; float p; };
  // The cases include p above 1/2 as well as small and large n p, and both generators must match
  // the same moments. For n = 1000 and p = 0.4 the mean is 400 and the variance 240.
  for (const Case c : {Case{20, 0.3f}, Case{1, 0.5f}, Case{200, 0.05f}, Case{1000, 0.4f}, Case{5000, 0.9f},
                       Case{60, 0.7f}}) {
    Expect_Moments(First_Then([c](bool first) { return Random_Binomial_Mode_Search(c.n, c.p, first); }), c.n * c.p,
                   c.n * c.p * (1 - c.p), "binomial mode search");
    Expect_Moments(First_Then([c](bool first) {
                     const int32_t k = Random_Binomial_BTPE(c.n, c.p, first);
                     // The range is checked on each draw, since a rare value outside 0..n would
                     // hardly move the moments. EXPECT is used because ASSERT cannot stand in a
                     // function that returns a value.
                     EXPECT_GE(k, 0);
                     EXPECT_LE(k, c.n);
                     return k;
                   }),
                   c.n * c.p, c.n * c.p * (1 - c.p), "binomial BTPE");
  }
}

TEST(RandomDeviates, NegativeBinomial) {
  Seed(18);
  struct Case { float sk, p; };
  for (const Case c : {Case{3.0f, 0.8f}, Case{2.5f, 0.3f}, Case{0.7f, 0.5f}, Case{10.0f, 0.75f}}) {
    // Mean sk p/(1 - p) and variance sk p/(1 - p)^2: for sk = 3 and p = 0.8 they are 12 and 60. sk
    // need not be an integer.
    Expect_Moments([&] { return Random_Negative_Binomial(c.sk, c.p); }, c.sk * c.p / (1 - c.p),
                   c.sk * c.p / ((1 - c.p) * (1 - c.p)), "negative binomial");
    EXPECT_FALSE(Random_Error());
  }
  Random_Negative_Binomial(0.0f, 0.5f);
  EXPECT_EQ(Message(), "impermissible distribution parameter values");
  Random_Negative_Binomial(500.0f, 0.5f);
  // The raw text is compared here, leading blank included, and only its first 37 characters, so
  // whatever follows them is left open.
  EXPECT_EQ(Random_Error_Text().substr(0, 37), " P Is Too Large For This Value Of Sk ");
}

// Pearson's chi-square of a million counts against the Poisson probabilities, over the
// classes k with an expected count of at least 20 and the two tails pooled.
double Poisson_Chi_Square(double m, int n, int& classes) {
  std::map<int64_t, int64_t> counts;
  for (int i = 0; i < n; ++i) ++counts[Random_Poisson(static_cast<float>(m))];
  // Working with logarithms avoids overflow: m^k and k! are far outside the range of double for
  // means such as 2500, although their ratio is moderate.
  auto probability = [m](int64_t k) { return std::exp(k * std::log(m) - m - std::lgamma(k + 1.0)); };
  // The class range starts at the mean, next to the mode, and grows outwards. Poisson
  // probabilities fall steadily on both sides, so stopping at the first class that is too thin
  // loses no later one.
  int64_t lo = static_cast<int64_t>(m), hi = lo;
  while (lo > 0 && n * probability(lo - 1) >= 20) --lo;
  while (n * probability(hi + 1) >= 20) ++hi;
  double chi2 = 0, p_inside = 0;
  int64_t n_inside = 0;
  for (int64_t k = lo; k <= hi; ++k) {
    const double e = n * probability(k);
    // A class that was never drawn counts as 0; asking count first keeps operator[] from inserting
    // it into the map.
    const double o = counts.count(k) ? static_cast<double>(counts[k]) : 0.0;
    chi2 += (o - e) * (o - e) / e;
    p_inside += probability(k);
    n_inside += static_cast<int64_t>(o);
  }
  int64_t n_below = 0;
  for (const auto& [k, c] : counts) n_below += k < lo ? c : 0;
  double p_below = 0;
  for (int64_t k = 0; k < lo; ++k) p_below += probability(k);
  const double p_above = 1 - p_inside - p_below;
  const double n_above = static_cast<double>(n - n_inside - n_below);
  // Both tails enter as one class each. Their expected counts are divisors, so the mean must be
  // large enough for lo to stay above 0; otherwise the lower tail would be empty and this would be
  // 0/0.
  chi2 += (n_below - n * p_below) * (n_below - n * p_below) / (n * p_below);
  chi2 += (n_above - n * p_above) * (n_above - n * p_above) / (n * p_above);
  // hi - lo + 1 single classes and the two tails.
  classes = static_cast<int>(hi - lo + 3);
  return chi2;
}

TEST(RandomDeviates, PoissonDistributionFromMeanThirty) {
  // The normal transforms used to give a mean of 29.92 and chi-square p = 1e-301 at 30.
  Seed(22);
  for (double m : {30.0, 31.5, 87.0, 500.0, 2500.0}) {
    int classes = 0;
    const double chi2 = Poisson_Chi_Square(m, 1000000, classes);
    // One degree of freedom is lost to the fixed total; none is lost to the mean, which is given
    // and not fitted.
    const double df = classes - 1;
    // Chi-square has mean df and variance 2 df. With df = 50 the limit is 50 + 6 * 10 = 110.
    EXPECT_LT(chi2, df + 6 * std::sqrt(2 * df)) << m << " with " << classes << " classes";
  }
}

TEST(RandomDeviates, Poisson) {
  Seed(19);
  // The means sit closely around 30 and 500 so that a change of method at either value would be
  // tested from both sides.
  for (float m : {0.5f, 5.0f, 29.9f, 30.0f, 60.0f, 87.0f, 200.0f, 499.0f, 500.0f, 3000.0f}) {
    const Sample_Moments s = Moments_Of([m] { return Random_Poisson(m); }, 200000);
    EXPECT_NEAR(s.mean, m, 6 * s.se_mean) << m;
    EXPECT_NEAR(s.var, m, 6 * s.se_var) << m;
  }
  // A mean that is not positive gives no random number but the mean itself, truncated towards
  // zero: -2.7 becomes -2.
  EXPECT_EQ(Random_Poisson(-2.7f), -2);
  EXPECT_EQ(Random_Poisson(0.0f), 0);
  Expect_Moments(
      [] {
        int32_t k;
        Random_Poisson_Product(4.0f, k);
        return k;
      },
      4.0, 4.0, "poisson product");
  int32_t k = -1;
  EXPECT_EQ(Random_Poisson_Product(0.0f, k), 0);
  const Sample_Moments pn = Moments_Of(
      [] {
        int32_t c;
        Random_Poisson_Normal(400.0f, 3, 1, c);
        return c;
      },
      100000);
  // The additional 0.1 allows for the bias of a rounded normal approximation, which is not an
  // exact Poisson generator; the variance is not tested.
  EXPECT_NEAR(pn.mean, 400.0, 6 * pn.se_mean + 0.1);
  Random_Poisson_Normal(0.0f, 2, 0, k);
  EXPECT_EQ(k, 0);
  Random_Poisson_Normal(5.0f, 1, 1, k);  // z = 0: nint(5 - 0.33)
  EXPECT_EQ(k, 5);
  Random_Poisson_Normal(0.1f, 1, 1, k);
  EXPECT_EQ(k, 0);
  Random_Poisson_Normal(9.0f, 2, 2, k);
  EXPECT_EQ(k, 0);
}

TEST(RandomDeviates, VonMises) {
  Seed(20);
  for (float kappa : {0.0f, 0.3f, 0.7f, 2.0f, 6.5f, 9.9f}) {
    // The density is proportional to exp(kappa cos x). Dividing by z normalises it, and c1 and c2
    // are the means of cos x and cos^2 x. For kappa = 0 the angle is uniform, with c1 = 0 and c2 =
    // 1/2.
    auto w = [&](double x) { return std::exp(kappa * std::cos(x)); };
    const double z = Integral(w, -Pi, Pi, 20000);
    const double c1 = Integral([&](double x) { return std::cos(x) * w(x); }, -Pi, Pi, 20000) / z;
    const double c2 = Integral([&](double x) { return std::cos(x) * std::cos(x) * w(x); }, -Pi, Pi, 20000) / z;
    Expect_Moments(First_Then([kappa](bool first) {
                     const float x = random_von_Mises(kappa, first);
                     EXPECT_GE(x, -3.1415927f);
                     EXPECT_LE(x, 3.1415927f);
                     return std::cos(x);
                   }),
                   c1, c2 - c1 * c1, "von mises cos");
    EXPECT_FALSE(Random_Error());
    // The sine completes the test, since the cosine alone cannot tell x from -x. By symmetry the
    // mean is 0, so the variance is the mean of sin^2 x, which is 1 - c2.
    Expect_Moments(First_Then([kappa](bool first) { return std::sin(random_von_Mises(kappa, first)); }), 0.0,
                   1.0 - c2, "von mises sin");
  }
  // kappa = 10 is already refused while 9.9 is accepted above, so the upper limit itself is
  // excluded.
  random_von_Mises(10.0f, true);
  EXPECT_EQ(Message(), "Error in argument k for random_von_Mises");
  random_von_Mises(-1.0f, true);
  EXPECT_EQ(Message(), "Error in argument k for random_von_Mises");
  // The reference is the integral of exp(k cos x) from the first argument to the second, with k
  // the third. A rough Simpson estimate from 0 to 0.5 with k = 1 gives (2.718 + 4 * 2.635 +
  // 2.405)/12, about 1.305.
  EXPECT_NEAR(Von_Mises_Integral(0.0f, 0.5f, 1.0f), 1.30521629930955, 1e-6);
  EXPECT_NEAR(Von_Mises_Integral(0.3f, 1.2f, 3.0f), 8.5278501680804, 1e-5);
}

TEST(RandomDeviates, Permutation) {
  Seed(21);
  std::vector<int32_t> one(1, 0);
  Random_Permutation(1, one);
  EXPECT_EQ(one[0], 1);
  const int n = 6, trials = 60000;
  std::vector<int> where(n, 0);
  std::vector<int32_t> order(n);
  for (int t = 0; t < trials; ++t) {
    Random_Permutation(n, order);
    // A sorted copy must read 1 to n, which shows that no entry is missing, repeated or counted
    // from 0.
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i + 1);
    where[std::find(order.begin(), order.end(), 1) - order.begin()]++;
  }
  // The position of the entry 1 should be uniform: 10000 hits per place expected, with a standard
  // deviation of sqrt(60000 * 5/36), about 91, so about 548 are allowed either way.
  const double e = trials / double(n), sd = std::sqrt(trials * (1.0 / n) * (1 - 1.0 / n));
  for (int c : where) EXPECT_NEAR(c, e, 6 * sd);
}

// Parameters that are not numbers (or an infinite scale) are refused with the
// routine's own message instead of a deviate that is not a number, an endless
// rejection loop or an undefined conversion.
TEST(RandomDeviates, ParametersThatAreNotNumbersAreRefused) {
  Seed(21);
  const float nan = std::nanf(""), inf = INFINITY;
  // The closures capture the two special values by reference, so the table may only be used while
  // this test is running.
  struct Case {
    const char* what;
    std::function<double()> draw;
    const char* message;
  };
  const Case cases[] = {
      {"gamma", [&] { return Random_Gamma(nan, true); }, "Shape Parameter Value Must Be Positive"},
      {"gamma large", [&] { return Random_Gamma_Large_Shape(nan, true); }, "Impermissible Shape Parameter Value"},
      {"gamma small", [&] { return Random_Gamma_Small_Shape(nan, true); },
       "Shape Parameter Value Outside Permitted Range"},
      {"beta a", [&] { return Random_Beta(nan, 2.0f, true); }, "Impermissible Shape Parameter Value(s)"},
      {"beta b", [&] { return Random_Beta(2.0f, nan, true); }, "Impermissible Shape Parameter Value(s)"},
      {"inverse gaussian h", [&] { return Random_Inverse_Gaussian(nan, 1.0f, true); },
       "Impermissible Distribution Parameter Values"},
      {"inverse gaussian b", [&] { return Random_Inverse_Gaussian(1.0f, nan, true); },
       "Impermissible Distribution Parameter Values"},
      {"inverse gaussian infinite b", [&] { return Random_Inverse_Gaussian(1.0f, inf, true); },
       "Impermissible Distribution Parameter Values"},
      {"negative binomial sk", [&] { return Random_Negative_Binomial(nan, 0.8f); },
       "impermissible distribution parameter values"},
      {"negative binomial p", [&] { return Random_Negative_Binomial(2.0f, nan); },
       "impermissible distribution parameter values"},
  };
  for (const Case& c : cases) {
    // Clearing first ensures that the error state seen below was raised by this very call and not
    // by the previous case.
    Clear_Random_Error();
    // A refused call returns exactly 0. Comparing with 0 also rejects NaN, which is not equal to
    // anything.
    EXPECT_EQ(c.draw(), 0.0) << c.what;
    EXPECT_TRUE(Random_Error()) << c.what;
    EXPECT_EQ(Message(), c.message) << c.what;
  }
  // A valid call after a refused one draws normally and clears the state.
  EXPECT_GT(Random_Inverse_Gaussian(1.0f, 1.0f, true), 0.0f);
  EXPECT_FALSE(Random_Error());
}
