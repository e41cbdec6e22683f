// fft_contiguous_lines.cpp
// A part of the table of the kernels of contiguous lines (Kernel_Tables::Lines),
// the part ORVL_FFT_PART of ORVL_FFT_PARTS, which CMakeLists.txt sets in a file
// for each part that includes this one.
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

static_assert(ORVL_FFT_PARTS == Kernel_Tables::Lines::Parts, "CMakeLists.txt compiles the table in its parts");

namespace {

template <int S>
constexpr auto Line_Entry = []<std::size_t N>(std::integral_constant<std::size_t, N>) {
  return Kernel_Of<static_cast<int>(N), S, false>();
};

}  // namespace

template <std::size_t Part>
const Kernel_Tables::Lines::Part Line_Kernels<Part>::of[2] = {Table_Part<Kernel_Tables::Lines, Part>(Line_Entry<-1>),
                                                               Table_Part<Kernel_Tables::Lines, Part>(Line_Entry<1>)};

template struct Line_Kernels<ORVL_FFT_PART>;

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
