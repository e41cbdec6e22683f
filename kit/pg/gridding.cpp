// Gridding of scattered points: linear interpolation over a Delaunay triangulation
// (Bowyer-Watson, on coordinates scaled to the unit square so that the triangles do not
// depend on the units of x and y).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "kit/presentation.hpp"

namespace kit::pg {

namespace {

// Turns scattered values into a regular grid: Grid_Points filters and scales the points, Delaunay
// joins them into triangles, and each triangle then fills the grid nodes inside it. Triangles hold
// indices, so the raw points, their values and the scaled copy must keep the same order. The
// scaled coordinates serve to choose the triangles, while the interpolation works on the raw ones.
// A node that no triangle covers keeps the no-data value.
struct Triangle_Type {
  std::array<int32_t, 3> V;
  double Cx, Cy, R2;  // circumcircle
};

// Fills in the circle through the three corners; d is four times their signed area. Corners on a
// line have no such circle, so the result is false and t keeps its old fields. For (0,0), (1,0),
// (0,1): d = 2, centre (0.5, 0.5), R2 = 0.5.
bool Circumcircle(const std::vector<Point_Type>& p, Triangle_Type& t) {
  const Point_Type &a = p[t.V[0]], &b = p[t.V[1]], &c = p[t.V[2]];
  const double d = 2.0 * (a.X * (b.Y - c.Y) + b.X * (c.Y - a.Y) + c.X * (a.Y - b.Y));
  if (std::fabs(d) < 1e-300) return false;
  const double a2 = a.X * a.X + a.Y * a.Y, b2 = b.X * b.X + b.Y * b.Y, c2 = c.X * c.X + c.Y * c.Y;
  t.Cx = (a2 * (b.Y - c.Y) + b2 * (c.Y - a.Y) + c2 * (a.Y - b.Y)) / d;
  t.Cy = (a2 * (c.X - b.X) + b2 * (a.X - c.X) + c2 * (b.X - a.X)) / d;
  t.R2 = (a.X - t.Cx) * (a.X - t.Cx) + (a.Y - t.Cy) * (a.Y - t.Cy);
  return true;
}

/// Delaunay triangles of the points (indices into p; the last three points of p are
/// the enclosing triangle, and triangles touching them are dropped).
std::vector<Triangle_Type> Delaunay(std::vector<Point_Type>& p) {
  const int32_t n = static_cast<int32_t>(p.size());
  // The points lie in the unit square, so a triangle reaching a hundred units out encloses them.
  p.push_back({-100.0, -100.0});
  p.push_back({100.0, -100.0});
  p.push_back({0.5, 100.0});
  std::vector<Triangle_Type> tris;
  Triangle_Type super{{n, n + 1, n + 2}, 0, 0, 0};
  Circumcircle(p, super);
  tris.push_back(super);
  std::vector<Triangle_Type> keep;
  std::map<std::pair<int32_t, int32_t>, int32_t> edges;
  for (int32_t k = 0; k < n; ++k) {
    const Point_Type& q = p[k];
    keep.clear();
    edges.clear();
    for (const Triangle_Type& t : tris) {
      const double dx = q.X - t.Cx, dy = q.Y - t.Cy;
      // A circumcircle holding the new point breaks the Delaunay rule, so its triangle goes. The
      // slight margin counts a point on the circle, such as the fourth corner of a square, as
      // inside.
      if (dx * dx + dy * dy < t.R2 * (1.0 + 1e-12)) {
        for (int32_t e = 0; e < 3; ++e) {
          int32_t u = t.V[e], v = t.V[(e + 1) % 3];
          // Smaller index first, so that both triangles sharing an edge count it under one key.
          if (u > v) std::swap(u, v);
          ++edges[{u, v}];
        }
      } else {
        keep.push_back(t);
      }
    }
    for (const auto& [edge, count] : edges) {
      if (count != 1) continue;  // inner edge of the cavity
      // An edge counted once is on the rim of the cavity; joining each of them to point k fills
      // the hole again. Flat triangles are dropped by Circumcircle.
      Triangle_Type t{{edge.first, edge.second, k}, 0, 0, 0};
      if (Circumcircle(p, t)) keep.push_back(t);
    }
    tris.swap(keep);
  }
  std::vector<Triangle_Type> out;
  for (const Triangle_Type& t : tris) {
    if (t.V[0] < n && t.V[1] < n && t.V[2] < n) out.push_back(t);
  }
  // The caller gets its points back without the three helper corners.
  p.resize(n);
  return out;
}

}  // namespace

Grid_Type Grid_Points(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                      int32_t nx, int32_t ny, double x1, double x2, double y1, double y2, double no_data) {
  Grid_Type grid;
  grid.Nx = std::max(nx, 0);
  grid.Ny = std::max(ny, 0);
  grid.X1 = x1;
  grid.X2 = x2;
  grid.Y1 = y1;
  grid.Y2 = y2;
  grid.No_Data = no_data;
  grid.Z.assign(static_cast<size_t>(grid.Nx) * grid.Ny, no_data);
  if (grid.Nx < 2 || grid.Ny < 2) return grid;
  // Usable points, scaled to the unit square of their own extent.
  std::vector<Point_Type> raw;
  std::vector<double> values;
  std::set<std::pair<double, double>> seen;
  const size_t n = std::min({x.size(), y.size(), z.size()});
  for (size_t k = 0; k < n; ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || !std::isfinite(z[k])) continue;
    // Of several points at one place the first wins; a second would only make triangles without
    // area.
    if (!seen.insert({x[k], y[k]}).second) continue;
    raw.push_back({x[k], y[k]});
    values.push_back(z[k]);
  }
  if (raw.size() < 3) return grid;
  double lx = raw[0].X, hx = lx, ly = raw[0].Y, hy = ly;
  for (const Point_Type& q : raw) {
    lx = std::min(lx, q.X);
    hx = std::max(hx, q.X);
    ly = std::min(ly, q.Y);
    hy = std::max(hy, q.Y);
  }
  // Points on one vertical or horizontal line span no area, and the scales below would divide by
  // zero.
  if (!(hx > lx) || !(hy > ly)) return grid;
  const double sx = 1.0 / (hx - lx), sy = 1.0 / (hy - ly);
  std::vector<Point_Type> p;
  for (const Point_Type& q : raw) p.push_back({(q.X - lx) * sx, (q.Y - ly) * sy});
  const std::vector<Triangle_Type> tris = Delaunay(p);
  // Each triangle fills the grid points inside it.
  const double gx = (x2 - x1) / (grid.Nx - 1), gy = (y2 - y1) / (grid.Ny - 1);
  if (!(std::fabs(gx) > 0.0) || !(std::fabs(gy) > 0.0)) return grid;
  for (const Triangle_Type& t : tris) {
    const Point_Type &a = raw[t.V[0]], &b = raw[t.V[1]], &c = raw[t.V[2]];
    const double det = (b.Y - c.Y) * (a.X - c.X) + (c.X - b.X) * (a.Y - c.Y);
    if (det == 0.0) continue;
    // First and last node index within lo..hi, cut to the grid. The swap allows for a negative
    // step, and 1e-9 keeps a node that rounding puts just outside. For nodes 0 to 4, a triangle
    // over 6..7 gives 6 and 4, so the loops do not run.
    auto span = [](double lo, double hi, double origin, double step, int32_t count) {
      double i0 = (lo - origin) / step, i1 = (hi - origin) / step;
      if (i0 > i1) std::swap(i0, i1);
      return std::pair<int32_t, int32_t>{static_cast<int32_t>(std::max(0.0, std::ceil(i0 - 1e-9))),
                                         static_cast<int32_t>(std::min(count - 1.0, std::floor(i1 + 1e-9)))};
    };
    const auto [i0, i1] = span(std::min({a.X, b.X, c.X}), std::max({a.X, b.X, c.X}), x1, gx, grid.Nx);
    const auto [j0, j1] = span(std::min({a.Y, b.Y, c.Y}), std::max({a.Y, b.Y, c.Y}), y1, gy, grid.Ny);
    for (int32_t j = j0; j <= j1; ++j) {
      for (int32_t i = i0; i <= i1; ++i) {
        const double px = x1 + i * gx, py = y1 + j * gy;
        // l0, l1 and l2 are the weights of a, b and c. They add up to 1, and a negative one means
        // the node lies beyond the opposite edge.
        const double l0 = ((b.Y - c.Y) * (px - c.X) + (c.X - b.X) * (py - c.Y)) / det;
        const double l1 = ((c.Y - a.Y) * (px - c.X) + (a.X - c.X) * (py - c.Y)) / det;
        const double l2 = 1.0 - l0 - l1;
        const double tol = -1e-10;
        // The small tolerance keeps nodes on an edge, which two neighbouring triangles may both
        // fill with the same value up to rounding.
        if (l0 < tol || l1 < tol || l2 < tol) continue;
        grid.Z[static_cast<size_t>(j) * grid.Nx + i] = l0 * values[t.V[0]] + l1 * values[t.V[1]] + l2 * values[t.V[2]];
      }
    }
  }
  return grid;
}

}  // namespace kit::pg
