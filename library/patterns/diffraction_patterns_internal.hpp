// diffraction_patterns_internal.hpp
// What the sources of the pattern module share: setting the error state, reading the
// lines of a unit, the checks of point counts against the file, and the grid of a
// constant-step pattern.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/patterns/diffraction_patterns.hpp"

namespace orvl::patterns_detail {

/// Flag set, `message` stored blank-padded in the 150-character text.
void Set_Error(std::string_view message);

/// The next record of `unit`, cut to `width` characters; false at the end or on an error.
bool Next_Line(int unit, std::string& line, std::size_t width = 180);

/// `value` rounded to the nearest integer (halves away from zero) when that is a count
/// the module can hold; nullopt for NaN, infinities and magnitudes beyond it.
std::optional<std::int32_t> Nint_Count(double value);
/// The integer part of `value` as above.
std::optional<std::int32_t> Int_Count(double value);

/// True when a file of the size of the one on `unit` can describe `n` points: no layout
/// gives more than a few points per byte, so a larger count is a damaged header, not a
/// pattern to allocate.
bool Count_Fits_File(int unit, std::int64_t n);

/// x(i) = xmin + (i - 1) step for the points 1..npts.
void Fill_Grid(Diffraction_Pattern_Type& pat);

/// Resets the scalars the readers set before reading: tsamp, tset, scale and monitor 0.
void Clear_Conditions(Diffraction_Pattern_Type& pat);

}  // namespace orvl::patterns_detail
