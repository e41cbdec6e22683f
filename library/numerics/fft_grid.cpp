// fft_grid.cpp
// The three-dimensional power-of-two transform of density grids: the grid is
// copied into contiguous work storage, transformed along each dimension by
// radix-4 passes (a radix-2 pass first for an odd exponent), and copied back
// plane by plane in parallel.
#include <new>
#include <stdexcept>

#include "library/numerics/fft.hpp"
#include "library/numerics/fft_internal.hpp"

namespace orvl {

namespace {

bool Accepted_Dimension(int32_t n) {
  for (int m = 3; m <= 20; ++m)
    if (n == (int32_t{1} << m)) return true;
  return false;
}

}  // namespace

void HFFT(std::complex<float>* a, const std::array<int32_t, 3>& dims, const std::array<std::ptrdiff_t, 3>& strides,
          int32_t job, int32_t& status) {
  for (const int32_t n : dims) {
    if (!Accepted_Dimension(n)) {
      status = 1;
      return;
    }
  }
  status = 0;
  const int sign = job >= 0 ? 1 : -1;
  const auto n1 = static_cast<std::size_t>(dims[0]), n2 = static_cast<std::size_t>(dims[1]),
             n3 = static_cast<std::size_t>(dims[2]);
  const std::size_t ntot = n1 * n2 * n3;
  try {
    std::shared_ptr<const fft_detail::Plan> plans[3];
    for (int i = 0; i < 3; ++i) plans[i] = fft_detail::Get_Plan(dims[i], sign, fft_detail::Power_Of_Two_Factors(dims[i]));
    if (job == 0) return;
    // Work copy, scaled by 1/Ntot for the inverse.
    std::vector<std::complex<float>> w(ntot);
    const float scale = job < 0 ? 1.0f / static_cast<float>(ntot) : 1.0f;
    for (std::size_t l = 0; l < n3; ++l)
      for (std::size_t k = 0; k < n2; ++k) {
        const std::complex<float>* src = a + static_cast<std::ptrdiff_t>(k) * strides[1] +
                                         static_cast<std::ptrdiff_t>(l) * strides[2];
        std::complex<float>* dst = w.data() + n1 * (k + n2 * l);
        for (std::size_t j = 0; j < n1; ++j) dst[j] = src[static_cast<std::ptrdiff_t>(j) * strides[0]] * scale;
      }
    fft_detail::Work work;
    fft_detail::Transform_Dimension(*plans[0], w.data(), ntot, n1, work);
    fft_detail::Transform_Dimension(*plans[1], w.data(), ntot, n1 * n2, work);
    fft_detail::Transform_Dimension(*plans[2], w.data(), ntot, ntot, work);
    // Copy back, whole planes of the third index per thread.
    const auto planes = static_cast<std::ptrdiff_t>(n3);
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t l = 0; l < planes; ++l) {
      for (std::size_t k = 0; k < n2; ++k) {
        std::complex<float>* dst = a + static_cast<std::ptrdiff_t>(k) * strides[1] + l * strides[2];
        const std::complex<float>* src = w.data() + n1 * (k + n2 * static_cast<std::size_t>(l));
        for (std::size_t j = 0; j < n1; ++j) dst[static_cast<std::ptrdiff_t>(j) * strides[0]] = src[j];
      }
    }
  } catch (const std::bad_alloc&) {
    status = 2;
  } catch (const std::length_error&) {
    status = 2;
  }
}

void HFFT(std::span<std::complex<float>> a, const std::array<int32_t, 3>& dims, int32_t job, int32_t& status) {
  for (const int32_t n : dims) {
    if (!Accepted_Dimension(n)) {
      status = 1;
      return;
    }
  }
  const std::size_t ntot =
      static_cast<std::size_t>(dims[0]) * static_cast<std::size_t>(dims[1]) * static_cast<std::size_t>(dims[2]);
  if (a.size() < ntot) {
    status = 1;
    return;
  }
  HFFT(a.data(), dims, {1, static_cast<std::ptrdiff_t>(dims[0]), static_cast<std::ptrdiff_t>(dims[0]) * dims[1]}, job,
       status);
}

}  // namespace orvl
