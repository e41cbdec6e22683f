// fft_longest_lines.cpp
// The table of the kernels of the longest contiguous lines.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Longest_Lines Longest_Kernels[2] = {
    Kernel_Range<-1, false, Longer_Kernel_Max, Longest_Kernel_Max>(),
    Kernel_Range<1, false, Longer_Kernel_Max, Longest_Kernel_Max>()};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
