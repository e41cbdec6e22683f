// fourier_filter.cpp
// Low-pass Fourier filter of a real sequence and its transforms.
#include "refinement/fourier_filter/fourier_filter.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "library/numerics/fft.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {
namespace {

using Complex = std::complex<float>;

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }

bool Power_Of_Two(std::int64_t n) { return n >= 1 && (n & (n - 1)) == 0; }

// Complex products written out: std::complex multiplication checks for infinities.
Complex Mul(Complex p, Complex q) {
  return {p.real() * q.real() - p.imag() * q.imag(), p.real() * q.imag() + p.imag() * q.real()};
}

/// exp(-i pi j / h) for j = 0, 1, 2, ... in turn, by a double-precision recurrence.
struct Twiddle {
  explicit Twiddle(std::int64_t h)
      : Cos(std::cos(3.141592653589793 / static_cast<double>(h))),
        Sin(-std::sin(3.141592653589793 / static_cast<double>(h))) {}
  Complex Value() const { return {static_cast<float>(Re), static_cast<float>(Im)}; }
  void Next() {
    const double r = Re * Cos - Im * Sin;
    Im = Re * Sin + Im * Cos;
    Re = r;
  }
  double Cos, Sin, Re = 1.0, Im = 0.0;
};

}  // namespace

void COMPLEX_FFT(std::span<float> a, std::int32_t n, std::int32_t direction) {
  if (!Power_Of_Two(n) || n > orvl::Fft_Max_Length || (direction != 1 && direction != -1) || a.size() < 2 * At(n))
    return;
  // The unscaled inverse is conj(FFT(conj z)).
  const float sign = direction == 1 ? 1.0f : -1.0f;
  std::vector<Complex> z(At(n));
  for (std::int64_t k = 0; k < n; ++k) z[At(k)] = {a[At(2 * k)], sign * a[At(2 * k + 1)]};
  orvl::Fft_Core(z);
  for (std::int64_t k = 0; k < n; ++k) a[At(2 * k)] = z[At(k)].real(), a[At(2 * k + 1)] = sign * z[At(k)].imag();
}

void REAL_FFT(std::span<float> a, std::int32_t n, std::int32_t direction) {
  if (n < 2 || !Power_Of_Two(n) || n / 2 > orvl::Fft_Max_Length || (direction != 1 && direction != -1) ||
      a.size() < At(n))
    return;
  // The n reals as n/2 complex values (even + i odd): one transform of half the length,
  // split into or joined from the spectrum of the real sequence.
  const std::int64_t h = n / 2;
  Twiddle tw(h);
  std::vector<Complex> z(At(h));
  if (direction == 1) {
    for (std::int64_t k = 0; k < h; ++k) z[At(k)] = {a[At(2 * k)], a[At(2 * k + 1)]};
    orvl::Fft_Core(z);
    a[0] = z[0].real() + z[0].imag();
    a[1] = z[0].real() - z[0].imag();
    for (std::int64_t j = 1; j < h; ++j) {
      tw.Next();
      const Complex zj = z[At(j)], zc = std::conj(z[At(h - j)]);
      const Complex e = 0.5f * (zj + zc), d = 0.5f * (zj - zc);
      const Complex x = e + Mul(tw.Value(), Complex(d.imag(), -d.real()));  // d / i
      a[At(2 * j)] = x.real();
      a[At(2 * j + 1)] = x.imag();
    }
    return;
  }
  // The unscaled inverse of the half-length transform as conj(FFT(conj Z)): Z is stored
  // conjugated.
  const auto spectrum = [&](std::int64_t j) -> Complex { return {a[At(2 * j)], a[At(2 * j + 1)]}; };
  z[0] = {0.5f * (a[0] + a[1]), -0.5f * (a[0] - a[1])};
  for (std::int64_t j = 1; j < h; ++j) {
    tw.Next();
    const Complex y = spectrum(j), yn = std::conj(spectrum(h - j));
    const Complex e = 0.5f * (y + yn), o = Mul(0.5f * (y - yn), std::conj(tw.Value()));
    z[At(j)] = {e.real() - o.imag(), -(e.imag() + o.real())};  // conj(e + i o)
  }
  orvl::Fft_Core(z);
  for (std::int64_t k = 0; k < h; ++k) a[At(2 * k)] = z[At(k)].real(), a[At(2 * k + 1)] = -z[At(k)].imag();
}

void FOURIER_FILTER(std::span<float> a, std::int32_t n, float w, std::int32_t capacity) {
  const double l = std::trunc(static_cast<double>(n) + 2.0 * static_cast<double>(w));
  std::int64_t m = 2;
  while (static_cast<double>(m) < l && m <= 2 * std::int64_t{orvl::Fft_Max_Length}) m *= 2;
  if (m > capacity || m > static_cast<std::int64_t>(a.size()) || m > 2 * std::int64_t{orvl::Fft_Max_Length} || n < 0) {
    // No messages record is at hand: the run driver writes the message (Write_Fatal_Error).
    throw Fatal_Error({Message_Line("=> Too many points for Fourier filtering!")}, 1, false);
  }
  for (std::int64_t i = std::max<std::int64_t>(n, 0); i < m; ++i) a[At(i)] = 0.0f;
  const std::int32_t mm = static_cast<std::int32_t>(m);
  REAL_FFT(a, mm, 1);
  // The window 1 - (j w/M)^2 and the normalisation 1/K of the inverse, K = M/2.
  const std::int64_t k = m / 2;
  const float rk = 1.0f / static_cast<float>(k);
  const double c = (static_cast<double>(w) / static_cast<double>(m)) * (static_cast<double>(w) / static_cast<double>(m));
  a[0] *= rk;
  a[1] *= std::max(0.0f, (1.0f - 0.25f * w * w) * rk);
  bool cut = false;
  for (std::int64_t j = 1; j < k; ++j) {
    float f = 0.0f;
    if (!cut) {
      f = static_cast<float>(std::max(0.0, (1.0 - c * static_cast<double>(j) * static_cast<double>(j)))) * rk;
      cut = std::fabs(f) <= 1.0e-8f;  // every later pair is removed
    }
    a[At(2 * j)] *= f;
    a[At(2 * j + 1)] *= f;
  }
  REAL_FFT(a, mm, -1);
}

}  // namespace ks
