// fft_mixed_radix.cpp
// Transforms of any length and rank: each selected dimension is factored
// (square factors at both ends, the square-free rest in the middle) and
// transformed by the mixed-radix engine, line by line (a length with a large
// prime factor as a chirp convolution, large arrays on several threads); both
// directions are scaled by 1/sqrt of the product of the transformed lengths.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "library/math/error_state.hpp"
#include "library/numerics/fft.hpp"
#include "library/numerics/fft_internal.hpp"
#include "library/numerics/fft_short_lines.hpp"
#include "library/text/console_io.hpp"

namespace orvl {

namespace {

// The failure path of a transform called without a status argument: a fatal error,
// reported on the error stream (the caller asked for no status to test).
[[noreturn]] void Stop_On_Failure(const char* routine, int32_t status) {
  const std::string text = " => " + std::string(routine) + ": " +
                           (status == Fft_Allocation_Failure ? "work storage for the transform could not be allocated"
                                                             : "inconsistent dimensions of the array to transform");
  std::fprintf(stderr, "%s\n", text.c_str());
  throw Fatal_Library_Error(text, Fatal_Error_Exit_Status);
}

void Scale_Values(std::complex<float>* data, std::size_t ntot, float s) {
  for (std::size_t i = 0; i < ntot; ++i) data[i] *= s;
}

// Transforms one dimension, every value multiplied by `scale` first. A failed
// allocation happens before the data are touched.
int32_t Transform_One_Dimension(std::complex<float>* data, std::size_t ntot, std::size_t n, std::size_t nspan,
                                bool inverse, float scale = 1.0f) {
  if (n < 2) return 0;
  try {
    const auto length = static_cast<int32_t>(n);
    const int sign = inverse ? 1 : -1;
    if (ntot == n && fft_detail::Transform_Short(length, sign, fft_detail::Mixed_Radix_Factors, data, scale)) return 0;
    const auto plan = fft_detail::Get_Plan(length, sign, fft_detail::Mixed_Radix_Factors);
    fft_detail::Work& work = fft_detail::Thread_Work();
    fft_detail::Transform_Dimension(*plan, data, ntot, nspan, work, scale);
    work.Trim();
  } catch (const std::bad_alloc&) {
    return Fft_Allocation_Failure;
  } catch (const std::length_error&) {
    return Fft_Allocation_Failure;
  }
  return 0;
}

// The longest line with a kernel of its own.
constexpr auto Short_Length = static_cast<int32_t>(fft_detail::Power_Kernel_Lengths.back());
constexpr auto Short_Array_Max = static_cast<int32_t>(fft_detail::Short_Grid_Max_Values);

// 1/sqrt(n) as Multi_Dim computes it, for the arrays of Short_Kernel_Array
// and the products of short lengths, to the longer of the two (made on first
// use, so that transforms made while other files' statics are set up find it
// too).
constexpr int32_t Short_Scales_Max = std::max(Short_Length, Short_Array_Max);
const std::array<float, Short_Scales_Max + 1>& Short_Scales() {
  static const std::array<float, Short_Scales_Max + 1> scales = [] {
    std::array<float, Short_Scales_Max + 1> s{};
    for (int32_t n = 1; n <= Short_Scales_Max; ++n)
      s[static_cast<std::size_t>(n)] = std::sqrt(1.0f / static_cast<float>(n));
    return s;
  }();
  return scales;
}

// All dimensions of a single line of a short length, the commonest call, or
// of a grid of two or three short sides, straight to the kernels of their
// own: the arguments are checked once, the scaling comes from a table. Sides
// of 1 are left out. False (nothing done) for anything else, which Multi_Dim
// takes.
bool Short_Kernel_Array(std::span<std::complex<float>> data, std::span<const int32_t> dims, bool inverse) {
  std::array<std::size_t, 3> sides{1, 1, 1};
  std::size_t rank = 0, n = 1;
  for (const int32_t d : dims) {
    if (d == 1) continue;
    if (d < 2 || d > Short_Length || rank == sides.size()) return false;
    sides[rank++] = static_cast<std::size_t>(d);
    n *= static_cast<std::size_t>(d);
  }
  if (rank == 0 || n > static_cast<std::size_t>(rank == 1 ? Short_Length : Short_Array_Max) || data.size() < n)
    return false;
  const int sign = inverse ? 1 : -1;
  const auto kernel = rank == 1 ? fft_detail::Short_Kernel(n, sign)
                                : fft_detail::Short_Grid_Kernel(sides[0], sides[1], sides[2], sign);
  if (!kernel) return false;
  kernel(data.data(), Short_Scales()[n]);
  return true;
}

// The first two dimensions, of lengths n1 and n2, plane by plane
// (fft_detail::Transform_Planes); false (nothing done) where that does not
// apply. A failed allocation happens before the data are touched.
bool Transform_First_Two(std::complex<float>* data, std::size_t ntot, std::size_t n1, std::size_t n2, bool inverse,
                         float scale, int32_t& status) {
  status = 0;
  try {
    const int sign = inverse ? 1 : -1;
    const auto p1 = fft_detail::Get_Plan(static_cast<int32_t>(n1), sign, fft_detail::Mixed_Radix_Factors);
    const auto p2 = fft_detail::Get_Plan(static_cast<int32_t>(n2), sign, fft_detail::Mixed_Radix_Factors);
    fft_detail::Work& work = fft_detail::Thread_Work();
    const bool done = fft_detail::Transform_Planes(*p1, *p2, data, ntot, work, scale);
    work.Trim();
    return done;
  } catch (const std::bad_alloc&) {
    status = Fft_Allocation_Failure;
  } catch (const std::length_error&) {
    status = Fft_Allocation_Failure;
  }
  return true;
}

// A small grid, all its dimensions at once (fft_detail::Transform_Small_Grid);
// false (nothing done) where that does not apply or its plans or storage
// cannot be had, which the dimension-by-dimension path then reports.
template <class Listed>
bool Small_Grid(std::complex<float>* data, std::size_t ntot, std::span<const int32_t> dims, std::size_t count,
                const Listed& listed, bool inverse, float scale) {
  if (ntot > fft_detail::Small_Grid_Values || count > fft_detail::Small_Grid_Rank) return false;
  std::array<std::size_t, fft_detail::Small_Grid_Rank> which{};
  for (std::size_t i = 0; i < count; ++i) which[i] = listed(i);
  try {
    return fft_detail::Transform_Small_Grid(data, ntot, dims, {which.data(), count}, inverse ? 1 : -1, scale,
                                            fft_detail::Mixed_Radix_Factors);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

int32_t Multi_Dim(std::span<std::complex<float>> data, std::span<const int32_t> dims,
                  std::optional<std::span<const int32_t>> which, bool inverse) {
  // The dimensions to transform: the i-th of `count` is listed(i), counted from 0.
  const std::size_t count = which ? std::min(which->size(), dims.size()) : dims.size();
  const auto listed = [&](std::size_t i) { return which ? static_cast<std::size_t>((*which)[i] - 1) : i; };
  if (which) {
    for (std::size_t i = 0; i < count; ++i) {
      const int32_t d = (*which)[i];
      if (d < 1 || static_cast<std::size_t>(d) > dims.size()) return Fft_Bad_Dimensions;
    }
  }
  // The product of the dimensions is checked against the data as it grows, so
  // that large dimensions cannot wrap it round to a size the data seem to hold.
  for (const int32_t d : dims)
    if (d < 0) return Fft_Bad_Dimensions;
  if (std::find(dims.begin(), dims.end(), 0) != dims.end()) return 0;
  std::size_t ntot = 1;
  for (const int32_t d : dims)
    if (__builtin_mul_overflow(ntot, static_cast<std::size_t>(d), &ntot) || ntot > data.size())
      return Fft_Bad_Dimensions;
  // The product of the transformed lengths (of all of them: ntot), and its
  // 1/sqrt, from the table where it is short.
  double p = which ? 1.0 : static_cast<double>(ntot);
  if (which)
    for (std::size_t i = 0; i < count; ++i) p *= dims[listed(i)];
  const float s =
      p <= Short_Length ? Short_Scales()[static_cast<std::size_t>(p)] : std::sqrt(1.0f / static_cast<float>(p));
  if (Small_Grid(data.data(), ntot, dims, count, listed, inverse, s)) return 0;
  // The scaling is done as the first dimension of two or more values is read
  // for its transform, saving a sweep over the data; when that transform fails
  // (before touching the data), or no dimension is transformed, it is done here.
  bool scaled = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t d = listed(i);
    std::size_t nspan = 1;
    for (std::size_t j = 0; j <= d; ++j) nspan *= static_cast<std::size_t>(dims[j]);
    const auto n = static_cast<std::size_t>(dims[d]);
    const bool scale_here = !scaled && n >= 2;
    int32_t st = 0;
    if (d == 0 && i + 1 < count && listed(i + 1) == 1 && n >= 2 &&
        Transform_First_Two(data.data(), ntot, n, static_cast<std::size_t>(dims[1]), inverse,
                            scale_here ? s : 1.0f, st)) {
      ++i;  // the second dimension as well
    } else {
      st = Transform_One_Dimension(data.data(), ntot, n, nspan, inverse, scale_here ? s : 1.0f);
    }
    if (st != 0) {
      if (!scaled) Scale_Values(data.data(), ntot, s);
      return st;
    }
    scaled = scaled || scale_here;
  }
  if (!scaled) Scale_Values(data.data(), ntot, s);
  return 0;
}

int32_t Mixed_Radix(std::span<std::complex<float>> data, int32_t ntot, int32_t n, int32_t nspan, bool inverse) {
  if (n < 2) return 0;
  if (ntot < 1 || nspan < n || nspan % n != 0 || ntot % nspan != 0 || data.size() < static_cast<std::size_t>(ntot))
    return Fft_Bad_Dimensions;
  return Transform_One_Dimension(data.data(), static_cast<std::size_t>(ntot), static_cast<std::size_t>(n),
                                 static_cast<std::size_t>(nspan), inverse);
}

}  // namespace

namespace fft_detail {

bool Multi_Dim_Short_Array(std::span<std::complex<float>> data, std::span<const int32_t> dims, bool inverse) {
  return Short_Kernel_Array(data, dims, inverse);
}

int32_t Multi_Dim_Any(std::span<std::complex<float>> data, std::span<const int32_t> dims,
                      std::optional<std::span<const int32_t>> which, bool inverse, bool stop) {
  const int32_t status = Multi_Dim(data, dims, which, inverse);
  if (stop && status != 0) Stop_On_Failure("Fft_Multi_Dim", status);
  return status;
}

}  // namespace fft_detail

void Fft_Mixed_Radix(std::span<std::complex<float>> data, int32_t ntot, int32_t n, int32_t nspan, bool inverse,
                     int32_t& status) {
  status = Mixed_Radix(data, ntot, n, nspan, inverse);
}

void Fft_Mixed_Radix(std::span<std::complex<float>> data, int32_t ntot, int32_t n, int32_t nspan, bool inverse) {
  const int32_t status = Mixed_Radix(data, ntot, n, nspan, inverse);
  if (status != 0) Stop_On_Failure("Fft_Mixed_Radix", status);
}

void Fft_Array_Values(std::vector<std::complex<float>>& values, std::span<const int32_t> shape,
                      std::optional<std::span<const int32_t>> which, bool inverse) {
  FFT_Status = !which && Short_Kernel_Array(values, shape, inverse) ? 0 : Multi_Dim(values, shape, which, inverse);
}

std::vector<std::complex<float>> Fft_Array_R1(std::span<const std::complex<float>> x,
                                              std::optional<std::span<const int32_t>> which, bool inverse) {
  std::vector<std::complex<float>> r(x.begin(), x.end());
  const int32_t shape[1] = {static_cast<int32_t>(r.size())};
  Fft_Array_Values(r, shape, which, inverse);
  return r;
}

}  // namespace orvl
