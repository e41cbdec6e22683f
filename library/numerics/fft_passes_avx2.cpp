// fft_passes_avx2.cpp
// The engine's fixed-radix passes compiled for AVX2 with fused multiply-add,
// eight floats a vector; the engine calls them only on processors that have
// both. Without a compiler that targets them the file builds no passes.
#if defined(__AVX2__) && defined(__FMA__)
#define ORVL_FFT_PASSES avx2_passes
#endif
#include "library/numerics/fft_passes.hpp"

namespace orvl::fft_detail {

#ifdef ORVL_FFT_PASSES
bool Avx2_Passes_Built() { return true; }
void Run_Fixed_Pass_Avx2(int p, const Pass& pass, float sign) {
  ORVL_FFT_PASSES::Run_Fixed<ORVL_FFT_PASSES::Vec8>(p, pass, sign);
  ORVL_FFT_PASSES::Clear_Upper_Halves();
}
#else
bool Avx2_Passes_Built() { return false; }
void Run_Fixed_Pass_Avx2(int p, const Pass& pass, float sign) { Run_Fixed_Pass(p, pass, sign); }
#endif

}  // namespace orvl::fft_detail
