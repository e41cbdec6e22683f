// fft_real_grid.cpp
// The real three-dimensional power-of-two grid of a Hermitian grid of coefficients,
// from the half of it whose first index runs to N1/2: the half grid transformed along
// its second and third dimensions, then each line along the first folded into a complex
// line of N1/2 values whose transform holds the even and odd real values side by side,
// so that it lands in the real grid itself. About half the work of the complex grid.
// Where the half grid has no coefficient at N1/2, its lines of N1/2 complex values are
// those of the real grid, and the whole transform can be made in the real grid's storage.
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
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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

/// z(k) of Fold_Line from a = x(k), c = x(M - k) and t = w^k.
inline Complex Fold_Value(Complex a, Complex c, Complex t) {
  const Complex b = std::conj(c);
  const Complex e = a + b, d = a - b;
  // o w^k, times i
  const float ore = d.real() * t.real() - d.imag() * t.imag();
  const float oim = d.real() * t.imag() + d.imag() * t.real();
  return {e.real() - oim, e.imag() + ore};
}

#if defined(__x86_64__) || defined(__i386__)
/// z(k) to z(k + 3) of Fold_Line from a = x(k .. k + 3), r = x(M - k - 3 .. M - k) and
/// t = w^k .. w^(k + 3), each by the operations of Fold_Value in the same order (there is
/// no fused multiply-add here; a + (-b) is a - b).
__attribute__((target("avx2"))) inline __m256 Fold_Four(__m256 a, __m256 r, __m256 t) {
  const __m256 odd = _mm256_castsi256_ps(_mm256_set1_epi64x(static_cast<long long>(0x8000000000000000ull)));
  const __m256 even = _mm256_castsi256_ps(_mm256_set1_epi64x(0x80000000ll));
  // conj x(M - k), conj x(M - k - 1), conj x(M - k - 2), conj x(M - k - 3)
  const __m256 b =
      _mm256_xor_ps(_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(r), _MM_SHUFFLE(0, 1, 2, 3))), odd);
  const __m256 e = _mm256_add_ps(a, b), d = _mm256_sub_ps(a, b);
  const __m256 dre = _mm256_shuffle_ps(d, d, _MM_SHUFFLE(2, 2, 0, 0)), dim = _mm256_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 1, 1));
  const __m256 p1 = _mm256_mul_ps(dre, t), p2 = _mm256_mul_ps(dim, _mm256_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m256 o = _mm256_add_ps(p1, _mm256_xor_ps(p2, even));  // (ore, oim)
  return _mm256_add_ps(e, _mm256_xor_ps(_mm256_shuffle_ps(o, o, _MM_SHUFFLE(2, 3, 0, 1)), even));
}

/// The values k = 1 to K of Fold_Line four at a time: K the last k with k + 3 < M.
__attribute__((target("avx2"))) std::size_t Fold_Line_Avx2(const Complex* x, std::size_t m, const Complex* twiddle,
                                                           Complex* z) {
  const auto f = reinterpret_cast<const float*>(x);
  const auto w = reinterpret_cast<const float*>(twiddle);
  std::size_t k = 1;
  for (; k + 3 < m; k += 4)
    _mm256_storeu_ps(reinterpret_cast<float*>(z + k), Fold_Four(_mm256_loadu_ps(f + 2 * k),
                                                                 _mm256_loadu_ps(f + 2 * (m - k - 3)),
                                                                 _mm256_loadu_ps(w + 2 * k)));
  return k;
}

/// The pairs z(k), z(M - k) of Fold_Line_In_Place, k = 1 to K, four of each at a time: K
/// the last k with 2 k + 6 < M.
__attribute__((target("avx2"))) std::size_t Fold_Pairs_Avx2(Complex* x, std::size_t m, const Complex* twiddle) {
  const auto f = reinterpret_cast<float*>(x);
  const auto w = reinterpret_cast<const float*>(twiddle);
  std::size_t k = 1;
  for (; 2 * k + 6 < m; k += 4) {
    const __m256 low = _mm256_loadu_ps(f + 2 * k), high = _mm256_loadu_ps(f + 2 * (m - k - 3));
    _mm256_storeu_ps(f + 2 * k, Fold_Four(low, high, _mm256_loadu_ps(w + 2 * k)));
    _mm256_storeu_ps(f + 2 * (m - k - 3), Fold_Four(high, low, _mm256_loadu_ps(w + 2 * (m - k - 3))));
  }
  return k;
}
#endif

/// Folds the line x of M + 1 coefficients (x(k), k <= M; x(2M - k) = conj x(k)) into the
/// M values whose transform of length M is z(m) = r(2m) + i r(2m + 1):
/// z(k) = e(k) + i w^k o(k), e = x(k) + conj x(M - k), o = x(k) - conj x(M - k),
/// w = exp(sign i pi / M); x(0) and x(M) count by their real parts.
void Fold_Line(const Complex* x, std::size_t m, const Complex* twiddle, Complex* z) {
  const float x0 = x[0].real(), xm = x[m].real();
  z[0] = {x0 + xm, x0 - xm};
  std::size_t k = 1;
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) k = Fold_Line_Avx2(x, m, twiddle, z);
#endif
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
  for (; k < m; ++k) z[k] = Fold_Value(x[k], x[m - k], twiddle[k]);
}

/// Fold_Line of a line x of M values with x(M) = 0 into its own place: z(k) and z(M - k)
/// from x(k) and x(M - k) together.
void Fold_Line_In_Place(Complex* x, std::size_t m, const Complex* twiddle) {
  const float x0 = x[0].real(), xm = 0.0f;
  x[0] = {x0 + xm, x0 - xm};
  std::size_t k = 1;
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) k = Fold_Pairs_Avx2(x, m, twiddle);
#endif
  for (; 2 * k <= m; ++k) {
    const Complex a = x[k], c = x[m - k];
    x[k] = Fold_Value(a, c, twiddle[k]);
    if (2 * k != m) x[m - k] = Fold_Value(c, a, twiddle[m - k]);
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

namespace {

/// The plans of the three dimensions (the first of length N1/2) and the rotation factors
/// of the fold: std::bad_alloc where they cannot be had.
struct Real_Grid_Plans {
  std::shared_ptr<const fft_detail::Plan> first, second, third;
  std::vector<Complex> twiddle;

  Real_Grid_Plans(const std::array<int32_t, 3>& dims, int s)
      : first(fft_detail::Get_Plan(dims[0] / 2, s, fft_detail::Power_Of_Two_Factors)),
        second(fft_detail::Get_Plan(dims[1], s, fft_detail::Power_Of_Two_Factors)),
        third(fft_detail::Get_Plan(dims[2], s, fft_detail::Power_Of_Two_Factors)),
        twiddle(static_cast<std::size_t>(dims[0] / 2)) {
    const std::size_t m = twiddle.size();
    for (std::size_t k = 0; k < m; ++k) {
      const double a = static_cast<double>(s) * std::numbers::pi * static_cast<double>(k) / static_cast<double>(m);
      twiddle[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
  }
};

/// The reach along an axis of n as the number of the highest index within it (n/2 at most).
std::size_t Within(int32_t r, std::size_t n) {
  return r < 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(r), n / 2);
}

/// The last pass: `fold(first, count)` folds the lines first to first + count - 1 into
/// their places in the real grid `real`, seen as complex pairs z, which are then
/// transformed along the first dimension (of m = N1/2 pairs) and handed to `made`.
template <class Fold>
void Fold_And_Transform(const Fold& fold, const fft_detail::Plan& plan, float* real, std::size_t m, std::size_t lines,
                        const std::function<void(const float*, std::size_t)>& made, fft_detail::Work& work) {
  // The real grid seen as complex pairs (r(2m), r(2m + 1)): std::complex<float> is laid
  // out as two floats, real part first.
  Complex* z = reinterpret_cast<Complex*>(real);
  const std::size_t n1 = 2 * m;
  if (!made || (omp_get_max_threads() > 1 && !omp_in_parallel())) {
    // The lines at once, shared out among the threads.
    fold(0, lines);
    fft_detail::Transform_Dimension(plan, z, m * lines, m, work);
    if (made) made(real, n1 * lines);
    return;
  }
  // On one thread, a block of lines at a time folded, transformed and given while it is
  // in the level-2 cache, rather than three passes over the whole grid.
  const std::size_t block = std::max<std::size_t>(1, Folded_Block_Values / n1);
  for (std::size_t first = 0; first < lines; first += block) {
    const std::size_t count = std::min(block, lines - first);
    fold(first, count);
    fft_detail::Transform_Dimension(plan, z + first * m, m * count, m, work);
    made(real + first * n1, n1 * count);
  }
}

/// The transforms along the second and third dimensions of the half grid `half` of
/// `pitch` values a line (N1/2 + 1, or N1/2 where the column k1 = N1/2 is zero and left
/// out): only the lines that hold values that are not zero, those of the first index within
/// reach in the planes of the third within reach along the second dimension, those of the
/// first index within reach along the third.
void Transform_Later_Dimensions(const Real_Grid_Plans& plans, Complex* half, std::size_t pitch,
                                const std::array<int32_t, 3>& dims, const std::array<int32_t, 3>& reach,
                                fft_detail::Work& work) {
  const auto n1 = static_cast<std::size_t>(dims[0]), n2 = static_cast<std::size_t>(dims[1]),
             n3 = static_cast<std::size_t>(dims[2]);
  const std::size_t r1 = Within(reach[0], n1), r3 = Within(reach[2], n3);
  const std::size_t columns = std::min(r1 + 1, pitch), plane = pitch * n2, hn = plane * n3;
  if (columns == pitch && 2 * r3 + 1 >= n3) {
    fft_detail::Transform_Dimension(*plans.second, half, hn, plane, work);
  } else {
    const std::size_t low = std::min(r3 + 1, n3), high = std::min(r3, n3 - low);
    fft_detail::Transform_Columns(*plans.second, half, low, plane, pitch, columns, work);
    fft_detail::Transform_Columns(*plans.second, half + (n3 - high) * plane, high, plane, pitch, columns, work);
  }
  if (columns == pitch)
    fft_detail::Transform_Dimension(*plans.third, half, hn, hn, work);
  else
    fft_detail::Transform_Columns(*plans.third, half, n2, pitch, plane, columns, work);
}

/// Whether the sides are powers of two from 8 to 2^20.
bool Accepted_Sides(const std::array<int32_t, 3>& dims) {
  return std::all_of(dims.begin(), dims.end(), Power_Of_Two_Side);
}

/// The real grid `real` of the half grid `half` of `pitch` values a line: N1/2 + 1, or
/// N1/2 where the column k1 = N1/2 is zero and left out, and `half` is `real` itself. Each
/// line of those is folded from a copy of its own, with the zero at N1/2, into its own
/// place. Status 0, or 2 where the work storage cannot be had.
void Half_To_Real(Complex* half, std::size_t pitch, const std::array<int32_t, 3>& dims, int32_t sign, float* real,
                  int32_t& status, const std::array<int32_t, 3>& reach,
                  const std::function<void(const float*, std::size_t)>& made) {
  const std::size_t m = static_cast<std::size_t>(dims[0]) / 2,
                    lines = static_cast<std::size_t>(dims[1]) * static_cast<std::size_t>(dims[2]);
  const bool own = pitch == m;
  status = 0;
  try {
    const Real_Grid_Plans plans(dims, sign >= 0 ? 1 : -1);
#if defined(__x86_64__) || defined(__i386__)
    const bool in_place = own && __builtin_cpu_supports("avx2");
#else
    const bool in_place = false;
#endif
    std::vector<Complex> copy(own && !in_place ? m + 1 : 0);
    fft_detail::Work& work = fft_detail::Thread_Work();
    Transform_Later_Dimensions(plans, half, pitch, dims, reach, work);
    Complex* const z = reinterpret_cast<Complex*>(real);
    const auto fold = [&](std::size_t first, std::size_t count) {
      for (std::size_t line = first; line < first + count; ++line) {
        if (in_place) {
          Fold_Line_In_Place(z + line * m, m, plans.twiddle.data());
          continue;
        }
        const Complex* x = half + line * pitch;
        if (own) {
          std::copy(x, x + m, copy.begin());
          x = copy.data();
        }
        Fold_Line(x, m, plans.twiddle.data(), z + line * m);
      }
    };
    Fold_And_Transform(fold, *plans.first, real, m, lines, made, work);
    work.Trim();
  } catch (const std::bad_alloc&) {
    status = 2;
  } catch (const std::length_error&) {
    status = 2;
  }
}

}  // namespace

void Hermitian_Grid_To_Real(std::span<Complex> half, const std::array<int32_t, 3>& dims, int32_t sign,
                            std::span<float> real, int32_t& status, const std::array<int32_t, 3>& reach,
                            const std::function<void(const float*, std::size_t)>& made) {
  const std::size_t m1 = static_cast<std::size_t>(dims[0]) / 2 + 1,
                    lines = static_cast<std::size_t>(dims[1]) * static_cast<std::size_t>(dims[2]);
  if (!Accepted_Sides(dims) || half.size() < m1 * lines || real.size() < 2 * (m1 - 1) * lines) {
    status = 1;
    return;
  }
  Half_To_Real(half.data(), m1, dims, sign, real.data(), status, reach, made);
}

void Hermitian_Grid_To_Real_In_Place(std::span<float> real, const std::array<int32_t, 3>& dims, int32_t sign,
                                     int32_t& status, const std::array<int32_t, 3>& reach,
                                     const std::function<void(const float*, std::size_t)>& made) {
  const std::size_t m = static_cast<std::size_t>(dims[0]) / 2,
                    lines = static_cast<std::size_t>(dims[1]) * static_cast<std::size_t>(dims[2]);
  if (!Accepted_Sides(dims) || real.size() < 2 * m * lines || reach[0] >= dims[0] / 2) {
    status = 1;
    return;
  }
  Half_To_Real(reinterpret_cast<Complex*>(real.data()), m, dims, sign, real.data(), status, reach, made);
}

}  // namespace orvl
