// anomalous_patterns.hpp
// The pieces of the anomalous-difference files: the resampling of a curve onto a common
// grid, the non-resonant calculated pattern of a resonant pattern (its own peaks weighted
// with the squared structure factors of the reference pattern), and the name of a file of
// a pattern pair. The writers themselves (WRITE_PGF, WRITE_ANOMALOUS_DIFF) are declared
// with the other pattern files in profile_file.hpp.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/patterns.hpp"
#include "refinement/dims/results_state.hpp"
#include "refinement/dims/run_fwd.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

/// Resamples the curve (x(1..m), y(1..m)) by linear interpolation onto the grid start +
/// (j - 1) step, j = 1..n, and writes the result over y: y is set to zero over its whole
/// length and the n values go to y(1..n). The interval index only moves forward across the
/// grid points. A grid point outside the abscissae of the curve (or any point of a curve of
/// one point) takes the value of the nearest end. y must hold at least n values.
void RESAMPLE_ON_GRID(std::int32_t m, std::span<const float> x, std::span<float> y, float start, float step,
                      std::int32_t n);

/// The non-resonant calculated pattern of pattern p with reference pattern r, without
/// background, into out(1..npts(p)) (out is first set to zero over its whole length): at
/// each point the reflections of p that reach it, each with the squared structure factor
/// of the reflection of r of the same packed code (none found: no contribution).
void NONRESONANT_PATTERN(Run_Type& run, std::int32_t p, std::int32_t r, std::span<float> out);


// ----------------------------------------------------------------------------
// Pieces of the plot graphics files (unit 61) shared by the two writers
// ----------------------------------------------------------------------------

inline constexpr int Pgf_Unit = 61;
inline constexpr int Pair_Prf_Unit = 17;

/// The number of points of pattern p that the point arrays hold, at most npts.
std::int32_t Points_Held(const Patterns_Type& patterns, std::int32_t p, std::int32_t npts);

/// Opens `name` for writing on `unit` (replacing it); on failure sets Results_Error with the
/// name and returns false.
bool Open_Pair_File(const Messages_Type& messages, Results_State_Type& results, int unit, const std::string& name);

/// What differs between the headers of the plot graphics files.
struct Pgf_Header_Type {
  std::string Legend;    ///< the main legend: the run title as the file shows it
  std::string X_Legend;  ///< the x legend line in full
  float Xmin = 0.0f, Xmax = 0.0f, Ymin = 0.0f, Ymax = 0.0f;
  std::string Count_Line;  ///< the number-of-patterns line in full
};

/// An empty line and the header block of a plot graphics file, with the current date.
void Write_Pgf_Header(Messages_Type& messages, const Pgf_Header_Type& h);

/// One curve of a plot graphics file: its texts and its points.
struct Pgf_Curve_Type {
  const char* Label;  ///< label of the file-name line
  const char* Title;
  const char* Size;    ///< size line in full
  const char* Colour;  ///< colour line in full
  const char* Style;   ///< style line in full
  const std::vector<float>* X;
  std::vector<float> Y;
};

/// The pattern block of curve k: its header lines, with `files` after the label of the
/// file-name line, and one (F10.6,F14.6) line per point.
void Write_Pgf_Block(std::int32_t k, const Pgf_Curve_Type& c, const std::string& files);

/// "<data file of p> minus <data file of r>", as the file-name lines show a pattern pair.
std::string Pair_Data_Files(Model_Type& model, Main_State_Type& main_state, std::int32_t p, std::int32_t r);

}  // namespace ks
