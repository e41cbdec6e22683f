// fft_longer_lines.cpp
// The table of the kernels of contiguous lines longer than the short ones,
// in a file of its own so that the tables compile side by side.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Longer_Lines Longer_Kernels[2] = {
    Kernel_Range<-1, false, Short_Kernel_Max, Longer_Kernel_Max>(),
    Kernel_Range<1, false, Short_Kernel_Max, Longer_Kernel_Max>()};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
