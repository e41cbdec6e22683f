// Charts: histograms, polar plots and pie charts.
#include <algorithm>
#include <cmath>

#include "kit/presentation.hpp"

namespace kit::pg {

namespace {
// Draws histograms, polar plots and pies by setting the shared drawing state and then issuing
// shapes in user units. The histogram uses the units already in force, such as those set by
// Draw_Frame, while Draw_Polar and Draw_Pie set their own. Draw_Polar comes before its markers and
// numbers, which rely on its units. Polar and pie angles are in degrees, and this factor turns
// them into radians for the trigonometric calls.
constexpr double Degree = 3.14159265358979323846 / 180.0;
}

void Draw_Histogram(const std::vector<double>& edges, const std::vector<double>& counts, int32_t fill,
                    int32_t outline) {
  Set_Clipping(true);
  Set_Line_Style(Line_Style::Solid);
  // Bar k needs edges k and k + 1, so n bars take n + 1 edges; surplus counts or edges are
  // ignored.
  for (size_t k = 0; k < counts.size() && k + 1 < edges.size(); ++k) {
    if (!std::isfinite(counts[k]) || !std::isfinite(edges[k]) || !std::isfinite(edges[k + 1])) continue;
    Set_Fill(Fill_Kind::Solid);
    Set_Colour(fill);
    Rectangle(edges[k], 0.0, edges[k + 1], counts[k]);
    // The outline follows the fill of the same bar, which would otherwise cover it.
    Set_Fill(Fill_Kind::Hollow);
    Set_Colour(outline);
    Rectangle(edges[k], 0.0, edges[k + 1], counts[k]);
  }
}

void Draw_Polar(const std::vector<double>& theta, const std::vector<double>& r, double r_max, int32_t colour,
                int32_t grid_colour) {
  // Written as a negation so that NaN is turned away along with zero and negative radii.
  if (!(r_max > 0.0) || !std::isfinite(r_max)) return;
  Set_Units(-r_max, -r_max, r_max, r_max);
  Set_Clipping(false);
  Set_Line_Style(Line_Style::Dotted);
  Set_Colour(grid_colour);
  Set_Fill(Fill_Kind::Hollow);
  // Draw_Polar_Numbers makes the same call, so its numbers fall on these circles; change both
  // together. A radius of 10 gives circles at 5 and 10.
  const Ticks_Type t = Nice_Ticks(0.0, r_max, 4);
  for (double v : t.Values) {
    if (v > 0.0) Circle(0.0, 0.0, v);
  }
  for (int32_t a = 0; a < 360; a += 30) Line(0.0, 0.0, r_max * std::cos(a * Degree), r_max * std::sin(a * Degree));
  Set_Line_Style(Line_Style::Solid);
  Set_Colour(colour);
  std::vector<double> x, y;
  for (size_t k = 0; k < std::min(theta.size(), r.size()); ++k) {
    // A bad point is dropped without breaking the curve: its neighbours are joined directly.
    if (!std::isfinite(theta[k]) || !std::isfinite(r[k])) continue;
    x.push_back(r[k] * std::cos(theta[k] * Degree));
    y.push_back(r[k] * std::sin(theta[k] * Degree));
  }
  if (x.size() > 1) Polyline(x, y);
}

void Draw_Polar_Markers(const std::vector<double>& theta, const std::vector<double>& r, Marker_Kind kind,
                        double size, int32_t colour) {
  Set_Colour(colour);
  for (size_t k = 0; k < std::min(theta.size(), r.size()); ++k) {
    if (!std::isfinite(theta[k]) || !std::isfinite(r[k])) continue;
    Marker(r[k] * std::cos(theta[k] * Degree), r[k] * std::sin(theta[k] * Degree), kind, size);
  }
}

void Draw_Polar_Numbers(double r_max) {
  if (!(r_max > 0.0) || !std::isfinite(r_max)) return;
  const Ticks_Type t = Nice_Ticks(0.0, r_max, 4);
  // Starts from the current style, so the caller's text size applies and only the alignment
  // changes.
  Text_Style_Type style = Current_Text_Style();
  style.Align = Text_Align::Centre;
  Set_Text_Style(style);
  Set_Line_Style(Line_Style::Solid);
  const double tick = 0.02 * r_max;
  for (double v : t.Values) {
    if (v <= 0.0 || v > r_max * (1.0 + 1e-9)) continue;
    Line(v, -tick, v, tick);
    // The area is 2 r_max high, so 2 Height r_max is one text height, placed below the tick.
    Text(v, -tick - 2.0 * style.Height * r_max, Tick_Label(v, t.Decimals));
  }
  Reset_Text_Style();
}

// Gives each value its start and end angle, running on from the one before: 1 and 3 become 0 to 90
// and 90 to 360. Values that are not positive and finite get an empty sector, which keeps indices
// in step with colours and labels.
std::vector<std::pair<double, double>> Pie_Sectors(const std::vector<double>& values) {
  double total = 0.0;
  for (double v : values) {
    if (std::isfinite(v) && v > 0.0) total += v;
  }
  std::vector<std::pair<double, double>> sectors;
  double at = 0.0;
  for (double v : values) {
    const double share = (total > 0.0 && std::isfinite(v) && v > 0.0) ? 360.0 * v / total : 0.0;
    sectors.push_back({at, at + share});
    at += share;
  }
  return sectors;
}

void Draw_Pie(const std::vector<double>& values, const std::vector<int32_t>& colours,
              const std::vector<std::string>& labels) {
  // The pie has radius 1; the remaining 0.4 on each side is room for labels.
  Set_Units(-1.4, -1.4, 1.4, 1.4);
  Set_Clipping(false);
  Set_Line_Style(Line_Style::Solid);
  const auto sectors = Pie_Sectors(values);
  Text_Style_Type style = Current_Text_Style();
  for (size_t k = 0; k < sectors.size(); ++k) {
    const auto [a0, a1] = sectors[k];
    if (a1 <= a0) continue;
    // Clockwise from 12 o'clock: the angle on the page is 90 - a.
    std::vector<double> x = {0.0}, y = {0.0};
    // About one chord for every 2 degrees, so a quarter takes 45; thin slices still get two.
    const int32_t steps = std::max(2, static_cast<int32_t>((a1 - a0) / 2.0));
    for (int32_t s = 0; s <= steps; ++s) {
      const double a = (90.0 - (a0 + (a1 - a0) * s / steps)) * Degree;
      x.push_back(std::cos(a));
      y.push_back(std::sin(a));
    }
    Set_Fill(Fill_Kind::Solid);
    Set_Colour(colours.empty() ? 0 : colours[k % colours.size()]);
    Polygon(x, y);
    Set_Colour(0);
    // The outline is an open line, so it needs the centre again to draw the second straight side.
    x.push_back(0.0);
    y.push_back(0.0);
    Polyline(x, y);
    if (k < labels.size() && !labels[k].empty()) {
      const double a = (90.0 - 0.5 * (a0 + a1)) * Degree;
      // Labels on the right half start at their point and those on the left end there, so both run
      // away from the pie.
      style.Align = std::cos(a) >= 0.0 ? Text_Align::Left : Text_Align::Right;
      Set_Text_Style(style);
      Text(1.1 * std::cos(a), 1.1 * std::sin(a) - 0.05, labels[k]);
    }
  }
  Reset_Text_Style();
}

}  // namespace kit::pg
