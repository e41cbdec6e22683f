// fourier_filter.hpp
// Smoothing of a real sequence by a low-pass filter in Fourier space, and the two
// transforms it is made of: the packed transform of real data and the transform of
// interleaved complex data, both of a power-of-two length. The refinement program filters
// the residual of a pattern with it to estimate a slowly varying background.
#pragma once
#include <cstdint>
#include <span>

namespace ks {

/// Smooths the first n values of `a` in place by the low-pass filter 1 - (j w / M)^2 in
/// Fourier space, M the smallest power of two not below n + 2w (and at least 2), the values
/// beyond n taken as zeros (elements n + 1 .. M are overwritten). Stops the run with
/// "=> Too many points for Fourier filtering!" when M exceeds `capacity` or the length of `a`.
void FOURIER_FILTER(std::span<float> a, std::int32_t n, float w, std::int32_t capacity);

/// The transform of n real values (n a power of two, at least 2) in place, packed:
/// direction 1 gives X(0) in element 1, X(n/2) in element 2 and the real and imaginary parts
/// of X(j), j = 1 .. n/2 - 1, in elements 2j + 1 and 2j + 2, X(j) = sum x(k) exp(-2 pi i jk/n);
/// direction -1 takes such a spectrum back to n/2 times the values. Any other n or direction
/// leaves the array unchanged.
void REAL_FFT(std::span<float> a, std::int32_t n, std::int32_t direction);

/// The transform of n complex values (n a power of two), stored as 2n reals (real, imaginary),
/// in place and unscaled: direction 1 with exp(-2 pi i jk/n), -1 with exp(+2 pi i jk/n). Any
/// other n or direction leaves the array unchanged.
void COMPLEX_FFT(std::span<float> a, std::int32_t n, std::int32_t direction);

}  // namespace ks
