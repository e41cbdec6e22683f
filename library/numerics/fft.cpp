// fft.cpp
// The power-of-two split-radix transform (Sorensen, Heideman and Burrus,
// decimation in frequency, with L-shaped butterflies) and the convolutions of
// two profile functions built on it.
#include "library/numerics/fft.hpp"

#include <cmath>
#include <numeric>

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

// The split-radix transform on 1-based work vectors x(1..N), y(1..N).
void Split_Radix(std::vector<float>& x, std::vector<float>& y, int n, int m) {
  for (int k = 1; k <= m - 1; ++k) {
    const int n2 = (2 * n) >> k;
    const int n4 = n2 / 4;
    const float e = 6.2831855f / static_cast<float>(n2);
    for (int j = 1; j <= n4; ++j) {
      const float a = static_cast<float>(j - 1) * e;
      const float a3 = 3.0f * a;
      const float cc1 = std::cos(a), ss1 = std::sin(a), cc3 = std::cos(a3), ss3 = std::sin(a3);
      int is = j, id = 2 * n2;
      do {
        for (int i0 = is; i0 <= n - 1; i0 += id) {
          const int i1 = i0 + n4, i2 = i1 + n4, i3 = i2 + n4;
          float r1 = x[i0] - x[i2];
          x[i0] = x[i0] + x[i2];
          float r2 = x[i1] - x[i3];
          x[i1] = x[i1] + x[i3];
          float s1 = y[i0] - y[i2];
          y[i0] = y[i0] + y[i2];
          float s2 = y[i1] - y[i3];
          y[i1] = y[i1] + y[i3];
          const float s3 = r1 - s2;
          r1 = r1 + s2;
          s2 = r2 - s1;
          r2 = r2 + s1;
          x[i2] = r1 * cc1 - s2 * ss1;
          y[i2] = -s2 * cc1 - r1 * ss1;
          x[i3] = s3 * cc3 + r2 * ss3;
          y[i3] = r2 * cc3 - s3 * ss3;
        }
        is = 2 * id - n2 + j;
        id = 4 * id;
      } while (is < n);
    }
  }
  // Length-2 butterflies.
  int is = 1, id = 4;
  do {
    for (int i0 = is; i0 <= n - 1; i0 += id) {
      const float r1 = x[i0];
      x[i0] = r1 + x[i0 + 1];
      x[i0 + 1] = r1 - x[i0 + 1];
      const float s1 = y[i0];
      y[i0] = s1 + y[i0 + 1];
      y[i0 + 1] = s1 - y[i0 + 1];
    }
    is = 2 * id - 1;
    id = 4 * id;
  } while (is < n);
  // Bit reversal.
  int j = 1;
  for (int i = 1; i <= n - 1; ++i) {
    if (i < j) {
      std::swap(x[i], x[j]);
      std::swap(y[i], y[j]);
    }
    int k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
}

// Transforms `a` in place; false (a unchanged) for a length not accepted.
bool Transform(std::span<std::complex<float>> a, bool inverse) {
  const int m = Power_Of_Two_Exponent(a.size());
  if (m < 0) return false;
  const int n = static_cast<int>(a.size());
  std::vector<float> x(static_cast<std::size_t>(n) + 1), y(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    x[i + 1] = a[i].real();
    y[i + 1] = inverse ? -a[i].imag() : a[i].imag();
  }
  Split_Radix(x, y, n, m);
  if (inverse) {
    const auto fn = static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
      x[i] = x[i] / fn;
      y[i] = -y[i] / fn;
    }
  }
  for (int i = 0; i < n; ++i) a[i] = {x[i + 1], y[i + 1]};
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
