// diffraction_patterns_panalytical.cpp
// The export formats of PANalytical diffractometers: CSV, JCAMP-DX and UDF texts with
// labels at fixed places, and XRDML, whose elements are found line by line by text search.
// The variance of every point is its absolute intensity.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Csv_End = " Error reading a profile CSV-DATA file: end of file";
constexpr std::string_view Csv_Count = " Error in (Csv)Intensity file, Number of points negative or zero!";
constexpr std::string_view Jcp_Error = " Error reading a profile JCP-DATA file: end of file";
constexpr std::string_view Udf_Error = " Error reading a profile UDF-DATA file: end of file";
constexpr std::string_view Xrdml_Error = " Error reading a profile XRDML-DATA file: end of file while trying to read ";

/// Columns a to d - cut (from 1) of `line`, d its last non-blank column.
std::string Value_Text(std::string_view line, std::size_t a, std::size_t cut = 0) {
  const std::size_t d = Len_Trim(line);
  return d > cut ? Line_Columns(line, a, d - cut) : std::string();
}

/// Reads the numbers of `text` in free format; false when they are not all there.
template <class... T>
bool Read_Numbers(std::string_view text, T&... v) {
  return Len_Trim(text) > 0 && List_Read(text, v...) == Iostat_OK && (std::isfinite(static_cast<double>(v)) && ...);
}

/// sigma(i) = |y(i)| and the intensity limits.
void Finish_Counts(Diffraction_Pattern_Type& pat) {
  for (std::int32_t i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  Set_Pattern_Y_Limits(pat);
}

/// The text between `open` and `close` on `line` (to its end without `close`).
std::string_view Element_Text(std::string_view line, std::string_view open, std::string_view close) {
  const std::size_t a = line.find(open);
  if (a == std::string_view::npos) return {};
  std::string_view t = line.substr(a + open.size());
  return t.substr(0, t.find(close));
}

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The next blank-separated number of `text` from `at`; false at the end or for a word
/// that is not a number.
bool Next_Value(std::string_view text, std::size_t& at, float& v) {
  while (at < text.size() && Is_Blank(text[at])) ++at;
  if (at >= text.size()) return false;
  std::size_t end = at;
  while (end < text.size() && !Is_Blank(text[end])) ++end;
  const auto r = std::from_chars(text.data() + at, text.data() + end, v);
  bool ok = r.ec == std::errc() && r.ptr == text.data() + end;
  // Forms from_chars leaves to the free-format reader ("+12", "1.0D3").
  if (!ok) ok = List_Read(text.substr(at, end - at), v) == Iostat_OK;
  at = end;
  return ok && std::isfinite(v);
}

/// Number of blank-separated words of `text`.
std::size_t Count_Words(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!Is_Blank(text[i]) && (i == 0 || Is_Blank(text[i - 1]))) ++n;
  return n;
}

}  // namespace

void Read_Pattern_Csv(int unit, Diffraction_Pattern_Type& pat) {
  Init_Err_Patterns();
  Clear_Conditions(pat);
  pat.const_step = false;
  std::string line;
  std::int32_t npts = 0;
  for (;;) {
    if (!Next_Line(unit, line, 180)) {
      Set_Error(Csv_End);
      return;
    }
    if (line.starts_with("[Scan points]")) break;
    bool ok = true;
    if (line.starts_with("Title 1")) pat.title = Trim_Text(Line_Columns(line, 8, 180));
    else if (line.starts_with("K-Alpha1 wavelength")) ok = Read_Numbers(Value_Text(line, 21), pat.conv_const[0]);
    else if (line.starts_with("K-Alpha2 wavelength")) ok = Read_Numbers(Value_Text(line, 21), pat.conv_const[1]);
    else if (line.starts_with("Ratio K-Alpha2/K-Alpha1")) ok = Read_Numbers(Value_Text(line, 25), pat.conv_const[2]);
    else if (line.starts_with("Data angle range")) ok = Read_Numbers(Value_Text(line, 18), pat.xmin, pat.xmax);
    else if (line.starts_with("Scan step size")) ok = Read_Numbers(Value_Text(line, 16), pat.step);
    else if (line.starts_with("No. of points")) ok = Read_Numbers(Value_Text(line, 15), npts);
    // A labeled number that cannot be read would leave the pattern on a wrong grid.
    if (!ok) {
      Set_Error(" Error reading a profile CSV-DATA file: wrong value in the line: " + Trim_Text(line));
      return;
    }
  }
  if (!Next_Line(unit, line, 180)) {
    Set_Error(Csv_End);
    return;
  }
  if (!Allocate_Points(pat, unit, npts, Csv_Count, Csv_Count)) return;
  std::int32_t n = 0;
  while (n < npts && Next_Line(unit, line, 180)) {
    float x = 0.0f, y = 0.0f;
    const std::size_t comma = line.find(',');
    const bool ok = comma != std::string::npos
                        ? Read_Numbers(std::string_view(line).substr(0, comma), x) &&
                              Read_Numbers(std::string_view(line).substr(comma + 1), y)
                        : Read_Numbers(line, x, y);
    if (!ok) break;
    pat.x[static_cast<std::size_t>(n)] = x;
    pat.y[static_cast<std::size_t>(n)] = y;
    ++n;
  }
  pat.npts = n;
  if (n == 0) {
    Set_Error(Csv_End);
    return;
  }
  Finish_Counts(pat);
}

void Read_Pattern_Jcamp(int unit, Diffraction_Pattern_Type& pat) {
  Init_Err_Patterns();
  Clear_Conditions(pat);
  pat.const_step = false;
  std::string line;
  std::int32_t npts = 0;
  bool first = true, data = false;
  while (Next_Line(unit, line, 132)) {
    if (first) {
      pat.title = Trim_Text(line);
      first = false;
      continue;
    }
    bool ok = true;
    if (line.starts_with("##$WAVELENGTH ALPHA1=")) ok = Read_Numbers(Value_Text(line, 22), pat.conv_const[0]);
    else if (line.starts_with("##$WAVELENGTH ALPHA2=")) ok = Read_Numbers(Value_Text(line, 22), pat.conv_const[1]);
    else if (line.starts_with("##$INTENSITY RATIO ALPHA2/ALPHA1=")) ok = Read_Numbers(Value_Text(line, 34), pat.conv_const[2]);
    else if (line.starts_with("## FIRSTX=")) ok = Read_Numbers(Value_Text(line, 11), pat.xmin);
    else if (line.starts_with("## LASTX= ")) ok = Read_Numbers(Value_Text(line, 11), pat.xmax);
    else if (line.starts_with("## DELTAX=")) ok = Read_Numbers(Value_Text(line, 11), pat.step);
    else if (line.starts_with("## NPOINTS=")) ok = Read_Numbers(Value_Text(line, 12), npts);
    else if (line.starts_with("## XYDATA= X++<Y..Y>")) {
      // The count must come first: the data lines are read into its points.
      if (npts <= 0 || data || !Count_Fits_File(unit, npts)) ok = false;
      else {
        Allocate_Diffraction_Pattern(pat, npts);
        if (Patterns_Error_Flag) return;
        data = true;
        for (std::int32_t k = 0; ok && k < npts; k += 5) {
          float x0 = 0.0f;
          std::array<float, 5> y{};
          std::string d;
          ok = Next_Line(unit, d, 132) && Fortran_Read(d, "(f9.3,tr1,5f11.3)", x0, y[0], y[1], y[2], y[3], y[4]) == Iostat_OK;
          // The last line may hold more values than the points left; they are not kept.
          for (std::int32_t j = 0; ok && j < 5 && k + j < npts; ++j) {
            pat.x[static_cast<std::size_t>(k + j)] = x0 + static_cast<float>(j) * pat.step;
            pat.y[static_cast<std::size_t>(k + j)] = y[static_cast<std::size_t>(j)];
          }
        }
      }
    } else if (line.starts_with("## END=")) {
      if (!data) break;
      Finish_Counts(pat);
      return;
    }
    if (!ok) break;
  }
  Set_Error(Jcp_Error);
}

void Read_Pattern_Udf(int unit, Diffraction_Pattern_Type& pat) {
  Init_Err_Patterns();
  Clear_Conditions(pat);
  pat.const_step = true;
  std::string line;
  std::int32_t npts = 0;
  bool first = true;
  for (;;) {
    if (!Next_Line(unit, line, 132)) {
      Set_Error(Udf_Error);
      return;
    }
    if (first) {
      pat.title = Trim_Text(line);
      first = false;
      continue;
    }
    if (line.starts_with("RawScan")) break;
    bool ok = true;
    if (line.starts_with("LabdaAlpha1,")) ok = Read_Numbers(Value_Text(line, 23, 2), pat.conv_const[0]);
    else if (line.starts_with("LabdaAlpha2,")) ok = Read_Numbers(Value_Text(line, 23, 2), pat.conv_const[1]);
    else if (line.starts_with("RatioAlpha21,")) ok = Read_Numbers(Value_Text(line, 14, 2), pat.conv_const[2]);
    else if (line.starts_with("DataAngleRange,")) {
      const std::string t = Value_Text(line, 16, 2);
      const std::size_t comma = t.find(',');
      ok = comma != std::string::npos && Read_Numbers(std::string_view(t).substr(0, comma), pat.xmin) &&
           Read_Numbers(std::string_view(t).substr(comma + 1), pat.xmax);
    } else if (line.starts_with("ScanStepSize,")) {
      ok = Read_Numbers(Value_Text(line, 14, 2), pat.step);
      const auto n = ok && pat.step != 0.0f ? Range_Points(pat, 1.2f) : std::nullopt;
      npts = n ? *n : 0;
      ok = ok && npts > 0;
    }
    if (!ok) {
      Set_Error(Udf_Error);
      return;
    }
  }
  // "RawScan" before a step (no count) is refused like a count of zero.
  if (npts <= 0 || !Count_Fits_File(unit, npts)) {
    Set_Error(Udf_Error);
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  if (Patterns_Error_Flag) return;
  for (std::int32_t k = 0; k < npts; k += 8) {
    const std::int32_t m = std::min(8, npts - k);
    if (Read_Line_With(unit, "(7(f8.0,1x),f8.0)", Fortran_Targets(std::span<float>(&pat.y[static_cast<std::size_t>(k)],
                                                                                    static_cast<std::size_t>(m)))) !=
        Iostat_OK) {
      Set_Error(Udf_Error);
      return;
    }
  }
  Fill_Grid(pat);
  Finish_Counts(pat);
}

void Read_Pattern_Xrdml(int unit, Diffraction_Pattern_Type& pat) {
  Init_Err_Patterns();
  Clear_Conditions(pat);
  constexpr std::string_view intensities = "<intensities unit=\"counts\">", counts = "<counts unit=\"counts\">";
  // Lines are read whole: a scan of many points stands on one long line.
  const std::size_t width = std::string::npos;
  std::string line;
  std::size_t scans = 0;
  bool has_intensities = false;
  while (Next_Line(unit, line, width)) {
    if (line.find("</xrdMeasurement>") != std::string::npos) break;
    const bool i = line.find(intensities) != std::string::npos;
    has_intensities = has_intensities || i;
    if (i || line.find(counts) != std::string::npos) ++scans;
  }
  (void)Rewind_Unit(unit);
  const auto fail = [](std::string_view what) { Set_Error(std::string(Xrdml_Error) + std::string(what)); };

  // Wavelengths: kAlpha1, then kAlpha2, kBeta and the ratio on the lines that follow it.
  const auto value = [&](std::string_view open, std::string_view close, float& v) {
    return Read_Numbers(Element_Text(line, open, close), v);
  };
  bool found = false;
  while (!found) {
    if (!Next_Line(unit, line, width)) return fail("Wavelength");
    if (line.find("<kAlpha1 unit=\"Angstrom\">") == std::string::npos) continue;
    if (!value("<kAlpha1 unit=\"Angstrom\">", "</kAlpha1>", pat.conv_const[0])) return fail("Wavelength");
    struct Step {
      std::string_view open, close;
      std::size_t slot;
    };
    bool all = true;
    for (const Step& s : {Step{"<kAlpha2 unit=\"Angstrom\">", "</kAlpha2>", 1}, Step{"<kBeta unit=\"Angstrom\">", "</kBeta>", 4},
                          Step{"<ratioKAlpha2KAlpha1>", "</ratioKAlpha2KAlpha1>", 2}}) {
      if (!Next_Line(unit, line, width)) return fail("Wavelength");
      if (line.find(s.open) == std::string::npos) {
        // Not the expected line: the search for a later kAlpha1 goes on after it.
        all = false;
        break;
      }
      if (!value(s.open, s.close, pat.conv_const[s.slot])) return fail("Wavelength");
    }
    found = all;
  }
  const auto find = [&](std::string_view key) {
    while (Next_Line(unit, line, width))
      if (line.find(key) != std::string::npos) return true;
    return false;
  };
  if (!find("<positions axis=\"2Theta\" unit=\"deg\">")) return fail("positions axis=\"2Theta\" ");
  if (!find("<startPosition>") || !value("<startPosition>", "</startPosition>", pat.xmin)) return fail("2Theta_min");
  if (!find("<endPosition>") || !value("<endPosition>", "</endPosition>", pat.xmax)) return fail("<endPosition>");

  const std::string_view open = has_intensities ? intensities : counts;
  const std::string_view close = has_intensities ? "</intensities>" : "</counts>";
  std::vector<std::string> texts;
  while (texts.size() < scans && find(open)) texts.emplace_back(Element_Text(line, open, close));
  if (texts.empty() || texts.size() < scans) return fail("<intensities unit=\"counts\">");
  const std::size_t n = Count_Words(texts[0]);
  if (n == 0 || !Count_Fits_File(unit, static_cast<std::int64_t>(n))) return fail("\"counts\"");
  Allocate_Diffraction_Pattern(pat, static_cast<std::int32_t>(n));
  if (Patterns_Error_Flag) return;
  // The step of a scan of one point is left at 0.
  pat.step = n > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(n - 1) : 0.0f;
  for (const std::string& t : texts) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      float v = 0.0f;
      if (!Next_Value(t, at, v)) return fail("\"counts\"");
      pat.y[i] += v;
    }
  }
  Fill_Grid(pat);
  Finish_Counts(pat);
}

}  // namespace orvl
