// Contour lines and filled bands of regular grids by marching squares, and contour maps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <unordered_map>

#include "kit/presentation.hpp"

namespace kit::pg {

namespace {

// Turns a regular grid of heights into contour lines and filled bands, and draws them with a key.
// Grid_View supplies the corners of a cell, and cells with a missing corner are left out. Lines
// and bands share the same rules: a height equal to a level counts as above it, crossings are
// linear along edges, and the mean of the four corners settles saddles. These rules must change
// together, or fills and lines would drift apart. Draw_Contours chooses between the ways of
// filling and puts the lines on top, while Draw_Contour_Key repeats its colours and styles beside
// the frame.
struct Vertex {
  double X, Y, Z;
};

// A light reader over a grid held by reference, so the grid must outlive it. A side with fewer
// than two nodes gets a spacing of 0 instead of a division by zero.
class Grid_View {
 public:
  explicit Grid_View(const Grid_Type& g)
      : g_(g), dx_(g.Nx > 1 ? (g.X2 - g.X1) / (g.Nx - 1) : 0.0), dy_(g.Ny > 1 ? (g.Y2 - g.Y1) / (g.Ny - 1) : 0.0) {}
  // To be asked before any node is read: Z does no range check of its own, and this compares the
  // stored size with Nx times Ny.
  bool Usable() const {
    return g_.Nx >= 2 && g_.Ny >= 2 && g_.Z.size() >= static_cast<size_t>(g_.Nx) * static_cast<size_t>(g_.Ny);
  }
  // Heights are stored row by row, with i running fastest.
  double Z(int32_t i, int32_t j) const { return g_.Z[static_cast<size_t>(j) * g_.Nx + i]; }
  // The finite test also covers a No_Data that is itself NaN, which would never compare equal.
  bool Missing(double z) const { return !std::isfinite(z) || z == g_.No_Data; }
  double X(int32_t i) const { return g_.X1 + i * dx_; }
  double Y(int32_t j) const { return g_.Y1 + j * dy_; }
  Vertex V(int32_t i, int32_t j) const { return {X(i), Y(j), Z(i, j)}; }
  /// The four corners of cell (i, j) counter-clockwise from the bottom left; false
  /// when one is missing.
  bool Cell(int32_t i, int32_t j, Vertex (&c)[4]) const {
    c[0] = V(i, j);
    c[1] = V(i + 1, j);
    c[2] = V(i + 1, j + 1);
    c[3] = V(i, j + 1);
    for (const Vertex& v : c) {
      if (Missing(v.Z)) return false;
    }
    return true;
  }
  const Grid_Type& Grid() const { return g_; }

 private:
  const Grid_Type& g_;
  double dx_, dy_;
};

// Finds the point on edge a-b where the height reaches the level. The ends must lie on different
// sides of it, which also rules out a division by zero. Heights 2 and 6 with level 3 give t =
// 0.25.
Point_Type Cross(const Vertex& a, const Vertex& b, double level) {
  const double t = (level - a.Z) / (b.Z - a.Z);
  return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
}

/// A saddle for `level`: opposite corners on one side, neighbours on the other.
bool Saddle(const Vertex (&c)[4], double level) {
  const bool a = c[0].Z >= level, b = c[1].Z >= level, cc = c[2].Z >= level, d = c[3].Z >= level;
  return a == cc && b == d && a != b;
}

/// Keeps the part of a polygon where z >= level (above) or z < level (below), with
/// z linear along its edges.
void Clip(std::vector<Vertex>& poly, double level, bool above, std::vector<Vertex>& scratch) {
  // Walks the edges in order, keeping inside vertices and adding a point wherever an edge changes
  // sides. The result is built in scratch because p and q refer into poly; the swap hands it over
  // and keeps both buffers for the next call.
  scratch.clear();
  const size_t n = poly.size();
  auto inside = [&](const Vertex& v) { return above ? v.Z >= level : v.Z < level; };
  for (size_t k = 0; k < n; ++k) {
    const Vertex& p = poly[k];
    const Vertex& q = poly[(k + 1) % n];
    const bool ip = inside(p), iq = inside(q);
    if (ip) scratch.push_back(p);
    if (ip != iq) {
      const Point_Type x = Cross(p, q, level);
      // The new vertex takes the level itself as its height, so a second clip at the other bound
      // interpolates from the right value.
      scratch.push_back({x.X, x.Y, level});
    }
  }
  poly.swap(scratch);
}

void Emit(const std::vector<Vertex>& poly, std::vector<Path_Type>& out) {
  // Clipping can leave nothing, or just a point or an edge, which encloses no area.
  if (poly.size() < 3) return;
  Path_Type path;
  path.reserve(poly.size());
  for (const Vertex& v : poly) path.push_back({v.X, v.Y});
  out.push_back(std::move(path));
}

/// The same grid with every cell cut in four by bilinear interpolation.
Grid_Type Refined(const Grid_Type& g) {
  const Grid_View v(g);
  Grid_Type r = g;
  // Each gap gains one node, so 3 nodes become 5. The corner coordinates are copied unchanged,
  // which halves the spacing.
  r.Nx = 2 * g.Nx - 1;
  r.Ny = 2 * g.Ny - 1;
  // Every node starts as missing, and put leaves it so when one of its sources is missing.
  r.Z.assign(static_cast<size_t>(r.Nx) * r.Ny, g.No_Data);
  auto put = [&](int32_t i, int32_t j, std::initializer_list<double> zs) {
    double s = 0.0;
    for (double z : zs) {
      if (v.Missing(z)) return;
      s += z;
    }
    r.Z[static_cast<size_t>(j) * r.Nx + i] = s / static_cast<double>(zs.size());
  };
  for (int32_t j = 0; j < g.Ny; ++j) {
    for (int32_t i = 0; i < g.Nx; ++i) {
      // Original nodes move to even indices with their heights unchanged. Nodes between two get
      // the mean of both, and cell centres the mean of four.
      put(2 * i, 2 * j, {v.Z(i, j)});
      if (i + 1 < g.Nx) put(2 * i + 1, 2 * j, {v.Z(i, j), v.Z(i + 1, j)});
      if (j + 1 < g.Ny) put(2 * i, 2 * j + 1, {v.Z(i, j), v.Z(i, j + 1)});
      if (i + 1 < g.Nx && j + 1 < g.Ny)
        put(2 * i + 1, 2 * j + 1, {v.Z(i, j), v.Z(i + 1, j), v.Z(i, j + 1), v.Z(i + 1, j + 1)});
    }
  }
  return r;
}

}  // namespace

// Works in two stages: each cell adds segments between crossed edges, then segments sharing an
// edge are chained into paths. A closed contour repeats its first point at the end. An unusable
// grid or a non-finite level gives no lines.
std::vector<Path_Type> Contour_Lines(const Grid_Type& grid, double level) {
  std::vector<Path_Type> lines;
  const Grid_View g(grid);
  if (!g.Usable() || !std::isfinite(level)) return lines;
  // Widened to 64 bits so that the edge keys do not overflow on large grids.
  const int64_t nx = grid.Nx;
  // Edges by key: 2 (j nx + i) for the edge from (i, j) to the right, + 1 upwards.
  auto h = [&](int32_t i, int32_t j) { return 2 * (j * nx + i); };
  // Neighbouring cells get the same key for their common edge: the right edge of cell i is the
  // left edge of cell i + 1. The joining stage depends on this.
  auto v = [&](int32_t i, int32_t j) { return 2 * (j * nx + i) + 1; };
  std::unordered_map<int64_t, Point_Type> at;
  std::unordered_map<int64_t, std::pair<int64_t, int64_t>> ends;  // edge -> up to two segments
  std::vector<std::pair<int64_t, int64_t>> segments;
  auto add = [&](int64_t e0, int64_t e1) {
    const int64_t s = static_cast<int64_t>(segments.size());
    segments.push_back({e0, e1});
    for (int64_t e : {e0, e1}) {
      // The first segment at an edge is stored with -1 as its missing partner, and a second one
      // replaces the -1. An edge borders at most two cells, and a cell uses it once at most, so
      // two places are enough.
      auto [it, fresh] = ends.try_emplace(e, s, -1);
      if (!fresh) it->second.second = s;
    }
  };
  for (int32_t j = 0; j + 1 < grid.Ny; ++j) {
    for (int32_t i = 0; i + 1 < grid.Nx; ++i) {
      Vertex c[4];
      if (!g.Cell(i, j, c)) continue;
      int32_t index = 0;
      // Bit k is set when corner k is at or above the level, so 0 and 15 are cells that the line
      // does not enter.
      for (int32_t k = 0; k < 4; ++k) index |= (c[k].Z >= level ? 1 : 0) << k;
      if (index == 0 || index == 15) continue;
      // Edges of the cell: bottom, right, top, left, each between two corners.
      const int64_t edge[4] = {h(i, j), v(i + 1, j), h(i, j + 1), v(i, j)};
      const int32_t from[4] = {0, 1, 3, 0}, to[4] = {1, 2, 2, 3};
      for (int32_t k = 0; k < 4; ++k) {
        // The crossing is computed once per edge, so both cells share exactly the same point.
        if ((c[from[k]].Z >= level) != (c[to[k]].Z >= level) && !at.count(edge[k]))
          at.emplace(edge[k], Cross(c[from[k]], c[to[k]], level));
      }
      // 5 has corners 0 and 2 high, 10 has corners 1 and 3 high; all four edges are crossed.
      if (index == 5 || index == 10) {
        // The mean decides whether the high corners are connected through the middle. Heights 5,
        // 1, 5, 1 with level 2 have mean 3, so they are, and the low corners 1 and 3 are cut off.
        const bool joined = 0.25 * (c[0].Z + c[1].Z + c[2].Z + c[3].Z) >= level;
        // Corners cut off: the lone ones on the other side of the mean.
        if ((index == 5) == joined) {  // cut off corners 1 and 3
          add(edge[0], edge[1]);
          add(edge[2], edge[3]);
        } else {  // cut off corners 0 and 2
          add(edge[0], edge[3]);
          add(edge[1], edge[2]);
        }
        continue;
      }
      // Outside the saddles a mixed cell has exactly two crossed edges, so both places get filled.
      int64_t crossed[2];
      int32_t n = 0;
      for (int32_t k = 0; k < 4; ++k) {
        if ((c[from[k]].Z >= level) != (c[to[k]].Z >= level)) crossed[n++] = edge[k];
      }
      add(crossed[0], crossed[1]);
    }
  }
  // Join the segments through their shared edges.
  std::vector<char> used(segments.size(), 0);
  // Gives the segment on the other side of an edge, or -1 at an open end or when that segment is
  // already in a chain.
  auto next = [&](int64_t edge, int64_t from) {
    const auto& p = ends[edge];
    const int64_t s = p.first == from ? p.second : p.first;
    return (s >= 0 && !used[s]) ? s : int64_t{-1};
  };
  for (size_t s0 = 0; s0 < segments.size(); ++s0) {
    if (used[s0]) continue;
    used[s0] = 1;
    std::vector<int64_t> chain = {segments[s0].first, segments[s0].second};
    // The first pass extends the chain at its back until it ends or meets itself. Reversing it
    // then lets the second pass extend the other end from the same starting segment, and the
    // second reversal restores the direction.
    for (int32_t pass = 0; pass < 2; ++pass) {
      int64_t s = static_cast<int64_t>(s0);
      for (;;) {
        const int64_t e = chain.back();
        const int64_t t = next(e, s);
        if (t < 0) break;
        used[t] = 1;
        chain.push_back(segments[t].first == e ? segments[t].second : segments[t].first);
        s = t;
      }
      std::reverse(chain.begin(), chain.end());
    }
    Path_Type path;
    path.reserve(chain.size());
    for (int64_t e : chain) path.push_back(at[e]);
    lines.push_back(std::move(path));
  }
  return lines;
}

// Returns n + 1 bands for n levels, the outer two open-ended. Levels that are not finite and
// strictly increasing, or an unusable grid, leave all bands empty. Without levels, one band covers
// every complete cell.
std::vector<std::vector<Path_Type>> Filled_Bands(const Grid_Type& grid, const std::vector<double>& levels) {
  const size_t n = levels.size();
  std::vector<std::vector<Path_Type>> out(n + 1);
  const Grid_View g(grid);
  for (size_t k = 0; k < n; ++k)
    if (!std::isfinite(levels[k]) || (k > 0 && !(levels[k - 1] < levels[k]))) return out;
  if (!g.Usable()) return out;
  // Band k holds levels[k-1] <= z < levels[k].
  auto band_of = [&](double z) { return static_cast<size_t>(std::upper_bound(levels.begin(), levels.end(), z) - levels.begin()); };
  std::vector<Vertex> poly, scratch;
  for (int32_t j = 0; j + 1 < grid.Ny; ++j) {
    int32_t run = -1;  // first cell of a run of cells wholly inside band run_band
    size_t run_band = 0;
    // Writes the run as one rectangle, which saves a polygon per cell in flat regions. Here end is
    // the first cell after the run, whose left side is the run's right side.
    auto close_run = [&](int32_t end) {
      if (run < 0) return;
      out[run_band].push_back({{g.X(run), g.Y(j)}, {g.X(end), g.Y(j)}, {g.X(end), g.Y(j + 1)}, {g.X(run), g.Y(j + 1)}});
      run = -1;
    };
    for (int32_t i = 0; i + 1 < grid.Nx; ++i) {
      Vertex c[4];
      if (!g.Cell(i, j, c)) {
        // A missing cell ends the run, or the rectangle would cover the hole.
        close_run(i);
        continue;
      }
      const double low = std::min({c[0].Z, c[1].Z, c[2].Z, c[3].Z});
      const double high = std::max({c[0].Z, c[1].Z, c[2].Z, c[3].Z});
      const size_t b_low = band_of(low), b_high = band_of(high);
      // With both extremes in one band the whole cell lies in it, so it joins the run instead of
      // being clipped.
      if (b_low == b_high) {
        if (run >= 0 && run_band != b_low) close_run(i);
        if (run < 0) run = i, run_band = b_low;
        continue;
      }
      close_run(i);
      const double mean = 0.25 * (c[0].Z + c[1].Z + c[2].Z + c[3].Z);
      // Just the bands between the lowest and highest corner can have a share of this cell.
      for (size_t k = b_low; k <= b_high; ++k) {
        const bool has_lo = k > 0, has_hi = k < n;
        const double lo = has_lo ? levels[k - 1] : 0.0, hi = has_hi ? levels[k] : 0.0;
        // A saddle whose corners on one side stand apart (by the mean, as the lines take
        // it) is cut in two along the diagonal through the other corners, so that each
        // half holds one lone corner and the band follows the lines.
        int32_t diagonal = -1;  // 0: through corners 0 and 2; 1: through 1 and 3
        if (has_lo && Saddle(c, lo) && mean < lo) diagonal = c[0].Z < lo ? 0 : 1;
        // This cannot clash with the line before: the mean cannot be below lo and at or above hi
        // at once, as lo is less than hi.
        if (has_hi && Saddle(c, hi) && mean >= hi) diagonal = c[0].Z >= hi ? 0 : 1;
        if (diagonal >= 0) {
          const int32_t d = diagonal;
          // Diagonal 0 gives triangles 0 1 2 and 0 2 3, diagonal 1 gives 1 2 3 and 1 3 0, both in
          // the corners' own direction.
          for (const std::array<int32_t, 3>& t : {std::array<int32_t, 3>{d, d + 1, d + 2},
                                                  std::array<int32_t, 3>{d, d + 2, (d + 3) % 4}}) {
            poly = {c[t[0]], c[t[1]], c[t[2]]};
            if (has_lo) Clip(poly, lo, true, scratch);
            if (has_hi) Clip(poly, hi, false, scratch);
            Emit(poly, out[k]);
          }
          continue;
        }
        // Elsewhere the cell is clipped whole; a saddle joined through its middle stays one
        // polygon.
        poly.assign(c, c + 4);
        if (has_lo) Clip(poly, lo, true, scratch);
        if (has_hi) Clip(poly, hi, false, scratch);
        Emit(poly, out[k]);
      }
    }
    // A run that reaches the right border is still open when the row ends.
    close_run(grid.Nx - 1);
  }
  return out;
}

std::vector<Path_Type> Filled_Band(const Grid_Type& grid, double lo, double hi) {
  // Empty and reversed bands are refused, and a NaN bound fails the comparison too.
  if (!(lo < hi)) return {};
  // The band between the finite bounds, among the bands that they cut.
  std::vector<double> levels;
  if (std::isfinite(lo)) levels.push_back(lo);
  if (std::isfinite(hi)) levels.push_back(hi);
  if (std::isnan(lo) || std::isnan(hi)) return {};
  auto bands = Filled_Bands(grid, levels);
  // A finite lower bound puts the wanted band second: 2 to 5 is band 1 of levels 2 and 5. With an
  // open lower end it is band 0.
  return std::move(bands[std::isfinite(lo) ? 1 : 0]);
}

// Measures the path as an open line; the way back from the last point to the first is not
// included.
double Path_Length(const Path_Type& path) {
  double s = 0.0;
  for (size_t k = 1; k < path.size(); ++k) s += std::hypot(path[k].X - path[k - 1].X, path[k].Y - path[k - 1].Y);
  return s;
}

// Sums cross products round the outline, closing it from the last point to the first. Taking the
// absolute value makes the direction irrelevant: a 2 by 1 rectangle sums to 4 or -4, and both give
// 2.
double Polygon_Area(const Path_Type& path) {
  double s = 0.0;
  const size_t n = path.size();
  for (size_t k = 0; k < n; ++k) {
    const Point_Type& p = path[k];
    const Point_Type& q = path[(k + 1) % n];
    s += p.X * q.Y - q.X * p.Y;
  }
  return 0.5 * std::fabs(s);
}

namespace {

// Repeats a short list over any number of bands or levels, and returns the fallback when the list
// is empty.
template <typename T>
T Cycled(const std::vector<T>& v, size_t k, T fallback) {
  return v.empty() ? fallback : v[k % v.size()];
}

void Draw_Path(const Path_Type& path, bool closed) {
  std::vector<double> x, y;
  x.reserve(path.size() + 1);
  y.reserve(path.size() + 1);
  for (const Point_Type& p : path) {
    x.push_back(p.X);
    y.push_back(p.Y);
  }
  if (closed) {
    Polygon(x, y);
  } else {
    Polyline(x, y);
  }
}

}  // namespace

void Draw_Contours(const Grid_Type& grid, const Contour_Style_Type& style) {
  const Grid_Type refined = style.Fine ? Refined(grid) : Grid_Type{};
  // Everything below reads g, so fills and lines come from the same grid, refined or not.
  const Grid_Type& g = style.Fine ? refined : grid;
  Set_Clipping(true);
  Set_Line_Width(1.0);
  const size_t n = style.Levels.size();
  // Granulated takes precedence over Filled: each complete cell gets one flat colour, chosen by
  // the band of its mean.
  if (style.Granulated) {
    Set_Fill(Fill_Kind::Solid);
    const Grid_View v(g);
    for (int32_t j = 0; v.Usable() && j + 1 < g.Ny; ++j) {
      for (int32_t i = 0; i + 1 < g.Nx; ++i) {
        Vertex c[4];
        if (!v.Cell(i, j, c)) continue;
        const double mean = 0.25 * (c[0].Z + c[1].Z + c[2].Z + c[3].Z);
        const size_t band =
            static_cast<size_t>(std::upper_bound(style.Levels.begin(), style.Levels.end(), mean) - style.Levels.begin());
        Set_Colour(Cycled(style.Colours, band, int32_t{0}));
        Rectangle(c[0].X, c[0].Y, c[2].X, c[2].Y);
      }
    }
  } else if (style.Filled) {
    Set_Fill(Fill_Kind::Solid);
    Set_Line_Style(Line_Style::Solid);
    const double inf = std::numeric_limits<double>::infinity();
    // With less_equal, equal neighbours count as unsorted, so this demands strictly increasing
    // levels, as Filled_Bands does.
    const bool increasing = std::is_sorted(style.Levels.begin(), style.Levels.end(), std::less_equal<double>()) &&
                            std::all_of(style.Levels.begin(), style.Levels.end(), [](double v) { return std::isfinite(v); });
    // Increasing finite levels: every band from one pass over the cells.
    std::vector<std::vector<Path_Type>> bands;
    if (increasing) bands = Filled_Bands(g, style.Levels);
    for (size_t k = 0; k <= n; ++k) {
      const double lo = k == 0 ? -inf : style.Levels[k - 1];
      const double hi = k == n ? inf : style.Levels[k];
      Set_Colour(Cycled(style.Colours, k, int32_t{0}));
      // For other level lists each band is cut out by itself, and a pair whose lower level is not
      // below the upper draws nothing.
      for (const Path_Type& p : increasing ? bands[k] : Filled_Band(g, lo, hi)) Draw_Path(p, true);
    }
  }
  if (style.Lines) {
    for (size_t k = 0; k < n; ++k) {
      // Over filled bands the lines all take colour 0, since the list's colours are already in the
      // fills.
      Set_Colour(style.Filled ? 0 : Cycled(style.Colours, k, int32_t{0}));
      Set_Line_Style(Cycled(style.Styles, k, Line_Style::Solid));
      for (const Path_Type& p : Contour_Lines(g, style.Levels[k])) Draw_Path(p, false);
    }
    Set_Line_Style(Line_Style::Solid);
  }
}

void Draw_Contour_Key(const Frame_Type& frame, const Contour_Style_Type& style) {
  Set_Clipping(false);
  const size_t n = style.Levels.size();
  if (n == 0) return;
  const double dx = frame.Xmax - frame.Xmin;
  const double dy = frame.Ymax - frame.Ymin;
  // Filled maps have one band more than levels; line maps show one sample per level.
  const size_t boxes = style.Filled ? n + 1 : n;
  const double box_h = dy / static_cast<double>(boxes);
  const double x1 = frame.Xmax + 0.04 * dx, x2 = frame.Xmax + 0.09 * dx;
  Text_Style_Type text = frame.Number_Style;
  text.Align = Text_Align::Left;
  for (size_t k = 0; k < boxes; ++k) {
    const double y1 = frame.Ymin + box_h * static_cast<double>(k);
    // Same index and cycling as in Draw_Contours, so each box matches its band or line.
    Set_Colour(Cycled(style.Colours, k, int32_t{0}));
    if (style.Filled) {
      Set_Fill(Fill_Kind::Solid);
      Rectangle(x1, y1, x2, y1 + box_h);
    } else {
      Set_Line_Style(Cycled(style.Styles, k, Line_Style::Solid));
      Line(x1, y1 + 0.5 * box_h, x2, y1 + 0.5 * box_h);
      Set_Line_Style(Line_Style::Solid);
    }
  }
  Set_Colour(frame.Colour);
  Set_Fill(Fill_Kind::Hollow);
  if (style.Filled) Rectangle(x1, frame.Ymin, x2, frame.Ymax);
  Set_Text_Style(text);
  if (!style.Key_Labels.empty()) {
    // Named boxes: each label at the middle of its own box.
    for (size_t k = 0; k < boxes && k < style.Key_Labels.size(); ++k) {
      const double y = frame.Ymin + box_h * (static_cast<double>(k) + 0.5);
      Text(x2 + 0.01 * dx, y - 0.4 * text.Height * dy, style.Key_Labels[k]);
    }
    Reset_Text_Style();
    return;
  }
  // These ticks serve just to find the number of decimals. One more is added below because levels
  // need not be round: for 0 to 1 the tick step is 0.2, and a level of 0.25 still shows in full.
  const Ticks_Type t = Nice_Ticks(style.Levels.front(), style.Levels.back(), 8);
  for (size_t k = 0; k < n; ++k) {
    // Filled: the level at the boundary between its two bands; lines: beside the sample.
    const double y = frame.Ymin + box_h * (style.Filled ? static_cast<double>(k + 1) : k + 0.5);
    // With four levels on a frame from 0 to 100, filled boxes are 20 high and the numbers stand at
    // 20, 40, 60 and 80.
    Text(x2 + 0.01 * dx, y - 0.4 * text.Height * dy, Tick_Label(style.Levels[k], t.Decimals + 1, frame.Format));
  }
  if (!style.Key_Title.empty()) Text(x1, frame.Ymax + 0.6 * text.Height * dy, style.Key_Title);
  Reset_Text_Style();
}

}  // namespace kit::pg
