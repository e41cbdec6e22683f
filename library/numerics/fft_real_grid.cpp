// fft_real_grid.cpp
// The real three-dimensional power-of-two grid of a Hermitian grid of coefficients,
// from the half of it whose first index runs to N1/2: the half grid transformed along
// its second and third dimensions, then each line along the first folded into a complex
// line of N1/2 values whose transform holds the even and odd real values side by side,
// so that it lands in the real grid itself. About half the work of the complex grid.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <omp.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/numerics/fft.hpp"
#include "library/numerics/fft_internal.hpp"

namespace orvl {
namespace {

using Complex = std::complex<float>;

// Real values of a block of lines folded, transformed and handed on together: 128 KB.
constexpr std::size_t Folded_Block_Values = std::size_t{1} << 15;

bool Power_Of_Two_Side(int32_t n) {
  for (int m = 3; m <= 20; ++m)
    if (n == (int32_t{1} << m)) return true;
  return false;
}

/// Folds the line x of M + 1 coefficients (x(k), k <= M; x(2M - k) = conj x(k)) into the
/// M values whose transform of length M is z(m) = r(2m) + i r(2m + 1):
/// z(k) = e(k) + i w^k o(k), e = x(k) + conj x(M - k), o = x(k) - conj x(M - k),
/// w = exp(sign i pi / M); x(0) and x(M) count by their real parts.
void Fold_Line(const Complex* x, std::size_t m, const Complex* twiddle, Complex* z) {
  const float x0 = x[0].real(), xm = x[m].real();
  z[0] = {x0 + xm, x0 - xm};
  std::size_t k = 1;
#if defined(__SSE2__)
  // Two values at a time, each by the operations of the loop below in the same order
  // (a + (-b) is a - b).
  const auto f = reinterpret_cast<const float*>(x);
  const auto w = reinterpret_cast<const float*>(twiddle);
  const __m128 odd = _mm_castsi128_ps(_mm_set_epi32(static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0));
  const __m128 even = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u)));
  for (; k + 1 < m; k += 2) {
    const __m128 a = _mm_loadu_ps(f + 2 * k);
    const __m128 r = _mm_loadu_ps(f + 2 * (m - k - 1));
    const __m128 b = _mm_xor_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)), odd);  // conj x(m - k), conj x(m - k - 1)
    const __m128 e = _mm_add_ps(a, b), d = _mm_sub_ps(a, b);
    const __m128 t = _mm_loadu_ps(w + 2 * k);
    const __m128 dre = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 2, 0, 0)), dim = _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 p1 = _mm_mul_ps(dre, t), p2 = _mm_mul_ps(dim, _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 o = _mm_add_ps(p1, _mm_xor_ps(p2, even));  // (ore, oim)
    _mm_storeu_ps(reinterpret_cast<float*>(z + k),
                  _mm_add_ps(e, _mm_xor_ps(_mm_shuffle_ps(o, o, _MM_SHUFFLE(2, 3, 0, 1)), even)));
  }
#endif
  for (; k < m; ++k) {
    const Complex a = x[k], b = std::conj(x[m - k]);
    const Complex e = a + b, d = a - b;
    const Complex t = twiddle[k];
    // o w^k, times i
    const float ore = d.real() * t.real() - d.imag() * t.imag();
    const float oim = d.real() * t.imag() + d.imag() * t.real();
    z[k] = {e.real() - oim, e.imag() + ore};
  }
}

}  // namespace

void Hermitian_Grid_To_Real(std::span<Complex> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status) {
  Hermitian_Grid_To_Real(half, dims, sign, real, status, {dims[0] / 2, dims[1] / 2, dims[2] / 2});
}

void Hermitian_Grid_To_Real(std::span<Complex> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status, const std::array<int32_t, 3>& reach) {
  Hermitian_Grid_To_Real(half, dims, sign, real, status, reach, {});
}

void Hermitian_Grid_To_Real(std::span<Complex> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status, const std::array<int32_t, 3>& reach,
                            const std::function<void(const float*, std::size_t)>& made) {
  for (const int32_t n : dims)
    if (!Power_Of_Two_Side(n)) {
      status = 1;
      return;
    }
  const auto n1 = static_cast<std::size_t>(dims[0]), n2 = static_cast<std::size_t>(dims[1]),
             n3 = static_cast<std::size_t>(dims[2]);
  const std::size_t m = n1 / 2, m1 = m + 1, lines = n2 * n3;
  if (half.size() < m1 * lines || real.size() < n1 * lines) {
    status = 1;
    return;
  }
  status = 0;
  const int s = sign >= 0 ? 1 : -1;
  try {
    const auto plan2 = fft_detail::Get_Plan(dims[1], s, fft_detail::Power_Of_Two_Factors);
    const auto plan3 = fft_detail::Get_Plan(dims[2], s, fft_detail::Power_Of_Two_Factors);
    const auto plan1 = fft_detail::Get_Plan(static_cast<int32_t>(m), s, fft_detail::Power_Of_Two_Factors);
    std::vector<Complex> twiddle(m);
    for (std::size_t k = 0; k < m; ++k) {
      const double a = static_cast<double>(s) * std::numbers::pi * static_cast<double>(k) / static_cast<double>(m);
      twiddle[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    fft_detail::Work& work = fft_detail::Thread_Work();
    const std::size_t hn = m1 * lines;
    // Lines that hold only zeros stay zeros: along the second dimension only the lines of
    // the first index within reach in the planes of the third within reach are
    // transformed, along the third only those of the first index within reach.
    const auto within = [](int32_t r, std::size_t n) {
      return r < 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(r), n / 2);
    };
    const std::size_t r1 = within(reach[0], n1), r3 = within(reach[2], n3);
    const std::size_t columns = std::min(r1 + 1, m1), plane = m1 * n2;
    if (columns == m1 && 2 * r3 + 1 >= n3) {
      fft_detail::Transform_Dimension(*plan2, half.data(), hn, plane, work);
    } else {
      const std::size_t low = std::min(r3 + 1, n3), high = std::min(r3, n3 - low);
      fft_detail::Transform_Columns(*plan2, half.data(), low, plane, m1, columns, work);
      fft_detail::Transform_Columns(*plan2, half.data() + (n3 - high) * plane, high, plane, m1, columns, work);
    }
    if (columns == m1)
      fft_detail::Transform_Dimension(*plan3, half.data(), hn, hn, work);
    else
      fft_detail::Transform_Columns(*plan3, half.data(), n2, m1, plane, columns, work);
    // The real grid seen as complex pairs (r(2m), r(2m + 1)): std::complex<float> is laid
    // out as two floats, real part first.
    Complex* z = reinterpret_cast<Complex*>(real.data());
    const auto fold = [&](std::size_t first, std::size_t count) {
      for (std::size_t line = first; line < first + count; ++line)
        Fold_Line(half.data() + line * m1, m, twiddle.data(), z + line * m);
    };
    if (!made || (omp_get_max_threads() > 1 && !omp_in_parallel())) {
      // The lines at once, shared out among the threads.
      fold(0, lines);
      fft_detail::Transform_Dimension(*plan1, z, m * lines, m, work);
      if (made) made(real.data(), n1 * lines);
    } else {
      // On one thread, a block of lines at a time folded, transformed and given while it
      // is in the level-2 cache, rather than three passes over the whole grid.
      const std::size_t block = std::max<std::size_t>(1, Folded_Block_Values / n1);
      for (std::size_t first = 0; first < lines; first += block) {
        const std::size_t count = std::min(block, lines - first);
        fold(first, count);
        fft_detail::Transform_Dimension(*plan1, z + first * m, m * count, m, work);
        made(real.data() + first * n1, n1 * count);
      }
    }
    work.Trim();
  } catch (const std::bad_alloc&) {
    status = 2;
  } catch (const std::length_error&) {
    status = 2;
  }
}

}  // namespace orvl
