// anomalous_files.cpp
// The plot graphics file of anomalous differences: a resonant pattern and the measured
// non-resonant reference pattern on one scale and on a common 2 sin(theta)/lambda axis,
// with their observed and calculated differences; and the pieces of the plot graphics files
// (the plotting program's own format of "#" header lines and X Y data blocks) that the
// simulated anomalous-difference files share.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/anomalous_patterns.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/results/profile_file.hpp"

namespace ks {

// Cuts a wanted point count to what Y can hold, so that a loop over 1 .. result stays inside the
// column of pattern p. An unallocated Y or a pattern outside 1 .. Extent(1) gives 0, and a
// negative count is raised to 0, so callers get an empty loop instead of an error.
std::int32_t Points_Held(const Patterns_Type& patterns, std::int32_t p, std::int32_t npts) {
  if (!patterns.Y.Allocated() || p < 1 || p > static_cast<std::int32_t>(patterns.Y.Extent(1))) return 0;
  return std::clamp<std::int32_t>(npts, 0, static_cast<std::int32_t>(patterns.Y.Extent(0)));
}

// Opens the unit for writing, replacing a file of the same name. A failure is kept in the results
// state as a flag and a text held to 150 characters, and is also shown as a message; the caller
// has only to stop writing when this returns false.
bool Open_Pair_File(const Messages_Type& messages, Results_State_Type& results, int unit, const std::string& name) {
  if (orvl::Open_Unit(unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) == orvl::Iostat_OK) return true;
  results.Results_Error = true;
  results.Results_Error_Text = orvl::Message_Within(" => Error opening file: " + name + Unit_Failure_Reason_Text(), 150);
  WRITE_MESSAGE(messages, results.Results_Error_Text);
  return false;
}

namespace {

/// The current date and time as the plot graphics header shows them.
std::string Pgf_Date_Line(Messages_Type& messages) {
  std::string date, time;
  DATE_TIME_TEXT(messages, date, time);
  // Padding to the full 8 and 6 characters keeps each substr below inside its text: a shorter text
  // would otherwise throw at the later positions. The year is taken from characters 0-3, the month
  // from 4-5 and the day from 6-7; a time of "142530" is shown as 14:25:30.
  date.resize(8, ' ');
  time.resize(6, ' ');
  return "# " + date.substr(6, 2) + "-" + date.substr(4, 2) + "-" + date.substr(0, 4) + "  at " + time.substr(0, 2) +
         ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
}

}  // namespace

// Writes to Pgf_Unit, which must already be open. Legend is only the text after its label, whereas
// X_Legend and Count_Line are written as whole records, so the caller supplies their "#" and label
// too.
void Write_Pgf_Header(Messages_Type& messages, const Pgf_Header_Type& h) {
  const int u = Pgf_Unit;
  orvl::Write_Record(u, "");
  orvl::Write_Record(u, "# .PGF (Zorvek Graphics file) created by Kestrane:");
  orvl::Write_Record(u, Pgf_Date_Line(messages));
  orvl::Write_Record(u, "#");
  orvl::Write_Record(u, "# X SPACE:           1  0");
  orvl::Write_Record(u, "# MAIN LEGEND TEXT:  " + h.Legend);
  orvl::Write_Record(u, h.X_Legend);
  orvl::Write_Record(u, "# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  orvl::Unit_Write(u, "(A,4F14.6,2I4)", "# XMIN XMAX: ", h.Xmin, h.Xmax, h.Xmin, h.Xmax, 1, 1);
  orvl::Unit_Write(u, "(A,4F14.6,2I4)", "# YMIN YMAX: ", h.Ymin, h.Ymax, h.Ymin, h.Ymax, 1, 1);
  for (const char* line : {"# X AND Y GRADUATIONS:   6  8  5  5",
                           "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                           "# GRID (X and Y):            0  0",
                           "# FRAME FEATURES:           0.70    3    3    1    4    3",
                           "# DRAW ERROR BARRS       :  N",
                           "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                           "# X LEGEND COLOR         :  RGB(  0,  0,  0)",
                           "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                           "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                           "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                           "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)",
                           "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                           "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)",
                           "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
    orvl::Write_Record(u, line);
  orvl::Write_Record(u, h.Count_Line);
}

// Writes one curve as its header lines and then its data. The number of points comes from Y alone,
// so the abscissae that X points to must be at least as many and must outlive the call; several
// curves may share one abscissa vector.
void Write_Pgf_Block(std::int32_t k, const Pgf_Curve_Type& c, const std::string& files) {
  const int u = Pgf_Unit;
  orvl::Write_Record(u, "#" + std::string(128, '-'));
  orvl::Unit_Write(u, "(A,I6)", "# >>>>>>>> PATTERN #: ", k);
  orvl::Write_Record(u, std::string("#        FILE NAME  : ") + c.Label + files);
  orvl::Write_Record(u, std::string("#            TITLE  : ") + c.Title);
  const std::int32_t n = static_cast<std::int32_t>(c.Y.size());
  orvl::Unit_Write(u, "(A,I10)", "#  NUMBER OF POINTS : ", n);
  orvl::Write_Record(u, "#            MARKER : 4");
  orvl::Write_Record(u, c.Size);
  orvl::Write_Record(u, c.Colour);
  orvl::Write_Record(u, c.Style);
  orvl::Write_Record(u, "#         PEN WIDTH : 1");
  orvl::Write_Record(u, "#        DATA: X Y  ");
  for (std::int32_t j = 0; j < n; ++j) orvl::Unit_Write(u, "(F10.6,F14.6)", (*c.X)[static_cast<std::size_t>(j)], c.Y[static_cast<std::size_t>(j)]);
}

// The order matches the sign of the curves: WRITE_PGF subtracts the values of r from those of p.
std::string Pair_Data_Files(Model_Type& model, Main_State_Type& main_state, std::int32_t p, std::int32_t r) {
  return orvl::Trim_Text(CODEFIL(model, main_state, p)) + " minus " + orvl::Trim_Text(CODEFIL(model, main_state, r));
}

namespace {

/// One pattern on the 2 sin(theta)/lambda axis, corrected for Lorentz-polarisation.
struct Corrected_Curves_Type {
  // Entry i - 1 of each vector belongs to point i of the pattern, so the three have equal length.
  std::vector<float> S, O, C;
  float Sum_C = 0.0f;
};

Corrected_Curves_Type Corrected_Curves(Model_Type& model, const Patterns_Type& patterns, std::int32_t p, std::int32_t n) {
  const auto& it = model.Pattern_Data_Set(p).Items;
  // The zero shift is in the units of TXV, a 2 theta in degrees: it is subtracted before the angle
  // is halved.
  const float zero = model.GLOBAL_PARAMS(Global_Slot::Zero, p).Value;
  const float k = it.Rpolarz;
  Corrected_Curves_Type c;
  for (std::int32_t i = 1; i <= n; ++i) {
    const float theta = (patterns.TXV(i, p) - zero) / 2.0f;
    const float sn = orvl::Sin_Deg_sp(theta), cs = orvl::Cos_Deg_sp(theta);
    // cos(2 theta) from sin(theta), by the double-angle identity.
    const float c2 = 1.0f - 2.0f * sn * sn;
    // With k = 0.5 and theta = 30 degrees, sn = 0.5, cs = 0.866 and c2 = 0.5, so lp = 0.625 /
    // 0.433 = 1.443. With k = 0 the numerator is 1 and only the Lorentz part is left.
    const float lp = (1.0f - k + k * c2 * c2) / (2.0f * sn * sn * cs);
    c.S.push_back(2.0f * sn / it.Lambda1);
    // Only the observed intensity loses the background: YC does not contain it, as the agreement
    // sums show by adding the background to YC to get the calculated point.
    c.O.push_back((patterns.Y(i, p) - POINT_BACKGROUND(model, patterns, i, p)) / lp);
    c.C.push_back(patterns.YC(i, p) / lp);
    c.Sum_C += c.C.back();
  }
  return c;
}

}  // namespace

// Linear interpolation in place: y enters with m values at the abscissae x and leaves with n
// values at start + j * step, zeros after them. x must be increasing, step not negative and start
// not below x[0], because the search for the interval only moves forward.
void RESAMPLE_ON_GRID(std::int32_t m, std::span<const float> x, std::span<float> y, float start, float step,
                      std::int32_t n) {
  m = std::clamp<std::int32_t>(m, 0, static_cast<std::int32_t>(std::min(x.size(), y.size())));
  // n is cut to the size of y, so a caller wanting more points than it has must enlarge y first.
  n = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(y.size()));
  // The results are gathered apart because later grid points still read the original y.
  std::vector<float> out(static_cast<std::size_t>(n), 0.0f);
  std::size_t i = 0;  // interval x(i) .. x(i + 1), 0-based
  for (std::int32_t j = 0; j < n && m > 0; ++j) {
    const float g = static_cast<float>(j) * step + start;
    while (i + 2 < static_cast<std::size_t>(m) && !(x[i] <= g && g <= x[i + 1])) ++i;
    float v = 0.0f;
    // This case comes first because x[i + 1] does not exist when m is 1.
    if (m == 1 || g <= x[0]) {
      v = y[0];
    } else if (x[i] <= g && g <= x[i + 1]) {
      const float dx = x[i + 1] - x[i];
      // Between x = 0.20 and 0.30 with y = 10 and 30, g = 0.25 gives 10 + 0.05 * 20 / 0.10 = 20.
      // Two equal abscissae take the left value instead of dividing by zero.
      v = dx != 0.0f ? y[i] + (g - x[i]) * (y[i + 1] - y[i]) / dx : y[i];
    } else {
      v = y[static_cast<std::size_t>(m) - 1];  // beyond the last abscissa (rounding at the upper end)
    }
    out[static_cast<std::size_t>(j)] = v;
  }
  std::fill(y.begin(), y.end(), 0.0f);
  std::copy(out.begin(), out.end(), y.begin());
}

void WRITE_PGF(Model_Type& model, const Patterns_Type& patterns, Messages_Type& messages, Results_State_Type& results,
               Main_State_Type& main_state, std::int32_t pattern, std::int32_t reference, std::int32_t points,
               std::int32_t reference_points) {
  const std::int32_t p = pattern, r = reference;
  // An invalid pattern number returns quietly: no file is written and no error is recorded.
  if (p < 1 || p > NPATT || r < 1 || r > NPATT) return;
  const std::int32_t np = Points_Held(patterns, p, points), nr = Points_Held(patterns, r, reference_points);
  Corrected_Curves_Type cp = Corrected_Curves(model, patterns, p, np), cr = Corrected_Curves(model, patterns, r, nr);
  // Both patterns carry the same total calculated intensity.
  const float f = cp.Sum_C != 0.0f ? cr.Sum_C / cp.Sum_C : 1.0f;
  // The observed curve takes the same factor as the calculated one, which keeps their agreement.
  // Sums of 500 for p and 1000 for r give f = 2; a zero sum for p leaves f at 1.
  for (std::size_t i = 0; i < cp.O.size(); ++i) cp.O[i] *= f, cp.C[i] *= f;
  const std::int32_t n = std::max(np, nr);
  float start = 0.0f, end = 0.0f, step = 0.0f;
  // front() and back() need a non-empty vector; when either pattern has no points the grid stays
  // at 0.
  if (np > 0 && nr > 0) {
    // The grid covers only the range common to both: 0.10 .. 0.90 and 0.15 .. 1.00 give 0.15 ..
    // 0.90, and n = 76 points then lie 0.01 apart, since n points span n - 1 steps.
    start = std::max(cp.S.front(), cr.S.front());
    end = std::min(cp.S.back(), cr.S.back());
    step = n > 1 ? (end - start) / static_cast<float>(n - 1) : 0.0f;
  }
  const auto resampled = [&](const std::vector<float>& x, std::vector<float> v) {
    // Enlarged to n before the call, since RESAMPLE_ON_GRID returns no more values than the vector
    // holds; the size of x still tells it how many are real. v is a copy, so the corrected curves
    // are left as they were.
    v.resize(static_cast<std::size_t>(std::max<std::size_t>(v.size(), static_cast<std::size_t>(n))), 0.0f);
    RESAMPLE_ON_GRID(static_cast<std::int32_t>(x.size()), x, v, start, step, n);
    v.resize(static_cast<std::size_t>(n));
    return v;
  };
  const std::vector<float> op = resampled(cp.S, cp.O), orf = resampled(cr.S, cr.O), cpp = resampled(cp.S, cp.C),
                           crf = resampled(cr.S, cr.C);
  std::vector<float> grid(static_cast<std::size_t>(n)), d_obs(grid.size()), d_cal(grid.size()), diff(grid.size());
  float lowest = 0.0f, ymin = 0.0f, ymax = 0.0f;
  for (std::size_t j = 0; j < grid.size(); ++j) {
    grid[j] = static_cast<float>(j) * step + start;
    d_obs[j] = op[j] - orf[j];
    d_cal[j] = cpp[j] - crf[j];
    lowest = j == 0 ? d_obs[j] : std::min(lowest, d_obs[j]);
  }
  // Offset that moves the difference curve away from the others: a lowest observed difference of
  // -50 gives e = -60, and a point where observed and calculated differ by 5 is drawn at -55. The
  // loop below therefore takes ymin from the shifted curve, so that the frame reaches down to it.
  const float e = 1.2f * lowest;
  for (std::size_t j = 0; j < grid.size(); ++j) {
    diff[j] = d_obs[j] - d_cal[j] + e;
    ymin = j == 0 ? diff[j] : std::min(ymin, diff[j]);
    ymax = j == 0 ? d_obs[j] : std::max(ymax, d_obs[j]);
  }

  // The header, the blocks and the closing record all need the unit open; on failure the error is
  // already recorded and nothing more is written.
  if (!Open_Pair_File(messages, results, Pgf_Unit, Pattern_Pair_File_Name(model, p, r, ".pgf"))) return;
  Write_Pgf_Header(messages, {orvl::Trim_Text(model.RUN_ITEMS.Title), "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)", start,
                    end, ymin, ymax, "# NUMBER OF PATTERNS:            3          "});
  const std::string files = Pair_Data_Files(model, main_state, p, r);
  // The number of curves must agree with the count line given to the header above. All three point
  // to the same grid, which lives until the blocks are written.
  const std::array<Pgf_Curve_Type, 3> curves{{
      {" Observed: ", " Delta{Yobs(res)-Yobs(nres)} ", "#              SIZE : 1.0",
       "#          RGBCOLOR : RGB(  0,  0,255)", "#             STYLE : 0", &grid, d_obs},
      {" Calculated: ", " Delta{Ycal(res)-Ycal(nres)}", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1", &grid, d_cal},
      {" Difference: ", " Difference {Delta(obs)-Delta(cal)}", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(255,  0,  0) ", "#             STYLE : 1", &grid, diff},
  }};
  for (std::size_t k = 0; k < curves.size(); ++k) Write_Pgf_Block(static_cast<std::int32_t>(k) + 1, curves[k], files);
  orvl::Write_Record(Pgf_Unit, "# END OF FILE ");
  Close_Output_Unit(messages, Pgf_Unit);
}

}  // namespace ks
