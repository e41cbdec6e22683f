// plot_graph2d.cpp
// The 2-D picture of the main window.
#include "programs/zorvek/engine/plot_graph2d.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kit/graphics.hpp"
#include "kit/presentation.hpp"
#include "kit/texts.hpp"
#include "kit/windows.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using Values = std::vector<double>;

/// Colours of the reflection marks of "Distance" profiles, by code modulo 20.
constexpr std::array<int32_t, 20> Distance_Colours{
    RGB(0, 255, 0),     RGB(255, 0, 0),   RGB(0, 0, 255),    RGB(255, 255, 0), RGB(255, 0, 255),
    RGB(0, 255, 255),   RGB(0, 0, 0),     RGB(31, 131, 184), RGB(0, 0, 191),   RGB(234, 234, 0),
    RGB(255, 62, 62),   RGB(255, 0, 0),   RGB(249, 87, 9),   RGB(206, 86, 0),  RGB(28, 209, 67),
    RGB(179, 21, 0),    RGB(7, 178, 1),   RGB(41, 130, 0),   RGB(75, 46, 10),  RGB(246, 90, 1)};

/// Colours of the reflection marks of phases 2, 3, ... (phase 1 takes `Refl_Colour`):
/// apart from one another and from the observed, calculated and difference curves.
constexpr std::array<int32_t, 7> Phase_Colours{RGB(230, 120, 0),  RGB(170, 0, 170), RGB(0, 150, 160),
                                               RGB(140, 90, 30),  RGB(120, 120, 0), RGB(90, 90, 90),
                                               RGB(100, 60, 200)};

/// The points of a pattern that are there (npts, and no more than the arrays hold).
std::size_t Point_Count(const orvl::Diffraction_Pattern_Type& p) {
  return std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
}

Values Abscissae(const orvl::Diffraction_Pattern_Type& p, std::size_t n) { return Values(p.x.begin(), p.x.begin() + n); }

/// The values of a curve, ln-transformed in logarithmic mode (ln y where y > 1, else 0).
Values Curve(const std::vector<float>& v, std::size_t n, bool log) {
  Values out(n, 0.0);
  for (std::size_t i = 0; i < n && i < v.size(); ++i)
    out[i] = log ? (v[i] > 1.0f ? std::log(static_cast<double>(v[i])) : 0.0) : v[i];
  return out;
}

kit::pg::Data_Set_Type Line_Set(Values x, Values y, int32_t style, int32_t colour, int32_t width) {
  kit::pg::Data_Set_Type d;
  d.X = std::move(x);
  d.Y = std::move(y);
  d.Lines = true;
  d.Style = Preference_Line_Style(style);
  d.Colour = colour;
  d.Width = width;
  return d;
}

kit::pg::Data_Set_Type Marker_Set(Values x, Values y, int32_t marker, int32_t size, int32_t colour) {
  kit::pg::Data_Set_Type d;
  d.X = std::move(x);
  d.Y = std::move(y);
  d.Lines = false;
  d.Markers = Preference_Marker(marker, d.Marker);
  d.Marker_Size = Font_Width_Factor(size);
  d.Colour = colour;
  d.Width = 1.0;
  return d;
}

void Draw(const kit::pg::Data_Set_Type& set) { kit::pg::Draw_Data_Sets({set}); }

/// Line style of the background curve: dashed.
constexpr int32_t Background_Line_Style = 2;

int32_t Phase_Colour(const Preferences_Type& pr, int32_t phase) {
  if (phase <= 1) return pr.Refl_Colour;
  return Phase_Colours[static_cast<std::size_t>(phase - 2) % Phase_Colours.size()];
}

/// What a reflection of a profile with magnetic reflections is, by its label.
enum class Mark_Kind { Nuclear, Nuclear_Magnetic, Magnetic };

Mark_Kind Mark_Kind_Of(const std::string& label) {
  if (label.find("Nuc.+Mag.") != std::string::npos) return Mark_Kind::Nuclear_Magnetic;
  if (label.find("Mag.") != std::string::npos) return Mark_Kind::Magnetic;
  return Mark_Kind::Nuclear;
}

/// Colour of a mark of a profile with magnetic reflections: nuclear ones as their phase's.
int32_t Mark_Colour(const Preferences_Type& pr, Mark_Kind kind, int32_t phase) {
  switch (kind) {
    case Mark_Kind::Nuclear_Magnetic: return RGB(0, 0, 255);
    case Mark_Kind::Magnetic: return RGB(255, 0, 0);
    case Mark_Kind::Nuclear: return Phase_Colour(pr, phase);
  }
  return pr.Refl_Colour;
}

/// Presentation area `PlotArea` with user units x1..x2, y1..y2.
void Plot_Area_Units(const Zorvek_Type& z, double x1, double x2, double y1, double y2) {
  const auto& a = z.Limits.PlotArea;
  kit::Set_Area(a[0], a[1], a[2], a[3]);
  kit::Set_Units(x1, y1, x2, y2);
}

void Draw_Profile(Zorvek_Type& z, int32_t p, double x1, double x2, bool log) {
  orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, p);
  const Profile_Info_Type& info = Slot_Info(z.Store, p);
  const Profile_Style_Type& e = Profile_Style(z, p);
  const Preferences_Type& pr = z.Plot.Prefs;
  const std::size_t n = Point_Count(pat);
  const bool mono = orvl::Trim_Text(info.kind) == "MONO";
  const Values x = Abscissae(pat, n);
  const Values y = Curve(pat.y, n, log);
  kit::pg::Data_Set_Type marks = Marker_Set(x, y, e.marker_type, e.marker_size, e.marker_colour);
  if (marks.Markers) Draw(marks);
  if (mono && !pat.sigma.empty()) {
    kit::Set_Colour(e.line_colour);
    kit::Set_Line_Width(1.0);
    for (std::size_t i = 0; i < n && i < pat.sigma.size(); ++i) {
      const double s = pat.sigma_is_variance ? std::sqrt(std::max(0.0f, pat.sigma[i])) : pat.sigma[i];
      kit::Line(x[i], pat.y[i] - s, x[i], pat.y[i] + s);
    }
  }
  const bool lines = e.line_style != -1 && !mono;
  if (lines) Draw(Line_Set(x, y, e.line_style, e.line_colour, e.line_width));
  const bool calc = Slot_Flag(z.Store.Profile_Has_Calc, p) && pat.ycalc.size() >= n;
  if (calc) Draw(Line_Set(x, Curve(pat.ycalc, n, log), pr.Ycalc_LineStyle, pr.Ycalc_Colour, pr.Ycalc_LineWidth));
  if (Slot_Flag(z.Store.Profile_Has_Bgr, p) && pat.bgr.size() >= n)
    Draw(Line_Set(x, Curve(pat.bgr, n, log), pr.Ydiff_LineStyle, pr.Ydiff_Colour, pr.Ydiff_LineWidth));
  if (calc) {
    Values d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = pat.y[i] - pat.ycalc[i];
    Draw(Line_Set(x, std::move(d), pr.Ydiff_LineStyle, pr.Ydiff_Colour, pr.Ydiff_LineWidth));
  }
  if (!pr.Excl_Show) return;
  const int32_t nexcl = std::clamp(info.n_excluded, 0, Max_Excluded);
  for (int32_t j = 0; j < nexcl; ++j) {
    const auto range = Excluded_Point_Range(pat, info.excl_min[static_cast<std::size_t>(j)],
                                            info.excl_max[static_cast<std::size_t>(j)], static_cast<float>(x1),
                                            static_cast<float>(x2));
    if (!range) continue;
    const auto a = static_cast<std::ptrdiff_t>(range->first - 1), b = static_cast<std::ptrdiff_t>(range->second);
    Values ex(x.begin() + a, x.begin() + b), ey(y.begin() + a, y.begin() + b);
    kit::pg::Data_Set_Type m = Marker_Set(ex, ey, e.marker_type, e.marker_size, pr.Excl_Colour);
    if (m.Markers) Draw(m);
    if (lines) Draw(Line_Set(ex, ey, e.line_style, pr.Excl_Colour, e.line_width));
  }
}

/// Horizontal place of a text by a position code 2, 3, 4 ("L", "C", "R") between a and b.
void Place(int32_t code, double a, double b, double& x, kit::Text_Align& align) {
  if (code == 2) {
    x = a;
    align = kit::Text_Align::Left;
  } else if (code == 4) {
    x = b;
    align = kit::Text_Align::Right;
  } else {
    x = 0.5 * (a + b);
    align = kit::Text_Align::Centre;
  }
}

/// Characters shorter than this many pixels cannot be read.
constexpr double Min_Text_Pixels = 9.0;

/// `style` grown, its shape kept, so that its characters are at least Min_Text_Pixels high
/// on the main window however small that is (a window 200 pixels high leaves the
/// preference sizes a few pixels).
kit::Text_Style_Type Readable_On_Window(kit::Text_Style_Type style) {
  const double high = style.Height * kit::Window_Height(kit::Main_Window);
  if (high > 0.0 && high < Min_Text_Pixels) {
    const double f = Min_Text_Pixels / high;
    style.Width *= f;
    style.Height *= f;
  }
  return style;
}

void Write_Text(int32_t colour, kit::Text_Style_Type style, double x, double y, const std::string& text) {
  kit::Set_Colour(colour);
  kit::Set_Text_Style(Readable_On_Window(style));
  kit::Text(x, y, text);
}

void Draw_Titles_And_Axes(Zorvek_Type& z, int32_t n, double x1, double x2, double y1, double y2) {
  const Preferences_Type& pr = z.Plot.Prefs;
  const auto& u = z.Limits.WinUnits;
  const double W = u[1], H = u[3];
  kit::Text_Style_Type style;
  double x = 0.0;
  // The title sits above the frame in the window's units, whatever the data's units.
  Whole_Window_Units(z);
  if (pr.Text_Position[0] != 1) {
    std::string title = Title_Without_Cell(Slot_Pattern(z.Store, n).title);
    if (n < 2) {
      if (orvl::Len_Trim(pr.Title_Single) >= 5) title = orvl::Trim_Text(pr.Title_Single);
    } else {
      title = orvl::Trim_Text(pr.Title_Multi);
    }
    style = Preference_Text_Style(pr.Text_Font[0], pr.Text_Style[0], pr.Text_Size[0]);
    // A title longer than the frame is wide is written smaller, so that all of it shows.
    const double wide = static_cast<double>(kit::Shown_Characters(title).size()) * style.Width * W, room = 0.7 * W;
    if (wide > room) {
      style.Width *= room / wide;
      style.Height *= room / wide;
    }
    Place(pr.Text_Position[0], 0.15 * W, 0.85 * W, x, style.Align);
    Write_Text(pr.Text_Colour[0], style, x, 0.89 * H, title);
  }
  Draw_Graduated_Axis(z, x1, x2, y1, y2, true);
  Whole_Window_Units(z);
  if (z.Store.PRF_In_Main && pr.Hide_Negative && y2 > y1) {
    const double y0 = 0.15 * H + (0.0 - y1) / (y2 - y1) * 0.7 * H;
    if (y0 > 0.15 * H) {
      kit::Set_Colour(pr.Graph2D_BackColour);
      kit::Set_Fill(kit::Fill_Kind::Solid);
      kit::Rectangle(0.0, 0.9 * 0.15 * H, 0.15 * W, 0.9 * y0);
    }
  }
  Draw_Graduated_Axis(z, x1, x2, y1, y2, false);
  Whole_Window_Units(z);
  if (pr.Text_Position[2] != 1) {
    const std::string legend = orvl::Trim_Text(Slot_Pattern(z.Store, 1).legend_y);
    if (!legend.empty() && !z.Store.PRF_In_Main) z.Plot.ylegend = legend;
    Draw_Axis_Label(z, true, pr.Text_Position[2], pr.Text_Colour[2],
                    Preference_Text_Style(pr.Text_Font[2], pr.Text_Style[2], pr.Text_Size[2]),
                    orvl::Trim_Text(z.Plot.ylegend));
  }
  if (pr.Text_Position[1] != 1)
    Draw_Axis_Label(z, false, pr.Text_Position[1], pr.Text_Colour[1],
                    Preference_Text_Style(pr.Text_Font[1], pr.Text_Style[1], pr.Text_Size[1]),
                    orvl::Trim_Text(z.Plot.xlegend));
}

void Draw_Prf_Profile(Zorvek_Type& z, int32_t n, double x1, double x2, double y1, double y2) {
  Profile_Store_Type& s = z.Store;
  const int32_t k = s.Main_PRF_Slot;
  if (k < 1) throw Zorvek_Fault("Fault /vkz_graphics/plot_graph2d/034");
  if (k > n) throw Zorvek_Fault("Fault /vkz_graphics/plot_graph2d/035");
  orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(s, k);
  const Profile_Info_Type& info = Slot_Info(s, k);
  const Preferences_Type& pr = z.Plot.Prefs;
  const Plot_Limits_Type& l = z.Limits;
  const std::size_t npts = Point_Count(pat);
  const bool mono = orvl::Trim_Text(info.kind) == "MONO";
  const int32_t nrefl = std::clamp(info.n_reflections, 0, static_cast<int32_t>(std::min(
                                                              {info.refl_position.size(), info.refl_phase.size(),
                                                               info.refl_label.size(), info.refl_code.size()})));
  bool magnetic = false;
  for (int32_t j = 0; j < nrefl && !magnetic; ++j) magnetic = info.refl_label[j].find("Mag.") != std::string::npos;
  Plot_Area_Units(z, x1, x2, y1, y2);
  const Values x = Abscissae(pat, npts);
  const bool calc = pat.ycalc.size() >= npts;
  if (z.Plot.ShowYcalc && calc) {
    if (mono)
      Draw(Marker_Set(x, Curve(pat.ycalc, npts, false), pr.Ycalc_Marker, pr.Ycalc_MarkerSize, pr.Ycalc_Colour));
    else
      Draw(Line_Set(x, Curve(pat.ycalc, npts, false), pr.Ycalc_LineStyle, pr.Ycalc_Colour, pr.Ycalc_LineWidth));
  }
  if (z.Plot.ShowYdiff && calc) {
    Values d(npts);
    const int32_t nexcl = std::clamp(info.n_excluded, 0, Max_Excluded);
    for (std::size_t i = 0; i < npts; ++i) {
      double v = pat.y[i] - pat.ycalc[i];
      // Excluded points of a profile carry no difference.
      for (int32_t j = 0; j < nexcl && !mono; ++j)
        if (pat.x[i] >= info.excl_min[static_cast<std::size_t>(j)] &&
            pat.x[i] <= info.excl_max[static_cast<std::size_t>(j)])
          v = 0.0;
      d[i] = v + l.YbaseRefl;
    }
    if (mono)
      Draw(Marker_Set(x, std::move(d), pr.Ydiff_Marker, pr.Ydiff_MarkerSize, pr.Ydiff_Colour));
    else
      Draw(Line_Set(x, std::move(d), pr.Ydiff_LineStyle, pr.Ydiff_Colour, pr.Ydiff_LineWidth));
  }
  // The background as a thin dashed line, which leaves the foot of the peaks visible.
  if (z.Plot.ShowBackg && pat.bgr.size() >= npts)
    Draw(Line_Set(x, Curve(pat.bgr, npts, false), Background_Line_Style, pr.Ydiff_Colour, 1));
  Plot_Area_Units(z, x1, x2, y1, y2);
  kit::Set_Clipping(true);
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Line_Width(pr.Refl_LineWidth);
  if (!z.Plot.ShowRefl || info.n_phases <= 0) return;
  const bool distance = orvl::Trim_Text(pat.scat_var) == "Distance" && pat.legend_x.find("ixel") == std::string::npos;
  const int32_t rows = std::clamp(l.NphasePRF, 0, Max_Phases);
  for (int32_t j = 0; j < nrefl; ++j) {
    const int32_t phase = info.refl_phase[static_cast<std::size_t>(j)];
    if (phase < 1 || phase > rows) continue;  // no row laid out for it
    int32_t colour = Phase_Colour(pr, phase);
    const std::string& label = info.refl_label[static_cast<std::size_t>(j)];
    if (distance) {
      const int32_t r = info.refl_code[static_cast<std::size_t>(j)] % 20;
      colour = Distance_Colours[static_cast<std::size_t>(r <= 0 ? 0 : r - 1)];
    } else if (magnetic) {
      colour = Mark_Colour(pr, Mark_Kind_Of(label), phase);
    }
    kit::Set_Colour(colour);
    const double xr = info.refl_position[static_cast<std::size_t>(j)];
    kit::Line(xr, l.YbaseRefl + l.ReflMarkTop[static_cast<std::size_t>(phase - 1)], xr,
              l.YbaseRefl + l.ReflMarkBottom[static_cast<std::size_t>(phase - 1)]);
  }
}

/// One line of the legend: a sample of what it names and its text.
struct Legend_Line_Type {
  std::string Text;
  int32_t Colour = 0;       ///< of the sample's line or mark, and of the text
  bool Mark = false;        ///< a reflection mark instead of a line
  int32_t Line_Style = 0;   ///< preference code; -1 no line
  int32_t Line_Width = 1;
  int32_t Marker = 1;       ///< marker index; 1 none
  int32_t Marker_Colour = 0;
  int32_t Marker_Size = 5;
};

Legend_Line_Type Curve_Line(std::string text, int32_t colour, int32_t style, int32_t width) {
  Legend_Line_Type l;
  l.Text = std::move(text);
  l.Colour = colour;
  l.Line_Style = style;
  l.Line_Width = width;
  return l;
}

Legend_Line_Type Mark_Line(std::string text, int32_t colour, int32_t width) {
  Legend_Line_Type l = Curve_Line(std::move(text), colour, -1, width);
  l.Mark = true;
  return l;
}

/// The rows of reflection marks a refinement profile shows, one legend line each.
void Mark_Lines(const Zorvek_Type& z, const Profile_Info_Type& info, bool distance,
                std::vector<Legend_Line_Type>& lines) {
  const Preferences_Type& pr = z.Plot.Prefs;
  const int32_t rows = std::clamp(z.Limits.NphasePRF, 0, Max_Phases);
  const int32_t nrefl = std::clamp(info.n_reflections, 0,
                                   static_cast<int32_t>(std::min(info.refl_phase.size(), info.refl_label.size())));
  // Marks coloured by their code name no phase.
  if (distance || rows == 0) return;
  std::vector<bool> nuclear(static_cast<std::size_t>(rows), false);
  bool both = false, magnetic = false;
  for (int32_t j = 0; j < nrefl; ++j) {
    const int32_t phase = info.refl_phase[static_cast<std::size_t>(j)];
    if (phase < 1 || phase > rows) continue;
    switch (Mark_Kind_Of(info.refl_label[static_cast<std::size_t>(j)])) {
      case Mark_Kind::Nuclear: nuclear[static_cast<std::size_t>(phase - 1)] = true; break;
      case Mark_Kind::Nuclear_Magnetic: both = true; break;
      case Mark_Kind::Magnetic: magnetic = true; break;
    }
  }
  const bool one = rows == 1;
  for (int32_t k = 1; k <= rows; ++k)
    if (nuclear[static_cast<std::size_t>(k - 1)])
      lines.push_back(Mark_Line(one ? "Reflections" : "Reflections, phase " + std::to_string(k), Phase_Colour(pr, k),
                                pr.Refl_LineWidth));
  if (both) lines.push_back(Mark_Line("Nuclear + magnetic", Mark_Colour(pr, Mark_Kind::Nuclear_Magnetic, 1), pr.Refl_LineWidth));
  if (magnetic) lines.push_back(Mark_Line("Magnetic", Mark_Colour(pr, Mark_Kind::Magnetic, 1), pr.Refl_LineWidth));
}

/// The legend: each profile by its file name, then what a refinement profile adds.
std::vector<Legend_Line_Type> Legend_Lines(Zorvek_Type& z, int32_t n) {
  const Preferences_Type& pr = z.Plot.Prefs;
  std::vector<Legend_Line_Type> lines;
  for (int32_t p = 1; p <= n; ++p) {
    const Profile_Style_Type& e = Profile_Style(z, p);
    Legend_Line_Type l = Curve_Line(orvl::Trim_Text(Slot_Info(z.Store, p).file_name), e.line_colour, 0, 1);
    l.Marker = e.marker_type;
    l.Marker_Colour = e.marker_colour;
    l.Marker_Size = e.marker_size;
    lines.push_back(l);
  }
  const int32_t k = z.Store.Main_PRF_Slot;
  if (!z.Store.PRF_In_Main || k < 1 || k > n) return lines;
  const orvl::Diffraction_Pattern_Type& pat = Slot_Pattern(z.Store, k);
  const Profile_Info_Type& info = Slot_Info(z.Store, k);
  const bool mono = orvl::Trim_Text(info.kind) == "MONO";
  const bool calc = pat.ycalc.size() >= Point_Count(pat);
  if (z.Plot.ShowYcalc && calc) {
    Legend_Line_Type l = Curve_Line("Ycalc", pr.Ycalc_Colour, mono ? -1 : pr.Ycalc_LineStyle, pr.Ycalc_LineWidth);
    if (mono) l.Marker = pr.Ycalc_Marker, l.Marker_Colour = pr.Ycalc_Colour, l.Marker_Size = pr.Ycalc_MarkerSize;
    lines.push_back(l);
  }
  if (z.Plot.ShowYdiff && calc) {
    Legend_Line_Type l = Curve_Line("Yobs-Ycalc", pr.Ydiff_Colour, mono ? -1 : pr.Ydiff_LineStyle, pr.Ydiff_LineWidth);
    if (mono) l.Marker = pr.Ydiff_Marker, l.Marker_Colour = pr.Ydiff_Colour, l.Marker_Size = pr.Ydiff_MarkerSize;
    lines.push_back(l);
  }
  if (z.Plot.ShowBackg && pat.bgr.size() >= Point_Count(pat))
    lines.push_back(Curve_Line("Background", pr.Ydiff_Colour, Background_Line_Style, 1));
  if (z.Plot.ShowRefl && info.n_phases > 0)
    Mark_Lines(z, info, orvl::Trim_Text(pat.scat_var) == "Distance" && pat.legend_x.find("ixel") == std::string::npos,
               lines);
  return lines;
}

/// A text cut at its start to `chars` characters, "..." standing for what was cut.
std::string Cut_To(const std::string& text, std::size_t chars) {
  // Counted and cut in characters as they are drawn, never inside one.
  const std::string shown = kit::Shown_Text(text);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if ((static_cast<unsigned char>(shown[i]) & 0xC0) != 0x80) starts.push_back(i);
  const std::size_t n = starts.size();
  if (n <= chars) return text;
  if (chars <= 3) return shown.substr(starts[n - chars]);
  return "..." + shown.substr(starts[n - (chars - 3)]);
}

/// Rows of the legend stand this many heights of their characters apart, at the least.
constexpr double Legend_Row_Gap = 1.3;

/// The legend at position code 2 ("In left"), 3 ("In right") or 4 ("Out right"), its rows
/// 0.02 of the window apart (or a line of its characters, where that is more) from 0.8 of
/// its height down. It starts at its position's left
/// edge and moves left as far as it must to end inside the frame (or the window), on a
/// ground of the frame's colour inside the frame; names too long even then are cut.
void Draw_Legend(const Zorvek_Type& z, int32_t position, const std::vector<Legend_Line_Type>& lines) {
  if (lines.empty()) return;
  const Preferences_Type& pr = z.Plot.Prefs;
  const auto& u = z.Limits.WinUnits;
  const auto& a = z.Limits.PlotArea;
  const double W = u[1], H = u[3];
  kit::Text_Style_Type style = Readable_On_Window(Preference_Text_Style(pr.Legend_Font, pr.Legend_Style, pr.Legend_Size));
  style.Align = kit::Text_Align::Left;
  const bool inside = position != 4;
  const double key = 0.04 * W, gap = 0.01 * W, pad = 0.008 * W;
  double char_w = style.Width * W;
  const double low = inside ? a[0] * W + 2.0 * pad : a[2] * W + 0.005 * W;
  const double high = inside ? a[2] * W - 2.0 * pad : W - 0.005 * W;
  std::size_t widest = 0;
  for (const Legend_Line_Type& l : lines) widest = std::max(widest, kit::Shown_Characters(l.Text).size());
  double left = position == 2 ? 0.18 * W : position == 4 ? 0.87 * W : 0.7 * W;
  double width = key + gap + static_cast<double>(widest) * char_w;
  if (left + width > high) left = std::max(low, high - width);
  // Where even so the names do not fit (the narrow margin right of the frame), they are
  // written smaller, down to half their size, and then cut.
  const double room = high - left - key - gap;
  if (static_cast<double>(widest) * char_w > room && widest > 0) {
    const double f = std::max(0.5, room / (static_cast<double>(widest) * char_w));
    style.Width *= f;
    style.Height *= f;
    char_w *= f;
  }
  width = std::min(width, key + gap + static_cast<double>(widest) * char_w);
  const auto chars = static_cast<std::size_t>(std::max(0.0, room / std::max(char_w, 1e-9)));
  // Rows stand a line of the names' characters apart, as they are drawn (a small window or
  // a screen of large pixels keeps them readable, taller than 0.02 of the window); the
  // marks and the frame's margins grow with the rows.
  const double row = std::max(0.02 * H, Legend_Row_Gap * kit::Text_Height(Readable_On_Window(style)));
  const double grow = row / (0.02 * H);
  const double top = 0.8 * H, bottom = 0.8 * H - row * static_cast<double>(lines.size() - 1);
  const double margin = 0.015 * H * grow;
  if (inside) {
    const double right = std::min(high, left + width);
    kit::Set_Line_Width(1.0);
    kit::Set_Fill(kit::Fill_Kind::Solid);
    kit::Set_Colour(pr.Graph2D_ForeColour);
    kit::Rectangle(left - pad, bottom - margin, right + pad, top + margin);
    kit::Set_Fill(kit::Fill_Kind::Hollow);
    kit::Set_Colour(RGB(150, 150, 150));
    kit::Rectangle(left - pad, bottom - margin, right + pad, top + margin);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Legend_Line_Type& l = lines[i];
    const double y = 0.8 * H - row * static_cast<double>(i);
    kit::Set_Colour(l.Colour);
    if (l.Mark) {
      kit::Set_Line_Style(kit::Line_Style::Solid);
      kit::Set_Line_Width(std::max(l.Line_Width, 1));
      kit::Line(left + 0.3 * key, y - 0.008 * H * grow, left + 0.3 * key, y + 0.008 * H * grow);
      kit::Line(left + 0.7 * key, y - 0.008 * H * grow, left + 0.7 * key, y + 0.008 * H * grow);
    } else if (l.Line_Style != -1) {
      kit::Set_Line_Style(Preference_Line_Style(l.Line_Style));
      kit::Set_Line_Width(std::max(l.Line_Width, 1));
      kit::Line(left, y, left + key, y);
    }
    kit::Set_Line_Style(kit::Line_Style::Solid);
    kit::Set_Line_Width(1.0);
    kit::Marker_Kind m{};
    if (Preference_Marker(l.Marker, m)) {
      kit::Set_Colour(l.Marker_Colour);
      kit::Marker(left + 0.5 * key, y, m, Font_Width_Factor(l.Marker_Size));
    }
    Write_Text(l.Colour, style, left + key + gap, y - 0.005 * H * grow, Cut_To(l.Text, chars));
  }
}

void Draw_Frame_Target_Legend(Zorvek_Type& z, int32_t n) {
  const Preferences_Type& pr = z.Plot.Prefs;
  Whole_Window_Units(z);
  kit::Set_Clipping(false);
  const auto& u = z.Limits.WinUnits;
  const double W = u[1], H = u[3];
  kit::Set_Line_Style(kit::Line_Style::Solid);
  kit::Set_Fill(kit::Fill_Kind::Hollow);
  if (z.Plot.ViewTarget) {
    kit::Set_Colour(RGB(0, 0, 0));
    kit::Set_Line_Width(1.0);
    kit::Line(0.5 * W, 0.15 * H, 0.5 * W, 0.85 * H);
    kit::Line(0.15 * W, 0.5 * H, 0.85 * W, 0.5 * H);
    kit::Rectangle(500.0, 320.0, 700.0, 480.0);
    kit::Rectangle(400.0, 240.0, 800.0, 560.0);
  }
  const auto& a = z.Limits.PlotArea;
  kit::Set_Colour(RGB(0, 0, 0));
  kit::Set_Line_Width(2.0);
  kit::Rectangle(a[0] * W, a[1] * H, a[2] * W, a[3] * H);
  kit::Set_Line_Width(1.0);
  if (pr.Legend_Position == 1 || n > 32) return;
  Draw_Legend(z, pr.Legend_Position, Legend_Lines(z, n));
}

}  // namespace

void Draw_Axis_Label(const Zorvek_Type& z, bool y_axis, int32_t code, int32_t colour, kit::Text_Style_Type style,
                     const std::string& text) {
  const auto& u = z.Limits.WinUnits;
  const double W = u[1], H = u[3];
  if (!y_axis) {
    double x = 0.0;
    Place(code, 0.15 * W, 0.85 * W, x, style.Align);
    Write_Text(colour, style, x, 0.06 * H, text);
    return;
  }
  code = std::clamp(code, 2, 10);
  const int32_t place = (code - 2) / 3;  // 0 top, 1 centre, 2 bottom
  const int32_t turn = (code - 2) % 3;   // 0 upright, 1 one way, 2 the other
  const double y = place == 0 ? 0.85 * H : place == 1 ? 0.5 * H : 0.15 * H;
  if (turn == 0) {
    style.Align = kit::Text_Align::Left;
    style.Direction = kit::Text_Direction::Upright;
    Write_Text(colour, style, 0.01 * W, place == 0 ? 0.87 * H : y, text);
    return;
  }
  // Along the turned text: its end at the top, its middle at the centre, its start at the bottom.
  style.Direction = turn == 1 ? kit::Text_Direction::Down : kit::Text_Direction::Up;
  const bool up = style.Direction == kit::Text_Direction::Up;
  style.Align = place == 1 ? kit::Text_Align::Centre
                           : ((place == 0) == up ? kit::Text_Align::Right : kit::Text_Align::Left);
  Write_Text(colour, style, 0.05 * W, y, text);
}

void Draw_Graduated_Axis(const Zorvek_Type& z, double x1, double x2, double y1, double y2, bool y_axis) {
  const Preferences_Type& pr = z.Plot.Prefs;
  const std::size_t e = y_axis ? 1 : 0;
  kit::pg::Frame_Type f;
  const auto& a = z.Limits.PlotArea;
  f.X1 = a[0];
  f.Y1 = a[1];
  f.X2 = a[2];
  f.Y2 = a[3];
  f.Xmin = x1;
  f.Xmax = x2;
  f.Ymin = y1;
  f.Ymax = y2;
  f.Colour = pr.Scale_Colour[e];
  f.Draw_Box = false;
  f.X_Axis = y_axis ? kit::pg::Axis_Position::None : kit::pg::Axis_Position::Bottom_Left;
  f.Y_Axis = y_axis ? kit::pg::Axis_Position::Bottom_Left : kit::pg::Axis_Position::None;
  f.Number_Style = Readable_On_Window(Preference_Text_Style(pr.Scale_Font[e], pr.Scale_Style[e], pr.Scale_Size[e]));
  kit::pg::Draw_Frame(f);
}

double Font_Height_Factor(int32_t size) { return 2.0 * size / 1000.0; }
double Font_Width_Factor(int32_t size) { return size / 1000.0; }

kit::Text_Style_Type Preference_Text_Style(int32_t font, int32_t style, int32_t size) {
  // Style index 1..9 to the kit's bits: bold 1, italic 2, underline 4, opaque 8.
  constexpr std::array<int32_t, 9> bits{0, 1, 2, 4, 8, 3, 7, 6, 5};
  const int32_t b = bits[static_cast<std::size_t>(std::clamp(style, 1, 9) - 1)];
  kit::Text_Style_Type t;
  t.Font = 100 + std::clamp(font, 1, 4);
  t.Bold = (b & 1) != 0;
  t.Italic = (b & 2) != 0;
  t.Width = Font_Width_Factor(size);
  t.Height = Font_Height_Factor(size);
  return t;
}

bool Preference_Marker(int32_t index, kit::Marker_Kind& kind) {
  // "-none-", "circle", "custom1" ... "custom6".
  constexpr std::array<kit::Marker_Kind, 7> kinds{kit::Marker_Kind::Circle,        kit::Marker_Kind::Square,
                                                  kit::Marker_Kind::Triangle,      kit::Marker_Kind::Diamond,
                                                  kit::Marker_Kind::Plus,          kit::Marker_Kind::Cross,
                                                  kit::Marker_Kind::Filled_Circle};
  if (index <= 1 || index > 8) return false;
  kind = kinds[static_cast<std::size_t>(index - 2)];
  return true;
}

kit::Line_Style Preference_Line_Style(int32_t style) {
  switch (style) {
    case 1: return kit::Line_Style::Dotted;
    case 2: return kit::Line_Style::Dashed;
    case 3: return kit::Line_Style::Dot_Dash;
    case 4: return kit::Line_Style::Dot_Dot_Dash;
    default: return kit::Line_Style::Solid;
  }
}

const Profile_Style_Type& Profile_Style(const Zorvek_Type& z, int32_t p) {
  return z.Plot.Prefs.ProfileStyle[static_cast<std::size_t>((std::max(p, 1) - 1) % 12)];
}

std::string Title_Without_Cell(const std::string& title) {
  const std::size_t at = title.find("CELL:");
  return orvl::Trim_Text(at == std::string::npos ? title : title.substr(0, at));
}

void plot_graph2d(Zorvek_Type& z, int32_t n, float x1, float x2, float y1, float y2, bool log) {
  Plot_Limits_Type& l = z.Limits;
  Begin_Main_Picture(z);
  l.FrameXmin = x1;
  l.FrameXmax = x2;
  l.FrameYmin = y1;
  l.FrameYmax = y2;
  const Preferences_Type& pr = z.Plot.Prefs;
  const auto& u = l.WinUnits;
  const auto& a = l.PlotArea;
  kit::Clear_Target(pr.Graph2D_BackColour);
  kit::Set_Colour(pr.Graph2D_ForeColour);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  kit::Rectangle(a[0] * u[1], a[1] * u[3], a[2] * u[1], a[3] * u[3]);
  n = std::clamp(n, 0, z.Store.N_Profiles);
  for (int32_t p = 1; p <= n; ++p) {
    if (!Slot_Flag(z.Store.Profile_Shown, p)) continue;
    Plot_Area_Units(z, x1, x2, y1, y2);
    Draw_Profile(z, p, x1, x2, log);
  }
  if (n >= 1) Draw_Titles_And_Axes(z, n, x1, x2, y1, y2);
  if (z.Store.PRF_In_Main) Draw_Prf_Profile(z, n, x1, x2, y1, y2);
  Draw_Frame_Target_Legend(z, n);
  End_Main_Picture(z);
}

}  // namespace zv
