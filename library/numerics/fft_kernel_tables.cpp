// fft_kernel_tables.cpp
// The tables of the kernels (Kernel_Tables), from their parts, each compiled
// in a file of its own (CMakeLists.txt).
#include "library/numerics/fft_line_kernels.hpp"

namespace orvl::fft_detail::ORVL_FFT_PASSES {

namespace {

// The table of the parts Part<0>::of to Part<Parts - 1>::of.
template <class Table, template <std::size_t> class Part, std::size_t... I>
constexpr Table Table_Of_Parts(std::index_sequence<I...>) {
  static_assert(sizeof...(I) == Table::Parts);
  return {{Part<I>::of...}};
}

template <class Table, template <std::size_t> class Part>
constexpr Table Table_Of_Parts() {
  return Table_Of_Parts<Table, Part>(std::make_index_sequence<Table::Parts>{});
}

}  // namespace

constinit const Kernel_Tables Kernels = {Table_Of_Parts<Kernel_Tables::Lines, Line_Kernels>(),
                                         Table_Of_Parts<Kernel_Tables::Strided_Lines, Strided_Line_Kernels>(),
                                         Table_Of_Parts<Kernel_Tables::Grids, Grid_Kernels>(),
                                         Table_Of_Parts<Kernel_Tables::Narrow_Grids, Narrow_Grid_Kernels>(),
                                         Power_Kernels,
                                         Widest_Lanes == 8};

}  // namespace orvl::fft_detail::ORVL_FFT_PASSES
