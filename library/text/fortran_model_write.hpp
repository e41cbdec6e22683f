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

/// Fortran_Write_Readable_Items, and besides, for an F field of a single-precision value
/// that would read back as another value: a value of at most six significant digits (an
/// occupancy 0.166667 that the layout would cut to 0.16667) is written with the fewest more
/// decimals that give back the same value, right-aligned in the field where they fit after a
/// blank, else wider; a value of more digits that the layout would show with fewer than five
/// (1/48 as 0.02083) gets as many more decimals as fit in the field after a blank.
std::vector<std::string> Fortran_Write_Model_Items(std::string_view format, std::span<const Fortran_Item> items,
                                                   int& unreadable);

}  // namespace orvl
