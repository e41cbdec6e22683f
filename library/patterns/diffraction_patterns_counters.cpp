// diffraction_patterns_counters.cpp
// The counter-bank layouts (with and without their header of title, step and monitors)
// and the NLS layout of blocks of intensities and standard deviations.
#include <algorithm>
#include <array>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Pairs_Format = "(10(i2,f6.0))";

/// sigma(i) = |y(i)| factor / counters(i), a counter number of 0 taken as 1, on the grid.
void Counter_Variances(Diffraction_Pattern_Type& pat, std::vector<std::int32_t>& counters, float factor) {
  for (std::int32_t i = 0; i < pat.npts; ++i) {
    auto& c = counters[static_cast<std::size_t>(i)];
    if (c == 0) c = 1;
    pat.sigma[static_cast<std::size_t>(i)] = std::fabs(pat.y[static_cast<std::size_t>(i)]) * factor / static_cast<float>(c);
  }
  Fill_Grid(pat);
}

}  // namespace

void Read_Pattern_Counter_Pairs(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  std::string line;
  if (!Next_Line(unit, line)) {
    Set_Patterns_Error(Instr_Error);
    return;
  }
  pat.title = Trim_Text(line);
  Clear_Conditions(pat);
  float step = 0.0f, xmin = 0.0f, m1 = 0.0f, m2 = 0.0f;
  if (Read_Line_With(unit, "(16x,f8.3)", Fortran_Targets(step)) != Iostat_OK ||
      Read_Line_With(unit, "(f8.3)", Fortran_Targets(xmin)) != Iostat_OK ||
      Read_Line_With(unit, "(2f8.0)", Fortran_Targets(m1, m2)) != Iostat_OK) {
    Set_Patterns_Error(Instr_Error);
    return;
  }
  pat.step = step;
  pat.xmin = xmin;
  pat.monitor = m1;
  const float factor = m2 >= 1.0f ? m1 / m2 : 1.0f;
  const auto lines = Nint_Count(18.0f / step);
  if (!lines || *lines <= 0 || *lines > 200000000) {
    pat.npts = lines.value_or(0) > 0 ? 10 * *lines : 0;
    Set_Patterns_Error(Count_Error);
    return;
  }
  // The data lines are read first: the arrays then hold what the lines gave, however
  // large a number of lines the step allows.
  std::vector<std::int32_t> counters;
  std::vector<float> counts;
  std::int32_t i = 0;
  for (std::int32_t k = 1; k <= *lines; ++k) {
    i = 10 * (k - 1);
    counters.resize(static_cast<std::size_t>(i + 10), 0);
    counts.resize(static_cast<std::size_t>(i + 10), 0.0f);
    std::vector<Fortran_Target> t;
    for (std::size_t j = static_cast<std::size_t>(i); j < static_cast<std::size_t>(i + 10); ++j) {
      fortran_detail::Add(t, counters[j]);
      fortran_detail::Add(t, counts[j]);
    }
    if (Read_Line_With(unit, Pairs_Format, t) != Iostat_OK) {
      Set_Patterns_Error(Instr_Error);
      return;
    }
    if (std::fabs(counts[static_cast<std::size_t>(i)] + 1000.0f) < 0.001f) break;
    if (k == *lines) i = 10 * k;
  }
  Allocate_Diffraction_Pattern(pat, static_cast<std::int32_t>(counts.size()));
  if (Patterns_Error()) return;
  pat.y = counts;
  // The marker line and the line before it hold no points; a marker on the first or second
  // line leaves none.
  pat.npts = std::max(0, i - 10);
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  Counter_Variances(pat, counters, factor);
  Set_Pattern_Y_Limits(pat);
}

void Read_Pattern_Old_Counter_Pairs(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  if (!Read_Range(unit, pat, Instr_Error)) return;
  pat.title = " No title: data format -> old Abrel";
  Clear_Conditions(pat);
  // Each pair takes eight columns: more pairs than the file has room for cannot be read.
  if (!Allocate_Points(pat, unit, Range_Points(pat, 1.5f), Count_Error, Instr_Error)) return;
  std::vector<std::int32_t> counters(static_cast<std::size_t>(pat.npts), 0);
  if (Unit_Read_Targets(unit, Pairs_Format, Pair_Targets(counters, pat.y)) != Iostat_OK) {
    Set_Patterns_Error(Instr_Error);
    return;
  }
  Counter_Variances(pat, counters, 1.0f);
  Set_Pattern_Y_Limits(pat);
}

void Read_Pattern_Nls(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  constexpr std::string_view Range_Error = " Error in  Intensity file, check your instr parameter!";
  std::string line;
  for (bool first = true;; first = false) {
    if (!Next_Line(unit, line, 132)) {
      Set_Patterns_Error(Range_Error);
      return;
    }
    line = Trim_Text(Adjust_Left(line));
    if (first) pat.title = line;
    if (line.empty() || line[0] != '!') break;
  }
  if (!Read_Range(unit, pat, Range_Error, &line)) return;
  // Every block but the points after the last one must be in the file.
  if (!Allocate_Points(pat, unit, Range_Points(pat, 1.5f), Count_Error,
                       " Error in (NLS) Intensity file, check your instr parameter!1"))
    return;
  const std::int32_t blocks = pat.npts / 10 - 1;
  for (std::int32_t b = 1; b <= blocks; ++b) {
    const auto i = static_cast<std::size_t>(10 * (b - 1));
    if (Read_Line_With(unit, "(10f8.0)", Fortran_Targets(std::span<float>(&pat.y[i], 10))) != Iostat_OK) {
      Set_Patterns_Error(" Error in (NLS) Intensity file, check your instr parameter!1");
      return;
    }
    if (Read_Line_With(unit, "(10f8.0)", Fortran_Targets(std::span<float>(&pat.sigma[i], 10))) != Iostat_OK) {
      Set_Patterns_Error(" Error in (NLS) Intensity file, check your instr parameter!2");
      return;
    }
  }
  pat.sigma[0] *= pat.sigma[0];
  for (std::size_t i = 1; i < static_cast<std::size_t>(pat.npts); ++i) {
    float s = pat.sigma[i];
    if (s < 1.0e-5f) s = 1.0f;
    pat.sigma[i] = s * s;
  }
  Fill_Grid(pat);
  Set_Pattern_Y_Limits(pat);
}

}  // namespace orvl
