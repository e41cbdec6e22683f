// fft_longer_strided_lines.cpp
// The table of the kernels of strided lines longer than the short ones.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Longer_Strided_Lines Longer_Strided_Kernels[2] = {
    Kernel_Range<-1, true, Short_Kernel_Max, Longer_Kernel_Max>(),
    Kernel_Range<1, true, Short_Kernel_Max, Longer_Kernel_Max>()};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
