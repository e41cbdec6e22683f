// maps_calculations.cpp
// The maps module's error state, the map array, the map statistics and the
// interpolation functions.
#include "library/maps/maps_calculations.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/maps/maps_calculations_internal.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvl {

namespace maps_detail {

bool Grid_Fits(const Map_Array_Type& rho, const Map_Grid& grid, const char* routine) {
  for (int a = 0; a < 3; ++a)
    if (grid[a] < 1 || grid[a] > rho.Extent[a]) {
      Set_Maps_Error(std::string(routine) + ": the grid " + std::to_string(grid[0]) + " x " + std::to_string(grid[1]) +
                     " x " + std::to_string(grid[2]) + " does not fit the map array " + std::to_string(rho.Extent[0]) +
                     " x " + std::to_string(rho.Extent[1]) + " x " + std::to_string(rho.Extent[2]));
      return false;
    }
  if (rho.Values.size() < rho.Size()) {
    Set_Maps_Error(std::string(routine) + ": the map array holds fewer values than its extents");
    return false;
  }
  return true;
}

}  // namespace maps_detail

Map_Array_Type::Map_Array_Type(int32_t n1, int32_t n2, int32_t n3, float fill)
    : Extent{std::max(n1, 0), std::max(n2, 0), std::max(n3, 0)}, Values(Size(), fill) {}

std::size_t Map_Array_Type::Size() const {
  return static_cast<std::size_t>(std::max(Extent[0], 0)) * static_cast<std::size_t>(std::max(Extent[1], 0)) *
         static_cast<std::size_t>(std::max(Extent[2], 0));
}

namespace {

#if defined(__x86_64__)
/// The whole groups of eight values of Map_Sums::Add, the lanes in vectors of eight
/// floats and of four doubles (no fused multiply-add: each product rounded as on its own);
/// the number of values taken.
__attribute__((target("avx2"))) std::size_t Add_Lanes_Avx2(const float* v, std::size_t n, float* high, float* low,
                                                            double* sums, double* squares) {
  constexpr std::size_t L = 8;
  __m256 hi = _mm256_loadu_ps(high), lo = _mm256_loadu_ps(low);
  __m256d s0 = _mm256_loadu_pd(sums), s1 = _mm256_loadu_pd(sums + 4), q0 = _mm256_loadu_pd(squares),
          q1 = _mm256_loadu_pd(squares + 4);
  std::size_t p = 0;
  for (; p + L <= n; p += L) {
    const __m256 x = _mm256_loadu_ps(v + p);
    hi = _mm256_max_ps(x, hi);
    lo = _mm256_min_ps(x, lo);
    const __m256d d0 = _mm256_cvtps_pd(_mm256_castps256_ps128(x)), d1 = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
    s0 = _mm256_add_pd(s0, d0);
    s1 = _mm256_add_pd(s1, d1);
    q0 = _mm256_add_pd(q0, _mm256_mul_pd(d0, d0));
    q1 = _mm256_add_pd(q1, _mm256_mul_pd(d1, d1));
  }
  _mm256_storeu_ps(high, hi);
  _mm256_storeu_ps(low, lo);
  _mm256_storeu_pd(sums, s0);
  _mm256_storeu_pd(sums + 4, s1);
  _mm256_storeu_pd(squares, q0);
  _mm256_storeu_pd(squares + 4, q1);
  return p;
}
#endif

}  // namespace

/// The largest and smallest of the values, as taken one after the other (std::max and
/// std::min keep the value held on a tie), and the sums of the values and of their
/// squares in double precision: a running sum in single precision drifts on large maps
/// (the 2,097,152 values 0.1 of a 128^3 grid sum to a mean of 0.0983 and a deviation of
/// 0.012). All in one pass of eight lanes side by side, value p in lane p mod 8, the
/// lanes' sums added at the end in a fixed order, so that a map gives the same sums in
/// every build, in one piece or in several. The lanes give the extremes the values taken
/// in turn give, but where a NaN or zeros of both signs take part: there the extremes are
/// taken one after the other after all.
void Map_Sums::Add(const float* v, std::size_t n) {
  if (n == 0) return;
  if (count_ == 0)
    for (std::size_t l = 0; l < L; ++l) hi_[l] = lo_[l] = v[0];
  count_ += n;
  std::size_t p = 0;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) p = Add_Lanes_Avx2(v, n, hi_, lo_, s_, q_);
#endif
#if defined(__SSE2__)
  // The eight lanes in registers, two vectors of four floats for the extremes and four of
  // two doubles for each sum: lane by lane the operations of the values taken one at a
  // time (max(x, hi) is x where hi < x, else hi; min(x, lo) x where x < lo).
  __m128 hi0 = _mm_loadu_ps(hi_), hi1 = _mm_loadu_ps(hi_ + 4), lo0 = _mm_loadu_ps(lo_), lo1 = _mm_loadu_ps(lo_ + 4);
  __m128d s0 = _mm_loadu_pd(s_), s1 = _mm_loadu_pd(s_ + 2), s2 = _mm_loadu_pd(s_ + 4), s3 = _mm_loadu_pd(s_ + 6);
  __m128d q0 = _mm_loadu_pd(q_), q1 = _mm_loadu_pd(q_ + 2), q2 = _mm_loadu_pd(q_ + 4), q3 = _mm_loadu_pd(q_ + 6);
  for (; p + L <= n; p += L) {
    const __m128 a = _mm_loadu_ps(v + p), b = _mm_loadu_ps(v + p + 4);
    hi0 = _mm_max_ps(a, hi0);
    hi1 = _mm_max_ps(b, hi1);
    lo0 = _mm_min_ps(a, lo0);
    lo1 = _mm_min_ps(b, lo1);
    const __m128d d0 = _mm_cvtps_pd(a), d1 = _mm_cvtps_pd(_mm_movehl_ps(a, a)), d2 = _mm_cvtps_pd(b),
                  d3 = _mm_cvtps_pd(_mm_movehl_ps(b, b));
    s0 = _mm_add_pd(s0, d0);
    s1 = _mm_add_pd(s1, d1);
    s2 = _mm_add_pd(s2, d2);
    s3 = _mm_add_pd(s3, d3);
    q0 = _mm_add_pd(q0, _mm_mul_pd(d0, d0));
    q1 = _mm_add_pd(q1, _mm_mul_pd(d1, d1));
    q2 = _mm_add_pd(q2, _mm_mul_pd(d2, d2));
    q3 = _mm_add_pd(q3, _mm_mul_pd(d3, d3));
  }
  _mm_storeu_ps(hi_, hi0);
  _mm_storeu_ps(hi_ + 4, hi1);
  _mm_storeu_ps(lo_, lo0);
  _mm_storeu_ps(lo_ + 4, lo1);
  _mm_storeu_pd(s_, s0);
  _mm_storeu_pd(s_ + 2, s1);
  _mm_storeu_pd(s_ + 4, s2);
  _mm_storeu_pd(s_ + 6, s3);
  _mm_storeu_pd(q_, q0);
  _mm_storeu_pd(q_ + 2, q1);
  _mm_storeu_pd(q_ + 4, q2);
  _mm_storeu_pd(q_ + 6, q3);
#endif
  // The values left (all of them without the vectors), in their lanes.
  for (std::size_t l = p % L; p < n; ++p, l = (l + 1) % L) {
    const float x = v[p];
    hi_[l] = hi_[l] < x ? x : hi_[l];
    lo_[l] = x < lo_[l] ? x : lo_[l];
    const double d = x;
    s_[l] += d;
    q_[l] += d * d;
  }
}

void Map_Sums::Finish(const Map_Array_Type& rho, float& mx, float& mn, float& av, float& sigma) const {
  Clear_Maps_Error();
  const std::size_t n = rho.Size();
  if (n == 0 || rho.Values.size() < n) {
    Set_Maps_Error("Some dimension on Rho is zero");
    return;
  }
  float big = hi_[0], small = lo_[0];
  double sum = 0.0, sum2 = 0.0;
  for (std::size_t l = 0; l < L; ++l) {
    big = std::max(big, hi_[l]);
    small = std::min(small, lo_[l]);
    sum += s_[l];
    sum2 += q_[l];
  }
  if (std::isnan(big) || std::isnan(small) || big == 0.0f || small == 0.0f) {
    const float* v = rho.Values.data();
    big = small = v[0];
    for (std::size_t p = 0; p < n; ++p) {
      big = std::max(big, v[p]);
      small = std::min(small, v[p]);
    }
  }
  const double count = static_cast<double>(n);
  const double mean = sum / count;
  const double variance = sum2 / count - mean * mean;
  mx = big;
  mn = small;
  av = static_cast<float>(mean);
  sigma = variance > 1.0e-4 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
}

void Map_Statistics(const Map_Array_Type& rho, float& mx, float& mn, float& av, float& sigma) {
  Map_Sums sums;
  if (rho.Values.size() >= rho.Size()) sums.Add(rho.Values.data(), rho.Size());
  sums.Finish(rho, mx, mn, av, sigma);
}

float Linear_Interpolation(float t, float a, float b) { return (1.0f - t) * a + t * b; }

float Bilinear_Interpolation(float x, float y, float f00, float f01, float f10, float f11) {
  return f00 + x * (f10 - f00) + y * ((f01 - f00) + x * (f00 - f01 - f10 + f11));
}

float Trilinear_Interpolation(float x, float y, float z, float c000, float c001, float c010, float c011, float c100,
                              float c101, float c110, float c111) {
  return c000 + x * (c100 - c000) + y * (c010 - c000) + x * y * (c000 - c010 - c100 + c110) +
         z * ((c001 - c000) + x * (c000 - c001 - c100 + c101) + y * (c000 - c001 - c010 + c011) +
              x * y * (c001 + c010 + c100 + c111 - c000 - c011 - c101 - c110));
}

float Zero_Crossing(int32_t i1, int32_t i2, std::span<const float> f, std::span<const float> x) {
  const float f1 = Table_Entry(f, i1, "f"), f2 = Table_Entry(f, i2, "f");
  const float x1 = Table_Entry(x, i1, "x"), x2 = Table_Entry(x, i2, "x");
  return (x1 * f2 - x2 * f1) / (f2 - f1);
}

}  // namespace orvl
