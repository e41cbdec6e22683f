// fft_power_lines.cpp
// The table of the kernels of the lines of Power_Kernel_Lengths, longer
// than the longest of the other tables.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Power_Lines Power_Kernels[2] = {
    {Kernel_Of<static_cast<int>(Power_Kernel_Lengths[0]), -1, false>(),
     Kernel_Of<static_cast<int>(Power_Kernel_Lengths[1]), -1, false>()},
    {Kernel_Of<static_cast<int>(Power_Kernel_Lengths[0]), 1, false>(),
     Kernel_Of<static_cast<int>(Power_Kernel_Lengths[1]), 1, false>()}};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
