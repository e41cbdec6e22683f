// diffraction_patterns_cif.cpp
// One powder profile of a CIF file with the powder-diffraction data names: the first loop
// of the file holds the points (abscissa, observed intensity with its standard deviation,
// calculated profile, background), found by text search rather than by a CIF parser.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

using namespace std::string_view_literals;

/// The numbers of a row of the point loop from its value `first` (from 0) on, each with its
/// standard deviation, in any form of CIF, stored from element 0 of `v` and `s` (which grow
/// to hold them), up to the first value that is no number (nor are "?" and "." here): their
/// count; `stop` is that value, or nothing when every value is a number.
std::int32_t Row_Numbers(std::string_view line, std::size_t first, std::vector<float>& v, std::vector<float>& s,
                         std::optional<std::string_view>& stop) {
  // A "!" ends the row's data, as it ends those of the suite's own files.
  line = line.substr(0, line.find('!'));
  stop.reset();
  std::int32_t n = 0;
  std::size_t at = 0;
  std::string_view value;
  for (std::size_t k = 0; Next_CIF_Value(line, at, value); ++k) {
    if (k < first) continue;
    const CIF_Number_Type number = Read_CIF_Number(value);
    if (!number.Is_Number()) {
      stop = value;
      break;
    }
    const auto i = static_cast<std::size_t>(n++);
    if (v.size() <= i) v.resize(i + 1, 0.0f);
    if (s.size() <= i) s.resize(i + 1, 0.0f);
    v[i] = number.Value;
    s[i] = number.Sigma;
  }
  return n;
}

/// Whether a row whose values were read up to one that is no number after `read` of them is
/// a row of the points with a damaged value: it begins with a number, or every value after
/// its first is one and the first is no data name or reserved word of CIF ("_pd_...",
/// "loop_").
bool Damaged_Row(std::string_view line, std::int32_t read) {
  if (read >= 1) return true;
  std::size_t at = 0;
  std::string_view first;
  if (!Next_CIF_Value(line, at, first)) return false;
  const std::string lower = Lower_Case(first);
  for (std::string_view reserved : {"_", "loop_", "data_", "save_", "stop_", "global_"})
    if (lower.starts_with(reserved)) return false;
  std::vector<float> v, s;
  std::optional<std::string_view> stop;
  return Row_Numbers(line, 1, v, s, stop) > 0 && !stop;
}

constexpr std::size_t Cif_Width = 120;
constexpr std::size_t Values_Per_Line = 6;

/// True when the line holds the data name, in either of its spellings.
bool Contains(std::string_view line, std::string_view name) {
  return CIF_Name_Place(line, name) != std::string_view::npos;
}

/// Index of the first (or last) line containing `name`; npos when none does.
std::size_t Find_Line(const std::vector<std::string>& lines, std::string_view name, bool last) {
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Contains(lines[i], name)) continue;
    at = i;
    if (!last) break;
  }
  return at;
}

/// Columns (from 1) of the quantities of the point loop; 0 for a column not named.
struct Cif_Columns {
  std::size_t x = 0, yobs = 0, ycalc = 0, bgr = 0;
};

}  // namespace

void Read_Pattern_Cif(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  const std::vector<std::string> lines = Unit_Lines(unit, Cif_Width);
  if (lines.size() < 10) {
    Set_Patterns_Error(" Number of lines too small to hold a diffraction pattern, check your CIF file!");
    return;
  }
  const std::size_t block = Find_Line(lines, "_pd_block_id", true);
  const std::size_t probe = Find_Line(lines, "_diffrn_radiation_probe", true);
  const std::size_t loop = Find_Line(lines, "loop_", false);
  const std::size_t count = Find_Line(lines, "_pd_proc_number_of_points", true);
  if (count == std::string::npos) {
    Set_Patterns_Error(" No line with the number of points in the pattern, check your CIF file!");
    return;
  }
  // The count is the value after the item's name, a whole number in any form of CIF.
  const std::string_view count_line = lines[count];
  const std::string_view count_text =
      count_line.substr(CIF_Name_Place(count_line, "_pd_proc_number_of_points") + "_pd_proc_number_of_points"sv.size());
  std::string_view count_value;
  const std::optional<std::int32_t> points =
      CIF_Item_Value(count_text, count_value) ? Read_CIF_Integer(count_value) : std::nullopt;
  const std::int32_t npts = points.value_or(0);
  if (!points || npts < 1 || !Count_Fits_File(unit, npts)) {
    Set_Patterns_Error(" Error reading the number of points in the pattern at line " + std::to_string(count + 1) +
                       ": " + Trim_Text(Adjust_Left(count_text)) + " is no number of points, check your CIF file!");
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  if (Patterns_Error()) return;
  if (block != std::string::npos) pat.title = Trim_Text(Adjust_Left(Line_Columns(lines[block], 13, Cif_Width)));
  if (probe != std::string::npos)
    pat.probe_kind = Trim_Text(Adjust_Left(Line_Columns(lines[probe], 24, Cif_Width)).substr(0, Pattern_Kind_Length));
  pat.tsamp = pat.tset = pat.monitor = 0.0f;
  pat.scale = 1.0f;

  // Column names: up to ten lines after "loop_", ended by a blank line.
  Cif_Columns col;
  const std::size_t first = loop == std::string::npos ? 0 : loop + 1;
  std::size_t data = std::string::npos;
  std::size_t c = 0;
  for (std::size_t i = first; i < std::min(first + 10, lines.size()); ++i) {
    const std::string_view l = lines[i];
    if (Len_Trim(l) == 0) {
      data = i + 1;
      break;
    }
    ++c;
    if (Contains(l, "_pd_proc_point_id")) continue;
    if (Contains(l, "_pd_proc_2theta_corrected")) {
      col.x = c;
      pat.scat_var = "2theta";
      pat.legend_x = "2theta(degrees)";
    } else if (Contains(l, "_pd_proc_d_spacing")) {
      col.x = c;
      pat.scat_var = "d-spacing";
      pat.legend_x = "d-spacing(Angstroms)";
      pat.probe_kind = "Neutrons (TOF)";
    } else if (Contains(l, "_pd_proc_intensity_total")) {
      col.yobs = c;
    } else if (Contains(l, "_pd_calc_intensity_total")) {
      col.ycalc = c;
    } else if (Contains(l, "_pd_proc_intensity_bkg_calc")) {
      col.bgr = c;
    }
  }
  // Only six values of a data line are read; a column beyond them carries nothing.
  const auto usable = [](std::size_t k) { return k <= Values_Per_Line ? k : 0; };
  col = {usable(col.x), usable(col.yobs), usable(col.ycalc), usable(col.bgr)};
  // Names not ended by a blank line within ten lines leave no start of the data.
  if (col.x == 0 || col.yobs == 0 || data == std::string::npos) {
    Set_Patterns_Error(" Error: experimental data are lacking, check your CIF file!");
    return;
  }

  std::vector<float> v(Values_Per_Line, 0.0f), s(Values_Per_Line, 0.0f);
  double chi2 = 0.0;
  std::int32_t n = 0;
  for (std::size_t i = data; i < lines.size() && n < npts; ++i) {
    std::fill(v.begin(), v.end(), 0.0f);
    std::fill(s.begin(), s.end(), 0.0f);
    std::optional<std::string_view> stop;
    const std::int32_t iv = Row_Numbers(lines[i], 0, v, s, stop);
    // A row with a word that is no number would end the points there or read a column as
    // 0: it is refused at its line. A row begins with a number, or holds numbers after a
    // first word that is none; the loop ends at a line of another kind (a name, loop_).
    if (stop && Damaged_Row(lines[i], iv)) {
      Set_Patterns_Error(" Error: " + Not_A_Number_Text("the point", *stop, static_cast<int64_t>(i + 1)) +
                         ", check your CIF file!");
      return;
    }
    if (iv < 2) break;
    const auto at = static_cast<std::size_t>(n);
    pat.x[at] = v[col.x - 1];
    pat.y[at] = v[col.yobs - 1];
    pat.sigma[at] = s[col.yobs - 1];
    if (col.ycalc) pat.ycalc[at] = v[col.ycalc - 1];
    if (col.bgr) pat.bgr[at] = v[col.bgr - 1];
    if (pat.sigma[at] > 0.001f) {
      const double r = (pat.y[at] - pat.ycalc[at]) / pat.sigma[at];
      chi2 += r * r;
    }
    ++n;
  }
  // A file with fewer points than it announces describes the points it holds: the range,
  // the step and the chi-square use those, and the shortfall is reported.
  pat.npts = n;
  const float free_chi2 = n > 0 ? static_cast<float>(chi2 / n) : 0.0f;
  std::string title = Trim_Text(pat.title) + "   Chi2(free) = " + Fortran_Write("(g12.4)", free_chi2);
  if (title.size() > Pattern_Title_Length) title.resize(Pattern_Title_Length);
  pat.title = Trim_Text(title);
  pat.has_y = pat.has_ycalc = pat.has_bgr = true;
  // sigma holds the deviations as the file writes them, and the record says so.
  pat.sigma_is_variance = false;
  if (n >= 1) {
    pat.xmin = pat.x[0];
    pat.xmax = pat.x[static_cast<std::size_t>(n - 1)];
    pat.step = n > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(n - 1) : 0.0f;
  }
  Set_Pattern_Y_Limits(pat);
  if (n < npts)
    Set_Patterns_Error(" Only " + std::to_string(n) + " of the " + std::to_string(npts) +
                       " points announced were read, check your CIF file!");
}

}  // namespace orvl
