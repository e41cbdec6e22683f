// fft_longest_lines_2.cpp
// Part 2 of the table of the kernels of the longest contiguous lines, in a
// file of its own so that the parts compile side by side.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Longest_Lines Longest_Kernels_2[2] = {Longest_Kernel_Part<-1, 2>(), Longest_Kernel_Part<1, 2>()};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
