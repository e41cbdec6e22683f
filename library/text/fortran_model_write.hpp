// fortran_model_write.hpp
// The readable write of fortran_format.hpp for files whose numbers are a model that a later
// run reads back (the control file): a small single-precision value keeps the digits that
// give it back where its layout would cut it to another value.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/fortran_format.hpp"

namespace orvl {

/// Fortran_Write_Readable_Items, and besides: an F field of a single-precision value that
/// would read back as another value is written with the fewest more decimals that give back
/// the same value, right-aligned in the field where they fit after a blank, else wider,
/// when the value has at most six significant digits (an occupancy 0.166667 that the layout
/// would cut to 0.16667) or the layout would show fewer than five (1/48 as 0.02083).
std::vector<std::string> Fortran_Write_Model_Items(std::string_view format, std::span<const Fortran_Item> items,
                                                   int& unreadable);

}  // namespace orvl
