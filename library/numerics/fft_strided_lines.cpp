// fft_strided_lines.cpp
// The table of the kernels of strided lines, apart from those of contiguous
// ones so that the two compile side by side.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Strided_Lines Strided_Kernels[2] = {
    Kernel_Table<-1, true>(std::make_index_sequence<Short_Kernel_Max + 1>{}),
    Kernel_Table<1, true>(std::make_index_sequence<Short_Kernel_Max + 1>{})};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
