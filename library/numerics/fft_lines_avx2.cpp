// fft_lines_avx2.cpp
// The first and last passes fused with the copies of lines, compiled for
// AVX2 with fused multiply-add, eight lines a vector (fft_line_passes.cpp,
// in parts); the engine calls them only where it calls the AVX2 passes.
// Without a compiler that targets them these are the baseline ones.
#include "library/numerics/fft_lines.hpp"

namespace orvl::fft_detail {

#if defined(__AVX2__) && defined(__FMA__)
void Gather_First_Pass_Avx2(int p, const Line_Block& block, float scale, float sign, float* yr, float* yi,
                            bool prefetch) {
  With_Line_Part<Fused_Radices>(
      [&](auto part) { Gather_First_Pass_Part_Avx2<part()>(p, block, scale, sign, yr, yi, prefetch); }, p);
}
void Scatter_Last_Pass_Avx2(int p, const Line_Block& block, const float* xr, const float* xi, const float* twr,
                            const float* twi, float sign) {
  With_Line_Part<Fused_Radices>(
      [&](auto part) { Scatter_Last_Pass_Part_Avx2<part()>(p, block, xr, xi, twr, twi, sign); }, p);
}
void Butterfly_Lines_Avx2(int p, const Line_Block& block, std::complex<float>* out, float scale, float sign) {
  With_Line_Part<Single_Pass_Radices>(
      [&](auto part) { Butterfly_Lines_Part_Avx2<part()>(p, block, out, scale, sign); }, p);
}
void Two_Pass_Lines_Avx2(int p1, int p2, const Line_Block& block, std::complex<float>* out, float scale, float sign,
                         const float* twr, const float* twi) {
  With_Line_Part<Two_Pass_Radices>(
      [&](auto part) { Two_Pass_Lines_Part_Avx2<part()>(p1, p2, block, out, scale, sign, twr, twi); }, p1, p2);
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
