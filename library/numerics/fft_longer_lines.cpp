// fft_longer_lines.cpp
// The table of the kernels of contiguous lines longer than the short ones,
// in a file of its own so that the tables compile side by side.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail {

namespace {

constexpr int First = static_cast<int>(Short_Kernel_Max) + 1;
constexpr std::size_t Count = Longer_Kernel_Max - Short_Kernel_Max;

}  // namespace

namespace ORVL_FFT_PASSES {

const Kernel_Tables::Longer_Lines Longer_Kernels[2] = {
    Kernel_Table<-1, false, First>(std::make_index_sequence<Count>{}),
    Kernel_Table<1, false, First>(std::make_index_sequence<Count>{})};

}  // namespace ORVL_FFT_PASSES

}  // namespace orvl::fft_detail
