// The Fourier filter and its transforms against a plain discrete Fourier transform in double
// precision, the round trips of the transforms, and the stop on too small a work length.
#include "refinement/fourier_filter/fourier_filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "refinement/messages/tests/stop_test_support.hpp"
namespace {

// Compares the in-place single-precision transforms and the Fourier filter with direct
// double-precision sums, which are slow but simple. Plain_Dft gives the expected spectra for both
// transform tests, and Plain_Filter repeats the whole filter without using the fast transforms.
// The tested functions overwrite their argument, so the expected values are computed before each
// comparison call.
constexpr double Pi = 3.14159265358979323846;

// A sign of -1 gives the forward sum and +1 the inverse one, neither divided by n. Reducing j * k
// modulo n keeps the angle within one turn: for n = 4, j = k = 3 uses 1 instead of 9.
std::vector<std::complex<double>> Plain_Dft(const std::vector<std::complex<double>>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = 0; k < n; ++k)
      out[j] += x[k] * std::polar(1.0, sign * 2.0 * Pi * static_cast<double>(j * k % n) / static_cast<double>(n));
  return out;
}

float Sample(int k) { return 3.0f * std::sin(0.7f * k) + 0.02f * k * k - 1.5f * std::cos(2.3f * k) + 1.0f; }

TEST(RealFft, PackedSpectrumAndRoundTrip) {
  for (int n : {2, 4, 16, 256}) {
    std::vector<float> a(n);
    std::vector<std::complex<double>> x(n);
    for (int k = 0; k < n; ++k) a[k] = Sample(k), x[k] = a[k];
    const auto want = Plain_Dft(x, -1);
    double big = 1.0;
    for (const auto& v : want) big = std::max(big, std::abs(v));
    std::vector<float> b = a;
    ks::REAL_FFT(b, n, 1);
    EXPECT_NEAR(b[0], want[0].real(), 1e-5 * big) << n;
    // For real input the terms 0 and n/2 have no imaginary part, so the second slot can hold the
    // term n/2 and the spectrum fits in n floats. With n = 2 the loop below does not run.
    EXPECT_NEAR(b[1], want[n / 2].real(), 1e-5 * big) << n;
    for (int j = 1; j < n / 2; ++j) {
      EXPECT_NEAR(b[2 * j], want[j].real(), 1e-5 * big) << n << " " << j;
      EXPECT_NEAR(b[2 * j + 1], want[j].imag(), 1e-5 * big) << n << " " << j;
    }
    ks::REAL_FFT(b, n, -1);  // n/2 times the values
    for (int k = 0; k < n; ++k) EXPECT_NEAR(b[k], 0.5 * n * a[k], 1e-5 * big * n) << n << " " << k;
  }
}

TEST(ComplexFft, BothDirectionsUnscaled) {
  const int n = 32;
  std::vector<float> a(2 * n);
  std::vector<std::complex<double>> x(n);
  for (int k = 0; k < n; ++k) a[2 * k] = Sample(k), a[2 * k + 1] = Sample(k + 40), x[k] = {a[2 * k], a[2 * k + 1]};
  for (int dir : {1, -1}) {
    const auto want = Plain_Dft(x, -dir);
    std::vector<float> b = a;
    ks::COMPLEX_FFT(b, n, dir);
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(b[2 * j], want[j].real(), 2e-4 * n) << dir << " " << j;
      EXPECT_NEAR(b[2 * j + 1], want[j].imag(), 2e-4 * n) << dir << " " << j;
    }
  }
}

TEST(RealFft, LengthsAndDirectionsNotAcceptedLeaveTheData) {
  std::vector<float> a = {1, 2, 3, 4, 5, 6};
  const std::vector<float> keep = a;
  ks::REAL_FFT(a, 6, 1);
  ks::REAL_FFT(a, 4, 0);
  ks::REAL_FFT(a, 8, 1);  // longer than the array
  // Three complex values would fit in the six floats, so here the length itself is refused; the
  // four of the next call would need eight floats.
  ks::COMPLEX_FFT(a, 3, 1);
  ks::COMPLEX_FFT(a, 4, -1);
  EXPECT_EQ(a, keep);
}

std::vector<double> Plain_Filter(const std::vector<float>& in, int n, double w, int m) {
  // Discrete Fourier transform of the zero-padded sequence, window 1 - (j w / m)^2 on both
  // sides of the spectrum, then the inverse.
  const double pi = 3.14159265358979323846;
  std::vector<std::complex<double>> x(m), f(m);
  for (int i = 0; i < n; ++i) x[i] = in[i];
  for (int k = 0; k < m; ++k)
    for (int i = 0; i < m; ++i) f[k] += x[i] * std::polar(1.0, -2 * pi * k * i / m);
  for (int k = 1; k < m; ++k) {
    // Bins above m / 2 are negative frequencies: with m = 128, bin 127 is weighted as j = 1. With
    // w = 5 the window reaches zero at j = 25.6, so bins 26 to 102 vanish.
    const int j = k <= m / 2 ? k : m - k;
    const double g = j == m / 2 ? std::max(0.0, 1 - 0.25 * w * w) : std::max(0.0, 1 - (j * w / m) * (j * w / m));
    f[k] *= g;
  }
  std::vector<double> out(n);
  for (int i = 0; i < n; ++i) {
    std::complex<double> s;
    for (int k = 0; k < m; ++k) s += f[k] * std::polar(1.0, 2 * pi * k * i / m);
    out[i] = s.real() / m;
  }
  return out;
}

TEST(FourierFilter, AgreesWithPlainTransform) {
  struct Case {
    int n;
    float w;
    int m;
  } cases[] = {{100, 5.0f, 128}, {60, 0.0f, 64}, {90, 20.0f, 256}, {1, 0.4f, 2}};
  // The last case can be followed by hand: the input is -3 and a padding zero, both spectrum terms
  // are -3, the second is scaled by 1 - 0.04 = 0.96, and the result is (-3 - 2.88) / 2 = -2.94.
  for (const Case& c : cases) {
    std::vector<float> a(c.m);
    for (int i = 0; i < c.n; ++i) a[i] = 10.0f * std::sin(0.3f * i) + 0.05f * i * i - 3.0f * std::cos(2.1f * i);
    const std::vector<double> want = Plain_Filter(a, c.n, c.w, c.m);
    ks::FOURIER_FILTER(a, c.n, c.w, c.m);
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(a[i], want[i], 2e-3 + 1e-4 * std::fabs(want[i])) << c.n << " " << i;
  }
  std::vector<float> zeros(256, 0.0f);
  ks::FOURIER_FILTER(zeros, 200, 10.0f, 256);
  for (float v : zeros) EXPECT_EQ(v, 0.0f);
}

TEST(FourierFilter, StopsWhenTheWorkLengthIsTooSmall) {
  std::vector<float> a(2048, 1.0f);
  // 2047 exceeds the 1040 points but is one short of 2048, the next power of two.
  EXPECT_TRUE(ks::test::Stops([&] { ks::FOURIER_FILTER(a, 1000, 20.0f, 2047); },
                              "=> Too many points for Fourier filtering!"));
  ks::FOURIER_FILTER(a, 1000, 20.0f, 2048);  // 1040 points fit in 2048
  SUCCEED();
}

}  // namespace
