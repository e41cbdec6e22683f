// fft_longest_lines.cpp
// The table of the kernels of the longest contiguous lines.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail {

namespace {

constexpr int First = static_cast<int>(Longer_Kernel_Max) + 1;
constexpr std::size_t Count = Longest_Kernel_Max - Longer_Kernel_Max;

}  // namespace

namespace ORVL_FFT_PASSES {

const Kernel_Tables::Longest_Lines Longest_Kernels[2] = {
    Kernel_Table<-1, false, First>(std::make_index_sequence<Count>{}),
    Kernel_Table<1, false, First>(std::make_index_sequence<Count>{})};

}  // namespace ORVL_FFT_PASSES

}  // namespace orvl::fft_detail
