// peak_search.hpp
// Automatic search of the peaks, the satellite peaks or the background points of one
// pattern between two abscissae, on the first derivative of a smoothed, spline-resampled
// copy of the data. Each search also leaves its result in the working folder, in
// "peak.aps" (peaks, satellites) or "background.xy" (background points), where its caller
// lets it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/patterns/diffraction_patterns.hpp"

namespace zv {

/// The tuning parameters of the search, edited by the detection dialogs, and the error
/// state of the last search.
struct Peak_Search_Type {
  float peak_threshold = 0.02f;     ///< fraction of the largest derivative swing; margin over the background
  float shoulder_threshold = 2.0f;  ///< factor on the derivative noise for shoulders
  float bkg_threshold = 0.05f;      ///< fraction of the largest two-step derivative change: flat
  int32_t Smooth_Iterations = 3;    ///< smoothing passes of the derivative (0 or less: none)
  int32_t Peak_Type = 1;            ///< 1 single peaks; 2 Cu, 3 Mo, 4 Co K-alpha doublets
  bool Search_Error = false;
  std::string Search_Error_Text;    // whole: a message on a file names it and the reason
};

/// The K-alpha data of a peak type: the two wavelengths and the intensity ratio of the
/// doublet (`Peak_Type` 1 and unknown types: single lines), and the wavelength ratio that
/// tells a K-alpha2 companion (0: none is looked for).
struct Peak_Type_Lines {
  float lambda1, lambda2, ratio, doublet_ratio;
};
/// The lines of `peak_type`; a single line takes `lambda` (the pattern's wavelength).
Peak_Type_Lines Lines_Of_Peak_Type(int32_t peak_type, float lambda);

/// What a search found: the positions, and the intensities or background values, and for
/// peaks the background under each one.
struct Pattern_Search_Result {
  int32_t n = 0;
  std::vector<float> positions;
  std::vector<float> values;
  std::vector<float> backgrounds;
};

/// Whether the search may write its file (`file`, a `what`: "peak list"); when not, the search
/// goes on and leaves the file as it is.
using Search_File_Rule = std::function<bool(const std::string& file, std::string_view what)>;

/// Searches `pat` from `xlow` to `xhigh`: `mode` "satellites" for the peaks that the
/// calculated profile does not explain, "background" for background points, anything else
/// for peaks. On failure `Search_Error` is set with its text and `result` is untouched;
/// when every candidate is filtered away the search succeeds with `result` untouched. Its
/// file is written when `may_write` (none: always) lets it.
void Search_Pattern_Peaks(Peak_Search_Type& search, const orvl::Diffraction_Pattern_Type& pat, float xlow,
                          float xhigh, const std::string& mode, Pattern_Search_Result& result,
                          const Search_File_Rule& may_write = {});

}  // namespace zv
