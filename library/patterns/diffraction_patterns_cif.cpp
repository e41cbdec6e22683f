// diffraction_patterns_cif.cpp
// One powder profile of a CIF file with the powder-diffraction data names: the loop of the
// points (abscissa, observed intensity with its standard deviation, calculated profile,
// background) and the items beside it in its data block, read from the tokens of the block as
// CIF lays them out (comments and text fields are no data; rows and items however they stand
// on the lines).
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_numbers.hpp"
#include "library/text/cif_tokens.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

// CIF lets a line hold 2048 characters (a loop may stand on one line): no shorter cut.
constexpr std::size_t Cif_Width = 2048;

/// Columns (from 0) of the quantities of the point loop; -1 for a column not named.
struct Cif_Columns {
  int32_t x = -1, yobs = -1, ycalc = -1, bgr = -1;
  bool two_theta = true;  // the abscissa is 2theta, else d-spacing
};

/// The loop of the points in a block, and its columns: the first loop that names an abscissa
/// and the observed intensity (the one row of a point given as pairs); nullptr when none does.
const CIF_Loop* Point_Loop(const CIF_Window& w, Cif_Columns& col) {
  for (const CIF_Loop* given : CIF_Loops_With(w, "_pd_proc_intensity_total")) {
    const CIF_Loop& loop = *given;
    const int32_t two_theta = loop.Column("_pd_proc_2theta_corrected");
    const int32_t d = loop.Column("_pd_proc_d_spacing");
    const int32_t yobs = loop.Column("_pd_proc_intensity_total");
    if ((two_theta < 0 && d < 0) || yobs < 0) continue;
    col = {two_theta >= 0 ? two_theta : d, yobs, loop.Column("_pd_calc_intensity_total"),
           loop.Column("_pd_proc_intensity_bkg_calc"), two_theta >= 0};
    return &loop;
  }
  return nullptr;
}

}  // namespace

void Read_Pattern_Cif(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  const std::vector<std::string> lines = Unit_Lines(unit, Cif_Width);
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  // The block of the points: the first that holds a loop of observed intensities.
  CIF_Window w;
  const bool loop_found = Scan_To_Loop_With(views, "_pd_proc_intensity_total", w) != nullptr;
  // A loop may stand on one line: only a file without one is too short to hold a pattern.
  if (lines.size() < 10 && !loop_found) {
    Set_Patterns_Error(" Number of lines too small to hold a diffraction pattern, check your CIF file!");
    return;
  }
  const CIF_Token* count = w.Last_Item("_pd_proc_number_of_points");
  if (!count) {
    Set_Patterns_Error(" No line with the number of points in the pattern, check your CIF file!");
    return;
  }
  // The count is a whole number in any form of CIF.
  const std::optional<std::int32_t> points = Read_CIF_Integer(count->text);
  const std::int32_t npts = points.value_or(0);
  if (!points || npts < 1 || !Count_Fits_File(unit, npts)) {
    Set_Patterns_Error(" Error reading the number of points in the pattern at line " + std::to_string(count->line) +
                       ": " + Trim_Text(Adjust_Left(count->text)) + " is no number of points, check your CIF file!");
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  if (Patterns_Error()) return;
  if (const CIF_Token* block = w.Last_Item("_pd_block_id")) pat.title = Trim_Text(Adjust_Left(block->text));
  if (const CIF_Token* probe = w.Last_Item("_diffrn_radiation_probe"))
    pat.probe_kind = Trim_Text(Adjust_Left(probe->text).substr(0, Pattern_Kind_Length));
  pat.tsamp = pat.tset = pat.monitor = 0.0f;
  pat.scale = 1.0f;

  Cif_Columns col;
  const CIF_Loop* loop = Point_Loop(w, col);
  if (loop && col.two_theta) {
    pat.scat_var = "2theta";
    pat.legend_x = "2theta(degrees)";
  } else if (loop) {
    pat.scat_var = "d-spacing";
    pat.legend_x = "d-spacing(Angstroms)";
    pat.probe_kind = "Neutrons (TOF)";
  }
  if (!loop || loop->Rows() == 0) {
    Set_Patterns_Error(" Error: experimental data are lacking, check your CIF file!");
    return;
  }

  double chi2 = 0.0;
  std::int32_t n = 0;
  const std::size_t width = loop->names.size();
  for (std::size_t row = 0; row < loop->Rows() && n < npts; ++row) {
    // Every value of a row is a number: one that is none would read a column as 0.
    std::array<float, 4> v{}, s{};
    for (std::size_t c = 0; c < width; ++c) {
      const CIF_Token& value = loop->At(row, static_cast<int32_t>(c));
      const CIF_Number_Type number = Read_CIF_Number(value.text);
      if (!number.Is_Number()) {
        Set_Patterns_Error(" Error: " + Not_A_Number_Text("the point", value.text, value.line) +
                           ", check your CIF file!");
        return;
      }
      const std::array<int32_t, 4> used{col.x, col.yobs, col.ycalc, col.bgr};
      for (std::size_t q = 0; q < used.size(); ++q)
        if (used[q] == static_cast<int32_t>(c)) {
          v[q] = number.Value;
          s[q] = number.Sigma;
        }
    }
    const auto at = static_cast<std::size_t>(n);
    pat.x[at] = v[0];
    pat.y[at] = v[1];
    pat.sigma[at] = s[1];
    if (col.ycalc >= 0) pat.ycalc[at] = v[2];
    if (col.bgr >= 0) pat.bgr[at] = v[3];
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
