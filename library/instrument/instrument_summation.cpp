// instrument_summation.cpp
// Powder numors summed into one pattern: cell by cell for position-sensitive
// detectors, and by averaging the splines of every measured curve on a
// regular grid for the K8 banks and the K3P counters.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

// Adds the active numors of a list into one diffraction pattern. Adding_Numors_Diffpattern picks
// the route from the instrument name of the first active numor: K3R and K74 sum raw cells into one
// numor and then turn it into a pattern, while K8 and K3P fit a spline to each usable curve and
// average the splines on a grid of equal steps. The summing routines clear the shared error state
// on entry, and it can also be set when a sum was made without some of the numors. In the patterns
// sigma holds a variance, not a standard deviation.
constexpr float Tolerance = 0.1f;
constexpr float Huge_sp = std::numeric_limits<float>::max();
// The shape a K8 record must have. Records of any other shape are left out before the fixed-size
// arrays are filled, so the loops over banks and cells need no size checks on the counts.
constexpr int32_t K8_Banks = 9, K8_Cells = 64;
/// The most points a summed pattern takes: angles far apart would ask for more
/// memory than any grid of a real instrument.
constexpr int32_t Max_Grid_Points = 10'000'000;

// Positions (from 0) of the active numors among the first n.
std::vector<std::size_t> Active_List(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                                     const std::vector<bool>& active) {
  std::vector<std::size_t> list;
  // The shortest of the three lengths rules: n = 5 with 4 numors and 3 flags looks at 3 entries. A
  // negative n is raised to 0 first, as it would otherwise turn into a huge unsigned count.
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(n, 0)), numors.size(), active.size()});
  for (std::size_t i = 0; i < count; ++i)
    if (active[i]) list.push_back(i);
  return list;
}

// The checks every summation starts with; false (error state set) when it cannot run.
bool Check_List(int32_t n, const std::vector<std::size_t>& list) {
  // Tested before the list, because n below 1 also gives an empty list and would then be reported
  // with the less exact message.
  if (n < 1) {
    Set_Instrument_Error(" Number of Numors in the List was zero!");
    return false;
  }
  if (list.empty()) {
    Set_Instrument_Error(" Number of active Numors in the List was zero!");
    return false;
  }
  return true;
}

// Pads with zeros to six digits, so numor 1234 is written as 001234.
std::string Six_Digits(int32_t numor) { return Fortran_Write("(i6.6)", numor); }

// Only sets the error state; the caller skips the numor and goes on. A caller of the summation can
// therefore get a filled pattern together with an error message.
void Refuse_Numor(const Powder_Numor_Type& numor, std::string_view what) {
  Set_Instrument_Error(" Numor " + Six_Digits(numor.Numor) + " has a zero " + std::string(what) +
                       ": it is left out of the sum");
}

std::string Pattern_Title(const Powder_Numor_Type& numor) {
  const std::string t = Trim_Text(numor.Title) + ", Instr: " + Trim_Text(numor.Instrm) + ", Header:" +
                        Trim_Text(numor.Header);
  // The second trim takes off blanks that the cut may have left at the new end.
  return Trim_Text(t.substr(0, std::min(t.size(), Pattern_Title_Length)));
}

// Header fields of a summed pattern from its first numor.
void Pattern_Header(const Powder_Numor_Type& first, Diffraction_Pattern_Type& pat) {
  // Taken from one numor only, so temperatures and wavelength are those of the first active numor
  // and not means over the sum.
  pat.title = Pattern_Title(first);
  pat.probe_kind = "neutrons_cw";
  pat.scat_var = "2theta";
  pat.tsamp = first.Conditions[2];
  pat.tset = first.Conditions[0];
  pat.conv_const[0] = first.Wave;
}

// The limits start reversed, so the first value replaces both. With an empty y they stay reversed
// (ymin above ymax), which is what a pattern without points shows.
void Y_Limits(Diffraction_Pattern_Type& pat) {
  pat.ymin = Huge_sp;
  pat.ymax = -Huge_sp;
  for (const float y : pat.y) {
    pat.ymin = std::min(pat.ymin, y);
    pat.ymax = std::max(pat.ymax, y);
  }
}

// The grid of a bank method: npts points from xmin by step, zeroed; false when
// the angles ask for no grid (no usable curve) or for one beyond the limit.
bool Allocate_Grid(Diffraction_Pattern_Type& pat, float xmin, float xmax, float step) {
  // Worked out in double, so that the limit test and the rounding below do not suffer from a float
  // difference of large angles.
  const double span = (static_cast<double>(xmax) - xmin) / step;
  pat.xmin = xmin;
  pat.xmax = xmax;
  pat.step = step;
  // Has to come before the rounding: a span that is not finite, or is far too large, has no valid
  // int32_t value.
  if (!std::isfinite(span) || span >= Max_Grid_Points) {
    Set_Instrument_Error(" The angles of the numors span more points than a pattern holds");
    return false;
  }
  // With no usable curve xmin is still 1e10 and xmax about 0, so the span is hugely negative; the
  // clamp keeps it within int32_t. Otherwise the point count is the rounded span plus one: 10.0 to
  // 10.3 by 0.125 gives 2.4, so 3 points, the last at 10.25, while pat.xmax stays 10.3.
  const int32_t np = span <= -Max_Grid_Points ? -Max_Grid_Points : Nint(span) + 1;
  pat.npts = np;
  if (!Allocate_Diffraction_Pattern(pat, np)) return false;  // no usable point: the pattern keeps its header only
  std::fill(pat.y.begin(), pat.y.end(), 0.0f);
  std::fill(pat.sigma.begin(), pat.sigma.end(), 0.0f);
  std::fill(pat.n_contrib.begin(), pat.n_contrib.end(), 0);
  // Each angle is computed from xmin and not from the point before, so rounding errors do not
  // build up along the grid.
  for (int32_t i = 0; i < np; ++i) pat.x[static_cast<std::size_t>(i)] = xmin + step * static_cast<float>(i);
  return true;
}

// Mean value and variance of every grid point from its n contributions.
void Average_Points(Diffraction_Pattern_Type& pat) {
  for (std::size_t i = 0; i < pat.y.size(); ++i) {
    // Before this step y holds the sum of the contributions and sigma the sum of their variances.
    // Contributions 10 and 14 with weight 1 give y = 24 / 2 = 12 and sigma = 24 / 4 = 6, the
    // variance of a mean.
    const int32_t n = pat.n_contrib[i];
    if (n > 0) {
      pat.y[i] /= static_cast<float>(n);
      // A spline can dip below zero between its points and make the summed variance negative,
      // hence the absolute value.
      pat.sigma[i] = std::fabs(pat.sigma[i]) / static_cast<float>(n * n);
    } else {
      // A grid point no curve reaches, such as one in a gap between banks, gets value 0 with
      // variance 1, so its variance is not zero.
      pat.y[i] = 0.0f;
      pat.sigma[i] = 1.0f;
    }
  }
  Y_Limits(pat);
}

// One measured curve: its angles (ascending), intensities and spline.
struct Curve {
  std::vector<float> x, y, d2;
  // Reversed start limits: a curve without points keeps them, and the test lo <= x <= hi then
  // fails for every x, so an empty curve is not evaluated.
  float lo = Huge_sp, hi = -Huge_sp;
  // Has to run after x and y are filled and before Value, which needs d2. Points added later would
  // leave d2 and the limits out of step with the curve.
  void Fit() {
    if (x.empty()) return;
    lo = *std::min_element(x.begin(), x.end());
    hi = *std::max_element(x.begin(), x.end());
    Spline_Derivatives_Auto(x, y, static_cast<int32_t>(x.size()), d2);
  }
  // Callers test t against lo and hi first, so the spline serves to interpolate and not to extend
  // a curve past its measured ends.
  float Value(float t) const {
    float v = 0.0f;
    Spline_Interpolate(x, y, d2, static_cast<int32_t>(x.size()), t, v);
    return v;
  }
};

// An entry outside the table counts as efficiency 0, the same as a dead cell. The index order
// depends on the caller: K8 passes cell then bank, while the others pass 0 then the cell or
// counter.
float Efficiency(const Detector_Calibration_Type& c, std::size_t point, std::size_t detector) {
  return point < c.efficiency.size() && detector < c.efficiency[point].size() ? c.efficiency[point][detector] : 0.0f;
}
// An entry outside the table counts as inactive. This also covers an index that wrapped round from
// cell 0 minus 1.
bool Point_Active(const Detector_Calibration_Type& c, std::size_t point, std::size_t detector) {
  return point < c.active.size() && detector < c.active[point].size() && c.active[point][detector];
}

}  // namespace

void Adding_Numors_PSD_Numors(const std::vector<Powder_Numor_Type>& numors, int32_t n, const std::vector<bool>& active,
                              Powder_Numor_Type& sum, const Detector_Calibration_Type* calibration) {
  sum = Powder_Numor_Type{};
  Clear_Instrument_Error();
  Init_Powder_Numor(sum);
  if (n < 1) {
    Set_Instrument_Error(" Number of Numors in the List was zero!");
    return;
  }
  const std::vector<std::size_t> list = Active_List(numors, n, active);
  if (list.empty()) return;
  const Powder_Numor_Type& first = numors[list[0]];
  // Each numor is compared with the first, not with its neighbours. Wavelengths 2.50, 2.42 and
  // 2.58 all pass, though the last two are 0.16 apart.
  for (const std::size_t k : list)
    if (std::fabs(numors[k].Wave - first.Wave) > Tolerance) {
      Set_Instrument_Error("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
      return;
    }
  // Cells are added by index, so cell j must stand at the same angle in every numor; a different
  // start angle would smear the pattern.
  for (const std::size_t k : list)
    if (std::fabs(numors[k].Scans[0] - first.Scans[0]) > Tolerance) {
      Set_Instrument_Error("Impossible to add the numors selected. Not all Numors have the same initial Angle!");
      return;
    }
  // The copy brings over the header fields of the first numor; the counts, monitor and time that
  // came with it are replaced below.
  sum = first;
  sum.Counts.assign(static_cast<std::size_t>(std::max(first.Num_Frames, 0)),
                    std::vector<float>(static_cast<std::size_t>(std::max(first.Num_Pixels, 0)), 0.0f));
  // Summed in locals because sum already carries the first numor's monitor and time; adding to
  // those would count that numor twice.
  float monitor = 0.0f, time = 0.0f;
  for (const std::size_t k : list) {
    const Powder_Numor_Type& m = numors[k];
    monitor += m.Monitor;
    time += m.Time;
    if (sum.Counts.empty() || m.Counts.empty()) continue;
    std::vector<float>& total = sum.Counts[0];
    // Cells the numor lacks add nothing; a cell of zero efficiency is left out.
    for (std::size_t j = 0; j < total.size() && j < m.Counts[0].size(); ++j) {
      if (calibration == nullptr) {
        total[j] += m.Counts[0][j];
      } else if (const float e = Efficiency(*calibration, 0, j); e != 0.0f) {
        // A count of 200 in a cell of efficiency 0.8 adds 250 to the total.
        total[j] += m.Counts[0][j] / e;
      }
    }
  }
  sum.Monitor = monitor;
  sum.Time = time;
}

void Numor_To_Diffpattern(const Powder_Numor_Type& numor, Diffraction_Pattern_Type& pat, std::optional<float> vnorm,
                          const Detector_Calibration_Type* calibration, bool use_cal_positions, bool use_cal_order) {
  pat = Diffraction_Pattern_Type{};
  const int32_t np = numor.Num_Pixels;
  pat.npts = np;
  // Past this point there is at least one cell, which pat.x.back() further down relies on.
  if (!Allocate_Diffraction_Pattern(pat, np) || np < 1) return;
  const float s0 = numor.Scans[0], ds = numor.Scans[1];
  const std::vector<float> none;
  const std::vector<float>& counts = numor.Counts.empty() ? none : numor.Counts[0];
  // Takes Fortran-style cell numbers; a number outside the counts reads as 0, so a short record
  // gives zero points and no access past its end.
  const auto count_of = [&](int32_t cell) {  // cell from 1
    return cell >= 1 && static_cast<std::size_t>(cell) <= counts.size() ? counts[static_cast<std::size_t>(cell - 1)]
                                                                       : 0.0f;
  };
  // The calibrated order serves only when it covers every cell of the numor.
  const bool ordered = calibration != nullptr && Dovex_Cell_Order.size() >= static_cast<std::size_t>(np);
  for (int32_t i = 1; i <= np; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (ordered && use_cal_positions) {
      // The table holds cell numbers from 1. If its first entry were 5, point 0 would take
      // det_position[4] and the count of cell 5, so angle and count stay with the same physical
      // cell.
      const int32_t p = Dovex_Cell_Order[k];
      const std::size_t pk = static_cast<std::size_t>(std::max(p - 1, 0));
      pat.x[k] = (pk < calibration->det_position.size() ? calibration->det_position[pk] : 0.0f) + s0;
      pat.y[k] = count_of(p);
    } else if (ordered && use_cal_order) {
      // Here only the counts are reordered; the angles keep the regular steps from s0.
      pat.x[k] = s0 + ds * static_cast<float>(i - 1);
      pat.y[k] = count_of(Dovex_Cell_Order[k]);
    } else {
      pat.x[k] = s0 + ds * static_cast<float>(i - 1);
      pat.y[k] = count_of(i);
    }
    // For plain counts the variance equals the count itself. It is set before the normalisation,
    // which has to scale the two differently.
    pat.sigma[k] = pat.y[k];
    pat.n_contrib[k] = 1;
  }
  Pattern_Header(numor, pat);
  pat.instr = Trim_Text(numor.Instrm);
  pat.monitor = numor.Monitor;
  pat.count_time = numor.Time;
  pat.xmin = s0;
  pat.xmax = pat.x.back();
  pat.step = ds;
  pat.norm_monitor = numor.Monitor;
  // The sign of vnorm chooses the base: zero or more scales to that monitor, a negative value to
  // that counting time. Without vnorm the counts stay as they are.
  if (vnorm) {
    // A normalisation to a monitor or a time the numor lacks would divide by zero.
    const float base = *vnorm >= 0.0f ? numor.Monitor : numor.Time;
    if (base == 0.0f) {
      Set_Instrument_Error(" Numor " + Six_Digits(numor.Numor) + " has a zero " +
                           (*vnorm >= 0.0f ? "monitor" : "counting time") + ": the pattern is not normalised");
    } else {
      // With vnorm = -60 and a counting time of 120, f is 0.5. A count of 400 becomes 200 and its
      // variance 400 * 0.25 = 100, since a variance scales with the square; norm_monitor becomes
      // half the monitor.
      const float f = std::fabs(*vnorm) / base;
      pat.norm_monitor = *vnorm >= 0.0f ? *vnorm : numor.Monitor * f;
      for (std::size_t k = 0; k < pat.y.size(); ++k) {
        pat.y[k] *= f;
        pat.sigma[k] *= f * f;
      }
    }
  }
  Y_Limits(pat);
}

void ADDING_NUMORS_K8_DIFFPATTERN(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                                  const std::vector<bool>& active, Diffraction_Pattern_Type& pat,
                                  std::optional<float> vnorm, std::optional<int32_t> detector,
                                  const Detector_Calibration_Type* calibration) {
  pat = Diffraction_Pattern_Type{};
  Clear_Instrument_Error();
  std::vector<std::size_t> list = Active_List(numors, n, active);
  if (!Check_List(n, list)) return;
  const Powder_Numor_Type& first = numors[list[0]];
  // Every numor is scaled to this one monitor, so that runs of different length can be averaged
  // point by point.
  const float vn = vnorm.value_or(first.Monitor);
  float total_time = 0.0f;
  for (const std::size_t k : list) total_time += numors[k].Time;
  // A numor that is no K8 record, or has no monitor to normalise by, is left out.
  std::vector<std::size_t> used;
  // From here on used maps the index k of angle, intensity and curves to a position in numors;
  // indexing numors by k directly would pick the wrong record once one is left out.
  for (const std::size_t k : list) {
    const Powder_Numor_Type& m = numors[k];
    const bool shaped = m.Counts.size() == K8_Banks && m.Step_Params.size() >= 1 && m.Step_Params[0].size() >= 3 &&
                        std::all_of(m.Counts.begin(), m.Counts.end(), [](const auto& c) { return c.size() == K8_Cells; });
    if (!shaped)
      Set_Instrument_Error(" Numor " + Six_Digits(m.Numor) +
                           " does not hold 9 banks of 64 cells: it is left out of the sum");
    else if (m.Monitor == 0.0f) Refuse_Numor(m, "monitor");
    else used.push_back(k);
  }
  const std::size_t na = used.size();
  // Angles and normalised intensities of every cell, bank by bank: one
  // parallel loop over the banks of all numors, each iteration writing its own bank.
  std::vector<std::array<std::array<float, K8_Cells>, K8_Banks>> angle(na), intensity(na);
  const int32_t bank_count = static_cast<int32_t>(na) * K8_Banks;
#pragma omp parallel for schedule(static)
  for (int32_t kb = 0; kb < bank_count; ++kb) {
    // One index covers numor and bank: kb = 11 is numor 1, bank 2.
    const std::size_t k = static_cast<std::size_t>(kb / K8_Banks);
    const int32_t b = kb % K8_Banks;
    const Powder_Numor_Type& m = numors[used[k]];
    const float a0 = m.Step_Params[0][2];
    const float p = calibration != nullptr && static_cast<std::size_t>(b) < calibration->det_position.size()
                        ? calibration->det_position[static_cast<std::size_t>(b)]
                        : 0.0f;
    for (int32_t j = 0; j < K8_Cells; ++j) {
      // Banks stand 15 degrees apart with cells every 0.125. For a0 = 10, b = 2, j = 4 and no
      // calibration shift the angle is 10 + 30 + 0.5 = 40.5. A bank spans 7.875 degrees, so one
      // numor alone leaves gaps between banks.
      angle[k][b][j] = a0 + 15.0f * static_cast<float>(b) + p + 0.125f * static_cast<float>(j);
      float v = m.Counts[static_cast<std::size_t>(b)][static_cast<std::size_t>(j)] * vn / m.Monitor;
      if (calibration != nullptr) {
        const float e = std::fabs(Efficiency(*calibration, static_cast<std::size_t>(j), static_cast<std::size_t>(b)));
        v = e > 0.0f ? v / e : 0.0f;
      }
      intensity[k][b][j] = v;
    }
  }
  // The usable cells of each bank (with a nonzero efficiency) and their splines.
  const auto usable = [&](int32_t j, int32_t b) {
    if (calibration == nullptr) return true;
    return Point_Active(*calibration, static_cast<std::size_t>(j), static_cast<std::size_t>(b)) &&
           Efficiency(*calibration, static_cast<std::size_t>(j), static_cast<std::size_t>(b)) != 0.0f;
  };
  std::vector<std::array<Curve, K8_Banks>> curves(na);
  // The range is gathered over the usable cells of all banks, even when only one detector is asked
  // for.
  float xmin = 1.0e10f, xmax = -1.0e-10f;
  for (std::size_t k = 0; k < na; ++k)
    for (int32_t b = 0; b < K8_Banks; ++b) {
      Curve& c = curves[k][b];
      for (int32_t j = 0; j < K8_Cells; ++j)
        if (usable(j, b)) {
          // Cells are pushed in rising j, which keeps the angles ascending. Unusable cells are
          // missing from the curve, so its indices no longer match the cell numbers of
          // angle[k][b].
          c.x.push_back(angle[k][b][j]);
          c.y.push_back(intensity[k][b][j]);
          xmin = std::min(xmin, angle[k][b][j]);
          xmax = std::max(xmax, angle[k][b][j]);
        }
      c.Fit();
    }
  Pattern_Header(first, pat);
  pat.instr = "K8";
  pat.monitor = vn;
  pat.count_time = total_time;
  if (!Allocate_Grid(pat, xmin, xmax, 0.125f)) {
    Y_Limits(pat);
    return;
  }
  // Detector numbers start at 1, so detector 3 keeps bank b = 2. Grid points outside that bank get
  // no contribution and end as 0 with variance 1.
  const int32_t only = detector.value_or(0);
  for (std::size_t i = 0; i < pat.x.size(); ++i) {
    const float x = pat.x[i];
    int32_t count = 0;
    for (std::size_t k = 0; k < na; ++k) {
      // Turns a normalised value into its variance. A count of 100 with vn = 2000 and monitor 1000
      // gives v = 200 and weight 2, so 400, which equals 100 * 2 * 2.
      const float w0 = vn / numors[used[k]].Monitor;
      for (int32_t b = 0; b < K8_Banks; ++b) {
        if (detector && b + 1 != only) continue;
        const Curve& c = curves[k][b];
        // Searched in the full bank and not in the curve, because the calibration tables are
        // indexed by the real cell number. The spline would otherwise bridge a cell that is
        // switched off.
        const int32_t cell = Locate_In_Sorted(angle[k][b], K8_Cells, x);
        if (calibration != nullptr && !Point_Active(*calibration, static_cast<std::size_t>(cell - 1), static_cast<std::size_t>(b)))
          continue;
        if (!(c.lo <= x && x <= c.hi)) continue;
        const float v = c.Value(x);
        float w = w0;
        if (calibration != nullptr) w /= std::fabs(Efficiency(*calibration, static_cast<std::size_t>(cell - 1), static_cast<std::size_t>(b)));
        pat.y[i] += v;
        pat.sigma[i] += w * v;
        ++count;
      }
    }
    pat.n_contrib[i] = count;
  }
  Average_Points(pat);
}

void ADDING_NUMORS_K3P_DIFFPATTERN(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                                   const std::vector<bool>& active, Diffraction_Pattern_Type& pat,
                                   std::optional<float> vnorm, const Detector_Calibration_Type* calibration) {
  pat = Diffraction_Pattern_Type{};
  Clear_Instrument_Error();
  const std::vector<std::size_t> list = Active_List(numors, n, active);
  if (!Check_List(n, list)) return;
  const Powder_Numor_Type& first = numors[list[0]];
  // Reads a frame parameter as 0 when the frame or row does not exist. Row 1 is used as the
  // frame's monitor and row 2 as its angle.
  const auto frame_value = [](const Powder_Numor_Type& m, std::size_t f, std::size_t row) {
    return f < m.Step_Params.size() && row < m.Step_Params[f].size() ? m.Step_Params[f][row] : 0.0f;
  };
  const float vn = vnorm.value_or(frame_value(first, 0, 1));
  float total_time = 0.0f;
  for (const std::size_t k : list) total_time += numors[k].Time;
  const int32_t counters = numors.front().Num_Pixels;
  const auto position = [&](std::size_t d) {
    return d < calibration->det_position.size() ? calibration->det_position[d] : 0.0f;
  };
  // The curve of counter m of a numor: its angle and count in every frame.
  std::vector<std::vector<Curve>> curves;
  std::vector<std::size_t> used;
  for (const std::size_t k : list) {
    const Powder_Numor_Type& m = numors[k];
    // The smallest of the three sizes, so a header that promises more frames than were stored
    // cannot lead past the stored ones.
    const int32_t nf = std::min<int32_t>(m.Num_Frames, static_cast<int32_t>(std::min(m.Counts.size(), m.Step_Params.size())));
    bool zero_monitor = false;
    // Only the calibrated path divides by the frame monitor, so only then does a zero refuse the
    // numor. A missing monitor row also reads as 0, which is why the direct access to
    // Step_Params[fs][1] below finds its row.
    for (int32_t f = 0; f < nf && calibration != nullptr; ++f)
      zero_monitor = zero_monitor || frame_value(m, static_cast<std::size_t>(f), 1) == 0.0f;
    if (zero_monitor) {
      Refuse_Numor(m, "frame monitor");
      continue;
    }
    std::vector<Curve> c(static_cast<std::size_t>(std::max(counters, 0)));
    // Sized before the parallel loop, in which each frame writes only its own element fs of every
    // curve; growing the vectors there would be a data race.
    for (int32_t q = 0; q < counters; ++q) {
      c[static_cast<std::size_t>(q)].x.resize(static_cast<std::size_t>(nf));
      c[static_cast<std::size_t>(q)].y.resize(static_cast<std::size_t>(nf));
    }
    // The frames are scaled in parallel only with a calibration, as only then is there work to share.
#pragma omp parallel for schedule(static) if (calibration != nullptr)
    for (int32_t f = 0; f < nf; ++f) {
      const std::size_t fs = static_cast<std::size_t>(f);
      const float a = frame_value(m, fs, 2);
      for (int32_t q = 0; q < counters; ++q) {
        const std::size_t qs = static_cast<std::size_t>(q);
        // Without a calibration the counters stand 6 degrees apart towards lower angles: with a =
        // 120 counter 3 is at 102.
        float x = a - 6.0f * static_cast<float>(q);
        if (calibration != nullptr) x = a + position(0) + (q == 0 ? 0.0f : position(qs));
        float y = qs < m.Counts[fs].size() ? m.Counts[fs][qs] : 0.0f;
        if (calibration != nullptr) {
          const float e = Efficiency(*calibration, 0, qs);
          y = e != 0.0f ? y * vn / (e * m.Step_Params[fs][1]) : 0.0f;
        }
        c[qs].x[fs] = x;
        c[qs].y[fs] = y;
      }
    }
    curves.push_back(std::move(c));
    used.push_back(k);
  }
  // Counters whose flag (read from the last) is off, or whose efficiency is zero, are not used.
  const auto usable = [&](int32_t q) {
    if (calibration == nullptr) return true;
    return Point_Active(*calibration, 0, static_cast<std::size_t>(counters - 1 - q)) &&
           Efficiency(*calibration, 0, static_cast<std::size_t>(q)) != 0.0f;
  };
  float xmin = 1.0e10f, xmax = -1.0e-10f;
  for (auto& c : curves)
    for (int32_t q = 0; q < counters; ++q) {
      if (!usable(q)) continue;
      Curve& curve = c[static_cast<std::size_t>(q)];
      // Fitted only for usable counters. The summing loop applies the same test before it calls
      // Value, so an unfitted curve is not read.
      curve.Fit();
      if (curve.x.empty()) continue;
      xmin = std::min(xmin, curve.lo);
      xmax = std::max(xmax, curve.hi);
    }
  Pattern_Header(first, pat);
  pat.instr = "K3P";
  pat.monitor = vn;
  pat.count_time = total_time;
  // The grid takes the angular step of the first numor's scan: frames at 120.00 and 120.05 give
  // about 0.05. A step of zero is refused below because the grid divides by it.
  const float step = std::fabs(frame_value(first, 0, 2) - frame_value(first, 1, 2));
  if (first.Num_Frames < 2 || step == 0.0f) {
    Set_Instrument_Error(" Numor " + Six_Digits(first.Numor) + " has no step between its first two frames");
    return;
  }
  if (!Allocate_Grid(pat, xmin, xmax, step)) {
    Y_Limits(pat);
    return;
  }
  for (std::size_t i = 0; i < pat.x.size(); ++i) {
    const float x = pat.x[i];
    int32_t count = 0;
    for (auto& c : curves)
      for (int32_t q = 0; q < counters; ++q) {
        if (!usable(q)) continue;
        const Curve& curve = c[static_cast<std::size_t>(q)];
        const int32_t nf = static_cast<int32_t>(curve.x.size());
        const int32_t cell = Locate_In_Sorted(curve.x, nf, x);
        if (cell < 1 || cell > nf || !(curve.lo <= x && x <= curve.hi)) continue;
        const float v = curve.Value(x);
        const float w = calibration == nullptr ? 1.0f : 1.0f / std::fabs(Efficiency(*calibration, 0, static_cast<std::size_t>(q)));
        pat.y[i] += v;
        pat.sigma[i] += w * v;
        ++count;
      }
    pat.n_contrib[i] = count;
  }
  Average_Points(pat);
}

void Adding_Numors_Diffpattern(const std::vector<Powder_Numor_Type>& numors, int32_t n,
                               const std::vector<bool>& active, Diffraction_Pattern_Type& pat,
                               std::optional<float> vnorm, std::optional<int32_t> detector,
                               const Detector_Calibration_Type* calibration, bool use_cal_positions,
                               bool use_cal_order) {
  pat = Diffraction_Pattern_Type{};
  Clear_Instrument_Error();
  const std::vector<std::size_t> list = Active_List(numors, n, active);
  if (!Check_List(n, list)) return;
  const Powder_Numor_Type& first = numors[list.front()];
  const Powder_Numor_Type& last = numors[list.back()];
  // The match uses at most four characters, without regard to case or leading blanks: "  k8" gives
  // K8.
  const std::string key = Trim_Text(Upper_Case(Adjust_Left(first.Instrm)).substr(0, 4));
  if (key.empty()) {
    Set_Instrument_Error(" The Instrument name for the first active numor was empty!");
    return;
  }
  if (key == "K3R" || key == "K74") {
    Powder_Numor_Type sum;
    Adding_Numors_PSD_Numors(numors, n, active, sum, calibration);
    // Calibrated positions win when both options are set, and neither applies without a
    // calibration.
    const bool positions = calibration != nullptr && use_cal_positions;
    const bool order = calibration != nullptr && !use_cal_positions && use_cal_order;
    // This call does not clear the error state, so a refusal set by the summation just before is
    // still there for the caller.
    Numor_To_Diffpattern(sum, pat, vnorm, calibration, positions, order);
  } else if (key == "K3P") {
    ADDING_NUMORS_K3P_DIFFPATTERN(numors, n, active, pat, vnorm, calibration);
  } else if (key == "K8") {
    ADDING_NUMORS_K8_DIFFPATTERN(numors, n, active, pat, vnorm, detector, calibration);
  }
  // Names the first and last active numors in list order; inactive ones between them are not
  // mentioned.
  const std::string line = Fortran_Write("(a,i7,a,i7)", " Numors added from ", first.Numor, " to ", last.Numor);
  const std::string title = Trim_Text(pat.title) + " " + Trim_Text(line);
  // The range goes after the title, so with a long title it is the range that the cut shortens.
  pat.title = title.substr(0, std::min(title.size(), Pattern_Title_Length));
}

}  // namespace orvl
