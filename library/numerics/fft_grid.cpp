// fft_grid.cpp
// The three-dimensional power-of-two transform of density grids, along each
// dimension by radix-4 passes (a radix-2 and a radix-4 pass merged into one
// radix-8 pass for an odd exponent), the lines of large grids on several
// threads. A contiguous grid is transformed in place; any other is copied
// into contiguous work storage, transformed and copied back.
#include <algorithm>
#include <memory>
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

// Storage of the work copy, given back with ::operator delete.
struct Raw_Grid_Deleter {
  void operator()(std::complex<float>* p) const { ::operator delete(p); }
};
using Raw_Grid = std::unique_ptr<std::complex<float>, Raw_Grid_Deleter>;

// Copies n values from src (stepping by src_step) to dst (stepping by dst_step).
void Copy_Row(const std::complex<float>* src, std::ptrdiff_t src_step, std::complex<float>* dst,
              std::ptrdiff_t dst_step, std::size_t n) {
  if (src_step == 1 && dst_step == 1) {
    std::copy(src, src + n, dst);
    return;
  }
  for (std::size_t j = 0; j < n; ++j)
    dst[static_cast<std::ptrdiff_t>(j) * dst_step] = src[static_cast<std::ptrdiff_t>(j) * src_step];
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
    for (int i = 0; i < 3; ++i) plans[i] = fft_detail::Get_Plan(dims[i], sign, fft_detail::Power_Of_Two_Factors);
    if (job == 0) return;
    const float scale = job < 0 ? 1.0f / static_cast<float>(ntot) : 1.0f;
    fft_detail::Work& work = fft_detail::Thread_Work();
    const bool contiguous = strides[0] == 1 && strides[1] == static_cast<std::ptrdiff_t>(n1) &&
                            strides[2] == static_cast<std::ptrdiff_t>(n1 * n2);
    // A contiguous grid is transformed where it is; any other on a contiguous
    // work copy, left uninitialised rather than cleared as it is filled
    // before it is read. The scaling by 1/Ntot of the inverse is done as the
    // first transform reads the values.
    Raw_Grid w;
    std::complex<float>* g = a;
    if (!contiguous) {
      w.reset(static_cast<std::complex<float>*>(::operator new(ntot * sizeof(std::complex<float>))));
      g = w.get();
      for (std::size_t l = 0; l < n3; ++l)
        for (std::size_t k = 0; k < n2; ++k)
          Copy_Row(a + static_cast<std::ptrdiff_t>(k) * strides[1] + static_cast<std::ptrdiff_t>(l) * strides[2],
                   strides[0], g + n1 * (k + n2 * l), 1, n1);
    }
    const std::size_t all[3] = {0, 1, 2};
    // A small grid all at once; else the first two dimensions plane by plane
    // where that applies, and the last.
    if (!fft_detail::Transform_Small_Grid(g, ntot, dims, all, sign, scale, fft_detail::Power_Of_Two_Factors)) {
      if (!fft_detail::Transform_Planes(*plans[0], *plans[1], g, ntot, work, scale)) {
        fft_detail::Transform_Dimension(*plans[0], g, ntot, n1, work, scale);
        fft_detail::Transform_Dimension(*plans[1], g, ntot, n1 * n2, work);
      }
      fft_detail::Transform_Dimension(*plans[2], g, ntot, ntot, work);
    }
    work.Trim();
    if (contiguous) return;
    // Copy back, on the calling thread: the copy is bound by the memory, and
    // a parallel region for it costs more than it saves.
    for (std::size_t l = 0; l < n3; ++l)
      for (std::size_t k = 0; k < n2; ++k)
        Copy_Row(w.get() + n1 * (k + n2 * l), 1,
                 a + static_cast<std::ptrdiff_t>(k) * strides[1] + static_cast<std::ptrdiff_t>(l) * strides[2],
                 strides[0], n1);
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
