// diffraction_patterns_xysigma.cpp
// The XY-sigma layouts: a free-header file, an "XYDATA" file with its five header lines
// (scaling and re-sampling on its "INTER" line) and a G(r) file whose header ends at its
// "#L r(A)" line. Data lines hold x, y and optionally sigma and ycalc.
#include <cmath>
#include <cstdlib>

#include "library/math/general_maths.hpp"
#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Header_End_Error = " Error reading a profile DATA file of XYSigma format";

/// What the header of the file asks for.
struct XY_Header {
  float fx = 1.0f, fy = 1.0f;
  std::int32_t resample = 0;
  float resample_step = 0.0f;
  std::int32_t header_lines = 1;  // d: the header of a G(r) file
  std::int32_t line_count = 1;    // c: the line number that the line reader reports from
};

void Append_Header(std::string* header, std::string_view line) {
  if (!header) return;
  *header += Trim_Text(line);
  *header += '\0';
}

/// Header keywords of the free-header and "XYDATA" layouts; true when one matched.
bool Header_Keywords(std::string_view line, Diffraction_Pattern_Type& pat, bool first_only) {
  bool hit = false;
  if (const auto at = line.find("TITLE"); at != std::string_view::npos) {
    pat.title = Trim_Text(Adjust_Left(line.substr(at + 5)));
    if (first_only) return true;
    hit = true;
  }
  if (auto t = Text_After_Key(line, "Scattering variable:", 0, Pattern_Kind_Length)) {
    pat.scat_var = *t;
    if (first_only) return true;
    hit = true;
  }
  if (auto t = Text_After_Key(line, "Legend_X", 1, Pattern_Legend_Length)) {
    pat.legend_x = *t;
    if (first_only) return true;
    hit = true;
  }
  if (auto t = Text_After_Key(line, "Legend_Y", 1, Pattern_Legend_Length)) {
    pat.legend_y = *t;
    if (first_only) return true;
    hit = true;
  }
  return hit;
}

/// Pass over the whole file: the number of lines after the last "#L r(A)" line (all lines
/// without one), and the count at which that line stood.
std::int32_t Count_Lines(int unit, XY_Header& h) {
  std::int32_t count = 0;
  std::string line;
  while (Next_Line(unit, line)) {
    ++count;
    if (line.find("#L r(A)") != std::string::npos) {
      h.header_lines = count;
      count = 0;
    }
  }
  return count;
}

bool Read_Gr_Header(int unit, Diffraction_Pattern_Type& pat, XY_Header& h, std::string* header) {
  std::string line;
  for (std::int32_t k = 1; k <= h.header_lines; ++k) {
    if (!Next_Line(unit, line)) {
      Set_Patterns_Error(Header_End_Error);
      return false;
    }
    Append_Header(header, line);
    if (const auto at = line.find("title="); at != std::string::npos)
      pat.title = Trim_Text(Adjust_Left(line.substr(at + 6)));
  }
  pat.legend_x = "Distance R(Angstroms)";
  pat.legend_y = "G(R)x1000";
  pat.scat_var = "Distance";
  h.line_count = h.header_lines;
  return true;
}

bool Read_Free_Header(int unit, Diffraction_Pattern_Type& pat, XY_Header& h, std::string* header) {
  std::string raw;
  for (;;) {
    if (!Next_Line(unit, raw)) {
      Set_Patterns_Error(Header_End_Error);
      return false;
    }
    ++h.line_count;
    const std::string line = Adjust_Left(raw);
    const std::size_t before = header ? header->size() : 0;
    Append_Header(header, line);
    if (Header_Keywords(line, pat, true) || Is_Pattern_Comment(line)) continue;
    float a = 0.0f, b = 0.0f;
    if (List_Read(line, a, b) != Iostat_OK) continue;
    // The line is the first data line: it is read again as data and is no header line.
    (void)Backspace_Unit(unit);
    --h.line_count;
    if (header) header->resize(before);
    pat.const_step = false;
    return true;
  }
}

bool Read_Inter_Line(std::string line, XY_Header& h) {
  FindFMT_Reset(h.line_count - 1);
  std::string format;
  FindFMT(0, line, "5ffif", format);
  if (FindFMT_Error_Code != 0) {
    Set_Patterns_Error(" Error reading");
    return false;
  }
  std::string key;
  float fx = 0.0f, fy = 0.0f, s = 0.0f;
  std::int32_t code = 0;
  (void)Fortran_Read(line, format, Fixed(key, 5), fx, fy, code, s);
  h.fx = fx > 0.0f ? fx : 1.0f;
  h.fy = fy > 0.0f ? fy : 1.0f;
  h.resample = code;
  h.resample_step = s;
  return true;
}

bool Read_Xydata_Header(int unit, Diffraction_Pattern_Type& pat, XY_Header& h, std::string* header) {
  std::string line;
  for (std::int32_t counted = 0; counted < 5;) {
    if (!Next_Line(unit, line)) {
      Set_Patterns_Error(Header_End_Error);
      return false;
    }
    Append_Header(header, line);
    ++h.line_count;
    if (line.empty() || line[0] != '#') ++counted;
    Header_Keywords(line, pat, false);
    if (line.compare(0, 5, "INTER") == 0 && !Read_Inter_Line(line, h)) return false;
    if (line.compare(0, 4, "TEMP") == 0) {
      float t = 0.0f;
      if (List_Read(Line_Columns(line, 5, 80), t) != Iostat_OK) t = 0.0f;
      pat.tsamp = pat.tset = t;
    }
  }
  if (h.resample == 0) pat.const_step = false;
  if (h.resample == 1 || h.resample == 2) pat.const_step = true;
  return true;
}

/// Reads the data lines into points 1..n; false (error state set) on a bad line.
bool Read_Data_Lines(int unit, Diffraction_Pattern_Type& pat, const XY_Header& h, bool gr_file, std::int32_t limit,
                     std::int32_t& n, double& sum_var, double& sum_steps) {
  FindFMT_Reset(h.line_count);
  std::string line, format;
  n = 0;
  for (std::int32_t reads = 0; reads < limit; ++reads) {
    FindFMT(unit, line, "ffff", format);
    if (FindFMT_Error_Code == -1) break;
    if (FindFMT_Error_Code != 0) {
      Set_Patterns_Error(" Error reading X,Y, Sigma Ycalc in profile DATA file");
      return false;
    }
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    if (Fortran_Read(line, format, c1, c2, c3, c4) != Iostat_OK) {
      Set_Patterns_Error(" Error in Intensity file, check your instr parameter!");
      return false;
    }
    const float s = gr_file ? c4 : c3;
    const float yc = gr_file ? 0.0f : c4;
    // After ten points a line of zeros ends the data.
    if (n + 1 > 10 && std::fabs(c1) < 1.0e-6f && c2 < 1.0e-6f && s < 1.0e-6f) break;
    const auto j = static_cast<std::size_t>(n);
    ++n;
    pat.x[j] = h.fx * c1;
    pat.y[j] = h.fy * c2;
    pat.ycalc[j] = h.fy * yc;
    const float v = (h.fy * s) * (h.fy * s);
    sum_var += v;
    pat.sigma[j] = v < 1.0e-6f ? 1.0f : v;
    if (n > 1) sum_steps += pat.x[j] - pat.x[j - 1];
  }
  return true;
}

// Re-samples y and sigma with natural cubic splines onto the grid xmin + (i - 1) step,
// and x with them, so that the three describe the same points.
bool Resample(Diffraction_Pattern_Type& pat, const XY_Header& h, std::int32_t n, std::int32_t limit) {
  if (!(h.resample_step > 0.0f)) {
    Set_Patterns_Error(" Error in Intensity/Profile file, re-sampling step not above zero!");
    return false;
  }
  const float d = pat.x[static_cast<std::size_t>(n - 1)] - pat.x[0];
  const double t = std::trunc(static_cast<double>(d / h.resample_step + 1.05f));
  if (!std::isfinite(t) || t > limit || t < 1.0) {
    pat.npts = n;
    pat.step = n > 1 ? d / static_cast<float>(n - 1) : h.resample_step;
  } else {
    pat.npts = static_cast<std::int32_t>(t);
    pat.step = h.resample_step;
  }
  const std::vector<float> x(pat.x.begin(), pat.x.begin() + n);
  const std::vector<float> y(pat.y.begin(), pat.y.begin() + n);
  const std::vector<float> s(pat.sigma.begin(), pat.sigma.begin() + n);
  std::vector<float> y2, s2;
  Spline_Derivatives(x, y, n, 9.9e32f, 9.9e32f, y2);
  Spline_Derivatives(x, s, n, 9.9e32f, 9.9e32f, s2);
  for (std::int32_t i = 1; i <= pat.npts; ++i) {
    const float xi = pat.xmin + static_cast<float>(i - 1) * pat.step;
    const auto k = static_cast<std::size_t>(i - 1);
    Spline_Interpolate(x, y, y2, n, xi, pat.y[k]);
    float si = 0.0f;
    Spline_Interpolate(x, s, s2, n, xi, si);
    pat.sigma[k] = std::fabs(si);
    pat.x[k] = xi;
  }
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  return true;
}

}  // namespace

void Read_Pattern_XYSigma(int unit, Diffraction_Pattern_Type& pat, bool gr_file, std::string* header) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  pat.scat_var.clear();
  if (header) header->clear();
  XY_Header h;
  const std::int32_t lines = Count_Lines(unit, h);
  pat.npts = lines;
  if (lines == 0) {
    Set_Patterns_Error(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  (void)Rewind_Unit(unit);
  if (gr_file) {
    if (!Read_Gr_Header(unit, pat, h, header)) return;
  } else {
    std::string first;
    if (!Next_Line(unit, first)) {
      Set_Patterns_Error(Header_End_Error);
      return;
    }
    if (Is_Number_Line(first, 2, 4)) {
      // No title line: the file begins with its data.
      (void)Backspace_Unit(unit);
      h.line_count = 0;
      pat.const_step = false;
    } else {
      pat.title = Trim_Text(first);
      const bool ok = first.compare(0, 6, "XYDATA") == 0 ? Read_Xydata_Header(unit, pat, h, header)
                                                           : Read_Free_Header(unit, pat, h, header);
      if (!ok) return;
    }
  }
  Allocate_Diffraction_Pattern(pat, lines);
  if (Patterns_Error()) return;
  std::int32_t n = 0;
  double sum_var = 0.0, sum_steps = 0.0;
  if (!Read_Data_Lines(unit, pat, h, gr_file, lines, n, sum_var, sum_steps)) return;
  // A file without a data line has no point to take the range from.
  if (n < 1) {
    pat.npts = 0;
    Set_Patterns_Error(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  pat.xmin = pat.x[0];
  pat.xmax = pat.x[static_cast<std::size_t>(n - 1)];
  if (sum_var < 1.0e-6)
    for (std::int32_t i = 0; i < n; ++i) pat.sigma[static_cast<std::size_t>(i)] = std::fabs(pat.y[static_cast<std::size_t>(i)]);
  if (h.resample == 0 || h.resample == 2) {
    pat.npts = n;
    pat.step = n > 1 ? static_cast<float>(sum_steps / static_cast<double>(n - 1)) : 0.0f;
  } else if (!Resample(pat, h, n, lines)) {
    return;
  }
  Set_Pattern_Y_Limits(pat);
}

}  // namespace orvl
