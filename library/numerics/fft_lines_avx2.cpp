// fft_lines_avx2.cpp
// The first and last passes fused with the copies of lines, compiled for
// AVX2 with fused multiply-add, eight lines a vector; the engine calls them
// only where it calls the AVX2 passes. Without a compiler that targets them
// these are the baseline ones.
#if defined(__AVX2__) && defined(__FMA__)
#define ORVL_FFT_PASSES avx2_lines
#endif
#include "library/numerics/fft_lines.hpp"

namespace orvl::fft_detail {

#ifdef ORVL_FFT_PASSES
void Gather_First_Pass_Avx2(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                            bool prefetch) {
  ORVL_FFT_PASSES::Gather_Fixed<ORVL_FFT_PASSES::Vec8>(p, block, scale, sign, yr, yi, prefetch);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}
void Scatter_Last_Pass_Avx2(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                            const float* twi, float sign) {
  ORVL_FFT_PASSES::Scatter_Fixed<ORVL_FFT_PASSES::Vec8>(p, block, xr, xi, twr, twi, sign);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}
void Butterfly_Lines_Avx2(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign) {
  ORVL_FFT_PASSES::Butterfly_Fixed<ORVL_FFT_PASSES::Vec8>(p, block, out, scale, sign);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}
void Two_Pass_Lines_Avx2(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                         const float* twr, const float* twi) {
  ORVL_FFT_PASSES::Two_Pass_Fixed<ORVL_FFT_PASSES::Vec8>(p1, p2, block, out, scale, sign, twr, twi);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}
#else
void Gather_First_Pass_Avx2(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                            bool prefetch) {
  Gather_First_Pass(p, block, scale, sign, yr, yi, prefetch);
}
void Scatter_Last_Pass_Avx2(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                            const float* twi, float sign) {
  Scatter_Last_Pass(p, block, xr, xi, twr, twi, sign);
}
void Butterfly_Lines_Avx2(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign) {
  Butterfly_Lines(p, block, out, scale, sign);
}
void Two_Pass_Lines_Avx2(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                         const float* twr, const float* twi) {
  Two_Pass_Lines(p1, p2, block, out, scale, sign, twr, twi);
}
#endif

}  // namespace orvl::fft_detail
