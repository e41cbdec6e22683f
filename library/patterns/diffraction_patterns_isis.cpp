// diffraction_patterns_isis.cpp
// ISIS multi-bank time-of-flight files: a title, header lines (one may give the intensity
// factor after "fac_y"), then banks of (x, y, sigma) lines, each opened by a BANK line. A
// first BANK line holding "RALF" marks intensities per bin, which are divided by the bin
// widths.
#include <algorithm>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Isis_Error = " Error reading an ISIS profile DATA file";
constexpr std::string_view Count_Of_Patterns = " Error in Intensity file, wrong number of patterns !";

bool Is_Bank(std::string_view line) { return line.substr(0, 4) == "BANK"; }

/// Reads one bank after its BANK line: at most `lines` lines, up to the next BANK line
/// (consumed) or the end of the file. False (error set) for a line that is not three
/// numbers or a bank without points.
bool Read_Bank(int unit, Diffraction_Pattern_Type& pat, std::size_t lines, float factor, bool bin_widths) {
  double step_sum = 0.0, variance_sum = 0.0;
  std::size_t i = 0;  // points kept
  std::string line;
  bool ended = false;  // a line of zeros ended the bank before its BANK line
  for (std::size_t read = 0; read < lines && Next_Line(unit, line, 132); ++read) {
    if (Is_Bank(line)) break;
    if (bin_widths && Len_Trim(line) == 0) break;
    if (Is_Pattern_Comment(line)) continue;
    float x = 0.0f, y = 0.0f, s = 0.0f;
    if (List_Read(line, x, y, s) != Iostat_OK || i >= pat.x.size()) {
      Set_Patterns_Error(Isis_Error);
      return false;
    }
    if (std::fabs(x) < 0.1f && y < 0.1f && s < 0.1f) {
      ended = true;
      break;
    }
    const float v = (factor * s) * (factor * s);
    variance_sum += v;
    pat.x[i] = x;
    pat.y[i] = y * factor;
    pat.sigma[i] = v < 0.1f ? factor : v;
    if (i > 0) step_sum += x - pat.x[i - 1];
    ++i;
  }
  // The lines after a line of zeros belong to no bank: the next bank starts after its
  // own BANK line.
  if (ended)
    while (Next_Line(unit, line, 132) && !Is_Bank(line)) {
    }
  std::int64_t c = static_cast<std::int64_t>(i) - 1;  // differences
  if (bin_widths) {
    for (std::int64_t k = 0; k < c; ++k) {
      const float d = pat.x[k + 1] - pat.x[k];
      pat.y[k] /= d;
      pat.sigma[k] /= d * d;
    }
    c -= 1;
  }
  if (c < 0) {
    Set_Patterns_Error(Isis_Error);
    return false;
  }
  pat.npts = static_cast<std::int32_t>(c + 1);
  // A bank of one point has no mean step.
  pat.step = c > 0 ? static_cast<float>(step_sum / static_cast<double>(c)) : 0.0f;
  pat.xmin = pat.x[0];
  pat.xmax = pat.x[static_cast<std::size_t>(pat.npts - 1)];
  if (variance_sum < 0.1)
    for (std::int32_t k = 0; k < pat.npts; ++k) pat.sigma[k] = std::fabs(pat.y[k]);
  Set_Pattern_Y_Limits(pat);
  return true;
}

}  // namespace

void Read_Pattern_Isis(int unit, std::span<Diffraction_Pattern_Type> patterns, std::int32_t& n_patterns) {
  Clear_Patterns_Error();
  const std::int64_t capacity = std::min<std::int64_t>(n_patterns, static_cast<std::int64_t>(patterns.size()));
  float factor = 1000.0f;
  std::vector<std::size_t> bank_lines;
  std::string line;
  bool too_many = false;
  while (Next_Line(unit, line, 132)) {
    if (Is_Bank(Adjust_Left(line))) {
      if (static_cast<std::int64_t>(bank_lines.size()) >= capacity) {
        too_many = true;
        break;
      }
      bank_lines.push_back(0);
    } else if (!bank_lines.empty()) {
      ++bank_lines.back();
    }
  }
  (void)Rewind_Unit(unit);
  for (Diffraction_Pattern_Type& p : patterns) {
    p.const_step = false;
    Clear_Conditions(p);
  }
  if (capacity < 1 || too_many) {
    Set_Patterns_Error(Count_Of_Patterns);
    return;
  }
  // A file without any bank holds no pattern.
  if (bank_lines.empty()) {
    Set_Patterns_Error(Isis_Error);
    return;
  }
  n_patterns = static_cast<std::int32_t>(bank_lines.size());
  for (std::size_t k = 0; k < bank_lines.size(); ++k) {
    // A bank line followed by no line at all gives a bank without points (refused below).
    Allocate_Diffraction_Pattern(patterns[k], static_cast<std::int32_t>(std::max<std::size_t>(bank_lines[k], 1)));
    if (Patterns_Error()) return;
  }

  // Header: the title, an intensity factor after "fac_y", up to the first BANK line.
  bool first = true, found = false;
  while (Next_Line(unit, line, 120)) {
    if (first) patterns[0].title = Trim_Text(line);
    first = false;
    if (Is_Bank(line)) {
      found = true;
      break;
    }
    if (const std::size_t at = line.find("fac_y"); at != std::string::npos) {
      float f = 0.0f;
      if (List_Read(std::string_view(line).substr(at + 5), f) != Iostat_OK || !std::isfinite(f)) {
        Set_Patterns_Error(Isis_Error);
        return;
      }
      factor = f;
    }
  }
  // The first bank line counted was not at the start of its line: the header has no end.
  if (!found) {
    Set_Patterns_Error(Isis_Error);
    return;
  }
  const bool bin_widths = line.find("RALF") != std::string::npos;
  for (std::size_t k = 0; k < bank_lines.size(); ++k) {
    patterns[k].title = patterns[0].title;
    if (!Read_Bank(unit, patterns[k], bank_lines[k] + 1, factor, bin_widths)) return;
  }
}

}  // namespace orvl
