// fft_longer_strided_lines.cpp
// The table of the kernels of strided lines longer than the short ones.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail {

namespace {

constexpr int First = static_cast<int>(Short_Kernel_Max) + 1;
constexpr std::size_t Count = Longer_Kernel_Max - Short_Kernel_Max;

}  // namespace

namespace ORVL_FFT_PASSES {

const Kernel_Tables::Longer_Strided_Lines Longer_Strided_Kernels[2] = {
    Kernel_Table<-1, true, First>(std::make_index_sequence<Count>{}),
    Kernel_Table<1, true, First>(std::make_index_sequence<Count>{})};

}  // namespace ORVL_FFT_PASSES

}  // namespace orvl::fft_detail
