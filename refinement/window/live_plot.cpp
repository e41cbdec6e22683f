// live_plot.cpp
// The data window, the plot area and the drawing of the live plot.
#include "refinement/window/live_plot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kit/graphics.hpp"
#include "kit/presentation.hpp"
#include "kit/windows.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/reflection_codes.hpp"
#include "refinement/background/background.hpp"
#include "refinement/dims/reflection_columns.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/results/pattern_plot.hpp"

namespace ks::window {
namespace {

// Start value of the minimum and maximum scans below, so that the first point read replaces it.
// Without any point the scanned limits stay reversed, which DRAW_RUN_PLOT recognises as an empty
// window.
constexpr float Huge = std::numeric_limits<float>::max();

/// The points of pattern p that the plot reads, 1 .. n.
std::int32_t Points(const Model_Type& model, const Patterns_Type& patterns, std::int32_t p) {
  // NPTS alone is not enough to loop on: without the three arrays the count is 0, and it is
  // otherwise held to the first extent of TXV, so loops over 1 .. n do not run past the stored
  // points.
  const std::int32_t n = model.Pattern_Data_Set(p).Items.NPTS;
  if (!patterns.TXV.Allocated() || !patterns.Y.Allocated() || !patterns.YC.Allocated()) return 0;
  return std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(patterns.TXV.Extent(0)));
}

// Holds the count within 0 .. IEXCL, so the loops over the excluded bounds never use an index
// above IEXCL - 1, whatever the model says.
std::int32_t Regions(const Model_Type& model, std::int32_t p) {
  return std::clamp(model.Pattern_Data_Set(p).Items.Nex, 0, IEXCL);
}

// Both bounds belong to the region: with a region from 20 to 25, points at 20.0 and 25.0 are
// excluded as well as those between.
bool In_Excluded_Region(const Model_Type& model, std::int32_t p, float x) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  for (std::int32_t k = 0; k < Regions(model, p); ++k)
    if (d.Excluded_Low[static_cast<std::size_t>(k)] <= x && x <= d.Excluded_High[static_cast<std::size_t>(k)]) return true;
  return false;
}

Data_Window_Type Integrated_Limits(const Patterns_Type& patterns, std::int32_t p, std::int32_t n) {
  Data_Window_Type w;
  float xmin = Huge, xmax = -Huge, ymax = -Huge;
  for (std::int32_t i = 1; i <= n; ++i) {
    xmin = std::min(xmin, patterns.TXV(i, p));
    xmax = std::max(xmax, patterns.TXV(i, p));
    ymax = std::max(ymax, patterns.Y(i, p));
  }
  // The padding gives even a single point a range with a width: one at 0.30 is shown from 0.28 to
  // 0.32.
  w.X_Min = xmin - 0.02f;
  w.X_Max = xmax + 0.02f;
  w.Y_Min = 0.0f;
  // Without points ymax is still -Huge, and adding a margin to it would overflow; -1.0e10 keeps
  // the later arithmetic finite and leaves the window reversed.
  w.Y_Max = std::max(-1.0e10f, ymax);
  return w;
}

// Works in two passes over the points between Thmin and Thmax: the first finds the abscissa range
// and the intensity minimum, the second the maximum, once the ends are trimmed. Excluded points
// count for the minimum but not for the maximum.
Data_Window_Type Profile_Limits(const Model_Type& model, const Patterns_Type& patterns, std::int32_t p, std::int32_t n) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = patterns.TXV(i, p);
  // The search works on a zero-based copy, but its results are used as point numbers from 1, hence
  // the lower bound of 1 here. If i2 comes out below i1, both loops are skipped.
  const std::int32_t i1 = std::max(orvl::Locate_In_Sorted(x, n, d.Items.Thmin), 1);
  const std::int32_t i2 = orvl::Locate_In_Sorted(x, n, d.Items.Thmax);
  Data_Window_Type w;
  // These values survive when no point lies in the range, and leave minimum above maximum, so that
  // the plot is drawn empty.
  w.X_Min = w.Y_Min = 1.0e10f;
  w.X_Max = w.Y_Max = -1.0e10f;
  float xmin = Huge, xmax = -Huge, ymin = Huge;
  for (std::int32_t i = i1; i <= i2; ++i) {
    xmin = std::min(xmin, patterns.TXV(i, p));
    xmax = std::max(xmax, patterns.TXV(i, p));
    ymin = std::min(ymin, patterns.Y(i, p));
  }
  w.X_Min = std::min(w.X_Min, xmin);
  w.Y_Min = std::min(w.Y_Min, ymin);
  if (w.Y_Min <= 0.0f) w.Y_Min = 0.0f;
  w.X_Max = std::max(w.X_Max, xmax);
  // A region that covers an end of the window moves that end to the region's inner bound. With a
  // window from 10 to 120, a region from 5 to 12 moves the start to 12 and one from 115 to 130
  // moves the end to 115; a region wholly inside moves neither.
  for (std::int32_t k = 0; k < Regions(model, p); ++k) {
    const float low = d.Excluded_Low[static_cast<std::size_t>(k)], high = d.Excluded_High[static_cast<std::size_t>(k)];
    if (low <= w.X_Min && w.X_Min < high) w.X_Min = high;
    if (low <= w.X_Max && w.X_Max <= high) w.X_Max = low;
  }
  // Applied last, so that neither the points found nor a region's bound can take the window
  // outside Thmin .. Thmax.
  w.X_Max = std::min(w.X_Max, d.Items.Thmax);
  w.X_Min = std::max(w.X_Min, d.Items.Thmin);
  // A strong peak inside an excluded region must not set the scale, or the refined pattern would
  // be squeezed flat.
  for (std::int32_t i = i1; i <= i2; ++i)
    if (!In_Excluded_Region(model, p, patterns.TXV(i, p))) w.Y_Max = std::max(w.Y_Max, patterns.Y(i, p));
  return w;
}

/// The labels of the axes: x, y.
std::pair<std::string, std::string> Axis_Labels(const Model_Type& model, std::int32_t p) {
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  // Tested before the unit, because integrated intensities have this abscissa whatever Uni says.
  // With negative-intensity output the unit decides again.
  if (Integrated_Representation(model, p) && !Is_Negative_Intensity_Output(it.Ipr)) return {"sin(Theta)/Lambda", "Intensity (arb. units)"};
  switch (it.Uni) {
    case X_Unit::Two_Theta: return {"2Theta", "Intensity (arb. units)"};
    case X_Unit::Time_Of_Flight: return {"TOF (usec)", "Intensity (arb. units)"};
    case X_Unit::Energy: return {"Energy (KeV)", " "};
    case X_Unit::Q_Value:
    case X_Unit::S_Value:
    case X_Unit::Laue: break;
  }
  return {"", ""};
}

kit::pg::Data_Set_Type Set_Of(std::int32_t colour, bool markers) {
  kit::pg::Data_Set_Type s;
  s.Colour = colour;
  s.Lines = !markers;
  s.Markers = markers;
  s.Marker = kit::Marker_Kind::Plus;
  s.Marker_Size = 0.006;
  return s;
}

/// Ticks of the reflections of pattern p shown in `w`, in their phase rows below the
/// intensity minimum of the pattern's window `band`.
void Draw_Ticks(Model_Type& model, const Reflections_Type& reflections, const Profile_Work_Type& profile_work,
                std::int32_t p, const Data_Window_Type& w, const Data_Window_Type& band) {
  const std::int32_t phases = std::clamp(model.NPHASE, 0, NPHT);
  // The row step is a quarter of the margin for up to three phases and shrinks beyond that. A tick
  // is two steps long, so neighbouring rows overlap by one. With a margin of 80 and one phase the
  // step is 20, and the tick runs from 20 to 60 below the minimum. The lowest row ends at most
  // 1.25 margins down, above the zero line of the difference curve at 2 margins.
  const float u = band.Margin / static_cast<float>(std::max(phases + 1, 4));
  std::int32_t total = 0;
  // The reflections of all phases share one list per pattern, so the sum of the phase counts is
  // its length; it is held to the extent of IREFS before the loop.
  for (std::int32_t k = 1; k <= NPHT; ++k) total += reflections.NREF(k, p);
  if (!reflections.IREFS.Allocated() || !reflections.REFS.Allocated()) return;
  total = std::clamp<std::int32_t>(total, 0, static_cast<std::int32_t>(reflections.IREFS.Extent(0)));
  kit::Set_Colour(Tick_Colour);
  for (std::int32_t j = 1; j <= total; ++j) {
    const std::int32_t ph = Decode_Reflection(reflections.IREFS(j, p)).Phase;
    const float x0 = reflections.REFS(j, Refl_Col::Position, p);
    // The stored position decides whether the tick is shown, but the line is drawn at the position
    // from Reflection_Plot_Position. Should that fall outside the window, the caller's clipping
    // cuts it off.
    if (!(w.X_Min < x0 && x0 < w.X_Max)) continue;
    const float x = Reflection_Plot_Position(model, reflections, profile_work, j, p, ph);
    kit::Line(x, band.Y_Min - static_cast<float>(ph) * u, x, band.Y_Min - static_cast<float>(ph + 2) * u);
  }
}

/// Chi2 of the integrated intensities of pattern p: that of its one phase of integrated
/// intensities, or the run's over several.
float Intensities_Chi2(const Model_Type& model, const Cycle_State_Type& cycle, const Intensities_State_Type& intensities, std::int32_t p) {
  std::int32_t found = 0, phase = 0;
  for (std::int32_t ph = 1; ph <= std::clamp(model.NPHASE, 0, NPHT); ++ph)
    if (model.Phase_Pattern_Data(ph, p).Items.Contribution == 1) {
      ++found;
      phase = ph;
    }
  // A single contributing phase has its own Chi2; with none, as with several, the run's global
  // value is shown.
  return found == 1 ? intensities.INT_PHASE_CHI2(p, phase) : cycle.GLOBAL_CHI2;
}

// Paints over the full height of the frame in the background colour, so it has to come after the
// curves and ticks it is to hide.
void Draw_Excluded_Regions(const Model_Type& model, std::int32_t p, const Data_Window_Type& w) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  kit::Set_Colour(Excluded_Colour);
  kit::Set_Fill(kit::Fill_Kind::Solid);
  for (std::int32_t k = 0; k < Regions(model, p); ++k) {
    const float lo = std::max(w.X_Min, d.Excluded_Low[static_cast<std::size_t>(k)]);
    const float hi = std::min(w.X_Max, d.Excluded_High[static_cast<std::size_t>(k)]);
    // After the cut to the window, a region outside it or merely touching its edge fails this
    // test: for a window from 10 to 100, a region from 100 to 110 is left out.
    if (w.X_Min < hi && lo < w.X_Max) kit::Rectangle(lo, w.Y_Min - 3.0f * w.Margin, hi, w.Y_Max + w.Margin);
  }
  kit::Set_Fill(kit::Fill_Kind::Hollow);
}

/// The edit descriptor of the cycle in the title: three columns, as many as its digits from
/// cycle 1000 on, so that a long run never shows asterisks.
std::string Cycle_Descriptor(std::int32_t cycle) {
  const std::size_t digits = orvl::Fortran_Write("(i0)", cycle).size();
  return "i" + std::to_string(std::max<std::size_t>(3, digits));
}

}  // namespace

std::int32_t Plot_Pattern(const Model_Type& model) {
  // The number of patterns is brought to at least 1 first, because std::clamp needs its upper
  // bound not below its lower one. Plot pattern 5 in a run of 3 patterns gives 3.
  return std::clamp(model.RUN_ITEMS.PLOT_PATTERN, 1, std::clamp(model.NPATTERNS, 1, NPATT));
}

bool Integrated_Representation(const Model_Type& model, std::int32_t p) {
  return Is_Integrated_Job(model.RUN_ITEMS.Cry) || model.INTEGRATED_DATA(p);
}

Data_Window_Type SET_PLOT_LIMITS(Model_Type& model, Patterns_Type& patterns) {
  const std::int32_t p = Plot_Pattern(model);
  const std::int32_t n = Points(model, patterns, p);
  Data_Window_Type w = Integrated_Representation(model, p) ? Integrated_Limits(patterns, p, n) : Profile_Limits(model, patterns, p, n);
  // Intensities from 0 to 1000 give a margin of 80, and so a frame from -240 to 1080.
  w.Margin = (w.Y_Max - w.Y_Min) * 0.08f;
  return w;
}

// Only computes a window and changes no plot. Two corners with the same x or the same y give a
// window without extent, which DRAW_RUN_PLOT shows as an empty picture.
Data_Window_Type Zoom_Window(double x1, double y1, double x2, double y2) {
  Data_Window_Type w;
  w.X_Min = static_cast<float>(std::min(x1, x2));
  w.X_Max = static_cast<float>(std::max(x1, x2));
  w.Y_Min = static_cast<float>(std::min(y1, y2));
  w.Y_Max = static_cast<float>(std::max(y1, y2));
  w.Margin = (w.Y_Max - w.Y_Min) * 0.08f;
  return w;
}

void Reset_Plot_Window(Model_Type& model, Patterns_Type& patterns, Live_Plot_Type& plot) {
  plot.Window = SET_PLOT_LIMITS(model, patterns);
  plot.Pattern = plot.Window;
}

// If cycle 7 converges in a run with a limit of 30, the final calls see 30, and Cycle keeps the 7
// noted before.
void Note_Plot_Cycle(const Cycle_State_Type& cycle, Live_Plot_Type& plot) {
  // After convergence the run sets the cycle to its limit for the final output.
  if (cycle.CONV_FLAG != 123) plot.Cycle = cycle.CURRENT_CYCLE;
}

void SET_PLOT_AREA(const Live_Plot_Type& plot) {
  if (!kit::Window_Exists(plot.Pane)) return;
  kit::Draw_On_Window(plot.Pane);
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Set_Units(0.0, 0.0, 1.0, 1.0);
  // The clear comes while the area is still the whole pane; the narrower plot area and its units,
  // the same range as the frame of DRAW_RUN_PLOT, are set afterwards.
  kit::Clear_Target(Excluded_Colour);
  const Data_Window_Type& w = plot.Window;
  kit::Set_Area(0.15, 0.15, 0.85, 0.85);
  kit::Set_Units(w.X_Min, w.Y_Min - 3.0f * w.Margin, w.X_Max, w.Y_Max + w.Margin);
}

// Simulated annealing is tested first and shows neither temperature nor Chi2; `cycle` is then the
// number of evaluations. Otherwise the temperature appears only when TSAMP exceeds 1.0e-6.
std::string Plot_Title_Line(Model_Type& model, const Cycle_State_Type& cycle_record,
                            const Intensities_State_Type& intensities, Main_State_Type& main_state, std::int32_t p,
                            std::int32_t cycle) {
  const Pattern_Data_Type& d = model.Pattern_Data_Set(p);
  const std::string file = orvl::Trim_Text(CODEFIL(model, main_state, p)) + orvl::Trim_Text(DATA_FILE_EXT(model, main_state, p));
  const float chi2 = Integrated_Representation(model, p) ? Intensities_Chi2(model, cycle_record, intensities, p) : d.Agreement.Chi2_All;
  std::string line;
  if (model.RUN_ITEMS.Cry == Run_Job::Annealing)
    line = orvl::Fortran_Write("(a,i10,a)", "Function evaluations: ", cycle, file);
  else if (d.Items.TSAMP > 1.0e-6f)
    line = orvl::Fortran_Write("(a,f8.2,a," + Cycle_Descriptor(cycle) + ",a,g10.3,a)", "Temperature: ", d.Items.TSAMP,
                               "    Cycle:", cycle, "     Chi2:", chi2, file);
  else
    line = orvl::Fortran_Write("(a," + Cycle_Descriptor(cycle) + ",a,g10.3,a)", "Cycle:", cycle, "     Chi2:", chi2, file);
  return orvl::Trim_Text(line);
}

void DRAW_RUN_PLOT(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
                   const Profile_Work_Type& profile_work, const Cycle_State_Type& cycle,
                   const Intensities_State_Type& intensities, Main_State_Type& main_state, Live_Plot_Type& plot,
                   bool with_background) {
  if (!kit::Window_Exists(plot.Pane)) return;
  kit::Select_Window(plot.Pane);
  // The plot owns one bitmap at a time: the previous one is released before its handle is
  // overwritten, or each drawing would leak one.
  if (plot.Bitmap > 0) kit::Destroy_Bitmap(plot.Bitmap);
  plot.Bitmap = kit::Create_Bitmap(plot.Pane);
  if (plot.Bitmap <= 0 || !kit::Draw_On_Bitmap(plot.Bitmap)) return;
  kit::Set_Area(0.0, 0.0, 1.0, 1.0);
  kit::Clear_Target(Excluded_Colour);

  const std::int32_t p = Plot_Pattern(model);
  const std::int32_t n = Points(model, patterns, p);
  const Pattern_Items_Type& it = model.Pattern_Data_Set(p).Items;
  const Data_Window_Type& w = plot.Window;
  kit::pg::Frame_Type frame;
  frame.Xmin = w.X_Min;
  frame.Xmax = w.X_Max;
  frame.Ymin = w.Y_Min - 3.0f * w.Margin;
  frame.Ymax = w.Y_Max + w.Margin;
  // Written as negated comparisons so that limits that are equal, reversed or not a number all end
  // here. The return comes before clipping is switched on, so no such state is left behind.
  if (!(frame.Xmin < frame.Xmax) || !(frame.Ymin < frame.Ymax)) {
    // A pattern without points: nothing useful to show, but no stale picture either.
    kit::Copy_Bitmap(plot.Bitmap, plot.Pane);
    return;
  }
  kit::Set_Area(frame.X1, frame.Y1, frame.X2, frame.Y2);
  kit::Set_Units(frame.Xmin, frame.Ymin, frame.Xmax, frame.Ymax);
  kit::Set_Clipping(true);

  // The bands below the pattern stay where the whole pattern put them while the window in
  // view shows them; a zoom whose lower edge lies above them (inside the peaks) gets bands
  // of its own below that edge, where it has room for them.
  const bool pattern_bands = plot.Pattern.Y_Min - 3.0f * plot.Pattern.Margin >= frame.Ymin;
  // Take a pattern from 0 to 1000 with margin 80, whose bands reach down to -240. A zoom from 200
  // to 600 has margin 32 and a lower edge at 104, so the bands are laid out from the zoom instead,
  // with d0 at 200 - 64 = 136.
  const Data_Window_Type& band = pattern_bands ? plot.Pattern : w;
  const float d0 = band.Y_Min - 2.0f * band.Margin;
  const bool integrated = Integrated_Representation(model, p);
  // In this case only the three curves are drawn: no background is added, and ticks, excluded
  // regions and the zero line are left out.
  const bool bare = Is_Negative_Intensity_Output(it.Ipr) && model.RUN_ITEMS.Cry != Run_Job::Profile;
  kit::pg::Data_Set_Type observed = Set_Of(Observed_Colour, true);
  kit::pg::Data_Set_Type calculated = Set_Of(Calculated_Colour, integrated && !Is_Negative_Intensity_Output(it.Ipr));
  kit::pg::Data_Set_Type difference = Set_Of(Difference_Colour, integrated && !Is_Negative_Intensity_Output(it.Ipr));
  for (std::int32_t i = 1; i <= n; ++i) {
    const float x = patterns.TXV(i, p), yo = patterns.Y(i, p), yc = patterns.YC(i, p);
    const float b = (integrated && !Is_Negative_Intensity_Output(it.Ipr)) || bare || !with_background ? 0.0f : POINT_BACKGROUND(model, patterns, i, p);
    observed.X.push_back(x);
    observed.Y.push_back(yo);
    calculated.X.push_back(x);
    calculated.Y.push_back(yc + b);
    difference.X.push_back(x);
    // The difference is observed minus the calculated value as drawn, shifted to its zero line:
    // with yo 500, yc 450, b 30 and d0 -160 it lies at -140.
    difference.Y.push_back(yo + d0 - yc - b);
  }
  kit::pg::Draw_Data_Sets({observed, calculated, difference});
  if (integrated && !Is_Negative_Intensity_Output(it.Ipr)) {
    kit::Set_Colour(Difference_Colour);
    kit::Line(w.X_Min, d0, w.X_Max, d0);
  } else if (!bare) {
    Draw_Ticks(model, reflections, profile_work, p, w, band);
    Draw_Excluded_Regions(model, p, w);
  }
  // The title, numbers and legends lie outside the plot area and would be cut off with clipping
  // still on.
  kit::Set_Clipping(false);

  const auto [x_label, y_label] = Axis_Labels(model, p);
  frame.X_Legend = x_label;
  frame.Y_Legend = y_label;
  // The title takes the cycle kept by Note_Plot_Cycle, not CURRENT_CYCLE, which holds the limit
  // after convergence.
  frame.Title = Plot_Title_Line(model, cycle, intensities, main_state, p, plot.Cycle);
  frame.Number_Style.Height = 0.035;
  frame.Number_Style.Width = 0.014;
  frame.Title_Style.Height = 0.045;
  frame.Title_Style.Width = 0.014;
  frame.Legend_Style.Height = 0.04;
  frame.Legend_Style.Width = 0.014;
  kit::pg::Draw_Frame(frame);

  kit::Select_Window(plot.Pane);
  kit::Copy_Bitmap(plot.Bitmap, plot.Pane);
  // Makes the pane the target again, so that later drawing does not go into the stored bitmap.
  kit::Draw_On_Window(plot.Pane);
}

}  // namespace ks::window
