// views.cpp
// The intensity grid of the loaded profiles and the contour, stacked 3-D and surface
// pictures of the main window.
#include "programs/zorvek/engine/views.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/graphics.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

const char* const Intensity_Title = "Intensity (arb. units)";

/// Temperatures that fall or rise from the second profile on (the first step may be equal).
bool Monotonic_Temperatures(Profile_Store_Type& s) {
  const int32_t n = s.N_Profiles;
  if (n < 3) return true;
  // The first step fixes the direction, and an equal one counts as falling: 300, 300, 290 passes,
  // 300, 300, 310 does not.
  const bool falling = Slot_Pattern(s, 2).tsamp <= Slot_Pattern(s, 1).tsamp;
  for (int32_t k = 2; k < n; ++k) {
    const float a = Slot_Pattern(s, k).tsamp, b = Slot_Pattern(s, k + 1).tsamp;
    // Written as a negated comparison so that a temperature that is not a number also ends the
    // test with false.
    if (falling ? !(b < a) : !(b > a)) return false;
  }
  return true;
}

// The number of points that can be read from both arrays; a declared count that is negative or
// larger than the arrays does no harm to the loops built on it.
std::size_t Points(const orvl::Diffraction_Pattern_Type& p) {
  return std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
}

/// Where each of n targets spread evenly over lo..hi falls on `axis` (ascending or
/// descending): the node k before it and the fraction f to node k + 1, exact at the nodes.
/// One walk along the axis serves all targets.
std::vector<std::pair<std::size_t, double>> Even_Places(const std::vector<float>& axis, double lo, double hi, int32_t n) {
  std::vector<std::pair<std::size_t, double>> places(static_cast<std::size_t>(n), {0, 0.0});
  const std::size_t m = axis.size();
  if (m < 2) return places;
  const bool up = axis.back() >= axis.front();
  // Walk in rising values: the axis read forwards when it rises, backwards when it falls.
  auto at = [&](std::size_t r) { return static_cast<double>(axis[up ? r : m - 1 - r]); };
  // r is kept from one target to the next, which is correct only because the targets rise; lo must
  // therefore not exceed hi.
  std::size_t r = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double t = n > 1 ? lo + (hi - lo) * i / (n - 1) : lo;
    while (r + 2 < m && at(r + 1) <= t) ++r;
    const double a = at(r), b = at(r + 1);
    // Two equal nodes give fraction 0 instead of a division by zero. For the axis 10, 20, 40 and
    // three targets, the middle one is 25 and gives node 1 with f = 0.25; for 40, 20, 10 it
    // becomes node 0 with 0.75.
    const double f = b != a ? std::clamp((t - a) / (b - a), 0.0, 1.0) : 0.0;
    // Back to the axis's own order: node k and the fraction towards k + 1.
    places[static_cast<std::size_t>(i)] = up ? std::pair{r, f} : std::pair{m - 2 - r, 1.0 - f};
  }
  return places;
}

}  // namespace

// Makes both drawn grids from GridX, GridY and GridZ, first spreading the values evenly along each
// axis and then thinning the columns for the surface. It has to run again whenever one of those
// three changes.
void Build_Drawn_Grids(Views_State_Type& v) {
  kit::pg::Grid_Type& g = v.Regular;
  // Both results are emptied before the size test, so a grid that is too small or does not fit its
  // axes leaves no older picture data behind.
  g = kit::pg::Grid_Type{};
  v.Surface = kit::pg::Grid_Type{};
  const int32_t nx = Grid_Nx(v), ny = Grid_Ny(v);
  if (nx < 2 || ny < 2 || v.GridZ.size() != static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny)) return;
  // The extremes are searched for rather than read from the ends, since a temperature axis may
  // fall from row to row.
  const auto [xlo, xhi] = std::minmax_element(v.GridX.begin(), v.GridX.end());
  const auto [ylo, yhi] = std::minmax_element(v.GridY.begin(), v.GridY.end());
  g.Nx = nx, g.Ny = ny;
  g.X1 = *xlo, g.X2 = *xhi, g.Y1 = *ylo, g.Y2 = *yhi;
  const auto columns = Even_Places(v.GridX, g.X1, g.X2, nx);
  const auto rows = Even_Places(v.GridY, g.Y1, g.Y2, ny);
  // The interpolation takes two passes: along the abscissa within each measured row, then between
  // those rows. This array holds the result of the first pass, still at the original row
  // positions.
  std::vector<double> across(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (std::size_t j = 0; j < static_cast<std::size_t>(ny); ++j)
    for (std::size_t i = 0; i < static_cast<std::size_t>(nx); ++i) {
      const auto [k, f] = columns[i];
      const float* row = v.GridZ.data() + j * static_cast<std::size_t>(nx);
      // At f = 0 the next node is left out altogether, because zero times an infinite value would
      // turn an exact hit into not-a-number.
      across[j * nx + i] = (1.0 - f) * row[k] + (f > 0.0 ? f * row[k + 1] : 0.0);
    }
  g.Z.resize(across.size());
  for (std::size_t j = 0; j < static_cast<std::size_t>(ny); ++j) {
    const auto [k, f] = rows[j];
    for (std::size_t i = 0; i < static_cast<std::size_t>(nx); ++i)
      g.Z[j * nx + i] = (1.0 - f) * across[k * nx + i] + (f > 0.0 ? f * across[(k + 1) * nx + i] : 0.0);
  }
  // The surface: columns beyond what its picture can tell apart are taken in blocks, each
  // the highest of its block, so that every peak keeps its height.
  const int32_t block = (nx + Surface_Columns - 1) / Surface_Columns;
  if (block <= 1) {
    v.Surface = g;
    return;
  }
  kit::pg::Grid_Type& s = v.Surface;
  // The copy brings over the limits and the row count; only the column count and the values are
  // replaced after it.
  s = g;
  s.Nx = (nx + block - 1) / block;
  // Starting from minus infinity lets the first value of a block win even when it is negative.
  s.Z.assign(static_cast<std::size_t>(s.Nx) * static_cast<std::size_t>(ny), -std::numeric_limits<double>::infinity());
  for (std::size_t j = 0; j < static_cast<std::size_t>(ny); ++j)
    for (std::size_t i = 0; i < static_cast<std::size_t>(nx); ++i) {
      double& z = s.Z[j * static_cast<std::size_t>(s.Nx) + i / static_cast<std::size_t>(block)];
      z = std::max(z, g.Z[j * nx + i]);
    }
}

namespace {

// Takes both abscissa limits first and then both ordinate limits, whereas Set_Units wants them
// corner by corner.
void Plot_Area(const Zorvek_Type& z, double x1, double x2, double y1, double y2) {
  const auto& a = z.Limits.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(x1, y1, x2, y2);
}

/// A title at the top of the window placed by code 2, 3, 4 (left, centre, right).
void Top_Title(const Zorvek_Type& z, int32_t code, int32_t colour, kit::Text_Style_Type style, const std::string& text) {
  const auto& u = z.Limits.WinUnits;
  Whole_Window_Units(z);
  // Centre is also the result for codes other than 2 and 4. Positions are fractions of u[1] and
  // u[3], so they rest on window units that begin at 0.
  double x = 0.5 * u[1];
  style.Align = kit::Text_Align::Centre;
  if (code == 2) {
    x = 0.15 * u[1];
    style.Align = kit::Text_Align::Left;
  } else if (code == 4) {
    x = 0.85 * u[1];
    style.Align = kit::Text_Align::Right;
  }
  kit::Set_Colour(colour);
  kit::Set_Text_Style(style);
  kit::Text(x, 0.89 * u[3], text);
  kit::Reset_Text_Style();
}

/// Ticks with numbers along a projected 3-D edge from (x1,y1,z1) to (x2,y2,z2) of `view`,
/// over the values lo..hi of that edge's axis.
void Edge_Numbers(const kit::pg::View_3d_Type& view, double lo, double hi, const std::array<double, 3>& from,
                  const std::array<double, 3>& to, double dx, double dy, kit::Text_Align align) {
  // Only the alignment is changed here; font and size come from the style in force, which the
  // caller must set beforehand.
  kit::Text_Style_Type style = kit::Current_Text_Style();
  style.Align = align;
  kit::Set_Text_Style(style);
  const kit::pg::Ticks_Type t = kit::pg::Nice_Ticks(lo, hi, 5);
  for (double value : t.Values) {
    const double f = hi != lo ? (value - lo) / (hi - lo) : 0.0;
    // Ticks beyond the edge are dropped, while the small margin keeps one that lies on an end but
    // misses it by rounding. On an axis from 10 to 50 the value 20 has f = 0.25 and stands a
    // quarter along the edge.
    if (f < -1e-9 || f > 1.0 + 1e-9) continue;
    const kit::pg::Projected_Type p = kit::pg::Project(view, from[0] + f * (to[0] - from[0]),
                                                       from[1] + f * (to[1] - from[1]), from[2] + f * (to[2] - from[2]));
    // The tick is drawn along the first 0.3 of the way to its number, so both lean away from the
    // edge in the same direction.
    kit::Line(p.X, p.Y, p.X + 0.3 * dx, p.Y + 0.3 * dy);
    kit::Text(p.X + dx, p.Y + dy, kit::pg::Tick_Label(value, t.Decimals));
  }
}

/// The numbered edges of a 3-D box: the abscissa along its near floor edge, the second axis
/// along the other near floor edge, the intensities up the vertical edge at the far corner.
void Number_Box_3d(const kit::pg::View_3d_Type& v) {
  // A smaller depth is nearer to the viewer. Comparing the middles of two opposite floor edges
  // finds the near one for any rotation, so the numbers change sides as the box turns.
  const bool front_low = kit::pg::Project(v, 0.5 * (v.X1 + v.X2), v.Y1, v.Z1).Depth <
                         kit::pg::Project(v, 0.5 * (v.X1 + v.X2), v.Y2, v.Z1).Depth;
  const double ye = front_low ? v.Y1 : v.Y2;
  const bool left_low = kit::pg::Project(v, v.X1, 0.5 * (v.Y1 + v.Y2), v.Z1).Depth <
                        kit::pg::Project(v, v.X2, 0.5 * (v.Y1 + v.Y2), v.Z1).Depth;
  const double xe = left_low ? v.X1 : v.X2;
  Edge_Numbers(v, v.X1, v.X2, {v.X1, ye, v.Z1}, {v.X2, ye, v.Z1}, 0.0, -0.05, kit::Text_Align::Centre);
  // The numbers go outwards from the box: to the left of a near edge at X1, to the right of one at
  // X2, with the alignment to match.
  Edge_Numbers(v, v.Y1, v.Y2, {xe, v.Y1, v.Z1}, {xe, v.Y2, v.Z1}, left_low ? -0.03 : 0.03, -0.02,
               left_low ? kit::Text_Align::Right : kit::Text_Align::Left);
  // The vertical edge at the corner farthest from the viewer, found as the box finds it:
  // the floor's corners in their order round it, the first of equal depths.
  const double xs[4] = {v.X1, v.X2, v.X2, v.X1}, ys[4] = {v.Y1, v.Y1, v.Y2, v.Y2};
  double far_x = xs[0], far_y = ys[0], depth = kit::pg::Project(v, xs[0], ys[0], v.Z1).Depth;
  for (int32_t k = 1; k < 4; ++k) {
    const double d = kit::pg::Project(v, xs[k], ys[k], v.Z1).Depth;
    if (d > depth) depth = d, far_x = xs[k], far_y = ys[k];
  }
  Edge_Numbers(v, v.Z1, v.Z2, {far_x, far_y, v.Z1}, {far_x, far_y, v.Z2}, -0.03, -0.01, kit::Text_Align::Right);
}

/// The box drawn as large as the plot area holds it with its numbers and legends round
/// it, whatever way it is turned; each floor legend one line below the numbers of its edge.
void Fill_The_Frame(kit::pg::View_3d_Type& view) {
  // The scale is worked out from the view as it stands, so the angles and the box limits have to
  // be filled in before this call.
  view.Scale = kit::pg::Filling_Scale(view, 0.74);
  view.Legend_Gap = 0.2;
  view.Legend_Outward = true;
}

/// Fixed text settings of the 3-D pictures (fractions of the plot area).
kit::Text_Style_Type Fixed_Style(int32_t font, double width, double height) {
  kit::Text_Style_Type s;
  s.Font = font;
  s.Width = width;
  s.Height = height;
  return s;
}

}  // namespace

int32_t Grid_Nx(const Views_State_Type& v) { return static_cast<int32_t>(v.GridX.size()); }
int32_t Grid_Ny(const Views_State_Type& v) { return static_cast<int32_t>(v.GridY.size()); }
// Column i and row j count from 1 while the storage is row after row from 0: with 100 columns, i =
// 3 and j = 2 read element 102. An index past the end of the data throws.
float Grid_Z(const Views_State_Type& v, int32_t i, int32_t j) {
  return v.GridZ.at(static_cast<std::size_t>(j - 1) * v.GridX.size() + static_cast<std::size_t>(i - 1));
}

void Prepare_Profiles_Grid(Zorvek_Type& z, float xlow, float xhigh, int32_t first, int32_t last, bool& err,
                           std::string& errmsg, bool log) {
  // The failure flag stands until the last line, so every early return reports an error. All
  // checks come before the first write to z.Views, and a refused request therefore leaves the
  // previous grid whole.
  err = true;
  Profile_Store_Type& s = z.Store;
  const std::string space = orvl::Trim_Text(z.Plot.xspace);
  if (space != "2theta" && space != "TOF" && space != "mono" && space != "Distance" && space != "Lambda") {
    errmsg = "Graphic type not permitted in present xspace";
    return;
  }
  const int32_t n = s.N_Profiles;
  // One abscissa serves all rows, so the patterns must agree in length and then in each value.
  // Comparing neighbours is enough, as equality carries on from one to the next.
  for (int32_t k = 1; k < n; ++k)
    if (Points(Slot_Pattern(s, k)) != Points(Slot_Pattern(s, k + 1))) {
      errmsg = "X Size mismatch data";
      return;
    }
  for (int32_t k = 1; k < n; ++k) {
    const auto& a = Slot_Pattern(s, k).x;
    const auto& b = Slot_Pattern(s, k + 1).x;
    for (std::size_t i = 0; i < Points(Slot_Pattern(s, k)); ++i)
      if (!(a[i] == b[i])) {  // a not-a-number abscissa is unequal too
        errmsg = "X-values of different patterns are not equal ";
        return;
      }
  }
  // Rows outside the loaded profiles are none of them.
  first = std::max(first, 1);
  last = std::min(last, n);
  const int32_t ny = last - first + 1;
  // This also rejects an empty store, so slot 1 can be read below.
  if (ny < 4) {
    errmsg = "Data points along Y < 4";
    return;
  }
  const orvl::Diffraction_Pattern_Type& p1 = Slot_Pattern(s, 1);
  const int32_t np = static_cast<int32_t>(Points(p1));
  // The starting values are crossed on purpose: when no point lies above xlow or none below xhigh,
  // the count comes out at 1 or less and fails the test. Both limits are exclusive: for abscissae
  // 10, 11, ... 30 with limits 12 and 25, i1 = 4 and i2 = 15 keep the 12 points from 13 to 24.
  int32_t i1 = np, i2 = 1;
  for (int32_t i = 1; i <= np; ++i)
    if (p1.x[static_cast<std::size_t>(i - 1)] > xlow) {
      i1 = i;
      break;
    }
  for (int32_t i = np; i >= 1; --i)
    if (p1.x[static_cast<std::size_t>(i - 1)] < xhigh) {
      i2 = i;
      break;
    }
  const int32_t nx = i2 - i1 + 1;
  if (nx < 10) {
    errmsg = "Data points along X < 10";
    return;
  }
  Views_State_Type& v = z.Views;
  v.GridX.assign(p1.x.begin() + (i1 - 1), p1.x.begin() + i2);
  v.GridY.assign(static_cast<std::size_t>(ny), 0.0f);
  // Decided on all loaded profiles, not just the chosen rows; one temperature out of order makes
  // the whole axis fall back to pattern numbers.
  const bool temperature = Monotonic_Temperatures(s);
  for (int32_t j = 1; j <= ny; ++j)
    v.GridY[static_cast<std::size_t>(j - 1)] =
        temperature ? Slot_Pattern(s, first + j - 1).tsamp : static_cast<float>(first + j - 1);
  // plot_graph2dcontour looks for "Patt" in this title to choose its axis label, so the wording
  // matters there.
  v.GridYTitle = temperature ? "Temperature" : "Pattern";
  v.GridZ.resize(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (int32_t j = 1; j <= ny; ++j) {
    const auto& y = Slot_Pattern(s, first + j - 1).y;
    std::copy(y.begin() + (i1 - 1), y.begin() + i2, v.GridZ.begin() + static_cast<std::ptrdiff_t>(j - 1) * nx);
  }
  // Values below 1 are raised to 1 first and so become 0, which keeps zero and negative
  // intensities out of the logarithm.
  if (log)
    for (float& g : v.GridZ) g = std::log(std::max(g, 1.0f));
  const Preferences_Type& pr = z.Plot.Prefs;
  // Applied after the logarithm, so in a logarithmic picture the saturation value is compared with
  // logarithms and not with intensities.
  if (pr.Saturation_Apply)
    for (float& g : v.GridZ) g = std::min(g, pr.Saturation_Value);
  // Must follow the logarithm and the saturation, because both drawn grids are computed from the
  // final GridZ.
  Build_Drawn_Grids(v);
  errmsg.clear();
  err = false;
}

// The preferences are not constant here: the default case writes the corrected level and colour
// counts back into them.
kit::pg::Contour_Style_Type Contour_Style(Preferences_Type& pr, double zmin, double zmax) {
  kit::pg::Contour_Style_Type st;
  const double dz = zmax - zmin;
  // Gives the m - 1 limits that cut the range into m equal bands, leaving out both ends: 0 to 100
  // with m = 4 gives 25, 50 and 75.
  auto levels = [&](int32_t m) {
    std::vector<double> l;
    for (int32_t k = 1; k < m; ++k) l.push_back(zmin + k * dz / m);
    return l;
  };
  switch (pr.Contour_Type) {
    case 1:
    case 2:
      st.Lines = true;
      st.Fine = pr.Contour_Type == 1;
      st.Levels = levels(10);
      // All nine lines start black; the two preference colours then go to the lowest line and the
      // one above it.
      st.Colours.assign(st.Levels.size(), RGB(0, 0, 0));
      st.Colours[0] = pr.Contour_MinZColour;
      if (st.Colours.size() > 1) st.Colours[1] = pr.Contour_MaxZColour;
      break;
    case 3:
    case 4:
      st.Filled = true;
      st.Lines = false;
      st.Granulated = pr.Contour_Type == 3;
      // A single level halfway up splits the picture into two bands, one for each colour.
      st.Levels = levels(2);
      st.Colours = {pr.Contour_MinZColour, pr.Contour_MaxZColour};
      break;
    default: {
      pr.Contour_Levels = std::clamp(pr.Contour_Levels, 3, 50);
      // Held to 4 to 20 and then rounded down to a multiple of 4, so 10 becomes 8. The palette
      // must have at least that many entries for the copy below.
      pr.Contour_NColours = std::clamp(pr.Contour_NColours, 4, 20) / 4 * 4;
      const int32_t m = pr.Contour_NColours;
      st.Filled = true;
      st.Lines = false;
      st.Granulated = true;
      // Class k runs up to zmin + k (zmax - zmin) / m: m - 1 inner limits make m bands.
      st.Levels = levels(m);
      st.Colours.assign(pr.Contour_Palette.begin(), pr.Contour_Palette.begin() + m);
      for (int32_t k = 1; k <= m; ++k)
        st.Key_Labels.push_back(k == 1 ? "1 Min" : k == m ? std::to_string(m) + " Max" : std::to_string(k));
      break;
    }
  }
  return st;
}

// Type 2 has no case of its own: it is drawn as height colours, and Surface_Colours makes it
// uniform by handing over one colour.
kit::pg::Surface_Kind Surface_Kind_Of(int32_t surf_type) {
  switch (surf_type) {
    case 1: return kit::pg::Surface_Kind::Contoured;
    case 4: return kit::pg::Surface_Kind::Smooth;
    default: return kit::pg::Surface_Kind::Height_Colours;
  }
}

std::vector<int32_t> Surface_Colours(const Preferences_Type& pr, int32_t surf_type) {
  if (surf_type == 2) return {pr.Surf_MinZColour};  // uniform colour
  std::vector<int32_t> ramp;
  const int32_t a = pr.Surf_MinZColour, b = pr.Surf_MaxZColour;
  constexpr int32_t steps = 16;
  for (int32_t k = 0; k < steps; ++k) {
    // Blends one colour byte at the given shift, since mixing the packed numbers as a whole would
    // carry over between channels. Dividing by steps - 1 makes the first and last entries the
    // exact preference colours; a channel from 0 to 255 is 85 at k = 5.
    auto mix = [&](int32_t shift) {
      const int32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
      return static_cast<int32_t>(std::lround(ca + (cb - ca) * static_cast<double>(k) / (steps - 1))) << shift;
    };
    ramp.push_back(mix(0) | mix(8) | mix(16));
  }
  return ramp;
}

// Draws the grid that Prepare_Profiles_Grid left in z.Views and does not build it. The limits and
// rows passed in are only recorded; the axes take their extent from the grid itself.
void plot_graph2dcontour(Zorvek_Type& z, float xlow, float xhigh, int32_t first, int32_t last) {
  Plot_Limits_Type& l = z.Limits;
  Views_State_Type& v = z.Views;
  Preferences_Type& pr = z.Plot.Prefs;
  l.FrameXmin = xlow;
  l.FrameXmax = xhigh;
  v.ContourDrawnFirst = first;
  v.ContourDrawnLast = last;
  Begin_Main_Picture(z);
  const auto& u = l.WinUnits;
  const auto& a = l.PlotArea;
  kit::Clear_Target(pr.Contour_BackColour);
  kit::Set_Colour(pr.Contour_ForeColour);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Rectangle(a[0] * u[1], a[1] * u[3], a[2] * u[1], a[3] * u[3]);
  const kit::pg::Grid_Type& g = v.Regular;
  // Without a usable grid the background, the titles and the frame are still drawn, and the
  // ordinate limits of the frame keep their former values.
  if (g.Nx >= 2) {
    l.FrameYmin = static_cast<float>(g.Y1);
    l.FrameYmax = static_cast<float>(g.Y2);
    const auto [zlo, zhi] = std::minmax_element(v.GridZ.begin(), v.GridZ.end());
    const kit::pg::Contour_Style_Type st = Contour_Style(pr, *zlo, *zhi);
    Plot_Area(z, g.X1, g.X2, g.Y1, g.Y2);
    kit::pg::Draw_Contours(g, st);
    // The key and the axis numbers may lie outside the plot area, so clipping ends once the
    // contours are done.
    kit::Set_Clipping(false);
    if (!st.Key_Labels.empty()) {
      kit::pg::Frame_Type f;
      f.X1 = a[0], f.Y1 = a[1], f.X2 = a[2], f.Y2 = a[3];
      f.Xmin = g.X1, f.Xmax = g.X2, f.Ymin = g.Y1, f.Ymax = g.Y2;
      f.Colour = pr.Scale_Colour[1];
      f.Number_Style = Preference_Text_Style(pr.Scale_Font[1], pr.Scale_Style[1], pr.Scale_Size[1]);
      f.Number_Style.Width = 0.8 * pr.Scale_Size[1] / 1000.0;
      f.Number_Style.Height = 1.6 * pr.Scale_Size[1] / 1000.0;
      kit::Set_Colour(pr.Scale_Colour[1]);
      kit::pg::Draw_Contour_Key(f, st);
    }
    Draw_Graduated_Axis(z, g.X1, g.X2, g.Y1, g.Y2, false);
    Draw_Graduated_Axis(z, g.X1, g.X2, g.Y1, g.Y2, true);
  }
  Whole_Window_Units(z);
  // Code 1 switches a title or an axis label off; the same test guards the two labels below.
  if (pr.Text_Position[0] != 1) {
    std::string title = orvl::Trim_Text(pr.Contour_Title);
    if (orvl::Trim_Text(z.Plot.PlotMode) == "graph2dcontour_log") title += " (Log-Scale)";
    Top_Title(z, pr.Text_Position[0], pr.Text_Colour[0],
              Preference_Text_Style(pr.Text_Font[0], pr.Text_Style[0], pr.Text_Size[0]), title);
  }
  if (pr.Text_Position[1] != 1)
    Draw_Axis_Label(z, false, pr.Text_Position[1], pr.Text_Colour[1],
                    Preference_Text_Style(pr.Text_Font[1], pr.Text_Style[1], pr.Text_Size[1]),
                    orvl::Trim_Text(z.Plot.xlegend));
  if (pr.Text_Position[2] != 1)
    Draw_Axis_Label(z, true, pr.Text_Position[2], pr.Text_Colour[2],
                    Preference_Text_Style(pr.Text_Font[2], pr.Text_Style[2], pr.Text_Size[2]),
                    v.GridYTitle.find("Patt") != std::string::npos ? "Pattern" : "Temperature");
  // The frame comes last so that the contour fill cannot cover the inner half of its thick line.
  Whole_Window_Units(z);
  kit::Set_Colour(RGB(0, 0, 0));
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Set_Line_Width(2.0);
  kit::Rectangle(a[0] * u[1], a[1] * u[3], a[2] * u[1], a[3] * u[3]);
  kit::Set_Line_Width(1.0);
  End_Main_Picture(z);
}

void plot_graph3d(Zorvek_Type& z, int32_t n, float xlow, float xhigh, float zlow, float zhigh, float rotation,
                  float elevation) {
  const Preferences_Type& pr = z.Plot.Prefs;
  Profile_Store_Type& s = z.Store;
  n = std::clamp(n, 0, s.N_Profiles);
  ++z.Views.Pictures_3D;
  Begin_Main_Picture(z);
  kit::Clear_Target(pr.Graph3D_BackColour);
  // All curves use the shortest pattern's point count, which keeps the shared index i valid in
  // each of them. With no profiles it is 0, and only the empty box is drawn.
  std::size_t np = n > 0 ? std::numeric_limits<std::size_t>::max() : 0;
  for (int32_t p = 1; p <= n; ++p) np = std::min(np, Points(Slot_Pattern(s, p)));
  kit::pg::View_3d_Type view;
  view.Azimuth = rotation;
  view.Elevation = elevation;
  // Limits that are equal or reversed are replaced by a span of 1, so that the box never has zero
  // width; the intensity limits are treated likewise.
  view.X1 = xlow, view.X2 = xhigh > xlow ? xhigh : xlow + 1.0;
  // Profile p stands at p - 1, so five profiles run from 0 to 4; a single one still gets a box one
  // unit deep.
  view.Y1 = 0.0, view.Y2 = std::max(n - 1, 1);
  view.Z1 = zlow, view.Z2 = zhigh > zlow ? zhigh : zlow + 1.0;
  view.Colour = RGB(0, 0, 0);
  view.Background = pr.Graph3D_BackColour;
  view.X_Legend = orvl::Trim_Text(z.Plot.xlegend);
  view.Y_Legend = "Patterns";
  view.Z_Legend = Intensity_Title;
  Fill_The_Frame(view);
  const auto& a = z.Limits.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Text_Style(Fixed_Style(101, 0.01333, 0.04));
  // The box goes first, the curves over it, and the numbers last so that no curve hides them.
  kit::pg::Draw_Box_3d(view);
  std::vector<kit::pg::Stacked_Line_Type> lines;
  for (int32_t p = 1; p <= n; ++p) {
    const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, p);
    kit::pg::Stacked_Line_Type line;
    // The curve within the box: its points between the abscissa limits.
    for (std::size_t i = 0; i < np; ++i)
      if (pat.x[i] >= view.X1 && pat.x[i] <= view.X2) {
        line.X.push_back(pat.x[i]);
        line.Z.push_back(pat.y[i]);
      }
    line.Y = p - 1;
    line.Colour = Profile_Style(z, p).line_colour;
    lines.push_back(std::move(line));
  }
  kit::pg::Draw_Stacked_Lines(view, lines);
  kit::Set_Colour(RGB(0, 0, 0));
  kit::Set_Text_Style(Fixed_Style(101, 0.01333, 0.04));
  Number_Box_3d(view);
  kit::Reset_Text_Style();
  Whole_Window_Units(z);
  Top_Title(z, 3, RGB(0, 0, 0), Fixed_Style(101, 0.01333, 0.04), orvl::Trim_Text(pr.Graph3D_Title));
  End_Main_Picture(z);
}

void plot_graph3dsurf(Zorvek_Type& z, float rotation, float elevation) {
  const Preferences_Type& pr = z.Plot.Prefs;
  const Views_State_Type& v = z.Views;
  ++z.Views.Pictures_3D;
  Begin_Main_Picture(z);
  kit::Clear_Target(pr.Surf_BackColour);
  // Uses the thinned grid with the highest value of each block, while the height range below comes
  // from the full GridZ.
  const kit::pg::Grid_Type& g = v.Surface;
  if (g.Nx >= 2) {
    const auto [zlo, zhi] = std::minmax_element(v.GridZ.begin(), v.GridZ.end());
    kit::pg::View_3d_Type view;
    view.Azimuth = rotation;
    view.Elevation = elevation;
    view.X1 = g.X1, view.X2 = g.X2, view.Y1 = g.Y1, view.Y2 = g.Y2;
    view.Z1 = *zlo, view.Z2 = *zhi > *zlo ? *zhi : *zlo + 1.0;
    view.Colour = pr.Surf_LatticeColour;
    view.Background = pr.Surf_BackColour;
    view.X_Legend = orvl::Trim_Text(z.Plot.xlegend);
    view.Y_Legend = orvl::Trim_Text(v.GridYTitle);
    view.Z_Legend = Intensity_Title;
    Fill_The_Frame(view);
    const auto& a = z.Limits.PlotArea;
    kit::Set_Area(a[0], a[1], a[2], a[3]);
    std::vector<double> levels;
    // Nine levels at the tenths of the height range, both ends left out.
    for (int32_t k = 1; k < 10; ++k) levels.push_back(view.Z1 + k * (view.Z2 - view.Z1) / 10.0);
    kit::pg::Draw_Surface(view, g, Surface_Kind_Of(pr.Surf_Type), Surface_Colours(pr, pr.Surf_Type), levels);
    // The box is drawn over the surface in two passes that share one geometry: black edges without
    // legends, then the same box again with the legends put back.
    kit::pg::View_3d_Type box = view;
    box.Colour = RGB(0, 0, 0);
    box.X_Legend = box.Y_Legend = box.Z_Legend = "";
    kit::Set_Text_Style(Fixed_Style(101, 0.02, 0.04));
    kit::pg::Draw_Box_3d(box);
    kit::Set_Colour(RGB(0, 0, 0));
    kit::Set_Text_Style(Fixed_Style(101, 0.02, 0.04));
    kit::pg::View_3d_Type titles = box;
    titles.X_Legend = view.X_Legend, titles.Y_Legend = view.Y_Legend, titles.Z_Legend = view.Z_Legend;
    kit::pg::Draw_Box_3d(titles);
    // Set after both box passes, so that the blue and the smaller size apply to the edge numbers
    // alone.
    kit::Set_Colour(RGB(0, 0, 255));
    kit::Set_Text_Style(Fixed_Style(101, 0.015, 0.03));
    Number_Box_3d(view);
    kit::Reset_Text_Style();
  }
  Whole_Window_Units(z);
  // Font 103: "Times Roman", the third font of the preferences.
  Top_Title(z, 3, RGB(0, 0, 255), Fixed_Style(103, 0.02, 0.04), orvl::Trim_Text(pr.Surf_Title));
  End_Main_Picture(z);
}

}  // namespace zv
