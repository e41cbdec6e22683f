// fft_narrow_grids_4.cpp
// The kernels of grids of 4 lines side by side, in a file of their own so
// that the tables of the kernels compile side by side.
#define ORVL_FFT_PASSES baseline_passes
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail {

const Narrow_Grid_Table Narrow_Grids_Of_4[2] = {
    Narrow_Grid_Kernel_Table<4, -1>(std::make_index_sequence<Short_Kernel_Max + 1>{}),
    Narrow_Grid_Kernel_Table<4, 1>(std::make_index_sequence<Short_Kernel_Max + 1>{})};

}  // namespace orvl::fft_detail
