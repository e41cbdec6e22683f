// 3-D stacked lines and surfaces, hidden parts removed by painting back to front.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "kit/presentation.hpp"

namespace kit::pg {

namespace {

// Projects data from a box of three axis ranges onto the page and paints it from the farthest
// piece to the nearest, so that nearer fills cover what lies behind. Project does the geometry for
// the box, the stacked lines and the surface, and its Depth gives the painting order. The three
// drawing functions first call Set_View_Units, which replaces the current units and clipping;
// these stay in force afterwards, so a caller can place more items with Project.
constexpr double Degree = 3.14159265358979323846 / 180.0;

// Maps a..b to -0.5..0.5, which centres the box on the origin: 1 in -2..2 gives 0.25. An axis of
// no width maps to its middle instead of dividing by zero.
double Unit(double v, double a, double b) { return b != a ? (v - a) / (b - a) - 0.5 : 0.0; }

/// A polyline through projected points, closed back to the first when asked.
void Draw_Projected(const std::vector<Projected_Type>& p, bool closed) {
  std::vector<double> x, y;
  for (const auto& q : p) {
    x.push_back(q.X);
    y.push_back(q.Y);
  }
  if (closed && !p.empty()) {
    x.push_back(x.front());
    y.push_back(y.front());
  }
  Polyline(x, y);
}

// The outline comes after the fill, or the fill would cover its inner half. The colour is left at
// whichever was set last, so callers set their own before drawing on.
void Fill_Polygon(const std::vector<Projected_Type>& p, int32_t fill, int32_t outline, bool with_outline) {
  std::vector<double> x, y;
  for (const auto& q : p) {
    x.push_back(q.X);
    y.push_back(q.Y);
  }
  Set_Fill(Fill_Kind::Solid);
  Set_Colour(fill);
  Polygon(x, y);
  if (with_outline) {
    Set_Colour(outline);
    Draw_Projected(p, true);
  }
}

void Set_View_Units() {
  Set_Units(-1.0, -1.0, 1.0, 1.0);
  Set_Clipping(false);
  Set_Line_Width(1.0);
  Set_Line_Style(Line_Style::Solid);
}

// Picks the nearest colour for a fraction, cut to 0..1. With 8 colours, 0.5 gives 3.5, which
// rounds to index 4.
int32_t Ramp(const std::vector<int32_t>& colours, double f) {
  if (colours.empty()) return 0;
  const double k = std::clamp(f, 0.0, 1.0) * static_cast<double>(colours.size() - 1);
  return colours[static_cast<size_t>(std::lround(k))];
}

}  // namespace

Projected_Type Project(const View_3d_Type& view, double x, double y, double z) {
  const double ux = Unit(x, view.X1, view.X2), uy = Unit(y, view.Y1, view.Y2), uz = Unit(z, view.Z1, view.Z2);
  const double a = view.Azimuth * Degree, e = view.Elevation * Degree;
  const double sx = ux * std::cos(a) - uy * std::sin(a);
  const double depth = ux * std::sin(a) + uy * std::cos(a);
  const double s = view.Scale;
  return {s * sx, s * (uz * std::cos(e) + depth * std::sin(e)), depth * std::cos(e) - uz * std::sin(e)};
}

double Filling_Scale(const View_3d_Type& view, double fill) {
  // The floor's diagonal, half of it sqrt(1/2), is the widest the cube turns to; upright
  // it stands half a unit above and below its centre, tipped it adds the diagonal's depth.
  const double e = view.Elevation * Degree, half_diagonal = std::sqrt(0.5);
  // At elevation 30 this is 0.433 + 0.354 = 0.787, more than the half diagonal of 0.707, so a fill
  // of 1 gives a scale of about 1.27.
  const double tall = 0.5 * std::fabs(std::cos(e)) + half_diagonal * std::fabs(std::sin(e));
  return std::clamp(fill, 0.0, 1.0) / std::max(half_diagonal, tall);
}

void Draw_Box_3d(const View_3d_Type& view) {
  Set_View_Units();
  Set_Colour(view.Colour);
  // The corners go round the floor, so edge k joins corners k and k + 1: edges 0 and 2 run along x
  // at Y1 and Y2, edges 1 and 3 along y at X2 and X1. The legend choices below rely on this
  // numbering.
  const double xs[4] = {view.X1, view.X2, view.X2, view.X1}, ys[4] = {view.Y1, view.Y1, view.Y2, view.Y2};
  std::vector<Projected_Type> floor;
  for (int32_t k = 0; k < 4; ++k) floor.push_back(Project(view, xs[k], ys[k], view.Z1));
  Draw_Projected(floor, true);
  // The upright edge stands on the farthest corner, behind the data.
  int32_t far = 0;
  for (int32_t k = 1; k < 4; ++k) {
    if (floor[k].Depth > floor[far].Depth) far = k;
  }
  const Projected_Type top = Project(view, xs[far], ys[far], view.Z2);
  Line(floor[far].X, floor[far].Y, top.X, top.Y);
  Text_Style_Type style = Current_Text_Style();
  style.Align = Text_Align::Centre;
  Set_Text_Style(style);
  // The x legend on the nearer of the two x edges, the y legend on the nearer y edge.
  const int32_t x_edge = Project(view, 0.5 * (view.X1 + view.X2), view.Y1, view.Z1).Depth <
                                 Project(view, 0.5 * (view.X1 + view.X2), view.Y2, view.Z1).Depth
                             ? 0 : 2;
  const int32_t y_edge = Project(view, view.X1, 0.5 * (view.Y1 + view.Y2), view.Z1).Depth <
                                 Project(view, view.X2, 0.5 * (view.Y1 + view.Y2), view.Z1).Depth
                             ? 3 : 1;
  auto legend = [&](int32_t edge, const std::string& text) {
    if (text.empty()) return;
    const Projected_Type& a = floor[edge];
    const Projected_Type& b = floor[(edge + 1) % 4];
    const double mx = 0.5 * (a.X + b.X), my = 0.5 * (a.Y + b.Y);
    if (!view.Legend_Outward) {
      Text(mx, my - view.Legend_Gap, text);
      return;
    }
    double cx = 0.0, cy = 0.0;
    for (const Projected_Type& p : floor) cx += 0.25 * p.X, cy += 0.25 * p.Y;
    // The direction from the middle of the floor through the middle of the edge, made one unit
    // long. Where the two coincide there is no direction, and the legend goes straight down.
    double ox = mx - cx, oy = my - cy;
    const double len = std::hypot(ox, oy);
    if (len > 0.0) ox /= len, oy /= len;
    else ox = 0.0, oy = -1.0;
    Text_Style_Type side = style;
    // Mostly sideways: the text starts at the gap and runs on outwards.
    if (std::fabs(ox) > std::fabs(oy)) side.Align = ox < 0.0 ? Text_Align::Right : Text_Align::Left;
    Set_Text_Style(side);
    Text(mx + view.Legend_Gap * ox, my + view.Legend_Gap * oy, text);
    // The next legend expects the centred style again.
    Set_Text_Style(style);
  };
  legend(x_edge, view.X_Legend);
  legend(y_edge, view.Y_Legend);
  if (!view.Z_Legend.empty()) Text(top.X, top.Y + 0.05, view.Z_Legend);
  Reset_Text_Style();
}

void Draw_Stacked_Lines(const View_3d_Type& view, const std::vector<Stacked_Line_Type>& lines) {
  Set_View_Units();
  std::vector<size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  // The middle of the line on the floor stands for the whole line; its heights play no part in the
  // order. An empty line still needs some depth, as it is skipped only after the sort.
  auto depth = [&](size_t k) {
    const auto& l = lines[k];
    const double xm = l.X.empty() ? view.X1 : 0.5 * (l.X.front() + l.X.back());
    return Project(view, xm, l.Y, view.Z1).Depth;
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth(a) > depth(b); });
  for (size_t k : order) {
    const auto& l = lines[k];
    const size_t n = std::min(l.X.size(), l.Z.size());
    if (n < 2) continue;
    // The curve closed down to the floor hides the curves behind it.
    std::vector<Projected_Type> p;
    // Values outside the z range are cut to it, so a curve stays within the box. std::clamp needs
    // Z1 not above Z2.
    for (size_t i = 0; i < n; ++i) p.push_back(Project(view, l.X[i], l.Y, std::clamp(l.Z[i], view.Z1, view.Z2)));
    std::vector<Projected_Type> area = p;
    // Down at the last point and back along the floor to the first, which closes the area under
    // the curve.
    area.push_back(Project(view, l.X[n - 1], l.Y, view.Z1));
    area.push_back(Project(view, l.X[0], l.Y, view.Z1));
    Fill_Polygon(area, view.Background, view.Background, false);
    Set_Colour(l.Colour);
    Draw_Projected(p, false);
  }
}

// Cell indices from farthest to nearest. A cell counts along x first, in rows of Nx - 1: with Nx =
// 6, cell 7 is i = 2, j = 1. Draw_Surface takes the index apart the same way. Cells of equal depth
// keep their index order, which makes the result repeatable.
std::vector<int32_t> Painting_Order(const View_3d_Type& view, const Grid_Type& grid) {
  std::vector<int32_t> order;
  if (grid.Nx < 2 || grid.Ny < 2) return order;
  std::vector<double> depth;
  const double dx = (grid.X2 - grid.X1) / (grid.Nx - 1), dy = (grid.Y2 - grid.Y1) / (grid.Ny - 1);
  for (int32_t j = 0; j + 1 < grid.Ny; ++j) {
    for (int32_t i = 0; i + 1 < grid.Nx; ++i) {
      order.push_back(j * (grid.Nx - 1) + i);
      // Depth of the cell's centre on the floor: the cells form a regular plan, so
      // their order by it is the painter's order for a surface over it.
      depth.push_back(Project(view, grid.X1 + (i + 0.5) * dx, grid.Y1 + (j + 0.5) * dy, view.Z1).Depth);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return depth[a] > depth[b]; });
  return order;
}

void Draw_Surface(const View_3d_Type& view, const Grid_Type& grid, Surface_Kind kind,
                  const std::vector<int32_t>& colours, const std::vector<double>& levels) {
  Set_View_Units();
  // A Z shorter than Nx * Ny would be read past its end below, so such a grid draws nothing.
  if (grid.Nx < 2 || grid.Ny < 2 || grid.Z.size() < static_cast<size_t>(grid.Nx) * grid.Ny) return;
  const double dx = (grid.X2 - grid.X1) / (grid.Nx - 1), dy = (grid.Y2 - grid.Y1) / (grid.Ny - 1);
  auto missing = [&](double z) { return !std::isfinite(z) || z == grid.No_Data; };
  for (int32_t cell : Painting_Order(view, grid)) {
    const int32_t i = cell % (grid.Nx - 1), j = cell / (grid.Nx - 1);
    // The corners go round the cell, as a polygon needs them, not row by row as the grid stores
    // them.
    const int32_t ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
    std::vector<Projected_Type> p;
    double mean = 0.0;
    bool skip = false;
    for (int32_t k = 0; k < 4; ++k) {
      const double z = grid.Z[static_cast<size_t>(cj[k]) * grid.Nx + ci[k]];
      // One missing corner drops the whole cell and leaves a hole, since neither its shape nor its
      // mean is known.
      if (missing(z)) skip = true;
      mean += 0.25 * z;
      p.push_back(Project(view, grid.X1 + ci[k] * dx, grid.Y1 + cj[k] * dy, std::clamp(z, view.Z1, view.Z2)));
    }
    if (skip) continue;
    const double f = view.Z2 != view.Z1 ? (mean - view.Z1) / (view.Z2 - view.Z1) : 0.5;
    switch (kind) {
      case Surface_Kind::Mesh: Fill_Polygon(p, view.Background, view.Colour, true); break;
      case Surface_Kind::Height_Colours: Fill_Polygon(p, Ramp(colours, f), view.Colour, true); break;
      case Surface_Kind::Smooth: Fill_Polygon(p, Ramp(colours, f), 0, false); break;
      case Surface_Kind::Contoured: {
        // The number of levels not above the mean, which needs ascending levels. With 0.2, 0.4,
        // 0.6, 0.8 a mean of 0.5 gives band 2. Colours repeat when there are fewer than bands.
        const size_t band = static_cast<size_t>(std::upper_bound(levels.begin(), levels.end(), mean) - levels.begin());
        Fill_Polygon(p, colours.empty() ? view.Background : colours[band % colours.size()], 0, false);
        // The cell's own pieces of the level lines, lifted to their level: only the levels
        // between its lowest and highest corner cross it.
        Grid_Type one{2, 2, 0, 1, 0, 1, {}, grid.No_Data};
        // Corners 3 and 2 change places, because the one-cell grid wants its upper row from left
        // to right.
        for (int32_t k : {0, 1, 3, 2}) one.Z.push_back(grid.Z[static_cast<size_t>(cj[k]) * grid.Nx + ci[k]]);
        const auto [lo, hi] = std::minmax_element(one.Z.begin(), one.Z.end());
        Set_Colour(view.Colour);
        for (double level : levels) {
          if (level < *lo || level > *hi) continue;
          for (const Path_Type& path : Contour_Lines(one, level)) {
            std::vector<double> x, y;
            for (const Point_Type& q : path) {
              // Paths in the one-cell grid run from 0 to 1, so i + q.X and j + q.Y count in steps
              // of the full grid. Drawing them right after the cell's fill lets nearer cells hide
              // them.
              const Projected_Type r = Project(view, grid.X1 + (i + q.X) * dx, grid.Y1 + (j + q.Y) * dy, level);
              x.push_back(r.X);
              y.push_back(r.Y);
            }
            Polyline(x, y);
          }
        }
        break;
      }
    }
  }
}

}  // namespace kit::pg
