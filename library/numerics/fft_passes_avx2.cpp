// fft_passes_avx2.cpp
// The engine's fixed-radix passes compiled for AVX2 with fused multiply-add,
// eight floats a vector (fft_fixed_passes.cpp, in parts); the engine calls
// them only on processors that have both. Without a compiler that targets
// them no passes are built.
#include "library/numerics/fft_passes.hpp"

namespace orvl::fft_detail {

#if defined(__AVX2__) && defined(__FMA__)
bool Avx2_Passes_Built() { return true; }
void Run_Fixed_Pass_Avx2(int p, const Pass& pass, float sign) {
  With_Part<Fixed_Pass_Parts>(Part_Of_Value<Fixed_Radices, Fixed_Pass_Parts>(p),
                              [&](auto part) { Run_Fixed_Pass_Part_Avx2<part()>(p, pass, sign); });
}
#else
bool Avx2_Passes_Built() { return false; }
void Run_Fixed_Pass_Avx2(int p, const Pass& pass, float sign) { Run_Fixed_Pass(p, pass, sign); }
#endif

}  // namespace orvl::fft_detail
