// section_drawing.cpp
// Section geometry, gathering, levels, picture and caption of the map view.
#include "programs/mirandel/section_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "kit/graphics.hpp"
#include "kit/menus.hpp"
#include "kit/messages.hpp"
#include "kit/presentation.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/mirandel/section_atoms.hpp"
#include "programs/mirandel/view_geometry.hpp"

namespace mv {
namespace {

// Turns the current map section into a picture: Draw_Section opens a bitmap, or the window itself
// if that fails, and Draw_Section_Picture does the work there. The stages share the view
// parameters in m.view and depend on their order: Section_Geometry sets ranges, steps and corners,
// Gather_Section sums densities into the grid S, and Compute_Levels derives the contour values.
// Section_Grid and Level_Style then pack these for the plotting kit. Axis-parallel sections are
// plotted in fractional units, oblique sections and general planes in Cartesian ones, so the
// latter two get their own outline.
constexpr float Tol = 1.0e-4f;

// The first two entries are the axes plotted as u and v, the third is the normal that the layers
// are counted along.
std::array<int, 3> Axes(int32_t dir) { return Section_Axes(dir); }

const std::array<float, 2>& Range(const Map_Data& map, int axis) {
  return axis == 0 ? map.x_range : axis == 1 ? map.y_range : map.z_range;
}

constexpr std::array<const char*, 3> Axis_Title = {"x/a", "y/b", "z/c"};
constexpr std::array<char, 3> Axis_Letter = {'X', 'Y', 'Z'};

// A general plane overrides the oblique flag of the section direction, so the two special cases
// never hold together.
bool Oblique_Section(const Mirandel_Type& m) {
  return !m.view.plane_on && m.map.oblique[static_cast<std::size_t>(std::clamp(m.view.section_dir, 1, 3) - 1)];
}

// Layers count from 1, so layer 1 lies at sec_w_min: with a step of 0.02 from 0, layer 26 lies at
// 0.5. Needs the step_w and sec_w_min that Section_Geometry sets for the current direction.
float Layer_W(const Graphics_Parameters& g, int32_t layer) {
  return static_cast<float>(layer - 1) * g.step_w + g.sec_w_min;
}

kit::Line_Style Style_Of(int32_t type) {
  switch (type) {
    case 2: return kit::Line_Style::Dotted;
    case 3: return kit::Line_Style::Dashed;
    case 4: return kit::Line_Style::Dot_Dash;
    default: return kit::Line_Style::Solid;
  }
}

/// The section grid as the kit's regular grid over the plot units.
kit::pg::Grid_Type Section_Grid(const Mirandel_Type& m) {
  // The limits must be in the same units as the frame, which Draw_Section_Picture copies from this
  // grid. S is handed over as it stands, with u running fastest.
  const Graphics_Parameters& g = m.view;
  kit::pg::Grid_Type grid;
  grid.Nx = g.s_nu;
  grid.Ny = g.s_nv;
  if (g.plane_on) {
    grid.X1 = g.plane_box[0];
    grid.X2 = g.plane_box[1];
    grid.Y1 = g.plane_box[2];
    grid.Y2 = g.plane_box[3];
  } else if (Oblique_Section(m)) {
    grid.X1 = g.plot_x_min;
    grid.X2 = g.plot_x_max;
    grid.Y1 = g.plot_y_min;
    grid.Y2 = g.plot_y_max;
  } else {
    grid.X1 = g.sec_u_min;
    grid.X2 = g.sec_u_max;
    grid.Y1 = g.sec_v_min;
    grid.Y2 = g.sec_v_max;
  }
  grid.Z.assign(g.S.begin(), g.S.end());
  return grid;
}

kit::pg::Contour_Style_Type Level_Style(const Mirandel_Type& m, bool filled) {
  const Graphics_Parameters& g = m.view;
  kit::pg::Contour_Style_Type s;
  s.Filled = filled;
  s.Lines = !filled;
  const int32_t n = std::clamp(g.n_levels, 1, 20);
  // Filled contours need one colour more than there are levels, because n levels separate n + 1
  // bands. The background comes first, for densities below the lowest level.
  if (filled) s.Colours.push_back(g.background);
  for (int32_t k = 0; k < n; ++k) {
    const auto& st = g.level_style[static_cast<std::size_t>(k)];
    s.Levels.push_back(g.level_value[static_cast<std::size_t>(k)]);
    s.Colours.push_back(kit::Palette_Colour(st[0]));
    s.Styles.push_back(Style_Of(st[1]));
  }
  return s;
}

/// Outline and ticks of an oblique section or a plane, with the range ends of a layer.
void Draw_Oblique_Frame(const Mirandel_Type& m) {
  const Graphics_Parameters& g = m.view;
  kit::Set_Colour(g.foreground);
  // The corners run (u min, v min), (u min, v max), (u max, v max), (u max, v min). The edge from
  // 0 to 3 therefore follows u and the edge from 0 to 1 follows v.
  const auto& c = g.corner;
  for (int k = 0; k < 4; ++k) kit::Line(c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1]);
  // Four pixels expressed in plot units, so that ticks and label offsets keep their size whatever
  // the scale. This relies on the plot's area and units being set when the frame is drawn.
  const kit::Point_Type zero = kit::Pixels_To_User(0, 0), four = kit::Pixels_To_User(4, 4);
  const double dx = std::fabs(four.X - zero.X), dy = std::fabs(four.Y - zero.Y);
  for (int k = 0; k <= 10; ++k) {
    const double t = k / 10.0;
    const double ax = c[0][0] + t * (c[3][0] - c[0][0]), ay = c[0][1] + t * (c[3][1] - c[0][1]);
    kit::Line(ax, ay, ax, ay - dy);
    const double bx = c[0][0] + t * (c[1][0] - c[0][0]), by = c[0][1] + t * (c[1][1] - c[0][1]);
    kit::Line(bx, by, bx - dx, by);
  }
  // A plane has no fractional range along its edges, so its outline carries ticks but no numbers.
  if (!g.plane_on) {
    kit::Text(c[0][0], c[0][1] - 4 * dy, orvl::Fortran_Write("(f4.1)", g.sec_u_min));
    kit::Text(c[3][0], c[3][1] - 4 * dy, orvl::Fortran_Write("(f4.1)", g.sec_u_max));
    kit::Text(c[0][0] - 4 * dx, c[0][1], orvl::Fortran_Write("(f4.1)", g.sec_v_min));
    kit::Text(c[1][0] - 4 * dx, c[1][1], orvl::Fortran_Write("(f4.1)", g.sec_v_max));
  }
}

/// Paints the resampled box outside the parallelogram of an oblique section.
void Mask_Oblique_Corners(const Mirandel_Type& m) {
  const Graphics_Parameters& g = m.view;
  const auto& c = g.corner;
  kit::Set_Colour(g.background);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  // Orientation 1 means that the v edges are vertical, which leaves the empty triangles at the
  // bottom and the top.
  if (g.corner_orientation == 1) {
    // Below P1-P4 and above P2-P3.
    const double ylo = g.plot_y_min, yhi = g.plot_y_max;
    // The right angle of the triangle lies under the higher end of the edge. With P1 at (0, 0) and
    // P4 at (10, 2) it is at (10, 0), so the triangle covers what lies below the slanting edge.
    const auto low = c[0][1] < c[3][1] ? c[3] : c[0];
    kit::Triangle(c[0][0], c[0][1], c[3][0], c[3][1], low[0], ylo);
    const auto high = c[1][1] > c[2][1] ? c[2] : c[1];
    kit::Triangle(c[1][0], c[1][1], c[2][0], c[2][1], high[0], yhi);
  } else {
    const double xlo = g.plot_x_min, xhi = g.plot_x_max;
    // The same construction turned sideways: with horizontal u edges the empty triangles lie left
    // of P1-P2 and right of P3-P4.
    const auto left = c[0][0] < c[1][0] ? c[1] : c[0];
    kit::Triangle(c[0][0], c[0][1], c[1][0], c[1][1], xlo, left[1]);
    const auto right = c[2][0] > c[3][0] ? c[3] : c[2];
    kit::Triangle(c[2][0], c[2][1], c[3][0], c[3][1], xhi, right[1]);
  }
  kit::Set_Colour(g.foreground);
}

}  // namespace

// Each direction keeps its own layer number, so changing direction and back returns to the layer
// left there. Any direction other than 2 or 3 uses layer_z. The reference lets callers change the
// layer in place.
int32_t& Current_Layer(Graphics_Parameters& g) {
  return g.section_dir == 2 ? g.layer_x : g.section_dir == 3 ? g.layer_y : g.layer_z;
}

int32_t Normal_Count(const Mirandel_Type& m) {
  return m.map.rho.Extent[static_cast<std::size_t>(Axes(m.view.section_dir)[2])];
}

// Inverse of Layer_W, rounded to the nearest layer. With w_min 0 and step 0.02, f = 0.5 gives 25 +
// 1 = 26. Results beyond the ends are clamped, so f = 1 with n_w = 50 gives 50 instead of 51.
int32_t Layer_Of_Fraction(float f, float w_min, float step_w, int32_t n_w) {
  if (n_w < 1) return 1;
  // Written as a negation so that a NaN step is caught along with a zero one; both give layer 1,
  // as does a fraction that is not finite.
  if (!(std::fabs(step_w) > 0.0f) || !std::isfinite(f)) return 1;
  const double l = std::nearbyint((static_cast<double>(f) - w_min) / step_w) + 1.0;
  return static_cast<int32_t>(std::clamp(l, 1.0, static_cast<double>(n_w)));
}

void Section_Geometry(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  // A plane brings its own box, so only corners, plot limits and orientation are set here. The
  // section ranges and steps keep their previous values.
  if (g.plane_on) {
    const auto& b = g.plane_box;
    g.corner = {{{b[0], b[2]}, {b[0], b[3]}, {b[1], b[3]}, {b[1], b[2]}}};
    g.plot_x_min = std::min(b[0], b[1]);
    g.plot_x_max = std::max(b[0], b[1]);
    g.plot_y_min = std::min(b[2], b[3]);
    g.plot_y_max = std::max(b[2], b[3]);
    g.corner_orientation = 2;
    return;
  }
  const auto ax = Axes(g.section_dir);
  const auto& ext = m.map.rho.Extent;
  const auto& ru = Range(m.map, ax[0]);
  const auto& rv = Range(m.map, ax[1]);
  const auto& rw = Range(m.map, ax[2]);
  g.sec_u_min = ru[0], g.sec_u_max = ru[1];
  g.sec_v_min = rv[0], g.sec_v_max = rv[1];
  g.sec_w_min = rw[0], g.sec_w_max = rw[1];
  // An axis without grid points counts as one interval, which keeps the step divisions below from
  // dividing by zero.
  const int32_t nu = std::max(ext[ax[0]], 1), nv = std::max(ext[ax[1]], 1), nw = std::max(ext[ax[2]], 1);
  g.step_u = std::fabs(ru[1] - ru[0]) / nu;
  g.step_v = std::fabs(rv[1] - rv[0]) / nv;
  g.step_w = std::fabs(rw[1] - rw[0]) / nw;
  // One point more than there are intervals, so that both ends of the range are plotted: 50
  // intervals over 0 to 1 give a step of 0.02 and 51 points.
  g.sec_n_u = nu + 1;
  g.sec_n_v = nv + 1;
  if (!Oblique_Section(m)) {
    g.corner = {{{ru[0], rv[0]}, {ru[0], rv[1]}, {ru[1], rv[1]}, {ru[1], rv[0]}}};
    g.plot_x_min = ru[0], g.plot_x_max = ru[1], g.plot_y_min = rv[0], g.plot_y_max = rv[1];
    g.corner_orientation = 2;
    return;
  }
  // The corners depend on the layer, since in an oblique cell moving along the normal axis can
  // also shift the section sideways. The step and start of w must be set before this line.
  const float w = Layer_W(g, Current_Layer(g));
  const std::array<std::array<float, 2>, 4> uv = {{{ru[0], rv[0]}, {ru[0], rv[1]}, {ru[1], rv[1]}, {ru[1], rv[0]}}};
  for (int k = 0; k < 4; ++k) {
    Vec3 f{};
    f[ax[0]] = uv[k][0];
    f[ax[1]] = uv[k][1];
    f[ax[2]] = w;
    const Vec3 c = Frac_To_Cart_Map(m.input.cell, f);
    // Projects the corner by keeping the two Cartesian components that belong to the plotted axes
    // and dropping the third.
    g.corner[k] = {c[ax[0]], c[ax[1]]};
  }
  g.plot_x_min = g.plot_x_max = g.corner[0][0];
  g.plot_y_min = g.plot_y_max = g.corner[0][1];
  for (const auto& c : g.corner) {
    g.plot_x_min = std::min(g.plot_x_min, c[0]);
    g.plot_x_max = std::max(g.plot_x_max, c[0]);
    g.plot_y_min = std::min(g.plot_y_min, c[1]);
    g.plot_y_max = std::max(g.plot_y_max, c[1]);
  }
  // Half steps match the doubled grid that Gather_Section makes for oblique sections: 51 points
  // become 101, which span 100 half steps.
  g.half_step_x = (g.plot_x_max - g.plot_x_min) / static_cast<float>(2 * g.sec_n_u - 2);
  g.half_step_y = (g.plot_y_max - g.plot_y_min) / static_cast<float>(2 * g.sec_n_v - 2);
  const auto& c = g.corner;
  // 2 when the u edge P1-P4 is horizontal, 1 when the v edge P1-P2 is vertical, 0 when neither
  // holds within Tol. A rectangle satisfies both tests and counts as 2.
  g.corner_orientation = std::fabs(c[3][1] - c[0][1]) <= Tol ? 2 : std::fabs(c[1][0] - c[0][0]) <= Tol ? 1 : 0;
}

void Gather_Section(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  if (g.plane_on) {
    Clear_Section_Grid(g, 50, 50);
    Fill_Plane_Section(m);
    return;
  }
  const bool oblique = Oblique_Section(m);
  if (oblique)
    Clear_Section_Grid(g, 2 * g.sec_n_u - 1, 2 * g.sec_n_v - 1);
  else
    Clear_Section_Grid(g, g.sec_n_u, g.sec_n_v);
  // Resets a second interval left from an earlier sum; otherwise the loop below would add the
  // single layer twice.
  if (!g.sum_on) g.sum_count = 1;
  const auto ax = Axes(g.section_dir);
  const int32_t nw = Normal_Count(m);
  const auto& box = m.map.rho_box;
  // The loops run to the far end of both ranges, so the box must hold those closing points too. If
  // it is too small, nothing is added and no index leaves it.
  const bool box_ok = box.Extent[ax[0]] >= g.sec_n_u && box.Extent[ax[1]] >= g.sec_n_v;
  for (int32_t interval = 0; interval < std::clamp(g.sum_count, 1, 2); ++interval) {
    int32_t l1 = Current_Layer(g), l2 = l1;
    if (g.sum_on) {
      l1 = Layer_Of_Fraction(g.sum_from[static_cast<std::size_t>(interval)], g.sec_w_min, g.step_w, nw);
      l2 = Layer_Of_Fraction(g.sum_to[static_cast<std::size_t>(interval)], g.sec_w_min, g.step_w, nw);
      // The ends of an interval may be given in either order. A layer that lies in both intervals
      // is added twice.
      if (l2 < l1) std::swap(l1, l2);
    }
    for (int32_t l = l1; l <= l2; ++l) {
      if (oblique) {
        Add_Oblique_Layer(m, l);
        continue;
      }
      if (!box_ok || l < 1 || l > box.Extent[ax[2]]) continue;
      for (int32_t j = 1; j <= g.sec_n_v; ++j)
        for (int32_t i = 1; i <= g.sec_n_u; ++i) {
          std::array<int32_t, 3> idx{};
          idx[ax[0]] = i;
          idx[ax[1]] = j;
          idx[ax[2]] = l;
          const float v = box(idx[0], idx[1], idx[2]);
          // The sign choice also applies when a single layer is shown, not just to sums. Zero
          // counts as positive, and with none of the three flags set nothing is added.
          if (g.sum_all || (g.sum_positive && v >= 0.0f) || (g.sum_negative && v < 0.0f)) g.S_At(i, j) += v;
        }
    }
  }
}

void Compute_Levels(Mirandel_Type& m) {
  Graphics_Parameters& g = m.view;
  // Starts with the bounds crossed, so that the first value read replaces both.
  float lo = std::numeric_limits<float>::max(), hi = -lo;
  auto span = [&](std::span<const float> v) {
    for (float x : v) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  };
  // A sum takes its bounds from the gathered grid, ahead of any set by the user, so Gather_Section
  // must have run. Without either, the whole map is used, which keeps the levels equal from layer
  // to layer.
  if (g.sum_on)
    span(g.S);
  else if (g.levels_set && g.levels_by_sigma)
    lo = g.level_sigma_min, hi = g.level_sigma_max;
  else if (g.levels_set)
    lo = g.level_rho_min, hi = g.level_rho_max;
  else
    span(m.map.rho.Values);
  const int32_t n = std::clamp(g.n_levels, 1, 20);
  g.level_value.fill(0.0f);
  // Dividing by n + 1 keeps the levels strictly inside the bounds, where a contour can exist:
  // bounds 0 and 21 with 20 levels give 1, 2, up to 20.
  for (int32_t k = 1; k <= n; ++k)
    g.level_value[static_cast<std::size_t>(k - 1)] =
        static_cast<float>(lo + (static_cast<double>(hi) - lo) * k / (n + 1));
}

std::string Section_Caption(const Mirandel_Type& m) {
  const Graphics_Parameters& g = m.view;
  std::string text;
  const char letter = Axis_Letter[static_cast<std::size_t>(Axes(g.section_dir)[2])];
  const std::string L(1, letter);
  if (g.plane_on) {
    if (g.sum_on) return std::string(100, ' ');
    // The plane holds the points X with n . X = offset: its constant is -offset.
    const Vec3 n = Plane_Normal(g);
    // Trims before joining, so that the padding of one piece does not pile up in front of the
    // next.
    auto add = [&](const std::string& piece) { text = orvl::Trim_Text(text) + " " + piece; };
    text = "Plane ";
    text += orvl::Fortran_Write("(f10.3)", n[0]);
    add("X");
    // A negative number brings its own minus sign; others get a separate plus, so the terms read
    // as a sum.
    auto coeff = [&](float v, const char* fmt_pos, const char* fmt_neg) {
      add(v >= 0.0f ? orvl::Fortran_Write(fmt_pos, std::string("+"), v) : orvl::Fortran_Write(fmt_neg, v));
    };
    coeff(n[1], "(a1,1x,f10.3)", "(f10.3)");
    add("Y");
    coeff(n[2], "(a1,1x,f10.3)", "(f10.3)");
    add("Z");
    // Adding zero turns the negative zero of a plane through the origin into a plain one, which
    // would otherwise print a minus sign after the plus.
    coeff(-g.plane_offset + 0.0f, "(a1,1x,f12.3)", "(f12.3)");
    text = orvl::Trim_Text(text) + " = 0";
  } else if (g.sum_on) {
    text = orvl::Fortran_Write("(' Add Layers " + L + " ',10x,f7.4,' <->',f7.4)", g.sum_from_typed, g.sum_to_typed);
  } else {
    // Current_Layer wants a parameter set it may change, so it works on a copy of the constant
    // one.
    Graphics_Parameters copy = g;
    const int32_t layer = Current_Layer(copy);
    // The total includes the closing layer at the far end: with 50 intervals, layer 26 reads 26/
    // 51.
    text = orvl::Fortran_Write("(' Layer " + L + ": ',i3,'/',i3,10x,' " + L + ": ',f7.4)", layer,
                               Normal_Count(m) + 1, Layer_W(g, layer));
  }
  text.resize(100, ' ');
  return text;
}

void Draw_Section_Picture(Mirandel_Type& m, int32_t width, int32_t height) {
  Graphics_Parameters& g = m.view;
  kit::Clear_Target(g.background);
  Section_Geometry(m);
  const double W = std::max(width, 1), H = std::max(height, 1);
  const double space_w = (g.legends_on ? 0.68 : 0.75) * W, space_h = 0.68 * H;
  // With the key shown, the plot is narrower and moves left to leave room for it.
  const double centre = g.legends_on ? 0.45 : 0.5;
  const bool oblique = Oblique_Section(m);
  double half_w = 0.3, half_h = 0.3;
  if (!g.plane_on && !oblique) {
    const auto ax = Axes(g.section_dir);
    // Fractional lengths are scaled by the cell edges to keep true proportions. A full 10 by 20 Å
    // section in a 1000 by 1000 target without key gets min(750/10, 680/20) = 34 pixels per Å, so
    // half_w is 0.17 and half_h 0.34.
    const double au = m.input.cell.Cell_Len[ax[0]], av = m.input.cell.Cell_Len[ax[1]];
    const double du = std::max(std::fabs(g.sec_u_max - g.sec_u_min) * au, 1e-6);
    const double dv = std::max(std::fabs(g.sec_v_max - g.sec_v_min) * av, 1e-6);
    const double s = std::min(space_w / du, space_h / dv);
    half_w = du * 0.5 * s / W;
    half_h = dv * 0.5 * s / H;
  } else {
    // These boxes are already Cartesian and need no cell lengths.
    const double bw = std::max(double(g.plot_x_max - g.plot_x_min), 1e-6);
    const double bh = std::max(double(g.plot_y_max - g.plot_y_min), 1e-6);
    const double s = std::min(space_w / bw, space_h / bh);
    half_w = bw * s * 0.5 / W;
    half_h = bh * s * 0.5 / H;
  }
  // Gathering needs the counts and steps from Section_Geometry, and the levels of a sum need the
  // gathered grid, so this order must stay.
  Gather_Section(m);
  Compute_Levels(m);
  const kit::pg::Grid_Type grid = Section_Grid(m);
  kit::pg::Frame_Type frame;
  frame.X1 = centre - half_w;
  frame.X2 = centre + half_w;
  frame.Y1 = 0.5 - half_h;
  frame.Y2 = 0.5 + half_h;
  frame.Xmin = grid.X1, frame.Xmax = grid.X2, frame.Ymin = grid.Y1, frame.Ymax = grid.Y2;
  frame.Colour = g.foreground;
  const bool filled = g.view_mode == 2;
  kit::pg::Contour_Style_Type style = Level_Style(m, filled);
  const auto ax = Axes(g.section_dir);
  if (g.view_mode == 3) {
    // The 3-D contour surface: v across, u in depth, density upwards.
    kit::Set_Area(0.1, 0.1, g.legends_on ? 0.8 : 0.9, 0.9);
    kit::pg::View_3d_Type view;
    view.Azimuth = g.view_azimuth;
    view.Elevation = g.view_elevation;
    view.X1 = grid.Y1, view.X2 = grid.Y2, view.Y1 = grid.X1, view.Y2 = grid.X2;
    // The vertical axis spans the lowest to the highest level, not the full range of the
    // densities.
    view.Z1 = style.Levels.empty() ? 0 : g.level_value[0];
    view.Z2 = style.Levels.empty() ? 1 : g.level_value[static_cast<std::size_t>(std::clamp(g.n_levels, 1, 20) - 1)];
    view.Colour = g.foreground;
    view.Background = g.background;
    if (!g.plane_on) {
      view.X_Legend = Axis_Title[static_cast<std::size_t>(ax[1])];
      view.Y_Legend = Axis_Title[static_cast<std::size_t>(ax[0])];
      view.Z_Legend = "Density";
    }
    kit::pg::Grid_Type t;  // transposed: n_v across, n_u in depth
    t.Nx = grid.Ny, t.Ny = grid.Nx;
    t.X1 = grid.Y1, t.X2 = grid.Y2, t.Y1 = grid.X1, t.Y2 = grid.X2;
    t.Z.resize(grid.Z.size());
    // Exchanges rows and columns: the value at (i, j) moves from j * Nx + i to i * Ny + j,
    // matching the swapped limits above.
    for (int32_t j = 0; j < grid.Ny; ++j)
      for (int32_t i = 0; i < grid.Nx; ++i)
        t.Z[static_cast<std::size_t>(i) * t.Nx + j] = grid.Z[static_cast<std::size_t>(j) * grid.Nx + i];
    // The style is unfilled in this mode and has one colour per level, so the background is put in
    // front to give the surface its n + 1 bands.
    std::vector<int32_t> bands{g.background};
    bands.insert(bands.end(), style.Colours.begin(), style.Colours.end());
    kit::pg::Draw_Box_3d(view);
    kit::pg::Draw_Surface(view, t, kit::pg::Surface_Kind::Contoured, bands, style.Levels);
  } else {
    if (g.plane_on || oblique) {
      frame.X_Axis = frame.Y_Axis = kit::pg::Axis_Position::None;
      frame.Draw_Box = false;
    }
    if (!g.plane_on) {
      frame.X_Legend = Axis_Title[static_cast<std::size_t>(ax[0])];
      frame.Y_Legend = Axis_Title[static_cast<std::size_t>(ax[1])];
    }
    kit::Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
    kit::Set_Units(frame.Xmin, frame.Ymin, frame.Xmax, frame.Ymax);
    // Remembers where the flat plot lies and its units. The 3-D mode does not update them.
    g.last_area = {frame.X1, frame.Y1, frame.X2, frame.Y2};
    g.last_units = {frame.Xmin, frame.Ymin, frame.Xmax, frame.Ymax};
    kit::pg::Draw_Contours(grid, style);
    // Atoms are drawn before the mask, so that disc parts in the empty corners are painted over,
    // and the outline comes last to stay whole.
    if (g.atoms_on) Draw_Atoms_In_Section(m);
    if (oblique) Mask_Oblique_Corners(m);
    kit::pg::Draw_Frame(frame);
    // Sets the area and units of the contours again after the kit's frame, because
    // Draw_Oblique_Frame works in plot units.
    kit::Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
    kit::Set_Units(frame.Xmin, frame.Ymin, frame.Xmax, frame.Ymax);
    if (g.plane_on || oblique) Draw_Oblique_Frame(m);
  }
  if (g.legends_on) {
    style.Key_Title = orvl::Trim_Text(m.input.title);
    kit::pg::Draw_Contour_Key(frame, style);
  }
}

void Draw_Section(Mirandel_Type& m) {
  const int32_t w = kit::Window_Width(kit::Main_Window), h = kit::Window_Height(kit::Main_Window);
  const int32_t bitmap = kit::Create_Bitmap(kit::Main_Window);
  if (bitmap > 0 && kit::Draw_On_Bitmap(bitmap)) {
    Draw_Section_Picture(m, w, h);
    // The target returns to the window before the finished picture is copied, and the bitmap is
    // released only after the copy.
    kit::Draw_On_Window(kit::Main_Window);
    kit::Copy_Bitmap(bitmap, kit::Main_Window);
    kit::Destroy_Bitmap(bitmap);
  } else {
    kit::Draw_On_Window(kit::Main_Window);
    Draw_Section_Picture(m, w, h);
  }
  // The caption follows the drawing because it uses the start and step that Section_Geometry has
  // just refreshed.
  kit::Set_Status_Text(kit::Main_Window, 1, Section_Caption(m));
}

}  // namespace mv
