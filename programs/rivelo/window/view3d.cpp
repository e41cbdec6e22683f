// view3d.cpp
// The 3-D view of rivelo: the spots of reciprocal space seen along z of the viewing
// frame, drawn as discs from the farthest to the nearest, with the reciprocal axes of the
// first cell and, on request, the lattice lines of each cell. The model holds spots and
// axes in viewing coordinates, so that the picture is the projection on x and y. It is
// drawn into an off-screen bitmap that an expose only copies again; a drag turns, shifts
// or scales the spots and axes in place, one step a pointer move.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/windows.hpp"
#include "library/math/general_maths.hpp"
#include "library/numerics/geometry_3d.hpp"
#include "programs/rivelo/window/rivelo_window.hpp"

namespace rivelo {
namespace {

/// The depth a spot is ordered by; a value that is no number goes to the back.
float Depth(const std::array<float, 5>& spot) {
  return std::isnan(spot[2]) ? -std::numeric_limits<float>::infinity() : spot[2];
}

/// The projected position of (x, y) in plot units.
kit::Point_Type Project(const Display_State_Type& d, float x, float y) {
  return {(static_cast<double>(d.View_Centre[0]) + x) * d.Plot_Scale,
          (static_cast<double>(d.View_Centre[1]) + y) * d.Plot_Scale};
}

void Projected_Line(const Display_State_Type& d, const Vec3& a, const Vec3& b) {
  const kit::Point_Type p = Project(d, a[0], a[1]);
  const kit::Point_Type q = Project(d, b[0], b[1]);
  kit::Move_To(p.X, p.Y);
  kit::Line_To(q.X, q.Y);
}

Mat3 From_Columns(const Vec3& a, const Vec3& b, const Vec3& c) {
  return {{{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}}};
}

Vec3 Combination(float i, const Vec3& a, float j, const Vec3& b, float k, const Vec3& c) {
  return {i * a[0] + j * b[0] + k * c[0], i * a[1] + j * b[1] + k * c[1], i * a[2] + j * b[2] + k * c[2]};
}

void Draw_Spots(Rivelo_Type& r) {
  Viewer_Model_Type& m = r.Model;
  Display_State_Type& d = r.Display;
  const int32_t n = std::min<int32_t>(m.N_Spots, static_cast<int32_t>(m.Spot_Val.size()));
  if (n <= 0) return;
  float v_min = m.Spot_Val[0][3], v_max = m.Spot_Val[0][3];
  for (int32_t i = 1; i < n; ++i) {
    v_min = std::min(v_min, m.Spot_Val[static_cast<std::size_t>(i)][3]);
    v_max = std::max(v_max, m.Spot_Val[static_cast<std::size_t>(i)][3]);
  }
  const float step = std::fabs(v_max - v_min) / 20.0f;
  Order_By_Depth(m.Spot_Val, n, d.Depth_Order);
  const double radius = 0.007 * d.Plot_Scale;
  for (const int32_t i : d.Depth_Order) {
    const std::size_t p = static_cast<std::size_t>(i);
    if (!(m.Spot_Val[p][4] >= m.D_Min) || p >= m.Spot_Tag.size() || !m.Spot_Tag[p]) continue;
    int32_t k = 1;
    if (step > 0.0f) k = std::clamp(static_cast<int32_t>(std::lround((m.Spot_Val[p][3] - v_min) / step)), 1, 20);
    kit::Set_Colour(d.Level_Colours[static_cast<std::size_t>(k - 1)]);
    const kit::Point_Type at = Project(d, m.Spot_Val[p][0], m.Spot_Val[p][1]);
    kit::Circle(at.X, at.Y, radius);
  }
}

/// The three axes of cell n (from 1) and their colours.
struct Axes_Of_Cell {
  std::array<Vec3, 3> Tip;
  std::array<int32_t, 3> Colour;
};
Axes_Of_Cell Viewed_Axes(const Rivelo_Type& r, int32_t n) {
  const std::size_t row = 4 * static_cast<std::size_t>(n - 1);
  Axes_Of_Cell a;
  for (std::size_t j = 0; j < 3; ++j) {
    a.Tip[j] = r.Model.Cell_Axes_View[row + 1 + j];
    a.Colour[j] = r.Display.Cell_Colours[static_cast<std::size_t>(n - 1)][j];
  }
  return a;
}

bool Valid_Cell(int32_t n) { return n >= 1 && n <= Max_Cells; }

/// Turns the first `n` spots (columns 1-3) and the given rows of the cell axes.
void Turn(Rivelo_Type& r, bool spots, bool axes, bool axes_view, Vec3 (*turn)(const Vec3&, float), float angle) {
  Viewer_Model_Type& m = r.Model;
  if (spots) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, m.N_Spots)), m.Spot_Val.size());
    for (std::size_t i = 0; i < n; ++i) {
      auto& s = m.Spot_Val[i];
      const Vec3 v = turn(Vec3{s[0], s[1], s[2]}, angle);
      s[0] = v[0];
      s[1] = v[1];
      s[2] = v[2];
    }
  }
  const int32_t cells = std::clamp(m.N_Cells, 0, Max_Cells);
  for (int32_t k = 0; k < cells; ++k) {
    if (!r.Display.Move_Cell[static_cast<std::size_t>(k)]) continue;
    for (std::size_t row = 4 * static_cast<std::size_t>(k); row < 4 * static_cast<std::size_t>(k) + 4; ++row) {
      if (axes) m.Cell_Axes[row] = turn(m.Cell_Axes[row], angle);
      if (axes_view) m.Cell_Axes_View[row] = turn(m.Cell_Axes_View[row], angle);
    }
  }
}

Vec3 Turn_X(const Vec3& v, float a) { return orvl::Rotate_About_X(v, a); }
Vec3 Turn_Y(const Vec3& v, float a) { return orvl::Rotate_About_Y(v, a); }
Vec3 Turn_Z(const Vec3& v, float a) { return orvl::Rotate_About_Z(v, a); }

}  // namespace

void Order_By_Depth(const std::vector<std::array<float, 5>>& spots, int32_t n, std::vector<int32_t>& order) {
  const std::size_t count = static_cast<std::size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(spots.size())));
  bool usable = order.size() == count;
  for (std::size_t i = 0; usable && i < count; ++i) usable = order[i] >= 0 && static_cast<std::size_t>(order[i]) < count;
  if (!usable) {
    order.resize(count);
    std::iota(order.begin(), order.end(), 0);
  }
  // The depths in the order of the last drawing, beside their spots: the sort then reads
  // them in sequence.
  std::vector<std::pair<float, int32_t>> keyed(count);
  for (std::size_t i = 0; i < count; ++i) keyed[i] = {Depth(spots[static_cast<std::size_t>(order[i])]), order[i]};
  auto nearer = [](const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) { return a.first < b.first; };
  bool sorted = false;
  if (usable) {
    // Insertion sort from the last order, within a budget of moves: a small turn moves
    // each spot past a few neighbours only.
    const std::size_t budget = 32 * count + 64;
    std::size_t moves = 0;
    std::size_t i = 1;
    for (; i < count && moves <= budget; ++i) {
      const std::pair<float, int32_t> v = keyed[i];
      std::size_t j = i;
      while (j > 0 && v.first < keyed[j - 1].first) {
        keyed[j] = keyed[j - 1];
        --j;
      }
      moves += i - j;
      keyed[j] = v;
    }
    sorted = i >= count && moves <= budget;
  }
  // Far from sorted (or no order to start from): sorted afresh; the entries are still a
  // permutation of the spots.
  if (!sorted) std::stable_sort(keyed.begin(), keyed.end(), nearer);
  for (std::size_t i = 0; i < count; ++i) order[i] = keyed[i].second;
}

void Draw_Cell_Axes(Rivelo_Type& r, int32_t n) {
  if (!Valid_Cell(n)) return;
  const Axes_Of_Cell a = Viewed_Axes(r, n);
  const Vec3 origin{};
  for (std::size_t j = 0; j < 3; ++j) {
    kit::Set_Colour(a.Colour[j]);
    Projected_Line(r.Display, origin, a.Tip[j]);
  }
  const Viewer_Model_Type& m = r.Model;
  r.Display.Orientation_Matrix =
      orvl::Multiply(From_Columns(m.Cell_Axes_View[1], m.Cell_Axes_View[2], m.Cell_Axes_View[3]), m.Cart_To_Hkl);
}

void Draw_Cell_Axes_Sorted(Rivelo_Type& r, int32_t n) {
  if (!Valid_Cell(n)) return;
  const Axes_Of_Cell a = Viewed_Axes(r, n);
  const Vec3 origin = r.Model.Cell_Axes_View[4 * static_cast<std::size_t>(n - 1)];
  std::array<std::size_t, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return a.Tip[x][2] < a.Tip[y][2]; });
  for (const std::size_t j : order) {
    kit::Set_Colour(a.Colour[j]);
    Projected_Line(r.Display, origin, a.Tip[j]);
  }
}

void Draw_Cell_Lattice(Rivelo_Type& r, int32_t n) {
  if (!Valid_Cell(n)) return;
  const Axes_Of_Cell ax = Viewed_Axes(r, n);
  const Vec3 &A = ax.Tip[0], &B = ax.Tip[1], &C = ax.Tip[2];
  const auto& lr = r.Display.Lattice_Range[static_cast<std::size_t>(n - 1)];
  const int32_t h1 = lr[0], h2 = lr[1], k1 = lr[2], k2 = lr[3], l1 = lr[4], l2 = lr[5];
  auto f = [](int32_t i) { return static_cast<float>(i); };
  kit::Set_Colour(ax.Colour[0]);
  for (int32_t l = l1; l <= l2; ++l)
    for (int32_t k = k1; k <= k2; ++k)
      Projected_Line(r.Display, Combination(f(h1), A, f(k), B, f(l), C), Combination(f(h2), A, f(k), B, f(l), C));
  kit::Set_Colour(ax.Colour[1]);
  for (int32_t l = l1; l <= l2; ++l)
    for (int32_t h = h1; h <= h2; ++h)
      Projected_Line(r.Display, Combination(f(h), A, f(k1), B, f(l), C), Combination(f(h), A, f(k2), B, f(l), C));
  kit::Set_Colour(ax.Colour[2]);
  for (int32_t h = h1; h <= h2; ++h)
    for (int32_t k = k1; k <= k2; ++k)
      Projected_Line(r.Display, Combination(f(h), A, f(k), B, f(l1), C), Combination(f(h), A, f(k), B, f(l2), C));
}

void Update_Rotation_Matrix(Rivelo_Type& r) {
  const Viewer_Model_Type& m = r.Model;
  r.Display.Rotation_Matrix =
      orvl::Multiply(From_Columns(m.Cell_Axes[1], m.Cell_Axes[2], m.Cell_Axes[3]), m.Cart_To_Hkl);
}

void Draw_3D_Picture(Rivelo_Type& r) {
  const Display_State_Type& d = r.Display;
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(d.Plot_Units[0], d.Plot_Units[1], d.Plot_Units[2], d.Plot_Units[3]);
  kit::Clear_Area(kit::Rgb(0, 0, 0));
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(1.0);
  kit::Set_Colour(kit::Rgb(255, 255, 255));
  kit::Set_Fill(kit::Fill_Kind::Solid);
  if (d.Show_Observed) Draw_Spots(r);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  if (r.Model.N_Cells >= 1) Draw_Cell_Axes(r, 1);
  for (int32_t k = 1; k <= std::min(r.Model.N_Cells, Max_Cells); ++k)
    if (r.Display.Show_Cell_Lattice[static_cast<std::size_t>(k - 1)]) Draw_Cell_Lattice(r, k);
}

void Recreate_Plot_Bitmap(Rivelo_Type& r) {
  if (r.Shell.Plot_Bitmap != 0) kit::Destroy_Bitmap(r.Shell.Plot_Bitmap);
  r.Shell.Plot_Bitmap = std::max(0, kit::Create_Bitmap(kit::Main_Window));
}

void Draw_3D_View(Rivelo_Type& r) {
  if (r.Shell.Plot_Bitmap == 0) Recreate_Plot_Bitmap(r);
  if (r.Shell.Plot_Bitmap == 0 || !kit::Draw_On_Bitmap(r.Shell.Plot_Bitmap)) {
    // No bitmap to be had: the view is drawn on the window itself.
    kit::Draw_On_Window(kit::Main_Window);
    Draw_3D_Picture(r);
    return;
  }
  Draw_3D_Picture(r);
  kit::Draw_On_Window(kit::Main_Window);
  kit::Copy_Bitmap(r.Shell.Plot_Bitmap, kit::Main_Window);
}

void Drag_3D_Step(Rivelo_Type& r, int32_t x, int32_t y, double gx, double gy, int32_t state) {
  Display_State_Type& d = r.Display;
  Viewer_Model_Type& m = r.Model;
  const int32_t dx = x - d.Drag_Pixel[0];
  const int32_t dy = y - d.Drag_Pixel[1];
  const float w = static_cast<float>(std::max(1, kit::Window_Width(kit::Main_Window)));
  const float h = static_cast<float>(std::max(1, kit::Window_Height(kit::Main_Window)));
  const float alpha = static_cast<float>(dx) * 180.0f / w;
  const float beta = static_cast<float>(dy) * 180.0f / h;
  // What turns: with the left button alone everything; with Ctrl the drawn axes against
  // the spots; with Shift the spots and the cell's frame against the drawn axes.
  bool spots = false, axes = false, axes_view = false;
  switch (state) {
    case kit::State_Left: spots = axes = axes_view = true; break;
    case kit::State_Left + kit::State_Ctrl: axes_view = true; break;
    case kit::State_Left + kit::State_Shift: spots = axes = true; break;
    default: break;
  }
  if (d.Mouse_Rotate_XY) {
    if (dx != 0 && d.Show_Observed) Turn(r, spots, axes, axes_view, Turn_Y, alpha);
    if (dy != 0 && d.Show_Observed) Turn(r, spots, axes, axes_view, Turn_X, beta);
  }
  if (d.Mouse_Rotate_Z && dx != 0 && d.Show_Observed) Turn(r, spots, axes, axes_view, Turn_Z, alpha);
  if (d.Mouse_Translate && d.Plot_Scale > 0.0f) {
    d.View_Centre[0] += static_cast<float>((gx - d.Drag_Point[0]) / d.Plot_Scale);
    d.View_Centre[1] += static_cast<float>((gy - d.Drag_Point[1]) / d.Plot_Scale);
  }
  if (d.Mouse_Zoom && d.Show_Observed) {
    const float f = dy > 0 ? 0.9f : dy == 0 ? 1.0f : 1.1f;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, m.N_Spots)), m.Spot_Val.size());
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t c = 0; c < 4; ++c) m.Spot_Val[i][c] *= f;
    for (Vec3& row : m.Cell_Axes_View)
      for (std::size_t c = 0; c < 3; ++c) row[c] *= f;
    d.Zoom_Factor *= f;
  }
  Draw_3D_View(r);
  d.Drag_Pixel = {x, y};
  d.Drag_Point = {gx, gy};
}

void Undo_Zoom(Rivelo_Type& r) {
  Display_State_Type& d = r.Display;
  if (d.Zoom_Factor != 0.0f)
    for (Vec3& row : r.Model.Cell_Axes_View)
      for (std::size_t c = 0; c < 3; ++c) row[c] /= d.Zoom_Factor;
  d.Zoom_Factor = 1.0f;
}

}  // namespace rivelo
