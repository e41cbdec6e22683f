// Data sets of the presentation graphics: lines, markers and error bars, and their key.
#include <algorithm>
#include <cmath>

#include "kit/presentation.hpp"
#include "kit/texts.hpp"

namespace kit::pg {

namespace {

// Draws curves in the units of the current plot, and a key that repeats their colours, lines and
// markers. Both drawing functions walk the sets in the given order, so a later set paints over an
// earlier one. X and Y may differ in length; the shorter one decides how many points count. A
// point with a NaN or infinite coordinate is left out, and it also breaks the line. Colour, width
// and line style are drawing state shared by what follows, so they are set anew for each set.
bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

void Draw_Lines(const Data_Set_Type& set) {
  std::vector<double> x, y;
  // Draws the run gathered so far and starts a new one. A single point gives no line: with Y = 1,
  // 2, NaN, 4 the first two points are joined and the last shows only where markers are on.
  auto flush = [&] {
    if (x.size() > 1) Polyline(x, y);
    x.clear();
    y.clear();
  };
  const size_t n = std::min(set.X.size(), set.Y.size());
  for (size_t i = 0; i < n; ++i) {
    if (!Finite(set.X[i], set.Y[i])) {
      flush();
      continue;
    }
    x.push_back(set.X[i]);
    y.push_back(set.Y[i]);
  }
  flush();
}

}  // namespace

void Draw_Data_Sets(const std::vector<Data_Set_Type>& sets) {
  Set_Clipping(true);
  for (const Data_Set_Type& set : sets) {
    Set_Colour(set.Colour);
    Set_Line_Width(set.Width);
    Set_Line_Style(set.Style);
    if (set.Lines) Draw_Lines(set);
    // Back to solid, or the set's dash pattern would carry over into its error bars.
    Set_Line_Style(Line_Style::Solid);
    const size_t n = std::min(set.X.size(), set.Y.size());
    if (!set.Error.empty()) {
      // Error bars with short caps, a third of the marker size wide.
      const Point_Type a = Graphics_To_User(0.0, 0.0);
      // The difference of two converted points leaves just a width in x units, whatever the
      // origin; fabs covers an x axis that runs backwards.
      const Point_Type b = Graphics_To_User(set.Marker_Size / 3.0, 0.0);
      const double half_cap = 0.5 * std::fabs(b.X - a.X);
      for (size_t i = 0; i < n && i < set.Error.size(); ++i) {
        const double e = set.Error[i];
        // A point without a positive, finite error gets no bar but can still get its marker.
        if (!Finite(set.X[i], set.Y[i]) || !std::isfinite(e) || e <= 0.0) continue;
        Line(set.X[i], set.Y[i] - e, set.X[i], set.Y[i] + e);
        Line(set.X[i] - half_cap, set.Y[i] - e, set.X[i] + half_cap, set.Y[i] - e);
        Line(set.X[i] - half_cap, set.Y[i] + e, set.X[i] + half_cap, set.Y[i] + e);
      }
    }
    if (set.Markers) {
      for (size_t i = 0; i < n; ++i) {
        if (Finite(set.X[i], set.Y[i])) Marker(set.X[i], set.Y[i], set.Marker, set.Marker_Size);
      }
    }
  }
  Set_Line_Width(1.0);
}

void Draw_Key(const Frame_Type& frame, const std::vector<Data_Set_Type>& sets, Key_Place place) {
  Set_Clipping(false);
  Text_Style_Type style = frame.Legend_Style;
  style.Direction = Text_Direction::Upright;
  const double dx = frame.Xmax - frame.Xmin;
  const double dy = frame.Ymax - frame.Ymin;
  // Text sizes are fractions of the frame, so dy and dx turn them into user units.
  const double row = 1.6 * style.Height * dy;
  const double sample = 0.08 * dx;
  const double margin = 0.03 * dx;
  const bool right = place == Key_Place::Top_Right || place == Key_Place::Bottom_Right;
  const bool top = place == Key_Place::Top_Right || place == Key_Place::Top_Left;
  size_t widest = 1;
  // As wide as its longest name in characters (a name's UTF-8 takes more bytes than it shows).
  for (const auto& set : sets) widest = std::max(widest, Shown_Characters(set.Name).size());
  const double text_w = static_cast<double>(widest) * style.Width * dx;
  const double x0 = right ? frame.Xmax - margin - text_w - sample - margin : frame.Xmin + margin;
  // The rows run downwards from y. At the bottom, three sets start three rows above Ymin and the
  // last lands one row above it.
  double y = top ? frame.Ymax - row : frame.Ymin + row * static_cast<double>(sets.size());
  style.Align = Text_Align::Left;
  for (const auto& set : sets) {
    Set_Colour(set.Colour);
    Set_Line_Width(set.Width);
    Set_Line_Style(set.Style);
    const double ym = y + 0.35 * style.Height * dy;
    if (set.Lines) Line(x0, ym, x0 + sample, ym);
    Set_Line_Style(Line_Style::Solid);
    if (set.Markers) Marker(x0 + 0.5 * sample, ym, set.Marker, set.Marker_Size);
    Set_Colour(frame.Colour);
    Set_Text_Style(style);
    Text(x0 + sample + 0.5 * margin, y, set.Name);
    y -= row;
  }
  Set_Line_Width(1.0);
  Reset_Text_Style();
}

}  // namespace kit::pg
