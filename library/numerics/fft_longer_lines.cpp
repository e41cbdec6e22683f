// fft_longer_lines.cpp
// The tables of the kernels of contiguous and strided lines longer than
// those of the short ones, in a file of their own so that the tables compile
// side by side.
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

const Kernel_Tables::Longer_Strided_Lines Longer_Strided_Kernels[2] = {
    Kernel_Table<-1, true, First>(std::make_index_sequence<Count>{}),
    Kernel_Table<1, true, First>(std::make_index_sequence<Count>{})};

}  // namespace ORVL_FFT_PASSES

}  // namespace orvl::fft_detail
