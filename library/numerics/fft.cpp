// fft.cpp
// The power-of-two transform (on the mixed-radix engine, its plans kept per
// length) and the convolutions of two profile functions built on it.
#include "library/numerics/fft.hpp"

#include <bit>
#include <cmath>
#include <memory>
#include <numeric>

#include "library/numerics/fft_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl {

namespace {

// log2 of n when n is a power of two from 2 to 2^20, else -1.
int Power_Of_Two_Exponent(std::size_t n) {
  if (n < 2 || n > (std::size_t{1} << 20) || (n & (n - 1)) != 0) return -1;
  return std::countr_zero(n);
}

bool Is_Inverse(std::string_view mode) { return Equal_Text(mode, "INV"); }

// Transforms `a` in place; false (a unchanged) for a length not accepted.
// The transform is the engine's self-sorting radix-4 one (a radix-8 pass for
// an odd exponent), whose plans are kept per thread; the factor 1/n of the
// inverse is applied as the values are read.
bool Transform(std::span<std::complex<float>> a, bool inverse) {
  const int m = Power_Of_Two_Exponent(a.size());
  if (m < 0) return false;
  const auto n = static_cast<int32_t>(a.size());
  const int sign = inverse ? 1 : -1;
  const float scale = inverse ? 1.0f / static_cast<float>(n) : 1.0f;
  if (fft_detail::Transform_Short(n, sign, fft_detail::Power_Of_Two_Factors, a.data(), scale)) return true;
  const auto plan = fft_detail::Get_Plan(n, sign, fft_detail::Power_Of_Two_Factors);
  fft_detail::Work& work = fft_detail::Thread_Work();
  fft_detail::Transform_Dimension(*plan, a.data(), a.size(), a.size(), work, scale);
  work.Trim();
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
