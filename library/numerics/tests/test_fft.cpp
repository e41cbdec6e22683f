// Fourier transforms: direct DFTs in double precision as the oracle, round
// trips, the factor order of the mixed-radix transform, scaling, selected
// dimensions, strides and the rejected lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numeric>
#include <omp.h>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "library/math/error_state.hpp"
#include "library/numerics/fft.hpp"
#include "library/numerics/fft_internal.hpp"
#include "library/numerics/fft_passes.hpp"

using namespace orvl;
using cf = std::complex<float>;
using cd = std::complex<double>;

namespace {

constexpr double Pi = 3.141592653589793;

std::vector<cf> Random_Vector(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<cf> v(n);
  for (auto& x : v) x = {u(gen), u(gen)};
  return v;
}

// Direct DFT along one dimension of a flat array (dims first fastest), exponent sign s.
std::vector<cd> Direct_Dft(const std::vector<cd>& x, const std::vector<int>& dims, int dim, int s) {
  std::size_t stride = 1;
  for (int i = 0; i < dim; ++i) stride *= dims[i];
  const std::size_t n = dims[dim];
  std::vector<cd> w(n);
  for (std::size_t k = 0; k < n; ++k) w[k] = std::polar(1.0, s * 2.0 * Pi * static_cast<double>(k) / n);
  std::vector<cd> y(x.size());
  for (std::size_t idx = 0; idx < x.size(); ++idx) {
    const std::size_t k = (idx / stride) % n, base = idx - k * stride;
    cd sum = 0;
    for (std::size_t j = 0, jk = 0; j < n; ++j, jk = (jk + k) % n) sum += x[base + j * stride] * w[jk];
    y[idx] = sum;
  }
  return y;
}

std::vector<cd> To_Double(const std::vector<cf>& v) { return std::vector<cd>(v.begin(), v.end()); }

// The direct DFT of x along every dimension of `dims`, scaled by 1/sqrt of the number of values.
std::vector<cd> Unitary_Direct_Dft(const std::vector<cf>& x, const std::vector<int>& dims, int s) {
  auto y = To_Double(x);
  for (std::size_t d = 0; d < dims.size(); ++d) y = Direct_Dft(y, dims, static_cast<int>(d), s);
  for (auto& v : y) v /= std::sqrt(static_cast<double>(x.size()));
  return y;
}

// Relative error in the 2-norm.
double Rel_Error(const std::vector<cf>& a, const std::vector<cd>& b) {
  double num = 0, den = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    num += std::norm(cd(a[i]) - b[i]);
    den += std::norm(b[i]);
  }
  return std::sqrt(num / den);
}

double Energy(const std::vector<cf>& v) {
  double s = 0;
  for (const auto& x : v) s += std::norm(cd(x));
  return s;
}

// The bins of a transform of length n to compare: all of them up to n = all,
// else the first three, the middle one, the last and `samples` at random.
std::vector<std::size_t> Bins_To_Check(std::size_t n, std::size_t all, int samples, std::mt19937& gen) {
  std::vector<std::size_t> ks;
  if (n <= all) {
    for (std::size_t k = 0; k < n; ++k) ks.push_back(k);
    return ks;
  }
  ks = {0, 1, 2, n / 2, n - 1};
  std::uniform_int_distribution<std::size_t> pick(0, n - 1);
  for (int i = 0; i < samples; ++i) ks.push_back(pick(gen));
  return ks;
}

// Error of the scaled 1-D transform y of x at the bins `ks`, relative to the
// RMS value of the exact transform (that of x, the transform being unitary).
// The exact bins are direct sums in double precision, each product j k
// reduced exactly before it picks its root of unity.
double Sampled_Rel_Error(const std::vector<cf>& x, const std::vector<cf>& y, const std::vector<std::size_t>& ks,
                         int s) {
  const std::size_t n = x.size();
  std::vector<cd> w(n);
  for (std::size_t k = 0; k < n; ++k)
    w[k] = std::polar(1.0, s * 2.0 * Pi * static_cast<double>(k) / static_cast<double>(n));
  const double scale = 1.0 / std::sqrt(static_cast<double>(n));
  double num = 0;
  for (const std::size_t k : ks) {
    cd sum = 0;
    for (std::size_t j = 0, jk = 0; j < n; ++j, jk = (jk + k) % n) sum += cd(x[j]) * w[jk];
    num += std::norm(cd(y[k]) - scale * sum);
  }
  return std::sqrt(num / static_cast<double>(ks.size()) / (Energy(x) / static_cast<double>(n)));
}

// Fft_Multi_Dim of x on `threads` OpenMP threads (a failure leaves x as it was).
std::vector<cf> Transformed_On(int threads, const std::vector<cf>& x, const std::vector<int32_t>& dims, bool inverse) {
  omp_set_num_threads(threads);
  auto y = x;
  int32_t status = -1;
  Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
  EXPECT_EQ(status, 0);
  return y;
}

// Fft_Multi_Dim of y over `dims`, along the dimensions `which` lists (along
// all of them where it is empty); returns the status.
int32_t Multi_Dim_Along(std::vector<cf>& y, const std::vector<int32_t>& dims, const std::vector<int32_t>& which,
                        bool inverse) {
  int32_t status = -1;
  if (which.empty()) {
    Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
  } else {
    Fft_Multi_Dim(y, dims, std::span<const int32_t>(which), inverse, status);
  }
  return status;
}

}  // namespace

// --- Power-of-two transform --------------------------------------------------

// Runs `check` with the kernels and passes of the baseline instruction set,
// then with the widest the processor runs (the same where it has no wider).
template <class Check>
void On_Each_Instruction_Set(Check check) {
  for (const bool widest : {false, true}) {
    SCOPED_TRACE(widest ? "widest instruction set" : "baseline instruction set");
    fft_detail::Select_Passes(widest);
    check();
  }
  fft_detail::Select_Passes(true);
}

TEST(Fft, CoreMatchesDirectDft) {
  // Both directions: the inverse's factor 1 / n is applied as the line is read.
  for (int m = 1; m <= 10; ++m) {
    const std::size_t n = std::size_t{1} << m;
    for (const bool inverse : {false, true}) {
      auto x = Random_Vector(n, m);
      auto ref = Direct_Dft(To_Double(x), {static_cast<int>(n)}, 0, inverse ? 1 : -1);
      if (inverse)
        for (auto& v : ref) v /= static_cast<double>(n);
      int32_t status = -1;
      Fft_Core(x, inverse ? "INV" : "", status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(Rel_Error(x, ref), 2e-6) << n << " inverse " << inverse;
    }
  }
}

TEST(Fft, CoreAccuracyUpToTheLongestLength) {
  // At a sample of bins, against direct sums in double precision.
  std::mt19937 gen(5);
  for (int m = 11; m <= 20; ++m) {
    const std::size_t n = std::size_t{1} << m;
    const auto ks = Bins_To_Check(n, 0, 12, gen);
    for (const bool inverse : {false, true}) {
      const auto x = Random_Vector(n, static_cast<unsigned>(m) + 40 * inverse);
      auto y = Fft_Copy(x, inverse ? "INV" : "");
      // to the unitary scaling of Sampled_Rel_Error
      const double root_n = std::sqrt(static_cast<double>(n));
      const auto s = static_cast<float>(inverse ? root_n : 1.0 / root_n);
      for (auto& v : y) v *= s;
      EXPECT_LT(Sampled_Rel_Error(x, y, ks, inverse ? 1 : -1), 1.5e-7 * (4 + m)) << n << " inverse " << inverse;
    }
  }
}

TEST(Fft, CoreSmallCasesAndRoundTrip) {
  std::vector<cf> two = {{1, 2}, {3, -1}};
  Fft_Core(two);
  EXPECT_EQ(two[0], cf(4, 1));
  EXPECT_EQ(two[1], cf(-2, 3));

  std::vector<cf> imp(16, 0.0f);
  imp[0] = 1.0f;
  Fft_Core(imp);
  for (const auto& v : imp) EXPECT_EQ(v, cf(1, 0));
  Fft_Core(imp, "INV");
  EXPECT_NEAR(imp[0].real(), 1.0f, 1e-7f);
  for (std::size_t i = 1; i < 16; ++i) EXPECT_NEAR(std::abs(imp[i]), 0.0f, 1e-7f);

  for (std::size_t n : {std::size_t{64}, std::size_t{4096}, std::size_t{1} << 17}) {
    const auto x0 = Random_Vector(n, 7);
    const auto fwd = Fft_Copy(x0);
    const auto back = Fft_Copy(fwd, "INV  ");  // blank-padded mode
    EXPECT_LT(Rel_Error(back, To_Double(x0)), 2e-6) << n;
  }
  // Mode is compared as written: lower case is the forward transform.
  auto a = Random_Vector(8, 3);
  EXPECT_EQ(Fft_Copy(a, "inv"), Fft_Copy(a));
}

TEST(Fft, CoreRejectsOtherLengths) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{1000}, std::size_t{1} << 21}) {
    auto x = Random_Vector(n, 11);
    const auto copy = x;
    int32_t status = 0;
    Fft_Core(x, "", status);
    EXPECT_EQ(status, 1) << n;
    EXPECT_EQ(x, copy);
    EXPECT_EQ(Fft_Copy(copy), copy);
  }
  auto x = Random_Vector(1024, 1);
  int32_t status = 1;
  Fft_Core(x, "INV", status);
  EXPECT_EQ(status, 0);
}

TEST(Fft, ConvolutionOfTwoGaussiansIsAGaussian) {
  const float s1 = 0.5f, s2 = 0.3f;
  auto gauss = [](float x, std::span<const float> p) {
    return std::exp(-0.5f * x * x / (p[1] * p[1])) / (p[1] * 2.5066283f);
  };
  const std::vector<float> pf = {1.0f, s1}, pg = {1.0f, s2};
  const double s = std::sqrt(s1 * s1 + s2 * s2);
  // On the caller's grid.
  const Sample_Grid_Type grid{256, -5.0f, 5.0f};
  const auto r = Convolve_Functions(gauss, pf, gauss, pg, grid);
  ASSERT_EQ(r.size(), 256u);
  const double h = 10.0 / 255.0;
  EXPECT_NEAR(std::accumulate(r.begin(), r.end(), 0.0), 1.0 / h, 1e-3 / h);
  for (int k = 0; k < 256; ++k) {
    const double x = -5.0 + k * h;
    EXPECT_NEAR(r[k], std::exp(-0.5 * x * x / (s * s)) / (s * std::sqrt(2 * Pi)), 2e-3) << x;
  }
  // On the symmetric grid of half-width wd * pf[0]: 100 points from a 128-point grid.
  for (int np : {100, 128}) {
    const auto c = Convolve_Profiles(gauss, pf, gauss, pg, 5.0f, np);
    ASSERT_EQ(c.size(), static_cast<std::size_t>(np));
    for (int k = 0; k < np; ++k) {
      const double x = -5.0 + k * 10.0 / (np - 1);
      EXPECT_NEAR(c[k], std::exp(-0.5 * x * x / (s * s)) / (s * std::sqrt(2 * Pi)), 1.5e-2) << np << " " << x;
    }
  }
  // 128 points: the grid values themselves, summing to 1/h.
  const auto c128 = Convolve_Profiles(gauss, pf, gauss, pg, 5.0f, 128);
  EXPECT_NEAR(std::accumulate(c128.begin(), c128.end(), 0.0), 127.0 / 10.0, 1e-3);
}

TEST(Fft, ConvolutionEdgeCases) {
  auto zero = [](float, std::span<const float>) { return 0.0f; };
  auto one = [](float, std::span<const float>) { return 1.0f; };
  const std::vector<float> p = {1.0f};
  for (float v : Convolve_Functions(zero, p, one, p, {64, -1.0f, 1.0f})) EXPECT_EQ(v, 0.0f);
  for (float v : Convolve_Functions(one, p, one, p, {100, -1.0f, 1.0f})) EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(Convolve_Profiles(one, p, one, p, 1.0f, 0).empty());
  EXPECT_EQ(Convolve_Profiles(one, p, one, p, 1.0f, 1).size(), 1u);
  EXPECT_EQ(Convolve_Profiles(one, {}, one, p, 1.0f, 10), std::vector<float>(10, 0.0f));
}

// --- Mixed-radix transform ----------------------------------------------------

TEST(Fft, MixedRadixFactorOrder) {
  using fft_detail::Mixed_Radix_Factors;
  EXPECT_EQ(Mixed_Radix_Factors(12), (std::vector<int32_t>{2, 3, 2}));
  EXPECT_EQ(Mixed_Radix_Factors(48), (std::vector<int32_t>{4, 3, 4}));
  EXPECT_EQ(Mixed_Radix_Factors(7), (std::vector<int32_t>{7}));
  EXPECT_EQ(Mixed_Radix_Factors(1024), (std::vector<int32_t>{4, 4, 4, 4, 4}));
  EXPECT_EQ(Mixed_Radix_Factors(36), (std::vector<int32_t>{3, 4, 3}));
  EXPECT_EQ(Mixed_Radix_Factors(8), (std::vector<int32_t>{2, 2, 2}));
  EXPECT_TRUE(Mixed_Radix_Factors(1).empty());
  for (int32_t n = 2; n <= 5000; ++n) {
    const auto f = Mixed_Radix_Factors(n);
    EXPECT_EQ(std::accumulate(f.begin(), f.end(), int64_t{1}, std::multiplies<>()), n) << n;
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_GE(f[i], 2);
  }
}

TEST(Fft, MultiDimOneDimensionMatchesDirectDft) {
  // Short single lines of two passes (6 ... 56) are transformed in registers.
  for (int n : {2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,  13,  14,  15,   16,   17,   20,   24,  25,  27,
                28, 30, 32, 36, 40,  48,  49,  56,  60,  64,  97,  100, 121, 125,  128,  210,  243,  360, 1000,
                1009, 1536, 2187, 4100, 5000, 8192}) {
    for (bool inverse : {false, true}) {
      auto x = Random_Vector(n, n);
      auto ref = Direct_Dft(To_Double(x), {n}, 0, inverse ? 1 : -1);
      for (auto& v : ref) v /= std::sqrt(static_cast<double>(n));
      const int32_t dims[1] = {n};
      int32_t status = -1;
      Fft_Multi_Dim(x, dims, std::nullopt, inverse, status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(Rel_Error(x, ref), 3e-6) << n << " inverse " << inverse;
    }
  }
}

// Every length to 310, and beyond it those to 1030 whose prime factors are
// at most 13: the lengths with kernels of their own, and a few past the
// longest of them.
std::vector<int> Kernel_Lengths() {
  std::vector<int> lengths;
  for (int n = 2; n <= 1030; ++n) {
    int m = n, largest = 1;
    for (int d = 2; d <= m; ++d)
      while (m % d == 0) {
        largest = d;
        m /= d;
      }
    if (n <= 310 || largest <= 13) lengths.push_back(n);
  }
  return lengths;
}

TEST(Fft, ShortSingleLinesInLongerArrays) {
  // Every length with a kernel of its own (and a few beyond the longest) as
  // the only dimension of an array with values beyond it, which stay as they
  // were; the same line unscaled through the one-dimension entry.
  On_Each_Instruction_Set([&] {
    for (const int n : Kernel_Lengths()) {
      for (bool inverse : {false, true}) {
        const auto x = Random_Vector(static_cast<std::size_t>(n) + 3, 100 + n);
        auto ref = Direct_Dft(To_Double(std::vector<cf>(x.begin(), x.begin() + n)), {n}, 0, inverse ? 1 : -1);
        auto y = x;
        const int32_t dims[1] = {n};
        int32_t status = -1;
        Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
        EXPECT_EQ(status, 0);
        for (int j = n; j < n + 3; ++j) EXPECT_EQ(y[j], x[j]) << n;
        y.resize(static_cast<std::size_t>(n));
        for (auto& v : y) v *= std::sqrt(static_cast<float>(n));
        const double tol = 1.5e-7 * (4.0 + std::log2(static_cast<double>(n)));
        EXPECT_LT(Rel_Error(y, ref), tol) << n << " inverse " << inverse;
        auto z = std::vector<cf>(x.begin(), x.begin() + n);
        Fft_Mixed_Radix(z, n, n, n, inverse, status);
        EXPECT_EQ(status, 0);
        EXPECT_LT(Rel_Error(z, ref), tol) << n << " inverse " << inverse;
      }
    }
  });
}

TEST(Fft, ShortLineKernelsAgreeWithBatchedLines) {
  // A single line takes its length's kernel; the same values as one of
  // sixteen lines of a two-dimensional array (too many to be taken one by
  // one) take the batched passes. Both agree to rounding, in both directions.
  On_Each_Instruction_Set([&] {
    constexpr int lines_count = 16;
    for (const int n : Kernel_Lengths()) {
      for (bool inverse : {false, true}) {
        const auto x = Random_Vector(static_cast<std::size_t>(n), 300 + n);
        auto single = x;
        const int32_t dims[1] = {n};
        int32_t status = -1;
        Fft_Multi_Dim(single, dims, std::nullopt, inverse, status);
        ASSERT_EQ(status, 0);
        std::vector<cf> lines(lines_count * static_cast<std::size_t>(n));
        for (int b = 0; b < lines_count; ++b) std::copy(x.begin(), x.end(), lines.begin() + b * n);
        const int32_t dims2[2] = {n, lines_count};
        const int32_t first[1] = {1};
        Fft_Multi_Dim(lines, dims2, std::span<const int32_t>(first), inverse, status);
        ASSERT_EQ(status, 0);
        const double tol = 3e-7 * (4.0 + std::log2(static_cast<double>(n)));
        for (int b = 0; b < lines_count; ++b)
          EXPECT_LT(Rel_Error(single, To_Double(std::vector<cf>(lines.begin() + b * n, lines.begin() + (b + 1) * n))),
                    tol)
              << n << " inverse " << inverse << " line " << b;
      }
    }
  });
}

TEST(Fft, MultiDimSeveralDimensions) {
  const std::vector<int> dims = {6, 10, 7};
  const int32_t d32[3] = {6, 10, 7};
  auto x = Random_Vector(420, 5);
  auto ref = To_Double(x);
  for (int d = 0; d < 3; ++d) ref = Direct_Dft(ref, dims, d, -1);
  for (auto& v : ref) v /= std::sqrt(420.0);
  const auto x0 = x;
  Fft_Multi_Dim(x, d32);
  EXPECT_LT(Rel_Error(x, ref), 3e-6);
  EXPECT_NEAR(Energy(x), Energy(x0), 1e-5 * Energy(x0));
  Fft_Multi_Dim(x, d32, std::nullopt, true);
  EXPECT_LT(Rel_Error(x, To_Double(x0)), 3e-6);

  // Only the second dimension, scaled by 1/sqrt(dims(2)).
  const int32_t two[2] = {5, 8};
  auto y = Random_Vector(40, 9);
  auto yref = Direct_Dft(To_Double(y), {5, 8}, 1, -1);
  for (auto& v : yref) v /= std::sqrt(8.0);
  const int32_t which[1] = {2};
  int32_t status = -1;
  Fft_Multi_Dim(y, two, std::span<const int32_t>(which), false, status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(Rel_Error(y, yref), 3e-6);
  // The same along 13 lines of 16, whose first pass reads and scales them in
  // vectors of lines and single lines left over.
  const int32_t wide[2] = {13, 16};
  auto z = Random_Vector(13 * 16, 10);
  auto zref = Direct_Dft(To_Double(z), {13, 16}, 1, -1);
  for (auto& v : zref) v /= 4.0;
  Fft_Multi_Dim(z, wide, std::span<const int32_t>(which), false, status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(Rel_Error(z, zref), 3e-6);

  // An impulse becomes the constant 1/sqrt(N); a length-1 dimension is left alone.
  const int32_t dd[3] = {4, 1, 9};
  std::vector<cf> imp(36, 0.0f);
  imp[0] = 1.0f;
  Fft_Multi_Dim(imp, dd);
  for (const auto& v : imp) {
    EXPECT_NEAR(v.real(), 1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(v.imag(), 0.0f, 1e-6f);
  }
}

TEST(Fft, SmallGridsAlongListedDimensions) {
  // Small grids are transformed along all their listed dimensions at once,
  // by steps kept from the last such grid: each case is run twice, after a
  // different grid and right after itself, in either direction; the lists
  // take dimensions in any order, the same one twice, lengths of 1, and
  // grids whose lengths do not all go in registers or that are too large.
  struct Case {
    std::vector<int> dims, which;  // which counted from 1; empty: all
  };
  const std::vector<Case> cases = {
      {{2, 2, 2}, {}},    {{2, 2, 2}, {3, 1}}, {{3, 4, 1, 5}, {}}, {{3, 4, 1, 5}, {4, 2}}, {{6, 6}, {2, 2}},
      {{6, 6}, {}},       {{1, 7, 1}, {}},     {{1, 7, 1}, {1, 3}}, {{4, 4}, {2}},         {{2, 53}, {}},
      {{16, 16, 17}, {}}, {{14, 14, 14}, {2, 3, 1}}, {{2, 1, 1, 1, 1, 1, 1, 1, 1, 3}, {}}, {{5, 5, 5}, {1, 2, 3}}};
  for (int round = 0; round < 2; ++round) {
    for (const bool inverse : {false, true}) {
      for (const auto& c : cases) {
        std::size_t ntot = 1;
        for (const int d : c.dims) ntot *= static_cast<std::size_t>(d);
        const auto x = Random_Vector(ntot, static_cast<unsigned>(ntot + c.which.size()));
        std::vector<int> listed = c.which;
        if (listed.empty())
          for (std::size_t d = 0; d < c.dims.size(); ++d) listed.push_back(static_cast<int>(d) + 1);
        auto ref = To_Double(x);
        double p = 1.0;
        for (const int d : listed) {
          ref = Direct_Dft(ref, c.dims, d - 1, inverse ? 1 : -1);
          p *= c.dims[static_cast<std::size_t>(d - 1)];
        }
        for (auto& v : ref) v /= std::sqrt(p);
        const std::vector<int32_t> dims(c.dims.begin(), c.dims.end()), which(c.which.begin(), c.which.end());
        std::vector<cf> first;
        for (int repeat = 0; repeat < 2; ++repeat) {
          auto y = x;
          ASSERT_EQ(Multi_Dim_Along(y, dims, which, inverse), 0);
          EXPECT_LT(Rel_Error(y, ref), 3e-6) << ntot << " values, " << which.size() << " listed, inverse " << inverse;
          if (repeat == 0) first = y;
          else EXPECT_EQ(y, first);
        }
      }
    }
  }
}

TEST(Fft, TinyGridsAndFewShortColumns) {
  // Every grid of two sides up to 17 and of three up to 5, to 48 values
  // (those with kernels of their own and those just beyond), sides of 1
  // among them; and a few lines of short lengths, strided or contiguous.
  // Both directions, against direct sums; values beyond the array are left.
  On_Each_Instruction_Set([&] {
    std::vector<std::vector<int>> shapes;
    for (int a = 2; a <= 17; ++a)
      for (int b = 2; b <= 17; ++b) shapes.push_back({a, b});
    for (int a = 2; a <= 5; ++a)
      for (int b = 2; b <= 5; ++b)
        for (int c = 2; c <= 5; ++c)
          if (a * b * c <= 48) shapes.push_back({a, b, c});
    for (const std::vector<int>& s : std::vector<std::vector<int>>{{1, 3, 1, 4},
                                                                   {2, 1, 5},
                                                                   {1, 2, 2, 1, 2},
                                                                   {2, 50},
                                                                   {3, 18},
                                                                   {7, 100},
                                                                   {4, 128},
                                                                   {50, 2},
                                                                   {100, 4},
                                                                   {13, 6},
                                                                   {2, 2, 25},
                                                                   {5, 36, 2}})
      shapes.push_back(s);
    for (const auto& dims : shapes) {
      std::size_t ntot = 1;
      for (const int d : dims) ntot *= static_cast<std::size_t>(d);
      for (const bool inverse : {false, true}) {
        const auto x = Random_Vector(ntot + 2, static_cast<unsigned>(ntot * 7 + dims.size()));
        const auto ref = Unitary_Direct_Dft(std::vector<cf>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(ntot)),
                                            dims, inverse ? 1 : -1);
        auto y = x;
        const std::vector<int32_t> d32(dims.begin(), dims.end());
        int32_t status = -1;
        Fft_Multi_Dim(y, d32, std::nullopt, inverse, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(y[ntot], x[ntot]);
        EXPECT_EQ(y[ntot + 1], x[ntot + 1]);
        y.resize(ntot);
        EXPECT_LT(Rel_Error(y, ref), 1e-6) << ::testing::PrintToString(dims) << " inverse " << inverse;
      }
    }
  });
}

TEST(Fft, NarrowGridsAndFewLinesOfAnyLength) {
  // Grids of 2 to 4 lines side by side of every length from 17 to 140 (with
  // kernels of their own or not), all dimensions; and the lines of one
  // dimension alone, a few of them, strided or contiguous, of lengths of
  // every kind: on single floats, primes by direct sums, in vectors, split
  // at a prime, convolutions; and planes with kernels of their own in grids
  // of three dimensions. Both directions, against direct sums; values beyond
  // the array are left.
  On_Each_Instruction_Set([&] {
    struct Case {
      std::vector<int> dims;
      std::vector<int32_t> which;  // all dimensions where empty
    };
    std::vector<Case> cases;
    for (int c = 2; c <= 4; ++c)
      for (int n = 17; n <= 140; ++n) cases.push_back({{c, n}, {}});
    for (const int n : {5, 9, 12, 20, 23, 32, 64, 71, 89, 100, 106, 128, 139, 140, 167, 200, 256, 300, 512, 1000})
      for (int c = 2; c <= 7; ++c) {
        cases.push_back({{c, n}, {2}});
        cases.push_back({{n, c}, {1}});
      }
    for (const int n : {9, 32, 71, 100, 139}) {
      cases.push_back({{3, n, 2}, {2}});
      cases.push_back({{2, n, 3}, {2}});
    }
    // planes with kernels of their own in grids of three dimensions, small
    // ones and ones of many planes
    for (const std::vector<int>& dims : std::vector<std::vector<int>>{
             {5, 6, 7}, {2, 64, 3}, {3, 20, 5}, {5, 6, 180}, {2, 64, 40}, {16, 16, 20}, {4, 100, 12}}) {
      cases.push_back({dims, {}});
      cases.push_back({dims, {1, 2}});
    }
    for (const auto& [dims, which] : cases) {
      std::size_t ntot = 1;
      for (const int d : dims) ntot *= static_cast<std::size_t>(d);
      for (const bool inverse : {false, true}) {
        const auto x = Random_Vector(ntot + 2, static_cast<unsigned>(ntot * 5 + dims.size()));
        const std::vector<cf> head(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(ntot));
        std::vector<cd> ref;
        if (which.empty()) {
          ref = Unitary_Direct_Dft(head, dims, inverse ? 1 : -1);
        } else {
          ref = To_Double(head);
          for (const int32_t d : which) {
            ref = Direct_Dft(ref, dims, d - 1, inverse ? 1 : -1);
            for (auto& v : ref) v /= std::sqrt(static_cast<double>(dims[static_cast<std::size_t>(d - 1)]));
          }
        }
        auto y = x;
        const std::vector<int32_t> d32(dims.begin(), dims.end());
        ASSERT_EQ(Multi_Dim_Along(y, d32, which, inverse), 0);
        EXPECT_EQ(y[ntot], x[ntot]);
        EXPECT_EQ(y[ntot + 1], x[ntot + 1]);
        y.resize(ntot);
        EXPECT_LT(Rel_Error(y, ref), 2e-6) << ::testing::PrintToString(dims) << " along "
                                           << ::testing::PrintToString(which) << " inverse " << inverse;
      }
    }
  });
}

TEST(Fft, LongFirstDimensionOfSeveralLines) {
  // Lines longer than the cache-resident transforms go through the four-step split.
  const std::vector<int> dims = {6144, 3};
  const int32_t d32[2] = {6144, 3};
  auto x = Random_Vector(6144 * 3, 12);
  auto ref = Direct_Dft(To_Double(x), dims, 0, 1);
  for (auto& v : ref) v /= std::sqrt(6144.0);
  const int32_t which[1] = {1};
  int32_t status = -1;
  Fft_Multi_Dim(x, d32, std::span<const int32_t>(which), true, status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(Rel_Error(x, ref), 3e-6);
}

TEST(Fft, LongRowsOfAGridAgreeWithSingleLines) {
  // Rows long enough to be split in two, several of them: a line a task, a
  // few lines' steps shared out together, or each line in turn, as the
  // threads and the lengths have it. Each row agrees with the line
  // transformed alone, and the rows come out the same, bit for bit, on 1, 4
  // and 6 threads (which take different ones of those ways for some).
  const int saved = omp_get_max_threads();
  for (const auto& shape : std::vector<std::vector<int32_t>>{
           {65536, 4}, {32768, 20}, {131072, 3}, {100000, 2}, {6144, 5}, {15625, 3}, {1 << 20, 2}}) {
    const auto n = static_cast<std::size_t>(shape[0]), rows = static_cast<std::size_t>(shape[1]);
    const auto x = Random_Vector(n * rows, 29);
    const std::vector<int32_t> line = {shape[0]}, along = {1};
    for (const bool inverse : {false, true}) {
      std::vector<cf> first;
      for (const int threads : {1, 4, 6}) {
        omp_set_num_threads(threads);
        auto y = x;
        ASSERT_EQ(Multi_Dim_Along(y, shape, along, inverse), 0);
        if (threads == 1) {
          first = y;
        } else {
          EXPECT_TRUE(y == first) << n << " x " << rows << " on " << threads << " threads, inverse " << inverse;
        }
      }
      for (std::size_t r = 0; r < rows; ++r) {
        const auto from = x.begin() + static_cast<std::ptrdiff_t>(r * n);
        std::vector<cf> one(from, from + static_cast<std::ptrdiff_t>(n));
        ASSERT_EQ(Multi_Dim_Along(one, line, {}, inverse), 0);
        const std::vector<cf> row(first.begin() + static_cast<std::ptrdiff_t>(r * n),
                                  first.begin() + static_cast<std::ptrdiff_t>((r + 1) * n));
        EXPECT_LT(Rel_Error(row, To_Double(one)), 1e-6) << n << " x " << rows << ", row " << r;
      }
    }
  }
  omp_set_num_threads(saved);
}

TEST(Fft, MultiDimRejectsBadArguments) {
  auto x = Random_Vector(12, 2);
  const auto x0 = x;
  const int32_t dims[2] = {3, 4};
  const int32_t bad_which[1] = {3};
  int32_t status = 0;
  Fft_Multi_Dim(x, dims, std::span<const int32_t>(bad_which), false, status);
  EXPECT_EQ(status, Fft_Bad_Dimensions);
  EXPECT_EQ(x, x0);
  const int32_t too_big[2] = {3, 5};
  Fft_Multi_Dim(x, too_big, std::nullopt, false, status);
  EXPECT_EQ(status, Fft_Bad_Dimensions);
  EXPECT_EQ(x, x0);
  Fft_Mixed_Radix(x, 12, 5, 3, false, status);
  EXPECT_EQ(status, Fft_Bad_Dimensions);
  // Dimensions whose product wraps round 64 bits (2^64 = 0) describe no array of 12 values.
  const int32_t huge[4] = {65536, 65536, 65536, 65536};
  status = 0;
  Fft_Multi_Dim(x, huge, std::nullopt, false, status);
  EXPECT_EQ(status, Fft_Bad_Dimensions);
  EXPECT_EQ(x, x0);
  // A zero dimension: an empty array, nothing to do.
  const int32_t empty[3] = {3, 0, 4};
  Fft_Multi_Dim(x, empty, std::nullopt, false, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x, x0);
}

TEST(Fft, MultiDimWithoutStatusIsAFatalErrorOnBadArguments) {
  auto x = Random_Vector(12, 2);
  const int32_t too_big[2] = {3, 5};
  testing::internal::CaptureStderr();
  try {
    Fft_Multi_Dim(x, too_big);
    ADD_FAILURE() << "the transform returned";
  } catch (const Fatal_Library_Error& e) {
    EXPECT_EQ(e.Status, 1);
    EXPECT_NE(std::string(e.what()).find("inconsistent dimensions"), std::string::npos) << e.what();
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("inconsistent dimensions"), std::string::npos);
}

TEST(Fft, MixedRadixOneDimensionUnscaled) {
  // The second dimension of a 3 x 5 x 2 array.
  auto x = Random_Vector(30, 4);
  auto ref = Direct_Dft(To_Double(x), {3, 5, 2}, 1, 1);
  int32_t status = -1;
  Fft_Mixed_Radix(x, 30, 5, 15, true, status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(Rel_Error(x, ref), 3e-6);
}

TEST(Fft, ArrayOfEveryRank) {
  const auto v = Random_Vector(24, 8);
  const auto r1 = Fft_Array_R1(v);
  EXPECT_EQ(FFT_Status, 0);
  auto ref = Direct_Dft(To_Double(v), {24}, 0, -1);
  for (auto& c : ref) c /= std::sqrt(24.0);
  EXPECT_LT(Rel_Error(r1, ref), 3e-6);
  EXPECT_LT(Rel_Error(Fft_Array_R1(r1, std::nullopt, true), To_Double(v)), 3e-6);

  Complex_Array_Type<3> a3{{2, 3, 4}, v};
  const auto f3 = Fft_Array_R3(a3);
  EXPECT_EQ(f3.Shape, a3.Shape);
  auto ref3 = To_Double(v);
  for (int d = 0; d < 3; ++d) ref3 = Direct_Dft(ref3, {2, 3, 4}, d, -1);
  for (auto& c : ref3) c /= std::sqrt(24.0);
  EXPECT_LT(Rel_Error(f3.Values, ref3), 3e-6);
  EXPECT_EQ(a3.Values, v);  // the argument is not changed

  Complex_Array_Type<7> a7{{2, 1, 3, 1, 2, 1, 2}, v};
  const auto b7 = Fft_Array_R7(Fft_Array_R7(a7), std::nullopt, true);
  EXPECT_LT(Rel_Error(b7.Values, To_Double(v)), 3e-6);
  Complex_Array_Type<2> bad{{5, 5}, v};
  Fft_Array_R2(bad);
  EXPECT_EQ(FFT_Status, Fft_Bad_Dimensions);
}

// --- Three-dimensional grid transform -------------------------------------------

TEST(Fft, GridMatchesDirectDft) {
  const std::vector<int> dims = {8, 16, 32};
  const auto x0 = Random_Vector(8 * 16 * 32, 21);
  auto ref = To_Double(x0);
  for (int d = 0; d < 3; ++d) ref = Direct_Dft(ref, dims, d, +1);
  auto x = x0;
  int32_t status = -1;
  HFFT(x, {8, 16, 32}, 1, status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(Rel_Error(x, ref), 3e-6);
  HFFT(x, {8, 16, 32}, -1, status);
  EXPECT_LT(Rel_Error(x, To_Double(x0)), 3e-6);
}

TEST(Fft, GridSpecialCases) {
  int32_t status = -1;
  std::vector<cf> g(512, 0.0f);
  g[0] = 1.0f;
  HFFT(g, {8, 8, 8}, -1, status);
  EXPECT_EQ(status, 0);
  for (const auto& v : g) EXPECT_EQ(v, cf(1.0f / 512.0f, 0.0f));

  std::fill(g.begin(), g.end(), 0.0f);
  g[1] = 1.0f;  // at (2, 1, 1)
  HFFT(g, {8, 8, 8}, 1, status);
  for (int k3 = 0; k3 < 8; ++k3)
    for (int k2 = 0; k2 < 8; ++k2)
      for (int k1 = 0; k1 < 8; ++k1) {
        const cd e = std::polar(1.0, 2 * Pi * k1 / 8);
        const cf v = g[k1 + 8 * (k2 + 8 * k3)];
        EXPECT_NEAR(v.real(), e.real(), 1e-6);
        EXPECT_NEAR(v.imag(), e.imag(), 1e-6);
      }

  auto x = Random_Vector(512, 3);
  const auto x0 = x;
  HFFT(x, {8, 8, 8}, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x, x0);
  for (const auto& d : {std::array<int32_t, 3>{8, 8, 4}, std::array<int32_t, 3>{8, 12, 8},
                        std::array<int32_t, 3>{2097152, 8, 8}}) {
    status = 0;
    HFFT(x, d, 1, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(x, x0);
  }
  status = 0;
  std::vector<cf> short_grid(100);
  HFFT(short_grid, {8, 8, 8}, 1, status);
  EXPECT_EQ(status, 1);
}

TEST(Fft, GridWithStridesAndThreads) {
  // The grid is every other element of a larger array, its third index outermost.
  const auto x0 = Random_Vector(8 * 8 * 16, 33);
  std::vector<cf> big(2 * x0.size(), cf(7.0f, 7.0f));
  for (std::size_t i = 0; i < x0.size(); ++i) big[2 * i] = x0[i];
  int32_t status = -1;
  HFFT(big.data(), {8, 8, 16}, {2, 16, 128}, 1, status);
  EXPECT_EQ(status, 0);
  auto contiguous = x0;
  HFFT(contiguous, {8, 8, 16}, 1, status);
  for (std::size_t i = 0; i < x0.size(); ++i) {
    EXPECT_EQ(big[2 * i], contiguous[i]);
    EXPECT_EQ(big[2 * i + 1], cf(7.0f, 7.0f));
  }
  // Serial and parallel copy-back give the same grid.
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  auto serial = x0;
  HFFT(serial, {8, 8, 16}, -1, status);
  omp_set_num_threads(4);
  auto parallel = x0;
  HFFT(parallel, {8, 8, 16}, -1, status);
  omp_set_num_threads(saved);
  EXPECT_EQ(serial, parallel);
}

// The real grid of a Hermitian grid from its half against the full complex transform
// of the whole grid, on grids of unequal sides, both signs and one thread and several
// (which give the same values); the planes k1 = 0 and N1/2 count by their Hermitian part.
TEST(Fft, RealGridOfAHermitianHalfMatchesTheComplexGrid) {
  for (const auto& d : {std::array<int32_t, 3>{8, 16, 32}, std::array<int32_t, 3>{32, 8, 16},
                        std::array<int32_t, 3>{64, 64, 64}}) {
    const std::size_t n0 = static_cast<std::size_t>(d[0]), n1 = static_cast<std::size_t>(d[1]),
                      n2 = static_cast<std::size_t>(d[2]), m1 = n0 / 2 + 1;
    const auto x = Random_Vector(m1 * n1 * n2, static_cast<unsigned>(d[0] + d[1]));
    // The whole grid: X(k) from the half, X(-k) its conjugate, and the Hermitian part in
    // the planes where both k and -k lie in the half.
    std::vector<cf> full(n0 * n1 * n2);
    const auto half_at = [&](std::size_t a, std::size_t b, std::size_t c) { return x[a + m1 * (b + n1 * c)]; };
    for (std::size_t c = 0; c < n2; ++c)
      for (std::size_t b = 0; b < n1; ++b)
        for (std::size_t a = 0; a < n0; ++a) {
          const std::size_t ma = (n0 - a) % n0, mb = (n1 - b) % n1, mc = (n2 - c) % n2;
          cf v = a < m1 ? half_at(a, b, c) : std::conj(half_at(ma, mb, mc));
          if (a == 0 || a == n0 / 2) v = 0.5f * (half_at(a, b, c) + std::conj(half_at(ma, mb, mc)));
          full[a + n0 * (b + n1 * c)] = v;
        }
    for (const int32_t sign : {-1, 1}) {
      auto complex_grid = full;
      int32_t status = -1;
      HFFT(complex_grid, d, sign, status);  // job > 0: exponent +2 pi i; < 0: -2 pi i and 1/N
      ASSERT_EQ(status, 0);
      const float scale = sign < 0 ? static_cast<float>(n0 * n1 * n2) : 1.0f;
      std::vector<float> want_values(full.size()), serial(full.size()), parallel(full.size());
      double top = 0.0;
      for (std::size_t p = 0; p < full.size(); ++p) {
        want_values[p] = scale * complex_grid[p].real();
        top = std::max(top, std::fabs(static_cast<double>(want_values[p])));
      }
      const int saved = omp_get_max_threads();
      for (auto* out : {&serial, &parallel}) {
        omp_set_num_threads(out == &serial ? 1 : 4);
        auto half = x;
        Hermitian_Grid_To_Real(half, d, sign, *out, status);
        ASSERT_EQ(status, 0);
      }
      omp_set_num_threads(saved);
      EXPECT_EQ(serial, parallel);
      for (std::size_t p = 0; p < full.size(); ++p)
        ASSERT_NEAR(serial[p], want_values[p], 2e-6 * top) << d[0] << "x" << d[1] << "x" << d[2] << " at " << p;
    }
  }
  // Sides that are not powers of two from 8, or spans too short, are refused.
  std::vector<cf> half(5 * 8 * 8);
  std::vector<float> real(8 * 8 * 8);
  int32_t status = 0;
  Hermitian_Grid_To_Real(half, {8, 8, 8}, 1, std::span<float>(real).first(100), status);
  EXPECT_EQ(status, 1);
  Hermitian_Grid_To_Real(std::span<cf>(half).first(10), {8, 8, 8}, 1, real, status);
  EXPECT_EQ(status, 1);
  Hermitian_Grid_To_Real(half, {8, 12, 8}, 1, real, status);
  EXPECT_EQ(status, 1);
  Hermitian_Grid_To_Real(half, {4, 8, 8}, 1, real, status);
  EXPECT_EQ(status, 1);
}

/// A random half grid of dims d (N1/2 + 1 values a line), zero beyond `reach` along
/// each axis.
std::vector<cf> Random_Half_Within(const std::array<int32_t, 3>& d, const std::array<int32_t, 3>& reach,
                                   unsigned seed) {
  const std::size_t n1 = static_cast<std::size_t>(d[1]), n2 = static_cast<std::size_t>(d[2]),
                    m1 = static_cast<std::size_t>(d[0]) / 2 + 1;
  auto x = Random_Vector(m1 * n1 * n2, seed);
  const auto inside = [](std::size_t k, std::size_t n, int32_t r) {
    return k <= static_cast<std::size_t>(r) || n - k <= static_cast<std::size_t>(r);
  };
  for (std::size_t k2 = 0; k2 < n2; ++k2)
    for (std::size_t k1 = 0; k1 < n1; ++k1)
      for (std::size_t k0 = 0; k0 < m1; ++k0)
        if (!(k0 <= static_cast<std::size_t>(reach[0]) && inside(k1, n1, reach[1]) && inside(k2, n2, reach[2])))
          x[k0 + m1 * (k1 + n1 * k2)] = 0.0f;
  return x;
}

// Coefficients zero beyond a reach along each axis: passing the reach skips the lines of
// zeros and gives what the whole transform gives, bit for bit, on one thread and on four,
// for reaches of none, some and all of each axis.
TEST(Fft, RealGridOfAHalfWithinAReachMatchesTheWholeTransform) {
  struct Case {
    std::array<int32_t, 3> d, reach;
  };
  for (const Case& c : {Case{{64, 64, 64}, {20, 31, 9}}, Case{{32, 16, 64}, {16, 8, 32}}, Case{{16, 32, 8}, {0, 3, 0}},
                        Case{{128, 32, 16}, {40, 0, 7}}, Case{{8, 8, 8}, {2, 4, 3}}}) {
    const std::size_t n0 = static_cast<std::size_t>(c.d[0]), n1 = static_cast<std::size_t>(c.d[1]),
                      n2 = static_cast<std::size_t>(c.d[2]);
    const auto x = Random_Half_Within(c.d, c.reach, static_cast<unsigned>(c.d[0] + 3 * c.reach[0]));
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      std::vector<float> whole(n0 * n1 * n2), within(n0 * n1 * n2);
      int32_t status = -1;
      auto half = x;
      Hermitian_Grid_To_Real(half, c.d, -1, whole, status);
      ASSERT_EQ(status, 0);
      half = x;
      Hermitian_Grid_To_Real(half, c.d, -1, within, status, c.reach);
      ASSERT_EQ(status, 0);
      EXPECT_EQ(whole, within) << c.d[0] << "x" << c.d[1] << "x" << c.d[2] << " on " << threads;
    }
    omp_set_num_threads(saved);
  }
}

// The values handed on as they are made: in pieces of whole lines along the first
// dimension, from the first value to the last without gap or overlap, each already the
// final value, and the grid bit for bit that of the plain transform, on one thread (a
// block of lines at a time) and on four (the grid at once), for first sides from 8 to
// 1024, blocks of lines shorter and longer than the grid.
TEST(Fft, RealGridHandedOnAsMadeIsThePlainTransform) {
  for (const auto& d : {std::array<int32_t, 3>{8, 8, 8}, std::array<int32_t, 3>{16, 64, 32},
                        std::array<int32_t, 3>{64, 64, 64}, std::array<int32_t, 3>{128, 16, 128},
                        std::array<int32_t, 3>{1024, 8, 16}, std::array<int32_t, 3>{256, 128, 8}}) {
    const std::size_t n0 = static_cast<std::size_t>(d[0]), n = n0 * d[1] * d[2], m1 = n0 / 2 + 1;
    const auto x = Random_Vector(m1 * d[1] * d[2], static_cast<unsigned>(d[0] + 5 * d[1]));
    const std::array<int32_t, 3> reach{d[0] / 3, d[1] / 2, d[2] / 4};
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      std::vector<float> plain(n), made(n);
      int32_t status = -1;
      auto half = x;
      Hermitian_Grid_To_Real(half, d, -1, plain, status, reach);
      ASSERT_EQ(status, 0);
      half = x;
      std::vector<float> given;
      std::size_t pieces = 0;
      bool whole_lines = true;
      Hermitian_Grid_To_Real(half, d, -1, made, status, reach, [&](const float* v, std::size_t count) {
        whole_lines = whole_lines && v == made.data() + given.size() && count % n0 == 0;
        given.insert(given.end(), v, v + count);
        ++pieces;
      });
      ASSERT_EQ(status, 0);
      omp_set_num_threads(saved);
      const std::string where = std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" + std::to_string(d[2]) +
                                " on " + std::to_string(threads);
      EXPECT_TRUE(whole_lines) << where;
      EXPECT_EQ(plain, made) << where;
      EXPECT_EQ(given, made) << where;
      if (threads == 1) {
        EXPECT_EQ(pieces, std::max<std::size_t>(1, n * sizeof(float) / (128 * 1024))) << where;
      }
    }
  }
}

// The transform made in the real grid's own storage, from the half grid but for its zero
// column k1 = N1/2 laid out in lines of N1/2 complex values: bit for bit the transform of
// the half grid, the values handed on the same, on one thread and on four, for first
// sides from 8 to 256, reaches of none, some and nearly all of each axis; a reach of N1/2
// along the first axis, sides not accepted and spans too short are refused, the values
// left as they are.
TEST(Fft, RealGridMadeInItsOwnStorageIsTheTransformOfTheHalf) {
  struct Case {
    std::array<int32_t, 3> d, reach;
  };
  for (const Case& c : {Case{{8, 8, 8}, {3, 4, 4}}, Case{{64, 32, 16}, {20, 9, 3}}, Case{{16, 64, 32}, {0, 31, 16}},
                        Case{{256, 8, 32}, {127, 0, 15}}, Case{{32, 32, 32}, {7, 16, 0}}}) {
    const std::size_t n0 = static_cast<std::size_t>(c.d[0]), n1 = static_cast<std::size_t>(c.d[1]),
                      n2 = static_cast<std::size_t>(c.d[2]), m = n0 / 2, m1 = m + 1, n = n0 * n1 * n2;
    const auto x = Random_Half_Within(c.d, c.reach, static_cast<unsigned>(c.d[0] + 7 * c.reach[1]));
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      std::vector<float> want(n), got(n);
      std::vector<float> want_given, got_given;
      int32_t status = -1;
      auto half = x;
      Hermitian_Grid_To_Real(half, c.d, -1, want, status, c.reach, [&](const float* v, std::size_t count) {
        want_given.insert(want_given.end(), v, v + count);
      });
      ASSERT_EQ(status, 0);
      auto* const own = reinterpret_cast<cf*>(got.data());
      for (std::size_t line = 0; line < n1 * n2; ++line) std::copy_n(x.begin() + line * m1, m, own + line * m);
      status = -1;
      Hermitian_Grid_To_Real_In_Place(got, c.d, -1, status, c.reach, [&](const float* v, std::size_t count) {
        EXPECT_EQ(v, got.data() + got_given.size());
        got_given.insert(got_given.end(), v, v + count);
      });
      ASSERT_EQ(status, 0);
      const std::string where = std::to_string(c.d[0]) + "x" + std::to_string(c.d[1]) + "x" + std::to_string(c.d[2]) +
                                " on " + std::to_string(threads);
      EXPECT_EQ(std::memcmp(want.data(), got.data(), n * sizeof(float)), 0) << where;
      EXPECT_EQ(got_given, got) << where;
      EXPECT_EQ(want_given.size(), got_given.size()) << where;
    }
    omp_set_num_threads(saved);
  }
  std::vector<float> real(8 * 8 * 8, 1.5f);
  const std::vector<float> before = real;
  int32_t status = 0;
  for (const auto& [d, reach, size] :
       {std::tuple{std::array<int32_t, 3>{8, 8, 8}, std::array<int32_t, 3>{4, 1, 1}, std::size_t{512}},
        std::tuple{std::array<int32_t, 3>{8, 12, 8}, std::array<int32_t, 3>{1, 1, 1}, std::size_t{512}},
        std::tuple{std::array<int32_t, 3>{4, 8, 8}, std::array<int32_t, 3>{1, 1, 1}, std::size_t{512}},
        std::tuple{std::array<int32_t, 3>{8, 8, 8}, std::array<int32_t, 3>{1, 1, 1}, std::size_t{500}}}) {
    status = 0;
    Hermitian_Grid_To_Real_In_Place(std::span<float>(real).first(size), d, -1, status, reach, {});
    EXPECT_EQ(status, 1) << d[0] << " " << d[1] << " " << reach[0] << " " << size;
    EXPECT_EQ(real, before);
  }
}

// --- Accuracy over many lengths and shapes -----------------------------------------

TEST(Fft, MultiDimAccuracyOverManyLengths) {
  // Primes, powers of 2, 3, 5 and 7, and products of them; lengths beyond
  // 2500 are checked at a sample of bins.
  std::vector<int> lengths = {2,    3,    5,    7,    11,   13,   17,   19,    23,    29,    31,    37,
                              41,   43,   47,   53,   97,   101,  257,  1009,  4099,  9,     27,    81,
                              243,  729,  2187, 6561, 19683, 25,  125,  625,   3125,  15625, 49,    343,
                              2401, 6,    12,   18,   20,   24,   36,   40,    48,    60,    72,    96,
                              100,  120,  144,  192,  240,  360,  384,  720,   1000,  1536,  2000,  3000,
                              6144, 10000, 30000, 100000, 1000000};
  for (int m = 1; m <= 20; ++m) lengths.push_back(1 << m);
  std::mt19937 gen(77);
  for (const int n : lengths) {
    const auto un = static_cast<std::size_t>(n);
    const auto ks = Bins_To_Check(un, 2500, 20, gen);
    for (const bool inverse : {false, true}) {
      const auto x = Random_Vector(un, static_cast<unsigned>(n) + inverse);
      auto y = x;
      const int32_t dims[1] = {n};
      int32_t status = -1;
      Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
      ASSERT_EQ(status, 0) << n;
      // A float transform of length n is good to a few float epsilons times log2 n.
      const double tol = 1.5e-7 * (4.0 + std::log2(static_cast<double>(n)));
      EXPECT_LT(Sampled_Rel_Error(x, y, ks, inverse ? 1 : -1), tol) << n << " inverse " << inverse;
    }
  }
}

TEST(Fft, MultiDimAndGridAccuracyOverShapes) {
  // Several dimensions, odd numbers of lines, long first dimensions of several lines.
  for (const auto& shape : std::vector<std::vector<int>>{{7, 5, 3},
                                                         {13, 6},
                                                         {360, 3},
                                                         {3, 360},
                                                         {2304, 3},
                                                         {3, 2048},
                                                         {12, 20, 36},
                                                         {64, 48, 40},
                                                         {64, 64, 64},
                                                         {2, 1, 3, 1, 5, 7},
                                                         // single lines given as grids
                                                         {1, 1, 12},
                                                         {13, 1},
                                                         // few lines of several passes, each on its own:
                                                         // contiguous in place, strided on a copy
                                                         {96, 12},
                                                         {2048, 10},
                                                         {7, 300},
                                                         {6, 1000, 2},
                                                         {4096, 5},
                                                         // many contiguous lines, each on its own too
                                                         {1000, 24},
                                                         {4096, 24},
                                                         {100, 40},
                                                         {3, 97},
                                                         {1009, 5},
                                                         {6, 1009},
                                                         {41, 43, 2},
                                                         {127, 3},
                                                         {5, 127},
                                                         {2, 257, 2},
                                                         {1028, 3},
                                                         {2, 1028},
                                                         // planes transformed whole, with a large prime factor
                                                         {41, 6, 9},
                                                         {6, 41, 8},
                                                         // a later dimension of several blocks convolved
                                                         // column by column, and one split at 1471
                                                         {2, 2008, 3},
                                                         {2, 7355, 2}}) {
    std::size_t ntot = 1;
    for (const int d : shape) ntot *= static_cast<std::size_t>(d);
    for (const bool inverse : {false, true}) {
      const auto x = Random_Vector(ntot, static_cast<unsigned>(ntot) + inverse);
      const auto ref = Unitary_Direct_Dft(x, shape, inverse ? 1 : -1);
      auto y = x;
      const std::vector<int32_t> dims(shape.begin(), shape.end());
      int32_t status = -1;
      Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(Rel_Error(y, ref), 3e-6) << shape[0] << " x " << shape[1] << " inverse " << inverse;
    }
  }
  // (small grids whose lines of 64 take the work buffers: 64 x 8 x 8, 8 x 8 x 64)
  for (const auto& dims : {std::array<int32_t, 3>{8, 64, 128}, std::array<int32_t, 3>{128, 8, 16},
                           std::array<int32_t, 3>{32, 32, 32}, std::array<int32_t, 3>{64, 8, 8},
                           std::array<int32_t, 3>{8, 8, 64}}) {
    const std::vector<int> shape(dims.begin(), dims.end());
    const auto x = Random_Vector(static_cast<std::size_t>(dims[0]) * dims[1] * dims[2], 41);
    auto ref = To_Double(x);
    for (int d = 0; d < 3; ++d) ref = Direct_Dft(ref, shape, d, +1);
    auto y = x;
    int32_t status = -1;
    HFFT(y, dims, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(Rel_Error(y, ref), 3e-6) << dims[0] << " x " << dims[1] << " x " << dims[2];
  }
}

TEST(Fft, LargePrimeFactorsAreAccurate) {
  // Lengths with a prime factor beyond the general butterfly: primes (by
  // Rader's convolution where p - 1 has small factors, 4099 by Bluestein's,
  // as 127 with p - 1 = 2 x odd short; 37 to 47 by their butterflies, as
  // in 37 x 37, 40 x 47 and 64 x 31 x 47), products of one
  // with small factors (4 x 257, 64 x 1009, 2 x 65537 and 4 x 65537 split
  // into transforms of the prime, 64 x 4099 split in two for the cache;
  // 4 x 4099, 6 x 4099, 10 x 4099, 16 x 2053 and 37 x 4099 split into
  // transforms of a prime that Bluestein's convolution takes, 8 x 127 not;
  // 256 x 127 and 4992 x 127 into Rader's convolutions of 127
  // side by side; single lines of 2 x 4099, 3 x 4099 and 3 x 7681 split as
  // well),
  // 37 x 37 and 127 x 257; single lines whose convolution runs along the
  // line in cache: 1471 and 2311 (Rader's), 8 x 251, 4 x 1399, 7 x 797
  // and 14 x 587 (Bluestein's), and split ones whose prime's convolutions
  // do: 7 x 1471, 6 x 2311, 12 x 1511 and 14 x 1693; single lines of 2 x
  // 35999, 3 x 20011 and the prime 254083, whose convolutions (of 144000,
  // 121500 and 518400 values) are long, as are those of 2 x 47977 and 2 x
  // 238079 (196608 and 972000, where 192000 and 960000 would be split at a
  // multiple of 512); N <= 4100 is checked at every bin.
  // FFTW's error is 2.5e-7 at 4099 and 3.0e-7 at 65537.
  std::mt19937 gen(91);
  for (const int n : {37,   41,    43,    47,    53,    74,     97,     127,    257,    381,   514,   641,   771,
                      1009, 1016,  1028,  1369,  1459,  4099,   8198,   12297,  16396,  23043, 24594, 32639, 32848,
                      32512, 40990, 64576, 65537, 131074, 151663, 262148, 262336, 1471,  2311,  2008,  5596,
                      5579, 8218,  10297, 13866, 18132, 23702, 1880, 93248, 71998, 60033, 254083, 633984, 95954, 476158}) {
    const auto un = static_cast<std::size_t>(n);
    const auto ks = Bins_To_Check(un, 4100, 40, gen);
    for (const bool inverse : {false, true}) {
      const auto x = Random_Vector(un, static_cast<unsigned>(n) + 3 * inverse);
      auto y = x;
      const int32_t dims[1] = {n};
      int32_t status = -1;
      Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
      ASSERT_EQ(status, 0) << n;
      const double e = Sampled_Rel_Error(x, y, ks, inverse ? 1 : -1);
      EXPECT_LT(e, 4e-7) << n << " inverse " << inverse;
    }
  }
}

TEST(Fft, SplitLengthsAlongALaterDimensionAreAccurate) {
  // Lengths split at a prime factor that Bluestein's convolution takes, as
  // the second dimension: their lines are transformed side by side. Row k0
  // of the result is the 1-D transform of z(j1) = sum_j0 x(j0, j1) w^(j0 k0),
  // made exactly from the d0 values of each column.
  std::mt19937 gen(23);
  // So are those whose convolution runs column by column along copies of
  // the columns: 8 x 251 (Bluestein's) and 2311 (Rader's), and split
  // lengths whose prime's convolution does: 7 x 1471 and 12 x 1511; 3 x
  // 256 x 127 takes Rader's convolutions of 127 in three steps.
  for (const auto& [d0, n] : {std::pair{2, 16396}, std::pair{3, 40990}, std::pair{5, 32512}, std::pair{4, 2008},
                              std::pair{3, 2311}, std::pair{4, 10297}, std::pair{2, 18132}, std::pair{3, 32512}}) {
    const auto ud0 = static_cast<std::size_t>(d0), un = static_cast<std::size_t>(n);
    const auto ks = Bins_To_Check(un, 0, 24, gen);
    for (const bool inverse : {false, true}) {
      const int s = inverse ? 1 : -1;
      const auto x = Random_Vector(ud0 * un, static_cast<unsigned>(n) + inverse);
      auto y = x;
      int32_t status = -1;
      const int32_t dims[2] = {d0, n};
      Fft_Multi_Dim(y, dims, std::nullopt, inverse, status);
      ASSERT_EQ(status, 0) << d0 << " x " << n;
      for (std::size_t k0 = 0; k0 < ud0; ++k0) {
        std::vector<cf> z(un), row(un);
        for (std::size_t j1 = 0; j1 < un; ++j1) {
          cd sum = 0;
          for (std::size_t j0 = 0; j0 < ud0; ++j0)
            sum += cd(x[j0 + ud0 * j1]) * std::polar(1.0, s * 2.0 * Pi * static_cast<double>(j0 * k0) / d0);
          z[j1] = cf(sum / std::sqrt(static_cast<double>(d0)));
          row[j1] = y[k0 + ud0 * j1];
        }
        EXPECT_LT(Sampled_Rel_Error(z, row, ks, s), 4e-7) << d0 << " x " << n << " row " << k0 << " inverse " << inverse;
      }
    }
  }
}

TEST(Fft, PrimeLengthsTakeTheShorterConvolution) {
  // Rader's convolution of length p - 1 where p - 1 has only factors with
  // butterflies of their own (and is a multiple of 4, or long), Bluestein's
  // elsewhere; the accuracy tests above cover both.
  for (const int32_t p : {53, 257, 1009, 1459, 65537}) {
    const auto plan = fft_detail::Get_Plan(p, -1, fft_detail::Mixed_Radix_Factors);
    ASSERT_EQ(plan->rader_in.size(), static_cast<std::size_t>(p - 1)) << p;
    // g^-q and g^r each run over every nonzero residue once.
    std::vector<int> seen_in(static_cast<std::size_t>(p)), seen_out(static_cast<std::size_t>(p));
    for (std::size_t q = 0; q + 1 < static_cast<std::size_t>(p); ++q) {
      ++seen_in[plan->rader_in[q]];
      ++seen_out[plan->rader_out[q]];
    }
    EXPECT_EQ(seen_in[0], 0);
    EXPECT_EQ(seen_out[0], 0);
    EXPECT_EQ(std::count(seen_in.begin() + 1, seen_in.end(), 1), p - 1) << p;
    EXPECT_EQ(std::count(seen_out.begin() + 1, seen_out.end(), 1), p - 1) << p;
    EXPECT_TRUE(plan->chirp_re.empty());
  }
  // 46 = 2 x 23 and 4098 = 2 x 3 x 683 have factors without butterflies of
  // their own, 126 = 2 x 63 is short; so is the prime factor of 3 x 127;
  // 3 x 257 has too few transforms of its prime factor to split.
  for (const int32_t n : {59, 127, 381, 771, 4099, 12297}) {
    const auto plan = fft_detail::Get_Plan(n, 1, fft_detail::Mixed_Radix_Factors);
    EXPECT_TRUE(plan->rader_in.empty()) << n;
    EXPECT_FALSE(plan->split_prime) << n;
    EXPECT_EQ(plan->chirp_re.size(), static_cast<std::size_t>(n)) << n;
  }
  // A length with a large prime factor that Rader's convolution takes is
  // split into transforms of that prime and of the rest, where there are at
  // least four of the prime's (or it is long).
  // Its lines run side by side, so Rader's convolution takes a prime whose
  // p - 1 = 2 x odd is short as well: 256 x 127 and 4992 x 127.
  for (const auto& [n, p] : {std::pair{1028, 257}, std::pair{131074, 65537}, std::pair{262148, 65537},
                             std::pair{32639, 257}, std::pair{32512, 127}, std::pair{633984, 127}}) {
    const auto plan = fft_detail::Get_Plan(n, -1, fft_detail::Mixed_Radix_Factors);
    ASSERT_TRUE(plan->split_prime) << n;
    EXPECT_EQ(plan->split_prime->n, p);
    EXPECT_EQ(plan->split_rest->n, n / p);
    EXPECT_FALSE(plan->split_prime->rader_in.empty());
  }
  // So is one whose prime factor takes Bluestein's convolution, where there
  // are at least four transforms of that prime, it is not short and the
  // convolution of the whole length would be long.
  for (const auto& [n, p] : {std::pair{16396, 4099}, std::pair{40990, 4099}, std::pair{32848, 2053}}) {
    const auto plan = fft_detail::Get_Plan(n, 1, fft_detail::Mixed_Radix_Factors);
    ASSERT_TRUE(plan->split_prime) << n;
    EXPECT_EQ(plan->split_prime->n, p);
    EXPECT_EQ(plan->split_rest->n, n / p);
    EXPECT_EQ(plan->split_prime->chirp_re.size(), static_cast<std::size_t>(p)) << n;
  }
  // 4 x 37 has a short prime factor, 2 x 127 too few transforms of it; the
  // whole convolutions of 8 x 127 (2048 values) and 40 x 127 are short.
  for (const int32_t n : {148, 254, 1016, 5080})
    EXPECT_FALSE(fft_detail::Get_Plan(n, 1, fft_detail::Mixed_Radix_Factors)->split_prime) << n;
}

TEST(Fft, ParallelTransformsEqualSerialOnes) {
  // Large arrays are transformed on several threads, in the same chunks as on one.
  const int saved = omp_get_max_threads();
  for (const auto& shape : std::vector<std::vector<int32_t>>{
           {64, 48, 40}, {1 << 18}, {4099, 20}, {6144, 12}, {20, 4099}, {64, 64, 32}, {1009, 40}, {40, 1009},
           {65537, 2}, {262148, 2}, {1028, 40}, {1 << 16}, {100000}, {1 << 17, 2}, {40990}, {24594, 2}, {32848},
           {32512}, {64576}, {3, 40990}, {151663}, {8198}, {12297}, {23043}, {10297}, {18132}, {13866},
           {32, 2008}, {3, 2311}, {4, 10297}, {2, 7355, 2}, {30, 30, 30}, {8, 8, 1024}, {4000, 30}, {16384, 4},
           {127, 127}, {16, 16, 48}, {1024, 1024}, {71998}, {60033}, {254083}, {633984}, {95954}, {3, 32512}, {10, 1202},
           {5596, 3}, {9236, 6}, {2311, 3}, {2, 8, 2008, 40}, {2304, 6}, {4096, 5}, {4096, 24}, {2048, 16}}) {
    std::size_t ntot = 1;
    for (const int32_t d : shape) ntot *= static_cast<std::size_t>(d);
    const auto x = Random_Vector(ntot, 17);
    EXPECT_EQ(Transformed_On(1, x, shape, true), Transformed_On(4, x, shape, true)) << ntot;
  }
  // The grid transform, contiguous and strided (every other element of a larger array).
  const auto g0 = Random_Vector(64 * 64 * 32, 19);
  std::vector<cf> grid[2], strided[2];
  for (const int threads : {1, 4}) {
    omp_set_num_threads(threads);
    auto g = g0;
    int32_t status = -1;
    HFFT(g, {64, 64, 32}, -1, status);
    EXPECT_EQ(status, 0);
    std::vector<cf> big(2 * g0.size());
    for (std::size_t i = 0; i < g0.size(); ++i) big[2 * i] = g0[i];
    HFFT(big.data(), {64, 64, 32}, {2, 128, 128 * 64}, -1, status);
    EXPECT_EQ(status, 0);
    grid[threads == 4] = std::move(g);
    strided[threads == 4] = std::move(big);
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(grid[0], grid[1]);
  EXPECT_EQ(strided[0], strided[1]);
  for (std::size_t i = 0; i < g0.size(); ++i) ASSERT_EQ(strided[0][2 * i], grid[0][i]);
}

TEST(Fft, ResultsDoNotDependOnWhereTheArrayLies) {
  // The lines of a strided dimension, and the halves of long lines, are
  // taken in chunks whose edges follow the array's cache lines, so that an
  // array placed one value further on is cut elsewhere. Every line must come
  // out the same wherever its chunk puts it: the same data at each of the
  // eight places of a cache line, on one thread and on four, give the same
  // values bit for bit (four threads cut the strided dimensions of 100 x
  // 100 and 32 x 256 in narrower chunks than one). Shapes: long lines
  // (chunks of 24 and 28 columns, halves not a multiple of eight), grids
  // whose strided dimensions are cut in chunks, with rows a multiple of a
  // cache line apart or not, and a strided dimension by Bluestein's
  // convolution.
  const int saved = omp_get_max_threads();
  for (const auto& shape : std::vector<std::vector<int32_t>>{{1 << 16},
                                                             {1 << 17},
                                                             {100000},
                                                             {98304},
                                                             {64, 64, 64},
                                                             {30, 40, 50},
                                                             {8, 8, 1024},
                                                             {4000, 30},
                                                             {100, 100},
                                                             {32, 256},
                                                             {48, 67, 20},
                                                             {64, 4099}}) {
    std::size_t ntot = 1;
    for (const int32_t d : shape) ntot *= static_cast<std::size_t>(d);
    const auto x = Random_Vector(ntot, 23);
    std::vector<cf> buffer(ntot + 8), first;
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      for (std::size_t at = 0; at < 8; ++at) {
        const std::span<cf> y(buffer.data() + at, ntot);
        std::copy(x.begin(), x.end(), y.begin());
        int32_t status = -1;
        Fft_Multi_Dim(y, shape, std::nullopt, false, status);
        ASSERT_EQ(status, 0) << ntot;
        if (first.empty()) {
          first.assign(y.begin(), y.end());
        } else {
          ASSERT_TRUE(std::equal(y.begin(), y.end(), first.begin())) << ntot << " at " << at << " threads " << threads;
        }
      }
    }
  }
  omp_set_num_threads(saved);
}

TEST(Fft, ConvolutionsOfFewLinesOnSeveralThreadsAreAccurate) {
  // Lines of a length whose convolution runs along a copy of each line, in
  // cache, on four threads: few columns of a strided dimension, each
  // convolved apart from the rows and written back row by row (10 x 1202 and
  // 4 x 2008 x 3 by Bluestein's convolution, 3 x 2311 and 2 x 2311 x 2 by
  // Rader's), and few contiguous lines a line a thread (5596 x 2, 2008 x 3,
  // 2311 x 3, 1471 x 2); and many planes or blocks of a few values, several
  // a task, before such columns (2 x 2 x 2008, 3 x 5 x 1202, 2 x 2 x 2 x
  // 1202). The direct sums along
  // every dimension are the reference; one thread gives the same values.
  const int saved = omp_get_max_threads();
  for (const auto& shape : std::vector<std::vector<int>>{{10, 1202},
                                                         {4, 2008, 3},
                                                         {3, 2311},
                                                         {2, 2311, 2},
                                                         {5596, 2},
                                                         {2008, 3},
                                                         {2311, 3},
                                                         {1471, 2},
                                                         {2, 2, 2008},
                                                         {3, 5, 1202},
                                                         {2, 2, 2, 1202}}) {
    std::size_t ntot = 1;
    for (const int d : shape) ntot *= static_cast<std::size_t>(d);
    for (const bool inverse : {false, true}) {
      const auto x = Random_Vector(ntot, static_cast<unsigned>(ntot) + inverse);
      const auto ref = Unitary_Direct_Dft(x, shape, inverse ? 1 : -1);
      const std::vector<int32_t> dims(shape.begin(), shape.end());
      const auto y = Transformed_On(4, x, dims, inverse);
      EXPECT_LT(Rel_Error(y, ref), 3e-6) << shape[0] << " x " << shape[1] << " inverse " << inverse;
      EXPECT_EQ(y, Transformed_On(1, x, dims, inverse)) << shape[0] << " x " << shape[1] << " inverse " << inverse;
    }
  }
  omp_set_num_threads(saved);
}

TEST(Fft, SeveralSplitLinesOnSeveralThreadsAreAccurate) {
  // Contiguous lines of lengths split at a prime that Bluestein's
  // convolution takes, too long to go side by side, at least one a thread:
  // 4 x 4099, 6 x 4099 and 5 x 4957, four or five lines on four threads, a
  // line a thread. Only the first dimension is transformed, so that each
  // line is checked against the direct sums at a sample of bins; one thread
  // gives the same values.
  const int saved = omp_get_max_threads();
  std::mt19937 gen(29);
  for (const auto& [n, lines] : {std::pair{16396, 4}, std::pair{24594, 5}, std::pair{24785, 4}}) {
    const auto un = static_cast<std::size_t>(n);
    const auto ks = Bins_To_Check(un, 0, 24, gen);
    for (const bool inverse : {false, true}) {
      const auto x = Random_Vector(un * static_cast<std::size_t>(lines), static_cast<unsigned>(n) + inverse);
      const int32_t dims[2] = {n, lines}, first[1] = {1};
      std::vector<cf> y[2];
      for (const int threads : {4, 1}) {
        omp_set_num_threads(threads);
        y[threads == 1] = x;
        int32_t status = -1;
        Fft_Multi_Dim(y[threads == 1], dims, first, inverse, status);
        ASSERT_EQ(status, 0) << n;
      }
      EXPECT_EQ(y[0], y[1]) << n << " inverse " << inverse;
      for (std::size_t o = 0; o < static_cast<std::size_t>(lines); ++o) {
        const std::vector<cf> in(x.begin() + o * un, x.begin() + (o + 1) * un);
        const std::vector<cf> out(y[0].begin() + o * un, y[0].begin() + (o + 1) * un);
        EXPECT_LT(Sampled_Rel_Error(in, out, ks, inverse ? 1 : -1), 4e-7)
            << n << " line " << o << " inverse " << inverse;
      }
    }
  }
  omp_set_num_threads(saved);
}

TEST(Fft, BaselineAndWidePassesAgree) {
  // The passes built for the baseline instruction set and the widest ones the
  // processor runs (the same ones where it has no wider vectors): both match
  // the direct sums, along contiguous lines, in batches and along strides.
  std::mt19937 gen(91);
  // Lengths with the odd primes 7 to 31 take their own butterflies, on a
  // single line, as later passes and in batches along strides.
  const std::vector<std::vector<int>> shapes = {
      {8},       {12},     {60},          {96},         {1000},      {1024},     {4096},
      {6144},    {30000},  {12, 10, 6},   {16, 12, 40}, {64, 32, 8}, {7},        {11},
      {13},      {17},     {1001},        {4352},       {119, 3, 2}, {17, 13, 11}, {8, 7, 34},
      {38},      {92},     {87},          {124},        {19, 23, 2}, {29, 31, 3}, {4, 38, 5}, {8208},
      // single lines read and written interleaved by their first and last passes
      {85},      {128},    {136},         {210},        {272},       {512},      {2048},
      // Passes fused with the copies of lines, with lines left over from
      // whole vectors: 13 strided lines of 16, 7 and 21 contiguous lines.
      {13, 16, 3}, {80, 7, 1}, {64, 7, 3}, {6, 40, 2},
      // long single lines split in two, their columns in chunks with and
      // without a shorter chunk left over on either side
      {65536},   {131072}, {262144}, {49152}, {98304},
      // lines of a single pass (2, 3, 4, 5, 7, 8, 11, 13, 17, 19) read and written by their
      // butterflies, contiguous and strided, whole vectors of lines and left
      // over ones; planes of 8 x 8
      {4, 5, 7}, {3, 8, 2}, {2, 7, 5}, {5, 3, 13}, {8, 13, 3}, {8, 8, 8}, {11, 13, 3}, {17, 19, 3},
      // lines of two passes of at most 32 values the same way: 6, 9, 10, 12,
      // 14, 15, 16, 20, 21, 24, 25, 28, 32
      {6, 10, 9}, {14, 15, 3}, {12, 5, 16}, {9, 12, 12}, {20, 21, 3}, {24, 25, 2}, {28, 32, 3}, {32, 3, 20},
      // lines of 10 (the radix-5 pass first) along every dimension of planes transformed whole
      {10, 10, 10}, {10, 3, 10},
      // strided lines of two passes with 5, 6 or 7 left over from whole vectors
      // of eight, or fewer than eight in all
      {14, 14, 3}, {13, 14, 2}, {15, 15, 4}, {7, 6, 3}, {5, 12, 6}, {6, 6, 6}};
  for (const bool widest : {false, true}) {
    fft_detail::Select_Passes(widest);
    for (const auto& shape : shapes) {
      std::size_t ntot = 1;
      for (const int d : shape) ntot *= static_cast<std::size_t>(d);
      const auto x = Random_Vector(ntot, static_cast<unsigned>(ntot));
      auto y = x;
      const std::vector<int32_t> dims(shape.begin(), shape.end());
      int32_t status = -1;
      Fft_Multi_Dim(y, dims, std::nullopt, false, status);
      ASSERT_EQ(status, 0);
      if (shape.size() == 1) {
        const auto ks = Bins_To_Check(ntot, 2500, 20, gen);
        EXPECT_LT(Sampled_Rel_Error(x, y, ks, -1), 1.5e-7 * (4.0 + std::log2(static_cast<double>(ntot))))
            << ntot << " widest " << widest;
      } else {
        auto ref = To_Double(x);
        for (int d = 0; d < 3; ++d) ref = Direct_Dft(ref, shape, d, -1);
        for (auto& v : ref) v /= std::sqrt(static_cast<double>(ntot));
        EXPECT_LT(Rel_Error(y, ref), 3e-6) << ntot << " widest " << widest;
      }
    }
  }
  fft_detail::Select_Passes(true);
}
