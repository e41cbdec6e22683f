// fft_fixed_passes.cpp
// A part of the engine's fixed-radix passes (Fixed_Pass_Parts), the part
// ORVL_FFT_PART of ORVL_FFT_PARTS, which CMakeLists.txt sets in a file for
// each part that includes this one: for the baseline instruction set, four
// floats a vector, and with ORVL_FFT_WIDE_KERNELS for AVX2 with fused
// multiply-add, eight (none where the compiler does not target them).
#if !defined(ORVL_FFT_WIDE_KERNELS)
#define ORVL_FFT_PASSES baseline_passes
#elif defined(__AVX2__) && defined(__FMA__)
#define ORVL_FFT_PASSES avx2_passes
#endif
#include "library/numerics/fft_passes.hpp"

namespace orvl::fft_detail {

static_assert(ORVL_FFT_PARTS == Fixed_Pass_Parts, "CMakeLists.txt compiles the passes in their parts");

#if !defined(ORVL_FFT_WIDE_KERNELS)
template <std::size_t Part>
void Run_Fixed_Pass_Part(int p, const Pass& pass, float sign) {
  ORVL_FFT_PASSES::Run_Fixed<Vec4, Part>(p, pass, sign);
}
template void Run_Fixed_Pass_Part<ORVL_FFT_PART>(int p, const Pass& pass, float sign);
#elif defined(ORVL_FFT_PASSES)
template <std::size_t Part>
void Run_Fixed_Pass_Part_Avx2(int p, const Pass& pass, float sign) {
  ORVL_FFT_PASSES::Run_Fixed<ORVL_FFT_PASSES::Vec8, Part>(p, pass, sign);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}
template void Run_Fixed_Pass_Part_Avx2<ORVL_FFT_PART>(int p, const Pass& pass, float sign);
#endif

}  // namespace orvl::fft_detail
