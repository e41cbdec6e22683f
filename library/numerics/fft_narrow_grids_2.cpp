// fft_narrow_grids_2.cpp
// The kernels of grids of 2 lines side by side, in a file of their own so
// that the tables of the kernels compile side by side.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

const Kernel_Tables::Narrow_Grids Narrow_Grids_Of_2[2] = {
    Narrow_Grid_Kernel_Table<2, -1>(std::make_index_sequence<Short_Kernel_Max + 1>{}),
    Narrow_Grid_Kernel_Table<2, 1>(std::make_index_sequence<Short_Kernel_Max + 1>{})};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
