// fft_narrow_grids.cpp
// A part of the table of the kernels of narrow grids
// (Kernel_Tables::Narrow_Grids), the part ORVL_FFT_PART of ORVL_FFT_PARTS,
// which CMakeLists.txt sets in a file for each part that includes this one.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

static_assert(ORVL_FFT_PARTS == Kernel_Tables::Narrow_Grids::Parts, "CMakeLists.txt compiles the table in its parts");

namespace {

// Entry (c - 2) (Short_Kernel_Max + 1) + n: c lines of n values. The
// table holds the lines longer than the sides of the short grids, whose own
// table has the shorter ones.
template <int S>
constexpr auto Narrow_Grid_Entry = []<std::size_t I>(std::integral_constant<std::size_t, I>) -> Short_Line_Kernel {
  constexpr int c = 2 + static_cast<int>(I / (Short_Kernel_Max + 1)), n = static_cast<int>(I % (Short_Kernel_Max + 1));
  if constexpr (n <= static_cast<int>(Short_Grid_Side)) {
    return nullptr;
  } else {
    return Narrow_Grid_Kernel<c, n, S>();
  }
};

}  // namespace

template <std::size_t Part>
const Kernel_Tables::Narrow_Grids::Part Narrow_Grid_Kernels<Part>::of[2] = {
    Table_Part<Kernel_Tables::Narrow_Grids, Part>(Narrow_Grid_Entry<-1>),
    Table_Part<Kernel_Tables::Narrow_Grids, Part>(Narrow_Grid_Entry<1>)};

template struct Narrow_Grid_Kernels<ORVL_FFT_PART>;

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
