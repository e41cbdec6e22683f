// toolbar_icons.cpp
// Each button's picture is a few shapes on a 16 x 16 grid (x to the right, y up), drawn
// by the kit onto a transparent ground: what the command works on (a file, a profile, a
// map) and, for the switches of the calculation tools, a green plus or a red minus.
#include "programs/zorvek/shell/toolbar_icons.hpp"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "kit/graphics.hpp"
#include "programs/zorvek/engine/plot_state.hpp"

namespace zv {

namespace {

// Draws small pictures out of vector shapes and hands them back as PNG resources. The helpers set
// the kit's colour, fill kind and line width right before they draw, because these settings are
// shared state that lasts from one call to the next. Two static tables pair a command number or a
// resource name with a drawing function. The public functions walk the tables in order, and
// Icon_Png runs each drawing inside the kit's PNG call after setting units and line style. A
// drawing that changes the area, the units or the line style puts them back itself.
constexpr int32_t Ink = RGB(45, 45, 45), Paper = RGB(255, 255, 255), Edge = RGB(110, 110, 110);
constexpr int32_t Folder_Fill = RGB(240, 196, 70), Folder_Edge = RGB(165, 115, 20);
constexpr int32_t Red = RGB(215, 35, 35), Green = RGB(20, 150, 45), Blue = RGB(30, 85, 205);
constexpr int32_t Purple = RGB(120, 50, 170), Light_Grey = RGB(200, 200, 200), Mid_Grey = RGB(150, 150, 150);
constexpr double Pi = 3.14159265358979323846;

using Points = std::initializer_list<std::pair<double, double>>;

// Appends to x and y without clearing them, so the callers pass empty vectors. The kit takes the
// two coordinates as separate arrays, while the drawings are easier to write as pairs.
void Split(Points p, std::vector<double>& x, std::vector<double>& y) {
  for (const auto& [a, b] : p) {
    x.push_back(a);
    y.push_back(b);
  }
}

/// A closed shape filled with `fill` and outlined with `edge` (-1: no outline).
void Shape(Points p, int32_t fill, int32_t edge = -1, double width = 1.0) {
  std::vector<double> x, y;
  Split(p, x, y);
  kit::Set_Line_Width(width);
  // A negative colour means "leave this pass out", so a fill of -1 gives a bare outline and black,
  // which is 0, still counts as a colour.
  if (fill >= 0) {
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(fill);
    kit::Polygon(x, y);
  }
  // The outline comes second, over the same corners. Drawn first, the inner half of its width
  // would be covered by the fill.
  if (edge >= 0) {
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Colour(edge);
    kit::Polygon(x, y);
  }
}

// Takes two opposite corners and walks round them from (x1, y1). The closing side needs no fifth
// point, as Shape hands the corners to a polygon.
void Box(double x1, double y1, double x2, double y2, int32_t fill, int32_t edge = -1, double width = 1.0) {
  Shape({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, fill, edge, width);
}

// An open line through the points. It sets colour and width but leaves the line style alone, so a
// style set by the caller stays in force.
void Stroke(Points p, int32_t colour, double width = 1.2) {
  std::vector<double> x, y;
  Split(p, x, y);
  kit::Set_Colour(colour);
  kit::Set_Line_Width(width);
  kit::Polyline(x, y);
}

// Works in two passes like Shape, with the outline width fixed at 1.0. With a fill of -1 it draws
// a ring, which other drawings use for measured points.
void Disc(double x, double y, double r, int32_t fill, int32_t edge = -1) {
  kit::Set_Line_Width(1.0);
  if (fill >= 0) {
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(fill);
    kit::Circle(x, y, r);
  }
  if (edge >= 0) {
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Colour(edge);
    kit::Circle(x, y, r);
  }
}

/// A peak of height h at x0 over the base line y0, from x1 to x2, as a line.
void Peak(double x1, double x2, double y0, double x0, double h, double fwhm, int32_t colour, double width = 1.2) {
  std::vector<double> x, y;
  for (int32_t k = 0; k <= 32; ++k) {
    // A Lorentzian: d is the distance from the centre in half widths. With fwhm 2.4 and t at x0 +
    // 1.2, d is 1 and the curve stands at h / 2. The 33 points include both ends, x1 and x2.
    const double t = x1 + (x2 - x1) * k / 32.0, d = 2.0 * (t - x0) / fwhm;
    x.push_back(t);
    y.push_back(y0 + h / (1.0 + d * d));
  }
  kit::Set_Colour(colour);
  kit::Set_Line_Width(width);
  kit::Polyline(x, y);
}

/// A pattern of two peaks, the second smaller, over x1..x2.
void Pattern(double x1, double x2, double y0, double h, int32_t colour, double width = 1.2) {
  std::vector<double> x, y;
  // The centres lie at 35 % and 75 % of the range, and w is the half width at half height. For x1
  // = 1 and x2 = 15 this gives a = 5.9, b = 11.5 and w = 1.26. Drawings that place points or marks
  // on a pattern repeat such numbers by hand, so a change here must be carried over to them.
  const double a = x1 + 0.35 * (x2 - x1), b = x1 + 0.75 * (x2 - x1), w = 0.09 * (x2 - x1);
  for (int32_t k = 0; k <= 48; ++k) {
    const double t = x1 + (x2 - x1) * k / 48.0, da = (t - a) / w, db = (t - b) / w;
    x.push_back(t);
    // The two peaks are added, so the top of the first lies slightly above y0 + h because of the
    // tail of the second.
    y.push_back(y0 + h / (1.0 + da * da) + 0.55 * h / (1.0 + db * db));
  }
  kit::Set_Colour(colour);
  kit::Set_Line_Width(width);
  kit::Polyline(x, y);
}

/// A sheet of paper with its top right corner folded.
void Page() {
  // The sheet leaves out its corner between (13, 11.5) and (9.5, 15). The grey triangle of the
  // next call shares these two points and so closes on the cut without a gap.
  Shape({{3, 1}, {13, 1}, {13, 11.5}, {9.5, 15}, {3, 15}}, Paper, Edge);
  Shape({{9.5, 15}, {9.5, 11.5}, {13, 11.5}}, Light_Grey, Edge);
}

void Text_Lines(double x1, double x2, std::initializer_list<double> rows) {
  for (double y : rows) Stroke({{x1, y}, {x2, y}}, Mid_Grey, 1.0);
}

void Folder() {
  Shape({{1, 3}, {1, 13}, {5.5, 13}, {7, 11.5}, {15, 11.5}, {15, 3}}, Folder_Fill, Folder_Edge);
  // The front flap is drawn after the back and covers its lower part, leaving the tab and a strip
  // of the back visible above y = 10.
  Shape({{1, 3}, {2.5, 10}, {15, 10}, {15, 3}}, RGB(250, 215, 110), Folder_Edge);
}

/// Reflection marks at the given abscissae from y1 to y2.
void Ticks(std::initializer_list<double> at, double y1, double y2, int32_t colour = Green) {
  // Each mark is a separate vertical stroke. The same helper serves for axis divisions and range
  // limits when another colour is passed.
  for (double x : at) Stroke({{x, y1}, {x, y2}}, colour, 1.0);
}

/// The switch of a calculation tool: a green plus (on) or a red minus (off) at the bottom right.
void Switch(bool on) {
  // On a white halo, so that the sign stands out of the drawing under it.
  const int32_t sign = on ? Green : Red;
  // The halo is 4.2 wide and the sign 2.2, which leaves a white rim of 1.0 on both sides. Since it
  // paints over what is there, Switch has to be the last call of a drawing.
  Stroke({{9, 4}, {15, 4}}, Paper, 4.2);
  if (on) Stroke({{12, 1}, {12, 7}}, Paper, 4.2);
  // Both halo strokes must be down before the first coloured stroke. Otherwise the upright halo of
  // the plus would cut through its green crossbar.
  Stroke({{9.5, 4}, {14.5, 4}}, sign, 2.2);
  if (on) Stroke({{12, 1.5}, {12, 6.5}}, sign, 2.2);
}

// The tip is at x and the base at x + w, with a fixed height from 3 to 13 round the middle line y
// = 8.
void Triangle_Left(double x, double w, int32_t colour) { Shape({{x, 8}, {x + w, 13}, {x + w, 3}}, colour); }
// Here too x is the left edge, but it now holds the base and the tip is at x + w. Two triangles
// therefore join without a gap when the second starts at x + w, as 1.5 + 5.5 = 7 does.
void Triangle_Right(double x, double w, int32_t colour) { Shape({{x + w, 8}, {x, 13}, {x, 3}}, colour); }

/// A bump of a surface seen from above, as `rows` + 1 lines in two alternating colours.
void Surface(int32_t rows, int32_t odd, int32_t even) {
  for (int32_t j = 0; j <= rows; ++j) {
    std::vector<double> x, y;
    for (int32_t i = 0; i <= 10; ++i) {
      // Both u and v run from -0.5 to 0.5. Without the cast, j / rows would be an integer
      // division, giving 0 for all lines but the last. The value of rows must be above zero.
      const double u = i / 10.0 - 0.5, v = static_cast<double>(j) / rows - 0.5;
      // Each further line moves right by up to 4 and up by up to 6 in all, which gives the slanted
      // view. The centre u = v = 0 lands at x = 1 + 5 + 2 = 8 and y = 1.5 + 3 + 6.5 = 11, the top
      // of the bump.
      x.push_back(1 + 10 * (u + 0.5) + 4 * (v + 0.5));
      y.push_back(1.5 + 6 * (v + 0.5) + 6.5 * std::exp(-(u * u + v * v) * 9));
    }
    kit::Set_Colour(j % 2 ? odd : even);
    kit::Set_Line_Width(1.0);
    kit::Polyline(x, y);
  }
}

/// An arrow from (x1, y1) to (x2, y2) with a filled head.
void Arrow(double x1, double y1, double x2, double y2, int32_t colour, double width = 1.4) {
  // (ux, uy) is the unit vector towards the tip. The two ends must differ, because a length of
  // zero would make the divisions yield no number.
  const double dx = x2 - x1, dy = y2 - y1, l = std::hypot(dx, dy), ux = dx / l, uy = dy / l;
  // The shaft stops 2.2 short of the tip so that its blunt end doesn't show beside the point. The
  // head is 3.2 long, so the two overlap by 1.0.
  Stroke({{x1, y1}, {x2 - 2.2 * ux, y2 - 2.2 * uy}}, colour, width);
  // The base corners lie 3.2 behind the tip and 1.8 to either side, along the perpendicular (-uy,
  // ux). For an arrow from (8, 8) to (8, 15) they are (6.2, 11.8) and (9.8, 11.8).
  Shape({{x2, y2}, {x2 - 3.2 * ux - 1.8 * uy, y2 - 3.2 * uy + 1.8 * ux}, {x2 - 3.2 * ux + 1.8 * uy, y2 - 3.2 * uy - 1.8 * ux}},
        colour);
}

void Four_Arrows(int32_t colour) {
  Arrow(8, 8, 8, 15, colour);
  Arrow(8, 8, 8, 1, colour);
  Arrow(8, 8, 1, 8, colour);
  Arrow(8, 8, 15, 8, colour);
}

/// A contour map: nested bands from blue outside to red inside.
void Contours(bool lines_only) {
  const int32_t colours[] = {RGB(60, 90, 220), RGB(60, 190, 220), RGB(120, 210, 90), RGB(250, 200, 40), Red};
  // The radii must go from large to small: with solid fill each band paints over the middle of the
  // one before, and a larger band drawn later would hide the inner ones.
  const double r[] = {7.0, 5.4, 3.9, 2.5, 1.2};
  for (int32_t k = 0; k < 5; ++k) {
    kit::Set_Line_Width(lines_only ? 1.2 : 1.0);
    kit::Set_Fill(lines_only ? kit::Fill_Kind::Hollow : kit::Fill_Kind::Solid);
    kit::Set_Colour(colours[k]);
    kit::Ellipse(8, 8.5, r[k], 0.72);
  }
}

void Ball(double x, double y, double r, int32_t colour) {
  Disc(x, y, r, colour, Ink);
  // The highlight's offset and size are fractions of r, so it keeps its place at the upper left on
  // balls of different size.
  Disc(x - 0.35 * r, y + 0.35 * r, 0.3 * r, Paper);
}

using Drawing = std::function<void()>;

// The table is built at the first call and shared afterwards. Its order is the order of the icons
// and of Drawn_Icon_Commands, so both change together when a row moves. Within a drawing, later
// shapes cover earlier ones.
const std::vector<std::pair<int32_t, Drawing>>& Drawings() {
  static const std::vector<std::pair<int32_t, Drawing>> drawings{
      // Files, printing, reset and exit.
      {40014, [] { Folder(); Pattern(3, 14, 4.5, 4.5, Blue); }},
      {40016, [] { Page(); Pattern(4, 12, 6, 6, Red); Ticks({6.8, 10}, 3.4, 5); Stroke({{4, 2.4}, {12, 2.4}}, Blue, 1.0); }},
      {40044,
       [] {
         Box(1.5, 1.5, 14.5, 14.5, RGB(40, 70, 150), RGB(20, 40, 100));
         Box(4, 9.5, 11, 14.5, Light_Grey);
         Box(8.5, 10.5, 10, 13.5, RGB(40, 70, 150));
         Box(3.5, 1.5, 12.5, 7.5, Paper);
         Peak(4, 12, 2.5, 8, 4, 2.4, Red, 1.0);
       }},
      {40122,
       [] {
         // The order of the three boxes matters: the grey body hides the foot of the upper sheet,
         // and the lower sheet then lies over the body.
         Box(4, 8, 12, 15, Paper, Edge);
         Box(1.5, 3.5, 14.5, 10, RGB(160, 160, 160), RGB(80, 80, 80));
         Box(4, 1, 12, 6, Paper, Edge);
         Text_Lines(5.5, 10.5, {4.3, 2.7});
         Disc(12.5, 8.3, 0.8, Green);
       }},
      {40019,
       [] {
         std::vector<double> x, y;
         for (int32_t k = 0; k <= 24; ++k) {
           // The arc starts at 60 degrees and runs counterclockwise through 270 degrees to 330,
           // which leaves a gap of 90 degrees at the right for the arrowhead.
           const double a = (60.0 + 270.0 * k / 24.0) * Pi / 180.0;
           x.push_back(8 + 5.2 * std::cos(a));
           y.push_back(8 + 5.2 * std::sin(a));
         }
         kit::Set_Colour(Green);
         kit::Set_Line_Width(2.0);
         kit::Polyline(x, y);
         // The head is placed relative to the last point of the arc, about (12.5, 5.4), so it
         // follows when the radius or the end angle changes. Its own direction is fixed.
         Shape({{x.back() + 2.8, y.back() + 1.2}, {x.back() - 0.6, y.back() + 3.2}, {x.back() - 0.8, y.back() - 1.5}}, Green);
       }},
      {40005,
       [] {
         Box(2.5, 1.5, 9.5, 14.5, RGB(150, 95, 45), RGB(90, 55, 20));
         Disc(8, 8, 0.7, Folder_Fill);
         Arrow(7, 8, 15, 8, Red, 2.0);
       }},
      // Editors and the outside programs.
      {40104,
       [] {
         Page();
         Text_Lines(4.5, 11.5, {12.5, 10.5, 8.5, 6.5});
         Shape({{6, 2}, {7, 5}, {14, 12}, {15.5, 10.5}, {8.5, 3.5}}, Folder_Fill, Folder_Edge);
         // The dark tip reuses three corners of the body drawn before it, so it fits exactly and
         // must come after it.
         Shape({{6, 2}, {7, 5}, {8.5, 3.5}}, Ink);
       }},
      {40117,
       [] {
         Box(1.5, 2, 14.5, 14, Paper, Edge);
         Box(1.5, 11.5, 14.5, 14, Blue);
         for (double y : {8.5, 5.0}) {
           Stroke({{3, y}, {6, y}}, Mid_Grey, 1.2);
           Box(7, y - 1.3, 13, y + 1.3, Paper, Edge);
         }
       }},
      {40129,
       [] {
         Stroke({{4.5, 4.5}, {11.5, 11.5}}, Mid_Grey, 2.4);
         Ball(4.5, 4.5, 3.3, Blue);
         Ball(11.5, 11.5, 3.3, Red);
       }},
      {40134,
       [] {
         // With no fill, the three rings round both centres have radii 4.2, 2.9 and 1.6, coloured
         // from the outside in.
         const int32_t colours[] = {Blue, RGB(230, 130, 0), Red};
         for (const auto& [x, y] : {std::pair{5.5, 5.5}, {11, 10.5}})
           for (int32_t k = 0; k < 3; ++k) Disc(x, y, 4.2 - 1.3 * k, -1, colours[k]);
       }},
      {40142,
       [] {
         std::vector<double> x, y;
         for (int32_t k = 0; k < 6; ++k) {
           // Corners every 60 degrees, starting at 30, so that one corner points straight up. The
           // same six points then serve for the fill and for the outline.
           x.push_back(8 + 6.5 * std::cos(Pi / 6 + k * Pi / 3));
           y.push_back(8 + 6.5 * std::sin(Pi / 6 + k * Pi / 3));
         }
         kit::Set_Fill(kit::Fill_Kind::Solid);
         kit::Set_Colour(RGB(225, 205, 245));
         kit::Polygon(x, y);
         kit::Set_Fill(kit::Fill_Kind::Hollow);
         kit::Set_Colour(Purple);
         kit::Set_Line_Width(1.2);
         kit::Polygon(x, y);
         // Three discs 120 degrees apart on a circle of radius 3.5. The first stands at 90
         // degrees, that is at (8, 11.5).
         for (int32_t k = 0; k < 3; ++k) Disc(8 + 3.5 * std::cos(Pi / 2 + k * 2 * Pi / 3), 8 + 3.5 * std::sin(Pi / 2 + k * 2 * Pi / 3), 1.3, Purple);
       }},
      {40135,
       [] {
         Pattern(1, 15, 4.5, 8.5, Ink);
         for (double x : {3.0, 5.5, 6.4, 7.3, 10.6, 11.5, 13.5}) {
           // The curve of the Pattern call above, worked out again so that the circles sit on the
           // line. For the range 1 to 15 the centres are 5.9 and 11.5 with half width 1.26, and
           // 4.7 is about 0.55 * 8.5.
           const double a = (x - 5.9) / 1.26, b = (x - 11.5) / 1.26;
           Disc(x, 4.5 + 8.5 / (1 + a * a) + 4.7 / (1 + b * b), 0.8, -1, Red);
         }
         Ticks({5.9, 11.5}, 2.2, 3.8);
         Stroke({{1, 1.2}, {15, 1.2}}, Blue, 1.0);
         Shape({{1, 15.5}, {1, 10.5}, {5, 13}}, Green);
       }},
      {40108,
       [] {
         Box(2, 2, 10, 10, -1, Ink);
         Box(6, 6, 14, 14, -1, Ink);
         // The four edges join each corner of the front square to the one of the back square,
         // which is shifted by 4 in both directions.
         for (const auto& [x, y] : {std::pair{2.0, 2.0}, {10.0, 2.0}, {2.0, 10.0}, {10.0, 10.0}})
           Stroke({{x, y}, {x + 4, y + 4}}, Ink, 1.0);
         Ball(2, 2, 1.8, Red);
         Ball(10, 10, 1.8, Red);
         Ball(14, 6, 1.8, Blue);
         Ball(6, 14, 1.8, Blue);
       }},
      {40161,
       [] {
         Pattern(1, 11, 9, 5.5, Red, 1.0);
         Pattern(3, 13, 5, 5.5, Green, 1.0);
         Pattern(5, 15, 1, 5.5, Blue, 1.0);
       }},
      {40155,
       [] {
         Stroke({{2, 15}, {2, 2}, {15, 2}}, Ink, 1.2);
         Stroke({{3.5, 5}, {6, 8}, {8.5, 7}, {11, 11}, {13.5, 12.5}}, Blue, 1.2);
         // These points repeat the corners of the blue line, so both lists must be changed
         // together.
         for (const auto& [x, y] : {std::pair{3.5, 5.0}, {6.0, 8.0}, {8.5, 7.0}, {11.0, 11.0}, {13.5, 12.5}})
           Box(x - 1, y - 1, x + 1, y + 1, Red);
       }},
      {40188,
       [] {
         for (int32_t i = 0; i < 3; ++i)
           for (int32_t j = 0; j < 3; ++j) Disc(2.5 + 4.5 * i + 1.5 * j, 2.5 + 4.5 * j, 1.1, Ink);
         // The outlined cell has its corners on four of the dots: i = 1 and 2 in the two lowest
         // rows give (7, 2.5), (11.5, 2.5), (8.5, 7) and (13, 7), each row being shifted right by
         // 1.5.
         Shape({{7, 2.5}, {11.5, 2.5}, {13, 7}, {8.5, 7}}, -1, Red, 1.6);
       }},
      {40128,
       [] {
         Box(1, 2, 15, 14, RGB(30, 30, 30), Ink);
         Stroke({{3.5, 10.5}, {6.5, 8}, {3.5, 5.5}}, RGB(60, 220, 60), 1.5);
         Stroke({{7.5, 5}, {12, 5}}, RGB(60, 220, 60), 1.5);
       }},
      {40132,
       [] {
         Folder();
         Disc(10, 7.5, 3.2, RGB(210, 235, 255), Ink);
         Stroke({{12.3, 5.2}, {15, 2.5}}, Ink, 2.0);
       }},
      {40107, [] { Page(); Text_Lines(4.5, 11.5, {12.5, 10.5, 8.5, 6.5, 4.5, 2.5}); }},
      {40130,
       [] {
         Disc(8, 8, 6.5, RGB(200, 225, 255), Blue);
         kit::Set_Fill(kit::Fill_Kind::Hollow);
         kit::Set_Colour(Blue);
         kit::Ellipse(8, 8, 2.8, 6.5 / 2.8);
         Stroke({{1.5, 8}, {14.5, 8}}, Blue, 1.0);
         // At 3.5 above the centre, a circle of radius 6.5 is about 5.5 wide to each side, so the
         // line from 2.6 to 13.4 ends just inside the rim.
         Stroke({{2.6, 11.5}, {13.4, 11.5}}, Blue, 1.0);
         Stroke({{2.6, 4.5}, {13.4, 4.5}}, Blue, 1.0);
       }},
      {40140,
       [] {
         Box(3, 1, 13, 15, RGB(170, 170, 170), RGB(80, 80, 80));
         Box(4.5, 10.5, 11.5, 13.5, RGB(200, 230, 200), RGB(80, 80, 80));
         // The squares are 1.8 wide at a pitch of 2.6, which leaves gaps of 0.8 between them.
         for (int32_t i = 0; i < 3; ++i)
           for (int32_t j = 0; j < 3; ++j) Box(4.5 + 2.6 * i, 2 + 2.6 * j, 6.3 + 2.6 * i, 3.8 + 2.6 * j, Paper);
       }},
      // Commands that do nothing in this mode: a dim, empty button.
      {40112, [] { Box(3, 3, 13, 13, -1, Light_Grey); }},
      {40143, [] { Box(3, 3, 13, 13, -1, Light_Grey); }},
      {40153, [] { Box(3, 3, 13, 13, -1, Light_Grey); }},
      // The calculation tools: profile fitting, peak detection, background; on and off.
      {40095, [] { Peak(1, 13, 6, 6.5, 8, 3.2, Red, 1.4); for (double x : {3.5, 5.2, 6.5, 7.8, 9.5}) { const double d = 2 * (x - 6.5) / 3.2; Disc(x, 6 + 8 / (1 + d * d), 0.9, Ink); } Switch(true); }},
      {40099, [] { Peak(1, 13, 6, 6.5, 8, 3.2, Red, 1.4); for (double x : {3.5, 5.2, 6.5, 7.8, 9.5}) { const double d = 2 * (x - 6.5) / 3.2; Disc(x, 6 + 8 / (1 + d * d), 0.9, Ink); } Switch(false); }},
      {40096, [] { Peak(1, 13, 4, 6.5, 8, 3.0, Ink); Shape({{6.5, 12.6}, {4.8, 15.5}, {8.2, 15.5}}, Red); Switch(true); }},
      {40097, [] { Peak(1, 13, 4, 6.5, 8, 3.0, Ink); Shape({{6.5, 12.6}, {4.8, 15.5}, {8.2, 15.5}}, Red); Switch(false); }},
      {40138, [] { Pattern(1, 15, 8, 6.5, Ink, 1.0); Stroke({{1, 6.5}, {15, 7.8}}, Blue, 1.4); for (double x : {2.0, 8.0, 14.0}) Box(x - 1, 6.5 + 0.093 * (x - 1) - 1, x + 1, 6.5 + 0.093 * (x - 1) + 1, Blue); Switch(true); }},
      {40139, [] { Pattern(1, 15, 8, 6.5, Ink, 1.0); Stroke({{1, 6.5}, {15, 7.8}}, Blue, 1.4); for (double x : {2.0, 8.0, 14.0}) Box(x - 1, 6.5 + 0.093 * (x - 1) - 1, x + 1, 6.5 + 0.093 * (x - 1) + 1, Blue); Switch(false); }},
      {40110, [] { Box(9, 1, 13.5, 15, Light_Grey); Pattern(1, 15, 3, 9, Ink); Ticks({9, 13.5}, 1, 15, Mid_Grey); }},
      // The views.
      {40027, [] { Stroke({{2, 15}, {2, 2}, {15, 2}}, Ink, 1.2); Pattern(2.5, 15, 3, 10, Red); }},
      {40031, [] { Box(1, 1, 15, 15, -1, Edge); Contours(false); }},
      {40227,
       [] {
         Box(1, 3.5, 15, 15, -1, Edge);
         // Squeezes the contours into the upper 85 % of the picture to make room for the scale.
         // The units are set again after each change of area, so that 0 to 16 spans the new one.
         kit::Set_Area(0.0, 0.15, 1.0, 1.0);
         kit::Set_Units(0, 0, 16, 16);
         Contours(true);
         // The full area must be back before the marks are drawn. Icon_Png sets units and line
         // style but not the area, so it can't be relied on to undo this.
         kit::Set_Area(0.0, 0.0, 1.0, 1.0);
         kit::Set_Units(0, 0, 16, 16);
         // A logarithmic scale from 1 to 10: d = 1 falls at x = 1, d = 2 at about 5.2 and d = 10
         // at 15. The two end marks are taller than the rest.
         for (double d = 1; d <= 10; ++d) Ticks({1 + 14 * std::log10(d)}, 1, d == 1 || d == 10 ? 3.5 : 2.5, Ink);
       }},
      {40028,
       [] {
         const int32_t colours[] = {Blue, Green, RGB(230, 130, 0), Red};
         // Goes from the rearmost curve to the front one, so that nearer curves cross over farther
         // ones. A higher k moves the curve right and up and makes it lower: height 3 for k = 3, 6
         // for k = 0.
         for (int32_t k = 3; k >= 0; --k) Peak(1 + 1.3 * k, 10 + 1.3 * k, 1.5 + 2.8 * k, 5.5 + 1.3 * k, 6 - k, 2.2, colours[k], 1.0);
       }},
      {40125, [] { Surface(5, Blue, RGB(0, 150, 200)); }},
      {40022,
       [] {
         Stroke({{4, 5}, {8.5, 11}, {13, 5}}, Mid_Grey, 2.0);
         Ball(8.5, 11, 3, Red);
         Ball(4, 5, 2.5, Blue);
         Ball(13, 5, 2.5, Blue);
       }},
      // Moves of the plot.
      {40133, [] { Box(1.5, 3, 3, 13, Ink); Triangle_Left(3.5, 5.5, Ink); Triangle_Left(9, 5.5, Ink); }},
      {40106, [] { Triangle_Left(4, 7.5, Ink); }},
      {40109, [] { Triangle_Right(4.5, 7.5, Ink); }},
      {40116, [] { Triangle_Right(1.5, 5.5, Ink); Triangle_Right(7, 5.5, Ink); Box(13, 3, 14.5, 13, Ink); }},
      {40118, [] { Shape({{8, 12.5}, {3, 4.5}, {13, 4.5}}, Ink); }},
      {40119, [] { Shape({{8, 3.5}, {3, 11.5}, {13, 11.5}}, Ink); }},
      {40136, [] { Stroke({{8, 2}, {8, 14}}, Ink, 1.2); Arrow(1, 8, 6.8, 8, Blue); Arrow(15, 8, 9.2, 8, Blue); }},
      {40137, [] { Stroke({{8, 2}, {8, 14}}, Ink, 1.2); Arrow(6.5, 8, 1, 8, Blue); Arrow(9.5, 8, 15, 8, Blue); }},
      {40113, [] { Four_Arrows(Mid_Grey); Stroke({{2.5, 2.5}, {13.5, 13.5}}, Red, 2.0); }},
      {40105, [] { Four_Arrows(Blue); }},
      {40021,
       [] {
         Stroke({{1, 14.5}, {15, 14.5}}, Ink, 1.0);
         Stroke({{1, 1.5}, {15, 1.5}}, Ink, 1.0);
         Peak(1, 11, 2, 6, 11.5, 3, Red, 1.2);
         Arrow(13, 8, 13, 14, Blue, 1.2);
         Arrow(13, 8, 13, 2, Blue, 1.2);
       }},
  };
  return drawings;
}

/// A curve y(t), t from 0 to 1, over the square 2..14, on its two axes.
void Scale_Curve(const std::function<double(double)>& y, int32_t colour) {
  Stroke({{2, 14}, {2, 2}, {14, 2}}, Ink, 1.0);
  std::vector<double> xs, ys;
  for (int32_t k = 0; k <= 24; ++k) {
    const double t = k / 24.0;
    // The curve is inset by 0.5 from the axes. The function must return values from 0 to 1 to stay
    // in the frame: the square root at t = 0.25 gives 0.5, hence y = 8, while the straight line
    // gives 5.25.
    xs.push_back(2.5 + 11.0 * t);
    ys.push_back(2.5 + 11.0 * y(t));
  }
  kit::Set_Colour(colour);
  kit::Set_Line_Width(1.6);
  kit::Polyline(xs, ys);
}

/// The detector toolbar's pictures: the four views of the frame, the three intensity
/// scales and the two ways of selecting a zone.
const std::vector<std::pair<std::string, Drawing>>& Detector_Drawings() {
  // Keyed by resource name instead of command number. Detector_Icons uses the key unchanged, so
  // renaming a row renames the icon.
  static const std::vector<std::pair<std::string, Drawing>> drawings{
      {"det2d_contour",
       [] {
         Box(1, 1, 15, 15, Paper, Edge);
         kit::Set_Fill(kit::Fill_Kind::Hollow);
         kit::Set_Line_Width(1.2);
         const std::pair<double, int32_t> rings[] = {{6.0, Blue}, {4.0, Green}, {2.0, Red}};
         for (const auto& [r, colour] : rings) {
           kit::Set_Colour(colour);
           kit::Ellipse(8, 8, r, 0.75);
         }
       }},
      {"det2d_omega",
       [] {
         Stroke({{1.5, 2}, {14.5, 2}}, Ink, 1.0);
         Peak(1.5, 14.5, 2.5, 8, 10.5, 3.5, Blue, 1.4);
         Arrow(3, 14.5, 13, 14.5, Red, 1.0);
       }},
      {"det2d_cut",
       [] {
         Box(1, 5, 15, 15, Light_Grey, Edge);
         Disc(8, 10, 2.5, Mid_Grey);
         Stroke({{1.5, 10}, {14.5, 10}}, Red, 1.4);
         Peak(1.5, 14.5, 1, 8, 3.5, 3, Blue, 1.2);
       }},
      {"det2d_3d", [] { Surface(4, Purple, Blue); }},
      {"det2d_linear", [] { Scale_Curve([](double t) { return t; }, Blue); }},
      {"det2d_log", [] { Scale_Curve([](double t) { return std::log1p(40.0 * t) / std::log1p(40.0); }, Green); }},
      {"det2d_root", [] { Scale_Curve([](double t) { return std::sqrt(t); }, Red); }},
      {"det2d_rectangle",
       [] {
         Box(1, 1, 15, 15, Light_Grey);
         Disc(8, 8, 3, Mid_Grey);
         // Box doesn't set a line style, so the dashes set here apply to its outline. The style is
         // put back to solid afterwards to keep it from reaching later strokes.
         kit::Set_Line_Style(kit::Line_Style::Dashed);
         Box(3, 3.5, 13, 12.5, -1, Red, 1.4);
         kit::Set_Line_Style(kit::Line_Style::Solid);
       }},
      {"det2d_line",
       [] {
         Box(1, 1, 15, 15, Light_Grey);
         Stroke({{3, 3}, {13, 13}}, Red, 1.6);
         // The two handles are squares of side 2.4 centred on the ends of the line, (3, 3) and
         // (13, 13).
         Box(1.8, 1.8, 4.2, 4.2, Red);
         Box(11.8, 11.8, 14.2, 14.2, Red);
       }},
  };
  return drawings;
}

/// The About box's picture: a refined profile, its marks and its difference curve.
void Logo() {
  kit::Set_Units(0, 0, 16, 16);
  Box(0.5, 0.5, 15.5, 15.5, RGB(235, 235, 235), Ink, 1.5);
  Pattern(1.5, 14.5, 5, 8.5, Ink, 1.5);
  for (double x : {3.0, 4.5, 5.2, 5.75, 6.3, 7.4, 9.5, 10.6, 11.1, 11.6, 12.7, 14.0}) {
    // Repeats the pattern drawn above for the range 1.5 to 14.5: centres 6.05 and 11.25, half
    // width 1.17. The circles leave the curve if only one of the two places is changed.
    const double a = (x - 6.05) / 1.17, b = (x - 11.25) / 1.17;
    Disc(x, 5 + 8.5 / (1 + a * a) + 4.7 / (1 + b * b), 0.35, -1, Red);
  }
  Ticks({6.05, 11.25, 13.2}, 2.8, 4.0);
  Stroke({{1.5, 1.8}, {4, 1.9}, {6, 1.5}, {6.5, 2.1}, {9, 1.8}, {11, 1.6}, {11.5, 2.0}, {14.5, 1.8}}, Blue, 1.0);
}

std::vector<uint8_t> Icon_Png(int32_t size, const Drawing& draw) {
  return kit::Drawn_Png(size, size, [&] {
    // The grid is 16 units wide whatever the pixel size, so one unit is one pixel in a 16 pixel
    // icon and four pixels in the 64 pixel logo.
    kit::Set_Units(0, 0, 16, 16);
    kit::Set_Line_Style(kit::Line_Style::Solid);
    draw();
  });
}

}  // namespace

std::vector<kit::Icon_Resource> Toolbar_Icons() {
  std::vector<kit::Icon_Resource> icons;
  // The resource name is built from the number, for example "tb_40014", so code that looks an icon
  // up needs just the command.
  for (const auto& [command, draw] : Drawings()) icons.push_back({"tb_" + std::to_string(command), Icon_Png(16, draw)});
  // The logo comes last, which keeps the icons before it index for index in step with
  // Drawn_Icon_Commands.
  icons.push_back({"zorvek_logo", Icon_Png(64, Logo)});
  return icons;
}

std::vector<kit::Icon_Resource> Detector_Icons() {
  std::vector<kit::Icon_Resource> icons;
  for (const auto& [name, draw] : Detector_Drawings()) icons.push_back({name, Icon_Png(16, draw)});
  return icons;
}

std::vector<int32_t> Drawn_Icon_Commands() {
  std::vector<int32_t> commands;
  // Reads just the keys and runs no drawing.
  for (const auto& d : Drawings()) commands.push_back(d.first);
  return commands;
}

}  // namespace zv
