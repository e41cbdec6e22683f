// plot_limits.hpp
// Plot limits of the main window: the data range of the loaded profiles, the visible
// window, the band under the curves that carries the rows of reflection marks of a
// refinement profile, the frame of the picture drawn last, the focus that fits the
// vertical window to the visible points, and the points of one excluded region.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

struct Zorvek_Type;

/// The limits and layout of the main picture; all start at 0 but the frame fractions
/// and the window units.
struct Plot_Limits_Type {
  float XminAll = 0.0f, XmaxAll = 0.0f, YminAll = 0.0f, YmaxAll = 0.0f;
  float XminPlot = 0.0f, XmaxPlot = 0.0f, YminPlot = 0.0f, YmaxPlot = 0.0f;
  float YminPRF = 0.0f;
  float HeightRefl = 0.0f;
  float YbaseRefl = 0.0f;
  float StepRefl = 0.0f;
  /// Upper and lower end of the marks of phase k (entry k - 1), as offsets from YbaseRefl.
  std::array<float, Max_Phases> ReflMarkTop{}, ReflMarkBottom{};
  int32_t NphasePRF = 0;
  int32_t ContourPattFirst = 0, ContourPattLast = 0;
  /// Limits of the picture drawn last, for turning pointer positions into user units.
  float FrameXmin = 0.0f, FrameXmax = 0.0f, FrameYmin = 0.0f, FrameYmax = 0.0f;
  /// Plot frame as fractions of the window: left, bottom, right, top.
  std::array<double, 4> PlotArea{0.15, 0.15, 0.85, 0.85};
  /// User units of the whole window: x1, x2, y1, y2.
  std::array<double, 4> WinUnits{0.0, 1200.0, 0.0, 800.0};
  std::vector<float> ExclPtsX, ExclPtsY;
};

/// Largest finite single-precision magnitude: the range of no profile at all.
inline constexpr float Huge_Limit = 3.4028235e38f;

/// Abscissa part of the full-range rule: XminAll, XmaxAll, XminPlot, XmaxPlot.
void Calc_Profiles_Range(Zorvek_Type& z);
/// Smallest and largest abscissa with the excluded regions at the profiles' sides
/// removed; `empty` when the largest is not above the smallest. Changes nothing.
void Calc_Profiles_Range_Excl(Zorvek_Type& z, float& lo, float& hi, bool& empty);
/// The full-range rule for a new set of profiles: data range, window, the band of the
/// reflection rows and the contour range (not the PRF step, which the redraw adds).
void Full_Range_Rule(Zorvek_Type& z);
/// Rows of reflection marks of `NphasePRF` phases in a band of height `height`.
void Layout_Reflection_Rows(Plot_Limits_Type& limits, float height);
/// True when an axis from `lo` to `hi` can be drawn: both within single precision, `hi`
/// above `lo` by a width that single precision resolves, and tick labels that all read
/// differently.
bool Axis_Range_Drawable(double lo, double hi);
/// Fits YminPlot and YmaxPlot to the points inside the present abscissa window.
void Focus_All_Profiles(Zorvek_Type& z);

/// Indices (from 1) of the first and last point of `pat` within [lo, hi], when the region
/// is not inverted, meets the view lo_view..hi_view and the data, and spans 2 points or more.
std::optional<std::pair<int32_t, int32_t>> Excluded_Point_Range(const orvl::Diffraction_Pattern_Type& pat, float lo,
                                                                float hi, float lo_view, float hi_view);
/// Fills ExclPtsX and ExclPtsY with the points of excluded region j (from 1) of `info`;
/// `nothing` when there is none to draw.
void Extract_Excluded_Points(const orvl::Diffraction_Pattern_Type& pat, const Profile_Info_Type& info, int32_t j,
                             float lo_view, float hi_view, bool& nothing, Plot_Limits_Type& limits);

}  // namespace zv
