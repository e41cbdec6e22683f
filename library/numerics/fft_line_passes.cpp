// fft_line_passes.cpp
// A part of the first and last passes fused with the copies of lines and of
// the short lines transformed whole in registers (Line_Pass_Parts), the part
// ORVL_FFT_PART of ORVL_FFT_PARTS, which CMakeLists.txt sets in a file for
// each part that includes this one: for the baseline instruction set, four
// lines a vector, and with ORVL_FFT_WIDE_KERNELS for AVX2 with fused
// multiply-add, eight (none where the compiler does not target them).
#if !defined(ORVL_FFT_WIDE_KERNELS)
#define ORVL_FFT_PASSES baseline_passes
#define ORVL_FFT_PART_OF(function) function##_Part
#elif defined(__AVX2__) && defined(__FMA__)
#define ORVL_FFT_PASSES avx2_lines
#define ORVL_FFT_PART_OF(function) function##_Part_Avx2
#endif
#include "library/numerics/fft_lines.hpp"

namespace orvl::fft_detail {

static_assert(ORVL_FFT_PARTS == Line_Pass_Parts, "CMakeLists.txt compiles the passes in their parts");

#ifdef ORVL_FFT_PASSES
namespace {
#ifdef ORVL_FFT_WIDE_KERNELS
using Line_Vector = ORVL_FFT_PASSES::Vec8;
#else
using Line_Vector = Vec4;
#endif
}  // namespace

template <std::size_t Part>
void ORVL_FFT_PART_OF(Gather_First_Pass)(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                                         bool prefetch) {
  ORVL_FFT_PASSES::Gather_Fixed<Line_Vector, Part>(p, block, scale, sign, yr, yi, prefetch);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}

template <std::size_t Part>
void ORVL_FFT_PART_OF(Scatter_Last_Pass)(int p, const Line_Block& block, const float* xr, const float* xi,
                                         const float* twr, const float* twi, float sign) {
  ORVL_FFT_PASSES::Scatter_Fixed<Line_Vector, Part>(p, block, xr, xi, twr, twi, sign);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}

template <std::size_t Part>
void ORVL_FFT_PART_OF(Butterfly_Lines)(int p, const Line_Block& block, std::complex<float>* out, float scale,
                                       float sign) {
  ORVL_FFT_PASSES::Butterfly_Fixed<Line_Vector, Part>(p, block, out, scale, sign);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}

template <std::size_t Part>
void ORVL_FFT_PART_OF(Two_Pass_Lines)(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale,
                                      float sign, const float* twr, const float* twi) {
  ORVL_FFT_PASSES::Two_Pass_Fixed<Line_Vector, Part>(p1, p2, block, out, scale, sign, twr, twi);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}

template void ORVL_FFT_PART_OF(Gather_First_Pass)<ORVL_FFT_PART>(int, const Line_Block&, float, float, float*, float*,
                                                                 bool);
template void ORVL_FFT_PART_OF(Scatter_Last_Pass)<ORVL_FFT_PART>(int, const Line_Block&, const float*, const float*,
                                                                 const float*, const float*, float);
template void ORVL_FFT_PART_OF(Butterfly_Lines)<ORVL_FFT_PART>(int, const Line_Block&, std::complex<float>*, float,
                                                               float);
template void ORVL_FFT_PART_OF(Two_Pass_Lines)<ORVL_FFT_PART>(int, int, const Line_Block&, std::complex<float>*, float,
                                                              float, const float*, const float*);
#endif

}  // namespace orvl::fft_detail
