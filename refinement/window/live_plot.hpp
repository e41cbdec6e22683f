// live_plot.hpp
// The live plot of a windowed run: the pattern being refined drawn in the plot pane of
// the main window with its calculated profile, the difference curve, a row of reflection
// ticks per phase and the excluded regions, under a title with the cycle and the Chi2.
// The picture is drawn into an off-screen bitmap and copied to the pane in one piece, so
// the pane never shows half a plot and an expose needs no redraw.
#pragma once
#include <cstdint>
#include <string>

#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/intensities_state.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/reflections.hpp"

namespace ks::window {

/// The data window of the plot: the abscissa and intensity ranges shown and the margin,
/// (intensity maximum - intensity minimum) x 0.08, the unit of the bands below and above
/// the pattern.
struct Data_Window_Type {
  float X_Min = 0.0f, X_Max = 1.0f;
  float Y_Min = 0.0f, Y_Max = 1.0f;
  float Margin = 0.08f;
};

/// The plot: its pane, the data window shown, the pattern's own data window, the bitmap
/// of the last drawing (-1 none) and the cycle that drawing showed. The rows of ticks and
/// the difference curve lie in the bands of the pattern's window, so that a zoom shows
/// them where they were and never over the peaks.
struct Live_Plot_Type {
  std::int32_t Pane = -1;
  Data_Window_Type Window;
  Data_Window_Type Pattern;
  std::int32_t Bitmap = -1;
  std::int32_t Cycle = 0;
};

/// The pattern shown: the run's plot pattern, held within the patterns of the run.
std::int32_t Plot_Pattern(const Model_Type& model);

/// True when pattern `p` is drawn as integrated intensities (Cry > 0, or a pattern of
/// integrated intensities).
bool Integrated_Representation(const Model_Type& model, std::int32_t p);

/// The data window for the current pattern: the whole pattern for integrated intensities;
/// for a profile the refined range without the excluded regions at its ends, the intensity
/// minimum not below 0 and the maximum over the points outside every excluded region.
Data_Window_Type SET_PLOT_LIMITS(Model_Type& model, Patterns_Type& patterns);

/// Sets the zoom: the corners (x1, y1), (x2, y2) in plot units, in either order.
Data_Window_Type Zoom_Window(double x1, double y1, double x2, double y2);

/// The whole pattern shown again: both windows of the plot from SET_PLOT_LIMITS.
void Reset_Plot_Window(Model_Type& model, Patterns_Type& patterns, Live_Plot_Type& plot);

/// The cycle a drawing during the run shows: the cycle under way, or, in the calls after
/// convergence (where the run counts the cycle limit), the cycle that converged.
void Note_Plot_Cycle(const Cycle_State_Type& cycle, Live_Plot_Type& plot);

/// Makes the pane the drawing target, clears it and sets the plot area (0.15 to 0.85 of
/// the pane both ways) and the plot units: the abscissa range, and the intensities from
/// minimum - 3 margins to maximum + 1 margin.
void SET_PLOT_AREA(const Live_Plot_Type& plot);

/// Draws the plot into a new bitmap of the pane's size and copies it to the pane.
/// `with_background` (the calls between cycles) draws the calculated profile as the
/// calculated intensity plus the background of each point; the calls of the window's
/// events draw the calculated intensity as it stands.
void DRAW_RUN_PLOT(Model_Type& model, Patterns_Type& patterns, const Reflections_Type& reflections,
                   const Profile_Work_Type& profile_work, const Cycle_State_Type& cycle,
                   const Intensities_State_Type& intensities, Main_State_Type& main_state, Live_Plot_Type& plot,
                   bool with_background);

/// The plot's title line for pattern `p` at cycle `cycle` (its file text after the cycle
/// and Chi2, or the temperature first, or the function evaluations of simulated
/// annealing). The Chi2 of integrated intensities is that of the intensities.
std::string Plot_Title_Line(Model_Type& model, const Cycle_State_Type& cycle_record,
                            const Intensities_State_Type& intensities, Main_State_Type& main_state, std::int32_t p,
                            std::int32_t cycle);

/// Colours of the plot's elements (r + 256 g + 65536 b).
inline constexpr std::int32_t Observed_Colour = 0x0000FF;    // red
inline constexpr std::int32_t Calculated_Colour = 0x000000;  // black
inline constexpr std::int32_t Difference_Colour = 0xFF0000;  // blue
inline constexpr std::int32_t Tick_Colour = 0x008000;        // green (0, 128, 0)
inline constexpr std::int32_t Excluded_Colour = 0xFFFFFF;    // white

}  // namespace ks::window
