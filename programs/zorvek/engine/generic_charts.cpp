// generic_charts.cpp
// The charts of the generic-graphics mode (x-y chart with markers and error bars,
// histogram, polar plot, pie chart) and their export to PostScript and metafiles.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/graphics.hpp"
#include "kit/presentation.hpp"
#include "kit/selectors.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/path_names.hpp"
#include "programs/zorvek/engine/generic_graphics.hpp"
#include "programs/zorvek/engine/plot_graph2d.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

// Draws the four generic charts from z.Generic.Data on the current target of the kit, and exports
// them by drawing once more with a file as target. Area, units, colour and line style are state of
// the kit shared by all functions here, so the order of calls matters: Begin_Chart comes first,
// then the title and frame, then the data, and the key last because it changes area and units.
// Curves and points are numbered from 1, while the settings arrays per curve start at 0, hence the
// many i - 1.
constexpr int32_t White = 0xFFFFFF, Black = 0;

// Starts reversed, with lo at plus and hi at minus infinity, so the first finite value sets both
// ends. As long as lo <= hi is false, nothing has been added. NaN and infinities are passed over,
// so one bad value cannot spoil a scale.
struct Range {
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  /// A range that can be drawn: finite and of some width.
  void Settle() {
    // An empty range becomes 0 to 1.
    if (!(lo <= hi)) lo = 0.0, hi = 1.0;
    if (hi == lo) {
      // A single value gets 5 % of its size on either side, so 200 becomes 190 to 210. Zero has no
      // size to take a share of and becomes -1 to 1.
      const double d = lo != 0.0 ? 0.05 * std::abs(lo) : 1.0;
      lo -= d;
      hi += d;
    }
  }
};

/// The curves that the arrays hold: never more than their columns.
int32_t Curves(const Generic_Data_Type& g) {
  // Keeps the division below from dividing by zero.
  if (g.Rows < 1) return 0;
  const int32_t columns = static_cast<int32_t>(g.XData.size() / static_cast<std::size_t>(g.Rows));
  // With 300 values in XData and 100 rows there are 3 columns, so N_Plots = 5 still gives 3
  // curves. The upper bound keeps i - 1 inside the settings arrays per curve.
  return std::clamp(std::min(g.N_Plots, columns), 0, Max_Generic_Curves);
}
int32_t Points_Of(const Generic_Data_Type& g, int32_t i) {
  // A count of 120 with 100 rows gives 100, and a negative one gives 0, so loops over the points
  // stay within the column.
  return std::clamp(g.N_Points[static_cast<std::size_t>(i - 1)], 0, g.Rows);
}

// Entry 0 is the title, 1 the legend of the x axis and 2 that of the y axis.
kit::Text_Style_Type Text_Entry(const Preferences_Type& pr, std::size_t e) {
  return Preference_Text_Style(pr.Text_Font[e], pr.Text_Style[e], pr.Text_Size[e]);
}

/// Title above the area at "L", "C", "R" (position 2, 3, 4; 1 "N" draws none).
void Title(const Zorvek_Type& z, const std::string& text, double x1, double x2, double y) {
  const Preferences_Type& pr = z.Plot.Prefs;
  const int32_t code = pr.Text_Position[0];
  if (code == 1 || text.empty()) return;
  // x1, x2 and y are fractions of the whole target. The area stays set to the whole target
  // afterwards, so a caller must set its own before drawing data.
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Text_Style_Type s = Text_Entry(pr, 0);
  s.Align = code == 2 ? kit::Text_Align::Left : code == 4 ? kit::Text_Align::Right : kit::Text_Align::Centre;
  kit::Set_Colour(pr.Text_Colour[0]);
  kit::Set_Text_Style(s);
  kit::Text(code == 2 ? x1 : code == 4 ? x2 : 0.5 * (x1 + x2), y, text);
  kit::Reset_Text_Style();
}

/// Frame of the x-y chart and the histogram: titles, black frame of width 2, both scales.
void Chart_Frame(Zorvek_Type& z, const Range& x, const Range& y) {
  // Leaves the plot area selected with the data ranges as its units, which the drawing of curves
  // and bars after it relies on.
  const Preferences_Type& pr = z.Plot.Prefs;
  const Generic_Data_Type& g = z.Generic.Data;
  const auto& a = z.Limits.PlotArea;
  Title(z, orvl::Trim_Text(g.Gen_Title), a[0], a[2], a[3] + 0.05);
  Whole_Window_Units(z);
  if (pr.Text_Position[1] != 1)
    Draw_Axis_Label(z, false, pr.Text_Position[1], pr.Text_Colour[1], Text_Entry(pr, 1), orvl::Trim_Text(g.Legend_X));
  if (pr.Text_Position[2] != 1)
    Draw_Axis_Label(z, true, pr.Text_Position[2], pr.Text_Colour[2], Text_Entry(pr, 2), orvl::Trim_Text(g.Legend_Y));
  Draw_Graduated_Axis(z, x.lo, x.hi, y.lo, y.hi, false);
  Draw_Graduated_Axis(z, x.lo, x.hi, y.lo, y.hi, true);
  // PlotArea is held in fractions of the whole target, so the frame is drawn in those units and
  // not in data units.
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Set_Colour(Black);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  kit::Set_Line_Width(2.0);
  kit::Rectangle(a[0], a[1], a[2], a[3]);
  kit::Set_Line_Width(1.0);
  // Must stay last: from here on coordinates are data values.
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(x.lo, y.lo, x.hi, y.hi);
}

/// The data set of curve i in the style of its entry of the profile styles.
kit::pg::Data_Set_Type Curve_Set(const Zorvek_Type& z, int32_t i) {
  // Turns one column of the arrays into a data set that serves both the plot and the key. Error
  // stays empty for a curve without error bars.
  const Generic_Data_Type& g = z.Generic.Data;
  const Profile_Style_Type& e = Profile_Style(z, i);
  const auto c = static_cast<std::size_t>(i - 1);
  kit::pg::Data_Set_Type s;
  for (int32_t k = 1; k <= Points_Of(g, i); ++k) {
    s.X.push_back(Data_At(g.XData, g, k, i));
    s.Y.push_back(Data_At(g.YData, g, k, i));
    if (g.Show_ErrBar[c]) s.Error.push_back(0.5 * Data_At(g.SData, g, k, i));  // the third column is the whole bar
  }
  s.Style = Preference_Line_Style(e.line_style);
  s.Colour = e.line_colour;
  s.Width = e.line_width;
  s.Lines = !g.Scatter_Only[c];
  kit::Marker_Kind kind = kit::Marker_Kind::Circle;
  // A scatter-only curve has no line, so it asks for markers even when Show_Marker is off.
  // Preference_Marker is called only if markers are wanted and has the last word on whether one is
  // drawn; otherwise kind remains Circle.
  s.Markers = (g.Show_Marker[c] || g.Scatter_Only[c]) && Preference_Marker(e.marker_type, kind);
  s.Marker = kind;
  s.Name = orvl::Trim_Text(g.Curve_Legend[c]);
  return s;
}

/// The key in its area right of the chart, with the legend text settings.
void Key(const Zorvek_Type& z, const std::vector<kit::pg::Data_Set_Type>& sets) {
  const Preferences_Type& pr = z.Plot.Prefs;
  kit::pg::Frame_Type f;
  f.X1 = 0.85, f.Y1 = 0.5, f.X2 = 0.95, f.Y2 = 0.85;
  f.Legend_Style = Preference_Text_Style(pr.Legend_Font, pr.Legend_Style, pr.Legend_Size);
  // Texts are sized on the area they are drawn in: the key's sizes are those of the
  // preferences on the whole target.
  f.Legend_Style.Width /= f.X2 - f.X1;
  // The key area is 0.10 wide and 0.35 high. A text height of 0.035 of the target becomes 0.035 /
  // 0.35 = 0.1 of the area, which is the same size on the page.
  f.Legend_Style.Height /= f.Y2 - f.Y1;
  kit::Set_Area(f.X1, f.Y1, f.X2, f.Y2);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::pg::Draw_Key(f, sets, kit::pg::Key_Place::Top_Left);
}

bool Any(const std::array<bool, Max_Generic_Curves>& flags) {
  return std::find(flags.begin(), flags.end(), true) != flags.end();
}

void Begin_Chart() {
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(White);
  // Line style and width may remain from an earlier drawing, so both are set back.
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(1.0);
}

}  // namespace

void Draw_XY_Chart(Zorvek_Type& z) {
  const Generic_Data_Type& g = z.Generic.Data;
  const int32_t n = Curves(g);
  Begin_Chart();
  Range x, y;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t k = 1; k <= Points_Of(g, i); ++k) {
      x.Add(Data_At(g.XData, g, k, i));
      y.Add(Data_At(g.YData, g, k, i));
    }
  // Without a finite point the range is left untouched for Settle to replace.
  if (Any(g.Show_ErrBar) && y.lo <= y.hi) {
    double widest = 0.0;
    for (float s : g.SData)
      if (std::isfinite(s)) widest = std::max(widest, static_cast<double>(std::abs(s)));
    // Widens by the largest whole bar, while Curve_Set passes on half of it: values from 10 to 50
    // with a largest bar of 4 give 6 to 54. The extreme points thus keep room around their bars.
    y.lo -= widest;
    y.hi += widest;
  }
  // Settling comes after the widening, since a single value with an error bar already has a range
  // of some width.
  x.Settle();
  y.Settle();
  Chart_Frame(z, x, y);
  std::vector<kit::pg::Data_Set_Type> sets;
  for (int32_t i = 1; i <= n; ++i) sets.push_back(Curve_Set(z, i));
  kit::pg::Draw_Data_Sets(sets);
  // The key lies outside the plot area and would be cut off with clipping on.
  kit::Set_Clipping(false);
  if (Any(g.Show_Legend)) Key(z, sets);
}

void Draw_Histogram(Zorvek_Type& z) {
  const Generic_Data_Type& g = z.Generic.Data;
  const int32_t n = Curves(g);
  Begin_Chart();
  Range x, y;
  // Zero always belongs to the scale, so bars have their base line in view: heights 5 to 9 give 0
  // to 9, and -4 to -2 give -4 to 0.
  y.Add(0.0);
  // Curves allows no more columns than XData holds, so this count stays within that array.
  const std::size_t used = static_cast<std::size_t>(n) * static_cast<std::size_t>(g.Rows);
  for (std::size_t k = 0; k < used; ++k) {
    x.Add(g.XData[k]);
    y.Add(g.YData[k]);
  }
  x.Settle();
  y.Settle();
  // Bars centred on their abscissae, the curves side by side within each.
  std::vector<double> xs(g.XData.begin(), g.XData.begin() + static_cast<std::ptrdiff_t>(used));
  std::sort(xs.begin(), xs.end());
  // Starts from the settled width, which is above zero, so a single abscissa still gets a bar of
  // some width. Equal abscissae are passed over below, as a gap of zero would make all bars
  // vanish.
  double gap = x.hi - x.lo;
  for (std::size_t k = 1; k < xs.size(); ++k)
    if (xs[k] > xs[k - 1]) gap = std::min(gap, xs[k] - xs[k - 1]);
  // Bars take 80 % of the smallest gap. Abscissae 1, 2 and 4 have a gap of 1, so half is 0.4 and
  // the x scale runs from 0.6 to 4.4, with room for the outer bars.
  const double half = 0.4 * gap;
  x.lo -= half;
  x.hi += half;
  Chart_Frame(z, x, y);
  std::vector<kit::pg::Data_Set_Type> sets;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t colour = Profile_Style(z, i).line_colour;
    for (int32_t k = 1; k <= g.Rows; ++k) {
      const double c = Data_At(g.XData, g, k, i);
      // Divides the bar among the n curves. With c = 1, half = 0.4 and two curves, the first
      // covers 0.6 to 1.0 and the second 1.0 to 1.4.
      const double a = c - half + 2.0 * half * (i - 1) / n, b = c - half + 2.0 * half * i / n;
      kit::pg::Draw_Histogram({a, b}, {Data_At(g.YData, g, k, i)}, colour, Black);
    }
    // This set holds no points; it only gives the key a colour, a thick line and a name.
    kit::pg::Data_Set_Type s;
    s.Colour = colour;
    s.Width = 4.0;
    s.Name = orvl::Trim_Text(g.Curve_Legend[static_cast<std::size_t>(i - 1)]);
    sets.push_back(s);
  }
  kit::Set_Clipping(false);
  if (Any(g.Show_Legend)) Key(z, sets);
}

void Draw_Polar_Plot(Zorvek_Type& z) {
  const Generic_Data_Type& g = z.Generic.Data;
  const Preferences_Type& pr = z.Plot.Prefs;
  const int32_t n = Curves(g);
  Begin_Chart();
  Range r;
  const std::size_t used = static_cast<std::size_t>(n) * static_cast<std::size_t>(g.Rows);
  // Here XData holds the radii and YData the angles.
  for (std::size_t k = 0; k < used; ++k) r.Add(g.XData[k]);
  // Only the upper end is used, so the range needs no settling: with no finite radius hi is minus
  // infinity and the test falls back to 1.
  const double r_max = r.hi > 0.0 ? r.hi : 1.0;
  Title(z, orvl::Trim_Text(g.Gen_Title), 0.1, 0.8, 0.9);
  kit::Set_Area(0.1, 0.1, 0.8, 0.8);
  // Called with empty lists, so no data is drawn at this point; the points follow as markers,
  // curve by curve.
  kit::pg::Draw_Polar({}, {}, r_max, Black);
  kit::Text_Style_Type numbers = Preference_Text_Style(pr.Scale_Font[0], pr.Scale_Style[0], pr.Scale_Size[0]);
  kit::Set_Text_Style(numbers);
  kit::Set_Colour(pr.Text_Colour[1]);
  kit::pg::Draw_Polar_Numbers(r_max);
  std::vector<kit::pg::Data_Set_Type> sets;
  for (int32_t i = 1; i <= n; ++i) {
    const Profile_Style_Type& e = Profile_Style(z, i);
    std::vector<double> theta, radius;
    for (int32_t k = 1; k <= Points_Of(g, i); ++k) {
      radius.push_back(Data_At(g.XData, g, k, i));
      theta.push_back(Data_At(g.YData, g, k, i));
    }
    kit::Marker_Kind kind = kit::Marker_Kind::Circle;
    const bool shown = Preference_Marker(e.marker_type, kind);
    if (shown) kit::pg::Draw_Polar_Markers(theta, radius, kind, 0.01, e.marker_colour);
    kit::pg::Data_Set_Type s;
    s.Lines = false;
    s.Markers = shown;
    s.Marker = kind;
    s.Colour = e.marker_colour;
    s.Name = orvl::Trim_Text(g.Curve_Legend[static_cast<std::size_t>(i - 1)]);
    sets.push_back(s);
  }
  if (Any(g.Show_Legend)) Key(z, sets);
}

void Draw_Pie_Chart(Zorvek_Type& z) {
  const Generic_Data_Type& g = z.Generic.Data;
  Begin_Chart();
  Title(z, orvl::Trim_Text(g.Gen_Title), 0.2, 0.8, 0.9);
  // Returns after the title, so a chart without data still shows its heading.
  if (Curves(g) < 1) return;
  // The slices are the points of the first curve only. Slice j borrows the colour and legend of
  // curve j, which is why their number is limited to that of the curves.
  const int32_t slices = std::min(Points_Of(g, 1), Max_Generic_Curves);
  std::vector<double> values;
  std::vector<int32_t> colours;
  std::vector<kit::pg::Data_Set_Type> sets;
  for (int32_t j = 1; j <= slices; ++j) {
    values.push_back(Data_At(g.YData, g, j, 1));
    colours.push_back(Profile_Style(z, j).line_colour);
    kit::pg::Data_Set_Type s;
    s.Lines = false;
    s.Markers = true;
    s.Marker = kit::Marker_Kind::Filled_Square;
    s.Marker_Size = 0.015;
    s.Colour = colours.back();
    s.Name = orvl::Trim_Text(g.Curve_Legend[static_cast<std::size_t>(j - 1)]);
    sets.push_back(s);
  }
  kit::Set_Area(0.2, 0.2, 0.8, 0.8);
  kit::pg::Draw_Pie(values, colours);
  if (Any(g.Show_Legend)) Key(z, sets);
}

// Puts the extension of the export kind in place of the one typed. The cut counts the dot as part
// of ext: "plot.ps" with kind "emf" loses three characters and becomes "plot.emf", while "plot"
// just gains ".emf".
std::string Export_File_Name(const std::string& chosen, const std::string& kind) {
  const std::string name = orvl::Trim_Text(chosen);
  const std::string ext = orvl::Path_Extension(name);
  if (ext.empty()) return name + "." + kind;
  return name.substr(0, name.size() - ext.size()) + "." + kind;
}

void Export_Generic_Plot(Zorvek_Type& z, const std::string& kind) {
  const std::vector<std::string> chosen =
      kit::Ask_File({kit::File_Mode::Save, "Export Graphics Files", "Graphic Plot File|*.ps; *.emf|", "", false});
  // No answer or a blank name ends the export without a message.
  if (chosen.empty() || orvl::Trim_Text(chosen.front()).empty()) return;
  const std::string path = Export_File_Name(chosen.front(), kind);
  // A name whose extension the program put asks before it replaces a file of that name.
  if (!kit::May_Write_File(z.Written, path,
                           path == orvl::Trim_Text(chosen.front()) ? kit::Written_Name::Chosen : kit::Written_Name::Program,
                           "picture"))
    return;
  // Every kind other than "emf" is written as PostScript.
  const kit::Export_Format format = kind == "emf" ? kit::Export_Format::EMF : kit::Export_Format::PostScript;
  const int32_t window = z.Generic.Gen_Window > 0 ? z.Generic.Gen_Window : kit::Main_Window;
  if (!kit::Open_Export(format, path, window)) {
    Error_Message(kit::Kit_Error_Text());
    return;
  }
  // The export is now the target, so the ordinary drawing code fills the file.
  Draw_Generic_Plot(z);
  // A failure here is reported but does not return, because the target still has to go back to the
  // window.
  if (!kit::Close_Hardcopy()) Error_Message(kit::Kit_Error_Text());
  if (window > 0 && kit::Window_Exists(window)) kit::Draw_On_Window(window);
  // Leaves whole-target units behind instead of those of the last chart part drawn.
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
}

}  // namespace zv
