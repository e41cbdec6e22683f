// diffraction_patterns_internal.hpp
// What the sources of the pattern module share: setting the error state, reading the
// lines of a unit, the checks of point counts against the file, and the grid of a
// constant-step pattern.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl::patterns_detail {

/// The next record of `unit`, cut to `width` characters; false at the end or on an error.
bool Next_Line(int unit, std::string& line, std::size_t width = 180);

/// Every remaining record of `unit`, each cut to `width` characters.
std::vector<std::string> Unit_Lines(int unit, std::size_t width);

/// `value` rounded to the nearest integer (halves away from zero) when that is a count
/// the module can hold; nullopt for NaN, infinities and magnitudes beyond it.
std::optional<std::int32_t> Nint_Count(double value);
/// The integer part of `value` as above.
std::optional<std::int32_t> Int_Count(double value);

/// True when a file of the size of the one on `unit` can describe `n` points: no layout
/// gives more than a few points per byte, so a larger count is a damaged header, not a
/// pattern to allocate.
bool Count_Fits_File(int unit, std::int64_t n);

/// True when `line` holds `least` to `most` words separated by blanks or tabs, each of them
/// a number: a line of data, not a title or a heading.
bool Is_Number_Line(std::string_view line, std::int32_t least, std::int32_t most);

/// x(i) = xmin + (i - 1) step for the points 1..npts.
void Fill_Grid(Diffraction_Pattern_Type& pat);

inline constexpr std::string_view Instr_Error = " Error in Intensity file, check your instr parameter!";
inline constexpr std::string_view Instr_Error_2 = " Error in  Intensity file, check your instr parameter!";
inline constexpr std::string_view Count_Error = " Error in Intensity file, Number of points negative or zero!";

/// Reads the next line of `unit` as one record of `format`; the read status.
int Read_Line_With(int unit, std::string_view format, std::span<const Fortran_Target> targets);

/// Reads "start step end" in free format into xmin, step and xmax: from `line` when given,
/// else from the next lines of `unit`. False (error state set to `error`) when it cannot.
bool Read_Range(int unit, Diffraction_Pattern_Type& pat, std::string_view error, const std::string* line = nullptr);
/// The integer part of (xmax - xmin) / step + add, when that is a count.
std::optional<std::int32_t> Range_Points(const Diffraction_Pattern_Type& pat, float add);
/// Allocates `n` points: refused with `count_error` when n is absent or not above 0, with
/// `size_error` when the file cannot hold them (Count_Fits_File). False when refused.
bool Allocate_Points(Diffraction_Pattern_Type& pat, int unit, std::optional<std::int32_t> n,
                     std::string_view count_error, std::string_view size_error);

/// Targets of the interleaved pairs a(i), b(i).
template <class A, class B>
std::vector<Fortran_Target> Pair_Targets(std::vector<A>& a, std::vector<B>& b) {
  std::vector<Fortran_Target> t;
  t.reserve(2 * a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    fortran_detail::Add(t, a[i]);
    fortran_detail::Add(t, b[i]);
  }
  return t;
}

/// Resets the scalars the readers set before reading: tsamp, tset, scale and monitor 0.
void Clear_Conditions(Diffraction_Pattern_Type& pat);

}  // namespace orvl::patterns_detail
