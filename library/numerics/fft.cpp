// fft.cpp
// The power-of-two split-radix transform (Sorensen, Heideman and Burrus,
// decimation in frequency, with L-shaped butterflies, its rotation factors
// tabulated once per length) and the convolutions of two profile functions
// built on it.
#include "library/numerics/fft.hpp"

#include <cmath>
#include <memory>
#include <numeric>
#include <type_traits>

#include "library/numerics/fft_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

// log2 of n when n is a power of two from 2 to 2^20, else -1.
int Power_Of_Two_Exponent(std::size_t n) {
  for (int m = 1; m <= 20; ++m)
    if (n == (std::size_t{1} << m)) return m;
  return -1;
}

bool Is_Inverse(std::string_view mode) { return Equal_Text(mode, "INV"); }

// Rotation factors of the split-radix stages of one length n = 2^m: stage k
// (k = 1 .. m - 1, groups of M2 = n / 2^(k-1) values, M4 = M2 / 4 butterflies
// each) uses cos and sin of a = 2 pi j / M2 and of 3a for j < M4, stored from
// offset[k - 1] on. The angles are reduced to multiples of 2 pi / n and the
// values computed in double precision, once per length.
struct Split_Radix_Factors {
  std::size_t n = 0;
  std::vector<std::size_t> offset;
  std::vector<float> cc1, ss1, cc3, ss3;
  std::vector<uint32_t> swaps;  // the exchanges (i, j) of the bit reversal, in order
};

const Split_Radix_Factors& Factors_Of_Length(std::size_t n, int m) {
  // The few most recent lengths are kept per thread.
  thread_local std::vector<Split_Radix_Factors> cache;
  for (const auto& f : cache)
    if (f.n == n) return f;
  if (cache.size() >= 4) cache.erase(cache.begin());
  Split_Radix_Factors f;
  f.n = n;
  constexpr double two_pi = 6.283185307179586;
  for (int k = 1; k <= m - 1; ++k) {
    f.offset.push_back(f.cc1.size());
    const std::size_t n4 = (2 * n >> k) / 4, step = std::size_t{1} << (k - 1);
    for (std::size_t j = 0; j < n4; ++j) {
      const double a = two_pi * static_cast<double>(j * step) / static_cast<double>(n);
      f.cc1.push_back(static_cast<float>(std::cos(a)));
      f.ss1.push_back(static_cast<float>(std::sin(a)));
      f.cc3.push_back(static_cast<float>(std::cos(3.0 * a)));
      f.ss3.push_back(static_cast<float>(std::sin(3.0 * a)));
    }
  }
  // The bit reversal: j = 0; for each i < n - 1, i and j exchanged when
  // i < j, then j advanced to the reversal of i + 1.
  std::size_t j = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (i < j) {
      f.swaps.push_back(static_cast<uint32_t>(i));
      f.swaps.push_back(static_cast<uint32_t>(j));
    }
    std::size_t k = n / 2;
    while (k < j + 1) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  cache.push_back(std::move(f));
  return cache.back();
}

// The L-shaped butterflies of one group: for j < n4 the values at i0 = j,
// i1 = i0 + n4, i2, i3 of x and y, with the factors of j; T is a float or
// four of them.
template <class T>
inline void L_Butterfly(float* x, float* y, std::size_t j, std::size_t n4, const float* cc1, const float* ss1,
                        const float* cc3, const float* ss3) {
  auto load = [](const float* p) {
    if constexpr (std::is_same_v<T, float>) {
      return *p;
    } else {
      return fft_detail::Load4(p);
    }
  };
  auto store = [](float* p, T v) {
    if constexpr (std::is_same_v<T, float>) {
      *p = v;
    } else {
      fft_detail::Store4(p, v);
    }
  };
  const std::size_t i0 = j, i1 = i0 + n4, i2 = i1 + n4, i3 = i2 + n4;
  const T x0 = load(x + i0), x1 = load(x + i1), x2 = load(x + i2), x3 = load(x + i3);
  const T y0 = load(y + i0), y1 = load(y + i1), y2 = load(y + i2), y3 = load(y + i3);
  T r1 = x0 - x2;
  store(x + i0, x0 + x2);
  T r2 = x1 - x3;
  store(x + i1, x1 + x3);
  const T s1 = y0 - y2;
  store(y + i0, y0 + y2);
  T s2 = y1 - y3;
  store(y + i1, y1 + y3);
  const T s3 = r1 - s2;
  r1 = r1 + s2;
  s2 = r2 - s1;
  r2 = r2 + s1;
  const T c1 = load(cc1 + j), n1 = load(ss1 + j), c3 = load(cc3 + j), n3 = load(ss3 + j);
  store(x + i2, r1 * c1 - s2 * n1);
  store(y + i2, -s2 * c1 - r1 * n1);
  store(x + i3, s3 * c3 + r2 * n3);
  store(y + i3, r2 * c3 - s3 * n3);
}

// The split-radix transform on 0-based work vectors x, y of n = 2^m values.
// The groups of a stage start at offsets that do not depend on the
// butterfly's index j, so each group's butterflies run over consecutive j,
// four at a time from M4 = 4 on (M4 is a power of two).
void Split_Radix(float* x, float* y, std::size_t n, int m) {
  const Split_Radix_Factors& f = Factors_Of_Length(n, m);
  for (int k = 1; k <= m - 1; ++k) {
    const std::size_t n2 = (2 * n) >> k, n4 = n2 / 4, o = f.offset[static_cast<std::size_t>(k - 1)];
    const float *cc1 = f.cc1.data() + o, *ss1 = f.ss1.data() + o, *cc3 = f.cc3.data() + o, *ss3 = f.ss3.data() + o;
    // The first butterfly of a sweep's groups is at c + 1 (counting from 1):
    // c = 0 with step 2 M2 first, then c = 2 id - M2 and the step id times 4.
    std::size_t c = 0, id = 2 * n2;
    while (c + 1 < n) {
      for (std::size_t base = c; base + 1 <= n - 1; base += id) {
        if (n4 >= fft_detail::Lanes) {
          for (std::size_t j = 0; j < n4; j += fft_detail::Lanes)
            L_Butterfly<fft_detail::Vec4>(x + base, y + base, j, n4, cc1, ss1, cc3, ss3);
        } else {
          for (std::size_t j = 0; j < n4; ++j) L_Butterfly<float>(x + base, y + base, j, n4, cc1, ss1, cc3, ss3);
        }
      }
      c = 2 * id - n2;
      id *= 4;
    }
  }
  // Length-2 butterflies.
  std::size_t is = 0, id = 4;
  do {
    for (std::size_t i0 = is; i0 + 1 <= n - 1; i0 += id) {
      const float r1 = x[i0];
      x[i0] = r1 + x[i0 + 1];
      x[i0 + 1] = r1 - x[i0 + 1];
      const float s1 = y[i0];
      y[i0] = s1 + y[i0 + 1];
      y[i0 + 1] = s1 - y[i0 + 1];
    }
    is = 2 * id - 2;
    id = 4 * id;
  } while (is + 1 < n);
  // Bit reversal.
  for (std::size_t p = 0; p < f.swaps.size(); p += 2) {
    const std::size_t i = f.swaps[p], j = f.swaps[p + 1];
    std::swap(x[i], x[j]);
    std::swap(y[i], y[j]);
  }
}

// Transforms `a` in place; false (a unchanged) for a length not accepted.
bool Transform(std::span<std::complex<float>> a, bool inverse) {
  const int m = Power_Of_Two_Exponent(a.size());
  if (m < 0) return false;
  const std::size_t n = a.size();
  // Work vectors of up to 2^16 values each are kept per thread for the next
  // transform; longer ones live for the call (uninitialised: they are filled first).
  constexpr std::size_t keep = std::size_t{1} << 16;
  thread_local std::vector<float> kept_x(keep), kept_y(keep);
  std::unique_ptr<float[]> long_x, long_y;
  float* x = kept_x.data();
  float* y = kept_y.data();
  if (n > keep) {
    long_x = std::make_unique_for_overwrite<float[]>(n);
    long_y = std::make_unique_for_overwrite<float[]>(n);
    x = long_x.get();
    y = long_y.get();
  }
  // Split (conjugated for the inverse) and joined again four values at a
  // time; n is 2 or a multiple of 4.
  using fft_detail::Vec4;
  auto* values = reinterpret_cast<float*>(a.data());
  const float conj = inverse ? -1.0f : 1.0f;
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = a[i].real();
      y[i] = conj * a[i].imag();
    }
  } else {
    for (std::size_t i = 0; i < n; i += 4) {
      const Vec4 lo = fft_detail::Load4(values + 2 * i), hi = fft_detail::Load4(values + 2 * i + 4);
      fft_detail::Store4(x + i, fft_detail::Even_Lanes(lo, hi));
      fft_detail::Store4(y + i, conj * fft_detail::Odd_Lanes(lo, hi));
    }
  }
  Split_Radix(x, y, n, m);
  // The inverse: conjugated again and divided by n.
  const float fn = inverse ? static_cast<float>(n) : 1.0f;
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) a[i] = {x[i] / fn, conj * y[i] / fn};
  } else {
    for (std::size_t i = 0; i < n; i += 4) {
      const Vec4 r = fft_detail::Load4(x + i) / fn, im = conj * fft_detail::Load4(y + i) / fn;
      fft_detail::Store4(values + 2 * i, fft_detail::Interleave_Low(r, im));
      fft_detail::Store4(values + 2 * i + 4, fft_detail::Interleave_High(r, im));
    }
  }
  return true;
}

// Samples f with its two halves exchanged and g on the grid x_k, transforms
// both, multiplies and transforms back.
std::vector<std::complex<float>> Convolve_On_Grid(const Profile_Function& f, std::span<const float> pf,
                                                  const Profile_Function& g, std::span<const float> pg,
                                                  std::size_t n, float x0, float h) {
  std::vector<std::complex<float>> a(n), b(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t k = (j + n / 2) % n;
    a[j] = {f(x0 + static_cast<float>(k) * h, pf), 0.0f};
    b[j] = {g(x0 + static_cast<float>(j) * h, pg), 0.0f};
  }
  Transform(a, false);
  Transform(b, false);
  for (std::size_t j = 0; j < n; ++j) a[j] *= b[j];
  Transform(a, true);
  return a;
}

}  // namespace

void Fft_Core(std::span<std::complex<float>> array) { Transform(array, false); }

void Fft_Core(std::span<std::complex<float>> array, std::string_view mode) { Transform(array, Is_Inverse(mode)); }

void Fft_Core(std::span<std::complex<float>> array, std::string_view mode, int32_t& status) {
  status = Transform(array, Is_Inverse(mode)) ? 0 : 1;
}

std::vector<std::complex<float>> Fft_Copy(std::span<const std::complex<float>> array, std::string_view mode) {
  std::vector<std::complex<float>> r(array.begin(), array.end());
  Transform(r, Is_Inverse(mode));
  return r;
}

std::vector<float> Convolve_Functions(const Profile_Function& f, std::span<const float> pf, const Profile_Function& g,
                                      std::span<const float> pg, const Sample_Grid_Type& grid) {
  const std::size_t n = static_cast<std::size_t>(std::max(grid.Num_Points, 0));
  std::vector<float> r(n, 0.0f);
  if (Power_Of_Two_Exponent(n) < 0) return r;
  const float h = (grid.X_Max - grid.X_Min) / static_cast<float>(n - 1);
  const auto c = Convolve_On_Grid(f, pf, g, pg, n, grid.X_Min, h);
  r[0] = c[0].real();
  for (std::size_t k = 1; k < n; ++k) r[k] = 0.5f * (c[k - 1].real() + c[k].real());
  const float area = h * std::accumulate(r.begin(), r.end(), 0.0f);
  if (area != 0.0f && std::isfinite(area))
    for (float& v : r) v /= area;
  return r;
}

std::vector<float> Convolve_Profiles(const Profile_Function& f, std::span<const float> pf, const Profile_Function& g,
                                     std::span<const float> pg, float wd, int32_t np) {
  if (np <= 0) return {};
  const auto npu = static_cast<std::size_t>(np);
  std::vector<float> r(npu, 0.0f);
  if (pf.empty()) return r;  // the half-width is a multiple of the first parameter of f
  std::size_t nt = Fft_Max_Length;
  for (int i = 1; i <= 20; ++i) {
    if ((std::size_t{1} << i) >= npu) {
      nt = std::size_t{1} << i;
      break;
    }
  }
  const float a = wd * pf[0];
  const float h = 2.0f * a / static_cast<float>(nt - 1);
  const auto c = Convolve_On_Grid(f, pf, g, pg, nt, -a, h);
  std::vector<std::complex<float>> d(nt);
  d[0] = c[0];
  for (std::size_t k = 1; k < nt; ++k) d[k] = 0.5f * (c[k - 1] + c[k]);
  float sum = 0.0f;
  for (const auto& v : d) sum += v.real();
  const float area = h * sum;
  if (area != 0.0f && std::isfinite(area))
    for (auto& v : d) v /= area;
  if (nt == npu) {
    for (std::size_t k = 0; k < nt; ++k) r[k] = d[k].real();
    return r;
  }
  // Linear interpolation onto np points of [-a, a]; the last is the last grid point.
  const float step = npu > 1 ? 2.0f * a / static_cast<float>(npu - 1) : 0.0f;
  std::size_t p = 0;
  for (std::size_t i = 0; i + 1 < npu; ++i) {
    const float x = -a + static_cast<float>(i) * step;
    while (p + 2 < nt && -a + static_cast<float>(p + 1) * h <= x) ++p;
    const float xp = -a + static_cast<float>(p) * h;
    const float t = (x - xp) / h;
    r[i] = d[p].real() + t * (d[p + 1].real() - d[p].real());
  }
  r[npu - 1] = d[nt - 1].real();
  return r;
}

}  // namespace orvl
